// The union's test that a volume is closed, outward and free of self-intersections before it goes
// to the corefinement: the answers of CGAL's own test (faces that share an edge or a corner cross
// only as CGAL counts it), and while a large body is tested, reports and a cancel that ends it. The
// walk's reports follow its work: each larger than the last, from near the start to the end.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include "TevkTestEnv.h"
#include "TevkVolumeUnion.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

using Surface = TevkVolumeUnion::Surface;
using Result = TevkVolumeUnion::Result;

unsigned int addPoint(Surface& s, double x, double y, double z)
{
    s.points.push_back({x, y, z});
    return unsigned(s.points.size() - 1);
}

// A box of k x k squares on each side, corners on the integer grid 0..k, each square split along
// alternating diagonals.
Surface gridBox(int k)
{
    Surface s;
    std::map<std::array<int, 3>, unsigned int> known;
    auto at = [&](const std::array<int, 3>& q) {
        const auto found = known.emplace(q, unsigned(s.points.size()));
        if (found.second)
            addPoint(s, q[0], q[1], q[2]);
        return found.first->second;
    };
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < k; ++i) {
                for (int j = 0; j < k; ++j) {
                    auto corner = [&](int u, int v) {
                        std::array<int, 3> q;
                        q[std::size_t(a)] = side * k;
                        q[std::size_t(b)] = u;
                        q[std::size_t(c)] = v;
                        return at(q);
                    };
                    const unsigned int p00 = corner(i, j), p10 = corner(i + 1, j), p11 = corner(i + 1, j + 1),
                                       p01 = corner(i, j + 1);
                    std::array<unsigned int, 3> t[2];
                    if ((i + j) % 2)
                        t[0] = {p00, p10, p11}, t[1] = {p00, p11, p01};
                    else
                        t[0] = {p00, p10, p01}, t[1] = {p10, p11, p01};
                    for (auto& f : t) {
                        if (side == 0)
                            std::swap(f[1], f[2]); // facing down the axis
                        s.triangles.push_back(f);
                    }
                }
            }
        }
    }
    return s;
}

// A disc of `rim` points around a centre, 10 mm across and 1 mm thick, its top and bottom fans of
// triangles that meet only at the centre and lie in one plane; every two triangles of a fan touch
// at the centre, so their boxes meet: rim * rim pairs for a few thousand faces.
Surface fanDisc(int rim)
{
    Surface s;
    const double pi = 3.14159265358979323846;
    const unsigned int bottom = addPoint(s, 0, 0, 0), top = addPoint(s, 0, 0, 1);
    for (int i = 0; i < rim; ++i) {
        const double angle = 2 * pi * i / rim;
        addPoint(s, 5 * std::cos(angle), 5 * std::sin(angle), 0);
        addPoint(s, 5 * std::cos(angle), 5 * std::sin(angle), 1);
    }
    for (int i = 0; i < rim; ++i) {
        const unsigned int b0 = 2 + 2 * unsigned(i), t0 = b0 + 1;
        const unsigned int b1 = 2 + 2 * unsigned((i + 1) % rim), t1 = b1 + 1;
        s.triangles.push_back({top, t0, t1});
        s.triangles.push_back({bottom, b1, b0});
        s.triangles.push_back({b0, b1, t1});
        s.triangles.push_back({b0, t1, t0});
    }
    return s;
}

// A unit box whose top is four triangles around its centre point (index 8).
Surface fanTopBox()
{
    Surface s;
    for (int v = 0; v < 8; ++v)
        addPoint(s, v & 1, (v >> 1) & 1, (v >> 2) & 1);
    addPoint(s, 0.5, 0.5, 1);
    s.triangles = {{0, 2, 3}, {0, 3, 1}, {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3}, {0, 4, 6},
                   {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {8, 4, 5}, {8, 5, 7}, {8, 7, 6}, {8, 6, 4}};
    return s;
}

// A pyramid over the unit square, its apex at height h above the square's middle.
Surface pyramid(double h)
{
    Surface s;
    addPoint(s, 0, 0, 0);
    addPoint(s, 1, 0, 0);
    addPoint(s, 1, 1, 0);
    addPoint(s, 0, 1, 0);
    addPoint(s, 0.5, 0.5, h);
    s.triangles = {{0, 2, 1}, {0, 3, 2}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    return s;
}

Surface shifted(Surface s, double dx, double dy, double dz)
{
    for (auto& p : s.points)
        p = {p[0] + dx, p[1] + dy, p[2] + dz};
    return s;
}

Surface joined(const Surface& a, const Surface& b)
{
    Surface s = a;
    const unsigned int base = unsigned(s.points.size());
    s.points.insert(s.points.end(), b.points.begin(), b.points.end());
    for (const auto& t : b.triangles)
        s.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
    return s;
}

// What the union took as a volume before it tested faces itself: CGAL's own tests on the mesh.
bool cgalTakes(const Surface& in)
{
    namespace PMP = CGAL::Polygon_mesh_processing;
    using Mesh = CGAL::Surface_mesh<CGAL::Exact_predicates_exact_constructions_kernel::Point_3>;
    Mesh mesh;
    std::vector<Mesh::Vertex_index> vertices;
    for (const auto& p : in.points)
        vertices.push_back(mesh.add_vertex({p[0], p[1], p[2]}));
    for (const auto& t : in.triangles) {
        if (mesh.add_face(vertices[t[0]], vertices[t[1]], vertices[t[2]]) == Mesh::null_face())
            return false;
    }
    for (Mesh::Vertex_index v : vertices) {
        if (mesh.is_isolated(v))
            mesh.remove_vertex(v);
    }
    mesh.collect_garbage();
    return !mesh.is_empty() && CGAL::is_closed(mesh) && CGAL::is_triangle_mesh(mesh) &&
           !PMP::does_self_intersect(mesh) && PMP::does_bound_a_volume(mesh);
}

// A slab of k x k unit squares on top and bottom, k / 10 high.
Surface slab(int k)
{
    Surface s = gridBox(k);
    for (auto& p : s.points)
        p[2] *= 0.1;
    return s;
}

Surface scaled(Surface s, double factor)
{
    for (auto& p : s.points)
        p = {p[0] * factor, p[1] * factor, p[2] * factor};
    return s;
}

Result uniteAlone(const Surface& s, const TevkVolumeUnion::IsCanceled& isCanceled = {},
                  const TevkVolumeUnion::Progress& progress = {})
{
    Surface out;
    std::vector<unsigned int> united;
    return TevkVolumeUnion::uniteAlong({s}, {{}}, 0, out, united, isCanceled, progress);
}

} // namespace

using Volumes = std::vector<Surface>;
using Neighbours = std::vector<std::vector<unsigned int>>;
Q_DECLARE_METATYPE(Surface)
Q_DECLARE_METATYPE(Volumes)
Q_DECLARE_METATYPE(Neighbours)

class TestVolumeUnion : public QObject
{
    Q_OBJECT
private slots:
    void takesWhatCgalTakes_data();
    void takesWhatCgalTakes();
    void takesWhatCgalTakesOnBentBoxes();
    void reportsWhileTestingALargeBody();
    void cancelEndsTheTestOfALargeBody();
    void reportsFollowTheWork_data();
    void reportsFollowTheWork();
};

void TestVolumeUnion::takesWhatCgalTakes_data()
{
    QTest::addColumn<Surface>("surface");
    QTest::addColumn<bool>("taken");
    QTest::newRow("box") << gridBox(1) << true;
    // Triangles of one plane that touch only at a shared corner, and flat neighbours along an edge.
    QTest::newRow("box with a fan of four on top") << fanTopBox() << true;
    QTest::newRow("pyramid with its apex a hair above its base") << pyramid(1e-9) << true;
    // Each side folds over its edge onto a base triangle in the base's plane.
    QTest::newRow("pyramid flattened into its base") << pyramid(0) << false;
    {
        // The fan's centre past the top's edge: a fan triangle covers another that shares only the
        // centre with it.
        Surface s = fanTopBox();
        s.points[8] = {1.5, 0.5, 1};
        QTest::newRow("box with its fan's centre moved past an edge") << s << false;
    }
    {
        Surface s = fanTopBox();
        s.points[8] = {0.5, 0.5, -0.5};
        QTest::newRow("box with its fan's centre pulled through its bottom") << s << false;
    }
    {
        // A triangle without area along a top edge; its two neighbours on the top use its middle.
        Surface s = pyramid(1);
        const unsigned int middle = addPoint(s, 0.5, 0, 0);
        s.triangles[2] = {0, middle, 4};
        s.triangles.push_back({middle, 1, 4});
        s.triangles[0] = {0, 2, middle};
        s.triangles.push_back({middle, 2, 1});
        QTest::newRow("pyramid with a split edge (closed, no face without area)") << s << true;
        s.triangles.pop_back();
        s.triangles[0] = {0, 2, 1};
        s.triangles.push_back({0, 1, middle});
        QTest::newRow("pyramid with a face without area along an edge") << s << false;
    }
    QTest::newRow("two boxes apart") << joined(gridBox(1), shifted(gridBox(1), 2, 0, 0)) << true;
    // Each box has points of its own: the corners that meet are not shared, so the faces cross.
    QTest::newRow("two boxes touching at a corner") << joined(gridBox(1), shifted(gridBox(1), 1, 1, 1)) << false;
    QTest::newRow("two boxes overlapping") << joined(gridBox(2), shifted(gridBox(2), 1, 1, 1)) << false;
    // Large enough that helper threads test most pairs.
    QTest::newRow("disc of 2,400 faces") << fanDisc(600) << true;
    {
        Surface s = fanDisc(600);
        s.points[3] = {0, 0, -0.5}; // a top rim point through the bottom fan
        QTest::newRow("disc of 2,400 faces, a rim point pulled through its bottom") << s << false;
    }
}

void TestVolumeUnion::takesWhatCgalTakes()
{
    QFETCH(Surface, surface);
    QFETCH(bool, taken);
    QCOMPARE(cgalTakes(surface), taken); // the case is what its name says
    QCOMPARE(uniteAlone(surface), taken ? Result::United : Result::Failed);
}

// Boxes on the integer grid with one to three points moved to other grid points or half-way
// between them: folds, faces through faces, corners on edges and in faces, faces in one plane,
// faces without area. Each is taken exactly when CGAL's tests take it.
void TestVolumeUnion::takesWhatCgalTakesOnBentBoxes()
{
    std::mt19937 random(7);
    int taken = 0, refused = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const int k = 1 + int(random() % 3);
        Surface s = gridBox(k);
        const int moves = 1 + int(random() % 3);
        for (int m = 0; m < moves; ++m) {
            auto& p = s.points[random() % s.points.size()];
            if (random() % 4 == 0) {
                p[random() % 3] = double(int(random() % unsigned(k + 3)) - 1);
            } else {
                for (double& c : p)
                    c = double(int(random() % unsigned(2 * k + 3)) - 1) / 2;
            }
        }
        const bool expected = cgalTakes(s);
        (expected ? taken : refused) += 1;
        QVERIFY2(uniteAlone(s) == (expected ? Result::United : Result::Failed), qPrintable(QString::number(trial)));
    }
    // Both answers come up often enough to mean something.
    QVERIFY2(taken > 200 && refused > 200, qPrintable(QString("%1 taken, %2 refused").arg(taken).arg(refused)));
}

// About 8 batches of pairs to test, on a body of fewer than 1,024 points: after the test, the union
// polls only once while it writes its result out.
void TestVolumeUnion::reportsWhileTestingALargeBody()
{
    int reports = 0;
    QCOMPARE(uniteAlone(fanDisc(400), {}, [&reports](float) { ++reports; }), Result::United);
    QVERIFY2(reports >= 3, qPrintable(QString::number(reports)));
}

// Cancel pressed at the first report, which comes while the body is checked: the check looks at the
// flag once more and ends the union there, without another report.
void TestVolumeUnion::cancelEndsTheTestOfALargeBody()
{
    bool canceled = false;
    int pollsAfter = 0, reportsAfter = 0;
    const Result result = uniteAlone(
        fanDisc(400),
        [&] {
            pollsAfter += canceled ? 1 : 0;
            return canceled;
        },
        [&](float) {
            reportsAfter += canceled ? 1 : 0;
            canceled = true;
        });
    QCOMPARE(result, Result::Canceled);
    QCOMPARE(pollsAfter, 1);
    QCOMPARE(reportsAfter, 0);
}

void TestVolumeUnion::reportsFollowTheWork_data()
{
    QTest::addColumn<Volumes>("volumes"); // the walk starts at the first
    QTest::addColumn<Neighbours>("neighbours");
    {
        // Most of the walk is one corefinement of the slab with all the cubes, which took the
        // fraction the walk had reached before it and reported that until it ended.
        Volumes volumes{slab(40)};
        Neighbours neighbours(1);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                neighbours[0].push_back(unsigned(volumes.size()));
                neighbours.push_back({0});
                volumes.push_back(shifted(scaled(gridBox(1), 0.7), 2 + 10 * i, 2 + 10 * j, 4 - 0.14));
            }
        }
        QTest::newRow("slab of 19,200 faces with 16 cubes sunk into it") << volumes << neighbours;
    }
    {
        // Each box goes in on a pass of its own, more than the walk expects at its start.
        Volumes volumes;
        Neighbours neighbours(6);
        for (int i = 0; i < 6; ++i) {
            volumes.push_back(shifted(gridBox(4), 3 * i, 0.3 * i, 0.2 * i));
            if (i > 0) {
                neighbours[std::size_t(i)].push_back(unsigned(i - 1));
                neighbours[std::size_t(i - 1)].push_back(unsigned(i));
            }
        }
        QTest::newRow("chain of six boxes, each overlapping the next") << volumes << neighbours;
    }
    QTest::newRow("one large body") << Volumes{gridBox(40)} << Neighbours(1);
}

void TestVolumeUnion::reportsFollowTheWork()
{
    QFETCH(Volumes, volumes);
    QFETCH(Neighbours, neighbours);
    QVector<float> reports;
    Surface out;
    std::vector<unsigned int> united;
    QCOMPARE(
        TevkVolumeUnion::uniteAlong(volumes, neighbours, 0, out, united, {}, [&reports](float f) { reports << f; }),
        Result::United);
    QCOMPARE(united.size(), volumes.size());
    QVERIFY2(reports.size() >= 5, qPrintable(QString::number(reports.size())));
    float last = 0;
    for (int i = 0; i < reports.size(); ++i) {
        const QString where =
            QString("report %1 of %2: %3 after %4").arg(i).arg(reports.size()).arg(reports[i]).arg(last);
        QVERIFY2(reports[i] > last, qPrintable(where));
        // No step of the walk goes by unreported: a tenth of it at most between two reports.
        QVERIFY2(reports[i] - last <= 0.1f, qPrintable(where));
        last = reports[i];
    }
    QCOMPARE(reports.last(), 1.0f);
}

TEVK_TEST_MAIN(TestVolumeUnion)
#include "tst_volume_union.moc"
