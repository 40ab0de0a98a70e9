// Dragging an existing support through the real view: QTest mouse events on a shown view under
// Xvfb with Mesa, in the support edit mode. A foot carried onto the model stands the support on
// the model and a project saved then reloads with it standing there; carried back onto the plate
// it stands on its own foot again, and undoing both steps gives back the support as it was.
#include "TevkTestEnv.h"

#include "helper_loaded_model.h"
#include "helper_supports.h"

#include "TevkBodyPositionChangedVistor.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLoader.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkSceneExporter.h"
#include "TevkSceneImporter.h"
#include "TevkSceneSnapshot.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Entry = TevkModelInstanceManager::InstanceEntry;
using Record = TevkSupportTreeData;

QString fmt(const QVector3D& v)
{
    return QStringLiteral("(%1 %2 %3)").arg(v.x(), 0, 'f', 3).arg(v.y(), 0, 'f', 3).arg(v.z(), 0, 'f', 3);
}

// A chain's records from its touch point down, in print.
QStringList chainOf(const QSharedPointer<Record>& touch)
{
    QStringList out;
    for (QSharedPointer<Record> r = touch; r; r = r->getNext())
        out << QStringLiteral("%1 %2 %3 len %4 dir %5")
                   .arg(r->type)
                   .arg(fmt(r->startPoint), fmt(r->endPoint))
                   .arg(double(r->length), 0, 'f', 3)
                   .arg(fmt(r->direction));
    return out;
}
// What a project keeps of a chain: each record's kind and upper end, from the touch point down.
QStringList shapeOf(const QSharedPointer<Record>& touch)
{
    QStringList out;
    for (QSharedPointer<Record> r = touch; r; r = r->getNext())
        out << QStringLiteral("%1 %2").arg(r->type).arg(fmt(r->startPoint));
    return out;
}
} // namespace

class TestGlSupportDrag : public QObject
{
    Q_OBJECT
    TevkWorldView* view = nullptr;
    TevkUndoStack undo;
    QSharedPointer<TevkModelInstance> box;
    QVector<TestChain> chains;

    TevkSupportManager* supports() const { return view->getSupportManager(); }
    QPoint at(const QVector3D& point)
    {
        const QVector3D window = view->obtainWorldViewTrayMVPWMatrix().map(point);
        return QPoint(qRound(window.x()), view->height() - qRound(window.y()));
    }
    void move(const QPoint& pos, Qt::MouseButtons buttons)
    {
        QMouseEvent event(QEvent::MouseMove, pos, view->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }
    // A pixel near around whose hover pick names a part of one of the types; (-1, -1) when none.
    QPoint hoverOn(const QPoint& around, const QVector<int>& types)
    {
        for (int r = 0; r <= 12; r += 2)
            for (int dy = -r; dy <= r; dy += 2)
                for (int dx = -r; dx <= r; dx += 2) {
                    const QPoint pos = around + QPoint(dx, dy);
                    move(pos, Qt::NoButton);
                    TevkSupportInstance* s = view->viewPrivate()->hoveredSupport;
                    if (view->viewPrivate()->supportHit && s && types.contains(s->treeRelation()->type))
                        return pos;
                }
        return QPoint(-1, -1);
    }
    // A press at from, moves to to in steps, a release there.
    void drag(const QPoint& from, const QPoint& to)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            move(from + (to - from) * i / 4, Qt::LeftButton);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        view->grabFramebuffer();
    }

private slots:
    void initTestCase()
    {
        view = new TevkWorldView;
        view->resize(800, 600);
        view->getModelInstanceManager()->setUndoRedoStack(&undo);
        supports()->setUndoRedoStack(&undo);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        useDefaultSupportSettings(true, false);
        auto entry = QSharedPointer<Entry>::create();
        entry->instance = box = loadedModel(boxMesh({-10, -10, 10}, {10, 10, 20}));
        entry->name = QStringLiteral("box.stl");
        TestSupports s = makeSupports(box.data(), {{-5, 0, 10}, {5, 0, 10}}, false);
        // Numbered as generation numbers them; a saved project names parts by these.
        for (int i = 0; i < s.list->size(); ++i)
            s.list->at(i)->setIndex(i);
        // Each body ends just under the top of its foot, as generation leaves it.
        for (TestChain& c : s.chains) {
            c.body->endPoint.setZ(c.foot->startPoint.z() - 0.001f);
            c.body->length = c.body->startPoint.distanceToPoint(c.body->endPoint);
            TevkBodyPositionChangedVistor visitor(c.body->upRadius, c.body->startPoint, c.body->endPoint);
            c.nodes[3]->accept(visitor);
        }
        chains = s.chains;
        entry->supportGroup = s.group;
        entry->supportList = s.list;
        view->getModelInstanceManager()->addInstanceEntryListWithoutLocation({entry});
        view->getModelInstanceManager()->deselectAllInstances();
        TevkWorldViewPrivate* d = view->viewPrivate();
        d->camera->reset();
        d->camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, -80));
        d->camera->setPosition(QVector3D());
        view->onOperationModeChanged(6);
        TevkSupportParam::Instance()->setEditModeStyle(TevkSupportParam::Normal);
        view->grabFramebuffer();
        undo.clear();
    }
    void cleanupTestCase() { delete view; }

    void footOntoTheModelAndBack()
    {
        TestChain& c = chains[1];
        const QStringList start = chainOf(c.touch);
        const spSupportInstanceList parts = supports()->getSupportsByInstance(box.data());
        const int partCount = parts->size();

        // The foot onto the box's front face.
        const QPoint foot = hoverOn(at({5, 0, 0.5f}), {Record::Foot});
        QVERIFY(foot.x() >= 0);
        const QPoint face = at({2, -10, 15});
        drag(foot, face);
        // The press selected the whole support (a step of its own), the release made the drag one.
        QCOMPARE(undo.count(), 2);
        const QSharedPointer<Record> joint = c.body->getNext();
        QVERIFY(joint && joint->type == Record::BottomJoint);
        const QSharedPointer<Record> touch = joint->getNext()->getNext();
        QVERIFY2(std::fabs(touch->startPoint.y() + 10) < 0.05f, qPrintable(fmt(touch->startPoint)));
        QVERIFY(touch->startPoint.z() > 10 && touch->startPoint.z() < 20);
        QVERIFY(!parts->contains(c.nodes[4]));
        QCOMPARE(parts->size(), partCount + 2);
        const QStringList onModel = chainOf(c.touch);
        // A picture of the support standing on the box, for a reviewer, only when asked for one.
        const QString shot = qEnvironmentVariable("TEVK_DRAG_SHOT");
        if (!shot.isEmpty())
            view->grabFramebuffer().save(shot);

        // Saved now, the project reloads with the support standing on the model.
        QTemporaryDir dir;
        TevkDB::TevkSceneWriteInfo info;
        info.path = dir.filePath(QStringLiteral("dragged.tevk"));
        TevkDB::TevkModelInstanceWithSupports record;
        record.instance = box;
        record.name = QStringLiteral("box.stl");
        record.supports = parts;
        TevkSceneSnapshot::take({record}, info);
        TevkSceneExporter exporter;
        QSignalSpy written(&exporter, &TevkSceneExporter::writeFileFinished);
        exporter.onWriteSceneFile(info);
        QCOMPARE(written.count(), 1);
        TevkSceneImporter importer;
        TevkSceneImporter::SceneRecord scene;
        try {
            scene = importer.readScene(info.path);
        } catch (TevkModelLoader::LoaderStatus status) {
            QFAIL(qPrintable(QStringLiteral("read failed with %1").arg(int(status))));
        }
        QCOMPARE(scene.models.size(), 1);
        QCOMPARE(scene.models.at(0).objects.size(), 1);
        const spSupportInstanceList read = scene.models.at(0).objects.at(0).supports;
        QVERIFY(read);
        QSharedPointer<Record> readTouch;
        for (const auto& part : *read) {
            const QSharedPointer<Record> r = part->treeRelation();
            if (r->type == Record::TopTouch && (r->startPoint - c.touch->startPoint).length() < 1e-3f)
                readTouch = r;
        }
        QVERIFY(readTouch);
        QCOMPARE(shapeOf(readTouch), shapeOf(c.touch));

        // Back onto the plate in front of the box: the support stands on its own foot again.
        const QPoint lower = hoverOn(at(touch->startPoint - QVector3D(0, 1, 0)),
                                     {Record::BottomJoint, Record::BottomHead, Record::BottomTouch});
        QVERIFY(lower.x() >= 0);
        drag(lower, at({8, -14, 0}));
        // Its new lower end was selected with it: no selection step this time.
        QCOMPARE(undo.count(), 3);
        // A foot of its own, where the cursor left the plate (a pixel spans about 0.3 mm there along y):
        // this drag began on the model, the foot of the first one is its undo's.
        const QSharedPointer<Record> newFoot = c.body->getNext();
        QVERIFY(newFoot && newFoot->type == Record::Foot && newFoot != c.foot);
        QVERIFY(!parts->contains(c.nodes[4]));
        QCOMPARE(parts->size(), partCount);
        QVERIFY2(std::fabs(newFoot->endPoint.y() + 14) < 0.5f && newFoot->endPoint.z() == 0.0f,
                 qPrintable(fmt(newFoot->endPoint)));
        QVERIFY(std::fabs(c.body->endPoint.z() - (newFoot->startPoint.z() - 0.001f)) < 1e-4f);

        // Two undos: the support as it was, its parts in the model's list once each.
        undo.undo();
        QCOMPARE(chainOf(c.touch), onModel);
        undo.undo();
        QCOMPARE(chainOf(c.touch), start);
        QCOMPARE(parts->size(), partCount);
        for (const auto& node : c.nodes)
            QCOMPARE(parts->count(node), 1);
    }

    // In the Advanced mode a press on a support's upper end grabs it without a selection step; the
    // touch point follows the cursor over the box's side (a wall: its head turns to 30 degrees
    // below the horizontal) and the release is one step that undo takes back.
    void advancedDragOfTheTopEnd()
    {
        TevkSupportParam::Instance()->setEditModeStyle(TevkSupportParam::Advanced);
        // Clearing the history frees the lower-end parts the last drag made, which the view's
        // last hover still names: the next hover must not touch them.
        undo.clear();
        TestChain& c = chains[0];
        const QStringList start = chainOf(c.touch);
        const QPoint top = hoverOn(at({-5, 0, 8.5f}), {Record::TopTouch, Record::TopHead, Record::TopJoint});
        QVERIFY(top.x() >= 0);
        drag(top, at({-4, -10, 14}));
        TevkSupportParam::Instance()->setEditModeStyle(TevkSupportParam::Normal);
        QCOMPARE(undo.count(), 1);
        QVERIFY2(std::fabs(c.touch->startPoint.y() + 10) < 0.05f, qPrintable(fmt(c.touch->startPoint)));
        const QVector3D outward = -c.head->direction;
        QVERIFY2(std::fabs(outward.z() + 0.5f) < 1e-3f, qPrintable(fmt(outward)));
        QCOMPARE(c.body->startPoint, c.head->endPoint);
        QVERIFY(!supports()->isGeneratingSupportByMouse());
        undo.undo();
        QCOMPARE(chainOf(c.touch), start);
    }
};

TEVK_TEST_MAIN(TestGlSupportDrag)
#include "tst_gl_support_drag.moc"
