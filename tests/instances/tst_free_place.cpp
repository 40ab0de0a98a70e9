#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkTestEnv.h"
#include "helper_instances.h"

#include "TevkUndoStack.h"
#include <QtTest>
#include <cmath>

using namespace InstanceTesting;

namespace {
using Instances = QVector<QSharedPointer<TevkModelInstance>>;
}

class TestFreePlace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void besideTheFirstModel_data();
    void besideTheFirstModel();
    void roomInsideThePlateBeforeBeyondIt_data();
    void roomInsideThePlateBeforeBeyondIt();
    void fullPlate();
    void aModelAsWideAsThePlateStaysAtTheCentre();
    void flushWithAWall_data();
    void flushWithAWall();
    void aRaisedModelDoesNotBlock();
    void boxLocation();
    void addingTwoModelsPlacesBothInOneStep();
};

void TestFreePlace::initTestCase()
{
    // The default printer's plate, which the figures below are worked out for.
    const QVector3D area = TevkModelInstanceManager::currentBuildArea();
    QCOMPARE(area.x(), 192.0f);
    QCOMPARE(area.y(), 120.0f);
}

void TestFreePlace::besideTheFirstModel_data()
{
    QTest::addColumn<QVector<QPointF>>("standing");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("-X side") << QVector<QPointF>{{0, 0}} << QPointF(-22, 0);
    QTest::newRow("-X outside the area: +X") << QVector<QPointF>{{-80, 0}} << QPointF(-58, 0);
    QTest::newRow("-X and +X taken: +Y") << QVector<QPointF>{{0, 0}, {-22, 0}, {22, 0}} << QPointF(0, 22);
    // A free side at the first model wins over one nearer the centre at a later model.
    QTest::newRow("first model first") << QVector<QPointF>{{60, 0}, {0, 0}} << QPointF(38, 0);
}

void TestFreePlace::besideTheFirstModel()
{
    QFETCH(QVector<QPointF>, standing);
    QFETCH(QPointF, expected);
    TevkModelInstanceManager manager;
    Instances others;
    for (const QPointF& p : standing)
        others << boxInstance(20, 20, 20, float(p.x()), float(p.y()));
    auto instance = boxInstance(20, 20, 20, 70, 30);
    instance->setPosition(QVector3D(70, 30, 1.5f));
    QVERIFY(manager.findInstanceLocation(instance.data(), others, 2.0, false));
    QCOMPARE(instance->getPosition(), QVector3D(float(expected.x()), float(expected.y()), 1.5f));
}

void TestFreePlace::roomInsideThePlateBeforeBeyondIt_data()
{
    QTest::addColumn<QVector<QRectF>>("standing"); // footprints, 20 mm high
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("expected");
    // Two models in opposite corners: no side of either has room for a wide model inside the
    // plate, but the middle has.
    const QVector<QRectF> corners{{-70, 30, 20, 20}, {50, -50, 20, 20}};
    QTest::newRow("between two models") << corners << QSizeF(90, 50) << QPointF(0, 0);
    // Centred on any side of the one model a long model would cross a wall; shifted along the
    // model's +Y side it fits, the gap away from it.
    QTest::newRow("along a side") << QVector<QRectF>{{40, -20, 40, 40}} << QSizeF(150, 30) << QPointF(0, 37);
}

void TestFreePlace::roomInsideThePlateBeforeBeyondIt()
{
    QFETCH(QVector<QRectF>, standing);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, expected);
    TevkModelInstanceManager manager;
    Instances others;
    for (const QRectF& r : standing)
        others << boxInstance(float(r.width()), float(r.height()), 20, float(r.center().x()), float(r.center().y()));
    auto instance = boxInstance(float(size.width()), float(size.height()), 20, 90, 90);
    QVERIFY(manager.findInstanceLocation(instance.data(), others, 2.0, false));
    QCOMPARE(instance->getPosition(), QVector3D(float(expected.x()), float(expected.y()), 0));
    // The copies of a relative duplication go as one block by the same rule.
    bool inside = false;
    const QVector3D at = manager.findBoxLocation(instance->getBoundingBox(), others, 2.0, false, &inside);
    QVERIFY(inside);
    QCOMPARE(at, QVector3D(float(expected.x()), float(expected.y()), 0));
}

void TestFreePlace::fullPlate()
{
    TevkModelInstanceManager manager;
    const Instances full{boxInstance(190, 118, 20)};
    auto instance = boxInstance(20, 20, 20);
    // No room inside the area: the place found lies outside it, and the search says so.
    QVERIFY(!manager.findInstanceLocation(instance.data(), full, 2.0, false));
    QCOMPARE(instance->getPosition(), QVector3D(-95 - 12, 0, 0));
    // Without a gap every candidate touches its model: the centre, and the report.
    instance->setPosition(QVector3D(5, 5, 0));
    QVERIFY(!manager.findInstanceLocation(instance.data(), full, 0.0, false));
    QCOMPARE(instance->getPosition(), QVector3D(0, 0, 0));
    bool inside = true;
    QCOMPARE(manager.findBoxLocation(TevkBoundingBoxf(0, 0, 0, 20, 20, 20), full, 0.0, false, &inside), QVector3D());
    QVERIFY(!inside);

    // Adding onto the full plate tells the caller.
    TevkUndoStack stack;
    TevkModelInstanceManager plate;
    plate.setUndoRedoStack(&stack);
    auto big = QSharedPointer<Entry>::create();
    big->instance = full.first();
    plate.addInstanceEntryListWithoutLocation({big});
    QVERIFY(!plate.addInstanceEntry(boxInstance(20, 20, 20)));
    QCOMPARE(plate.getAllInstances().size(), 2);
}

void TestFreePlace::aModelAsWideAsThePlateStaysAtTheCentre()
{
    TevkModelInstanceManager manager;
    auto wide = boxInstance(192, 10, 10);
    wide->setPosition(QVector3D(30, 30, 0));
    QVERIFY(!manager.findInstanceLocation(wide.data(), {boxInstance(20, 20, 20)}, 2.0, false));
    QCOMPARE(wide->getPosition(), QVector3D(0, 0, 0));
    // An empty plate: the centre, which is free.
    auto small = boxInstance(20, 20, 20, 40, 40);
    QVERIFY(manager.findInstanceLocation(small.data(), {}, 2.0, false));
    QCOMPARE(small->getPosition(), QVector3D(0, 0, 0));
}

void TestFreePlace::flushWithAWall_data()
{
    QTest::addColumn<QString>("wall");
    QTest::addColumn<float>("from"); // the model's extent across that wall, in its own coordinates
    QTest::addColumn<float>("to");
    // Found by a search over extents of three decimals: moved onto the wall by an offset rounded
    // to float, each one's edge lands a rounding step beyond it (the test checks that first).
    // Offsets above 64 mm (128 mm across X) round in coarser steps than the wall's position.
    QTest::newRow("+X") << "+X" << -68.671f << -54.100f;
    QTest::newRow("+X, a wider model") << "+X" << -114.524f << -93.212f;
    QTest::newRow("-X") << "-X" << 54.100f << 68.671f;
    QTest::newRow("-X, a wider model") << "-X" << 93.212f << 114.524f;
    QTest::newRow("+Y") << "+Y" << -28.599f << -9.426f;
    QTest::newRow("+Y, a wider model") << "+Y" << -58.571f << -38.757f;
    QTest::newRow("-Y") << "-Y" << 9.426f << 28.599f;
    QTest::newRow("-Y, a wider model") << "-Y" << 38.757f << 58.571f;
}

void TestFreePlace::flushWithAWall()
{
    QFETCH(QString, wall);
    QFETCH(float, from);
    QFETCH(float, to);
    const bool alongX = wall.endsWith('X');
    const bool plus = wall.startsWith('+');
    const QVector3D area = TevkModelInstanceManager::currentBuildArea();
    const float halfX = area.x() / 2, halfY = area.y() / 2;
    const float half = alongX ? halfX : halfY;
    const double wallAt = plus ? double(half) : -double(half);
    // The row reaches the rounding: compared exactly, this place was refused.
    const float edge = plus ? to : from;
    const float offset = float(wallAt - double(edge));
    QVERIFY(plus ? edge + offset > half : edge + offset < -half);

    // One model fills the plate but for a strip 1 mm wider than the new one along the wall: less
    // than the 2 mm gap, so no side of it has room, and the place flush with the wall is the
    // only one inside.
    const float strip = to - from + 1.0f;
    float x0 = -halfX, x1 = halfX, y0 = -halfY, y1 = halfY;
    (alongX ? (plus ? x1 : x0) : (plus ? y1 : y0)) = plus ? half - strip : -half + strip;
    const Instances others{boxInstanceSpanning(x0, x1, y0, y1)};
    auto model = alongX ? boxInstanceSpanning(from, to, -10, 10) : boxInstanceSpanning(-10, 10, from, to);
    model->setPosition(QVector3D(5, 5, 0));

    TevkModelInstanceManager manager;
    QVERIFY(manager.findInstanceLocation(model.data(), others, 2.0, false));
    const TevkBoundingBoxf placed = model->getBoundingBox();
    const float placedEdge = alongX ? (plus ? placed.xMax : placed.xMin) : (plus ? placed.yMax : placed.yMin);
    QVERIFY2(std::fabs(double(placedEdge) - wallAt) <= 1e-4, qPrintable(QString::number(double(placedEdge), 'g', 9)));
    QCOMPARE(alongX ? model->getPosition().x() : model->getPosition().y(), offset);
    QCOMPARE(alongX ? model->getPosition().y() : model->getPosition().x(), 0.0f); // nearest the centre
}

void TestFreePlace::aRaisedModelDoesNotBlock()
{
    TevkModelInstanceManager manager;
    auto raised = boxInstance(20, 20, 20, -22, 0);
    raised->setPosition(QVector3D(-22, 0, 50));
    auto instance = boxInstance(20, 20, 20);
    QVERIFY(manager.findInstanceLocation(instance.data(), {boxInstance(20, 20, 20), raised}, 2.0, false));
    QCOMPARE(instance->getPosition(), QVector3D(-22, 0, 0));
}

void TestFreePlace::boxLocation()
{
    TevkModelInstanceManager manager;
    bool inside = false;
    // The box's own place does not matter: the answer is the centre it should move to.
    const QVector3D at = manager.findBoxLocation(TevkBoundingBoxf(100, 100, 0, 120, 120, 20), {boxInstance(20, 20, 20)},
                                                 2.0, false, &inside);
    QCOMPARE(at, QVector3D(-22, 0, 0));
    QVERIFY(inside);
    QCOMPARE(manager.findBoxLocation(TevkBoundingBoxf(0, 0, 0, 20, 20, 20), {}, 2.0, false), QVector3D());
}

void TestFreePlace::addingTwoModelsPlacesBothInOneStep()
{
    TevkUndoStack stack;
    TevkModelInstanceManager manager;
    manager.setUndoRedoStack(&stack);
    manager.setInstanceContainerNode(QSharedPointer<TevkGroup>::create());
    auto a = boxEntry("a.stl");
    manager.addInstanceEntryListWithoutLocation({a});
    auto b = boxEntry("b.stl"), c = boxEntry("c.stl");
    QVERIFY(manager.addInstanceEntryList({b, c}));
    QCOMPARE(b->instance->getPosition(), QVector3D(-22, 0, 0));
    QCOMPARE(c->instance->getPosition(), QVector3D(22, 0, 0)); // clear of b as well
    QCOMPARE(stack.count(), 2);
    stack.undo();
    QCOMPARE(manager.getAllInstances(), (QVector<TevkModelInstance*>{a->instance.data()}));
    QCOMPARE(manager.getSelectedInstance(), (QVector<TevkModelInstance*>{a->instance.data()}));
}

TEVK_TEST_MAIN(TestFreePlace)
#include "tst_free_place.moc"
