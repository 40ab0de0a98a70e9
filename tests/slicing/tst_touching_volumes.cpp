// Closed bodies that touch along faces, as exporters write them (every body triangulated in its
// own frame, so the two sides of a shared square are split along different diagonals), sliced as
// the slicer slices them: every layer must light the union of the bodies that reach it, in the
// image job's layer pictures and in the outlines a vector job stores, whatever the file kept apart
// as volumes or objects and whether the bodies are one model or several placed on the plate.
#include "TevkLayerFilter.h"
#include "TevkLayerImage.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkModelRepair.h"
#include "TevkSliceCutter.h"
#include "TevkTestEnv.h"
#include "TevkVectorJobWriter.h"

#include <polyclipping/clipper.hpp>

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Box
{
    double x0, y0, z0, x1, y1, z1; // mm
};
using Boxes = QVector<Box>;

// One model file placed on the plate: its lowest corner (every fixture starts at the origin)
// moved to offset, optionally mirrored in X about its own middle.
struct Placement
{
    QString file;              // under tests/fixtures/touching
    double dx = 0.0, dy = 0.0; // mm
    bool mirrored = false;
};
using Placements = QVector<Placement>;

// The screen of the checks: 50 µm pixels as TORVU C, large enough for every model here.
constexpr int kScreen = 1000;
constexpr float kPixelUm = 50.0f;
constexpr double kThickness = 0.05; // mm

struct LoadedMesh
{
    QVector<QVector3D> vertices;
    std::vector<HalfEdge> halfEdges;
    bool mirrored = false;
};

// Loads one file through the model loader (importer, weld, half-edges), with `repair` runs the
// repair task on it as the window offers to when the model is not closed, and puts its vertices
// in plate coordinates as the placement says.
bool load(const Placement& placement, bool repair, LoadedMesh& out)
{
    TevkModelLoader loader;
    QSignalSpy loaded(&loader, &TevkModelLoader::loadModelFinished);
    loader.loadModels({QStringLiteral(TEVK_FIXTURES_DIR "/touching/") + placement.file}, loader.makeCancelToken());
    if (loaded.count() != 1)
        return false;
    const auto items = loaded.first().first().value<TevkModelLoader::ModelInfo>();
    if (items.size() != 1 || !items.first().loaded || !items.first().instance)
        return false;
    if (repair && !items.first().closed) {
        TevkModelRepair task;
        QSignalSpy repaired(&task, &TevkModelRepair::repairFinished);
        TevkModelRepair::ModelInfo request;
        request.items = items;
        task.setModelInstance(request);
        task.repair();
        if (repaired.count() != 1)
            return false;
    }
    auto* record = dynamic_cast<TevkModelData*>(items.first().instance->getChild(0).data());
    if (!record || !record->getVertexArray() || !record->getHalfEdgeArray())
        return false;
    out.vertices = *record->getVertexArray();
    out.halfEdges = *record->getHalfEdgeArray();
    QVector3D low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
    for (const QVector3D& v : out.vertices) {
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], v[a]);
            high[a] = std::max(high[a], v[a]);
        }
    }
    for (QVector3D& v : out.vertices) {
        v -= low;
        if (placement.mirrored)
            v.setX(high.x() - low.x() - v.x());
        v += QVector3D(float(placement.dx), float(placement.dy), 0.0f);
    }
    out.mirrored = placement.mirrored;
    return true;
}

QPolygonF rectangle(double x0, double y0, double x1, double y1)
{
    QPolygonF p;
    p << QPointF(x0, y0) << QPointF(x1, y0) << QPointF(x1, y1) << QPointF(x0, y1);
    return p;
}

// Plate mm around the models' middle to screen pixels, as the image job maps a layer.
QVector<QPolygonF> onScreen(const QVector<QPolygonF>& outlines, const QPointF& middle)
{
    QVector<QPolygonF> moved;
    for (QPolygonF p : outlines) {
        p.translate(-middle);
        moved << p;
    }
    return TevkLayerImage::toScreen(moved, kScreen, kScreen, kPixelUm);
}

// The union of the rectangles moved inward by shrinkMm with mitred corners, which for walls
// parallel to the axes is the set of points whose square of half-side shrinkMm lies inside it.
QVector<QPolygonF> erodedUnion(const QVector<QPolygonF>& rectangles, double shrinkMm)
{
    constexpr double kUnitsPerMm = 1000.0;
    ClipperLib::Paths paths;
    for (const QPolygonF& r : rectangles) {
        ClipperLib::Path path;
        for (const QPointF& p : r)
            path.emplace_back(ClipperLib::cInt(std::llround(p.x() * kUnitsPerMm)),
                              ClipperLib::cInt(std::llround(p.y() * kUnitsPerMm)));
        paths.push_back(path);
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths united;
    clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    ClipperLib::ClipperOffset offset(2.0);
    offset.AddPaths(united, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths eroded;
    offset.Execute(eroded, -shrinkMm * kUnitsPerMm);
    QVector<QPolygonF> out;
    for (const ClipperLib::Path& path : eroded) {
        QPolygonF polygon;
        for (const ClipperLib::IntPoint& p : path)
            polygon << QPointF(double(p.X) / kUnitsPerMm, double(p.Y) / kUnitsPerMm);
        out << polygon;
    }
    return out;
}

QImage pictureOf(const QVector<QPolygonF>& screenOutlines)
{
    return TevkLayerImage::render(screenOutlines, kScreen, kScreen);
}

// Lights the pixels whose centres lie inside the outlines by the even-odd rule, with the pixel
// rule of TevkLayerImage::fillWinding: what a reader of the outlines that counts crossings sees.
QImage evenOddPicture(const QVector<QPolygonF>& screenOutlines)
{
    QImage image(kScreen, kScreen, QImage::Format_Grayscale8);
    image.fill(0);
    std::vector<double> xs;
    for (int y = 0; y < kScreen; ++y) {
        const double c = y + 0.5;
        xs.clear();
        for (const QPolygonF& p : screenOutlines) {
            for (int i = 0; i < p.size(); ++i) {
                const QPointF a = p[i], b = p[(i + 1) % p.size()];
                if ((a.y() <= c) == (b.y() <= c))
                    continue;
                xs.push_back(a.x() + (c - a.y()) * (b.x() - a.x()) / (b.y() - a.y()));
            }
        }
        std::sort(xs.begin(), xs.end());
        uchar* row = image.scanLine(y);
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const int from = std::max(0, int(std::ceil(xs[i] - 0.5)));
            const int to = std::min(kScreen - 1, int(std::ceil(xs[i + 1] - 0.5)) - 1);
            if (from <= to)
                std::memset(row + from, 255, std::size_t(to - from + 1));
        }
    }
    return image;
}

int litPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            lit += row[x] != 0;
    }
    return lit;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            n += (ra[x] != 0) != (rb[x] != 0);
    }
    return n;
}

// The outlines as a second-series vector job stores them (whole micrometres), read back.
QVector<QPolygonF> throughVectorJob(const QVector<QPolygonF>& outlines)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    TevkVectorJobWriter writer(sink, TevkVectorJobWriter::Series::Two, kScreen, kScreen, kPixelUm);
    const QByteArray bytes = writer.polygonList(outlines, 1);
    QVector<QPolygonF> read;
    const auto word = [&bytes](int at) {
        return qint32(quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 |
                      quint32(uchar(bytes[at + 2])) << 8 | quint32(uchar(bytes[at + 3])));
    };
    for (int at = 0; at + 4 <= bytes.size(); at += 4) {
        if (bytes.mid(at, 4) == QByteArray::fromHex("EFFFFFFF")) {
            read.append(QPolygonF());
            continue;
        }
        if (read.isEmpty() || at + 8 > bytes.size())
            return {}; // not what the writer writes
        read.last().append(QPointF(word(at) / 1000.0, word(at + 4) / 1000.0));
        at += 4;
    }
    return read;
}

} // namespace

Q_DECLARE_METATYPE(Boxes)
Q_DECLARE_METATYPE(Placements)

class TestTouchingVolumes : public QObject
{
    Q_OBJECT
private slots:
    void everyLayerIsTheUnion_data();
    void everyLayerIsTheUnion();
};

void TestTouchingVolumes::everyLayerIsTheUnion_data()
{
    QTest::addColumn<Placements>("placements");
    QTest::addColumn<Boxes>("boxes");     // the union, plate mm
    QTest::addColumn<bool>("repair");     // the repair task runs first on a model that is not closed
    QTest::addColumn<double>("shrinkMm"); // the resin's pixel shrink

    const auto cube = [](double x, double y, double z) { return Box{x, y, z, x + 10, y + 10, z + 10}; };
    const Boxes xPair{cube(0, 0, 0), cube(10, 0, 0)};
    const Boxes ell{cube(0, 0, 0), cube(10, 0, 0), cube(0, 10, 0)};
    const Boxes quadrants{cube(0, 0, 0), cube(10, 0, 0), cube(0, 10, 0), cube(10, 10, 0)};
    Boxes eight;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                eight << cube(10 * i, 10 * j, 10 * k);
    const Boxes column{cube(0, 0, 0), cube(0, 0, 10)};

    // One model: the bodies as volumes of one AMF object, as 3MF objects, or one STL of shells.
    QTest::newRow("side by side in x, volumes") << Placements{{"x_pair_volumes.amf"}} << xPair << false << 0.0;
    QTest::newRow("side by side in y, volumes with own vertices")
        << Placements{{"y_pair_volumes_own_vertices.amf"}} << Boxes{cube(0, 0, 0), cube(0, 10, 0)} << false << 0.0;
    QTest::newRow("stacked, volumes") << Placements{{"stacked_volumes.amf"}} << column << false << 0.0;
    QTest::newRow("L, volumes") << Placements{{"ell_volumes.amf"}} << ell << false << 0.0;
    QTest::newRow("L, one STL") << Placements{{"ell.stl"}} << ell << false << 0.0;
    QTest::newRow("quadrants, volumes") << Placements{{"quadrants_volumes.amf"}} << quadrants << false << 0.0;
    QTest::newRow("quadrants, AMF objects") << Placements{{"quadrants_objects.amf"}} << quadrants << false << 0.0;
    QTest::newRow("quadrants, 3MF objects") << Placements{{"quadrants_objects.3mf"}} << quadrants << false << 0.0;
    QTest::newRow("side by side, AMF objects") << Placements{{"x_pair_objects.amf"}} << xPair << false << 0.0;
    QTest::newRow("cube of eight, volumes") << Placements{{"eight_volumes.amf"}} << eight << false << 0.0;
    QTest::newRow("beside a half-height box, volumes")
        << Placements{{"half_height_volumes.amf"}} << Boxes{cube(0, 0, 0), Box{10, 0, 0, 20, 10, 5}} << false << 0.0;
    QTest::newRow("on part of a face, volumes") << Placements{{"part_of_a_face_volumes.amf"}}
                                                << Boxes{cube(0, 0, 0), Box{10, 2.5, 0, 15, 7.5, 5}} << false << 0.0;
    QTest::newRow("on part of a face, 3MF objects")
        << Placements{{"part_of_a_face_objects.3mf"}} << Boxes{cube(0, 0, 0), Box{10, 2.5, 0, 15, 7.5, 5}} << false
        << 0.0;
    QTest::newRow("overlapping, volumes")
        << Placements{{"overlapping_volumes.amf"}} << Boxes{cube(0, 0, 0), cube(5, 5, 0)} << false << 0.0;

    // Separate models placed touching or overlapping on the plate.
    QTest::newRow("two models side by side") << Placements{{"stacked_volumes.amf"}, {"stacked_volumes.amf", 10, 0}}
                                             << Boxes{column + Boxes{cube(10, 0, 0), cube(10, 0, 10)}} << false << 0.0;
    QTest::newRow("two models of two volumes each, touching")
        << Placements{{"x_pair_volumes.amf"}, {"x_pair_volumes.amf", 0, 10}}
        << Boxes{xPair + Boxes{cube(0, 10, 0), cube(10, 10, 0)}} << false << 0.0;
    QTest::newRow("a mirrored model touching")
        << Placements{{"ell_volumes.amf"}, {"ell_volumes.amf", 20, 0, true}}
        << Boxes{ell + Boxes{cube(20, 0, 0), cube(30, 0, 0), cube(30, 10, 0)}} << false << 0.0;
    QTest::newRow("two models overlapping") << Placements{{"x_pair_volumes.amf"}, {"x_pair_volumes.amf", 5, 5}}
                                            << Boxes{xPair + Boxes{cube(5, 5, 0), cube(15, 5, 0)}} << false << 0.0;

    // After the repair, which joins touching closed bodies into one shell.
    QTest::newRow("side by side in x, repaired") << Placements{{"x_pair_volumes.amf"}} << xPair << true << 0.0;
    QTest::newRow("L, one STL, repaired") << Placements{{"ell.stl"}} << ell << true << 0.0;
    QTest::newRow("quadrants, volumes, repaired") << Placements{{"quadrants_volumes.amf"}} << quadrants << true << 0.0;
    QTest::newRow("quadrants, 3MF objects, repaired")
        << Placements{{"quadrants_objects.3mf"}} << quadrants << true << 0.0;
    QTest::newRow("cube of eight, repaired") << Placements{{"eight_volumes.amf"}} << eight << true << 0.0;
    QTest::newRow("on part of a face, repaired") << Placements{{"part_of_a_face_volumes.amf"}}
                                                 << Boxes{cube(0, 0, 0), Box{10, 2.5, 0, 15, 7.5, 5}} << true << 0.0;
    QTest::newRow("overlapping, repaired")
        << Placements{{"overlapping_volumes.amf"}} << Boxes{cube(0, 0, 0), cube(5, 5, 0)} << true << 0.0;

    // With a pixel shrink the layer is the union moved inward: no gap opens along a wall that
    // bodies or models share. 0.2 mm is four pixels, so a gap of both sides' shrink along one
    // 10 mm wall is 1,600 px, well past the tolerance of a pixel row.
    QTest::newRow("side by side in x, volumes, shrink") << Placements{{"x_pair_volumes.amf"}} << xPair << false << 0.2;
    QTest::newRow("side by side in y, volumes with own vertices, shrink")
        << Placements{{"y_pair_volumes_own_vertices.amf"}} << Boxes{cube(0, 0, 0), cube(0, 10, 0)} << false << 0.2;
    QTest::newRow("L, one STL, shrink") << Placements{{"ell.stl"}} << ell << false << 0.2;
    QTest::newRow("quadrants, 3MF objects, shrink")
        << Placements{{"quadrants_objects.3mf"}} << quadrants << false << 0.2;
    QTest::newRow("cube of eight, volumes, shrink") << Placements{{"eight_volumes.amf"}} << eight << false << 0.2;
    QTest::newRow("on part of a face, volumes, shrink")
        << Placements{{"part_of_a_face_volumes.amf"}} << Boxes{cube(0, 0, 0), Box{10, 2.5, 0, 15, 7.5, 5}} << false
        << 0.2;
    QTest::newRow("two models of two volumes each, touching, shrink")
        << Placements{{"x_pair_volumes.amf"}, {"x_pair_volumes.amf", 0, 10}}
        << Boxes{xPair + Boxes{cube(0, 10, 0), cube(10, 10, 0)}} << false << 0.2;
    QTest::newRow("a mirrored model touching, shrink")
        << Placements{{"ell_volumes.amf"}, {"ell_volumes.amf", 20, 0, true}}
        << Boxes{ell + Boxes{cube(20, 0, 0), cube(30, 0, 0), cube(30, 10, 0)}} << false << 0.2;
    QTest::newRow("two models overlapping, shrink")
        << Placements{{"x_pair_volumes.amf"}, {"x_pair_volumes.amf", 5, 5}}
        << Boxes{xPair + Boxes{cube(5, 5, 0), cube(15, 5, 0)}} << false << 0.2;
}

void TestTouchingVolumes::everyLayerIsTheUnion()
{
    QFETCH(Placements, placements);
    QFETCH(Boxes, boxes);
    QFETCH(bool, repair);
    QFETCH(double, shrinkMm);

    std::vector<LoadedMesh> meshes(std::size_t(placements.size()));
    for (int i = 0; i < placements.size(); ++i)
        QVERIFY2(load(placements[i], repair, meshes[std::size_t(i)]), qPrintable(placements[i].file));
    QVector<TevkSliceCutter::Mesh> views;
    for (const LoadedMesh& m : meshes)
        views.append(TevkSliceCutter::Mesh{&m.vertices, &m.halfEdges, m.mirrored});

    double top = 0.0, minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    for (const Box& b : boxes) {
        top = std::max(top, b.z1);
        minX = std::min(minX, b.x0);
        maxX = std::max(maxX, b.x1);
        minY = std::min(minY, b.y0);
        maxY = std::max(maxY, b.y1);
    }
    const QPointF middle((minX + maxX) / 2, (minY + maxY) / 2);
    // A pixel row along the longer side of the whole model.
    const int tolerance = int(std::ceil(std::max(maxX - minX, maxY - minY) * 1000.0 / kPixelUm));

    // The layers the slicer cuts: one range of 0.05 mm from the plate up, each cut at its middle.
    SliceSegment segment;
    segment.upRatio = 1.0;
    segment.thickness = kThickness;
    TevkSliceCutter cutter;
    cutter.setThreadCount(1);
    cutter.setLayers(TevkSliceCutter::layerHeights({segment}, kThickness / 2, top),
                     TevkSliceCutter::slabStarts(kThickness / 2, top));
    TevkSliceCutter::Outlines cut;
    TevkSliceCutter::Sources sources;
    QCOMPARE(cutter.cutMeshes(views, cut, {}, {}, &sources), TevkSliceCutter::Status::Done);
    const std::vector<double>& heights = cutter.heights();
    QCOMPARE(cut.size(), int(heights.size()));
    QVERIFY(heights.size() > 10);

    // The layer filter as the slicer runs it on a solid layer of a TORVU C, with the cutter's word
    // on which outlines may touch.
    TevkLayerFilter filter;
    filter.pixelSize = int(kPixelUm);
    filter.resolutionX = 3840;
    filter.resolutionY = 2400;
    filter.infill = 10;
    filter.pixelShrink = float(shrinkMm);

    for (int w = 0; w < cut.size(); ++w) {
        const double z = heights[std::size_t(w)];
        QVector<QPolygonF> expectedMm;
        for (const Box& b : boxes) {
            if (b.z0 <= z && z < b.z1)
                expectedMm << rectangle(b.x0, b.y0, b.x1, b.y1);
        }
        if (shrinkMm > 0.0)
            expectedMm = erodedUnion(expectedMm, shrinkMm);
        const QImage expected = pictureOf(onScreen(expectedMm, middle));
        const int expectedLit = litPixels(expected);
        QVERIFY(expectedLit > 0);

        filter.layerZ = z;
        filter.sources = sources.value(w);
        const QVector<QPolygonF> layer = filter.filterLayer(cut[w], 0, 0);
        const QImage image = pictureOf(onScreen(layer, middle));
        const int wrong = differingPixels(image, expected);
        QVERIFY2(wrong <= tolerance, qPrintable(QStringLiteral("layer %1 at %2 mm: %3 px lit, %4 expected, %5 differ")
                                                    .arg(w + 1)
                                                    .arg(z, 0, 'f', 3)
                                                    .arg(litPixels(image))
                                                    .arg(expectedLit)
                                                    .arg(wrong)));

        // What a vector job stores must give the same union to a reader that counts crossings as
        // to one that sums windings.
        const QVector<QPolygonF> stored = throughVectorJob(layer);
        QVERIFY(!stored.isEmpty());
        const int wrongEvenOdd = differingPixels(evenOddPicture(onScreen(stored, middle)), expected);
        QVERIFY2(wrongEvenOdd <= tolerance,
                 qPrintable(QStringLiteral("vector job, layer %1 at %2 mm: %3 px differ by the even-odd rule")
                                .arg(w + 1)
                                .arg(z, 0, 'f', 3)
                                .arg(wrongEvenOdd)));
    }
}

TEVK_TEST_MAIN(TestTouchingVolumes)
#include "tst_touching_volumes.moc"
