// The raft while its model is dragged, turned or mirrored: it must keep the shape a raft built
// afresh for the feet in their new place has. A shift keeps the raft's mesh and moves the node;
// turns of their own and mirrors build a new raft; the steps of a dragged turn carry the raft as
// a rigid body and its end builds the one raft that rebuilding at every step would have left. A
// foot's height above the plate survives every step, so only feet that stand off the plate get a
// disc of their own.
#include "RaftSkeleton.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSupportBase.h"
#include "TevkSupportData.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "helper_supports.h"

#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector2D>
#include <QVector4D>
#include <QtTest>

#include <algorithm>
#include <limits>

namespace {

// One step done to the model: a move by v, a turn by v.x degrees about Z through the model's
// position, or a mirror in the plane X = v.x.
struct Step
{
    enum Kind
    {
        Move,
        Turn,
        MirrorX
    } kind = Move;
    QVector3D v;
};

// The support manager as it was before dragged turns carried the raft: every step of a drag
// rebuilds it, as a turn of its own does. A drag's final raft must be the one this leaves.
class RebuildEveryStep : public TevkSupportManager
{
public:
    void onSelectedRotating(TevkModelInstance* instance, const QQuaternion& rotation) override
    {
        onSelectedBeginRotate(instance, rotation);
    }
    void onSelectedEndRotating(TevkModelInstance*) override {}
};

template <class Supports> struct BasicWorkspace
{
    BasicWorkspace()
    {
        instances.setUndoRedoStack(&stack);
        instances.setInstanceContainerNode(container);
        supports.setPSupportContainerNode(container);
        instances.setSelectedModelChangedDelegate(&supports);
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        instances.internalAddInstanceList({entry});
        instances.internalSelectInstanceList({entry});
    }
    TestSupports generate(const QVector<QVector3D>& tops)
    {
        TestSupports s = makeSupports(entry->instance.data(), tops, true);
        supports.onAddSupportsToInstance(entry->instance.data(), s.group, s.list);
        supports.onGenerateSupportCommand();
        supports.onGenerateSupportFinish();
        return s;
    }
    void move(const QVector3D& delta) { instances.internalMoveSupportByInstance(entry->instance.data(), delta); }
    void apply(const Step& step, const QSharedPointer<TevkSupportTreeData>& base)
    {
        if (step.kind == Step::Move)
            move(step.v);
        else if (step.kind == Step::Turn)
            instances.internalRotateSupportByInstance(entry->instance.data(),
                                                      QQuaternion::fromAxisAndAngle(0, 0, 1, step.v.x()));
        else
            supports.updateSupportInstanceByX(base, step.v.x());
    }

    TevkModelInstance* model() const { return entry->instance.data(); }

    TevkUndoStack stack;
    spTevkGroup container = spTevkGroup::create();
    TevkModelInstanceManager instances;
    Supports supports;
    QSharedPointer<TevkModelInstanceManager::InstanceEntry> entry =
        QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
};
using Workspace = BasicWorkspace<TevkSupportManager>;

TevkSupportBase* baseOf(const TestSupports& s)
{
    return static_cast<TevkSupportBase*>(s.baseNode.data());
}

// The raft a full rebuild makes from the record as it stands now.
QSharedPointer<TevkSupportBase> rebuilt(const TestSupports& s)
{
    TevkGeneralSupportFactory1 factory;
    return factory.createSupportBaseInstance(s.base->basePoints, QVector3D(),
                                             TevkSupportParam::BaseStyle(s.base->baseStyle), s.base->length,
                                             s.base->upRadius);
}

// The closest point to p on the triangle abc (Ericson's region test).
QVector3D closestOnTriangle(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    const QVector3D ab = b - a, ac = c - a, ap = p - a;
    const float d1 = QVector3D::dotProduct(ab, ap), d2 = QVector3D::dotProduct(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const QVector3D bp = p - b;
    const float d3 = QVector3D::dotProduct(ab, bp), d4 = QVector3D::dotProduct(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const QVector3D cp = p - c;
    const float d5 = QVector3D::dotProduct(ab, cp), d6 = QVector3D::dotProduct(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

// The largest distance from a vertex of one mesh to the surface of the other, both placed in the
// world by their node's position.
float farthestVertex(const TevkSupportBase& from, const TevkSupportBase& to)
{
    const QVector<QVector3D>& vertices = *from.getData()->getVertexArray();
    const QVector<QVector3D>& surface = *to.getData()->getVertexArray();
    const QVector<unsigned int>& triangles = *to.getData()->getIndexArray();
    const QVector3D shift = to.getPosition() - from.getPosition();
    float worst = 0.0f;
    for (const QVector3D& v : vertices) {
        const QVector3D p = v - shift;
        float best = std::numeric_limits<float>::max();
        for (int t = 0; t + 2 < triangles.size(); t += 3) {
            const QVector3D q = closestOnTriangle(p, surface[int(triangles[t])], surface[int(triangles[t + 1])],
                                                  surface[int(triangles[t + 2])]);
            best = std::min(best, (p - q).length());
        }
        worst = std::max(worst, best);
    }
    return worst;
}

// The raft left by the drag must be the raft a rebuild makes from the moved points. The outline is
// rounded down to a 0.01 mm grid fixed to the plate, and the mesh is then centred on its own
// (rounded) box, so a rebuild elsewhere may place each outline point up to one grid step
// differently and its box centre up to one more, and may add or drop a point where two strips
// meet: the two surfaces may lie two grid steps apart in x and y, and no further.
void compareWithRebuild(const TestSupports& s)
{
    TevkSupportBase* base = baseOf(s);
    const QSharedPointer<TevkSupportBase> fresh = rebuilt(s);
    QCOMPARE(base->getPoints(), s.base->basePoints);
    QVERIFY((base->getPosition() - fresh->getPosition()).length() < 1e-4f);
    QVERIFY(base->getData()->hasMesh());
    const float grid = 0.0285f; // two grid steps in x and in y, plus float rounding
    const float there = farthestVertex(*base, *fresh);
    const float back = farthestVertex(*fresh, *base);
    QVERIFY2(there <= grid && back <= grid, qPrintable(QStringLiteral("%1 and %2 mm").arg(there).arg(back)));
}

// Where a foot point lands after the step: the model's position stays at the origin here. The
// height above the plate is the foot's own and does not change.
QVector3D footAfter(const Step& step, const QVector3D& p)
{
    if (step.kind == Step::Move)
        return QVector3D(p.x() + step.v.x(), p.y() + step.v.y(), p.z());
    if (step.kind == Step::MirrorX)
        return QVector3D(2.0f * step.v.x() - p.x(), p.y(), p.z());
    QMatrix4x4 turn;
    turn.rotate(QQuaternion::fromAxisAndAngle(0, 0, 1, step.v.x()));
    const QVector3D q = turn.map(QVector3D(p.x(), p.y(), 0));
    return QVector3D(q.x(), q.y(), p.z());
}

QSharedPointer<TevkSupportBase> freshRaft(const QVector<QVector3D>& points, const TevkSupportTreeData& record)
{
    TevkGeneralSupportFactory1 factory;
    return factory.createSupportBaseInstance(points, QVector3D(), TevkSupportParam::BaseStyle(record.baseStyle),
                                             record.length, record.upRadius);
}

// Support tops with uneven coordinates, so that the outline's rounding has work to do.
QVector<QVector3D> unevenField()
{
    QVector<QVector3D> tops;
    for (int i = 0; i < 12; ++i)
        tops.append(QVector3D(float(i % 4) * 4.8f + 0.13f * float(i % 3), float(i / 4) * 4.8f - 0.07f * float(i),
                              10.0f + 0.5f * float(i % 2)));
    return tops;
}

// Vertex for vertex (in the world), triangle for triangle.
void compareRafts(const TevkSupportBase& got, const TevkSupportBase& expected, float tolerance)
{
    QVERIFY(got.getData() && expected.getData() && got.getData()->hasMesh());
    QVERIFY(!got.isCarryingTurn());
    QVERIFY(QVector4D(got.getAttitude().toVector4D() - QQuaternion().toVector4D()).length() < 1e-6f);
    QCOMPARE(*got.getData()->getIndexArray(), *expected.getData()->getIndexArray());
    const QVector<QVector3D>& a = *got.getData()->getVertexArray();
    const QVector<QVector3D>& b = *expected.getData()->getVertexArray();
    QCOMPARE(a.size(), b.size());
    float worst = 0.0f;
    for (int i = 0; i < a.size(); ++i)
        worst = std::max(worst, ((a[i] + got.getPosition()) - (b[i] + expected.getPosition())).length());
    QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("a vertex %1 mm away").arg(worst)));
}

void comparePoints(const QVector<QVector3D>& got, const QVector<QVector3D>& expected, float tolerance)
{
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2((got[i] - expected[i]).length() <= tolerance,
                 qPrintable(QStringLiteral("point %1 %2 mm away").arg(i).arg((got[i] - expected[i]).length())));
}

// The world place of every vertex of the raft's mesh.
QVector<QVector3D> worldVertices(TevkSupportBase& base)
{
    QMatrix4x4 place;
    base.computeLocalToWorldMatrix(place);
    QVector<QVector3D> world;
    for (const QVector3D& v : qAsConst(*base.getData()->getVertexArray()))
        world.append(place.map(v));
    return world;
}

} // namespace

Q_DECLARE_METATYPE(QVector<Step>)
Q_DECLARE_METATYPE(QVector<float>)

class TestRaftFollow : public QObject
{
    Q_OBJECT
private slots:
    void dragAlongThePlate_data();
    void dragAlongThePlate();
    void keepsShapeOfFreshRaft_data();
    void keepsShapeOfFreshRaft();
    void draggedTurnCarriesThenRebuildsOnce_data();
    void draggedTurnCarriesThenRebuildsOnce();
    void typedTurnRebuildsAtOnce();
    void carriedTurnEndsBeforeOtherEdits_data();
    void carriedTurnEndsBeforeOtherEdits();
};

void TestRaftFollow::dragAlongThePlate_data()
{
    QTest::addColumn<QVector<QVector3D>>("tops");
    QTest::addColumn<QVector<QVector3D>>("steps");
    const QVector<QVector3D> triangle{{0, 0, 10}, {6, 0, 9}, {3, 5, 11}};
    QVector<QVector3D> field;
    for (int i = 0; i < 12; ++i)
        field.append(QVector3D(float(i % 4) * 4.8f + 0.13f * float(i % 3), float(i / 4) * 4.8f - 0.07f * float(i), 10));
    QVector<QVector3D> small;
    for (int k = 0; k < 20; ++k)
        small.append(QVector3D(0.173f, -0.061f, 0));
    QTest::newRow("triangle, whole millimetres") << triangle << QVector<QVector3D>{{10, 0, 0}, {0, -4, 0}};
    QTest::newRow("triangle, uneven steps") << triangle << QVector<QVector3D>{{0.37f, -1.21f, 0}, {-3.333f, 2.5f, 0}};
    QTest::newRow("field of twelve, many small steps") << field << small;
    QTest::newRow("field of twelve, long way") << field << QVector<QVector3D>{{-80.5f, 61.25f, 0}, {0.004f, 0.006f, 0}};
}

void TestRaftFollow::dragAlongThePlate()
{
    QFETCH(QVector<QVector3D>, tops);
    QFETCH(QVector<QVector3D>, steps);
    Workspace w;
    TestSupports s = w.generate(tops);
    const QSharedPointer<TevkSupportData> first = baseOf(s)->getData();
    w.move(QVector3D(1, 1, 0));
    compareWithRebuild(s);

    QVector<QVector3D> expected = s.base->basePoints;
    for (const QVector3D& step : qAsConst(steps)) {
        w.move(step);
        for (QVector3D& p : expected)
            p += step;
    }
    QCOMPARE(baseOf(s)->getData(), first); // the drag kept the mesh
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY((s.base->basePoints[i] - expected[i]).length() < 1e-3f);
    compareWithRebuild(s);
}

void TestRaftFollow::keepsShapeOfFreshRaft_data()
{
    QTest::addColumn<int>("raised"); // index of a foot stored 1 mm above the plate, or -1
    QTest::addColumn<QVector<Step>>("steps");
    const auto move = [](float x, float y, float z) { return Step{Step::Move, QVector3D(x, y, z)}; };
    const auto turn = [](float degrees) { return Step{Step::Turn, QVector3D(degrees, 0, 0)}; };
    const auto mirror = [](float x) { return Step{Step::MirrorX, QVector3D(x, 0, 0)}; };
    QTest::newRow("lifted") << -1 << QVector<Step>{move(2, 0, 0.5f)};
    QTest::newRow("lowered") << -1 << QVector<Step>{move(0, 0, -0.25f)};
    QTest::newRow("lifted, then along the plate") << -1 << QVector<Step>{move(1, 1, 0.75f), move(3.5f, -2, 0)};
    QTest::newRow("quarter turn") << -1 << QVector<Step>{turn(90)};
    QTest::newRow("moved, then turned twice") << -1 << QVector<Step>{move(1, 2, 0), turn(37), turn(-12.5f)};
    QTest::newRow("lifted, then turned") << -1 << QVector<Step>{move(0, 0, 1), turn(30)};
    QTest::newRow("moved, then mirrored") << -1 << QVector<Step>{move(1, 2, 0.5f), mirror(4)};
    QTest::newRow("raised foot, lifted") << 3 << QVector<Step>{move(2, 1, 0.5f)};
    QTest::newRow("raised foot, turned") << 3 << QVector<Step>{move(0, 0, 0.5f), turn(30)};
    QTest::newRow("raised foot, mirrored") << 1 << QVector<Step>{move(-1, 0, 0), mirror(2)};
}

void TestRaftFollow::keepsShapeOfFreshRaft()
{
    QFETCH(int, raised);
    QFETCH(QVector<Step>, steps);
    Workspace w;
    // Feet on a quarter-millimetre grid: the outline's 0.01 mm grid holds them exactly, so a moved
    // raft and a fresh one round alike.
    TestSupports s = w.generate({{0, 0, 10}, {9, 0, 9}, {3.5f, 5.25f, 11}, {7.25f, 6, 10}, {12.5f, 3, 10}});
    QVector<QVector3D> feet = s.base->basePoints;
    if (raised >= 0) {
        // As a raft read from a project whose stored point stands off the plate.
        feet[raised].setZ(1.0f);
        s.base->basePoints = feet;
        baseOf(s)->setPoints(feet);
        baseOf(s)->setData(freshRaft(feet, *s.base)->getData());
    }
    const QSharedPointer<TevkSupportData> before = baseOf(s)->getData();
    for (const Step& step : qAsConst(steps)) {
        w.apply(step, s.base);
        for (QVector3D& p : feet)
            p = footAfter(step, p);
    }

    QCOMPARE(s.base->basePoints.size(), feet.size());
    for (int i = 0; i < feet.size(); ++i) {
        const QVector3D& got = s.base->basePoints[i];
        QVERIFY2(QVector2D(got - feet[i]).length() < 1e-3f && got.z() == feet[i].z(),
                 qPrintable(QStringLiteral("point %1 at (%2, %3, %4)").arg(i).arg(got.x()).arg(got.y()).arg(got.z())));
    }
    // Only a foot that really stands off the plate is apart from the raft's triangles.
    const RaftSkeleton skeleton = RaftSkeleton::build(s.base->basePoints, s.base->baseStyle);
    QCOMPARE(skeleton.isolated.size(), raised >= 0 ? 1 : 0);
    if (raised >= 0)
        QCOMPARE(skeleton.isolated[0].z(), 1.0f);

    const QSharedPointer<TevkSupportBase> fresh = freshRaft(feet, *s.base);
    TevkSupportBase* base = baseOf(s);
    QVERIFY(base->getData()->hasMesh());
    // A rebuilt raft is the fresh one vertex for vertex in count. A kept mesh (shifts only) may
    // differ where a foot's disc, whose hexagon is not on the 0.01 mm grid, rounds differently at
    // the new place; its surface must still lie within two grid steps.
    if (base->getData() != before)
        QCOMPARE(base->getData()->getVertexArray()->size(), fresh->getData()->getVertexArray()->size());
    QVERIFY((base->getPosition() - fresh->getPosition()).length() < 1e-3f);
    const float there = farthestVertex(*base, *fresh);
    const float back = farthestVertex(*fresh, *base);
    QVERIFY2(there <= 0.0285f && back <= 0.0285f, qPrintable(QStringLiteral("%1 and %2 mm").arg(there).arg(back)));
}

void TestRaftFollow::draggedTurnCarriesThenRebuildsOnce_data()
{
    QTest::addColumn<QVector<float>>("degrees"); // the whole turn since the press, at each step
    QTest::addColumn<int>("mirror");             // the model's mirror flag
    QTest::addColumn<QVector3D>("centre");       // the model's position: the turn's centre
    QVector<float> round;
    for (int k = 1; k <= 24; ++k)
        round.append(15.0f * float(k));
    QTest::newRow("five steps one way") << QVector<float>{3, 7.5f, 15, 30, 45} << 0 << QVector3D(0, 0, 0);
    QTest::newRow("back and forth, off-centre model")
        << QVector<float>{20, -10, 35, 33.3f} << 0 << QVector3D(5.5f, 2.25f, 3);
    QTest::newRow("mirrored model: supports turn the other way")
        << QVector<float>{12, 40, 90} << 1 << QVector3D(1, 1, 0);
    QTest::newRow("a whole round in small steps") << round << 0 << QVector3D(-4, 6, 0);
}

void TestRaftFollow::draggedTurnCarriesThenRebuildsOnce()
{
    QFETCH(QVector<float>, degrees);
    QFETCH(int, mirror);
    QFETCH(QVector3D, centre);
    Workspace w;
    BasicWorkspace<RebuildEveryStep> before;
    const TestSupports s = w.generate(unevenField());
    const TestSupports r = before.generate(unevenField());
    for (TevkModelInstance* model : {w.model(), before.model()}) {
        model->setPosition(centre);
        model->setMirrorFlag(mirror);
    }
    TevkSupportBase* base = baseOf(s);
    const QSharedPointer<TevkSupportData> mesh = base->getData();
    const QVector<QVector3D> worldBefore = worldVertices(*base);

    w.instances.onBeginRotating();
    before.instances.onBeginRotating();
    for (const float angle : qAsConst(degrees)) {
        const QQuaternion total = QQuaternion::fromAxisAndAngle(0, 0, 1, angle);
        w.instances.onRotating(total, true);
        before.instances.onRotating(total, true);
        // The footprint follows exactly as when every step rebuilt the raft...
        comparePoints(s.base->basePoints, r.base->basePoints, 0.0f);
        if (QTest::currentTestFailed())
            return;
        // ...while the mesh only turns about the model with it, as a rigid body.
        QCOMPARE(base->getData(), mesh);
        QVERIFY(base->isCarryingTurn());
        QMatrix4x4 turn;
        turn.translate(centre);
        turn.rotate(mirror % 2 ? TevkModelInstanceManager::inverted(total) : total);
        turn.translate(-centre);
        const QVector<QVector3D> world = worldVertices(*base);
        for (int i = 0; i < world.size(); ++i)
            QVERIFY2((world[i] - turn.map(worldBefore[i])).length() < 1e-3f, qPrintable(QString::number(i)));
    }
    w.instances.onEndRotating();
    before.instances.onEndRotating();
    comparePoints(s.base->basePoints, r.base->basePoints, 0.0f);
    compareRafts(*base, *baseOf(r), 1e-5f);
    compareRafts(*base, *rebuilt(s), 0.0f);

    // Undoing the drag is a turn of its own: rebuilt at once, as before.
    w.stack.undo();
    before.stack.undo();
    compareRafts(*base, *baseOf(r), 1e-5f);
    w.stack.redo();
    before.stack.redo();
    compareRafts(*base, *baseOf(r), 1e-5f);
}

void TestRaftFollow::typedTurnRebuildsAtOnce()
{
    Workspace w;
    const TestSupports s = w.generate(unevenField());
    w.model()->setPosition(QVector3D(3, -2, 4));
    const QSharedPointer<TevkSupportData> mesh = baseOf(s)->getData();
    w.instances.updateRotate(RotateCommand{2, 35.0f});
    QVERIFY(baseOf(s)->getData() != mesh);
    compareRafts(*baseOf(s), *rebuilt(s), 0.0f);
}

void TestRaftFollow::carriedTurnEndsBeforeOtherEdits_data()
{
    // What follows a few carried steps, as when a drag's end never came.
    QTest::addColumn<int>("next"); // 0 the end of the drag, 1 a move, 2 a turn of its own, 3 a mirror
    QTest::newRow("the drag's end") << 0;
    QTest::newRow("a move") << 1;
    QTest::newRow("a turn of its own") << 2;
    QTest::newRow("a mirror") << 3;
}

void TestRaftFollow::carriedTurnEndsBeforeOtherEdits()
{
    QFETCH(int, next);
    Workspace w;
    BasicWorkspace<RebuildEveryStep> before;
    const TestSupports s = w.generate(unevenField());
    const TestSupports r = before.generate(unevenField());
    auto carry = [&](auto& workspace, const TestSupports& supports) {
        workspace.model()->setPosition(QVector3D(2, 3, 0));
        for (const float angle : {10.0f, 25.0f, -5.0f})
            workspace.supports.onSelectedRotating(workspace.model(), QQuaternion::fromAxisAndAngle(0, 0, 1, angle));
        if (next == 0)
            workspace.supports.onSelectedEndRotating(workspace.model());
        else if (next == 1)
            workspace.move(QVector3D(1.5f, -0.5f, 0));
        else if (next == 2)
            workspace.supports.onSelectedBeginRotate(workspace.model(), QQuaternion::fromAxisAndAngle(0, 0, 1, 20));
        else
            workspace.supports.updateSupportInstanceByX(supports.base, 4.0f);
    };
    carry(w, s);
    carry(before, r);
    comparePoints(s.base->basePoints, r.base->basePoints, 1e-5f);
    compareRafts(*baseOf(s), *rebuilt(s), 0.0f);
    if (next != 1) // a move keeps the mesh of the raft it moves, so only a rebuild compares exactly
        compareRafts(*baseOf(s), *baseOf(r), 1e-4f);
}

TEVK_TEST_MAIN(TestRaftFollow)
#include "tst_raft_follow.moc"
