/*
 * Checks that moving, rotating and scaling models work as undoable steps, first by pushing
 * commands with hand-filled records and then by driving the manager's drag calls. A test that acts
 * on models builds its own Scene, acts on the manager or the stack, and reads the result from the
 * instance, the stack and what the two delegates recorded. Drags run in the order begin, steps,
 * end, and leave a single step behind. Supports are the recurring question: they follow a move or
 * a turn about Z, and are dropped by a tilt or a scaling and given back by undo.
 */
#include "InstancesPositionInfo.h"
#include "MoveInstancesCommand.h"
#include "RotateInstancesCommand.h"
#include "ScaleInstancesCommand.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkTestEnv.h"
#include "helper_instances.h"

#include "TevkUndoStack.h"
#include <QtTest>

using namespace InstanceTesting;

namespace {
// The manager is handed raw pointers to the three members declared before it. C++ destroys members
// in reverse order, so with the manager last those pointers stay valid for its whole life.
struct Scene
{
    Scene()
    {
        // Tests that compare step counts stay below this limit, because a full stack would drop
        // its oldest step and the count would stop growing.
        stack.setUndoLimit(8);
        manager.setInstanceContainerNode(QSharedPointer<TevkGroup>::create());
        manager.setUndoRedoStack(&stack);
        manager.setSelectedModelChangedDelegate(&supports);
        manager.registerUIDelegate(&panel);
    }
    // Adding goes through the manager, so it pushes a step and makes the new entry the whole
    // selection. Tests therefore read the step count after this call and can start a drag without
    // selecting first.
    QSharedPointer<Entry> add(float x = 0.0f, float y = 0.0f, float size = 20.0f)
    {
        auto entry = boxEntry(QString(), size);
        entry->instance->setPosition(QVector3D(x, y, 0));
        manager.addInstanceEntryListWithoutLocation({entry});
        return entry;
    }

    TevkUndoStack stack;
    RecordingSupportDelegate supports;
    RecordingUIDelegate panel;
    TevkModelInstanceManager manager;
};

// A quaternion and its negative describe the same rotation, hence the absolute value. The limit
// lets through a difference of about 1.6 degrees: turns of 10 and 25 degrees give cos(7.5°) =
// 0.991 and count as different.
bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    return qAbs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 0.9999f;
}
} // namespace

class TestInstanceTransforms : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: initTestCase runs once before the tests, and a slot
    // ending in _data fills the table for the slot it is named after.
    void initTestCase();
    void moveCommandSupportCases_data();
    void moveCommandSupportCases();
    void rotateLaysOnThePlateUnlessSupportsAreKept();
    void scaleLaysOnThePlateAndDropsSupports();
    void emptyRecordStillRefreshesThePanels();
    void moveDragClampsToTheBuildRectangle();
    void moveDragIsOneStepAndSupportsFollow();
    void zRingTurnsSupportsAtEveryStep();
    void xRingDropsSupportsOnce();
    void scalingDragDropsSupports();
    void rotateInstanceIsOneStep();

private:
    // Filled in once by initTestCase; the clamping test works out its expected positions from it.
    QVector3D area;
};

void TestInstanceTransforms::initTestCase()
{
    area = TevkModelInstanceManager::currentBuildArea();
    // A failure here keeps Qt Test from running the test functions, which would otherwise compare
    // against a useless build area.
    QVERIFY(area.x() > 100 && area.y() > 100);
}

void TestInstanceTransforms::moveCommandSupportCases_data()
{
    QTest::addColumn<bool>("oldGroup");
    QTest::addColumn<int>("newGroup");  // 0 none, 1 the old one, 2 another one
    QTest::addColumn<int>("afterRedo"); // group the support manager holds: 0 none, 1 old, 2 new
    QTest::addColumn<int>("afterUndo");
    QTest::newRow("none") << false << 0 << 0 << 0;
    QTest::newRow("kept") << true << 1 << 1 << 1;
    QTest::newRow("swapped") << true << 2 << 2 << 1;
    QTest::newRow("dropped") << true << 0 << 0 << 1;
    // With no old group to give back, undo leaves the new group in place, so the last column is 2
    // and not 0.
    QTest::newRow("gained") << false << 2 << 2 << 2;
}

// Fills the move record by hand instead of dragging, so that each pairing of old and new supports
// can be tried, including ones a plain drag would not produce.
void TestInstanceTransforms::moveCommandSupportCases()
{
    QFETCH(bool, oldGroup);
    QFETCH(int, newGroup);
    QFETCH(int, afterRedo);
    QFETCH(int, afterUndo);
    Scene s;
    auto a = s.add();
    TevkModelInstance* instance = a->instance.data();
    const spTevkGroup g1 = spTevkGroup::create(), g2 = spTevkGroup::create();
    const auto l1 = spSupportInstanceList::create(), l2 = spSupportInstanceList::create();
    // What the support manager holds when the step is made: the group of the after state.
    const spTevkGroup groups[] = {spTevkGroup(), g1, g2};
    // For 0 nothing is inserted; looking the instance up later then gives a null pointer, which
    // equals groups[0].
    if (newGroup) {
        s.supports.groups.insert(instance, groups[newGroup]);
        s.supports.lists.insert(instance, newGroup == 1 ? l1 : l2);
    }
    InstancesPositionInfo info;
    info.oldPositions.insert(instance, QVector3D(0, 0, 0));
    info.newPositions.insert(instance, QVector3D(5, 7, 0));
    info.oldSupportInfo.insert(instance, oldGroup ? g1 : spTevkGroup());
    info.oldSupportInstanceListInfo.insert(instance, oldGroup ? l1 : spSupportInstanceList());
    info.newSupportInfo.insert(instance, groups[newGroup]);
    info.newSupportInstanceListInfo.insert(instance, newGroup == 2 ? l2 : newGroup == 1 ? l1 : spSupportInstanceList());

    // Pushing runs the command's redo at once. The instance still stood at the origin, so the
    // position checked next comes from the command alone.
    s.stack.push(new MoveInstancesCommand(&s.manager, info));
    QCOMPARE(instance->getPosition(), QVector3D(5, 7, 0));
    QCOMPARE(s.supports.groups.value(instance), groups[afterRedo]);
    s.stack.undo();
    QCOMPARE(instance->getPosition(), QVector3D(0, 0, 0));
    QCOMPARE(s.supports.groups.value(instance), groups[afterUndo]);
    if (afterUndo == 1)
        QCOMPARE(s.supports.lists.value(instance), l1);
    // In the kept row the supports go forward, back and forward again, so the recorded offset must
    // come to one move, (5, 7, 0), and not two.
    s.stack.redo();
    QCOMPARE(instance->getPosition(), QVector3D(5, 7, 0));
    QCOMPARE(s.supports.groups.value(instance), groups[afterRedo]);
    // Supports that stayed on the model moved exactly as far as it did.
    if (afterRedo == 1 || (afterRedo == 2 && oldGroup))
        QCOMPARE(s.supports.moved.value(instance), QVector3D(5, 7, 0));
}

// Puts a bare and a supported box in one command, both 5 above the plate, to show that the choice
// between laying down and keeping the height is made for each instance.
void TestInstanceTransforms::rotateLaysOnThePlateUnlessSupportsAreKept()
{
    Scene s;
    auto bare = s.add(0, 0);
    auto held = s.add(50, 0);
    bare->instance->setPosition(QVector3D(0, 0, 5));
    held->instance->setPosition(QVector3D(50, 0, 5));
    const spTevkGroup group = s.supports.giveSupports(held->instance.data());
    // A turn about Z does not change how low a box reaches, so a drop from 5 to 0 can only come
    // from laying it on the plate.
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0, 0, 1, 30);

    InstancesRotateInfo info;
    for (auto* instance : {bare->instance.data(), held->instance.data()}) {
        info.oldAttitudes.insert(instance, QQuaternion());
        info.newAttitudes.insert(instance, turn);
        // The position from before the step has to be recorded, since turning the box back would
        // not lift it to 5 again.
        info.positions.insert(instance, instance->getPosition());
    }
    // The same group before and after means the supports are kept. The bare box gets no support
    // entry at all.
    info.oldSupportInfo.insert(held->instance.data(), group);
    info.newSupportInfo.insert(held->instance.data(), group);
    s.stack.push(new RotateInstancesCommand(&s.manager, info));
    QCOMPARE(bare->instance->getPosition().z(), 0.0f);
    QCOMPARE(held->instance->getPosition().z(), 5.0f); // it stands on its supports
    QVERIFY(sameRotation(s.supports.turned.value(held->instance.data()), turn));
    QVERIFY(sameRotation(bare->instance->getAttitude(), turn));

    s.stack.undo();
    QCOMPARE(bare->instance->getPosition().z(), 5.0f);
    QVERIFY(sameRotation(bare->instance->getAttitude(), QQuaternion()));
    QVERIFY(sameRotation(s.supports.turned.value(held->instance.data()), QQuaternion()));
}

void TestInstanceTransforms::scaleLaysOnThePlateAndDropsSupports()
{
    Scene s;
    auto a = s.add();
    TevkModelInstance* instance = a->instance.data();
    instance->setPosition(QVector3D(0, 0, 5));
    const spTevkGroup group = s.supports.giveSupports(instance);
    InstancesScaleInfo info;
    info.oldScales.insert(instance, QVector3D(1, 1, 1));
    info.newScales.insert(instance, QVector3D(2, 2, 2));
    info.positions.insert(instance, instance->getPosition());
    info.oldSupportInfo.insert(instance, group);
    // A group before and a null one after tells the command that the scaling costs the model its
    // supports.
    info.newSupportInfo.insert(instance, spTevkGroup());
    info.oldScaleValue = 1.0f;
    info.newScaleValue = 2.0f;
    s.stack.push(new ScaleInstancesCommand(&s.manager, info));
    QCOMPARE(instance->getScale(), QVector3D(2, 2, 2));
    QCOMPARE(instance->getBoundingBox().zMin, 0.0f);
    QVERIFY(!s.supports.groups.contains(instance));
    QCOMPARE(s.panel.lastScale.scale, 2.0f);
    // The box is 20 on each side, so scale 2 must be reported as 40.
    QCOMPARE(s.panel.lastScale.size, QVector3D(40, 40, 40));
    s.stack.undo();
    QCOMPARE(instance->getScale(), QVector3D(1, 1, 1));
    // Redo had laid the model on the plate, so undo has to restore the recorded position as well
    // as the scale.
    QCOMPARE(instance->getPosition(), QVector3D(0, 0, 5));
    QCOMPARE(s.supports.groups.value(instance), group);
    QCOMPARE(s.manager.getScaleValue(), 1.0f);
}

// A record without instances moves nothing, yet the redo run by the push and the undo each notify
// the panel, which gives the two calls expected below.
void TestInstanceTransforms::emptyRecordStillRefreshesThePanels()
{
    Scene s;
    s.add();
    s.panel.calls.clear();
    s.stack.push(new MoveInstancesCommand(&s.manager, InstancesPositionInfo()));
    s.stack.undo();
    QCOMPARE(s.panel.calls, (QStringList{"onMovedModel", "onMovedModel"}));
}

void TestInstanceTransforms::moveDragClampsToTheBuildRectangle()
{
    Scene s;
    auto inside = s.add(0, 0);
    s.manager.onBeginMoving();
    // The box reaches 10 to each side of its centre, so the centre stops 10 short of the edge: a
    // width of 200 would stop it at 190.
    s.manager.onMoving(QVector3D(1000, -1000, 0));
    // The rectangle reaches the full width and depth on each side of the origin.
    QCOMPARE(inside->instance->getPosition(), QVector3D(area.x() - 10, -(area.y() - 10), 0));
    s.manager.onEndMoving();

    // A selection already sticking out moves freely.
    auto outside = s.add(area.x(), 0);
    // The new box is now the whole selection. Centred on the edge, it already sticks out by 10, so
    // the full 100 must be applied.
    s.manager.onBeginMoving();
    s.manager.onMoving(QVector3D(100, 0, 0));
    s.manager.onEndMoving();
    QCOMPARE(outside->instance->getPosition().x(), area.x() + 100);
}

void TestInstanceTransforms::moveDragIsOneStepAndSupportsFollow()
{
    Scene s;
    auto a = s.add();
    TevkModelInstance* instance = a->instance.data();
    s.supports.giveSupports(instance);
    const int steps = s.stack.count();
    s.manager.onBeginMoving();
    s.manager.onMoving(QVector3D(1, 0, 0));
    // Move steps are offsets from the last position and add up: (1, 0, 0) and (2, 3, 0) make (3,
    // 3, 0).
    s.manager.onMoving(QVector3D(2, 3, 0));
    QCOMPARE(s.panel.lastMoved, QVector3D(3, 3, 0));
    s.manager.onEndMoving();
    QCOMPARE(s.stack.count(), steps + 1);
    QCOMPARE(s.supports.moved.value(instance), QVector3D(3, 3, 0));
    s.stack.undo();
    QCOMPARE(instance->getPosition(), QVector3D(0, 0, 0));
    QCOMPARE(s.supports.moved.value(instance), QVector3D(0, 0, 0));

    // Arrow keys move without a step; the next drag's begin forgets them.
    s.manager.onMoving(QVector3D(0, 1, 0));
    QCOMPARE(instance->getPosition(), QVector3D(0, 1, 0));
    // Beginning takes the current position as the start, so the arrow-key offset is not counted
    // and ending at once pushes nothing.
    s.manager.onBeginMoving();
    s.manager.onEndMoving();
    // The index is compared because the undone drag still sits on the stack. A new step would
    // replace it and leave the count the same, but would raise the index.
    QCOMPARE(s.stack.index(), steps);
}

void TestInstanceTransforms::zRingTurnsSupportsAtEveryStep()
{
    Scene s;
    auto a = s.add();
    TevkModelInstance* instance = a->instance.data();
    const spTevkGroup group = s.supports.giveSupports(instance);
    instance->setPosition(QVector3D(0, 0, 4)); // on its supports
    s.supports.calls.clear();
    s.manager.onBeginRotating();
    s.manager.onRotating(QQuaternion::fromAxisAndAngle(0, 0, 1, 10), true);
    // Unlike move offsets, the rotation is measured from the start of the drag: after 10 and then
    // 25 the total is 25 degrees, not 35.
    s.manager.onRotating(QQuaternion::fromAxisAndAngle(0, 0, 1, 25), true);
    // Steps of a drag, so the support manager may leave the raft's rebuild to the drag's end.
    QCOMPARE(s.supports.calls.count("onSelectedRotating"), 2);
    QCOMPARE(s.supports.calls.count("onSelectedBeginRotate"), 0);
    QVERIFY(sameRotation(s.supports.turned.value(instance), QQuaternion::fromAxisAndAngle(0, 0, 1, 25)));
    QCOMPARE(s.panel.calls.count("onRotatedModel"), 2);
    s.manager.onEndRotating();
    // The end is told once, after the step's first redo has turned the supports by the rest.
    QCOMPARE(s.supports.calls.count("onSelectedEndRotating"), 1);
    QCOMPARE(s.supports.calls.last(), QStringLiteral("onSelectedEndRotating"));
    QCOMPARE(s.supports.calls.count("onSelectedBeginRotate"), 1);
    QCOMPARE(s.supports.groups.value(instance), group);
    // The model keeps its height because it still stands on the supports that turned with it.
    QCOMPARE(instance->getPosition().z(), 4.0f);
    s.stack.undo();
    QVERIFY(sameRotation(instance->getAttitude(), QQuaternion()));
    QVERIFY(sameRotation(s.supports.turned.value(instance), QQuaternion()));
    QCOMPARE(instance->getPosition().z(), 4.0f);
}

void TestInstanceTransforms::xRingDropsSupportsOnce()
{
    Scene s;
    auto a = s.add();
    TevkModelInstance* instance = a->instance.data();
    const spTevkGroup group = s.supports.giveSupports(instance);
    instance->setPosition(QVector3D(0, 0, 4));
    s.supports.calls.clear();
    s.manager.onBeginRotating();
    s.manager.onRotating(QQuaternion::fromAxisAndAngle(1, 0, 0, 30), false);
    s.manager.onRotating(QQuaternion::fromAxisAndAngle(1, 0, 0, 90), false);
    // The first step already took the supports off, so the second must not ask for it again.
    QCOMPARE(s.supports.calls.count("onRemoveSupportFromInstance"), 1);
    QVERIFY(!s.supports.groups.contains(instance));
    s.manager.onEndRotating();
    // Turning the corners leaves small rounding errors, so the lowest point is compared with a
    // tolerance.
    QVERIFY(qAbs(instance->getBoundingBox().zMin) < 1e-4f); // laid on the plate
    s.stack.undo();
    // The supports went during the drag, before the step was pushed, so the step has to remember
    // the group from before the drag for undo to return it.
    QCOMPARE(s.supports.groups.value(instance), group);
    QVERIFY(sameRotation(instance->getAttitude(), QQuaternion()));
    QCOMPARE(instance->getPosition(), QVector3D(0, 0, 4));
    s.stack.redo();
    QVERIFY(!s.supports.groups.contains(instance));
}

void TestInstanceTransforms::scalingDragDropsSupports()
{
    Scene s;
    auto a = s.add();
    TevkModelInstance* instance = a->instance.data();
    const spTevkGroup group = s.supports.giveSupports(instance);
    instance->setUnitScale(25.4f);
    s.manager.onBeginScaling();
    s.manager.onScaling(QVector3D(1.5f, 1.5f, 1.5f));
    // Scaling steps are factors that multiply: 1 × 1.5 × 2 gives 3.
    s.manager.onScaling(QVector3D(2, 2, 2));
    QCOMPARE(s.supports.calls.count("onRemoveSupportFromInstance"), 1);
    QCOMPARE(s.supports.calls.count("onSelectedBeginScale"), 1);
    // The size stays the one before the drag while the value follows the mouse.
    QCOMPARE(s.panel.lastScale.size, QVector3D(20, 20, 20));
    QCOMPARE(s.panel.lastScale.scale, 3.0f);
    s.manager.onEndScaling();
    // Ending the drag leaves the unit scale at 1, and the size reported below is 20 × 3 = 60 with
    // no trace of the earlier unit scale.
    QCOMPARE(instance->getUnitScale(), 1.0f);
    QCOMPARE(instance->getScale(), QVector3D(3, 3, 3));
    QCOMPARE(s.panel.lastScale.size, QVector3D(60, 60, 60));
    s.stack.undo();
    QCOMPARE(instance->getScale(), QVector3D(1, 1, 1));
    QCOMPARE(s.supports.groups.value(instance), group);
    QCOMPARE(s.manager.getScaleValue(), 1.0f);
}

// Turns one instance by a direct call, without begin and end. That call alone must drop the
// supports, lay the model down and push a single step that undoes the lot.
void TestInstanceTransforms::rotateInstanceIsOneStep()
{
    Scene s;
    auto a = s.add();
    TevkModelInstance* instance = a->instance.data();
    const spTevkGroup group = s.supports.giveSupports(instance);
    instance->setPosition(QVector3D(0, 0, 3));
    const int steps = s.stack.count();
    s.manager.rotateInstance(instance, QQuaternion::fromAxisAndAngle(0, 1, 0, 90));
    QCOMPARE(s.stack.count(), steps + 1);
    QVERIFY(!s.supports.groups.contains(instance));
    QVERIFY(qAbs(instance->getBoundingBox().zMin) < 1e-4f);
    s.stack.undo();
    QCOMPARE(s.supports.groups.value(instance), group);
    QCOMPARE(instance->getPosition(), QVector3D(0, 0, 3));
}

// The moc file is included after this because a class with Q_OBJECT is defined in a source file
// rather than a header.
TEVK_TEST_MAIN(TestInstanceTransforms)
#include "tst_instance_transforms.moc"
