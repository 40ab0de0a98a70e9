// The layer filter (cleaning, erosion, clipping, area), the hollowing and the infill lattice.
#include "TevkInfillLattice.h"
#include "TevkLayerFilter.h"
#include "TevkOutlineContacts.h"
#include "TevkOutlineMath.h"
#include "TevkTestEnv.h"
#include "helper_slice_meshes.h"

#include <QRandomGenerator>
#include <QTransform>
#include <QtTest>

#include <cmath>

namespace {

QPolygonF square(double side, const QPointF& centre = QPointF(), bool clockwise = false)
{
    const double h = side / 2.0;
    QPolygonF p =
        polygonOf({centre + QPointF(-h, -h), centre + QPointF(h, -h), centre + QPointF(h, h), centre + QPointF(-h, h)});
    if (clockwise)
        std::reverse(p.begin(), p.end());
    p.append(p.first());
    return p;
}

QRectF boundsOf(const QPolygonF& polygon)
{
    return polygon.boundingRect();
}

// A filter over a 100 x 100 mm LCD of 50 µm pixels, solid, without erosion.
void setUp(TevkLayerFilter& filter)
{
    filter.pixelSize = 50;
    filter.resolutionX = 2000;
    filter.resolutionY = 2000;
    filter.infill = 10;
    filter.pixelShrink = 0.0f;
    filter.wallThickness = 2;
}

using Polygons = QVector<QPolygonF>;

// A fixture of tests/fixtures/slicing cut by the cutter at the given heights, with its sources.
void cutFixture(const QString& name, const std::vector<double>& heights, TevkSliceCutter::Outlines& outlines,
                TevkSliceCutter::Sources& sources)
{
    const TestMesh mesh = SliceMeshes::fromStl(QStringLiteral(TEVK_FIXTURES_DIR "/slicing/") + name);
    TevkSliceCutter cutter;
    cutter.setThreadCount(1);
    cutter.setLayers(heights, TevkSliceCutter::slabStarts(0.0, heights.back() + 1.0));
    cutter.cutMeshes({mesh.view()}, outlines, {}, {}, &sources);
}

// How far apart two boxes lie, along x or y.
double gapBetween(const QRectF& a, const QRectF& b)
{
    return std::max({b.left() - a.right(), a.left() - b.right(), b.top() - a.bottom(), a.top() - b.bottom()});
}

// The covered area as Clipper's union of the whole layer gives it, in micrometres and the
// non-zero fill, mm².
double clipperUnionArea(const QVector<QPolygonF>& polygons)
{
    ClipperLib::Paths paths;
    for (const QPolygonF& polygon : polygons) {
        ClipperLib::Path path;
        for (const QPointF& p : polygon)
            path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1000.0)),
                              ClipperLib::cInt(std::llround(p.y() * 1000.0)));
        paths.push_back(path);
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths merged;
    clipper.Execute(ClipperLib::ctUnion, merged, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return TevkOutlineMath::signedArea(merged) / 1e6;
}

QPolygonF closed(QPolygonF p, bool clockwise = false)
{
    if (clockwise)
        std::reverse(p.begin(), p.end());
    p.append(p.first());
    return p;
}

QPolygonF turned(const QPolygonF& p, double degrees, const QPointF& to = QPointF())
{
    QTransform t;
    t.translate(to.x(), to.y());
    t.rotate(degrees);
    return t.map(p);
}

// A comb of teeth gap apart, its back along y, so that two walls of one outline face each other
// across the gap on every scan line of the teeth.
QPolygonF comb(int teeth, double width, double gap, double length)
{
    QPolygonF p;
    const double pitch = width + gap;
    p << QPointF(0, 0);
    for (int t = 0; t < teeth; ++t) {
        const double x = t * pitch;
        p << QPointF(x + width * 0.1, length) << QPointF(x + width * 0.9, length + 0.013);
        if (t + 1 < teeth)
            p << QPointF(x + width, 0.3) << QPointF(x + pitch, 0.3 + 0.007);
    }
    p << QPointF(teeth * pitch - gap, -0.5);
    return p;
}

// A star of the given points turning about centre; inner radius as a share of the outer.
QPolygonF star(int points, double radius, double inner, double degrees, const QPointF& centre)
{
    QPolygonF p;
    for (int k = 0; k < 2 * points; ++k) {
        const double r = k % 2 ? radius * inner : radius;
        const double a = (degrees + 180.0 * k / points) * M_PI / 180.0;
        p << centre + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return p;
}

} // namespace

class TestLayerFilter : public QObject
{
    Q_OBJECT
private slots:
    void squareKeepsItsSignedArea();
    void shrinkMovesOutlinesInward();
    void shrinkErodesTheWholeRegion_data();
    void shrinkErodesTheWholeRegion();
    void touchingOutlinesShrinkAsTheirUnion_data();
    void touchingOutlinesShrinkAsTheirUnion();
    void partsApartKeepTheirOwnErosion_data();
    void partsApartKeepTheirOwnErosion();
    void gapsOfAPartStayBesideTouchingOutlines_data();
    void gapsOfAPartStayBesideTouchingOutlines();
    void cornersCutAwayFromAGapKeepItOpen_data();
    void cornersCutAwayFromAGapKeepItOpen();
    void withoutAShrinkOnlyWallsAlongEachOtherAreUnited_data();
    void withoutAShrinkOnlyWallsAlongEachOtherAreUnited();
    void gapsBesideCrossingPartsStay_data();
    void gapsBesideCrossingPartsStay();
    void aLongSharedWallGivesOneSeamPerPair();
    void outlinesOfOneBodyAreNeverUnited();
    void degeneratePolygonsAreDropped();
    void lobesThatCancelAreKept_data();
    void lobesThatCancelAreKept();
    void samePoints_data();
    void samePoints();
    void straightRunsLoseTheirInnerPoints();
    void supportsAreNeverErodedOrHollowed();
    void clippingToTheLcd();
    void overlapsCountOnceInTheUnionArea();
    void outlinesApartMeasureAsTheirUnion_data();
    void outlinesApartMeasureAsTheirUnion();
    void screenMapping();
    void hollowing_data();
    void hollowing();
    void overlappingOutlinesAreMergedBeforeHollowing();
    void latticeFollowsTheHeight_data();
    void latticeFollowsTheHeight();
    void comparePaths();
    void slotsAreCutFromEveryPolygon();
    void latticeSpacing_data();
    void latticeSpacing();
    void latticeCoversTheBox();
};

void TestLayerFilter::squareKeepsItsSignedArea()
{
    TevkLayerFilter filter;
    setUp(filter);
    const Polygons ccw = filter.filterLayer({square(10)}, 0, 0);
    QCOMPARE(ccw.size(), 1);
    QCOMPARE(boundsOf(ccw[0]), QRectF(-5, -5, 10, 10));
    QCOMPARE(filter.layerArea, 100.0);
    // On its own an outline turned the other way round is solid too, as the non-zero rule lights it.
    const Polygons cw = filter.filterLayer({square(10, QPointF(), true)}, 0, 0);
    QCOMPARE(cw.size(), 1);
    QVERIFY(signedAreaOf(cw[0]) > 0);
    QCOMPARE(filter.layerArea, 100.0);
    filter.filterLayer({}, 0, 0);
    QCOMPARE(filter.layerArea, 0.0);
}

void TestLayerFilter::shrinkMovesOutlinesInward()
{
    TevkLayerFilter filter;
    setUp(filter);
    filter.pixelShrink = 0.1f;
    const Polygons shrunk = filter.filterLayer({square(10)}, 0, 0);
    QCOMPARE(shrunk.size(), 1);
    QVERIFY(std::fabs(boundsOf(shrunk[0]).width() - 9.8) <= 0.01);
    QVERIFY(std::fabs(filter.layerArea - 96.04) < 0.2);
    QVERIFY(signedAreaOf(shrunk[0]) > 0);

    // A hole grows on every side and still runs clockwise.
    const Polygons ring = filter.filterLayer({square(30), square(10, QPointF(), true)}, 0, 0);
    QCOMPARE(ring.size(), 2);
    QVERIFY(signedAreaOf(ring[1]) < 0);
    QVERIFY(std::fabs(boundsOf(ring[1]).width() - 10.2) <= 0.01);
    QVERIFY(std::fabs(boundsOf(ring[0]).width() - 29.8) <= 0.01);

    // An outline narrower than twice the shrink disappears.
    filter.pixelShrink = 0.3f;
    QVERIFY(filter.filterLayer({square(0.5)}, 0, 0).isEmpty());
    QCOMPARE(filter.layerArea, 0.0);
}

void TestLayerFilter::shrinkErodesTheWholeRegion_data()
{
    QTest::addColumn<Polygons>("outlines");
    QTest::addColumn<double>("shrink"); // mm; negative grows

    const auto rect = [](double x0, double y0, double x1, double y1, bool clockwise = false) {
        return closed(polygonOf({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}), clockwise);
    };
    // A 4.6 mm square with a 2 mm hole near its right border: a wall of 0.3 mm there.
    const Polygons thinWallHole{rect(0, 0, 4.6, 4.6), rect(2.3, 1.3, 4.3, 3.3, true)};
    // A 20 mm plate with four 2.5 mm holes 0.5 mm from its borders.
    Polygons plate{rect(0, 0, 20, 20)};
    for (const QPointF& at : {QPointF(0.5, 0.5), QPointF(17, 0.5), QPointF(0.5, 17), QPointF(17, 17)})
        plate << rect(at.x(), at.y(), at.x() + 2.5, at.y() + 2.5, true);
    // A ring whose wall is 0.5 mm, an island standing in its hole.
    const Polygons ringAndIsland{rect(0, 0, 10, 10), rect(0.5, 0.5, 9.5, 9.5, true), rect(3, 3, 7, 7)};
    // Two walks overlapping, and one turned inside out on its own beside them.
    const Polygons overlapping{rect(0, 0, 6, 6), rect(4, 1, 10, 5), rect(13, 0, 17, 4, true)};
    for (const double shrink : {0.2, 0.5, 1.5, 3.0, -0.2, -1.0}) {
        QTest::addRow("a hole 0.3 mm from the border, shrink %.1f", shrink) << thinWallHole << shrink;
        QTest::addRow("a plate with holes near its borders, shrink %.1f", shrink) << plate << shrink;
        QTest::addRow("a thin ring with an island, shrink %.1f", shrink) << ringAndIsland << shrink;
        QTest::addRow("overlapping and inside-out, shrink %.1f", shrink) << overlapping << shrink;
    }
}

// The shrink moves the region's border: the layer is lit exactly where the region lies farther than
// the shrink from its border (nearer, where it grows). Judged point by point against the outlines as
// cut, by looking around each point at the shrink's distance; the offset's mitred corners reach up
// to twice the shrink, which the looks allow for.
void TestLayerFilter::shrinkErodesTheWholeRegion()
{
    QFETCH(Polygons, outlines);
    QFETCH(double, shrink);
    TevkLayerFilter filter;
    setUp(filter);
    filter.pixelShrink = float(shrink);
    const Polygons layer = filter.filterLayer(outlines, 0, 0);
    const auto windingOf = [](const Polygons& polygons, const QPointF& p) {
        int winding = 0;
        for (const QPolygonF& polygon : polygons)
            winding += TevkOutlineMath::windingAbout(polygon, p);
        return winding;
    };
    const auto inRegion = [&](const QPointF& p) { return windingOf(outlines, p) != 0; };
    // Whether every look at the distance (on circles of it and of half of it) lands in the region,
    // or, with `any`, whether some look does.
    const auto looksAround = [&](const QPointF& p, double distance, bool any) {
        for (const double r : {distance, distance / 2.0}) {
            for (int k = 0; k < 48; ++k) {
                const double a = 2.0 * M_PI * k / 48;
                const bool in = inRegion(p + r * QPointF(std::cos(a), std::sin(a)));
                if (in == any)
                    return any;
            }
        }
        return !any;
    };
    const double margin = 0.02; // the micrometre grid and the rounding of the offset, with room
    const double grow = std::max(0.0, -shrink);
    QRectF box;
    for (const QPolygonF& polygon : outlines)
        box = box.united(polygon.boundingRect());
    box.adjust(-2 * grow - 0.5, -2 * grow - 0.5, 2 * grow + 0.5, 2 * grow + 0.5);
    QStringList wrong;
    for (double y = box.top() + 0.013; y < box.bottom(); y += 0.1) {
        for (double x = box.left() + 0.017; x < box.right(); x += 0.1) {
            const QPointF p(x, y);
            const bool lit = windingOf(layer, p) != 0;
            bool mustLight, mayLight;
            if (shrink > 0) {
                mayLight = inRegion(p) && looksAround(p, shrink - margin, false);
                mustLight = inRegion(p) && looksAround(p, 2.0 * shrink + margin, false);
            } else {
                mayLight = inRegion(p) || looksAround(p, 2.0 * grow + margin, true);
                mustLight = inRegion(p) || looksAround(p, grow - margin, true);
            }
            if ((lit && !mayLight) || (!lit && mustLight))
                wrong << QStringLiteral("(%1, %2) %3").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3).arg(lit ? "lit" : "dark");
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 points: ").arg(wrong.size()) +
                                         QStringList(wrong.mid(0, 8)).join(QStringLiteral("; "))));
    // And the layer lights alike under either rule.
    double signedSum = 0.0;
    for (const QPolygonF& polygon : layer)
        signedSum += signedAreaOf(polygon);
    QVERIFY(std::fabs(signedSum - clipperUnionArea(layer)) < 1e-6);
    QVERIFY(std::fabs(signedSum - filter.layerArea) < 1e-6);
}

void TestLayerFilter::touchingOutlinesShrinkAsTheirUnion_data()
{
    QTest::addColumn<Polygons>("outlines");
    QTest::addColumn<int>("infill");
    QTest::addColumn<double>("area");   // mm², of the union moved 0.5 mm inward (and hollowed)
    QTest::addColumn<int>("outers");    // counter-clockwise contours
    QTest::addColumn<int>("clockwise"); // holes, and the cavity of a hollowed layer

    const auto rect = [](double x0, double y0, double x1, double y1) {
        return polygonOf({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
    };
    const Polygons pair{rect(-10, -5, 0, 5), rect(0, -5, 10, 5)};
    // Four bars around a 6 x 6 hole: eroded as one ring, 9² - 7².
    const Polygons frame{rect(0, 0, 10, 2), rect(0, 8, 10, 10), rect(0, 2, 2, 8), rect(8, 2, 10, 8)};
    // A U and the bar across its top as one walk, joined where they share a corner: it runs
    // along the wall they share twice.
    const Polygons uAndBar{polygonOf({{0, 0},
                                      {10, 0},
                                      {10, 10},
                                      {8, 10},
                                      {2, 10},
                                      {2, 8},
                                      {8, 8},
                                      {8, 10},
                                      {8, 2},
                                      {2, 2},
                                      {2, 10},
                                      {0, 10},
                                      {0, 0}})};

    QTest::newRow("two squares sharing a side") << pair << 10 << 19.0 * 9.0 << 1 << 0;
    QTest::newRow("two squares sharing a side, the other given first")
        << Polygons{pair[1], pair[0]} << 10 << 19.0 * 9.0 << 1 << 0;
    // The cutter cuts a corner by up to its point tolerance: the chord from the last point kept
    // to the next runs down the wall that the bodies share, and leaves a wedge 0.03 mm wide and
    // 5 mm long between them, open at the top. Eroded as one all the same.
    const QPolygonF cutCorner = polygonOf({{0, -5}, {10, -5}, {10, 5}, {0.03, 5}, {0, 0}, {0, -5}});
    QTest::newRow("a corner cut along the shared side")
        << Polygons{rect(-10, -5, 0, 5), cutCorner} << 10 << 19.0 * 9.0 << 1 << 0;
    // Four squares around a point, each with the corner there cut: a pinhole in the middle.
    const auto quadrant = [](double sx, double sy) {
        QPolygonF p = polygonOf({{0.03 * sx, 0}, {10 * sx, 0}, {10 * sx, 10 * sy}, {0, 10 * sy}, {0, 0.03 * sy}});
        if (sx * sy < 0)
            std::reverse(p.begin(), p.end());
        p.append(p.constFirst());
        return p;
    };
    QTest::newRow("four corners cut around a point")
        << Polygons{quadrant(1, 1), quadrant(-1, 1), quadrant(-1, -1), quadrant(1, -1)} << 10 << 19.0 * 19.0 << 1 << 0;
    QTest::newRow("squares overlapping by half")
        << Polygons{rect(-5, -5, 5, 5), rect(0, -5, 10, 5)} << 10 << 14.0 * 9.0 << 1 << 0;
    QTest::newRow("frame of four bars around a hole") << frame << 10 << 32.0 << 1 << 1;
    QTest::newRow("one outline along a shared wall twice") << uAndBar << 10 << 32.0 << 1 << 1;
    // The hollowing takes the eroded union for one part: a wall of 2 mm inside 19 x 9.
    QTest::newRow("two squares sharing a side, hollowed") << pair << 0 << 19.0 * 9.0 - 15.0 * 5.0 << 1 << 1;
}

void TestLayerFilter::touchingOutlinesShrinkAsTheirUnion()
{
    QFETCH(Polygons, outlines);
    QFETCH(int, infill);
    QFETCH(double, area);
    QFETCH(int, outers);
    QFETCH(int, clockwise);

    TevkLayerFilter filter;
    setUp(filter);
    filter.infill = infill;
    filter.pixelShrink = 0.5f;
    const Polygons result = filter.filterLayer(outlines, 0, 0);
    // The signed sum is what the job counts; it matches the union only when holes run clockwise.
    QVERIFY2(std::fabs(filter.layerArea - area) < 0.05,
             qPrintable(QStringLiteral("%1 mm², %2 expected").arg(filter.layerArea).arg(area)));
    int ccw = 0, cw = 0;
    for (const QPolygonF& polygon : result)
        (signedAreaOf(polygon) > 0 ? ccw : cw) += 1;
    QCOMPARE(ccw, outers);
    QCOMPARE(cw, clockwise);
    for (const QPolygonF& polygon : result)
        QCOMPARE(polygon.constFirst(), polygon.constLast());
}

void TestLayerFilter::partsApartKeepTheirOwnErosion_data()
{
    QTest::addColumn<double>("gap");    // mm, between two 10 x 10 mm parts
    QTest::addColumn<double>("shrink"); // mm
    QTest::addColumn<bool>("sourced");  // the cutter says they are two bodies
    for (const double gap : {0.02, 0.05, 0.06, 0.07}) {
        for (const double shrink : {0.05, 0.1, 0.2}) {
            for (const bool sourced : {false, true}) {
                QTest::addRow("gap %.2f, shrink %.2f%s", gap, shrink, sourced ? ", two bodies" : "")
                    << gap << shrink << sourced;
            }
        }
    }
}

// Print-in-place clearances and parts placed close together: the printed gap is the gap and both
// shrinks, never filled.
void TestLayerFilter::partsApartKeepTheirOwnErosion()
{
    QFETCH(double, gap);
    QFETCH(double, shrink);
    QFETCH(bool, sourced);
    TevkLayerFilter filter;
    setUp(filter);
    filter.pixelShrink = float(shrink);
    if (sourced)
        filter.sources = {TevkLayerFilter::Source{1, false}, TevkLayerFilter::Source{2, false}};
    Polygons result = filter.filterLayer({square(10, QPointF(-5, 0)), square(10, QPointF(5 + gap, 0))}, 0, 0);
    QCOMPARE(result.size(), 2);
    std::sort(result.begin(), result.end(),
              [](const QPolygonF& a, const QPolygonF& b) { return a.boundingRect().left() < b.boundingRect().left(); });
    // Outlines are floored to 0.01 mm before the offset: up to 0.1 mm² along the sides.
    const double each = (10 - 2 * shrink) * (10 - 2 * shrink);
    QVERIFY2(std::fabs(filter.layerArea - 2 * each) < 0.15,
             qPrintable(QStringLiteral("%1 mm², %2 expected").arg(filter.layerArea).arg(2 * each)));
    const double printedGap = result[1].boundingRect().left() - result[0].boundingRect().right();
    QVERIFY2(std::fabs(printedGap - (gap + 2 * shrink)) < 0.015, qPrintable(QString::number(printedGap)));
}

void TestLayerFilter::gapsOfAPartStayBesideTouchingOutlines_data()
{
    QTest::addColumn<Polygons>("part"); // 10 x 10 mm at x 20, with gaps of its own
    QTest::addColumn<int>("holes");     // clockwise contours it keeps after erosion

    // A slot 0.06 mm wide, 6 mm deep from the bottom, and a square hole of 0.06 mm.
    const QPolygonF slotted =
        polygonOf({{15, -5}, {19.97, -5}, {19.97, 1}, {20.03, 1}, {20.03, -5}, {25, -5}, {25, 5}, {15, 5}, {15, -5}});
    const QPolygonF pinhole = square(0.06, QPointF(22, 3), true);
    QTest::newRow("slot") << Polygons{slotted} << 0;
    QTest::newRow("hole") << Polygons{square(10, QPointF(20, 0)), pinhole} << 1;
    QTest::newRow("slot and hole") << Polygons{slotted, pinhole} << 1;
}

// A layer where two outlines share a wall and a part elsewhere has a slot and a hole narrower
// than the closing: the part is eroded exactly as it is alone in its layer.
void TestLayerFilter::gapsOfAPartStayBesideTouchingOutlines()
{
    QFETCH(Polygons, part);
    QFETCH(int, holes);
    TevkLayerFilter filter;
    setUp(filter);
    filter.pixelShrink = 0.1f;
    const Polygons alone = filter.filterLayer(part, 0, 0);
    const double aloneArea = filter.layerArea;
    QVERIFY2(aloneArea < 96.04 - 0.06, qPrintable(QString::number(aloneArea))); // the gaps open by both shrinks
    int clockwise = 0;
    for (const QPolygonF& polygon : alone)
        clockwise += signedAreaOf(polygon) < 0;
    QCOMPARE(clockwise, holes);

    const Polygons touching{square(10, QPointF(-15, 0)), square(10, QPointF(-5, 0))};
    const Polygons result = filter.filterLayer(touching + part, 0, 0);
    // The pair as one 20 x 10 mm outline moved inward, the part as alone.
    QVERIFY2(std::fabs(filter.layerArea - (19.8 * 9.8 + aloneArea)) < 0.02,
             qPrintable(QStringLiteral("%1 mm², %2 expected").arg(filter.layerArea).arg(19.8 * 9.8 + aloneArea)));
    Polygons partResult;
    for (const QPolygonF& polygon : result) {
        if (polygon.boundingRect().left() > 10)
            partResult << polygon;
    }
    QCOMPARE(partResult.size(), alone.size());
    double partArea = 0.0;
    for (const QPolygonF& polygon : partResult)
        partArea += signedAreaOf(polygon);
    QVERIFY(std::fabs(partArea - aloneArea) < 1e-3);
}

void TestLayerFilter::cornersCutAwayFromAGapKeepItOpen_data()
{
    QTest::addColumn<QString>("fixture"); // 10 x 10 x 5 mm boxes, see tests/fixtures/slicing
    QTest::addColumn<double>("gap");      // mm, between the two parts each layer keeps
    QTest::addColumn<double>("shrink");   // mm
    for (const double shrink : {0.0, 0.1}) {
        QTest::addRow("0.05 mm apart, a corner cut 10 mm from the gap on each, shrink %.1f", shrink)
            << "chamfered_pair_apart.stl" << 0.05 << shrink;
        QTest::addRow("0.03 mm apart, a corner cut 10 mm from the gap on one, shrink %.1f", shrink)
            << "one_chamfer_apart.stl" << 0.03 << shrink;
        QTest::addRow("0.03 mm from two parts that touch, corners cut, shrink %.1f", shrink)
            << "beside_a_contact.stl" << 0.03 << shrink;
        QTest::addRow("0.02 mm from two parts that touch, shrink %.1f", shrink)
            << "beside_a_touching_pair.stl" << 0.02 << shrink;
    }
}

// Parts placed a real gap apart, as the cutter hands them over: a corner it cut (its points
// closer than its tolerance) touches nothing far from it, so each layer keeps both parts and the
// whole gap between them; parts that do touch (a pair sharing a wall) are one part, and the seam
// where they touch closes nothing towards a part beside them.
void TestLayerFilter::cornersCutAwayFromAGapKeepItOpen()
{
    QFETCH(QString, fixture);
    QFETCH(double, gap);
    QFETCH(double, shrink);
    TevkSliceCutter::Outlines outlines;
    TevkSliceCutter::Sources sources;
    // Every layer of 0.05 mm: where the cutter drops a corner's point depends on where its walk
    // starts, which differs from layer to layer.
    std::vector<double> heights;
    for (int w = 0; w < 100; ++w)
        heights.push_back(0.025 + 0.05 * w);
    cutFixture(fixture, heights, outlines, sources);
    QCOMPARE(outlines.size(), 100);
    TevkLayerFilter filter;
    setUp(filter);
    filter.pixelShrink = float(shrink);
    for (int w = 0; w < outlines.size(); ++w) {
        QVERIFY(outlines[w].size() >= 2);
        filter.sources = sources[w];
        const Polygons result = filter.filterLayer(outlines[w], 0, 0);
        QVERIFY2(result.size() == 2, qPrintable(QStringLiteral("layer %1: %2 polygons").arg(w).arg(result.size())));
        // Outlines are floored to 0.01 mm where they are eroded or united.
        const double printed = gapBetween(result[0].boundingRect(), result[1].boundingRect());
        QVERIFY2(printed >= gap + 2.0 * shrink - 0.011,
                 qPrintable(QStringLiteral("layer %1: gap %2 mm").arg(w).arg(printed)));
        // And along the whole side: no point of one lies closer to the other's box.
        for (int k = 0; k < 2; ++k) {
            const QRectF other = result[1 - k].boundingRect().adjusted(-gap / 2, -gap / 2, gap / 2, gap / 2);
            for (const QPointF& p : result[k])
                QVERIFY2(!other.contains(p),
                         qPrintable(QStringLiteral("layer %1: (%2, %3)").arg(w).arg(p.x()).arg(p.y())));
        }
    }
}

void TestLayerFilter::withoutAShrinkOnlyWallsAlongEachOtherAreUnited_data()
{
    QTest::addColumn<Polygons>("models");   // a body each
    QTest::addColumn<Polygons>("supports"); // a body each
    QTest::addColumn<int>("polygons");      // of the layer as made
    const QPolygonF model = square(10);
    const auto pillar = [](const QPointF& centre) {
        QPolygonF p;
        for (int k = 0; k < 16; ++k)
            p << centre + 0.5 * QPointF(std::cos(2 * M_PI * k / 16), std::sin(2 * M_PI * k / 16));
        p << p.first();
        return p;
    };
    QTest::newRow("supports sunk into the model across its wall")
        << Polygons{model} << Polygons{pillar({4.9, 0.1}), pillar({0.1, -5.2}), pillar({-4.8, 1.1})} << 1;
    QTest::newRow("a support wholly inside the model") << Polygons{model} << Polygons{pillar({1, 1})} << 1;
    QTest::newRow("supports beside the model") << Polygons{model} << Polygons{pillar({7, 0}), pillar({-7, 3})} << 3;
    QTest::newRow("a support in a hole of the model")
        << Polygons{square(20), square(10, QPointF(), true)} << Polygons{pillar({0, 0})} << 3;
    QTest::newRow("a support across the border of a hole")
        << Polygons{square(20), square(10, QPointF(), true)} << Polygons{pillar({5, 0})} << 2;
    QTest::newRow("a part against the model's wall") << Polygons{model, square(4, QPointF(7, 0))} << Polygons{} << 1;
    QTest::newRow("a part against the wall and a support across it")
        << Polygons{model, square(4, QPointF(7, 0))} << Polygons{pillar({0.1, 4.9})} << 1;
}

// A layer is made once, as the union of the models and the supports cut in it: supports sunk into a
// model are one part with it, supports in the model's solid add nothing, and where walls of two
// parts run along each other the slivers the cutter may leave between them are closed.
void TestLayerFilter::withoutAShrinkOnlyWallsAlongEachOtherAreUnited()
{
    QFETCH(Polygons, models);
    QFETCH(Polygons, supports);
    QFETCH(int, polygons);
    TevkLayerFilter filter;
    setUp(filter);
    for (int i = 0; i < models.size(); ++i)
        filter.sources << TevkLayerFilter::Source{quint32(i + 1), 0, false};
    const Polygons layer = filter.makeLayer(models, supports);
    QCOMPARE(layer.size(), polygons);
    QVERIFY2(std::fabs(filter.layerArea - clipperUnionArea(models + supports)) < 1e-3,
             qPrintable(QString::number(filter.layerArea)));
    // Supports are neither eroded nor hollowed; the model is.
    filter.pixelShrink = 0.2f;
    filter.filterLayer(models, 0, 0);
    const double modelAlone = filter.layerArea;
    const Polygons shrunk = filter.makeLayer(models, supports);
    QVERIFY(std::fabs(clipperUnionArea(shrunk + supports) - filter.layerArea) < 1e-3); // supports whole
    QVERIFY(filter.layerArea >= modelAlone - 1e-6);
    QVERIFY(filter.layerArea <= modelAlone + clipperUnionArea(supports) + 1e-6);
}

void TestLayerFilter::gapsBesideCrossingPartsStay_data()
{
    QTest::addColumn<Polygons>("crossing"); // two long bars that cross or meet at an angle
    QTest::addColumn<double>("gap");        // mm, between the upper bar's top and a small part above it

    const auto bar = [](const QPointF& from, const QPointF& to, double width) {
        const QPointF along = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
        const QPointF side = QPointF(-along.y(), along.x()) * (width / 2.0);
        return polygonOf({from - side, to - side, to + side, from + side, from - side});
    };
    const QPolygonF flat = bar({-20, 0}, {20, 0}, 2);
    // Their long edges cross near the origin, 5 mm and more from the small part.
    const Polygons crossed{flat, bar({-14, -14}, {14, 14}, 2)};
    // The second bar ends on the first's top edge, its corner on it: they meet at an angle.
    const Polygons meeting{flat, polygonOf({{-1, 1}, {1, 1}, {15, 15}, {13, 15}, {-1, 1}})};
    for (const double gap : {0.02, 0.05, 0.07}) {
        QTest::addRow("crossing, gap %.2f", gap) << crossed << gap;
        QTest::addRow("meeting at an angle, gap %.2f", gap) << meeting << gap;
    }
}

// Two models overlapping on the plate, and a third placed close beside one of them far from
// where the two meet: the third keeps its gap, eroded as it is alone.
void TestLayerFilter::gapsBesideCrossingPartsStay()
{
    QFETCH(Polygons, crossing);
    QFETCH(double, gap);
    TevkLayerFilter filter;
    setUp(filter);
    filter.pixelShrink = 0.1f;
    const QPolygonF small = polygonOf({{8, 1 + gap}, {10, 1 + gap}, {10, 3 + gap}, {8, 3 + gap}, {8, 1 + gap}});
    const Polygons result = filter.filterLayer(crossing + Polygons{small}, 0, 0);
    QString seen;
    bool apart = false;
    for (const QPolygonF& polygon : result) {
        const QRectF box = polygon.boundingRect();
        seen += QStringLiteral(" (%1, %2)-(%3, %4)")
                    .arg(box.left(), 0, 'f', 2)
                    .arg(box.top(), 0, 'f', 2)
                    .arg(box.right(), 0, 'f', 2)
                    .arg(box.bottom(), 0, 'f', 2);
        const auto near = [](double value, double expected) { return std::fabs(value - expected) <= 0.015; };
        apart = apart || (near(box.left(), 8.1) && near(box.right(), 9.9) && near(box.top(), 1.1 + gap) &&
                          near(box.bottom(), 2.9 + gap));
    }
    QVERIFY2(apart, qPrintable(QStringLiteral("outlines:") + seen));
}

// Two bars sharing a 100 mm wall, each side of it cut into 1 mm segments, the one half a
// segment off the other: every pair of segments that touch gives one seam, however many cells of
// the search they share.
void TestLayerFilter::aLongSharedWallGivesOneSeamPerPair()
{
    const double reach = 0.005;
    QPolygonF left = polygonOf({{-1, 0}, {0, 0}}), right = polygonOf({{0, 100}, {0, 99.5}});
    for (int i = 1; i < 100; ++i)
        left << QPointF(0, i);
    for (int i = 98; i >= 0; --i)
        right << QPointF(0, i + 0.5);
    left << QPointF(0, 100) << QPointF(-1, 100) << QPointF(-1, 0);
    right << QPointF(0, 0) << QPointF(1, 0) << QPointF(1, 100) << QPointF(0, 100);
    // The pairs that touch, one by one: segments of the two bars within the reach.
    int pairs = 0;
    const auto distance = [](const QPointF& p, const QPointF& a, const QPointF& b) {
        const QPointF v = b - a;
        const double t = std::clamp(QPointF::dotProduct(p - a, v) / QPointF::dotProduct(v, v), 0.0, 1.0);
        return std::hypot(p.x() - a.x() - t * v.x(), p.y() - a.y() - t * v.y());
    };
    for (int i = 0; i + 1 < left.size(); ++i) {
        for (int k = 0; k + 1 < right.size(); ++k) {
            const QPointF a = left[i], b = left[i + 1], c = right[k], d = right[k + 1];
            pairs += std::min({distance(a, c, d), distance(b, c, d), distance(c, a, b), distance(d, a, b)}) <= reach;
        }
    }
    QVERIFY(pairs > 200);
    const TevkOutlineContacts::Result contacts = TevkOutlineContacts::find({left, right}, {}, reach, reach, true);
    QVERIFY(contacts.meet);
    QCOMPARE(int(contacts.seams.size()), pairs);
}

// What the cutter says of a layer decides: outlines of one body that closed on themselves are
// eroded each on its own even where their boxes nest, those of two bodies as their union.
void TestLayerFilter::outlinesOfOneBodyAreNeverUnited()
{
    TevkLayerFilter filter;
    setUp(filter);
    filter.pixelShrink = 0.5f;
    // A ring and, given as a second body, a square that fills its hole.
    const Polygons ring{square(30), square(10, QPointF(), true)};
    const Polygons plug{square(10)};
    filter.sources = {TevkLayerFilter::Source{7, false}, TevkLayerFilter::Source{7, false}};
    filter.filterLayer(ring, 0, 0);
    QVERIFY(std::fabs(filter.layerArea - (29.0 * 29.0 - 11.0 * 11.0)) < 0.05);
    filter.sources = {TevkLayerFilter::Source{7, false}, TevkLayerFilter::Source{7, false},
                      TevkLayerFilter::Source{8, false}};
    const Polygons united = filter.filterLayer(ring + plug, 0, 0);
    QCOMPARE(united.size(), 1);
    QVERIFY(std::fabs(filter.layerArea - 29.0 * 29.0) < 0.05);
}

void TestLayerFilter::degeneratePolygonsAreDropped()
{
    TevkLayerFilter filter;
    setUp(filter);
    const QPolygonF twoPoints = polygonOf({{0, 0}, {1, 1}});
    const QPolygonF collinear = polygonOf({{0, 0}, {1, 1}, {2, 2}, {0, 0}});
    QVERIFY(!filter.checkPolygonPolygon(twoPoints));
    QVERIFY(!filter.checkPolygonPolygon(collinear));
    QVERIFY(filter.checkPolygonPolygon(square(1)));
    const Polygons kept = filter.filterLayer({twoPoints, collinear, square(2)}, 0, 0);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(filter.layerArea, 4.0);
}

void TestLayerFilter::lobesThatCancelAreKept_data()
{
    QTest::addColumn<QPolygonF>("walk"); // a figure eight: two triangles that meet at the crossing
    QTest::addColumn<QPolygonF>("left");
    QTest::addColumn<QPolygonF>("right");
    QTest::addColumn<float>("shrink");
    // Lobes of 50 mm² each, turning opposite ways: no net area at all.
    const QPolygonF equal = polygonOf({{0, -5}, {20, 5}, {20, -5}, {0, 5}, {0, -5}});
    const QPolygonF equalLeft = polygonOf({{0, -5}, {10, 0}, {0, 5}});
    const QPolygonF equalRight = polygonOf({{10, 0}, {20, 5}, {20, -5}});
    // Lobes of 50 and 200 mm².
    const QPolygonF unequal = polygonOf({{0, -5}, {30, 10}, {30, -10}, {0, 5}, {0, -5}});
    const QPolygonF unequalLeft = polygonOf({{0, -5}, {10, 0}, {0, 5}});
    const QPolygonF unequalRight = polygonOf({{10, 0}, {30, 10}, {30, -10}});
    QPolygonF reversed = equal;
    std::reverse(reversed.begin(), reversed.end());
    for (const float shrink : {0.0f, 0.2f, 1.0f}) {
        QTest::addRow("equal lobes, shrink %.1f", double(shrink)) << equal << equalLeft << equalRight << shrink;
        QTest::addRow("equal lobes walked the other way, shrink %.1f", double(shrink))
            << reversed << equalLeft << equalRight << shrink;
        QTest::addRow("unequal lobes, shrink %.1f", double(shrink)) << unequal << unequalLeft << unequalRight << shrink;
    }
}

// A walk whose lobes turn opposite ways covers both under the non-zero rule, whatever its net area:
// each lobe is lit, eroded by the shrink as a triangle alone would be.
void TestLayerFilter::lobesThatCancelAreKept()
{
    QFETCH(QPolygonF, walk);
    QFETCH(QPolygonF, left);
    QFETCH(QPolygonF, right);
    QFETCH(float, shrink);
    TevkLayerFilter filter;
    setUp(filter);
    filter.pixelShrink = shrink;
    QVERIFY(filter.checkPolygonPolygon(walk));
    const Polygons layer = filter.filterLayer({walk}, 0, 0);
    // A triangle moved inward by d keeps its incentre and its shape, its inradius d less. The
    // layer is made in whole micrometres: its border may lie a micrometre off.
    double borderMm = 0.0;
    const auto inset = [shrink, &borderMm](const QPolygonF& triangle) {
        const double area = std::fabs(signedAreaOf(triangle));
        double perimeter = 0.0;
        for (int k = 0; k < 3; ++k)
            perimeter += QLineF(triangle[k], triangle[(k + 1) % 3]).length();
        borderMm += perimeter;
        const double inradius = 2.0 * area / perimeter;
        return area * std::pow(1.0 - double(shrink) / inradius, 2.0);
    };
    const double expected = inset(left) + inset(right);
    QVERIFY2(std::fabs(filter.layerArea - expected) < 0.001 * borderMm,
             qPrintable(QStringLiteral("%1 mm² lit, %2 expected").arg(filter.layerArea).arg(expected)));
    for (const QPolygonF& lobe : {left, right}) {
        const QPointF centre = (lobe[0] + lobe[1] + lobe[2]) / 3.0;
        int winding = 0;
        for (const QPolygonF& polygon : layer)
            winding += TevkOutlineMath::windingAbout(polygon, centre);
        QVERIFY2(winding == 1,
                 qPrintable(QStringLiteral("lobe at %1, %2: winding %3").arg(centre.x()).arg(centre.y()).arg(winding)));
    }
}

void TestLayerFilter::samePoints_data()
{
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<QPointF>("second");
    QTest::addColumn<int>("kept");
    QTest::newRow("within the tolerance") << QPointF(100, 100) << QPointF(100.0005, 100) << 1;
    QTest::newRow("beyond it") << QPointF(100, 100) << QPointF(100.01, 100) << 2;
    QTest::newRow("near an axis") << QPointF(0.001, 5) << QPointF(0.0011, 5) << 2;
    QTest::newRow("zero only equals zero") << QPointF(0, 5) << QPointF(1e-9, 5) << 2;
    QTest::newRow("one coordinate equal") << QPointF(3, 5) << QPointF(3, 6) << 2;
}

void TestLayerFilter::samePoints()
{
    QFETCH(QPointF, first);
    QFETCH(QPointF, second);
    QFETCH(int, kept);
    TevkLayerFilter filter;
    QCOMPARE(filter.filterSamePoint(polygonOf({first, second})).size(), kept);
    // The closing point of a polygon is not compared with the first.
    QCOMPARE(filter.filterSamePoint(square(4)).size(), 5);
}

void TestLayerFilter::straightRunsLoseTheirInnerPoints()
{
    TevkLayerFilter filter;
    // Square with extra points along its bottom edge; the first and last remain although the
    // first lies on a straight run too.
    const QPolygonF polygon = polygonOf({{0, 0}, {1, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}, {0, 0}});
    const QPolygonF cleaned = filter.filterRedundancePoint(polygon);
    QCOMPARE(cleaned, polygonOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}));
    // A spike that turns back on itself loses its tip.
    const QPolygonF spike = polygonOf({{0, 0}, {4, 0}, {6, 0}, {4, 0}, {4, 4}, {0, 0}});
    QVERIFY(!filter.filterRedundancePoint(spike).contains(QPointF(6, 0)));
}

void TestLayerFilter::supportsAreNeverErodedOrHollowed()
{
    TevkLayerFilter filter;
    setUp(filter);
    filter.pixelShrink = 0.5f;
    filter.infill = 0;
    filter.wallThickness = 2;
    filter.supportLayer = true;
    const Polygons supports = filter.filterLayer({square(20)}, 3.0, 0);
    QCOMPARE(supports.size(), 1);
    QCOMPARE(boundsOf(supports[0]), QRectF(-10, -10, 20, 20));
    QCOMPARE(filter.layerArea, 400.0);
    // The same outline as a model layer is eroded and hollowed.
    filter.supportLayer = false;
    QVERIFY(filter.filterLayer({square(20)}, 0, 0).size() > 1);
}

void TestLayerFilter::clippingToTheLcd()
{
    TevkLayerFilter filter;
    setUp(filter); // LCD from -50 to 50
    const Polygons inside{square(10, QPointF(20, 20))};
    QCOMPARE(filter.filterLayer(inside, 0, 0), inside);

    // Half outside: cut at the LCD edge, still solid.
    const Polygons cut = filter.filterLayer({square(20, QPointF(50, 0))}, 0, 0);
    QCOMPARE(cut.size(), 1);
    QVERIFY(boundsOf(cut[0]).right() <= 50.0 + 1e-9);
    QVERIFY(std::fabs(std::fabs(filter.layerArea) - 200.0) < 1e-6);
    QVERIFY(TevkLayerFilter::unionArea(cut) > 199.99);

    QVERIFY(filter.filterLayer({square(10, QPointF(80, 0))}, 0, 0).isEmpty());
    QCOMPARE(filter.layerArea, 0.0);

    // A hollowed layer keeps its cavity through the clip: the non-zero rule of the image writer.
    filter.infill = 0;
    filter.wallThickness = 2;
    const Polygons hollow = filter.filterLayer({square(20, QPointF(45, 0))}, 0, 0);
    QVERIFY(std::fabs(TevkLayerFilter::unionArea(hollow) - (15 * 20 - 13 * 16)) < 0.01);
}

void TestLayerFilter::overlapsCountOnceInTheUnionArea()
{
    TevkLayerFilter filter;
    setUp(filter);
    const Polygons model = filter.filterLayer({square(10)}, 0, 0);
    filter.supportLayer = true;
    const Polygons support = filter.filterLayer({square(10, QPointF(5, 0))}, 1, 0);
    QCOMPARE(filter.layerArea, 100.0);
    // Two overlapping solids: the union, not the sum, and the overlap is no hole.
    QVERIFY(std::fabs(TevkLayerFilter::unionArea(model + support) - 150.0) < 1e-6);
    QVERIFY(std::fabs(TevkLayerFilter::unionArea({square(10), square(4)}) - 100.0) < 1e-6);
    // A clockwise hole still subtracts.
    QVERIFY(std::fabs(TevkLayerFilter::unionArea({square(10), square(4, QPointF(), true)}) - 84.0) < 1e-6);
}

// Outlines whose boxes keep apart are measured without a union where each is sure to unite to
// itself; whatever shape they take, the area must be the union's to the bit.
void TestLayerFilter::outlinesApartMeasureAsTheirUnion_data()
{
    QTest::addColumn<Polygons>("outlines");
    const QPointF far(30, 0);
    const QPolygonF diamond = closed(polygonOf({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}));
    // Two lobes of one walk meeting at a point, turning alike and (a bow-tie at a corner) apart.
    const QPolygonF lobes = closed(polygonOf({{0, 0}, {1, -1}, {2, 0}, {1, 1}, {0, 0}, {-1, 1}, {-2, 0}, {-1, -1}}));
    const QPolygonF tie = closed(polygonOf({{0, 0}, {1, -1}, {2, 0}, {1, 1}, {0, 0}, {-1, -1}, {-2, 0}, {-1, 1}}));
    QTest::newRow("lobes touching at a point") << Polygons{lobes, turned(diamond, 0, far)};
    QTest::newRow("bow-tie at a corner") << Polygons{tie, turned(diamond, 0, far)};
    QTest::newRow("bow-tie crossing") << Polygons{closed(polygonOf({{0, 0}, {2, 1.1}, {2.1, 0.05}, {0.05, 1}})),
                                                  turned(diamond, 0, far)};
    QTest::newRow("bow-tie crossing, turned")
        << Polygons{turned(closed(polygonOf({{0, 0}, {2, 1.1}, {2.1, 0.05}, {0.05, 1}})), 33), turned(diamond, 0, far)};
    // A notch whose tip comes back to touch the outline's own wall.
    QTest::newRow("notch touching its wall")
        << Polygons{closed(polygonOf({{0, -0.1}, {4, 0}, {4.1, 4}, {2, 4.1}, {2.05, 2}, {1.05, 4.05}, {0.1, 4}})),
                    turned(diamond, 0, far)};
    QTest::newRow("square with horizontal edges") << Polygons{square(2), square(2, far), turned(diamond, 0, -far)};
    QTest::newRow("squares turned 30°") << Polygons{turned(square(2), 30), turned(square(2), 30, far),
                                                    turned(square(0.5), 30, QPointF(0, 10))};
    QTest::newRow("squares turned 0.3°") << Polygons{turned(square(20), 0.3), turned(square(2), 0.3, far)};
    QTest::newRow("square and its hole") << Polygons{turned(square(10), 17), turned(square(4, QPointF(), true), 17)};
    QTest::newRow("square and an island turning alike")
        << Polygons{turned(square(10), 17), turned(square(4), 17), turned(diamond, 0, far)};
    QTest::newRow("one walk around its own hole") << Polygons{
        closed(polygonOf({{0, 0.1}, {5, 0}, {5.1, 5}, {0.1, 5.1}, {1, 4}, {4, 4.1}, {4.1, 1}, {1.1, 1.05}, {1, 4}}))};
    QTest::newRow("bow-tie over a hole") << Polygons{turned(square(10), 5), tie};
    for (const double gap : {0.005, 0.01, 0.015, 0.02, 0.025, 0.03}) {
        for (const double degrees : {0.0, 0.7, 30.0, 89.0, 135.0}) {
            const QPolygonF teeth = closed(comb(5, 0.2, gap, 3.0));
            QTest::addRow("comb %.3f mm apart, turned %g°", gap, degrees) << Polygons{
                turned(teeth, degrees), turned(teeth, degrees + 1.0, far), turned(closed(teeth, true), degrees, -far)};
        }
    }
    // Needles down to a unit wide, one way and the other.
    for (const double width : {0.0, 0.004, 0.01, 0.015, 0.02, 0.05}) {
        const QPolygonF needle = closed(polygonOf({{0, 0}, {10, 0.013 + width}, {20, 0.031}, {10, 0.001}}));
        QTest::addRow("sliver %.3f mm", width) << Polygons{needle, turned(closed(needle, true), 0, QPointF(0, 1)),
                                                           turned(needle, 61, far), turned(needle, -89.5, -far)};
    }
    for (const bool clockwise : {false, true}) {
        Polygons stars;
        for (int k = 0; k < 6; ++k)
            stars << closed(star(5 + k, 1.0, 0.05 + 0.15 * k, 7.0 * k, QPointF(3.0 * k, 0)), clockwise);
        QTest::addRow("stars %s", clockwise ? "clockwise" : "counter-clockwise") << stars;
    }
    // Boxes that touch along an edge or at a corner are united; a unit apart they are not.
    for (const double apart : {0.0, 0.01, 0.02}) {
        const QPolygonF a = closed(polygonOf({{0, 0.5}, {1, -0.5}, {2, 0.5}, {1, 1.5}}));
        QTest::addRow("boxes %.2f mm apart side by side", apart) << Polygons{a, turned(a, 0, QPointF(2 + apart, 0))};
        QTest::addRow("boxes %.2f mm apart corner to corner", apart)
            << Polygons{a, turned(a, 0, QPointF(2 + apart, 2 + apart))};
        QTest::addRow("lobes %.2f mm apart", apart) << Polygons{lobes, turned(lobes, 0, QPointF(4 + apart, 0))};
    }
    // A cross-section of thousands of points beside thin pillars, and one beyond what is looked at.
    for (const int points : {3000, 5000}) {
        QPolygonF round;
        for (int k = 0; k < points; ++k) {
            const double a = 2 * M_PI * (k + 0.37) / points;
            round << QPointF(20 * std::cos(a), 20 * std::sin(a));
        }
        Polygons layer{closed(round)};
        for (int k = 0; k < 40; ++k)
            layer << closed(star(8, 0.3, 0.7, 3.3 * k, QPointF(-40 + 2.0 * (k % 8), 30 + 1.0 * (k / 8))));
        QTest::addRow("round of %d points among pillars", points) << layer;
    }
    // Random walks, kept small and apart, that fold, cross and come close wherever they like.
    QRandomGenerator random(79);
    for (int row = 0; row < 40; ++row) {
        Polygons layer;
        for (int k = 0; k < 12; ++k) {
            QPolygonF walk;
            const int n = 3 + int(random.bounded(10));
            for (int i = 0; i < n; ++i)
                walk << QPointF(3.0 * k + 0.01 * random.bounded(200), 0.01 * random.bounded(row % 2 ? 6 : 200));
            layer << turned(closed(walk, random.bounded(2) == 1), random.bounded(360.0), QPointF(0, 3.0 * (row % 3)));
        }
        QTest::addRow("random walks %d", row) << layer;
    }
    // The same a few units across, where every rounding of the union's scan counts.
    for (int row = 0; row < 200; ++row) {
        Polygons layer;
        for (int k = 0; k < 20; ++k) {
            QPolygonF walk;
            const int n = 3 + int(random.bounded(6));
            for (int i = 0; i < n; ++i)
                walk << QPointF(0.5 * k + 0.01 * random.bounded(12), 0.01 * random.bounded(12));
            layer << closed(walk, random.bounded(2) == 1);
        }
        QTest::addRow("small random walks %d", row) << layer;
    }
    // Three pillars overlapping, two of them first met at one height, among others standing free
    // before and after them: the union's result depends on the order in which it takes the
    // pillars that share a height, and that order on every pillar of the layer.
    {
        Polygons layer;
        for (const auto& corners : std::vector<std::vector<QPointF>>{
                 {{2.94, 0.67}, {2.99, 0.73}, {2.94, 0.76}, {2.88, 0.72}},
                 {{0.54, 2.1}, {0.6, 2.15}, {0.56, 2.17}, {0.49, 2.15}},
                 {{0.52, 1.06}, {0.56, 1.11}, {0.51, 1.15}, {0.45, 1.13}},
                 {{3.8, 0.88}, {3.84, 0.94}, {3.82, 0.96}, {3.74, 0.94}},
                 {{1.63, 0.37}, {1.71, 0.39}, {1.75, 0.36}, {1.7, 0.32}},
                 {{1.74, 0.29}, {1.76, 0.33}, {1.72, 0.35}, {1.66, 0.34}},
                 {{1.72, 0.27}, {1.76, 0.33}, {1.72, 0.35}, {1.65, 0.32}},
                 {{1.99, 0.62}, {2.04, 0.67}, {1.99, 0.7}, {1.92, 0.68}},
                 {{1.52, 0.32}, {1.56, 0.38}, {1.53, 0.4}, {1.45, 0.39}},
                 {{4.1, 2.14}, {4.14, 2.19}, {4.11, 2.23}, {4.05, 2.19}},
                 {{2.7, 1.35}, {2.74, 1.41}, {2.71, 1.43}, {2.65, 1.41}},
                 {{0.6, 1.65}, {0.63, 1.68}, {0.6, 1.72}, {0.53, 1.68}},
                 {{1.5, 0.57}, {1.56, 0.63}, {1.51, 0.65}, {1.44, 0.64}},
                 {{4.31, 0.58}, {4.34, 0.62}, {4.3, 0.66}, {4.24, 0.62}},
                 {{1.97, 0.04}, {2.01, 0.08}, {1.97, 0.11}, {1.9, 0.08}},
                 {{4.25, 1.77}, {4.29, 1.83}, {4.24, 1.85}, {4.18, 1.82}},
                 {{1.94, 1.8}, {1.99, 1.84}, {1.93, 1.87}, {1.88, 1.86}},
             })
            layer << closed(QPolygonF(QVector<QPointF>(corners.begin(), corners.end())));
        QTest::newRow("overlapping pillars among free ones") << layer;
    }
    // Walks that cross each other among small pillars: beside them, in their box, on their walls
    // and inside them, one way and the other. Every corner of a pillar is a height the union's scan
    // stops at, and where the walks cross is rounded to those heights.
    // Every other row on heights a tenth of a millimetre apart, where walks and pillars share
    // heights and the union's order of taking them counts.
    for (int row = 0; row < 300; ++row) {
        Polygons layer;
        const auto height = [&random, row]() {
            return row % 2 ? 0.1 * random.bounded(30) + 0.01 * random.bounded(2) : 0.01 * random.bounded(300);
        };
        for (int k = 0; k < 5; ++k) {
            QPolygonF walk;
            const int n = 3 + int(random.bounded(6));
            for (int i = 0; i < n; ++i)
                walk << QPointF(0.01 * random.bounded(300), height());
            layer << closed(walk, random.bounded(2) == 1);
        }
        for (int k = 0; k < 60; ++k) {
            const QPointF at = k % 3 ? QPointF(0.01 * random.bounded(300), height())
                                     : QPointF(3.5 + 0.01 * random.bounded(100), height());
            QPolygonF pillar;
            pillar << at + QPointF(0.001 * random.bounded(20), -0.03 - 0.01 * random.bounded(3))
                   << at + QPointF(0.04 + 0.01 * random.bounded(3), 0.001 * random.bounded(20))
                   << at + QPointF(0.001 * random.bounded(20), 0.03 + 0.01 * random.bounded(3))
                   << at + QPointF(-0.04 - 0.01 * random.bounded(3), 0.001 * random.bounded(20));
            layer << closed(pillar, random.bounded(4) == 0);
        }
        QTest::addRow("crossing walks among pillars %d", row) << layer;
    }
}

void TestLayerFilter::outlinesApartMeasureAsTheirUnion()
{
    QFETCH(Polygons, outlines);
    // Free outlines are kept as they are and the rest united in groups apart, so where walks cross,
    // Clipper's scan rounds their crossings at other heights than in the union of the whole layer;
    // and points within about a micrometre of the one before are dropped first. Where nothing
    // crosses, both are exact.
    constexpr double kToleranceMm2 = 0.005;
    const double area = TevkLayerFilter::unionArea(outlines);
    const double united = clipperUnionArea(outlines);
    QVERIFY2(std::fabs(area - united) <= kToleranceMm2,
             qPrintable(QStringLiteral("%1 mm², the union %2 mm²").arg(area, 0, 'g', 17).arg(united, 0, 'g', 17)));
    // The layer as made lights alike under both rules, but for the rounding of the crossings the
    // union made to whole micrometres, which can leave slivers of some square micrometres where
    // they came close.
    const Polygons layer = TevkLayerFilter::unite(outlines);
    QVERIFY2(std::fabs(clipperUnionArea(layer) - area) <= 5e-4,
             qPrintable(QStringLiteral("%1 mm² as made, %2 united again")
                            .arg(area, 0, 'g', 17)
                            .arg(clipperUnionArea(layer), 0, 'g', 17)));
    double signedSum = 0.0;
    for (const QPolygonF& polygon : layer)
        signedSum += signedAreaOf(polygon);
    QVERIFY2(std::fabs(signedSum - area) <= 1e-9, qPrintable(QString::number(signedSum)));
}

void TestLayerFilter::screenMapping()
{
    TevkLayerFilter filter;
    filter.pixelSize = 50;
    filter.resolutionX = 2560;
    filter.resolutionY = 1440;
    const Polygons mapped = filter.transformToScreen({polygonOf({{0, 0}, {-64, -36}, {10, 5}})});
    QCOMPARE(mapped[0][0], QPointF(1280, 720));
    QCOMPARE(mapped[0][1], QPointF(0, 0));
    QCOMPARE(mapped[0][2], QPointF(1480, 820)); // Y not mirrored
    const Polygons clipped = filter.scissorToScreen({polygonOf({{-10, 0}, {10, 0}, {10, 10}, {-10, 10}, {-10, 0}})});
    QCOMPARE(clipped.size(), 1);
    QCOMPARE(clipped[0].boundingRect(), QRectF(0, 0, 10, 10));
}

void TestLayerFilter::hollowing_data()
{
    QTest::addColumn<Polygons>("input");
    QTest::addColumn<int>("wall");
    QTest::addColumn<Polygons>("added"); // expected contours beyond the input, as squares
    QTest::addColumn<double>("area");

    QTest::newRow("square, wall 4") << Polygons{square(20)} << 4 << Polygons{square(12, QPointF(), true)} << 256.0;
    QTest::newRow("wall too thick") << Polygons{square(20)} << 10 << Polygons{} << 400.0;
    QTest::newRow("ring, wall 2") << Polygons{square(40), square(20, QPointF(), true)} << 2
                                  << Polygons{square(36, QPointF(), true), square(24)} << 1200.0 - (36 * 36 - 24 * 24);
    QTest::newRow("two apart") << Polygons{square(10, QPointF(-20, 0)), square(10, QPointF(20, 0))} << 2
                               << Polygons{square(6, QPointF(-20, 0), true), square(6, QPointF(20, 0), true)}
                               << 200.0 - 72.0;
}

void TestLayerFilter::hollowing()
{
    QFETCH(Polygons, input);
    QFETCH(int, wall);
    QFETCH(Polygons, added);
    QFETCH(double, area);
    TevkLayerFilter filter;
    setUp(filter);
    filter.infill = 0;
    filter.wallThickness = wall;
    const Polygons result = filter.filterLayer(input, 0, 0);
    // The region less its cavity: the input's contours and the cavity's, the cavity turned the
    // other way round, in any order and from any corner.
    QCOMPARE(result.size(), input.size() + added.size());
    for (const QPolygonF& expected : input + added) {
        bool found = false;
        for (const QPolygonF& contour : result)
            found = found || (contour.boundingRect() == expected.boundingRect() &&
                              std::fabs(signedAreaOf(contour) - signedAreaOf(expected)) < 1e-6);
        QVERIFY2(found, qPrintable(QString("contour of area %1").arg(signedAreaOf(expected))));
    }
    QVERIFY(std::fabs(filter.layerArea - area) < 1e-3);
    QVERIFY(std::fabs(TevkLayerFilter::unionArea(result) - area) < 1e-3);
}

void TestLayerFilter::overlappingOutlinesAreMergedBeforeHollowing()
{
    TevkLayerFilter filter;
    setUp(filter);
    filter.infill = 0;
    filter.wallThickness = 1;
    // Two overlapping squares: one union outline and its cavity. Side by side, the corners of
    // both lie on the union's border, yet neither is the union: both are replaced, so the
    // overlap is not drawn solid inside the cavity.
    const auto outer = [](const Polygons& polygons) {
        QPolygonF largest;
        for (const QPolygonF& polygon : polygons) {
            if (signedAreaOf(polygon) > signedAreaOf(largest))
                largest = polygon;
        }
        return largest;
    };
    Polygons result = filter.filterLayer({square(10), square(10, QPointF(5, 0))}, 0, 0);
    QCOMPARE(result.size(), 2);
    QCOMPARE(outer(result).boundingRect(), QRectF(-5, -5, 15, 10));
    QVERIFY(std::fabs(filter.layerArea - (150.0 - 13 * 8)) < 1e-3);
    QVERIFY(std::fabs(TevkLayerFilter::unionArea(result) - (150.0 - 13 * 8)) < 1e-3);
    result = filter.filterLayer({square(10), square(10, QPointF(5, 5))}, 0, 0);
    QCOMPARE(result.size(), 2);
    QCOMPARE(outer(result).boundingRect(), QRectF(-5, -5, 15, 15));
    QVERIFY(std::fabs(filter.layerArea - (175.0 - 119.0)) < 1e-3);

    // A counter-clockwise square inside another is swallowed by the union.
    result = filter.filterLayer({square(20), square(6)}, 0, 0);
    QCOMPARE(result.size(), 2);
    QCOMPARE(outer(result).boundingRect(), QRectF(-10, -10, 20, 20));
    QVERIFY(std::fabs(filter.layerArea - (400.0 - 18 * 18)) < 1e-3);

    // A clockwise one stays as its hole.
    result = filter.filterLayer({square(20), square(6, QPointF(), true)}, 0, 0);
    QCOMPARE(result.size(), 4);
    QVERIFY(std::fabs(filter.layerArea - (400.0 - 36.0 - (18 * 18 - 8 * 8))) < 1e-3);
}

void TestLayerFilter::latticeFollowsTheHeight_data()
{
    QTest::addColumn<double>("z");
    QTest::addColumn<QPointF>("direction");
    QTest::newRow("z 0") << 0.0 << QPointF(1, 0);
    QTest::newRow("z 2.5") << 2.5 << QPointF(0, 1);
    QTest::newRow("z 5") << 5.0 << QPointF(-1, 0);
    QTest::newRow("z 10 turns back") << 10.0 << QPointF(1, 0);
}

void TestLayerFilter::latticeFollowsTheHeight()
{
    QFETCH(double, z);
    QFETCH(QPointF, direction);
    TevkLayerFilter filter;
    setUp(filter);
    filter.infill = 5;
    filter.fillStyle = 0;
    filter.wallThickness = 4;
    filter.layerZ = z;
    // One 2 mm cell at the centre: it stays empty inside the cavity, the rest of the cavity is
    // solid, and the cell moves on a circle of 0.65 x spacing.
    QPainterPath cell;
    cell.addPolygon(square(2));
    filter.infillPattern = cell;
    const Polygons result = filter.filterLayer({square(20)}, 0, 0);
    // The pattern's coordinates are truncated to 0.01 mm, so the cell may lose a sliver.
    QVERIFY(std::fabs(filter.layerArea - (400.0 - 4.0)) < 0.05);
    const double radius = 0.65 * double(float(float(21.0f / 5) * 0.67));
    QPointF centre;
    int found = 0;
    for (const QPolygonF& contour : result) {
        if (std::fabs(std::fabs(signedAreaOf(contour)) - 4.0) < 0.05) {
            centre = contour.boundingRect().center();
            ++found;
        }
    }
    QCOMPARE(found, 1);
    QVERIFY2((centre - direction * radius).manhattanLength() < 0.03,
             qPrintable(QString("%1, %2").arg(centre.x()).arg(centre.y())));
}

void TestLayerFilter::comparePaths()
{
    TevkLayerFilter filter;
    using ClipperLib::Path;
    const Path a{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Path apart{{500, 500}, {600, 500}, {600, 600}};
    const Path partly{{0, 0}, {50, 0}, {50, 50}}; // two points on a's edges, one inside
    QCOMPARE(filter.comparePaths(a, a), 0);
    QCOMPARE(filter.comparePaths(a, apart), -1);
    QCOMPARE(filter.comparePaths(partly, a), 1);
    QCOMPARE(filter.comparePaths({}, a), -1);
    QCOMPARE(filter.distBetweenPoint2Line({50, 30}, {0, 0}, {100, 0}), 30.0);
    QCOMPARE(filter.distBetweenPoint2Line({-3, 4}, {0, 0}, {100, 0}), 5.0);
}

void TestLayerFilter::slotsAreCutFromEveryPolygon()
{
    TevkLayerFilter filter;
    const Polygons result = filter.createHoleInPolygonList({square(8, QPointF(-10, 0)), square(8, QPointF(10, 0))},
                                                           QRectF(-20, -10, 40, 20), 1.0f, 5.0f);
    // Slots 1 mm wide at x = -15, -10, ... 10; those at -10 and 10 cross the squares.
    double area = 0.0;
    for (const QPolygonF& p : result)
        area += signedAreaOf(p);
    QVERIFY(std::fabs(area - (128.0 - 2 * 8.0)) < 1e-6);
    // No pitch, no slots (and no endless row).
    const Polygons unslotted = filter.createHoleInPolygonList({square(10)}, QRectF(-5, -5, 10, 10), 1.0f, 0.0f);
    QCOMPARE(unslotted.size(), 1);
    QCOMPARE(signedAreaOf(unslotted[0]), 100.0);
}

void TestLayerFilter::latticeSpacing_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("shape");
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::newRow("triangles") << 0 << 5.0 << 6.732 << 5.830;
    QTest::newRow("grid") << 1 << 3.35 << 3.076 << 6.152;
    QTest::newRow("hexagons") << 2 << 2.25 << 4.530 << 4.897;
}

void TestLayerFilter::latticeSpacing()
{
    QFETCH(int, style);
    QFETCH(double, shape);
    QFETCH(double, sx);
    QFETCH(double, sy);
    const TevkInfillLattice::Spacing s = TevkInfillLattice::spacing(1.0f, 5, style);
    QVERIFY(std::fabs(s.shapeSize - shape) < 1e-5);
    QVERIFY(std::fabs(s.columnStep - sx) < 5e-4);
    QVERIFY(std::fabs(s.rowStep - sy) < 5e-4);
    // Level 0, 10 and unknown styles give no lattice.
    const QRectF box(QPointF(-50, -50), QPointF(50, 50));
    QVERIFY(!TevkInfillLattice::generate(1.0f, 5, style, box).isEmpty());
    QVERIFY(TevkInfillLattice::generate(1.0f, 0, style, box).isEmpty());
    QVERIFY(TevkInfillLattice::generate(1.0f, 10, style, box).isEmpty());
    QVERIFY(TevkInfillLattice::generate(1.0f, 5, 3, box).isEmpty());
    QVERIFY(TevkInfillLattice::generate(1.0f, 5, -1, box).isEmpty());
}

void TestLayerFilter::latticeCoversTheBox()
{
    const QRectF box(QPointF(-50, -50), QPointF(50, 50));
    const QPainterPath triangles = TevkInfillLattice::generate(1.0f, 5, 0, box);
    const QList<QPolygonF> cells = triangles.toSubpathPolygons();
    const TevkInfillLattice::Spacing s = TevkInfillLattice::spacing(1.0f, 5, 0);
    const int columns = int(std::ceil(100.0f / s.columnStep));
    const int rows = int(std::ceil(100.0f / s.rowStep));
    QCOMPARE(cells.size(), 2 * (columns + 4) * (rows + 4));
    // The first up triangle starts two steps before the box.
    QVERIFY((cells.first().first() - QPointF(-50 - 2 * s.columnStep, -50 - 2 * s.rowStep)).manhattanLength() < 1e-4);
    QVERIFY(triangles.boundingRect().contains(box));
    // Neighbouring cells never touch: a bar width apart.
    QVERIFY(!cells[0].intersects(cells[1]));

    // A box of no width still gets the columns 0 to 3 around it.
    const QPainterPath thin = TevkInfillLattice::generate(1.0f, 5, 1, QRectF(QPointF(0, -10), QPointF(0, 10)));
    QVERIFY(thin.boundingRect().left() < -2 * 3.0 && thin.boundingRect().right() > 3.0);

    // Level 9 over a 100 mm box: about 1,400 to 1,600 cells for every style.
    for (int style : {0, 1, 2}) {
        const int count = TevkInfillLattice::generate(1.0f, 9, style, box).toSubpathPolygons().size();
        QVERIFY2(count > 1000 && count < 2500, qPrintable(QString("style %1: %2 cells").arg(style).arg(count)));
    }
}

TEVK_TEST_MAIN(TestLayerFilter)
#include "tst_layer_filter.moc"
