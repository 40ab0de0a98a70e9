// The support editor through the real view: QTest keys and mouse events on a shown view under
// Xvfb with Mesa. The arrow keys turn the selected heads only while supports are edited, Alt held
// (not its auto-repeat) grows new supports vertically, Delete and Esc act on the supports, and in
// the Advanced edit mode a press on a support's body starts a drawing that a still click drops,
// a press on empty space starts a box selection, and a drawn support that snapped onto another
// stays put while the cursor moves less than 10 pixels. A support deleted or a model removed
// after the last hover is not acted on by the next click.
#include "TevkTestEnv.h"

#include "helper_support_rig.h"
#include "helper_supports.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"

#include <QtMath>
#include <QtTest>

namespace {
using Entry = TevkModelInstanceManager::InstanceEntry;
using Record = TevkSupportTreeData;

QVector3D lean(float degrees, const QVector3D& towards)
{
    const float r = qDegreesToRadians(degrees);
    return std::sin(r) * towards + std::cos(r) * QVector3D(0, 0, 1);
}
} // namespace

class TestGlSupportEditorInput : public QObject
{
    Q_OBJECT
    Rig* rig = nullptr;

private slots:
    void initTestCase() { rig = new Rig; }
    void cleanupTestCase() { delete rig; }
    void init() { rig->reset(); }

    // The arrows turn the selected head while supports are edited and nothing else; in the other
    // support mode they leave it alone.
    void arrowKeysTurnTheSelectedHeads_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QVector3D>("towards");
        QTest::newRow("Up") << int(Qt::Key_Up) << QVector3D(0, 1, 0);
        QTest::newRow("Down") << int(Qt::Key_Down) << QVector3D(0, -1, 0);
        QTest::newRow("Left") << int(Qt::Key_Left) << QVector3D(1, 0, 0);
        QTest::newRow("Right") << int(Qt::Key_Right) << QVector3D(-1, 0, 0);
    }
    void arrowKeysTurnTheSelectedHeads()
    {
        QFETCH(int, key);
        QFETCH(QVector3D, towards);
        Rig& r = *rig;
        TevkSupportManager::SupportMap selection;
        selection.insert(
            r.model, spSupportInstanceList::create(QList<QSharedPointer<TevkSupportInstance>>{r.chains[0].nodes[1]}));
        r.supports()->onInternalBoxSeleteSupport(selection);
        r.view.onOperationModeChanged(5);
        QTest::keyClick(&r.view, Qt::Key(key));
        QCOMPARE(r.chains[0].head->direction, QVector3D(0, 0, 1));
        r.view.onOperationModeChanged(6);
        r.supports()->onInternalBoxSeleteSupport(selection);
        QTest::keyClick(&r.view, Qt::Key(key));
        QVERIFY((r.chains[0].head->direction - lean(5, towards)).length() < 1e-4f);
        QCOMPARE(r.chains[1].head->direction, QVector3D(0, 0, 1));
        QCOMPARE(r.undo.count(), 0);
    }

    // Alt grows new supports vertically while it is held; its auto-repeat changes nothing.
    void altHeldGrowsVertically()
    {
        Rig& r = *rig;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(&r.view, &press);
        QVERIFY(r.supports()->getSupportGrowVertical());
        QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&r.view, &repeatRelease);
        QVERIFY(r.supports()->getSupportGrowVertical());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(&r.view, &release);
        QVERIFY(!r.supports()->getSupportGrowVertical());
    }

    // Esc drops the drawing in progress and nothing else; Delete removes the selection as one step.
    void escAndDeleteReachTheSupports()
    {
        Rig& r = *rig;
        const int children = r.containerChildren();
        r.supports()->onDragingStart_GenSup_fromSupport(r.chains[1].nodes[3].data(), {5, 0, 6});
        QCOMPARE(r.containerChildren(), children + 1);
        QTest::keyClick(&r.view, Qt::Key_Escape);
        QCOMPARE(r.containerChildren(), children);
        QVERIFY(!r.supports()->isGeneratingSupportByMouse());
        QCOMPARE(r.undo.count(), 0);

        TevkSupportManager::SupportMap selection;
        selection.insert(r.model, spSupportInstanceList::create(r.chains[1].nodes));
        r.supports()->onInternalBoxSeleteSupport(selection);
        QTest::keyClick(&r.view, Qt::Key_Delete);
        QCOMPARE(r.undo.count(), 1);
        QVERIFY(!r.supports()->getSupportsByInstance(r.model)->contains(r.chains[1].nodes[0]));
        r.undo.undo();
        QVERIFY(r.supports()->getSupportsByInstance(r.model)->contains(r.chains[1].nodes[0]));
    }

    // In the Advanced mode a press on a body starts a drawing on the body's axis; releasing it
    // without a drag leaves the scene as it was and records nothing. A press on empty space then
    // starts a box selection instead of a drawing.
    void anAdvancedClickOnABodyLeavesTheSceneAsItWas()
    {
        Rig& r = *rig;
        TevkSupportParam::Instance()->setEditModeStyle(TevkSupportParam::Advanced);
        const QPoint body = r.onBody();
        QVERIFY(body.x() >= 0);
        const int children = r.containerChildren();
        const int parts = r.supports()->getSupportsByInstance(r.model)->size();
        r.move(body);
        r.press(body);
        const spSupportInstanceList drawn = r.supports()->getGenSupSupportList();
        QVERIFY(drawn && drawn->size() == 1);
        const QVector3D start = drawn->first()->treeRelation()->startPoint;
        QVERIFY(std::fabs(start.x() + 5) < 1e-3f && std::fabs(start.y()) < 1e-3f);
        QVERIFY(start.z() < 8 && start.z() > 1);
        QCOMPARE(r.containerChildren(), children + 1);
        r.release(body);
        QCOMPARE(r.containerChildren(), children);
        QCOMPARE(r.supports()->getSupportsByInstance(r.model)->size(), parts);
        QCOMPARE(r.undo.count(), 0);
        QVERIFY(r.supports()->isGeneratingSupportByMouse());

        const QPoint empty(20, 20);
        r.move(empty);
        r.press(empty);
        QVERIFY(!r.supports()->isGeneratingSupportByMouse());
        r.release(empty);
    }

    // While a drawn support rests on another one, moves within 9 pixels of where it snapped on
    // both axes are ignored; a move of 10 on either axis is handled.
    void aSnappedDrawingHoldsForNinePixels_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("handled");
        QTest::newRow("9, 9") << QPoint(9, 9) << false;
        QTest::newRow("-9, -9") << QPoint(-9, -9) << false;
        QTest::newRow("10, 0") << QPoint(10, 0) << true;
        QTest::newRow("0, -10") << QPoint(0, -10) << true;
    }
    void aSnappedDrawingHoldsForNinePixels()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, handled);
        Rig& r = *rig;
        TevkSupportParam::Instance()->setEditModeStyle(TevkSupportParam::Advanced);
        const QPoint body = r.onBody();
        QVERIFY(body.x() >= 0);
        r.move(body);
        r.press(body);
        QVERIFY(r.supports()->isGeneratingSupportByMouse());
        // The drawing's lower end comes to rest on the other support's body.
        const QPoint snapped = r.onBody(1);
        QVERIFY(snapped.x() >= 0);
        r.move(snapped, Qt::LeftButton);
        QCOMPARE(r.supports()->getMagneticSupportInstance(), r.chains[1].nodes[3].data());
        QVERIFY(r.view.hasSupportSnap());
        QCOMPARE(r.view.getSupportSnapPosition(), snapped);
        QCOMPARE(r.supports()->getScreenPosition(), QPoint(snapped.x(), r.view.height() - snapped.y()));
        const QPoint next = snapped + offset;
        r.move(next, Qt::LeftButton);
        const QPoint expected = handled ? next : snapped;
        QCOMPARE(r.supports()->getScreenPosition(), QPoint(expected.x(), r.view.height() - expected.y()));
        r.release(next);
        QVERIFY(!r.view.hasSupportSnap());
        QVERIFY(!r.supports()->getMagneticSupportInstance());
        while (r.undo.canUndo()) // a brace the release made
            r.undo.undo();
    }

    // A support deleted under the cursor is no longer there to click: a press without a move
    // selects and drags nothing, although the last hover had found it.
    void aPressOnADeletedSupportSelectsNothing()
    {
        Rig& r = *rig;
        const QPoint body = r.onBody(0);
        QVERIFY(body.x() >= 0);
        r.move(body);
        TevkWorldViewPrivate* d = r.view.viewPrivate();
        QVERIFY(d->supportHit && d->hoveredSupport);
        const QSharedPointer<TevkSupportInstance> hovered = r.chains[0].nodes[2];
        QCOMPARE(d->hoveredSupport->treeRelation(), r.chains[0].body);

        TevkSupportManager::SupportMap selection;
        selection.insert(r.model, spSupportInstanceList::create(r.chains[0].nodes));
        r.supports()->onInternalBoxSeleteSupport(selection);
        QTest::keyClick(&r.view, Qt::Key_Delete);
        QCOMPARE(r.undo.count(), 1);
        QVERIFY(!r.supports()->holdsSupport(d->hoveredSupport ? d->hoveredSupport : hovered.data()));

        r.press(body);
        QVERIFY(!d->editedSupport);
        r.release(body);
        QVERIFY(r.supports()->getSelectedSupports().isEmpty());
        QCOMPARE(r.undo.count(), 1);
        r.undo.undo();
        QVERIFY(r.supports()->getSupportsByInstance(r.model)->contains(r.chains[0].nodes[0]));
    }

    // A model taken off the plate (as New Project does) is not there to click either: a click
    // where its underside was hovered adds no support to it.
    void aClickWhereARemovedModelWasAddsNoSupport()
    {
        Rig& r = *rig;
        TevkWorldViewPrivate* d = r.view.viewPrivate();
        const QQuaternion attitude = d->camera->getAttitude();
        d->camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, -100));
        r.paint();
        const QPoint under = r.at({0, 0, 10});
        r.move(under + QPoint(1, 0));
        r.move(under);
        QVERIFY(d->modelHit && d->facingDown);
        QCOMPARE(d->hoveredNode, r.model);
        const int parts = r.supports()->getSupportsByInstance(r.model)->size();

        // The entries stay alive here so that the old pointer, if used, acts on a real model.
        const TevkModelInstanceManager::EntryList kept = r.view.getModelInstanceManager()->getAllInstanceEntryList();
        r.view.getModelInstanceManager()->removeAllInstanceEntryList();
        QCOMPARE(r.undo.count(), 1);
        r.press(under);
        r.release(under);
        QCOMPARE(r.undo.count(), 1);
        r.undo.undo();
        QVERIFY(r.view.getModelInstanceManager()->holdsInstance(r.model));
        QCOMPARE(r.supports()->getSupportsByInstance(r.model)->size(), parts);
        d->camera->setAttitude(attitude);
        r.paint();
    }
};

TEVK_TEST_MAIN(TestGlSupportEditorInput)
#include "tst_gl_support_editor_input.moc"
