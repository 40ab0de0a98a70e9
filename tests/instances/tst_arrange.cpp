/*
 * Tests automatic arranging at three levels: projecting a mesh to an outline, nesting outlines on
 * the plate, and running the layout worker on a scene. The outline and nesting tests call static
 * functions and check plain geometry. The worker tests build a Scene, run startAutoArrange and
 * read the resulting posture map, which changes no instance until updateArrange applies it as one
 * undo step. The plate size read in initTestCase sets the expected limits, so no test depends on a
 * fixed plate.
 */
#include "TevkGenerateNFP.h"
#include "TevkGroup.h"
#include "TevkInstanceRedirection.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLayout.h"
#include "TevkPlaceStrategy.h"
#include "TevkProgressHandler.h"
#include "TevkTestEnv.h"
#include "helper_instances.h"

#include "TevkUndoStack.h"
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>

using namespace InstanceTesting;
using Fate = TevkPlaceStrategy::Fate;

namespace {
// Counter-clockwise and centred on the origin, with the first point repeated to close the ring. A
// placement's x and y are therefore the rectangle's centre, which the gap checks rely on.
QPolygonF rectangle(double w, double h)
{
    return QPolygonF(
        QVector<QPointF>{{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}, {-w / 2, -h / 2}});
}

// Smallest distance between two axis-aligned rectangles given by their centres and sizes.
double gapBetween(const QPointF& a, const QSizeF& sa, const QPointF& b, const QSizeF& sb)
{
    // A negative value means that the two overlap on this axis. Squares of 20 with centres (0, 0)
    // and (22, 5) give dx 2 and dy -15, so the gap is 2; centres (0, 0) and (23, 24) give 3 and 4,
    // and the corner distance 5.
    const double dx = std::abs(a.x() - b.x()) - (sa.width() + sb.width()) / 2;
    const double dy = std::abs(a.y() - b.y()) - (sa.height() + sb.height()) / 2;
    if (dx > 0 && dy > 0)
        return std::hypot(dx, dy);
    // With one positive axis that axis is the gap. With none the result is zero or negative, which
    // makes overlapping parts fail any check for a positive spacing.
    return std::max(dx, dy);
}

// Records the reports a run makes to the status bar.
class RecordingProgress : public TevkProgressHandler
{
public:
    // The list belongs to the test and must outlive every handler that writes to it.
    explicit RecordingProgress(QStringList* out) : out(out) {}
    void update(float fraction) override
    {
        // Rounds up to whole percents and caps at 100. The small subtraction keeps float noise
        // from adding a percent: 25.00001 still gives 25, not 26.
        out->append(title + QString::number(std::min(int(std::ceil(100.0f * fraction - 1e-4f)), 100)));
    }
    QStringList* out;
};

// A manager with an undo stack and a layout worker, wired together without any window.
struct Scene
{
    Scene()
    {
        manager.setInstanceContainerNode(QSharedPointer<TevkGroup>::create());
        manager.setUndoRedoStack(&stack);
        layout.setModelInstanceManager(&manager);
    }
    // Adds a box at exactly the given position, z included, so tests can start with parts that
    // float above the plate.
    QSharedPointer<Entry> add(float sx, float sy, float sz, QVector3D position)
    {
        auto entry = QSharedPointer<Entry>::create();
        entry->instance = boxInstance(sx, sy, sz);
        entry->instance->setPosition(position);
        manager.addInstanceEntryListWithoutLocation({entry});
        return entry;
    }
    // Members are destroyed in reverse order: the layout goes before the manager it points to, and
    // the manager before the stack it points to. Keep this order.
    TevkUndoStack stack;
    TevkModelInstanceManager manager;
    TevkModelLayout layout;
};
} // namespace

// QtTest runs initTestCase first, then each private slot; a slot ending in _data supplies the rows
// for the test of the same name.
class TestArrange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void outlineIsTheConvexHullSeenFromAbove();
    void outlineFollowsMirrorAndTurn();
    void degenerateOutlines();
    void fourSquaresKeepTheGap_data();
    void fourSquaresKeepTheGap();
    void singlePartIsCentred();
    void tooLargeGoesBeyondThePlate_data();
    void tooLargeGoesBeyondThePlate();
    void partsThatDoNotFitOpenFurtherBins();
    void stopWritesNoNestedPlacement();
    void bottomPlane();
    void workerOnItsThread();
    void workerReportsTooLarge();
    void workerReportsCancel();
    void workerSpacingKeepsPositiveValues();
    void layFlatLandsThroughOneStep();
    void emptyPlate();

private:
    // Width and depth of the build area, set once in initTestCase before any test or data slot
    // reads it.
    QSizeF plate;
};

void TestArrange::initTestCase()
{
    const QVector3D area = TevkModelInstanceManager::currentBuildArea();
    plate = QSizeF(area.x(), area.y());
    // The tests place several 20 mm parts and expect them all in one bin, so a tiny build area
    // would make their failures misleading.
    QVERIFY(plate.width() > 100 && plate.height() > 100);
}

void TestArrange::outlineIsTheConvexHullSeenFromAbove()
{
    // A box with extra points inside and on its edges: only the corners stay.
    const QVector<QVector3D> vertices{{-5, -3, 0}, {5, -3, 0}, {5, 3, 4}, {-5, 3, 4}, {0, 0, 9}, {0, -3, 2}, {1, 1, 1}};
    // Heights differ on purpose: the projection drops z, so the point at z 9 must fall inside the
    // hull and disappear.
    const QPolygonF outline = TevkGenerateNFP::generateProjectPath(vertices, 0, QQuaternion(), QVector3D(1, 1, 1));
    // Four corners plus the repeated first point.
    QCOMPARE(outline.size(), 5);
    QCOMPARE(outline.first(), outline.last());
    double area2 = 0;
    // Shoelace sum, which gives twice the signed area. The 10 x 6 box gives 120, and a clockwise
    // outline would give -120.
    for (int i = 0; i + 1 < outline.size(); ++i)
        area2 += outline[i].x() * outline[i + 1].y() - outline[i + 1].x() * outline[i].y();
    QCOMPARE(area2 / 2, 60.0); // counter-clockwise: positive
    QCOMPARE(outline.boundingRect(), QRectF(-5, -3, 10, 6));
}

void TestArrange::outlineFollowsMirrorAndTurn()
{
    // Not centred on the origin, so a mirror or turn about the wrong point or in the wrong
    // direction shows up in the bounding box.
    const QVector<QVector3D> vertices{{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {0, 2, 0}};
    const QRectF mirrored =
        TevkGenerateNFP::generateProjectPath(vertices, TevkModelInstance::MirrorX, QQuaternion(), QVector3D(1, 1, 1))
            .boundingRect();
    QCOMPARE(mirrored, QRectF(-10, 0, 10, 2));
    // Scale must come before the turn. The 10 x 2 plate becomes 20 x 2, and 90 degrees about z
    // then maps (x, y) to (-y, x), giving x -2..0 and y 0..20. Turning first would give x -4..0
    // and y 0..10.
    const QRectF turned = TevkGenerateNFP::generateProjectPath(vertices, 0, QQuaternion::fromAxisAndAngle(0, 0, 1, 90),
                                                               QVector3D(2, 1, 1))
                              .boundingRect();
    QVERIFY(std::abs(turned.left() + 2) < 1e-4 && std::abs(turned.width() - 2) < 1e-4);
    QVERIFY(std::abs(turned.bottom() - 20) < 1e-4 && std::abs(turned.height() - 20) < 1e-4);
}

void TestArrange::degenerateOutlines()
{
    // All points on one line: three points, zero area; fewer than three vertices: nothing.
    const QVector<QVector3D> line{{0, 0, 0}, {1, 1, 0}, {2, 2, 5}, {3, 3, 0}};
    QCOMPARE(TevkGenerateNFP::generateProjectPath(line, 0, QQuaternion(), QVector3D(1, 1, 1)).size(), 3);
    QVERIFY(
        TevkGenerateNFP::generateProjectPath({{0, 0, 0}, {1, 0, 0}}, 0, QQuaternion(), QVector3D(1, 1, 1)).isEmpty());
    // Such outlines keep their place rather than reach the nester.
    const auto outcome =
        TevkPlaceStrategy::arrangeOutlines({QPolygonF(), rectangle(20, 20)}, plate, 2.0, false, nullptr, nullptr);
    // Placements keep the order of the outlines, so an outline that cannot be nested still takes
    // up its index and does not shift the next one.
    QCOMPARE(outcome.placements[0].fate, Fate::NoOutline);
    QCOMPARE(outcome.placements[1].fate, Fate::Nested);
}

void TestArrange::fourSquaresKeepTheGap_data()
{
    QTest::addColumn<double>("spacing");
    QTest::newRow("2 mm") << 2.0;
    QTest::newRow("5 mm") << 5.0;
    QTest::newRow("no gap") << 0.0;
}

void TestArrange::fourSquaresKeepTheGap()
{
    QFETCH(double, spacing);
    // Equal squares, so which of them goes where does not matter to the checks.
    const std::vector<QPolygonF> outlines(4, rectangle(20, 20));
    QVector<unsigned> reports;
    const auto outcome = TevkPlaceStrategy::arrangeOutlines(
        outlines, plate, spacing, false, [&](unsigned remaining) { reports.append(remaining); }, nullptr);
    QCOMPARE(outcome.bins, 1);
    QCOMPARE(outcome.outside(), 0);
    // The callback gets the number of parts still to place after each one, so four parts count
    // down from 3 and end at 0.
    QCOMPARE(reports, (QVector<unsigned>{3, 2, 1, 0}));
    for (size_t i = 0; i < 4; ++i) {
        const auto& p = outcome.placements[i];
        QCOMPARE(p.fate, Fate::Nested);
        // The 10 is half a square's side: the whole square must lie on the plate, not just its
        // centre.
        QVERIFY(std::abs(p.xMm) + 10 <= plate.width() / 2 && std::abs(p.yMm) + 10 <= plate.height() / 2);
        for (size_t j = i + 1; j < 4; ++j) {
            const auto& q = outcome.placements[j];
            const double gap = gapBetween({p.xMm, p.yMm}, {20, 20}, {q.xMm, q.yMm}, {20, 20});
            // The tolerance allows for coordinate rounding. In the row without spacing it lets the
            // squares touch but not overlap.
            QVERIFY2(gap >= spacing - 2e-4,
                     qPrintable(QStringLiteral("gap %1 between %2 and %3").arg(gap).arg(i).arg(j)));
        }
    }
}

void TestArrange::singlePartIsCentred()
{
    // An outline off its origin: its box, not its origin, ends up in the middle.
    QPolygonF outline = rectangle(30, 10).translated(7, 3);
    const auto outcome = TevkPlaceStrategy::arrangeOutlines({outline}, plate, 2.0, false, nullptr, nullptr);
    QCOMPARE(outcome.placements[0].fate, Fate::Nested);
    // The outline's box is centred at (7, 3), so the offset that brings it to the plate's middle
    // is (-7, -3).
    QVERIFY(std::abs(outcome.placements[0].xMm + 7) < 1e-3);
    QVERIFY(std::abs(outcome.placements[0].yMm + 3) < 1e-3);
}

void TestArrange::tooLargeGoesBeyondThePlate_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("depth");
    // Passed as int, so that the column needs no metatype for Fate.
    QTest::addColumn<int>("fate");
    // The usable width is the plate less the spacing of 2. A part of exactly that width still
    // nests, and the next row shows that 0.001 more does not.
    QTest::newRow("as wide as the plate allows") << plate.width() - 2.0 << 20.0 << int(Fate::Nested);
    QTest::newRow("a hair wider") << plate.width() - 2.0 + 0.001 << 20.0 << int(Fate::TooLarge);
    QTest::newRow("200 x 20") << 200.0 << 20.0 << int(Fate::TooLarge);
    // An extreme size must end as an ordinary TooLarge result and not disturb the small part's
    // placement.
    QTest::newRow("beyond 214 m") << 500000.0 << 20.0 << int(Fate::TooLarge);
}

void TestArrange::tooLargeGoesBeyondThePlate()
{
    QFETCH(double, width);
    QFETCH(double, depth);
    QFETCH(int, fate);
    const auto outcome = TevkPlaceStrategy::arrangeOutlines({rectangle(width, depth), rectangle(20, 20)}, plate, 2.0,
                                                            false, nullptr, nullptr);
    QCOMPARE(int(outcome.placements[0].fate), fate);
    // A part that is too large must not keep the others from being nested.
    QCOMPARE(outcome.placements[1].fate, Fate::Nested);
    if (Fate(fate) == Fate::TooLarge) {
        // Puts the part's near edge 1 mm beyond the plate's edge. For a depth of 20 the centre
        // lies at 10 + half the plate + 1.
        QCOMPARE(outcome.placements[0].yMm, depth / 2 + plate.height() / 2 + 1);
        QCOMPARE(outcome.outside(), 1);
    }
}

void TestArrange::partsThatDoNotFitOpenFurtherBins()
{
    // Two of these side by side need 1.2 plate widths or depths, so each part requires a bin of
    // its own.
    const std::vector<QPolygonF> outlines(3, rectangle(plate.width() * 0.6, plate.height() * 0.6));
    const auto outcome = TevkPlaceStrategy::arrangeOutlines(outlines, plate, 2.0, false, nullptr, nullptr);
    QCOMPARE(outcome.bins, 3);
    QCOMPARE(outcome.outside(), 2);
    QVector<int> bins;
    for (const auto& p : outcome.placements) {
        bins.append(p.bin);
        // Bin 0 is the plate itself, and each further bin lies 1.2 plate widths to the right: bin
        // 2 is centred at 2.4 widths.
        QVERIFY(std::abs(p.xMm - p.bin * 1.2 * plate.width()) < 0.01);
    }
    // Sorted because which part gets which bin is not part of what is tested.
    std::sort(bins.begin(), bins.end());
    QCOMPARE(bins, (QVector<int>{0, 1, 2}));
    // With the fourth argument true only the first bin is filled, so the two other parts stay
    // NotPlaced instead of opening bins.
    const auto first = TevkPlaceStrategy::arrangeOutlines(outlines, plate, 2.0, true, nullptr, nullptr);
    int notPlaced = 0;
    for (const auto& p : first.placements)
        notPlaced += p.fate == Fate::NotPlaced ? 1 : 0;
    QCOMPARE(notPlaced, 2);
}

void TestArrange::stopWritesNoNestedPlacement()
{
    // The stop callback answers false the first time and true from then on, so the run is cut off
    // after it has begun.
    int asked = 0;
    const auto outcome =
        TevkPlaceStrategy::arrangeOutlines({rectangle(20, 20), rectangle(20, 20), rectangle(300, 20)}, plate, 2.0,
                                           false, nullptr, [&asked]() { return ++asked > 1; });
    QVERIFY(outcome.cancelled);
    // Neither small part may keep a half-finished placement: a cancelled run gives no nested
    // result at all.
    QCOMPARE(outcome.placements[0].fate, Fate::NotPlaced);
    QCOMPARE(outcome.placements[1].fate, Fate::NotPlaced);
    QCOMPARE(outcome.placements[2].fate, Fate::TooLarge); // too large parts still go aside
}

void TestArrange::bottomPlane()
{
    // An unrotated cube: all six directions tie, (0,0,-1) comes first, so nothing turns.
    auto cube = boxInstance(10, 10, 10);
    // boxInstance adds the mesh as its first and only child, which makes this cast valid.
    auto* mesh = static_cast<TevkModelData*>(cube->getChild(0).data());
    QMatrix4x4 identity;
    QVERIFY(qFuzzyCompare(TevkInstanceRedirection::calculateBottomPlane(*mesh, identity), QQuaternion()));

    // A wedge whose many small faces point along +X lies down on them.
    TevkModelData wedge;
    QVector<QVector3D> vertices;
    QVector<unsigned> indices;
    // Five triangles, all in the plane x = 0 with the same normal and an area of 0.5 each, so this
    // direction collects the whole area of 2.5.
    for (int k = 0; k < 5; ++k) {
        const float z = float(k);
        vertices << QVector3D(0, 0, z) << QVector3D(0, 1, z) << QVector3D(0, 0, z + 1);
        indices << unsigned(3 * k) << unsigned(3 * k + 1) << unsigned(3 * k + 2); // normal +X... or -X
    }
    wedge.setVertexArray(QSharedPointer<QVector<QVector3D>>::create(vertices));
    wedge.setIndiceArray(QSharedPointer<QVector<unsigned>>::create(indices));
    // Taken from the vertices with the mesh's own winding, so the check does not depend on a sign
    // worked out by hand.
    const QVector3D n = QVector3D::normal(vertices[0], vertices[1], vertices[2]);
    const QQuaternion turn = TevkInstanceRedirection::calculateBottomPlane(wedge, identity);
    // The turn must bring the dominant normal to point straight down, onto the plate.
    QVERIFY((turn.rotatedVector(n) - QVector3D(0, 0, -1)).length() < 1e-4f);

    // Mirrored along that axis, the face the instance shows is the mirrored one.
    QMatrix4x4 mirror;
    // The vertices all have x = 0, so the mirror leaves them where they are and changes only which
    // way the face points. Normals computed from the transformed corners alone would miss that.
    mirror.scale(-1, 1, 1);
    const QQuaternion mirroredTurn = TevkInstanceRedirection::calculateBottomPlane(wedge, mirror);
    QVERIFY((mirroredTurn.rotatedVector(QVector3D(-n.x(), n.y(), n.z())) - QVector3D(0, 0, -1)).length() < 1e-4f);

    const QQuaternion random = TevkInstanceRedirection::redirectedTurn();
    // The angle is 2 acos |w|. The absolute value is needed because q and -q are the same
    // rotation, and the cap at 1 keeps rounding from giving acos an argument out of range.
    const float angle = 2 * std::acos(std::min(1.0f, std::abs(random.scalar()))) * 180 / float(M_PI);
    // The accepted range is 10 to 39 degrees, with 0.01 of slack for float error.
    QVERIFY(angle >= 9.99f && angle <= 39.01f);
}

void TestArrange::workerOnItsThread()
{
    QStringList bar;
    // The maker is global and captures bar by reference, so it has to be removed again before bar
    // goes out of scope.
    TevkProgressHandler::installMaker([&bar]() { return new RecordingProgress(&bar); });
    Scene s;
    QVector<QSharedPointer<Entry>> entries;
    const QQuaternion turned = QQuaternion::fromAxisAndAngle(0, 0, 1, 90);
    // Gives x -60, -20, 20 and 60 with heights 0, 5, 10 and 15; the differing heights show that
    // arranging leaves z alone.
    for (int i = 0; i < 4; ++i)
        entries << s.add(20, 20, 20, QVector3D(-60 + 40 * i, 0, 5.0f * i));
    // One attitude differs from the identity, so a map that held default rotations would fail.
    entries[1]->instance->setAttitude(turned);

    QThread thread;
    s.layout.moveToThread(&thread);
    thread.start();
    QSignalSpy progress(&s.layout, &TevkModelLayout::emitRedirectedProgress);
    QSignalSpy done(&s.layout, &TevkModelLayout::emitStartLayoutInstances);
    QSignalSpy notices(&s.layout, &TevkModelLayout::emitArrangeNotice);
    // Queued, so that the slot runs on the worker's thread once its event loop is up. The argument
    // 0 keeps the attitudes; layFlatLandsThroughOneStep passes 1.
    QMetaObject::invokeMethod(&s.layout, "startAutoArrange", Qt::QueuedConnection, Q_ARG(int, 0));
    QVERIFY(done.wait(20000));
    // Ends the thread before the recorded values and the map are read, so the worker no longer
    // writes to any of them.
    thread.quit();
    thread.wait();
    TevkProgressHandler::installMaker(nullptr);

    QVector<int> percents;
    for (const auto& args : progress)
        percents << args.at(0).toInt();
    // The signal stops at 75 for the fourth part, while the status bar below goes on to 100 and
    // then to the next phase.
    QCOMPARE(percents, (QVector<int>{0, 25, 50, 75}));
    QCOMPARE(bar, (QStringList{"Redirection :1", "Redirection :25", "Redirection :50", "Redirection :75",
                               "Redirection :100", "Auto Arrange :1"}));
    QCOMPARE(notices.count(), 0);
    QVERIFY(!s.layout.lastRunCancelled());

    // The run changed nothing in the scene; the map holds every instance.
    QCOMPARE(entries[0]->instance->getPosition(), QVector3D(-60, 0, 0));
    // A copy, so the checks and updateArrange work on the same result.
    TevkModelLayout::PostureMap map = *s.layout.getInstancePostureMaps();
    QCOMPARE(map.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto posture = map.value(entries[i]->instance.data());
        QCOMPARE(posture.first.z(), 5.0f * i);
        QCOMPARE(posture.second, entries[i]->instance->getAttitude());
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            const QVector3D a = map.value(entries[i]->instance.data()).first;
            const QVector3D b = map.value(entries[j]->instance.data()).first;
            const double gap = gapBetween({a.x(), a.y()}, {20, 20}, {b.x(), b.y()}, {20, 20});
            // Compares with the default spacing of 2. The tolerance is wider than in
            // fourSquaresKeepTheGap because the positions come back as floats.
            QVERIFY2(gap >= 2.0 - 2e-3, qPrintable(QString::number(gap)));
        }
    }
    const int steps = s.stack.count();
    s.manager.updateArrange(map);
    // All four moves must share one undo step, so a single undo below restores them together.
    QCOMPARE(s.stack.count(), steps + 1);
    QCOMPARE(entries[2]->instance->getPosition(), map.value(entries[2]->instance.data()).first);
    s.stack.undo();
    // The start of the third part: x = -60 + 40 * 2, height 5 * 2.
    QCOMPARE(entries[2]->instance->getPosition(), QVector3D(20, 0, 10));
}

void TestArrange::workerReportsTooLarge()
{
    Scene s;
    auto big = s.add(200, 20, 10, QVector3D(3, 4, 0));
    QSignalSpy notices(&s.layout, &TevkModelLayout::emitArrangeNotice);
    // Called directly, so the run is over when the call returns and needs no thread or waiting.
    s.layout.startAutoArrange(0);
    const auto posture = s.layout.getInstancePostureMaps()->value(big->instance.data());
    // Only y changes. Half the depth of 20, half the plate and 1 mm put the part behind the plate,
    // while x stays 3 and z stays 0.
    QCOMPARE(posture.first, QVector3D(3, float(10 + plate.height() / 2 + 1), 0));
    QCOMPARE(s.layout.lastOutsideCount(), 1);
    QCOMPARE(notices.count(), 1);
}

void TestArrange::workerReportsCancel()
{
    Scene s;
    for (int i = 0; i < 4; ++i)
        s.add(20, 20, 20, QVector3D(-60 + 40 * i, 0, 0));
    // The first placement cancels; the nester stops before the next item.
    connect(&s.layout, &TevkModelLayout::emitRedirectedProgress, &s.layout, &TevkModelLayout::cancelAutoArrange,
            Qt::DirectConnection);
    QSignalSpy notices(&s.layout, &TevkModelLayout::emitArrangeNotice);
    QSignalSpy done(&s.layout, &TevkModelLayout::emitStartLayoutInstances);
    s.layout.startAutoArrange(0);
    QVERIFY(s.layout.lastRunCancelled());
    QVERIFY(s.layout.getInstancePostureMaps()->isEmpty());
    QCOMPARE(notices.count(), 1);
    // The end signal comes for a cancelled run as well, so a listener waiting for it is released.
    QCOMPARE(done.count(), 1);
    // A cancel does not stick: the next start runs to the end.
    disconnect(&s.layout, &TevkModelLayout::emitRedirectedProgress, &s.layout, &TevkModelLayout::cancelAutoArrange);
    // Without the disconnect above, this run would cancel itself in the same way.
    s.layout.startAutoArrange(0);
    QVERIFY(!s.layout.lastRunCancelled());
    QCOMPARE(s.layout.getInstancePostureMaps()->size(), 4);
}

void TestArrange::workerSpacingKeepsPositiveValues()
{
    TevkModelLayout layout;
    QCOMPARE(layout.spacing(), 2.0);
    // Zero, negative and NaN values must leave the earlier spacing in place. NaN needs its own
    // case because it compares false with everything, so a plain test for <= 0 would let it
    // through.
    layout.setModelSpance(0);
    layout.setModelSpance(-3);
    layout.setModelSpance(qQNaN());
    QCOMPARE(layout.spacing(), 2.0);
    layout.setModelSpance(5);
    QCOMPARE(layout.spacing(), 5.0);
}

void TestArrange::layFlatLandsThroughOneStep()
{
    Scene s;
    auto cube = s.add(20, 20, 20, QVector3D(0, 0, 7));
    auto tilted = s.add(10, 10, 30, QVector3D(50, 0, 0));
    // Lays the 30 mm side along y. The mesh's y range of -5..5 turns into its height, so the part
    // starts partly below the plate.
    tilted->instance->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, 90));
    s.layout.startAutoArrange(1);
    // Nothing in the scene changed during the run.
    QCOMPARE(cube->instance->getAttitude(), QQuaternion());
    QCOMPARE(cube->instance->getPosition(), QVector3D(0, 0, 7));
    auto map = *s.layout.getInstancePostureMaps();
    QCOMPARE(map.size(), 2);
    // The cube only turns about Z and drops to the plate.
    const QQuaternion cubeTurn = map.value(cube->instance.data()).second;
    // A quaternion that turns about z only has zero x and y parts.
    QVERIFY(std::abs(cubeTurn.x()) < 1e-5f && std::abs(cubeTurn.y()) < 1e-5f);
    QCOMPARE(map.value(cube->instance.data()).first.z(), 0.0f);
    const int steps = s.stack.count();
    s.manager.updateArrange(map);
    QCOMPARE(s.stack.count(), steps + 1);
    // The result is checked on the instance after applying, because the height to correct depends
    // on the new attitude.
    QVERIFY(std::abs(tilted->instance->getBoundingBox().zMin) < 1e-3f);
    s.stack.undo();
    QCOMPARE(cube->instance->getPosition(), QVector3D(0, 0, 7));
    // One undo must bring back position and attitude for both parts.
    QCOMPARE(tilted->instance->getAttitude(), QQuaternion::fromAxisAndAngle(1, 0, 0, 90));
}

void TestArrange::emptyPlate()
{
    Scene s;
    QSignalSpy progress(&s.layout, &TevkModelLayout::emitRedirectedProgress);
    QSignalSpy done(&s.layout, &TevkModelLayout::emitStartLayoutInstances);
    s.layout.startAutoArrange(0);
    QCOMPARE(progress.count(), 0);
    // With nothing to place there is no progress, but the end signal still comes.
    QCOMPARE(done.count(), 1);
    QVERIFY(s.layout.getInstancePostureMaps()->isEmpty());
}

TEVK_TEST_MAIN(TestArrange)
#include "tst_arrange.moc"
