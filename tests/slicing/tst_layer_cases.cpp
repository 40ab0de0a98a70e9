// Small plates whose layers are easy to get wrong, made as the slicer makes them: cut, made into
// their union and written as the vector jobs of both series, with the faces of each mesh in four
// orders. Every layer comes out the same in every order and as designed: simple, each part lit,
// nothing lit in the narrow gaps between parts.
#include "SliceSegment.h"
#include "TevkLayerFilter.h"
#include "TevkLayerUnion.h"
#include "TevkSliceCutter.h"
#include "TevkSliceLayerInfo.h"
#include "TevkTestEnv.h"
#include "TevkVectorJobWriter.h"
#include "helper_slice_meshes.h"
#include "helper_vector_jobs.h"

#include <QBuffer>
#include <QHash>
#include <QtTest>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

using Triangle = std::array<QVector3D, 3>;

// A plate: its triangles, and what each layer should be.
struct Plate
{
    QVector<Triangle> faces;
    float heightMm = 2.0f;
    QVector<QPolygonF> footprints; // what every layer lights under the non-zero rule, plate mm
    QVector<QRectF> gaps;          // nothing lit here, plate mm
    QVector<QPointF> lobes;        // lit in every layer, plate mm
};

// A box over the rectangle whose walls are split into triangles along one diagonal of their faces
// or the other: the cutter then crosses each wall's diagonal near one end of the wall or the other
// in the top layers.
void addBox(Plate& plate, const QRectF& r, bool falling)
{
    const float h = plate.heightMm;
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}; // counter-clockwise, Y up
    const auto at = [&corners](int k, float z) {
        return QVector3D(float(corners[k % 4].x()), float(corners[k % 4].y()), z);
    };
    for (int k = 0; k < 4; ++k) {
        const QVector3D a = at(k, 0), b = at(k + 1, 0), c = at(k + 1, h), d = at(k, h);
        if (falling)
            plate.faces << Triangle{a, b, d} << Triangle{b, c, d};
        else
            plate.faces << Triangle{a, b, c} << Triangle{a, c, d};
    }
    plate.faces << Triangle{at(0, 0), at(2, 0), at(1, 0)} << Triangle{at(0, 0), at(3, 0), at(2, 0)};
    plate.faces << Triangle{at(0, h), at(1, h), at(2, h)} << Triangle{at(0, h), at(2, h), at(3, h)};
    plate.footprints << QPolygonF(QVector<QPointF>(std::begin(corners), std::end(corners)));
    plate.lobes << r.center();
}

// A closed wall along a walk (no closing point) with lids fanned from its first corner.
void addPrismOver(Plate& plate, const QPolygonF& walk)
{
    const float h = plate.heightMm;
    const int n = walk.size();
    const auto at = [&walk](int k, float z) { return QVector3D(float(walk[k].x()), float(walk[k].y()), z); };
    for (int k = 0; k < n; ++k) {
        const int l = (k + 1) % n;
        plate.faces << Triangle{at(k, 0), at(l, 0), at(l, h)} << Triangle{at(k, 0), at(l, h), at(k, h)};
    }
    for (int k = 1; k + 1 < n; ++k)
        plate.faces << Triangle{at(0, 0), at(k + 1, 0), at(k, 0)} << Triangle{at(0, h), at(k, h), at(k + 1, h)};
    plate.footprints << walk;
}

// The faces as a file would list them in another order: 1 reversed, 2 turned by a third, 3 every
// other face first, 4 shuffled; every second face walked from its next corner. Corners at one place
// are one vertex, as the loader welds them.
TestMesh meshInOrder(const QVector<Triangle>& faces, int order)
{
    std::vector<int> sequence(std::size_t(faces.size()));
    std::iota(sequence.begin(), sequence.end(), 0);
    if (order == 1)
        std::reverse(sequence.begin(), sequence.end());
    else if (order == 2)
        std::rotate(sequence.begin(), sequence.begin() + faces.size() / 3, sequence.end());
    else if (order == 3)
        std::stable_partition(sequence.begin(), sequence.end(), [](int f) { return f % 2 == 1; });
    else
        std::shuffle(sequence.begin(), sequence.end(), std::mt19937(87));
    TestMesh mesh;
    QHash<QByteArray, int> welded;
    const auto vertex = [&mesh, &welded](const QVector3D& v) {
        const float xyz[3] = {v.x(), v.y(), v.z()};
        const QByteArray key(reinterpret_cast<const char*>(xyz), sizeof xyz);
        auto it = welded.find(key);
        if (it == welded.end())
            it = welded.insert(key, mesh.addVertex(v));
        return unsigned(it.value());
    };
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        const Triangle& t = faces[sequence[k]];
        const int first = k % 2 == 1 ? 1 : 0;
        for (int c = 0; c < 3; ++c)
            mesh.indices << vertex(t[std::size_t((first + c) % 3)]);
    }
    mesh.finish();
    return mesh;
}

constexpr double kThicknessMm = 0.05;
constexpr int kResolutionX = 2560;
constexpr int kResolutionY = 1440;
constexpr float kPixelUm = 50.0f;

// Every layer of the mesh as the slicer makes it: cut at the heights of 0.05 mm layers, then made
// into one union by a filter set up as the slicer sets it up, solid and without a shrink.
QVector<QVector<QPolygonF>> layersOf(const TestMesh& mesh, float heightMm)
{
    SliceSegment segment;
    segment.upRatio = 1.0;
    segment.thickness = kThicknessMm;
    const double start = kThicknessMm / 2.0;
    TevkSliceCutter cutter;
    cutter.setThreadCount(1);
    cutter.setLayers(TevkSliceCutter::layerHeights({segment}, start, double(heightMm)),
                     TevkSliceCutter::slabStarts(start, double(heightMm)));
    TevkSliceCutter::Outlines outlines;
    TevkSliceCutter::Sources sources;
    cutter.cutMeshes({mesh.view()}, outlines, {}, {}, &sources);
    TevkLayerFilter filter;
    filter.pixelSize = int(kPixelUm);
    filter.resolutionX = kResolutionX;
    filter.resolutionY = kResolutionY;
    filter.infill = 10;
    filter.pixelShrink = 0.0f;
    QVector<QVector<QPolygonF>> layers;
    for (int w = 0; w < int(cutter.heights().size()); ++w) {
        filter.sources = sources.value(w);
        layers << filter.makeLayer(outlines.value(w), {});
    }
    return layers;
}

// The vector job of the layers in one series, as a printer reads it back. The first series is
// written for a printer of scale 1 (one unit a pixel), the second in micrometres.
QVector<QVector<QPolygonF>> writtenLayers(const QVector<QVector<QPolygonF>>& layers, bool seriesOne)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TevkVectorJobWriter writer(buffer, seriesOne ? TevkVectorJobWriter::Series::One : TevkVectorJobWriter::Series::Two,
                               kResolutionX, kResolutionY, kPixelUm);
    if (!seriesOne)
        writer.writeVersion();
    TevkSliceLayerInfo info;
    info.thickness = float(kThicknessMm);
    info.exposure = 2.0f;
    info.sliceScale = seriesOne ? 1 : 4;
    for (const QVector<QPolygonF>& layer : layers)
        writer.writeLayer(layer, info);
    writer.writeSummary(0.0, 0.0, layers.size());
    return VectorJobs::layersOf(buffer.data(), seriesOne);
}

// Plate mm in the written units of a series.
QPointF writtenPoint(const QPointF& mm, bool seriesOne)
{
    if (!seriesOne)
        return mm * 1000.0;
    const double scale = 1000.0 / double(kPixelUm);
    return QPointF((mm.x() + kResolutionX * double(kPixelUm) / 2000.0) * scale,
                   (mm.y() + kResolutionY * double(kPixelUm) / 2000.0) * scale);
}

Path pathOf(const QPolygonF& polygon, double scale = 1.0)
{
    Path path;
    for (const QPointF& p : polygon)
        path.emplace_back(cInt(std::llround(p.x() * scale)), cInt(std::llround(p.y() * scale)));
    return path;
}

Paths lit(const Paths& paths, ClipperLib::PolyFillType rule)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, rule, rule);
    return out;
}

double areaOf(const Paths& a, const Paths& b, ClipperLib::ClipType type)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    Paths out;
    clipper.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double area = 0.0;
    for (const Path& path : out)
        area += ClipperLib::Area(path);
    return std::fabs(area);
}

bool crossProperly(const IntPoint& a, const IntPoint& b, const IntPoint& c, const IntPoint& d)
{
    const auto side = [](const IntPoint& o, const IntPoint& p, const IntPoint& q) {
        const double v = double(p.X - o.X) * double(q.Y - o.Y) - double(p.Y - o.Y) * double(q.X - o.X);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// Where two edges of the paths (one path's own included) cross at a point inside both, if any.
QString properCrossing(const Paths& paths)
{
    struct Edge
    {
        IntPoint a, b;
    };
    std::vector<Edge> edges;
    for (const Path& path : paths) {
        for (std::size_t i = 0; i < path.size(); ++i)
            edges.push_back({path[i], path[(i + 1) % path.size()]});
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            if (crossProperly(edges[i].a, edges[i].b, edges[j].a, edges[j].b))
                return QStringLiteral("(%1, %2)-(%3, %4) crosses (%5, %6)-(%7, %8)")
                    .arg(edges[i].a.X)
                    .arg(edges[i].a.Y)
                    .arg(edges[i].b.X)
                    .arg(edges[i].b.Y)
                    .arg(edges[j].a.X)
                    .arg(edges[j].a.Y)
                    .arg(edges[j].b.X)
                    .arg(edges[j].b.Y);
        }
    }
    return {};
}

Plate comb()
{
    // 20 teeth 0.3 x 8 mm, 0.05 mm apart, their faces split along either diagonal in turn.
    Plate plate;
    for (int t = 0; t < 20; ++t) {
        const double x = -5.0 + 0.35 * t;
        addBox(plate, QRectF(QPointF(x, -4.0), QPointF(x + 0.3, 4.0)), t % 2 == 1);
        if (t > 0)
            plate.gaps << QRectF(QPointF(x - 0.05, -4.0), QPointF(x, 4.0));
    }
    return plate;
}

// The same teeth 7 mm long on a 1 mm spine, one closed wall around the whole comb: each gap is a slot
// into one body.
Plate combOnASpine()
{
    Plate plate;
    QPolygonF walk;
    walk << QPointF(-5.0, -4.0) << QPointF(1.95, -4.0);
    for (int t = 19; t >= 0; --t) {
        const double x = -5.0 + 0.35 * t;
        walk << QPointF(x + 0.3, -3.0) << QPointF(x + 0.3, 4.0) << QPointF(x, 4.0) << QPointF(x, -3.0);
        if (t > 0)
            plate.gaps << QRectF(QPointF(x - 0.05, -3.0), QPointF(x, 4.0));
        plate.lobes << QPointF(x + 0.15, 3.9);
    }
    walk.removeLast(); // the first tooth's inner corner is the spine's corner
    addPrismOver(plate, walk);
    return plate;
}

Plate slabsBesideABox()
{
    Plate plate;
    addBox(plate, QRectF(QPointF(-10.0, -5.0), QPointF(0.0, 5.0)), false);
    double x = 1.0;
    for (const double thick : {0.3, 0.5, 0.9}) {
        addBox(plate, QRectF(QPointF(x, -5.0), QPointF(x + thick, 5.0)), false);
        x += thick + 1.0;
    }
    return plate;
}

// Two thin walls 0.05 mm apart, across and along the plate's axes, their faces split as given.
Plate thinWalls(bool falling)
{
    Plate plate;
    addBox(plate, QRectF(QPointF(0.0, 0.0), QPointF(0.3, 10.0)), falling);
    addBox(plate, QRectF(QPointF(0.35, 0.0), QPointF(0.65, 10.0)), falling);
    addBox(plate, QRectF(QPointF(-10.0, -2.0), QPointF(0.0, -1.7)), falling);
    addBox(plate, QRectF(QPointF(-10.0, -1.65), QPointF(0.0, -1.35)), falling);
    plate.gaps << QRectF(QPointF(0.3, 0.0), QPointF(0.35, 10.0)) << QRectF(QPointF(-10.0, -1.7), QPointF(0.0, -1.65));
    return plate;
}

Plate walkThroughItself()
{
    Plate plate;
    addPrismOver(plate, SliceMeshes::walkThroughItself());
    // The body, the arm where it is covered twice and where it stands above the body.
    plate.lobes << QPointF(1.0, 1.0) << QPointF(3.0, 6.0) << QPointF(5.0, 13.0);
    return plate;
}

// A figure eight extruded as one shell beside a box: its lobes turn opposite ways and cancel out in
// a sum of signed areas.
Plate figureEight()
{
    Plate plate;
    addPrismOver(plate, polygonOf({{0, -5}, {20, 5}, {20, -5}, {0, 5}}));
    plate.lobes << QPointF(3.0, 0.0) << QPointF(17.0, 0.0);
    addBox(plate, QRectF(QPointF(-15.0, -2.5), QPointF(-10.0, 2.5)), false);
    return plate;
}

// The same with lobes of 7 and 13 mm: the walk crosses itself at a point off every grid.
Plate unequalFigureEight()
{
    Plate plate;
    addPrismOver(plate, polygonOf({{0, -3.5}, {20, 6.5}, {20, -6.5}, {0, 3.5}}));
    plate.lobes << QPointF(2.0, 0.0) << QPointF(16.0, 0.0);
    addBox(plate, QRectF(QPointF(-15.0, -2.5), QPointF(-10.0, 2.5)), false);
    return plate;
}

Plate boxesApart()
{
    Plate plate;
    addBox(plate, QRectF(QPointF(-5.0, -2.5), QPointF(0.0, 2.5)), false);
    addBox(plate, QRectF(QPointF(0.05, -2.5), QPointF(5.05, 2.5)), true);
    addBox(plate, QRectF(QPointF(-2.5, 2.55), QPointF(2.5, 7.55)), false);
    plate.gaps << QRectF(QPointF(0.0, -2.5), QPointF(0.05, 2.5)) << QRectF(QPointF(-2.5, 2.5), QPointF(2.5, 2.55));
    return plate;
}

} // namespace

Q_DECLARE_METATYPE(Plate)

class TestLayerCases : public QObject
{
    Q_OBJECT
private slots:
    void everyOrderLightsTheDesign_data();
    void everyOrderLightsTheDesign();
    void clipperCrossesItselfAtShallowCrossings();
    void everyUnionIsSimple();
    void aSlotBesideASeamStaysOpen();
    void aWalkStartingOnAWallKeepsTheWallStraight();
};

void TestLayerCases::everyOrderLightsTheDesign_data()
{
    QTest::addColumn<Plate>("plate");
    QTest::newRow("comb of 20 loose teeth 0.3 mm wide and 0.05 mm apart") << comb();
    QTest::newRow("comb of 20 teeth on a spine") << combOnASpine();
    QTest::newRow("slabs 0.3, 0.5 and 0.9 mm thick beside a box") << slabsBesideABox();
    QTest::newRow("thin walls 0.05 mm apart, faces split rising") << thinWalls(false);
    QTest::newRow("thin walls 0.05 mm apart, faces split falling") << thinWalls(true);
    QTest::newRow("one walk through itself") << walkThroughItself();
    QTest::newRow("boxes 0.05 mm apart") << boxesApart();
    QTest::newRow("figure eight of equal lobes beside a box") << figureEight();
    QTest::newRow("figure eight of unequal lobes beside a box") << unequalFigureEight();
}

// Every layer, the top ones included, in four face orders and both series: the layer as made is
// simple, and the job lights the design (so the same in every order) to within one written unit per
// corner, every lobe, and nothing in a gap.
void TestLayerCases::everyOrderLightsTheDesign()
{
    QFETCH(Plate, plate);
    QStringList wrong;
    QVector<Paths> firstOrder[2]; // per series, what the first order lights in each layer
    for (const int order : {1, 2, 3, 4}) {
        const QVector<QVector<QPolygonF>> layers = layersOf(meshInOrder(plate.faces, order), plate.heightMm);
        QCOMPARE(layers.size(), int(std::lround(plate.heightMm / kThicknessMm)));
        for (int w = 0; w < layers.size(); ++w) {
            Paths made;
            for (const QPolygonF& polygon : layers[w])
                made.push_back(pathOf(polygon, 1000.0));
            const QString crossing = properCrossing(made);
            if (!crossing.isEmpty())
                wrong << QStringLiteral("face order %1, layer %2 as made: %3").arg(order).arg(w).arg(crossing);
        }
        for (const bool seriesOne : {true, false}) {
            const QVector<QVector<QPolygonF>> written = writtenLayers(layers, seriesOne);
            QCOMPARE(written.size(), layers.size());
            const auto units = [seriesOne](const QPolygonF& mm) {
                QPolygonF p;
                for (const QPointF& q : mm)
                    p << writtenPoint(q, seriesOne);
                return pathOf(p);
            };
            Paths design;
            for (const QPolygonF& footprint : plate.footprints)
                design.push_back(units(footprint));
            design = lit(design, ClipperLib::pftNonZero);
            QVector<Paths>& first = firstOrder[seriesOne ? 0 : 1];
            for (int w = 0; w < written.size(); ++w) {
                const QString what = QStringLiteral("face order %1, %2 series, layer %3")
                                         .arg(order)
                                         .arg(seriesOne ? "first" : "second")
                                         .arg(w);
                Paths paths;
                int corners = 0;
                for (const QPolygonF& polygon : written[w]) {
                    paths.push_back(pathOf(polygon));
                    corners += polygon.size();
                }
                // A printer fills by counting crossings.
                const Paths shown = lit(paths, ClipperLib::pftEvenOdd);
                if (order == 1)
                    first << shown;
                const double apart = areaOf(shown, first.value(w), ClipperLib::ctXor);
                if (apart > corners)
                    wrong << QStringLiteral("%1: %2 square units lit apart from face order 1").arg(what).arg(apart);
                const double off = areaOf(shown, design, ClipperLib::ctXor);
                if (off > corners)
                    wrong << QStringLiteral("%1: %2 square units lit apart from the design").arg(what).arg(off);
                for (const QRectF& gap : plate.gaps) {
                    const double litInGap = areaOf(shown, Paths{units(QPolygonF(gap))}, ClipperLib::ctIntersection);
                    if (litInGap >= 1.0)
                        wrong << QStringLiteral("%1: %2 square units lit in the gap at %3, %4")
                                     .arg(what)
                                     .arg(litInGap)
                                     .arg(gap.x())
                                     .arg(gap.y());
                }
                for (const QPointF& lobe : plate.lobes) {
                    const QPointF p = writtenPoint(lobe, seriesOne);
                    const IntPoint at(cInt(std::llround(p.x())), cInt(std::llround(p.y())));
                    int around = 0;
                    for (const Path& path : paths)
                        around += ClipperLib::PointInPolygon(at, path) != 0;
                    if (around % 2 == 0)
                        wrong << QStringLiteral("%1: dark at %2, %3").arg(what).arg(lobe.x()).arg(lobe.y());
                }
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 faults; %2")
                                             .arg(wrong.size())
                                             .arg(QStringList(wrong.mid(0, 6)).join(QStringLiteral("; ")))));
}

// A region whose wall runs from a to b, and a sliver whose edge runs along that wall off it by a few
// units, as the closing at the seams adds one where a corner was cut: micrometres.
QVector<Paths> slivers()
{
    QVector<Paths> cases;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> jitter(-3, 3), length(2000, 9000), width(20, 40);
    for (int k = 0; k < 200; ++k) {
        const cInt l = length(random), s = width(random);
        const Path region{{0, 0}, {300 - s, 0}, {300, l}, {0, l}};
        const Path sliver{{300 - s + jitter(random), jitter(random)},
                          {300 + jitter(random), jitter(random)},
                          {300 + jitter(random), l + jitter(random)}};
        const Path neighbour{{350, 0}, {650, 0}, {650, l}, {350, l}};
        cases << Paths{region, sliver, neighbour};
    }
    return cases;
}

// Clipper rounds the crossing of two edges that meet at a shallow angle to whole units, off both: its
// union of a sliver along a wall then crosses itself.
void TestLayerCases::clipperCrossesItselfAtShallowCrossings()
{
    int crossed = 0;
    for (const Paths& paths : slivers())
        crossed += properCrossing(lit(paths, ClipperLib::pftNonZero)).isEmpty() ? 0 : 1;
    QVERIFY2(crossed > 0, "Clipper's union of every sliver was simple");
}

// The union of the same is simple, and covers what Clipper's does.
void TestLayerCases::everyUnionIsSimple()
{
    for (const Paths& paths : slivers()) {
        const Paths united = TevkLayerUnion::unite(paths);
        const QString crossing = properCrossing(united);
        QVERIFY2(crossing.isEmpty(), qPrintable(crossing));
        QVERIFY(TevkLayerUnion::isSimple(united));
        QVERIFY(areaOf(united, lit(paths, ClipperLib::pftNonZero), ClipperLib::ctXor) <= 4.0 * united.size() * 8);
    }
}

// Two boxes on a shared wall, one with a slot 0.05 mm wide (narrower than twice the closing's reach)
// that ends 0.01 mm short of the wall. The closing at the seam along the wall never fills the slot,
// nor the end of it that lies within the seam.
void TestLayerCases::aSlotBesideASeamStaysOpen()
{
    const QPolygonF slotted =
        polygonOf({{0, 0}, {5, 0}, {5, 5}, {2.55, 5}, {2.55, 0.01}, {2.5, 0.01}, {2.5, 5}, {0, 5}, {0, 0}});
    const QPolygonF below = polygonOf({{0, -5}, {5, -5}, {5, 0}, {0, 0}, {0, -5}});
    TevkLayerFilter filter;
    filter.pixelSize = int(kPixelUm);
    filter.resolutionX = kResolutionX;
    filter.resolutionY = kResolutionY;
    filter.infill = 10;
    filter.sources = {TevkSliceCutter::Source{1, 1, false}, TevkSliceCutter::Source{2, 2, false}};
    Paths made;
    for (const QPolygonF& polygon : filter.makeLayer({slotted, below}, {}))
        made.push_back(pathOf(polygon, 1000.0));
    QVERIFY2(properCrossing(made).isEmpty(), qPrintable(properCrossing(made)));
    // The two are one part.
    QCOMPARE(int(made.size()), 1);
    const Path slot = pathOf(polygonOf({{2.5, 0.01}, {2.55, 0.01}, {2.55, 5}, {2.5, 5}}), 1000.0);
    const double litInSlot = areaOf(made, Paths{slot}, ClipperLib::ctIntersection);
    QVERIFY2(litInSlot < 1.0, qPrintable(QStringLiteral("%1 µm² lit in the slot").arg(litInSlot)));
}

// A walk that starts on a slanted wall, at the crossing of a face's diagonal half a micrometre off
// the grid: the layer is the triangle whatever point the walk started at, its area exact.
void TestLayerCases::aWalkStartingOnAWallKeepsTheWallStraight()
{
    const QPolygonF fromACorner = polygonOf({{0, -5}, {20, 5}, {0, 5}, {0, -5}});
    const QPolygonF fromTheWall = polygonOf({{0.375, -4.8125}, {20, 5}, {0, 5}, {0, -5}, {0.375, -4.8125}});
    for (const QPolygonF& walk : {fromACorner, fromTheWall}) {
        TevkLayerFilter filter;
        filter.pixelSize = int(kPixelUm);
        filter.resolutionX = kResolutionX;
        filter.resolutionY = kResolutionY;
        filter.infill = 10;
        filter.sources = {TevkSliceCutter::Source{}};
        const QVector<QPolygonF> made = filter.makeLayer({walk}, {});
        QCOMPARE(made.size(), 1);
        QCOMPARE(made[0].size(), 4);
        QVERIFY2(std::fabs(filter.layerArea - 100.0) < 1e-9, qPrintable(QString::number(filter.layerArea, 'g', 12)));
    }
}

TEVK_TEST_MAIN(TestLayerCases)

#include "tst_layer_cases.moc"
