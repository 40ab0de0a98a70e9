// The raft while its model is dragged: a shift along the plate keeps the raft's mesh and moves the
// node, and what it leaves must match a raft built afresh from the moved points; turns and shifts
// with a height part still build a new raft.
#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSupportBase.h"
#include "TevkSupportData.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"
#include "helper_supports.h"

#include <QQuaternion>
#include <QtTest>

#include <algorithm>
#include <limits>

namespace {

struct Workspace
{
    Workspace()
    {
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

    spTevkGroup container = spTevkGroup::create();
    TevkModelInstanceManager instances;
    TevkSupportManager supports;
    QSharedPointer<TevkModelInstanceManager::InstanceEntry> entry =
        QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
};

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

} // namespace

class TestRaftFollow : public QObject
{
    Q_OBJECT
private slots:
    void dragAlongThePlate_data();
    void dragAlongThePlate();
    void turnsAndLiftsRebuild_data();
    void turnsAndLiftsRebuild();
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
    // The first step lifts the points to half the raft's height and so builds a new raft.
    w.move(QVector3D(1, 1, 0));
    const QSharedPointer<TevkSupportData> first = baseOf(s)->getData();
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

void TestRaftFollow::turnsAndLiftsRebuild_data()
{
    QTest::addColumn<bool>("turn");
    QTest::addColumn<QVector3D>("shift");
    QTest::newRow("quarter turn") << true << QVector3D();
    QTest::newRow("lifted") << false << QVector3D(2, 0, 0.5f);
    QTest::newRow("lowered") << false << QVector3D(0, 0, -0.25f);
}

void TestRaftFollow::turnsAndLiftsRebuild()
{
    QFETCH(bool, turn);
    QFETCH(QVector3D, shift);
    Workspace w;
    TestSupports s = w.generate({{0, 0, 10}, {9, 0, 9}, {3, 5, 11}, {7, 6, 10}});
    w.move(QVector3D(1, 1, 0));
    const QSharedPointer<TevkSupportData> before = baseOf(s)->getData();
    const int vertices = before->getVertexArray()->size();
    if (turn)
        w.instances.internalRotateSupportByInstance(w.entry->instance.data(),
                                                    QQuaternion::fromAxisAndAngle(0, 0, 1, 90));
    else
        w.move(shift);
    QVERIFY(baseOf(s)->getData() != before);
    // A rebuild is exactly what the factory makes from the same points.
    const QSharedPointer<TevkSupportBase> fresh = rebuilt(s);
    QCOMPARE(*baseOf(s)->getData()->getVertexArray(), *fresh->getData()->getVertexArray());
    QCOMPARE(baseOf(s)->getPosition(), fresh->getPosition());
    if (turn) // a quarter turn of an uneven raft gives another outline, not the old one moved
        QVERIFY(baseOf(s)->getData()->getVertexArray()->size() != vertices ||
                *baseOf(s)->getData()->getVertexArray() != *before->getVertexArray());
}

TEVK_TEST_MAIN(TestRaftFollow)
#include "tst_raft_follow.moc"
