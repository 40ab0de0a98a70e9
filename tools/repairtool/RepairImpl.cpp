// The one translation unit of the tool that sees CGAL: its polygon mesh processing templates are
// slow to compile, so nothing else includes them.
#include "RepairImpl.h"

#include "TevkMessageBox.h"
#include "TevkRepairTool.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/OBJ.h>
#include <CGAL/IO/STL.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_mesh_to_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

namespace PMP = CGAL::Polygon_mesh_processing;

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using Polygon = std::vector<std::size_t>;
using SurfaceMesh = CGAL::Surface_mesh<Point>;

// The file system's own bytes for a path: no normalisation that could name another file.
std::string localBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

// The mesh between steps is a soup of points and polygons; each pass builds a halfedge mesh from
// it for the hole filling and goes back to the soup for the cleaning.
struct RepairImpl::Mesh
{
    // Polygons refer to points by index, so whatever removes or merges points has to renumber the
    // polygons too.
    std::vector<Point> points;
    std::vector<Polygon> polygons;

    void clear()
    {
        points.clear();
        polygons.clear();
    }

    // Faces on an edge that more than two faces share, beyond the first two: a halfedge mesh
    // cannot hold them. Returns how many were removed.
    std::size_t removeNonManifoldFaces()
    {
        // Keyed by the smaller index first, so that both directions of an edge count as one.
        std::map<std::pair<std::size_t, std::size_t>, int> uses;
        std::vector<bool> drop(polygons.size(), false);
        for (std::size_t f = 0; f < polygons.size(); ++f) {
            const Polygon& p = polygons[f];
            bool tooMany = false;
            for (std::size_t i = 0; i < p.size(); ++i) {
                const std::size_t a = p[i], b = p[(i + 1) % p.size()];
                // There is no early exit: a dropped face gives back all its edges below, so all of
                // them must have been counted first. With four faces on one edge the first two
                // stay; the third raises the count to 3 and returns it to 2, and the fourth meets
                // the same test.
                if (++uses[{std::min(a, b), std::max(a, b)}] > 2)
                    tooMany = true;
            }
            if (tooMany) {
                // Give the edges back: a dropped face uses none of them.
                for (std::size_t i = 0; i < p.size(); ++i) {
                    const std::size_t a = p[i], b = p[(i + 1) % p.size()];
                    --uses[{std::min(a, b), std::max(a, b)}];
                }
                drop[f] = true;
            }
        }
        return eraseMarked(drop);
    }

    // Polygons with a repeated corner (left by merging points) or with collinear corners.
    std::size_t removeDegenerateFaces()
    {
        std::vector<bool> drop(polygons.size(), false);
        for (std::size_t f = 0; f < polygons.size(); ++f) {
            const Polygon& p = polygons[f];
            if (p.size() < 3) {
                drop[f] = true;
                continue;
            }
            // Corners are compared by index, not by position. Two points in the same place are
            // found only once the duplicates have been merged into one index, so the merge has to
            // come first.
            for (std::size_t i = 0; i < p.size() && !drop[f]; ++i)
                for (std::size_t j = i + 1; j < p.size(); ++j)
                    if (p[i] == p[j])
                        drop[f] = true;
        }
        return eraseMarked(drop);
    }

    // Looks at the fan of triangles around corner 0 and drops the polygon only if each of them is
    // collinear. The kernel's predicate is exact and has no tolerance, so a very thin triangle
    // stays. A polygon with fewer than three corners never enters the loop and counts as flat.
    std::size_t removeZeroAreaFaces()
    {
        std::vector<bool> drop(polygons.size(), false);
        for (std::size_t f = 0; f < polygons.size(); ++f) {
            const Polygon& p = polygons[f];
            bool flat = true;
            for (std::size_t i = 2; i < p.size() && flat; ++i)
                flat = CGAL::collinear(points[p[0]], points[p[i - 1]], points[p[i]]);
            drop[f] = flat;
        }
        return eraseMarked(drop);
    }

    // Expects one mark per polygon and keeps the order of those that stay. The points are left
    // alone, so some may end up without a polygon.
    std::size_t eraseMarked(const std::vector<bool>& drop)
    {
        std::vector<Polygon> kept;
        kept.reserve(polygons.size());
        for (std::size_t f = 0; f < polygons.size(); ++f)
            if (!drop[f])
                kept.push_back(std::move(polygons[f]));
        const std::size_t removed = polygons.size() - kept.size();
        polygons.swap(kept);
        return removed;
    }

    // A halfedge mesh of the soup: oriented consistently first (points on non-manifold vertices
    // are duplicated there), polygons triangulated.
    bool toSurfaceMesh(SurfaceMesh& mesh)
    {
        mesh.clear();
        // Works on the soup in place, so points and polygons can be changed even when this method
        // then returns false. The ignored result only tells whether points had to be duplicated,
        // which is no failure here.
        PMP::orient_polygon_soup(points, polygons);
        // Building the halfedge mesh requires a soup that passes this check.
        if (!PMP::is_polygon_soup_a_polygon_mesh(polygons))
            return false;
        PMP::polygon_soup_to_polygon_mesh(points, polygons, mesh);
        // Only the mesh is triangulated here; the soup keeps its larger polygons until
        // fromSurfaceMesh replaces them.
        if (!CGAL::is_triangle_mesh(mesh))
            PMP::triangulate_faces(mesh);
        return true;
    }

    void fromSurfaceMesh(const SurfaceMesh& mesh)
    {
        // The conversion appends to what the containers hold, so without this the old soup would
        // stay beside the new one.
        clear();
        PMP::polygon_mesh_to_polygon_soup(mesh, points, polygons);
    }
};

// The soup object lives as long as the worker and is only emptied between files, which is why the
// other methods use m_mesh without a null check.
RepairImpl::RepairImpl(QObject* parent) : QObject(parent), m_mesh(std::make_unique<Mesh>()) {}

// Defined here because the unique_ptr needs the complete Mesh type to delete it, and the header
// only declares that type.
RepairImpl::~RepairImpl() = default;

int RepairImpl::faceCount() const
{
    return int(m_mesh->polygons.size());
}

int RepairImpl::vertexCount() const
{
    return int(m_mesh->points.size());
}

QString RepairImpl::getDir()
{
    return m_dir;
}

QString RepairImpl::outputPathFor(const QString& input)
{
    const QFileInfo info(input);
    // Only the last suffix is replaced: "part.v2.obj" becomes "part.v2_repaired.stl" in the same
    // folder.
    return QDir(info.path()).filePath(info.completeBaseName() + "_repaired.stl");
}

// Files written before a failure stay on disk although they are not reported. An empty list counts
// as success and emits an empty result.
void RepairImpl::onRepairMesh(QStringList filepaths)
{
    QStringList written;
    for (const QString& path : filepaths) {
        QString error;
        const QString output = outputPathFor(path);
        // The chain stops at the first step that fails, so error holds the message of that step
        // and nothing is saved after a failed repair.
        const bool ok = open(path, error, &TevkRepairTool::QCallBack, nullptr) &&
                        repairMesh(error, &TevkRepairTool::QCallBack) &&
                        save(output, error, &TevkRepairTool::QCallBack, nullptr);
        if (!ok) {
            TevkMessageBox::info(nullptr, QPoint(0, 0), QObject::tr("Info"), error, QObject::tr("OK"));
            return;
        }
        written.append(output);
    }
    emit sig_finished(written);
}

bool RepairImpl::open(QString fileName, QString& error, Callback callback, QWidget*)
{
    // A failed load must never leave the previous file's mesh to be saved under this name.
    m_mesh->clear();
    // The callback is called without a check here and in the later steps, so it must not be null.
    callback(0, "Loading...");
    const QFileInfo info(fileName);
    const auto fail = [&](const QString& detail) {
        error = QString("Error encountered while loading file:\"%1\"\nError details: %2")
                    .arg(info.completeBaseName(), detail);
        // A reader that gives up midway may already have stored points, so the soup is emptied
        // again.
        m_mesh->clear();
        return false;
    };
    // Set before the checks below, so getDir also answers the folder of a file that was then
    // refused.
    m_suffix = info.suffix();
    m_dir = info.absolutePath();
    const QString suffix = m_suffix.toUpper();
    const bool stl = suffix == "STL";
    if (!stl && suffix != "OBJ" && suffix != "QOBJ")
        return fail("Unsupported file format");
    if (!info.isFile())
        return fail("Cannot open file");

    const std::string bytes = localBytes(fileName);
    bool read = false;
    if (stl) {
        // Binary mode keeps the platform from translating line-end bytes inside the triangle data.
        std::ifstream in(bytes, std::ios::binary);
        read = in && CGAL::IO::read_STL(in, m_mesh->points, m_mesh->polygons);
    } else {
        std::ifstream in(bytes);
        read = in && CGAL::IO::read_OBJ(in, m_mesh->points, m_mesh->polygons);
    }
    if (!read)
        return fail(stl ? "Not a readable STL file" : "Not a readable OBJ file");
    // The later steps index points with these numbers directly, so a number out of range has to be
    // caught before the first of them.
    for (const Polygon& p : m_mesh->polygons)
        for (std::size_t v : p)
            if (v >= m_mesh->points.size())
                return fail("A face names a vertex the file does not hold");
    // Identical points merged, polygons with repeated corners and isolated points removed.
    PMP::repair_polygon_soup(m_mesh->points, m_mesh->polygons);
    // Tested after the cleaning, so a file whose polygons all vanished in it is refused as well.
    if (m_mesh->polygons.empty())
        return fail("The file holds no faces");
    callback(99, "Done");
    return true;
}

// Needs a soup from a successful open. Each pass fills the holes of the halfedge mesh; all but the
// last then return to the soup, clean it and build the mesh anew, since cleaning can open new
// gaps. Success means that the last pass found no hole below the limit. Larger holes are not
// counted, so a repaired mesh may still be open. On success the soup holds the result for save.
bool RepairImpl::repairMesh(QString& error, Callback callback)
{
    Mesh& soup = *m_mesh;
    const std::size_t nonManifold = soup.removeNonManifoldFaces();
    if (nonManifold > 0)
        qDebug().noquote() << QString("Successfully removed %1 non-manifold faces").arg(nonManifold);

    SurfaceMesh mesh;
    const auto failed = [&] {
        error = QObject::tr("Model repair failed.Please repair it with Autodesk/Netfabb or Materialise/Magics, "
                            "or other third party tools before further processing.");
        return false;
    };
    if (!soup.toSurfaceMesh(mesh))
        return failed();
    // Taken once before the first pass, so the number of new faces logged in each pass is the
    // running difference from here, not the gain of that pass. Cleaning may make it negative,
    // hence the signed types there.
    const std::size_t start = mesh.number_of_faces();

    for (int pass = 1; pass <= kPasses; ++pass) {
        // Reports the share of passes already finished: 0 in the first pass, 30 in the fourth, 90
        // in the tenth.
        callback(int(100.0 * (pass - 1) / kPasses), "Closing Holes");
        // One border halfedge per hole, taken before any hole is filled.
        std::vector<SurfaceMesh::Halfedge_index> holes;
        // Marks whole border loops, so a hole with eight edges is listed once and not eight times.
        std::vector<bool> seen(mesh.number_of_halfedges(), false);
        for (SurfaceMesh::Halfedge_index h : mesh.halfedges()) {
            if (!mesh.is_border(h) || seen[std::size_t(h)])
                continue;
            int edges = 0;
            SurfaceMesh::Halfedge_index walk = h;
            // The next halfedge of a border halfedge lies on the same border, so the walk goes
            // round the hole and ends where it began.
            do {
                seen[std::size_t(walk)] = true;
                ++edges;
                walk = mesh.next(walk);
            } while (walk != h);
            // A hole of 299 edges is filled and one of 300 is left out, which also keeps it from
            // failing the last pass.
            if (edges < kMaxHoleEdges)
                holes.push_back(h);
        }
        // Two triangulations alternate, so a hole one cannot fill may yield to the other.
        const bool delaunay = pass % 2 == 1;
        // Odd passes use the Delaunay search and even ones, the tenth included, do without it. A
        // hole for which no patch is found leaves the mesh as it was and turns up again in the
        // next pass.
        for (SurfaceMesh::Halfedge_index h : holes) {
            std::vector<SurfaceMesh::Face_index> patch;
            PMP::triangulate_hole(mesh, h, std::back_inserter(patch),
                                  CGAL::parameters::use_delaunay_triangulation(delaunay));
        }
        qDebug().noquote() << QString("Closed %1 holes and added %2 new faces")
                                  .arg(holes.size())
                                  .arg(qint64(mesh.number_of_faces()) - qint64(start));

        // Checked before the soup is overwritten, so an inconsistent mesh is not carried into it.
        if (!CGAL::is_valid_polygon_mesh(mesh))
            return failed();
        if (pass == kPasses) {
            soup.fromSurfaceMesh(mesh);
            callback(100, "Done");
            // The list was made before this pass filled anything. A hole closed in pass 9 no
            // longer appears and the repair succeeds; one still found in pass 10 means failure,
            // even if it has just been filled.
            return holes.empty() ? true : failed();
        }

        soup.fromSurfaceMesh(mesh);
        const std::size_t nm = soup.removeNonManifoldFaces();
        if (nm > 0)
            qDebug().noquote() << QString("Successfully removed %1 non-manifold faces").arg(nm);
        // Dropping faces can leave points that nothing refers to; this removes them and renumbers
        // the polygons.
        const std::size_t unreferenced = PMP::remove_isolated_points_in_polygon_soup(soup.points, soup.polygons);
        qDebug().noquote() << QString("Removed %1 unreferenced vertices").arg(unreferenced);
        // This also joins points that the orientation had duplicated; toSurfaceMesh splits them
        // again where the mesh needs it. Merging can give a polygon the same corner twice, so the
        // degenerate faces are removed right after it.
        const std::size_t duplicated = PMP::merge_duplicate_points_in_polygon_soup(soup.points, soup.polygons);
        soup.removeDegenerateFaces();
        qDebug().noquote() << QString("Removed %1 duplicated vertices").arg(duplicated);
        const std::size_t nullFaces = soup.removeZeroAreaFaces();
        qDebug().noquote() << QString("Removed %1 null faces").arg(nullFaces);
        // Comes after the merging of points, as two faces in the same place can be matched only
        // when they share their indices.
        const std::size_t duplicateFaces = PMP::merge_duplicate_polygons_in_polygon_soup(soup.points, soup.polygons);
        qDebug().noquote() << QString("Successfully deleted %1 duplicated faces").arg(duplicateFaces);
        if (!soup.toSurfaceMesh(mesh))
            return failed();
    }
    return failed(); // not reached: the tenth pass decides
}

// Writes the held soup in the format named by the suffix. STL output splits larger polygons into
// triangles, while OBJ output passes them on as they are.
bool RepairImpl::save(QString fileName, QString& error, Callback callback, QWidget*)
{
    const QFileInfo info(fileName);
    const auto fail = [&](const QString& detail) {
        error = QString("Error encountered while exportering file %1:\n%2").arg(info.completeBaseName(), detail);
        return false;
    };
    const QString suffix = info.suffix().toUpper();
    const std::string bytes = localBytes(fileName);
    if (suffix == "STL") {
        // Binary STL: an 80-byte header, the triangle count, then normal, corners and a zero
        // attribute word per triangle, all little-endian.
        std::vector<std::array<Point, 3>> triangles;
        // Fans each polygon around its first corner: corners 0 1 2 3 give the triangles 0 1 2 and
        // 0 2 3, which keep the winding.
        for (const Polygon& p : m_mesh->polygons)
            for (std::size_t i = 2; i < p.size(); ++i)
                triangles.push_back({m_mesh->points[p[0]], m_mesh->points[p[i - 1]], m_mesh->points[p[i]]});
        QByteArray out(80, '\0');
        const QByteArray name("STL generated by TevkRepairTool");
        // Overwrites as many bytes as it inserts, so the header stays 80 bytes long and the count
        // starts where readers expect it.
        out.replace(0, name.size(), name);
        // Shifting puts the lowest byte first on any machine: 258 goes out as 02 01 00 00.
        const auto putU32 = [&out](quint32 v) {
            for (int i = 0; i < 4; ++i)
                out.append(char((v >> (8 * i)) & 0xFF));
        };
        const auto putFloat = [&](double v) {
            const float f = float(v);
            quint32 bitsOf;
            std::memcpy(&bitsOf, &f, 4);
            putU32(bitsOf);
        };
        putU32(quint32(triangles.size()));
        for (const auto& t : triangles) {
            // The normal follows from the winding of the corners. A triangle without area keeps a
            // zero normal instead of being divided by zero.
            Kernel::Vector_3 n = CGAL::cross_product(t[1] - t[0], t[2] - t[0]);
            const double len = std::sqrt(CGAL::to_double(n.squared_length()));
            if (len > 0)
                n = n / len;
            for (int c = 0; c < 3; ++c)
                putFloat(n[c]);
            for (const Point& p : t)
                for (int c = 0; c < 3; ++c)
                    putFloat(p[c]);
            // Completes the 50 bytes of a triangle: twelve floats of 4 bytes and these 2. Two
            // triangles make a file of 80 + 4 + 100 = 184 bytes.
            out.append(2, '\0');
        }
        std::ofstream file(bytes, std::ios::binary | std::ios::trunc);
        // The flush belongs to the test because a full disk may show only when the buffered bytes
        // are really written.
        if (!file || !file.write(out.constData(), out.size()) || !file.flush())
            return fail("Cannot write the file");
    } else if (suffix == "OBJ") {
        std::ofstream file(bytes, std::ios::trunc);
        if (!file || !CGAL::IO::write_OBJ(file, m_mesh->points, m_mesh->polygons) || !file.flush())
            return fail("Cannot write the file");
    } else {
        return fail("Unsupported file format");
    }
    callback(100, "Done");
    return true;
}
