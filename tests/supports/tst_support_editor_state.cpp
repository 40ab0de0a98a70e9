// The support editor's state around a drawing by hand: a drawing started on a support's body,
// a box selection started on the plate instead, a press released without a drag, Esc, and the
// support a drawn lower end rests on, which must never be reached once it has left the scene.
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "helper_supports.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace {

using Record = TevkSupportTreeData;
using Node = QSharedPointer<TevkSupportInstance>;
using Nodes = QList<Node>;

bool near(const QVector3D& a, const QVector3D& b)
{
    return (a - b).length() <= 1e-4f;
}

// A model with two supports (the first braced to nothing, the second standing beside it), one
// support of no model hanging under the container, and the manager wired as the workspace does.
struct Drawing
{
    Drawing()
    {
        stack.setUndoLimit(8);
        supports.setPSupportContainerNode(container);
        supports.setUndoRedoStack(&stack);
        TevkSupportParam::Instance()->setSupportBodyRadius(0.8f, false);
        TevkSupportParam::Instance()->setGenerateLittleSupport(false);
        TevkSupportParam::Instance()->setShowAllSupport(true);
        a = makeChain(model.data(), {0, 0, 10});
        b = makeChain(model.data(), {10, 0, 10});
        Nodes nodes;
        nodes << a.nodes << b.nodes;
        auto group = spTevkGroup::create();
        for (const Node& n : nodes)
            group->addChild(n);
        supports.onAddSupportsToInstance(model.data(), group, spSupportInstanceList::create(nodes));
        supports.onGenerateSupportCommand();
        supports.onGenerateSupportFinish();
        stack.clear();
    }
    Nodes containerChildren() const
    {
        Nodes out;
        for (const QSharedPointer<TevkNode>& child : container->getChildren())
            out << child.dynamicCast<TevkSupportInstance>();
        return out;
    }
    Nodes modelList() const { return *supports.getSupportsByInstance(model.data()); }

    TevkUndoStack stack;
    TevkSupportManager supports;
    QSharedPointer<TevkModelInstance> model = QSharedPointer<TevkModelInstance>::create();
    spTevkGroup container = spTevkGroup::create();
    TestChain a, b;
};

// A point on the surface of a's body (radius 1, axis x = y = 0 from z = 8 down) whose distance
// from the body's upper end is exactly 3 mm.
QVector3D bodyHitThreeMillimetresDown()
{
    return {0.6f, 0.8f, 8.0f - std::sqrt(8.0f)};
}

} // namespace

class TestSupportEditorState : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        TevkSupportParam::Instance()->setGenerateLittleSupport(false);
        TevkSupportParam::Instance()->setSupportShape(TevkSupportParam::Plus);
    }

    // The drawing starts on the pressed body's axis, as far from its upper end as the hit, with
    // a short stub leaning (0.05, 0.05, 0.5) away; its parts hang under the container and belong
    // to the pressed support's model, but no model's group or list holds them yet.
    void aDrawingFromABodyStartsOnItsAxis_data()
    {
        QTest::addColumn<bool>("little");
        QTest::addColumn<bool>("detached");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("parts");
        QTest::newRow("body") << false << false << int(Record::Body) << 1;
        QTest::newRow("little support") << true << false << int(Record::Little) << 3;
        QTest::newRow("body of a support of no model") << false << true << int(Record::Body) << 1;
    }
    void aDrawingFromABodyStartsOnItsAxis()
    {
        QFETCH(bool, little);
        QFETCH(bool, detached);
        QFETCH(int, type);
        QFETCH(int, parts);
        Drawing d;
        TevkSupportParam::Instance()->setGenerateLittleSupport(little);
        TevkSupportParam::Instance()->setSupportShape(TevkSupportParam::Octagon);
        if (detached)
            d.a.nodes[3]->setInstance(nullptr);
        const Nodes before = d.modelList();
        d.supports.onDragingStart_GenSup_fromSupport(d.a.nodes[3].data(), bodyHitThreeMillimetresDown());

        const spSupportInstanceList drawn = d.supports.getGenSupSupportList();
        QVERIFY(drawn);
        QCOMPARE(drawn->size(), parts);
        QVERIFY(d.supports.isGeneratingSupportByMouse());
        QCOMPARE(d.supports.getStartSupportTree(), d.a.body);
        // One record: the one part of its type (a little support adds its two touch points).
        Nodes ofType;
        for (const Node& n : *drawn)
            if (n->treeRelation()->type == type)
                ofType << n;
        QCOMPARE(ofType.size(), 1);
        const QSharedPointer<Record> stub = ofType.first()->treeRelation();
        QVERIFY(near(stub->startPoint, {0, 0, 5}));
        QVERIFY(near(stub->endPoint - stub->startPoint, {0.05f, 0.05f, 0.5f}));
        QCOMPARE(stub->shape, int(TevkSupportParam::Octagon));
        if (!little) {
            QCOMPARE(stub->upRadius, 0.8f);
            QCOMPARE(stub->downRadius, 0.8f);
        }
        for (const Node& n : *drawn) {
            QCOMPARE(n->instance(), detached ? nullptr : d.model.data());
            QVERIFY(d.containerChildren().contains(n));
            QCOMPARE(n->getNumParents(), 1u); // the scratch group it was built in is gone
        }
        QCOMPARE(d.modelList(), before);
        QCOMPARE(d.stack.count(), 0);
    }

    // Esc during a drawing and a press released without a drag both take only the drawing's
    // parts out of the scene and record nothing; Esc also ends the drawing, the still click
    // leaves it marked as started.
    void escAndAStillClickDropOnlyTheDrawing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("still click") << false;
    }
    void escAndAStillClickDropOnlyTheDrawing()
    {
        QFETCH(bool, escape);
        Drawing d;
        const Nodes children = d.containerChildren();
        const Nodes list = d.modelList();
        QSignalSpy changed(&d.supports, &TevkSupportManager::sig_supportChanged);
        d.supports.onDragingStart_GenSup_fromSupport(d.b.nodes[3].data(), {10, 0, 7});
        QVERIFY(d.containerChildren().size() > children.size());
        escape ? d.supports.onCancelDragingGenerateSupport() : d.supports.onEndNoDragMouse();
        QCOMPARE(d.containerChildren(), children);
        QCOMPARE(d.modelList(), list);
        QVERIFY(!d.supports.getGenSupSupportList());
        QVERIFY(!d.supports.getGenSupTrayList());
        QVERIFY(d.supports.getGenSupModelMap().isEmpty());
        QCOMPARE(d.supports.isGeneratingSupportByMouse(), !escape);
        QCOMPARE(d.stack.count(), 0);
        QCOMPARE(changed.count(), 0);
    }

    // A second start while a drawing is still held replaces it: the first drawing's parts do not
    // stay behind in the scene.
    void aNewStartDropsAnUnfinishedDrawing()
    {
        Drawing d;
        const int children = d.containerChildren().size();
        d.supports.onDragingStart_GenSup_fromSupport(d.a.nodes[3].data(), {0, 0, 6});
        const spSupportInstanceList first = d.supports.getGenSupSupportList();
        d.supports.onDragingStart_GenSup_fromSupport(d.b.nodes[3].data(), {10, 0, 6});
        QCOMPARE(d.containerChildren().size(), children + 1);
        QVERIFY(!d.containerChildren().contains(first->first()));
    }

    void escWithoutADrawingOnlyEndsIt()
    {
        Drawing d;
        d.supports.onDragingStart_GenSup_fromSupport(d.a.nodes[3].data(), {0, 0, 6});
        d.supports.onEndNoDragMouse();
        const Nodes children = d.containerChildren();
        QVERIFY(d.supports.isGeneratingSupportByMouse());
        d.supports.onCancelDragingGenerateSupport();
        QVERIFY(!d.supports.isGeneratingSupportByMouse());
        QCOMPARE(d.containerChildren(), children);
        QCOMPARE(d.stack.count(), 0);
    }

    void aBoxSelectionOnThePlateEndsTheDrawingMark()
    {
        Drawing d;
        d.supports.onDragingStart_GenSup_fromSupport(d.a.nodes[3].data(), {0, 0, 6});
        d.supports.onEndNoDragMouse();
        d.supports.onDragingStart_Select_fromTray();
        QVERIFY(!d.supports.isGeneratingSupportByMouse());
    }

    // The support a drawn lower end rests on is forgotten when a drawing starts, ends without a
    // drag or is dropped with Esc.
    void theSnapTargetIsForgottenBetweenDrawings_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("a drawing starts") << 0;
        QTest::newRow("a still click ends it") << 1;
        QTest::newRow("Esc") << 2;
    }
    void theSnapTargetIsForgottenBetweenDrawings()
    {
        QFETCH(int, step);
        Drawing d;
        d.supports.setMagneticSupportInstance(d.b.nodes[3].data());
        QCOMPARE(d.supports.getMagneticSupportInstance(), d.b.nodes[3].data());
        if (step == 0)
            d.supports.onDragingStart_GenSup_fromSupport(d.a.nodes[3].data(), {0, 0, 6});
        else if (step == 1)
            d.supports.onEndNoDragMouse();
        else
            d.supports.onCancelDragingGenerateSupport();
        QVERIFY(!d.supports.getMagneticSupportInstance());
    }

    // Deleting the snap target takes it away at once; undoing the deletion brings it back.
    void aDeletedSnapTargetIsNeverReached()
    {
        Drawing d;
        d.supports.setMagneticSupportInstance(d.b.nodes[3].data());
        {
            TevkSupportManager::SupportMap selection;
            selection.insert(d.model.data(), spSupportInstanceList::create(d.b.nodes));
            d.supports.onInternalBoxSeleteSupport(selection);
        }
        d.supports.onDeletedSelectedSupportInstance();
        QCOMPARE(d.stack.count(), 1);
        QVERIFY(!d.supports.getMagneticSupportInstance());
        d.stack.undo();
        QCOMPARE(d.supports.getMagneticSupportInstance(), d.b.nodes[3].data()); // back in the scene
    }

    // Once the deletion's step is gone too and the parts are freed, a drawing that files parts of
    // no model must not reach the freed support for its model: the parts stay with no model.
    void aFreedSnapTargetIsNeverReached()
    {
        Drawing d;
        d.supports.setMagneticSupportInstance(d.b.nodes[3].data());
        {
            TevkSupportManager::SupportMap selection;
            selection.insert(d.model.data(), spSupportInstanceList::create(d.b.nodes));
            d.supports.onInternalBoxSeleteSupport(selection);
        }
        d.supports.onDeletedSelectedSupportInstance();
        QWeakPointer<TevkSupportInstance> freed = d.b.nodes[3];
        d.b = TestChain();
        d.supports.onInternalDeselectSupport(); // as the view does at the next press
        d.stack.clear();
        QVERIFY(!freed);

        TestChain fresh = makeChain(nullptr, {30, 0, 10});
        d.supports.setStartSupportTree({});
        d.supports.onInternalRedoCustomDragSingle(spSupportInstanceList::create(fresh.nodes));
        for (const Node& n : fresh.nodes) {
            QCOMPARE(n->instance(), nullptr);
            QVERIFY(d.containerChildren().contains(n));
            QVERIFY(!d.modelList().contains(n));
        }
        QVERIFY(!d.supports.getMagneticSupportInstance());
    }

    // Only a node that its record points back to can be a target: anything else could not be
    // followed safely.
    void aNodeWithoutItsRecordIsNoSnapTarget()
    {
        Drawing d;
        TestChain loose = makeChain(d.model.data(), {50, 0, 10});
        loose.body->supportInstance.clear();
        d.supports.setMagneticSupportInstance(loose.nodes[3].data());
        QVERIFY(!d.supports.getMagneticSupportInstance());
        d.supports.setMagneticSupportInstance(nullptr);
        QVERIFY(!d.supports.getMagneticSupportInstance());
    }
};

TEVK_TEST_MAIN(TestSupportEditorState)
#include "tst_support_editor_state.moc"
