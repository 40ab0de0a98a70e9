/*
 * Runs typed edits through the instance manager (moves, turns, scales, mirrors, arrangements and
 * copies) and checks geometry, selection, supports and undo steps together. A test builds its own
 * Scene, adds boxes, sends commands and reads the result from the instances, the undo stack or the
 * recording delegates. Adding a box selects it, and many edits act on the selection, so a test
 * that adds several boxes must select them again before a joint edit. Where steps are counted, the
 * count is read once the setup is done, so only the edits under test are measured.
 */
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkTestEnv.h"
#include "TevkUnitNames.h"
#include "helper_instances.h"

#include "TevkUndoStack.h"
#include <QtTest>

using namespace InstanceTesting;

namespace {
struct Scene
{
    Scene()
    {
        // Checks such as steps + 1 or steps + 2 hold only while the pushes in one scene stay below
        // this limit.
        stack.setUndoLimit(8);
        manager.setInstanceContainerNode(QSharedPointer<TevkGroup>::create());
        manager.setUndoRedoStack(&stack);
        manager.setSelectedModelChangedDelegate(&supports);
        manager.registerUIDelegate(&panel);
    }
    // A box of the given size standing with its lowest point at z, selected afterwards.
    QSharedPointer<Entry> add(float size, QVector3D position = QVector3D(), const QString& unit = QString())
    {
        auto entry = QSharedPointer<Entry>::create();
        // The origin of the box lies at the middle of its bottom face, so the z of its position is
        // also its lowest point.
        entry->instance = boxInstance(size, size, size);
        entry->instance->setPosition(position);
        // The unit is set before the manager receives the entry. Callers that pass none get
        // millimetres.
        entry->instance->setValueUnit(unit.isEmpty() ? TevkUnitNames::MILLIMETER : unit);
        manager.addInstanceEntryListWithoutLocation({entry});
        return entry;
    }
    QVector3D size() const
    {
        // Measured on the selection, so the box in question must still be selected. The result is
        // in millimetres whatever the unit of the instance: a box of 10 switched to inches
        // measures 254.
        const TevkBoundingBoxf box = manager.getSelectedInstancesBoundingBox();
        return box.maximum() - box.minimum();
    }

    // The manager holds pointers to the three members above it. Members are destroyed in reverse
    // order, so it must stay last to go first.
    TevkUndoStack stack;
    RecordingSupportDelegate supports;
    RecordingUIDelegate panel;
    TevkModelInstanceManager manager;
};

bool near(const QVector3D& a, const QVector3D& b, float tolerance = 1e-3f)
{
    // The tolerance bounds the whole distance between the points, not the difference along one
    // axis.
    return (a - b).length() <= tolerance;
}

bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    // A quaternion and its negative describe the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between them, so 0.9999 accepts turns up to about
    // 1.6 degrees apart.
    return qAbs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 0.9999f;
}
} // namespace

// Qt Test calls a slot ending in _data first, to fill the table for the slot of the same name,
// which then runs once per row.
class TestTypedEdits : public QObject
{
    Q_OBJECT
private slots:
    void typedMoveIsOneStep();
    void typedHeightStopsAtThePlate_data();
    void typedHeightStopsAtThePlate();
    void liftDropsSupportsAndUndoReturnsThem();
    void typedMoveStopsAtTwiceTheBuildArea();
    void floorLaysEachInstanceOnItsOwn();
    void rotationsComposeInWorldAxes();
    void typedSizeAndScale_data();
    void typedSizeAndScale();
    void degenerateScaleIsIgnored_data();
    void degenerateScaleIsIgnored();
    void unitSwitchIsUndoneWithItsUnit();
    void resetScaleGivesUnitScale();
    void editsWithoutSelectionPushNothing();
    void mirrorXTwiceRestores();
    void mirrorZSupportsComeBackOnUndo();
    void mirrorOtherCodesPushNothing();
    void mirrorInstancesKeepsTheSelection();
    void arrangeResultIsOneStep();
    void arrangeSupportsFollow();
    void duplicateSeparateKeepsClear();
    void duplicateBlockKeepsArrangement();
    void duplicateOfNothingPushesNothing();
};

void TestTypedEdits::typedMoveIsOneStep()
{
    Scene s;
    auto entry = s.add(10.0f, QVector3D(0, 0, 3)); // box (-5,-5,3)-(5,5,13)
    const int steps = s.stack.count();
    // Typed values are targets, not offsets: x goes from 0 to 10 and z comes down from 3 to 0, in
    // one step.
    s.manager.updateMove(MoveCommand{10, 0, 0});
    QCOMPARE(s.stack.count(), steps + 1);
    QVERIFY(near(entry->instance->getPosition(), QVector3D(10, 0, 0)));
    QVERIFY(near(s.panel.lastMoved, QVector3D(10, 0, 0)));
    s.stack.undo();
    QVERIFY(near(entry->instance->getPosition(), QVector3D(0, 0, 3)));
}

void TestTypedEdits::typedHeightStopsAtThePlate_data()
{
    QTest::addColumn<float>("typedZ");
    QTest::addColumn<float>("lowest");
    // A target under the plate is held at 0. The values need the f suffix or a cast, because the
    // type streamed into a row must match the type of its column.
    QTest::newRow("below the plate") << -5.0f << 0.0f;
    QTest::newRow("above") << 7.5f << 7.5f;
    // NaN gives no usable height, so the box is expected to stay at its starting 3.
    QTest::newRow("not a number") << float(qQNaN()) << 3.0f;
}

void TestTypedEdits::typedHeightStopsAtThePlate()
{
    QFETCH(float, typedZ);
    QFETCH(float, lowest);
    Scene s;
    s.add(10.0f, QVector3D(0, 0, 3));
    s.manager.updateMove(MoveCommand{0, 0, typedZ});
    QCOMPARE(s.manager.getSelectedInstancesBoundingBox().zMin, lowest);
}

void TestTypedEdits::liftDropsSupportsAndUndoReturnsThem()
{
    Scene s;
    auto entry = s.add(10.0f, QVector3D(0, 0, 3));
    TevkModelInstance* instance = entry->instance.data();
    // The group is kept so that the undo can be checked to return this very group, not just some
    // group.
    const spTevkGroup group = s.supports.giveSupports(instance);

    s.manager.updateMove(MoveCommand{0, 0, 3.005f}); // below 0.01 mm: supports stay and follow
    QCOMPARE(s.supports.groups.value(instance), group);
    s.manager.updateModelHeight(5.0f); // a lift drops them
    QVERIFY(!s.supports.groups.contains(instance));
    QCOMPARE(instance->getPosition().z(), 5.0f);
    s.stack.undo();
    QCOMPARE(s.supports.groups.value(instance), group);
    // The undo takes back only the lift, to 3.005 and not to 3. The tolerance is far below that
    // difference of 0.005, so the two cannot be confused.
    QVERIFY(qAbs(instance->getPosition().z() - 3.005f) < 1e-4f);
}

void TestTypedEdits::typedMoveStopsAtTwiceTheBuildArea()
{
    Scene s;
    const QVector3D area = TevkModelInstanceManager::currentBuildArea();
    s.add(10.0f);
    // The limit applies to the edge of the box, not to its position: xMax ends at area.x(), which
    // leaves the centre 5 mm short of it. A range from -area.x() to area.x() is twice the build
    // area wide.
    s.manager.updateMove(MoveCommand{5 * area.x(), 0, 0});
    QVERIFY(qAbs(s.manager.getSelectedInstancesBoundingBox().xMax - area.x()) < 1e-3f);
}

void TestTypedEdits::floorLaysEachInstanceOnItsOwn()
{
    Scene s;
    auto low = s.add(10.0f, QVector3D(-30, 0, 4));
    auto high = s.add(10.0f, QVector3D(30, 0, 9));
    // Without this only the box added last would be selected and laid down.
    s.manager.selectAllInstances();
    s.supports.giveSupports(low->instance.data());
    const int steps = s.stack.count();
    s.manager.floor();
    QCOMPARE(s.stack.count(), steps + 1);
    // The boxes drop by 4 and by 9. Lowering the selection as one block would move both by 4 and
    // leave the second one hanging at 5.
    QCOMPARE(low->instance->getPosition(), QVector3D(-30, 0, 0));
    QCOMPARE(high->instance->getPosition(), QVector3D(30, 0, 0));
    QVERIFY(!s.supports.groups.contains(low->instance.data()));
    s.stack.undo();
    QCOMPARE(high->instance->getPosition(), QVector3D(30, 0, 9));
    QVERIFY(s.supports.groups.contains(low->instance.data()));
}

void TestTypedEdits::rotationsComposeInWorldAxes()
{
    Scene s;
    auto entry = s.add(10.0f);
    TevkModelInstance* instance = entry->instance.data();
    s.supports.giveSupports(instance);
    // Axis 2 is Z and axis 0 is X. A turn about Z keeps the model at the same tilt to the plate,
    // so its supports can stay.
    s.manager.updateRotate(RotateCommand{2, 90}); // about Z: supports turn along
    QVERIFY(s.supports.groups.contains(instance));
    // A typed turn is whole at once: the supports (and their raft) take it as a turn of its own.
    QCOMPARE(s.supports.calls.count("onSelectedBeginRotate"), 1);
    QVERIFY(!s.supports.calls.contains("onSelectedRotating"));
    s.manager.updateRotate(RotateCommand{0, 90}); // about X: supports go
    QVERIFY(!s.supports.groups.contains(instance));
    // The later turn stands on the left of the product, which is what turning about fixed world
    // axes means. About the model's own axes it would stand on the right.
    QVERIFY(sameRotation(instance->getAttitude(),
                         QQuaternion::fromAxisAndAngle(1, 0, 0, 90) * QQuaternion::fromAxisAndAngle(0, 0, 1, 90)));

    s.stack.undo();
    s.stack.undo();
    // The second half starts from the unturned box without supports, so only the order of the
    // turns differs.
    s.supports.groups.remove(instance);
    s.manager.updateRotate(RotateCommand{0, 90});
    s.manager.updateRotate(RotateCommand{2, 90});
    // The same two turns in the other order give a different attitude, so a mix-up of the order
    // fails in one half or the other.
    QVERIFY(sameRotation(instance->getAttitude(),
                         QQuaternion::fromAxisAndAngle(0, 0, 1, 90) * QQuaternion::fromAxisAndAngle(1, 0, 0, 90)));
    s.manager.resetRotate();
    QVERIFY(sameRotation(instance->getAttitude(), QQuaternion()));
}

void TestTypedEdits::typedSizeAndScale_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("unitFactor");
    QTest::addColumn<float>("expectedSize");
    QTest::newRow("X size 20 of 10") << 0 << 20.0f << 1.0f << 20.0f;
    QTest::newRow("Z size 5 of 10") << 2 << 5.0f << 1.0f << 5.0f;
    QTest::newRow("scale 3") << 3 << 3.0f << 1.0f << 30.0f;
    // A typed 1 with factor 25.4 asks for 25.4 mm, which the box already measures. Reading the
    // value as millimetres would shrink it to 1.
    QTest::newRow("one inch of 25.4") << 0 << 1.0f << 25.4f << 25.4f;
    // An axis outside 0 to 3 leaves the size at 10, though the shared checks still expect the box
    // on the plate and its size at the panel.
    QTest::newRow("unknown axis") << 7 << 5.0f << 1.0f << 10.0f;
}

void TestTypedEdits::typedSizeAndScale()
{
    QFETCH(int, axis);
    QFETCH(float, value);
    QFETCH(float, unitFactor);
    QFETCH(float, expectedSize);
    Scene s;
    const float side = qFuzzyCompare(unitFactor, 25.4f) ? 25.4f : 10.0f;
    s.add(side, QVector3D(0, 0, 4));
    // Axes 0 to 2 take a target size and axis 3 takes a factor: size 5 on a side of 10 scales by
    // 0.5, while a value of 3 on axis 3 gives 30. The leading 2 leaves the unit alone; 0 and 1
    // there switch it to inches and millimetres.
    s.manager.updateScale(ScaleCommand{2, axis, value, unitFactor, false});
    if (qFuzzyCompare(unitFactor, 25.4f))
        expectedSize = 25.4f;
    const QVector3D size = s.size();
    // Every axis takes the same factor, whatever the uniform flag said.
    QVERIFY2(near(size, QVector3D(expectedSize, expectedSize, expectedSize), 1e-3f),
             qPrintable(QStringLiteral("%1 %2 %3").arg(size.x()).arg(size.y()).arg(size.z())));
    QCOMPARE(s.manager.getSelectedInstancesBoundingBox().zMin, 0.0f); // laid on the plate again
    QVERIFY(qFuzzyCompare(s.panel.lastScale.size.x(), expectedSize));
}

void TestTypedEdits::degenerateScaleIsIgnored_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("flatZ"); // 0: a flat model
    // The factor is the target size over the present one, so 5 over a height of 0 has no finite
    // result. The other rows give an infinite factor, a NaN factor and a factor of 0, which would
    // collapse the model.
    QTest::newRow("flat along Z") << 2 << 5.0f << 0.0f;
    QTest::newRow("infinite size") << 0 << std::numeric_limits<float>::infinity() << 10.0f;
    QTest::newRow("not a number") << 3 << float(qQNaN()) << 10.0f;
    QTest::newRow("zero size") << 0 << 0.0f << 10.0f;
}

void TestTypedEdits::degenerateScaleIsIgnored()
{
    QFETCH(int, axis);
    QFETCH(float, value);
    QFETCH(float, flatZ);
    Scene s;
    // Built by hand because Scene::add makes only cubes, and one row needs a height of 0.
    auto entry = QSharedPointer<Entry>::create();
    entry->instance = boxInstance(10, 10, flatZ);
    s.manager.addInstanceEntryListWithoutLocation({entry});
    const int steps = s.stack.count();
    s.manager.updateScale(ScaleCommand{2, axis, value, 1.0f, true});
    QCOMPARE(s.stack.count(), steps);
    QCOMPARE(entry->instance->getScale(), QVector3D(1, 1, 1));
}

void TestTypedEdits::unitSwitchIsUndoneWithItsUnit()
{
    Scene s;
    auto entry = s.add(10.0f);
    TevkModelInstance* instance = entry->instance.data();
    const int steps = s.stack.count();
    s.manager.updateScale(ScaleCommand{0, 3, 1.0f, 1.0f, false}); // to inches
    // The number 10 is now read as inches: 10 times 25.4 is 254 mm.
    QVERIFY(near(s.size(), QVector3D(254, 254, 254), 1e-2f));
    QCOMPARE(instance->getValueUnit(), TevkUnitNames::INCH);
    s.manager.updateScale(ScaleCommand{0, 3, 1.0f, 1.0f, false}); // inches again: no change
    QVERIFY(near(s.size(), QVector3D(254, 254, 254), 1e-2f));
    // The repeated switch must not multiply by 25.4 again, yet it still pushes a step of its own,
    // so two undos are needed to get back to millimetres.
    QCOMPARE(s.stack.count(), steps + 2);

    s.stack.undo();
    s.stack.undo();
    QCOMPARE(instance->getValueUnit(), TevkUnitNames::MILLIMETER);
    QCOMPARE(instance->getUnitScale(), 1.0f);
    QVERIFY(near(s.size(), QVector3D(10, 10, 10)));
    s.stack.redo();
    QCOMPARE(instance->getValueUnit(), TevkUnitNames::INCH);
    QVERIFY(near(s.size(), QVector3D(254, 254, 254), 1e-2f));

    s.manager.updateScale(ScaleCommand{1, 3, 1.0f, 1.0f, false}); // back to millimetres
    QVERIFY(near(s.size(), QVector3D(10, 10, 10)));
    QCOMPARE(instance->getValueUnit(), TevkUnitNames::MILLIMETER);
}

void TestTypedEdits::resetScaleGivesUnitScale()
{
    Scene s;
    auto entry = s.add(10.0f);
    s.manager.updateScale(ScaleCommand{2, 3, 2.0f, 1.0f, true});
    QCOMPARE(entry->instance->getScale(), QVector3D(2, 2, 2));
    QCOMPARE(s.manager.getScaleValue(), 2.0f);
    s.manager.resetScale();
    QCOMPARE(entry->instance->getScale(), QVector3D(1, 1, 1));
    QCOMPARE(s.manager.getScaleValue(), 1.0f);
    // The reset is a step like other edits, so one undo brings back the factor 2 and not the
    // original 1.
    s.stack.undo();
    QCOMPARE(entry->instance->getScale(), QVector3D(2, 2, 2));
}

void TestTypedEdits::editsWithoutSelectionPushNothing()
{
    Scene s;
    auto entry = s.add(10.0f, QVector3D(0, 0, 2));
    s.manager.deselectAllInstances();
    const int steps = s.stack.count();
    s.manager.updateMove(MoveCommand{10, 10, 0});
    s.manager.floor();
    s.manager.updateRotate(RotateCommand{0, 45});
    s.manager.updateScale(ScaleCommand{2, 0, 30, 1, true});
    s.manager.resetRotate();
    s.manager.resetScale();
    s.manager.mirror(1);
    s.manager.duplicate(false, 2.0);
    QCOMPARE(s.stack.count(), steps);
    // The box stands at 2 so that a stray floor() or move would show here.
    QCOMPARE(entry->instance->getPosition(), QVector3D(0, 0, 2));
    QCOMPARE(s.manager.getAllInstanceEntryList().size(), 1);
}

void TestTypedEdits::mirrorXTwiceRestores()
{
    Scene s;
    auto entry = s.add(10.0f, QVector3D(30, 0, 0));
    const int steps = s.stack.count();
    s.manager.mirror(1);
    QCOMPARE(entry->instance->getMirrorFlag(), 1);
    s.manager.mirror(1);
    QCOMPARE(entry->instance->getMirrorFlag(), 0);
    // The second mirror cancels the first in the flag but not on the stack: both remain as steps,
    // and one undo gives the flag 1 again.
    QCOMPARE(s.stack.count(), steps + 2);
    s.stack.undo();
    QCOMPARE(entry->instance->getMirrorFlag(), 1);
}

void TestTypedEdits::mirrorZSupportsComeBackOnUndo()
{
    Scene s;
    auto entry = s.add(10.0f, QVector3D(0, 0, 5));
    TevkModelInstance* instance = entry->instance.data();
    const spTevkGroup group = s.supports.giveSupports(instance);
    s.manager.mirror(4);
    QCOMPARE(instance->getMirrorFlag(), 4);
    QVERIFY(!s.supports.groups.contains(instance));
    // Mirrored through its position, not laid down again.
    QCOMPARE(s.manager.getSelectedInstancesBoundingBox().zMin, -5.0f);
    s.stack.undo();
    QCOMPARE(instance->getMirrorFlag(), 0);
    QCOMPARE(s.supports.groups.value(instance), group);
    // Undo and redo are run through twice, because the step has to drop the supports again on redo
    // and still hold the group for the next undo.
    s.stack.redo();
    QVERIFY(!s.supports.groups.contains(instance));
    s.stack.undo();
    QCOMPARE(s.supports.groups.value(instance), group);
}

void TestTypedEdits::mirrorOtherCodesPushNothing()
{
    Scene s;
    auto entry = s.add(10.0f);
    const int steps = s.stack.count();
    // Only 1, 2 and 4 name a mirror. Sums such as 3 and 5 are refused too, so two axes cannot be
    // mirrored with one code.
    for (int code : {0, 3, 5, 8, -1}) {
        s.manager.mirror(code);
        s.manager.mirrorInstances({entry->instance.data()}, code);
    }
    QCOMPARE(s.stack.count(), steps);
    QCOMPARE(entry->instance->getMirrorFlag(), 0);
}

void TestTypedEdits::mirrorInstancesKeepsTheSelection()
{
    Scene s;
    auto first = s.add(10.0f, QVector3D(-20, 0, 0));
    auto second = s.add(10.0f, QVector3D(20, 0, 0)); // selected alone
    // The instances are passed explicitly, so the first is mirrored although it is not selected,
    // and the selection must come out unchanged.
    s.manager.mirrorInstances({first->instance.data(), second->instance.data()}, 2);
    QCOMPARE(first->instance->getMirrorFlag(), 2);
    QCOMPARE(second->instance->getMirrorFlag(), 2);
    QCOMPARE(s.manager.getSelectedEntryList().size(), 1);
    QCOMPARE(s.manager.getSelectedEntryList().first(), second);
}

void TestTypedEdits::arrangeResultIsOneStep()
{
    Scene s;
    auto a = s.add(10.0f, QVector3D(-20, 0, 0));
    auto b = s.add(10.0f, QVector3D(20, 0, 0));
    QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>> result;
    // The result starts out equal to the present placement, to show that an arrangement without
    // changes pushes nothing.
    result.insert(a->instance.data(), qMakePair(a->instance->getPosition(), a->instance->getAttitude()));
    result.insert(b->instance.data(), qMakePair(b->instance->getPosition(), b->instance->getAttitude()));
    const int steps = s.stack.count();
    s.manager.updateArrange(result);
    QCOMPARE(s.stack.count(), steps); // nothing changes: no step

    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0, 0, 1, 30);
    // A shift of only 0.001 mm still has to be applied exactly and undone, together with the
    // larger move of the other box.
    result[a->instance.data()].first = QVector3D(-20.001f, 0, 0);
    result[b->instance.data()] = qMakePair(QVector3D(5, 6, 0), turn);
    s.manager.updateArrange(result);
    QCOMPARE(s.stack.count(), steps + 1);
    QCOMPARE(a->instance->getPosition(), QVector3D(-20.001f, 0, 0));
    QCOMPARE(b->instance->getPosition(), QVector3D(5, 6, 0));
    QVERIFY(sameRotation(b->instance->getAttitude(), turn));
    s.stack.undo();
    QCOMPARE(a->instance->getPosition(), QVector3D(-20, 0, 0));
    QCOMPARE(b->instance->getPosition(), QVector3D(20, 0, 0));
    QVERIFY(sameRotation(b->instance->getAttitude(), QQuaternion()));
}

void TestTypedEdits::arrangeSupportsFollow()
{
    Scene s;
    auto a = s.add(10.0f, QVector3D(-20, 0, 0));
    TevkModelInstance* instance = a->instance.data();
    s.supports.giveSupports(instance);
    QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>> result;
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0, 0, 1, 90);
    result.insert(instance, qMakePair(QVector3D(10, 5, 0), turn));
    s.manager.updateArrange(result);
    // Supports receive the difference, not the target: from (-20, 0, 0) to (10, 5, 0) is (30, 5,
    // 0).
    QVERIFY(near(s.supports.moved.value(instance), QVector3D(30, 5, 0)));
    QVERIFY(sameRotation(s.supports.turned.value(instance), turn));
    s.stack.undo();
    // The recorded values are net totals, so after the undo they stand at no shift and no turn.
    QVERIFY(near(s.supports.moved.value(instance), QVector3D(0, 0, 0)));
    QVERIFY(sameRotation(s.supports.turned.value(instance), QQuaternion()));
}

void TestTypedEdits::duplicateSeparateKeepsClear()
{
    Scene s;
    auto a = s.add(10.0f, QVector3D(-30, 0, 0), QStringLiteral("inch"));
    a->name = QStringLiteral("/models/a.stl");
    auto b = s.add(10.0f, QVector3D(30, 0, 0));
    s.manager.selectAllInstances();
    // Set on the instance directly; together with the name and the inch unit it shows what a copy
    // must take over.
    a->instance->setMirrorFlag(1);
    const int steps = s.stack.count();
    s.manager.duplicate(false, 2.0);
    QCOMPARE(s.stack.count(), steps + 1);
    const auto all = s.manager.getAllInstanceEntryList();
    QCOMPARE(all.size(), 4);
    // The copies replace the originals as the selection and come in the same order, so copies[0]
    // belongs to the first box.
    const auto copies = s.manager.getSelectedEntryList();
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies[0]->name, a->name);
    QCOMPARE(copies[0]->instance->getValueUnit(), TevkUnitNames::INCH);
    QCOMPARE(copies[0]->instance->getMirrorFlag(), 1);
    QCOMPARE(copies[0]->instance->getPosition().z(), 0.0f);
    // No copy overlaps another model or the other copy.
    for (int i = 0; i < all.size(); ++i) {
        for (int j = i + 1; j < all.size(); ++j) {
            const TevkBoundingBoxf p = all[i]->instance->getBoundingBox();
            const TevkBoundingBoxf q = all[j]->instance->getBoundingBox();
            // Two boxes are clear when the gap along x or y is wide enough; height does not count,
            // since the models stand side by side on the plate. The limit is 1.99 rather than the
            // requested 2.0 to allow for float rounding.
            const bool apart = p.xMax + 1.99f <= q.xMin || q.xMax + 1.99f <= p.xMin || p.yMax + 1.99f <= q.yMin ||
                               q.yMax + 1.99f <= p.yMin;
            QVERIFY2(apart, qPrintable(QStringLiteral("%1 and %2 overlap").arg(i).arg(j)));
        }
    }
    s.stack.undo();
    QCOMPARE(s.manager.getAllInstanceEntryList().size(), 2);
    QCOMPARE(s.manager.getSelectedEntryList().size(), 2);
}

void TestTypedEdits::duplicateBlockKeepsArrangement()
{
    Scene s;
    auto a = s.add(10.0f, QVector3D(-15, 0, 0));
    auto b = s.add(10.0f, QVector3D(15, 0, 0));
    s.manager.selectAllInstances();
    s.manager.duplicate(true, 2.0);
    const auto copies = s.manager.getSelectedEntryList();
    QCOMPARE(copies.size(), 2);
    const QVector3D offsetA = copies[0]->instance->getPosition() - a->instance->getPosition();
    const QVector3D offsetB = copies[1]->instance->getPosition() - b->instance->getPosition();
    // Equal offsets mean the pair moved as one block, so the copies stand 30 mm apart like the
    // originals.
    QVERIFY(near(offsetA, offsetB));
    QVERIFY(offsetA.length() > 10.0f);
    // The origins stand at the bottom of the boxes: the copies stand on the plate all the same.
    QCOMPARE(offsetA.z(), 0.0f);
    QCOMPARE(copies[0]->instance->getBoundingBox().zMin, 0.0f);
}

void TestTypedEdits::duplicateOfNothingPushesNothing()
{
    Scene s;
    s.add(10.0f);
    s.manager.deselectAllInstances();
    const int steps = s.stack.count();
    // Both modes are tried, as a block and separately, since neither may push an empty step.
    s.manager.duplicate(true, 2.0);
    s.manager.duplicate(false, 2.0);
    QCOMPARE(s.stack.count(), steps);
}

TEVK_TEST_MAIN(TestTypedEdits)
#include "tst_typed_edits.moc"
