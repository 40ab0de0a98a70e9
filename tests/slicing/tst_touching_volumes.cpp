// Closed bodies that touch along faces, as exporters write them (every body triangulated in its
// own frame, so the two sides of a shared square are split along different diagonals), sliced as
// the slicer slices them: every layer must light the union of the bodies that reach it, in the
// image job's layer pictures and in the outlines a vector job stores, whatever the file kept apart
// as volumes or objects and whether the bodies are one model or several placed on the plate.
// Besides the fixtures of boxes, bodies turned and tilted against the axes and a cylinder sunk into
// a box are written by the test itself, as one STL of shells.
#include "TevkLayerFilter.h"
#include "TevkLayerImage.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkModelRepair.h"
#include "TevkOutlineContacts.h"
#include "TevkOutlineMath.h"
#include "TevkSliceCutter.h"
#include "TevkTestEnv.h"
#include "TevkVectorJobWriter.h"
#include "helper_slice_meshes.h"

#include <polyclipping/clipper.hpp>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMatrix4x4>
#include <QSignalSpy>
#include <QTemporaryDir>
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
// A convex body as triangles, three corners each, counter-clockwise seen from outside, plate mm.
using Triangles = QVector<QVector3D>;
using Solids = QVector<Triangles>;

// One model file placed on the plate: its lowest corner (every fixture starts at the origin)
// moved to offset, optionally mirrored in X about its own middle.
struct Placement
{
    QString file;              // under tests/fixtures/touching, or a path of the test's own
    double dx = 0.0, dy = 0.0; // mm
    bool mirrored = false;
};
using Placements = QVector<Placement>;

// The screen of the checks: 50 µm pixels as TORVU C; the vector job's mapping of the first series
// (the second stores millimetres). The pictures cover each model with a margin.
constexpr int kScreen = 1000;
constexpr float kPixelUm = 50.0f;
constexpr double kThickness = 0.05; // mm
// Pixels that may differ away from every border: the cutter's corners cut where bodies meet, a
// pixel or two, no more. A gap of one pixel along a 10 mm wall is 200.
constexpr int kInsideTolerance = 4;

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
    const QString path = QFileInfo(placement.file).isAbsolute()
                             ? placement.file
                             : QStringLiteral(TEVK_FIXTURES_DIR "/touching/") + placement.file;
    loader.loadModels({path}, loader.makeCancelToken());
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

// A box as twelve triangles: its eight corners moved by `place`; `otherDiagonals` splits every face
// along its other diagonal, as an exporter working in another frame would.
Triangles boxTriangles(const QVector3D& low, const QVector3D& high, const QMatrix4x4& place, bool otherDiagonals)
{
    QVector3D c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = place.map(QVector3D(i & 1 ? high.x() : low.x(), i & 2 ? high.y() : low.y(), i & 4 ? high.z() : low.z()));
    // Each face counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    Triangles t;
    for (const auto& f : faces) {
        if (otherDiagonals)
            t << c[f[0]] << c[f[1]] << c[f[2]] << c[f[0]] << c[f[2]] << c[f[3]];
        else
            t << c[f[0]] << c[f[1]] << c[f[3]] << c[f[1]] << c[f[2]] << c[f[3]];
    }
    return t;
}

// An upright prism of `sides` around a circle: a cylinder as exporters facet it.
Triangles cylinderTriangles(const QPointF& centre, double radius, double z0, double z1, int sides)
{
    Triangles t;
    const auto at = [&](int k, double z) {
        const double a = 2.0 * M_PI * (k % sides) / sides;
        return QVector3D(float(centre.x() + radius * std::cos(a)), float(centre.y() + radius * std::sin(a)), float(z));
    };
    const QVector3D bottom(float(centre.x()), float(centre.y()), float(z0));
    const QVector3D top(float(centre.x()), float(centre.y()), float(z1));
    for (int k = 0; k < sides; ++k) {
        t << at(k, z0) << at(k + 1, z0) << at(k + 1, z1) << at(k, z0) << at(k + 1, z1) << at(k, z1);
        t << bottom << at(k + 1, z0) << at(k, z0) << top << at(k, z1) << at(k + 1, z1);
    }
    return t;
}

// An upright prism over an outline that is counter-clockwise and star-shaped from its first corner,
// its caps fanned from there, each wall split along its own diagonal.
Triangles prismTriangles(const QPolygonF& outline, double z0, double z1)
{
    Triangles t;
    const int n = outline.size();
    const auto at = [&](int k, double z) {
        return QVector3D(float(outline[k % n].x()), float(outline[k % n].y()), float(z));
    };
    for (int k = 0; k < n; ++k)
        t << at(k, z0) << at(k + 1, z0) << at(k + 1, z1) << at(k, z0) << at(k + 1, z1) << at(k, z1);
    for (int k = 1; k + 1 < n; ++k)
        t << at(0, z0) << at(k + 1, z0) << at(k, z0) << at(0, z1) << at(k, z1) << at(k + 1, z1);
    return t;
}

// Whether the outlines light p by the non-zero rule, as the image job fills a layer.
bool lights(const QVector<QPolygonF>& outlines, const QPointF& p)
{
    int winding = 0;
    for (const QPolygonF& outline : outlines)
        winding += TevkOutlineMath::windingAbout(outline, p);
    return winding != 0;
}

// The solids moved so that their lowest corner is the origin, as load() places a model.
Solids fromOrigin(Solids solids)
{
    QVector3D low(1e30f, 1e30f, 1e30f);
    for (const Triangles& t : solids) {
        for (const QVector3D& v : t) {
            for (int a = 0; a < 3; ++a)
                low[a] = std::min(low[a], v[a]);
        }
    }
    for (Triangles& t : solids) {
        for (QVector3D& v : t)
            v -= low;
    }
    return solids;
}

// The solids as the shells of one binary STL.
bool writeStl(const QString& path, const Solids& solids)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes(80, '\0');
    quint32 count = 0;
    for (const Triangles& t : solids)
        count += quint32(t.size() / 3);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const Triangles& t : solids) {
        for (int i = 0; i + 2 < t.size(); i += 3) {
            float record[12] = {0, 0, 0};
            for (int c = 0; c < 3; ++c) {
                record[3 + 3 * c] = t[i + c].x();
                record[4 + 3 * c] = t[i + c].y();
                record[5 + 3 * c] = t[i + c].z();
            }
            bytes.append(reinterpret_cast<const char*>(record), sizeof record).append(2, '\0');
        }
    }
    return file.write(bytes) == bytes.size();
}

// The section of a convex solid at height z: the hull of its edges' crossings, counter-clockwise.
QPolygonF sectionOf(const Triangles& solid, double z)
{
    std::vector<QPointF> points;
    for (int i = 0; i + 2 < solid.size(); i += 3) {
        for (int e = 0; e < 3; ++e) {
            const QVector3D& a = solid[i + e];
            const QVector3D& b = solid[i + (e + 1) % 3];
            if ((a.z() - z) * (b.z() - z) >= 0)
                continue;
            const double t = (z - a.z()) / (b.z() - a.z());
            points.emplace_back(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y()));
        }
    }
    std::sort(points.begin(), points.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    if (points.size() < 3)
        return {};
    const auto turn = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    std::vector<QPointF> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    QPolygonF section;
    for (std::size_t i = 0; i + 1 < k; ++i)
        section << hull[i];
    return section;
}

QPolygonF rectangle(double x0, double y0, double x1, double y1)
{
    QPolygonF p;
    p << QPointF(x0, y0) << QPointF(x1, y0) << QPointF(x1, y1) << QPointF(x0, y1);
    return p;
}

// Plate mm around the models' middle to screen pixels, as the image job maps a layer.
QVector<QPolygonF> onScreen(const QVector<QPolygonF>& outlines, const QPointF& middle, int screen)
{
    QVector<QPolygonF> moved;
    for (QPolygonF p : outlines) {
        p.translate(-middle);
        moved << p;
    }
    return TevkLayerImage::toScreen(moved, screen, screen, kPixelUm);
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
    // Sections of solids that share a wall meet along it only to the rounding of their corners:
    // each is grown by a few micrometres before the union and the union shrunk by as much more.
    constexpr double kFuse = 3.0;
    ClipperLib::ClipperOffset grow(2.0);
    grow.AddPaths(paths, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths united;
    grow.Execute(united, kFuse);
    ClipperLib::ClipperOffset offset(2.0);
    offset.AddPaths(united, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths eroded;
    offset.Execute(eroded, -shrinkMm * kUnitsPerMm - kFuse);
    QVector<QPolygonF> out;
    for (const ClipperLib::Path& path : eroded) {
        QPolygonF polygon;
        for (const ClipperLib::IntPoint& p : path)
            polygon << QPointF(double(p.X) / kUnitsPerMm, double(p.Y) / kUnitsPerMm);
        out << polygon;
    }
    return out;
}

QImage pictureOf(const QVector<QPolygonF>& screenOutlines, int screen)
{
    return TevkLayerImage::render(screenOutlines, screen, screen);
}

// Lights the pixels whose centres lie inside the outlines by the even-odd rule, with the pixel
// rule of TevkLayerImage::fillWinding: what a reader of the outlines that counts crossings sees.
QImage evenOddPicture(const QVector<QPolygonF>& screenOutlines, int screen)
{
    QImage image(screen, screen, QImage::Format_Grayscale8);
    image.fill(0);
    std::vector<double> xs;
    for (int y = 0; y < screen; ++y) {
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
            const int to = std::min(screen - 1, int(std::ceil(xs[i + 1] - 0.5)) - 1);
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

// Pixels that differ where the expected picture is the same all around them: a gap or a blob
// inside the bodies or beside them, not a pixel of a border rounded the other way.
int differingInside(const QImage& image, const QImage& expected)
{
    int n = 0;
    for (int y = 1; y + 1 < expected.height(); ++y) {
        const uchar* above = expected.constScanLine(y - 1);
        const uchar* row = expected.constScanLine(y);
        const uchar* below = expected.constScanLine(y + 1);
        const uchar* got = image.constScanLine(y);
        for (int x = 1; x + 1 < expected.width(); ++x) {
            const bool lit = row[x] != 0;
            if ((got[x] != 0) == lit)
                continue;
            bool uniform = true;
            for (int d = -1; d <= 1 && uniform; ++d)
                uniform = (above[x + d] != 0) == lit && (row[x + d] != 0) == lit && (below[x + d] != 0) == lit;
            n += uniform;
        }
    }
    return n;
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
    void realGapsBetweenJoinedWallsStayOpen_data();
    void realGapsBetweenJoinedWallsStayOpen();

private:
    // Writes the solids as one STL of shells; the path to place it by.
    QString generated(const QString& name, const Solids& solids);

    QTemporaryDir m_folder;
    QHash<QString, Solids> m_solids; // of each file written, from its lowest corner
};

QString TestTouchingVolumes::generated(const QString& name, const Solids& solids)
{
    const QString path = m_folder.filePath(name);
    m_solids.insert(path, fromOrigin(solids));
    if (!writeStl(path, m_solids.value(path)))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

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

    // Bodies that are not boxes along the axes, each split along its own diagonals: a pair turned
    // about Z, a pair of slabs tilted about two axes, and a cylinder sunk into a box.
    QMatrix4x4 turned;
    turned.rotate(30.0f, 0, 0, 1);
    const QString turnedPair = generated("turned_pair.stl", {boxTriangles({0, 0, 0}, {10, 10, 10}, turned, false),
                                                             boxTriangles({10, 0, 0}, {20, 10, 10}, turned, true)});
    QMatrix4x4 tilted;
    tilted.rotate(20.0f, 0, 1, 0);
    tilted.rotate(12.0f, 1, 0, 0);
    const QString tiltedPair = generated("tilted_pair.stl", {boxTriangles({0, 0, 0}, {10, 10, 4}, tilted, false),
                                                             boxTriangles({10, 0, 0}, {20, 10, 4}, tilted, true)});
    const QString sunkCylinder =
        generated("sunk_cylinder.stl", {boxTriangles({0, 0, 0}, {20, 20, 10}, QMatrix4x4(), false),
                                        cylinderTriangles({20, 10}, 5.0, 0.0, 15.0, 48)});
    for (const double shrink : {0.0, 0.2}) {
        const char* with = shrink > 0 ? ", shrink" : "";
        QTest::addRow("turned pair, one STL%s", with) << Placements{{turnedPair}} << Boxes{} << false << shrink;
        QTest::addRow("tilted pair, one STL%s", with) << Placements{{tiltedPair}} << Boxes{} << false << shrink;
        QTest::addRow("cylinder sunk into a box, one STL%s", with)
            << Placements{{sunkCylinder}} << Boxes{} << false << shrink;
    }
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
    Solids solids;
    for (const Placement& placement : placements) {
        for (Triangles t : m_solids.value(placement.file)) {
            for (QVector3D& v : t) {
                v += QVector3D(float(placement.dx), float(placement.dy), 0.0f);
                top = std::max(top, double(v.z()));
                minX = std::min(minX, double(v.x()));
                maxX = std::max(maxX, double(v.x()));
                minY = std::min(minY, double(v.y()));
                maxY = std::max(maxY, double(v.y()));
            }
            solids << t;
        }
    }
    const QPointF middle((minX + maxX) / 2, (minY + maxY) / 2);
    // The pictures cover the models and 2 mm around them.
    const int screen = 2 * int(std::ceil((std::max(maxX - minX, maxY - minY) + 4.0) * 1000.0 / kPixelUm / 2.0));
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

    QVector<QPolygonF> previousLayer, previousExpected;
    for (int w = 0; w < cut.size(); ++w) {
        const double z = heights[std::size_t(w)];
        QVector<QPolygonF> expectedMm;
        for (const Box& b : boxes) {
            if (b.z0 <= z && z < b.z1)
                expectedMm << rectangle(b.x0, b.y0, b.x1, b.y1);
        }
        for (const Triangles& solid : solids) {
            const QPolygonF section = sectionOf(solid, z);
            if (!section.isEmpty())
                expectedMm << section;
        }
        if (shrinkMm > 0.0)
            expectedMm = erodedUnion(expectedMm, shrinkMm);

        filter.layerZ = z;
        filter.sources = sources.value(w);
        const QVector<QPolygonF> layer = filter.filterLayer(cut[w], 0, 0);
        // Most layers of a box repeat the one below once cleaned: the same pictures.
        if (w > 0 && layer == previousLayer && expectedMm == previousExpected)
            continue;
        previousLayer = layer;
        previousExpected = expectedMm;

        const QImage expected = pictureOf(onScreen(expectedMm, middle, screen), screen);
        const int expectedLit = litPixels(expected);
        const QImage image = pictureOf(onScreen(layer, middle, screen), screen);
        const int wrong = differingPixels(image, expected);
        // Along the border a pixel may round either way (a pixel row along the longer side in all);
        // inside or beside the bodies none may differ, so a gap of one pixel along a wall fails.
        const int inside = differingInside(image, expected);
        QVERIFY2(wrong <= tolerance && inside <= kInsideTolerance,
                 qPrintable(QStringLiteral("layer %1 at %2 mm: %3 px lit, %4 expected, %5 differ, %6 inside")
                                .arg(w + 1)
                                .arg(z, 0, 'f', 3)
                                .arg(litPixels(image))
                                .arg(expectedLit)
                                .arg(wrong)
                                .arg(inside)));

        // What a vector job stores must give the same union to a reader that counts crossings as
        // to one that sums windings.
        // The tip of a tilted body, narrower than both shrinks, lights nothing.
        if (expectedLit == 0)
            continue;
        const QVector<QPolygonF> stored = throughVectorJob(layer);
        QVERIFY(!stored.isEmpty());
        const QImage evenOdd = evenOddPicture(onScreen(stored, middle, screen), screen);
        const int wrongEvenOdd = differingPixels(evenOdd, expected);
        QVERIFY2(wrongEvenOdd <= tolerance && differingInside(evenOdd, expected) <= kInsideTolerance,
                 qPrintable(QStringLiteral("vector job, layer %1 at %2 mm: %3 px differ by the even-odd rule")
                                .arg(w + 1)
                                .arg(z, 0, 'f', 3)
                                .arg(wrongEvenOdd)));
    }
}

void TestTouchingVolumes::realGapsBetweenJoinedWallsStayOpen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QVector<QPointF>>("dark"); // plate mm, from the model's lowest corner
    QTest::addColumn<QVector<QPointF>>("lit");
    QTest::addColumn<double>("shrinkMm");
    QTest::addColumn<int>("joined"); // joined outlines in a layer at least: the walks broke off

    constexpr double kHeight = 2.0;
    // Along a slot between x0 and x1 from y0 to y1, away from its ends: dark across the slot and
    // the shrink on both sides of it, lit beyond. Clipper's 0.01 mm floors a wall by up to that.
    const auto slotProbes = [](double x0, double x1, double y0, double y1, double shrink, QVector<QPointF>& dark,
                               QVector<QPointF>& lit) {
        for (double y = y0 + 0.5; y < y1 - 0.25; y += 0.5) {
            dark << QPointF(x0 + 0.005, y) << QPointF((x0 + x1) / 2, y);
            lit << QPointF(x0 - shrink - 0.03, y) << QPointF(x1 + shrink + 0.03, y);
            if (shrink > 0)
                dark << QPointF(x0 - shrink + 0.02, y) << QPointF(x1 + shrink - 0.03, y);
        }
    };

    // Two bodies that share the face x = 10 from y = 0 to 1 and face each other across a gap above
    // it. B's step at the foot of the gap comes first in the file, so that the first half-edges to
    // claim the shared edge at (10, 1) are B's step and A's wall above it: the walks of both break
    // off at the shared edges and are joined into one outline, which runs up one side of the gap
    // and down the other. The step is narrower than the cutter's tolerance, so the walk cuts the
    // corner from it to the next crossing up A's wall: an upright edge of A at y = 1.2 keeps that
    // corner at the foot.
    for (const double gap : {0.02, 0.03, 0.035}) {
        const QPolygonF a = polygonOf({{0, 0}, {10, 0}, {10, 1}, {10, 1.2}, {10, 10}, {0, 10}});
        const QPolygonF b = polygonOf({{10 + gap, 1}, {10, 1}, {10, 0}, {20, 0}, {20, 10}, {10 + gap, 10}});
        const Triangles bodyB = prismTriangles(b, 0, kHeight);
        const QString file = generated(QStringLiteral("pair_%1.stl").arg(gap),
                                       {bodyB.mid(0, 6), prismTriangles(a, 0, kHeight), bodyB.mid(6)});
        for (const double shrink : {0.0, 0.1}) {
            QVector<QPointF> dark, lit;
            slotProbes(10, 10 + gap, 1, 10, shrink, dark, lit);
            // Where they share the face they are one: no gap of both shrinks opens there.
            if (shrink > 0)
                lit << QPointF(10, 0.5);
            QTest::addRow("two bodies sharing a face at one end, %.3f mm apart above it%s", gap,
                          shrink > 0 ? ", shrink" : "")
                << file << dark << lit << shrink << 1;
        }
    }

    // A U of three shells: a bar and two arms standing on it, which share its corners at their
    // feet, with a slot of 0.03 mm between the arms. The bar's walks close; the arms' break off at
    // the corners they share and are joined.
    {
        const QPolygonF bar = polygonOf({{0, 0}, {10.03, 0}, {10.03, 3}, {5.03, 3}, {5, 3}, {0, 3}});
        const QPolygonF left = polygonOf({{0, 3}, {5, 3}, {5, 10}, {0, 10}});
        const QPolygonF right = polygonOf({{5.03, 3}, {10.03, 3}, {10.03, 10}, {5.03, 10}});
        const QString file =
            generated("u_of_three.stl", {prismTriangles(bar, 0, kHeight), prismTriangles(left, 0, kHeight),
                                         prismTriangles(right, 0, kHeight)});
        for (const double shrink : {0.0, 0.1}) {
            QVector<QPointF> dark, lit;
            slotProbes(5, 5.03, 3, 10, shrink, dark, lit);
            if (shrink > 0)
                lit << QPointF(2.5, 3) << QPointF(7.5, 3);
            QTest::addRow("a U of three shells sharing corners, a 0.03 mm slot%s", shrink > 0 ? ", shrink" : "")
                << file << dark << lit << shrink << 2;
        }
    }
}

// Where the cutter joined the walks of bodies that share edges, their walls may lie up to its
// point tolerance apart near where the walks broke off, and only there: a real gap of a few
// hundredths of a millimetre between such walls elsewhere stays open in every layer, with or
// without a shrink (which widens it by the shrink on both sides), while the walls they share
// are still united.
void TestTouchingVolumes::realGapsBetweenJoinedWallsStayOpen()
{
    QFETCH(QString, file);
    QFETCH(QVector<QPointF>, dark);
    QFETCH(QVector<QPointF>, lit);
    QFETCH(double, shrinkMm);
    QFETCH(int, joined);

    LoadedMesh mesh;
    QVERIFY(load({file}, false, mesh));
    SliceSegment segment;
    segment.upRatio = 1.0;
    segment.thickness = kThickness;
    TevkSliceCutter cutter;
    cutter.setThreadCount(1);
    cutter.setLayers(TevkSliceCutter::layerHeights({segment}, kThickness / 2, 2.0),
                     TevkSliceCutter::slabStarts(kThickness / 2, 2.0));
    TevkSliceCutter::Outlines cut;
    TevkSliceCutter::Sources sources;
    QCOMPARE(cutter.cutMeshes({TevkSliceCutter::Mesh{&mesh.vertices, &mesh.halfEdges, false}}, cut, {}, {}, &sources),
             TevkSliceCutter::Status::Done);
    QCOMPARE(cut.size(), 40);

    TevkLayerFilter filter;
    filter.pixelSize = int(kPixelUm);
    filter.resolutionX = 3840;
    filter.resolutionY = 2400;
    filter.infill = 10;
    filter.pixelShrink = float(shrinkMm);
    for (int w = 0; w < cut.size(); ++w) {
        const QVector<TevkSliceCutter::Source>& from = sources.value(w);
        QVERIFY(std::count_if(from.begin(), from.end(), [](const TevkSliceCutter::Source& s) { return s.joined; }) >=
                joined);
        filter.layerZ = cutter.heights()[std::size_t(w)];
        filter.sources = from;
        const QVector<QPolygonF> layer = filter.filterLayer(cut[w], 0, 0);
        // The walls the bodies share are found.
        QVERIFY(TevkOutlineContacts::find(cut[w], from, TevkOutlineContacts::kContactReachMm,
                                          TevkOutlineContacts::kJoinedWallReachMm, false)
                    .meet);
        for (const QPointF& p : dark)
            QVERIFY2(
                !lights(layer, p),
                qPrintable(
                    QStringLiteral("layer %1: (%2, %3) lit").arg(w + 1).arg(p.x(), 0, 'f', 3).arg(p.y(), 0, 'f', 3)));
        for (const QPointF& p : lit)
            QVERIFY2(
                lights(layer, p),
                qPrintable(
                    QStringLiteral("layer %1: (%2, %3) dark").arg(w + 1).arg(p.x(), 0, 'f', 3).arg(p.y(), 0, 'f', 3)));
    }
}

TEVK_TEST_MAIN(TestTouchingVolumes)
#include "tst_touching_volumes.moc"
