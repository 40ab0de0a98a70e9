// The repair of one mesh (duplicate and flipped triangles, near-edge pairing, hole filling) and
// the repair task around it (items, shared meshes, progress steps, cancel on the worker thread).
#include "TevkGeneratePickColorFunctor.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkManifoldSplit.h"
#include "TevkMeshRepairer.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelRepair.h"
#include "TevkProgressHandler.h"
#include "TevkTestEnv.h"
#include "TevkTouchingUnion.h"
#include "TevkVolumeShells.h"
#include "helper_repair.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QVector2D>
#include <QtMath>
#include <QtTest>
#include <array>
#include <map>
#include <random>
#include <set>
#include <tuple>

using RepairTest::Soup;
Q_DECLARE_METATYPE(RepairTest::Soup)

namespace {

constexpr unsigned int kNoTwin = TevkMeshRepairer::kNoTwin;

QVector3D normalOf(const QVector<QVector3D>& v, const QVector<unsigned int>& idx, int t)
{
    const QVector3D a = v[int(idx[3 * t])], b = v[int(idx[3 * t + 1])], c = v[int(idx[3 * t + 2])];
    return QVector3D::crossProduct(b - a, c - a).normalized();
}

// The triangle's corners turned to start at the smallest index, so that equal cycles compare equal.
std::array<unsigned int, 3> cycleOf(const QVector<unsigned int>& idx, int t)
{
    std::array<unsigned int, 3> v = {idx[3 * t], idx[3 * t + 1], idx[3 * t + 2]};
    std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());
    return v;
}

// A tube of four sides around a square, open at both ends, whose seam is cracked: the last side
// ends on copies of the first side's vertices moved by gap (outward, across the seam).
Soup crackedTube(float gap)
{
    Soup s;
    const QVector3D corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const QVector3D& c : corners)
        s.vertices << c << c + QVector3D(0, 0, 1);
    // Copies of corner 0, moved along -y (away from side 0, which runs along y = 0).
    s.vertices << corners[0] + QVector3D(0, -gap, 0) << corners[0] + QVector3D(0, -gap, 1);
    for (int i = 0; i < 4; ++i) {
        const unsigned int b0 = unsigned(2 * i), t0 = b0 + 1;
        const unsigned int b1 = i == 3 ? 8u : unsigned(2 * (i + 1)), t1 = b1 + 1;
        // Wound so that the sides face outward.
        s.add(b0, b1, t1), s.add(b0, t1, t0);
    }
    return s;
}

bool sameHalfEdges(const std::vector<HalfEdge>& a, const std::vector<HalfEdge>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const HalfEdge& x, const HalfEdge& y) {
        return x.vertex == y.vertex && x.twin == y.twin && x.next == y.next && x.mark == y.mark;
    });
}

bool sameFaces(const std::vector<FacetTri>& a, const std::vector<FacetTri>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const FacetTri& x, const FacetTri& y) { return x.halfEdge == y.halfEdge; });
}

struct Run
{
    RepairTest::Arrays arrays;
    TevkMeshRepairer repairer;
    TevkMeshRepairer::Status status = TevkMeshRepairer::Status::BadMesh;
};

void repairSoup(Run& run, const Soup& soup)
{
    run.arrays = RepairTest::build(soup);
    run.status = run.repairer.repair(run.arrays.mesh());
}

using Bodies = QVector<Soup>;

// The cube with its corner 0 in two vertices of one position, as an unwelded soup may have it:
// the triangles of its face x = 0 use a copy, and two slivers whose corners are that point twice
// bridge the copy to the original, so that the cube stays closed by its indices.
Soup cubeWithSlivers(float size, const QVector3D& origin)
{
    Soup s = RepairTest::cube(size, origin);
    const unsigned int copy = unsigned(s.vertices.size());
    s.vertices << s.vertices[0];
    for (int t = 0; t < s.triangles(); ++t) {
        unsigned int* corners = s.indices.data() + 3 * t;
        if ((corners[0] | corners[1] | corners[2]) % 2 != 0)
            continue; // not on the face x = 0, whose corners are the even ones
        for (int k = 0; k < 3; ++k)
            corners[k] = corners[k] == 0 ? copy : corners[k];
    }
    s.add(2, 0, copy), s.add(0, 4, copy);
    return s;
}

// The bodies as one mesh, as an exporter writes the volumes of one object: over one vertex
// list, where equal positions are one vertex.
Soup joined(const Bodies& bodies)
{
    Soup s;
    std::map<std::array<float, 3>, unsigned int> at;
    for (const Soup& body : bodies) {
        for (unsigned int i : body.indices) {
            const QVector3D p = body.vertices[int(i)];
            const auto found = at.emplace(std::array<float, 3>{p.x(), p.y(), p.z()}, unsigned(s.vertices.size()));
            if (found.second)
                s.vertices << p;
            s.indices << found.first->second;
        }
    }
    return s;
}

Soup moved(Soup s, const QVector3D& by)
{
    for (QVector3D& v : s.vertices)
        v += by;
    return s;
}

// The enclosed volume, positive for outward triangles.
double volumeOf(const QVector<QVector3D>& v, const QVector<unsigned int>& idx)
{
    double sum = 0;
    for (int t = 0; t < idx.size() / 3; ++t) {
        const QVector3D a = v[int(idx[3 * t])], b = v[int(idx[3 * t + 1])], c = v[int(idx[3 * t + 2])];
        sum += double(QVector3D::dotProduct(a, QVector3D::crossProduct(b, c)));
    }
    return sum / 6;
}

// Inside one of the closed bodies: its winding number around p (the solid angles of its
// triangles seen from p, over 4 pi) is 1 inside and 0 outside.
bool insideAny(const Bodies& bodies, const QVector3D& p)
{
    for (const Soup& body : bodies) {
        double angles = 0;
        for (int t = 0; t < body.triangles(); ++t) {
            double a[3][3];
            double length[3];
            for (int k = 0; k < 3; ++k) {
                const QVector3D d = body.vertices[int(body.indices[3 * t + k])] - p;
                a[k][0] = d.x(), a[k][1] = d.y(), a[k][2] = d.z();
                length[k] = std::sqrt(a[k][0] * a[k][0] + a[k][1] * a[k][1] + a[k][2] * a[k][2]);
            }
            auto dot = [&a](int i, int j) { return a[i][0] * a[j][0] + a[i][1] * a[j][1] + a[i][2] * a[j][2]; };
            const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
            angles += 2 * std::atan2(det, length[0] * length[1] * length[2] + dot(0, 1) * length[2] +
                                              dot(1, 2) * length[0] + dot(2, 0) * length[1]);
        }
        if (angles / (4 * M_PI) > 0.5)
            return true;
    }
    return false;
}

// The half-edges that the loader leaves without twin when it builds these triangles: those of
// an edge with no triangle the other way, and all but one of the triangles that run an edge
// the same way.
int loaderOpenEdges(const QVector<QVector3D>& v, const QVector<unsigned int>& idx)
{
    std::vector<HalfEdge> halfEdges;
    bool closed = false;
    TevkHalfEdgeBuilder::build(idx.constData(), idx.size(), unsigned(v.size()), halfEdges, nullptr, closed);
    int open = 0;
    for (const HalfEdge& h : halfEdges)
        open += h.twin == kNoTwin;
    return open;
}

// The bodies with a vertex list each, as separate shells of one STL or the components of a 3MF
// object arrive before welding.
Soup apart(const Bodies& bodies)
{
    Soup s;
    for (const Soup& body : bodies) {
        const unsigned int base = unsigned(s.vertices.size());
        s.vertices += body.vertices;
        for (unsigned int i : body.indices)
            s.indices << base + i;
    }
    return s;
}

// Fails the running test unless the triangles are one closed surface around the union of the
// bodies, as the loader finds them on reopening: no open edge, the union's volume, and no
// triangle with the union on both sides.
void verifyUnionShell(const Bodies& bodies, const QVector<QVector3D>& v, const QVector<unsigned int>& idx,
                      double unionVolume)
{
    QCOMPARE(loaderOpenEdges(v, idx), 0);
    const double volume = volumeOf(v, idx);
    QVERIFY2(qAbs(volume - unionVolume) <= 1e-6 * unionVolume, qPrintable(QString::number(volume, 'g', 10)));
    for (int t = 0; t < idx.size() / 3; ++t) {
        const QVector3D a = v[int(idx[3 * t])], b = v[int(idx[3 * t + 1])], d = v[int(idx[3 * t + 2])];
        const QVector3D centre = (a + b + d) / 3;
        const QVector3D off = 1e-3f * QVector3D::crossProduct(b - a, d - a).normalized();
        QVERIFY2(!(insideAny(bodies, centre + off) && insideAny(bodies, centre - off)),
                 qPrintable(QString("triangle %1 lies inside").arg(t)));
    }
}

QByteArray amfOf(const Bodies& bodies)
{
    // One object, its volumes over one vertex list.
    const Soup all = apart(bodies);
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<amf unit=\"millimeter\"><object id=\"1\"><mesh><vertices>";
    for (const QVector3D& p : all.vertices)
        out += QString("<vertex><coordinates><x>%1</x><y>%2</y><z>%3</z></coordinates></vertex>")
                   .arg(double(p.x()))
                   .arg(double(p.y()))
                   .arg(double(p.z()))
                   .toUtf8();
    out += "</vertices>";
    int base = 0;
    for (const Soup& body : bodies) {
        out += "<volume>";
        for (int t = 0; t < body.triangles(); ++t)
            out += QString("<triangle><v1>%1</v1><v2>%2</v2><v3>%3</v3></triangle>")
                       .arg(base + int(body.indices[3 * t]))
                       .arg(base + int(body.indices[3 * t + 1]))
                       .arg(base + int(body.indices[3 * t + 2]))
                       .toUtf8();
        out += "</volume>";
        base += body.vertices.size();
    }
    return out + "</mesh></object></amf>\n";
}

QByteArray stlOf(const QVector<QVector3D>& v, const QVector<unsigned int>& idx)
{
    QByteArray out(80, ' ');
    QDataStream stream(&out, QIODevice::Append);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << quint32(idx.size() / 3);
    for (int t = 0; t < idx.size() / 3; ++t) {
        const QVector3D n = normalOf(v, idx, t);
        stream << n.x() << n.y() << n.z();
        for (int k = 0; k < 3; ++k) {
            const QVector3D& p = v[int(idx[3 * t + k])];
            stream << p.x() << p.y() << p.z();
        }
        stream << quint16(0);
    }
    return out;
}

TevkModelLoader::ModelInfo load(const QString& path)
{
    TevkModelLoader loader;
    QSignalSpy loaded(&loader, &TevkModelLoader::loadModelFinished);
    loader.loadModels({path}, loader.makeCancelToken());
    if (loaded.count() != 1)
        return {};
    return loaded.first().first().value<TevkModelLoader::ModelInfo>();
}

// Reports every fraction on the thread of the run.
class ProbeHandler : public TevkProgressHandler
{
    Q_OBJECT
public:
    std::function<void(int, float)> onUpdate;
    void update(float fraction) override
    {
        if (onUpdate)
            onUpdate(step, fraction);
        emit reported(step, stepCount, fraction);
    }
signals:
    void reported(int step, int stepCount, float fraction);
};

class TestRepair : public TevkModelRepair
{
public:
    std::function<void(ProbeHandler*)> setUp;

protected:
    TevkProgressHandler* createProgressHandler() override
    {
        auto* handler = new ProbeHandler;
        if (setUp)
            setUp(handler);
        return handler;
    }
};

TevkModelLoader::LoadItem itemOf(const QSharedPointer<TevkModelInstance>& instance, const QString& path)
{
    TevkModelLoader::LoadItem item;
    item.instance = instance;
    item.path = path;
    item.loaded = true;
    return item;
}

// Cubes of 10 mm at the cells given, each written as an exporter writes a body of its own.
using Cell = std::array<int, 3>;
Bodies cubesAt(const QVector<Cell>& cells)
{
    Bodies bodies;
    for (const Cell& c : cells)
        bodies << RepairTest::exportedBox(QVector3D(10, 10, 10), 10.0f * QVector3D(c[0], c[1], c[2]));
    return bodies;
}

QVector<Cell> gridCells(int n)
{
    QVector<Cell> cells;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z)
                cells.push_back({x, y, z});
    return cells;
}

// Cells grown from one through face neighbours at random. Unless edgeContacts, a cell is taken
// only where no two cubes would meet along an edge alone (both cells beside that edge empty):
// the union is no manifold there until the repair parts the two at that edge.
QVector<Cell> voxelCluster(int count, unsigned seed, bool edgeContacts = false)
{
    QVector<Cell> cells{{0, 0, 0}};
    std::mt19937 random(seed);
    auto has = [&cells](int x, int y, int z) { return cells.contains(Cell{x, y, z}); };
    const int steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    while (cells.size() < count) {
        const Cell from = cells[int(random() % unsigned(cells.size()))];
        const int* step = steps[random() % 6];
        const int x = from[0] + step[0], y = from[1] + step[1], z = from[2] + step[2];
        bool edgeOnly = has(x, y, z);
        for (int a = 0; a < 3 && !edgeOnly && !edgeContacts; ++a) {
            for (int s = -1; s <= 1 && !edgeOnly; s += 2) {
                for (int t = -1; t <= 1 && !edgeOnly; t += 2) {
                    int d[3] = {0, 0, 0}, e[3] = {0, 0, 0};
                    d[(a + 1) % 3] = s;
                    e[(a + 2) % 3] = t;
                    edgeOnly = has(x + d[0] + e[0], y + d[1] + e[1], z + d[2] + e[2]) &&
                               !has(x + d[0], y + d[1], z + d[2]) && !has(x + e[0], y + e[1], z + e[2]);
                }
            }
        }
        if (!edgeOnly)
            cells.push_back({x, y, z});
    }
    return cells;
}

// Pairs of cells that meet along an edge alone: diagonal neighbours whose two cells beside
// that edge are empty.
int edgeOnlyContacts(const QVector<Cell>& cells)
{
    int contacts = 0;
    for (int i = 0; i < cells.size(); ++i) {
        for (int j = i + 1; j < cells.size(); ++j) {
            int d[3], differing = 0;
            for (int k = 0; k < 3; ++k) {
                d[k] = cells[j][k] - cells[i][k];
                differing += d[k] != 0;
            }
            if (differing != 2 || std::abs(d[0]) > 1 || std::abs(d[1]) > 1 || std::abs(d[2]) > 1)
                continue;
            Cell beside[2] = {cells[i], cells[i]};
            for (int k = 0, n = 0; k < 3; ++k) {
                if (d[k] != 0)
                    beside[n++][k] += d[k];
            }
            contacts += !cells.contains(beside[0]) && !cells.contains(beside[1]);
        }
    }
    return contacts;
}

template <class T> QVector<T> shuffled(QVector<T> items, unsigned seed)
{
    std::mt19937 random(seed);
    std::shuffle(items.begin(), items.end(), random);
    return items;
}

// The open half-edges the loader finds that do not lie on the segment from a to b.
int openEdgesOff(const QVector<QVector3D>& v, const QVector<unsigned int>& idx, const QVector3D& a, const QVector3D& b)
{
    std::vector<HalfEdge> halfEdges;
    bool closed = false;
    TevkHalfEdgeBuilder::build(idx.constData(), idx.size(), unsigned(v.size()), halfEdges, nullptr, closed);
    auto onSegment = [&](const QVector3D& p) {
        return QVector3D::crossProduct(p - a, b - a).length() < 1e-4f * (b - a).length() &&
               QVector3D::dotProduct(p - a, b - p) >= -1e-6f;
    };
    int off = 0;
    for (std::size_t h = 0; h < halfEdges.size(); ++h) {
        if (halfEdges[h].twin != kNoTwin)
            continue;
        const QVector3D end = v[int(halfEdges[h].vertex)];
        const QVector3D start = v[int(halfEdges[halfEdges[halfEdges[h].next].next].vertex)];
        off += !(onSegment(start) && onSegment(end));
    }
    return off;
}

// The soup turned 30 degrees about z, then 20 about x, each position turned in double and rounded
// to float once: positions equal before are equal after, bit for bit, but the corners of a face
// no longer lie exactly in one plane.
Soup turned(Soup s)
{
    const double cz = std::cos(M_PI / 6), sz = std::sin(M_PI / 6), cx = std::cos(M_PI / 9), sx = std::sin(M_PI / 9);
    for (QVector3D& p : s.vertices) {
        const double x = p.x(), y = p.y(), z = p.z();
        const double x1 = cz * x - sz * y, y1 = sz * x + cz * y;
        p = QVector3D(float(x1), float(cx * y1 - sx * z), float(sx * y1 + cx * z));
    }
    return s;
}

Bodies turnedAll(const Bodies& bodies)
{
    Bodies out;
    for (const Soup& body : bodies)
        out << turned(body);
    return out;
}

// The enclosed volume in double, from the float positions as they are.
double exactVolumeOf(const QVector<QVector3D>& v, const QVector<unsigned int>& idx)
{
    double sum = 0;
    for (int t = 0; t < idx.size() / 3; ++t) {
        const QVector3D a = v[int(idx[3 * t])], b = v[int(idx[3 * t + 1])], c = v[int(idx[3 * t + 2])];
        sum += double(a.x()) * (double(b.y()) * c.z() - double(b.z()) * c.y()) -
               double(a.y()) * (double(b.x()) * c.z() - double(b.z()) * c.x()) +
               double(a.z()) * (double(b.x()) * c.y() - double(b.y()) * c.x());
    }
    return sum / 6;
}

// A closed slab of side x side x height mm over a grid of n x n squares on its top and bottom
// (4 n^2 + 8 n triangles), its low corner at the origin.
Soup slab(int n, float side, float height)
{
    Soup s;
    auto at = [&](int i) { return side * float(i) / float(n); };
    for (float z : {0.0f, height}) {
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i)
                s.vertices << QVector3D(at(i), at(j), z);
        }
    }
    const unsigned int layer = unsigned((n + 1) * (n + 1));
    auto id = [n](int i, int j) { return unsigned(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const unsigned int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            s.add(a, c, b), s.add(a, d, c);                                                 // bottom, facing down
            s.add(layer + a, layer + b, layer + c), s.add(layer + a, layer + c, layer + d); // top
        }
    }
    for (int i = 0; i < n; ++i) {
        const unsigned int sides[4][2] = {
            {id(i, 0), id(i + 1, 0)}, {id(n, i), id(n, i + 1)}, {id(i + 1, n), id(i, n)}, {id(0, i + 1), id(0, i)}};
        for (const auto& e : sides)
            s.add(e[0], e[1], layer + e[1]), s.add(e[0], layer + e[1], layer + e[0]);
    }
    return s;
}

// The slab with `cubes` cubes of 0.7 mm sunk 0.14 mm into its top, spread evenly.
Bodies slabWithSunkCubes(int n, float side, int cubes)
{
    const float height = 2.0f, edge = 0.7f, sunk = 0.14f;
    Bodies bodies{slab(n, side, height)};
    const int perRow = int(std::ceil(std::sqrt(double(cubes))));
    const float pitch = (side - 2.0f) / float(perRow);
    for (int c = 0; c < cubes; ++c)
        bodies << RepairTest::exportedBox(
            QVector3D(edge, edge, edge),
            QVector3D(1.0f + pitch * float(c % perRow), 1.0f + pitch * float(c / perRow), height - sunk));
    return bodies;
}

double sunkVolume(float side, int cubes)
{
    return double(side) * double(side) * 2.0 + double(cubes) * 0.7 * 0.7 * (0.7 - 0.14);
}

// A box from low to high with one end left open, as one half of a shell cut across: its rim
// (the open end's border) split where `splits` says (fractions along each of the four sides,
// counter-clockwise seen from above from the corner at low), each wall a fan from one corner of
// its closed end (the side's first corner, or with otherDiagonal its second), so that two such
// halves a slit apart need not meet corner for corner.
struct RimBox
{
    QVector3D low, high;
    bool openTop = true; // else open at the bottom
    std::array<QVector<float>, 4> splits;
    bool otherDiagonal = false;
};

Soup openBox(const RimBox& box)
{
    Soup s;
    std::map<std::array<float, 3>, unsigned int> at;
    auto vertex = [&](const QVector3D& p) {
        const auto found = at.emplace(std::array<float, 3>{p.x(), p.y(), p.z()}, unsigned(s.vertices.size()));
        if (found.second)
            s.vertices << p;
        return found.first->second;
    };
    const float x0 = box.low.x(), y0 = box.low.y(), x1 = box.high.x(), y1 = box.high.y();
    const QVector2D c[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const float rimZ = box.openTop ? box.high.z() : box.low.z();
    const float endZ = box.openTop ? box.low.z() : box.high.z();
    for (int i = 0; i < 4; ++i) {
        const QVector2D a = c[i], b = c[(i + 1) % 4];
        // The wall counter-clockwise seen from outside: its low row from a to b, its high row
        // back from b to a.
        QVector<float> rim{0.0f};
        rim += box.splits[std::size_t(i)];
        rim << 1.0f;
        auto row = [&](float z, bool forward) {
            QVector<unsigned int> out;
            const QVector<float> along = z == rimZ ? rim : QVector<float>{0.0f, 1.0f};
            for (int k = 0; k < along.size(); ++k) {
                const float f = forward ? along[k] : along[along.size() - 1 - k];
                const QVector2D p = f == 0 ? a : f == 1 ? b : a + f * (b - a);
                out << vertex(QVector3D(p.x(), p.y(), z));
            }
            return out;
        };
        const QVector<unsigned int> polygon = row(box.low.z(), true) + row(box.high.z(), false);
        // The fan's apex: a corner of the closed end, a or b.
        const int n = polygon.size();
        int apex;
        if (box.openTop)
            apex = box.otherDiagonal ? 1 : 0;
        else
            apex = box.otherDiagonal ? n - 2 : n - 1;
        for (int k = 1; k + 1 < n; ++k)
            s.add(polygon[apex], polygon[(apex + k) % n], polygon[(apex + k + 1) % n]);
    }
    unsigned int end[4];
    for (int i = 0; i < 4; ++i)
        end[i] = vertex(QVector3D(c[i].x(), c[i].y(), endZ));
    const int d = box.otherDiagonal ? 1 : 0;
    if (box.openTop) // the bottom, facing down
        s.add(end[d], end[(d + 3) % 4], end[(d + 2) % 4]), s.add(end[d], end[(d + 2) % 4], end[(d + 1) % 4]);
    else
        s.add(end[d], end[(d + 1) % 4], end[(d + 2) % 4]), s.add(end[d], end[(d + 2) % 4], end[(d + 3) % 4]);
    return s;
}

// The area that a layer at height z lights: every triangle the plane crosses gives a segment,
// led with the outside on its right; their shoelace sum is the area inside, a region counted as
// often as the surface winds around it.
double sectionArea(const QVector<QVector3D>& v, const QVector<unsigned int>& idx, float z)
{
    double sum = 0;
    for (int t = 0; t < idx.size() / 3; ++t) {
        const QVector3D p[3] = {v[int(idx[3 * t])], v[int(idx[3 * t + 1])], v[int(idx[3 * t + 2])]};
        QVector<QVector3D> cut;
        for (int k = 0; k < 3; ++k) {
            const QVector3D& a = p[k];
            const QVector3D& b = p[(k + 1) % 3];
            if ((a.z() < z) != (b.z() < z))
                cut << a + (b - a) * ((z - a.z()) / (b.z() - a.z()));
        }
        if (cut.size() != 2)
            continue;
        const QVector3D normal = QVector3D::crossProduct(p[1] - p[0], p[2] - p[0]);
        const QVector3D along = QVector3D::crossProduct(QVector3D(0, 0, 1), normal);
        QVector3D from = cut[0], to = cut[1];
        if (QVector3D::dotProduct(to - from, along) < 0)
            std::swap(from, to);
        sum += (double(from.x()) * to.y() - double(to.x()) * from.y()) / 2;
    }
    return sum;
}
} // namespace

Q_DECLARE_METATYPE(QVector<Cell>)

class TestMeshRepair : public QObject
{
    Q_OBJECT
private slots:
    void cleanMeshIsLeftAlone();
    void missingTriangleIsRefilled();
    void squareHoleTakesTheSmallerSplit_data();
    void squareHoleTakesTheSmallerSplit();
    void laterDuplicateIsRemoved();
    void oppositeWindingIsNoDuplicate();
    void flippedTriangleIsReplaced();
    void innerWallGoes_data();
    void innerWallGoes();
    void aBodyAlongAnEdgeStaysApart_data();
    void aBodyAlongAnEdgeStaysApart();
    void twoBoxesInOneAmfReopenClosed();
    void touchingVolumesBecomeOneShell_data();
    void touchingVolumesBecomeOneShell();
    void touchingVolumesFromFilesReopenClosed_data();
    void touchingVolumesFromFilesReopenClosed();
    void touchingVolumesInAnyOrder_data();
    void touchingVolumesInAnyOrder();
    void edgeContactsWithinAUnionArePartedAndClosed_data();
    void edgeContactsWithinAUnionArePartedAndClosed();
    void aTriangleWithTwoEqualCornersKeepsThePartingOn_data();
    void aTriangleWithTwoEqualCornersKeepsThePartingOn();
    void unionReportsProgressAndStopsOnCancel();
    void turnedBodiesThatTouchAreUnited_data();
    void turnedBodiesThatTouchAreUnited();
    void turnedBlockFromAFileRepairsClosed_data();
    void turnedBlockFromAFileRepairsClosed();
    void turnedBodiesAreFoundOneShellEach();
    void partsSunkIntoABodyCostAboutOneUnion();
    void contactSearchReportsWhileABodyMeetsThousands();
    void aUnionThatCannotBeMadeIsReported();
    void openResultNamedByItsCounts_data();
    void openResultNamedByItsCounts();
    void volumesLeftApartAreReported_data();
    void volumesLeftApartAreReported();
    void strayPairIsJudgedApartFromTheWall();
    void neverMoreDefects();
    void aRepairThatWouldOpenMoreIsTakenBack();
    void copyBesideAFlippedTriangle();
    void crackPairedInTheFourthPass_data();
    void crackPairedInTheFourthPass();
    void aSlitBetweenShellsIsClosed_data();
    void aSlitBetweenShellsIsClosed();
    void aSlitIsJoinedAlongItsSeam_data();
    void aSlitIsJoinedAlongItsSeam();
    void shortChainsStayOpen_data();
    void shortChainsStayOpen();
    void holeCap_data();
    void holeCap();
    void soupIsLinear();
    void staleOverlapMapIsHarmless();
    void badLayoutIsRefused();
    void changesGoToTheWritableArrays();

    void emptyItemList();
    void taskRepairsEachMeshOnce();
    void taskKeepsNormalsAndColoursInLine();
    void taskTellsTheViewOfChanges_data();
    void taskTellsTheViewOfChanges();
    void itemWithoutMeshIsSkipped();
    void cancelLeavesCurrentMeshUntouched();
    void cancelReachesAQueuedRequestOnly();
};

void TestMeshRepair::cleanMeshIsLeftAlone()
{
    Run run;
    const Soup soup = RepairTest::cube();
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.parts, 1);
    QCOMPARE(c.removed + c.added + c.paired, 0);
    QVERIFY(!c.changed);
    QVERIFY(c.closed);
    QCOMPARE(run.arrays.indices, soup.indices);
}

void TestMeshRepair::missingTriangleIsRefilled()
{
    Soup soup = RepairTest::cube();
    const Soup whole = soup;
    soup.remove(5);
    // Through the task, so that the record's arrays, colours included, are checked.
    auto instance = RepairTest::instanceOf(soup);
    TevkModelData* record = RepairTest::recordOf(instance);
    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({{itemOf(instance, "cube.stl")}, true});
    task.repair();
    QCOMPARE(finished.count(), 1);
    const auto info = finished.at(0).at(0).value<TevkModelRepair::ModelInfo>();
    QVERIFY(info.fromScene);
    QCOMPARE(info.items.size(), 1);
    QVERIFY(info.items[0].closed);

    const QVector<unsigned int>& idx = *record->getIndexArray();
    QCOMPARE(idx.size(), 36);
    RepairTest::verifyLayout(record);
    for (const HalfEdge& h : *record->getHalfEdgeArray())
        QVERIFY(h.twin != kNoTwin);
    // The new triangle is the missing one, wound the same way.
    QCOMPARE(cycleOf(idx, 11), cycleOf(whole.indices, 5));
    QVERIFY(((*record->getNormalArray())[33] - normalOf(whole.vertices, whole.indices, 5)).length() < 1e-6f);
}

void TestMeshRepair::squareHoleTakesTheSmallerSplit_data()
{
    QTest::addColumn<float>("lift"); // of corner 7, so that the two diagonals differ
    QTest::newRow("corner lifted") << 0.5f;
    QTest::newRow("corner lowered") << -0.5f;
    QTest::newRow("flat: the split at the smaller corner") << 0.0f;
}

void TestMeshRepair::squareHoleTakesTheSmallerSplit()
{
    QFETCH(float, lift);
    Soup soup = RepairTest::cube();
    soup.vertices[7] += QVector3D(0, 0, lift);
    soup.remove(3), soup.remove(2); // the top, four edges open
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    QCOMPARE(run.repairer.counts().added, 2);
    QVERIFY(run.repairer.counts().closed);
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);

    // Which diagonal the two new triangles share.
    const QVector<unsigned int>& idx = run.arrays.indices;
    QSet<unsigned int> shared;
    for (int k = 0; k < 3; ++k) {
        for (int m = 0; m < 3; ++m) {
            if (idx[30 + k] == idx[33 + m])
                shared.insert(idx[30 + k]);
        }
    }
    QCOMPARE(shared.size(), 2);
    auto area = [&](unsigned int a, unsigned int b, unsigned int c) {
        const QVector<QVector3D>& v = soup.vertices;
        return QVector3D::crossProduct(v[int(b)] - v[int(a)], v[int(c)] - v[int(a)]).length() / 2;
    };
    const float along47 = area(4, 5, 7) + area(4, 7, 6);
    const float along56 = area(4, 5, 6) + area(5, 7, 6);
    const QSet<unsigned int> expected = qFuzzyCompare(along47, along56) ? QSet<unsigned int>{4, 7}
                                        : along47 < along56             ? QSet<unsigned int>{4, 7}
                                                                        : QSet<unsigned int>{5, 6};
    if (lift == 0.0f) {
        // Equal areas: the split at the smaller corner position of the loop wins; the loop's own
        // order decides which diagonal that is, so only equal areas are asserted here.
        QCOMPARE(area(idx[30], idx[31], idx[32]) + area(idx[33], idx[34], idx[35]), 1.0f);
    } else {
        QCOMPARE(shared, expected);
    }
}

void TestMeshRepair::laterDuplicateIsRemoved()
{
    Soup soup = RepairTest::cube();
    soup.add(soup.indices[15], soup.indices[16], soup.indices[17]); // triangle 5 again, as 12
    soup.add(soup.indices[16], soup.indices[17], soup.indices[15]); // and turned, as 13
    Run run;
    run.arrays = RepairTest::build(soup);
    QVERIFY(run.repairer.setMesh(run.arrays.mesh()));
    run.repairer.SplitMesh2Parts();
    run.repairer.RemoveDoubleTri();
    // The first claimant of the edges stays; both later copies go.
    std::vector<unsigned int> removal = run.repairer.removalList();
    std::sort(removal.begin(), removal.end());
    QCOMPARE(removal, (std::vector<unsigned int>{12, 13}));

    repairSoup(run, soup);
    QCOMPARE(run.repairer.counts().removed, 2);
    QCOMPARE(run.repairer.counts().added, 0);
    QVERIFY(run.repairer.counts().closed);
    QCOMPARE(run.arrays.indices, RepairTest::cube().indices);
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
}

void TestMeshRepair::oppositeWindingIsNoDuplicate()
{
    Soup soup = RepairTest::cube();
    soup.add(soup.indices[15], soup.indices[17], soup.indices[16]); // triangle 5 wound the other way
    Run run;
    run.arrays = RepairTest::build(soup);
    QVERIFY(run.repairer.setMesh(run.arrays.mesh()));
    run.repairer.SplitMesh2Parts();
    run.repairer.RemoveDoubleTri();
    QVERIFY(run.repairer.removalList().empty());
}

void TestMeshRepair::flippedTriangleIsReplaced()
{
    Soup soup = RepairTest::cube();
    const Soup whole = soup;
    std::swap(soup.indices[13], soup.indices[14]); // triangle 4 turned over
    Run run;
    run.arrays = RepairTest::build(soup);
    QVERIFY(run.repairer.setMesh(run.arrays.mesh()));
    run.repairer.SplitMesh2Parts();
    run.repairer.RemoveDoubleTri();
    run.repairer.FixFlippedTri();
    QCOMPARE(run.repairer.removalList(), (std::vector<unsigned int>{4}));
    for (unsigned int h = 12; h < 15; ++h)
        QVERIFY(run.repairer.isMarked(h));

    repairSoup(run, soup);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.removed, 1);
    QCOMPARE(c.added, 1);
    QVERIFY(c.closed);
    QCOMPARE(run.arrays.indices.size(), 36);
    QCOMPARE(cycleOf(run.arrays.indices, 11), cycleOf(whole.indices, 4));
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
}

void TestMeshRepair::innerWallGoes_data()
{
    QTest::addColumn<Bodies>("bodies");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("triangles"); // after the repair
    // A square pyramid made of two volumes that share the face over the base diagonal 0-2: each
    // volume is closed, so that face is there once each way.
    Soup half1, half2;
    half1.vertices = half2.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}};
    half1.add(0, 2, 1), half1.add(0, 1, 4), half1.add(1, 2, 4), half1.add(0, 4, 2);
    half2.add(0, 3, 2), half2.add(2, 3, 4), half2.add(3, 0, 4), half2.add(0, 2, 4);
    QTest::newRow("split pyramid: a wall of one triangle") << Bodies({half1, half2}) << 2 << 6;
    // Boxes of 10 mm that share whole faces of two triangles each way (the commonest export of
    // several bodies): each wall goes whole.
    const auto box = [](float x, float y, float z) { return RepairTest::cube(10.0f, QVector3D(x, y, z)); };
    QTest::newRow("two boxes side by side") << Bodies({box(0, 0, 0), box(10, 0, 0)}) << 4 << 20;
    QTest::newRow("two boxes one behind the other") << Bodies({box(0, 0, 0), box(0, 10, 0)}) << 4 << 20;
    QTest::newRow("two boxes stacked") << Bodies({box(0, 0, 0), box(0, 0, 10)}) << 4 << 20;
    QTest::newRow("three boxes in a row") << Bodies({box(0, 0, 0), box(10, 0, 0), box(20, 0, 0)}) << 8 << 28;
    // Four walls meet at the vertical edge x = y = 10: its eight triangles are all walls, and
    // the edge goes with them.
    QTest::newRow("four quadrants around one edge")
        << Bodies({box(0, 0, 0), box(10, 0, 0), box(0, 10, 0), box(10, 10, 0)}) << 16 << 32;
    // An L of three boxes: two walls that meet along an edge, where the top of one box and the
    // side of another become twins.
    QTest::newRow("an L of three boxes") << Bodies({box(0, 0, 0), box(10, 0, 0), box(10, 0, 10)}) << 8 << 28;
    // A lone triangle with its back: nothing runs along its edges, it is no wall.
    Soup sheet;
    sheet.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    sheet.add(0, 1, 2), sheet.add(0, 2, 1);
    QTest::newRow("two-sided triangle") << Bodies({sheet}) << 0 << 2;
}

void TestMeshRepair::innerWallGoes()
{
    QFETCH(Bodies, bodies);
    QFETCH(int, removed);
    QFETCH(int, triangles);
    const Soup soup = joined(bodies);
    const int openBefore = loaderOpenEdges(soup.vertices, soup.indices);
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.removed, removed);
    QCOMPARE(c.added, 0);
    QVERIFY(!c.undone);
    QCOMPARE(c.openBefore, openBefore);
    QCOMPARE(c.openAfter, 0);
    QVERIFY(c.closed);
    QCOMPARE(run.arrays.indices.size(), 3 * triangles);
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
    // Closed as the loader sees it too: built afresh, every edge has one triangle each way.
    QCOMPARE(loaderOpenEdges(soup.vertices, run.arrays.indices), 0);
    // One shell around the union: its volume, and no triangle with the union on both sides.
    double union_ = 0;
    for (const Soup& body : bodies)
        union_ += volumeOf(body.vertices, body.indices);
    QVERIFY2(qAbs(volumeOf(soup.vertices, run.arrays.indices) - union_) <= 1e-6 * qMax(1.0, union_),
             qPrintable(QString::number(volumeOf(soup.vertices, run.arrays.indices))));
    for (int t = 0; t < triangles; ++t) {
        const QVector3D a = soup.vertices[int(run.arrays.indices[3 * t])];
        const QVector3D b = soup.vertices[int(run.arrays.indices[3 * t + 1])];
        const QVector3D d = soup.vertices[int(run.arrays.indices[3 * t + 2])];
        const QVector3D centre = (a + b + d) / 3;
        const QVector3D off = 1e-3f * QVector3D::crossProduct(b - a, d - a).normalized();
        QVERIFY2(!(insideAny(bodies, centre + off) && insideAny(bodies, centre - off)),
                 qPrintable(QString("triangle %1 lies inside").arg(t)));
    }
}

void TestMeshRepair::aBodyAlongAnEdgeStaysApart_data()
{
    QTest::addColumn<Bodies>("bodies");  // the first two share a face; the last meets them along an edge
    QTest::addColumn<QVector3D>("from"); // the edge along which the last one meets them
    QTest::addColumn<QVector3D>("to");
    // A thin wedge on the top edge of the two boxes' wall.
    Soup wedge;
    wedge.vertices = {{10, 0, 10}, {10, 10, 10}, {15, 5, 15}, {12, 5, 20}};
    wedge.add(0, 1, 2), wedge.add(1, 0, 3), wedge.add(0, 2, 3), wedge.add(1, 3, 2);
    QTest::newRow("a wedge on the wall's top edge")
        << Bodies({RepairTest::cube(10.0f), RepairTest::cube(10.0f, QVector3D(10, 0, 0)), wedge})
        << QVector3D(10, 0, 10) << QVector3D(10, 10, 10);
    // Voxels: the third cube sits diagonally beside the second, sharing only its vertical edge.
    QTest::newRow("a cube beside a corner")
        << cubesAt({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}) << QVector3D(20, 10, 0) << QVector3D(20, 10, 10);
}

void TestMeshRepair::aBodyAlongAnEdgeStaysApart()
{
    // The two bodies that share a face are united; the one that meets them only along an edge
    // stays whole (their union would be no manifold there); the vertices along that contact are
    // copied, so that the loader finds the result closed. A contact along an edge no longer
    // keeps the rest apart.
    QFETCH(Bodies, bodies);
    QFETCH(QVector3D, from);
    QFETCH(QVector3D, to);
    for (const Soup& body : bodies)
        QVERIFY(volumeOf(body.vertices, body.indices) > 0);
    const Soup soup = joined(bodies);
    const int openBefore = loaderOpenEdges(soup.vertices, soup.indices);
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.united, 2);
    QCOMPARE(c.notUnited, 0);
    QVERIFY(!c.undone);
    QVERIFY2(c.openAfter <= openBefore, qPrintable(QString("%1 > %2").arg(c.openAfter).arg(openBefore)));
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
    const QVector<QVector3D> v = run.arrays.allVertices();
    const QVector<unsigned int>& idx = run.arrays.indices;
    QCOMPARE(openEdgesOff(v, idx, from, to), 0);
    // Parted along that edge too, so that the loader finds the whole result closed.
    QVERIFY(c.split > 0);
    QCOMPARE(loaderOpenEdges(v, idx), 0);
    QVERIFY(c.closed);
    double sum = 0;
    for (const Soup& body : bodies)
        sum += volumeOf(body.vertices, body.indices);
    QVERIFY(qAbs(volumeOf(v, idx) - sum) <= 1e-6 * sum);
    // The last body is there as it came; no triangle has the first two on both sides.
    const Soup& last = bodies.last();
    for (int t = 0; t < last.triangles(); ++t) {
        bool found = false;
        for (int u = 0; u < idx.size() / 3 && !found; ++u) {
            for (int r = 0; r < 3 && !found; ++r) {
                found = true;
                for (int k = 0; k < 3; ++k)
                    found = found && v[int(idx[3 * u + (k + r) % 3])] == last.vertices[int(last.indices[3 * t + k])];
            }
        }
        QVERIFY2(found, qPrintable(QString("triangle %1 of the last body is gone").arg(t)));
    }
    const Bodies pair = bodies.mid(0, 2);
    for (int t = 0; t < idx.size() / 3; ++t) {
        const QVector3D a = v[int(idx[3 * t])], b = v[int(idx[3 * t + 1])], d = v[int(idx[3 * t + 2])];
        const QVector3D centre = (a + b + d) / 3;
        const QVector3D off = 1e-3f * QVector3D::crossProduct(b - a, d - a).normalized();
        QVERIFY2(!(insideAny(pair, centre + off) && insideAny(pair, centre - off)),
                 qPrintable(QString("triangle %1 lies inside").arg(t)));
    }
}

void TestMeshRepair::twoBoxesInOneAmfReopenClosed()
{
    // Two touching boxes of one AMF object through the loader and the repair task, then checked as a reopened
    // project is: its triangles built afresh by the loader's pass.
    TevkModelLoader loader;
    QSignalSpy loaded(&loader, &TevkModelLoader::loadModelFinished);
    loader.loadModels({QStringLiteral(TEVK_FIXTURES_DIR "/amf/two_boxes_side_by_side.amf")}, loader.makeCancelToken());
    QCOMPARE(loaded.count(), 1);
    const auto items = loaded.first().first().value<TevkModelLoader::ModelInfo>();
    QCOMPARE(items.size(), 1);
    QVERIFY(items.first().loaded);
    QVERIFY(!items.first().closed);
    TevkModelData* record = RepairTest::recordOf(items.first().instance);
    QVERIFY(record);
    QCOMPARE(record->getIndexArray()->size(), 3 * 24);

    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({items, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    const auto info = finished.first().first().value<TevkModelRepair::ModelInfo>();
    QVERIFY(info.items.first().closed);
    const QVector<QVector3D>& v = *record->getVertexArray();
    const QVector<unsigned int>& idx = *record->getIndexArray();
    QCOMPARE(idx.size(), 3 * 20);
    RepairTest::verifyLayout(record);
    QCOMPARE(loaderOpenEdges(v, idx), 0);
    QVERIFY2(qAbs(volumeOf(v, idx) - 2000.0) < 1e-3, qPrintable(QString::number(volumeOf(v, idx))));
    // No triangle left in the plane of the wall between the two boxes' other faces: the wall
    // lay at x = 10 mm from the left end, and every face left there is outer (y or z at a bound).
    float minX = v[int(idx[0])].x();
    for (unsigned int i : idx)
        minX = qMin(minX, v[int(i)].x());
    for (int t = 0; t < idx.size() / 3; ++t) {
        bool inWallPlane = true;
        for (int k = 0; k < 3; ++k)
            inWallPlane = inWallPlane && qAbs(v[int(idx[3 * t + k])].x() - (minX + 10.0f)) < 1e-4f;
        QVERIFY2(!inWallPlane, qPrintable(QString("triangle %1 lies in the wall").arg(t)));
    }
    // The overlap map the task keeps for the next check is empty: nothing asks again.
    QVERIFY(!record->getOverlapTriangle() || record->getOverlapTriangle()->isEmpty());
}

void TestMeshRepair::touchingVolumesBecomeOneShell_data()
{
    QTest::addColumn<Bodies>("bodies");
    QTest::addColumn<double>("unionVolume");
    const auto box = [](float x, float y, float z, float size = 10.0f) {
        return RepairTest::exportedBox(QVector3D(size, size, size), QVector3D(x, y, z));
    };
    Bodies eight;
    for (int c = 0; c < 8; ++c)
        eight << box(10.0f * float(c & 1), 10.0f * float((c >> 1) & 1), 10.0f * float((c >> 2) & 1));
    const QVector<std::tuple<const char*, Bodies, double>> models = {
        {"side by side in x", {box(0, 0, 0), box(10, 0, 0)}, 2000},
        {"side by side in y", {box(0, 0, 0), box(0, 10, 0)}, 2000},
        {"stacked", {box(0, 0, 0), box(0, 0, 10)}, 2000},
        {"an L of three", {box(0, 0, 0), box(10, 0, 0), box(10, 0, 10)}, 3000},
        {"four quadrants", {box(0, 0, 0), box(10, 0, 0), box(0, 10, 0), box(10, 10, 0)}, 4000},
        {"a cube of eight", eight, 8000},
        // The small box's foot lies inside the big one's top face: that face is split anew.
        {"a body on part of a face", {box(0, 0, 0), box(3, 3, 10, 4)}, 1064},
        // Corners inside each other: the union's edges cross faces where no vertex was.
        {"overlapping bodies", {box(0, 0, 0), box(5, 5, 5)}, 1875},
    };
    for (const auto& [name, bodies, volume] : models) {
        // Over one vertex list (the volumes of one object) and over one list per body.
        QTest::newRow(qPrintable(QString("%1, shared vertices").arg(name))) << bodies << volume;
        QTest::newRow(qPrintable(QString("%1, own vertices").arg(name))) << bodies << volume;
    }
    // Corners that are one point by position only, in the face the union makes anew.
    QTest::newRow("slivers in the shared face, own vertices")
        << Bodies({box(0, 0, 0), cubeWithSlivers(10.0f, QVector3D(10, 0, 0))}) << 2000.0;
}

void TestMeshRepair::touchingVolumesBecomeOneShell()
{
    QFETCH(Bodies, bodies);
    QFETCH(double, unionVolume);
    const Soup soup = QByteArray(QTest::currentDataTag()).endsWith("shared vertices") ? joined(bodies) : apart(bodies);
    for (const Soup& body : bodies)
        QCOMPARE(loaderOpenEdges(body.vertices, body.indices), 0);
    const int before = loaderOpenEdges(soup.vertices, soup.indices);
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.openBefore, before);
    QVERIFY(c.changed);
    QVERIFY(!c.undone);
    QCOMPARE(c.openAfter, 0);
    QVERIFY(c.closed);
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
    const QVector<QVector3D> v = run.arrays.allVertices();
    // Positions never move: the mesh's own vertices stay, new ones only follow them.
    QCOMPARE(v.mid(0, soup.vertices.size()), soup.vertices);
    verifyUnionShell(bodies, v, run.arrays.indices, unionVolume);
    QCOMPARE(c.united, bodies.size());
    // Every triangle handed in counts as replaced, in order; the result's follow.
    QCOMPARE(int(run.repairer.removedTriangles().size()), soup.triangles());
    for (int t = 0; t < soup.triangles(); ++t)
        QCOMPARE(run.repairer.removedTriangles()[std::size_t(t)], unsigned(t));
}

void TestMeshRepair::touchingVolumesFromFilesReopenClosed_data()
{
    QTest::addColumn<QString>("file"); // under the fixtures folder, or written from bodies
    QTest::addColumn<Bodies>("bodies");
    QTest::addColumn<double>("unionVolume");
    const auto box = [](float x, float y, float z) {
        return RepairTest::exportedBox(QVector3D(10, 10, 10), QVector3D(x, y, z));
    };
    QTest::newRow("AMF, four quadrants as volumes of one object")
        << QString("quadrants.amf") << Bodies({box(0, 0, 0), box(10, 0, 0), box(0, 10, 0), box(10, 10, 0)}) << 4000.0;
    QTest::newRow("one STL, an L of three boxes")
        << QString("l_of_three.stl") << Bodies({box(0, 0, 0), box(10, 0, 0), box(10, 0, 10)}) << 3000.0;
    // Object 1 is one box; object 2 places it three times, each copy with its own vertices.
    QTest::newRow("3MF, components of one object") << QString(TEVK_FIXTURES_DIR "/3mf/touching_components.3mf")
                                                   << Bodies({box(0, 0, 0), box(10, 0, 0), box(0, 0, 10)}) << 3000.0;
}

void TestMeshRepair::touchingVolumesFromFilesReopenClosed()
{
    QFETCH(QString, file);
    QFETCH(Bodies, bodies);
    QFETCH(double, unionVolume);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = file;
    if (!QFileInfo(file).isAbsolute()) {
        path = dir.filePath(file);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const Soup all = apart(bodies);
        out.write(file.endsWith(".amf") ? amfOf(bodies) : stlOf(all.vertices, all.indices));
    }
    const TevkModelLoader::ModelInfo items = load(path);
    QCOMPARE(items.size(), 1);
    QVERIFY(items.first().loaded);
    QVERIFY(!items.first().closed);
    TevkModelData* record = RepairTest::recordOf(items.first().instance);
    QVERIFY(record);

    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({items, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    QVERIFY(finished.first().first().value<TevkModelRepair::ModelInfo>().items.first().closed);
    RepairTest::verifyLayout(record);
    QVERIFY(!record->getOverlapTriangle() || record->getOverlapTriangle()->isEmpty());
    const QVector<QVector3D>& v = *record->getVertexArray();
    const QVector<unsigned int>& idx = *record->getIndexArray();
    // The loader recentres the model: the bodies are compared where it put them.
    QVector3D low = v[int(idx[0])];
    for (unsigned int i : idx)
        low = QVector3D(qMin(low.x(), v[int(i)].x()), qMin(low.y(), v[int(i)].y()), qMin(low.z(), v[int(i)].z()));
    Bodies placed;
    for (const Soup& body : bodies)
        placed << moved(body, low);
    verifyUnionShell(placed, v, idx, unionVolume);

    // Written out and opened again: the loader finds it closed and asks nothing.
    const QString again = dir.filePath("repaired.stl");
    QFile out(again);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(stlOf(v, idx));
    out.close();
    const TevkModelLoader::ModelInfo reopened = load(again);
    QCOMPARE(reopened.size(), 1);
    QVERIFY(reopened.first().loaded);
    QVERIFY(reopened.first().closed);
}

void TestMeshRepair::touchingVolumesInAnyOrder_data()
{
    QTest::addColumn<Bodies>("bodies");
    QTest::addColumn<bool>("sharedVertices");
    // An L: the first and third cubes meet only along an edge, so a union that takes them one
    // after another in file order fails where those two come first.
    const QVector<Cell> l = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    QVector<int> order = {0, 1, 2};
    do {
        const QVector<Cell> cells = {l[order[0]], l[order[1]], l[order[2]]};
        const QString name = QString("an L of three, in the order %1%2%3").arg(order[0]).arg(order[1]).arg(order[2]);
        QTest::newRow(qPrintable(name + ", shared vertices")) << cubesAt(cells) << true;
        QTest::newRow(qPrintable(name + ", own vertices")) << cubesAt(cells) << false;
    } while (std::next_permutation(order.begin(), order.end()));
    QTest::newRow("3 x 3 x 3 cubes") << cubesAt(gridCells(3)) << true;
    QTest::newRow("3 x 3 x 3 cubes, shuffled") << cubesAt(shuffled(gridCells(3), 3)) << false;
    QTest::newRow("4 x 4 x 4 cubes, shuffled") << cubesAt(shuffled(gridCells(4), 4)) << true;
    const QVector<Cell> cluster = voxelCluster(72, 76);
    QTest::newRow("a voxel cluster of 72 cubes") << cubesAt(cluster) << true;
    QTest::newRow("the cluster shuffled") << cubesAt(shuffled(cluster, 11)) << true;
    QTest::newRow("the cluster shuffled again, own vertices") << cubesAt(shuffled(cluster, 12)) << false;
}

void TestMeshRepair::touchingVolumesInAnyOrder()
{
    // Face-touching cubes become one closed shell around their union whatever order the file
    // lists them in.
    QFETCH(Bodies, bodies);
    QFETCH(bool, sharedVertices);
    const Soup soup = sharedVertices ? joined(bodies) : apart(bodies);
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.united, bodies.size());
    QCOMPARE(c.notUnited, 0);
    QCOMPARE(c.openAfter, 0);
    QVERIFY(c.closed);
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
    verifyUnionShell(bodies, run.arrays.allVertices(), run.arrays.indices, 1000.0 * bodies.size());
}

void TestMeshRepair::edgeContactsWithinAUnionArePartedAndClosed_data()
{
    QTest::addColumn<QVector<Cell>>("cells");
    QTest::addColumn<bool>("sharedVertices");
    // Five cubes, each sharing a face with the next, around a loop: the first and the last meet
    // along an edge alone, inside one face-connected group.
    const QVector<Cell> ring = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}};
    QTest::newRow("a ring of five, shared vertices") << ring << true;
    QTest::newRow("a ring of five, own vertices") << ring << false;
    const QVector<Cell> cluster = voxelCluster(48, 7, true);
    QTest::newRow("a voxel cluster of 48 with edge contacts") << cluster << true;
    QTest::newRow("the cluster shuffled, own vertices") << shuffled(cluster, 5) << false;
}

void TestMeshRepair::edgeContactsWithinAUnionArePartedAndClosed()
{
    // The union of cubes that also meet diagonally along edges has four triangles over each such
    // edge, two each way, which the loader cannot twin. The repair copies the vertices there so
    // that the loader, reading the result as it is (as a project stores it), finds it closed.
    QFETCH(QVector<Cell>, cells);
    QFETCH(bool, sharedVertices);
    QVERIFY(edgeOnlyContacts(cells) > 0);
    const Bodies bodies = cubesAt(cells);
    const Soup soup = sharedVertices ? joined(bodies) : apart(bodies);
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.united, bodies.size());
    QCOMPARE(c.notUnited, 0);
    QVERIFY(c.split > 0);
    QCOMPARE(c.openAfter, 0);
    QVERIFY(c.closed);
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
    const QVector<QVector3D> v = run.arrays.allVertices();
    const QVector<unsigned int>& idx = run.arrays.indices;
    // Closed as the loader judges it: no directed edge twice, every half-edge twinned.
    std::vector<HalfEdge> halfEdges;
    bool closed = false;
    QCOMPARE(TevkHalfEdgeBuilder::build(idx.constData(), idx.size(), unsigned(v.size()), halfEdges, nullptr, closed),
             TevkHalfEdgeBuilder::Status::Done);
    QVERIFY(closed);
    QCOMPARE(halfEdges.size(), std::size_t(idx.size()));
    QVERIFY(std::all_of(halfEdges.begin(), halfEdges.end(), [](const HalfEdge& h) { return h.twin != kNoTwin; }));
    // The repair's own twins are those.
    QVERIFY(sameHalfEdges(run.arrays.halfEdges, halfEdges));
    verifyUnionShell(bodies, v, idx, 1000.0 * bodies.size());
    // The copies sit where their vertices are: the cubes' edges cross nowhere, so the result has
    // no position the cubes did not have.
    QCOMPARE(run.arrays.addedVertices.size(), c.split);
    std::set<std::array<float, 3>> before;
    for (const QVector3D& p : soup.vertices)
        before.insert({p.x(), p.y(), p.z()});
    for (const QVector3D& p : v)
        QVERIFY2(before.count({p.x(), p.y(), p.z()}),
                 qPrintable(QString("new position %1 %2 %3").arg(p.x()).arg(p.y()).arg(p.z())));
}

void TestMeshRepair::aTriangleWithTwoEqualCornersKeepsThePartingOn_data()
{
    QTest::addColumn<bool>("sharedVertices");
    QTest::newRow("shared vertices") << true;
    QTest::newRow("own vertices") << false;
}

void TestMeshRepair::aTriangleWithTwoEqualCornersKeepsThePartingOn()
{
    // The union of the ring of five cubes with one more triangle over two vertices, as the
    // repair's welding of nearby vertices leaves one (the loader's own arrays never hold one):
    // the loader ignores it, and so does the parting of the diagonal edge, which leaves the
    // result closed as the loader finds it.
    QFETCH(bool, sharedVertices);
    const Bodies bodies = cubesAt({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}});
    const Soup soup = sharedVertices ? joined(bodies) : apart(bodies);
    TevkTouchingUnion::Input input;
    input.positions = reinterpret_cast<const float*>(soup.vertices.constData());
    input.pointCount = std::size_t(soup.vertices.size());
    int t = 0;
    for (const Soup& body : bodies) {
        input.volumes.emplace_back();
        for (int end = t + body.triangles(); t < end; ++t)
            input.volumes.back().push_back({soup.indices[3 * t], soup.indices[3 * t + 1], soup.indices[3 * t + 2]});
    }
    TevkTouchingUnion::Output united;
    QCOMPARE(TevkTouchingUnion::unite(input, united), TevkTouchingUnion::Status::Done);
    QCOMPARE(united.groups.size(), std::size_t(1));
    QVERIFY(united.addedPoints.empty());
    QVector<unsigned int> idx;
    for (const auto& triangle : united.groups.front().triangles)
        idx << triangle[0] << triangle[1] << triangle[2];
    QVERIFY(loaderOpenEdges(soup.vertices, idx) > 0); // the diagonal edge, claimed twice each way
    const unsigned int welded = idx[0];
    idx << welded << idx[1] << welded;

    const std::vector<unsigned int> copies =
        TevkManifoldSplit::split(soup.vertices.constData(), unsigned(soup.vertices.size()), idx.data(), idx.size());
    QVERIFY(!copies.empty());
    QVector<QVector3D> v = soup.vertices;
    for (unsigned int from : copies)
        v << soup.vertices[int(from)];
    // The welded triangle keeps its vertices.
    QCOMPARE(idx.mid(idx.size() - 3), QVector<unsigned int>({welded, idx[1], welded}));
    std::vector<HalfEdge> halfEdges;
    bool closed = false;
    QCOMPARE(TevkHalfEdgeBuilder::build(idx.constData(), idx.size(), unsigned(v.size()), halfEdges, nullptr, closed),
             TevkHalfEdgeBuilder::Status::Done);
    QVERIFY(closed);
    QCOMPARE(loaderOpenEdges(v, idx), 0);
    QVERIFY(qAbs(volumeOf(v, idx) - 5000.0) <= 1e-6 * 5000.0);
}

void TestMeshRepair::unionReportsProgressAndStopsOnCancel()
{
    // A union of many volumes moves the progress as it goes, and a cancel during it ends the
    // repair at once: here, on the report after the one that set it, and with nothing changed.
    const Soup soup = joined(cubesAt(voxelCluster(300, 5)));
    const auto inUnion = [](float f) { return f > 0.2f && f < 0.7f; };
    std::vector<float> reports;
    {
        Run run;
        run.arrays = RepairTest::build(soup);
        run.status = run.repairer.repair(run.arrays.mesh(), [&reports](float f) { reports.push_back(f); });
        QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
        QVERIFY(run.repairer.counts().closed);
    }
    QVERIFY(std::is_sorted(reports.begin(), reports.end()));
    const auto during = std::count_if(reports.begin(), reports.end(), inUnion);
    QVERIFY2(during >= 10, qPrintable(QString("%1 reports during the union").arg(during)));

    RepairTest::Arrays arrays = RepairTest::build(soup);
    const QVector<unsigned int> indices = arrays.indices;
    TevkMeshRepairer repairer;
    bool cancel = false;
    int seen = 0, afterCancel = 0;
    const auto status = repairer.repair(
        arrays.mesh(),
        [&](float f) {
            if (cancel)
                ++afterCancel;
            else if (inUnion(f) && ++seen == 5)
                cancel = true;
        },
        [&cancel] { return cancel; });
    QCOMPARE(status, TevkMeshRepairer::Status::Canceled);
    QVERIFY2(afterCancel <= 1, qPrintable(QString("%1 reports after the cancel").arg(afterCancel)));
    QCOMPARE(arrays.indices, indices);
}

void TestMeshRepair::turnedBodiesThatTouchAreUnited_data()
{
    QTest::addColumn<Bodies>("bodies");
    QTest::addColumn<bool>("sharedVertices");
    const auto box = [](float x, float y, float z, float size) {
        return RepairTest::exportedBox(QVector3D(size, size, size), QVector3D(x, y, z));
    };
    // Side by side the two sides of the shared face are split along crossing diagonals; stacked
    // they are split alike, so that each triangle of one lies exactly on one of the other.
    QTest::newRow("two 10 mm cubes side by side, own vertices")
        << turnedAll({box(0, 0, 0, 10), box(10, 0, 0, 10)}) << false;
    QTest::newRow("two 10 mm cubes stacked, own vertices") << turnedAll({box(0, 0, 0, 10), box(0, 0, 10, 10)}) << false;
    Bodies block;
    for (const Cell& c : gridCells(2))
        block << turned(box(float(c[0]), float(c[1]), float(c[2]), 1));
    QTest::newRow("2 x 2 x 2 unit cubes, shared vertices") << block << true;
    QTest::newRow("2 x 2 x 2 unit cubes, own vertices") << block << false;
    Bodies larger;
    for (const Cell& c : gridCells(5))
        larger << turned(box(float(c[0]), float(c[1]), float(c[2]), 1));
    QTest::newRow("5 x 5 x 5 unit cubes, shared vertices") << larger << true;
}

void TestMeshRepair::turnedBodiesThatTouchAreUnited()
{
    // Bodies turned off the axes and written in float touch where their faces meet within the
    // corners' rounding: they become one closed shell around their union, at the volume the
    // bodies hold together.
    QFETCH(Bodies, bodies);
    QFETCH(bool, sharedVertices);
    const Soup soup = sharedVertices ? joined(bodies) : apart(bodies);
    double together = 0;
    for (const Soup& body : bodies) {
        QCOMPARE(loaderOpenEdges(body.vertices, body.indices), 0);
        together += exactVolumeOf(body.vertices, body.indices);
    }
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.notUnited, 0);
    QCOMPARE(c.united, bodies.size());
    QVERIFY(!c.undone);
    QCOMPARE(c.openAfter, 0);
    QVERIFY(c.closed);
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
    const QVector<QVector3D> v = run.arrays.allVertices();
    const QVector<unsigned int>& idx = run.arrays.indices;
    QCOMPARE(loaderOpenEdges(v, idx), 0);
    const double volume = exactVolumeOf(v, idx);
    QVERIFY2(qAbs(volume - together) <= 1e-6 * together,
             qPrintable(QString("%1 against %2").arg(volume, 0, 'g', 12).arg(together, 0, 'g', 12)));
    // No wall is left between the bodies.
    for (int t = 0; t < idx.size() / 3; ++t) {
        const QVector3D a = v[int(idx[3 * t])], b = v[int(idx[3 * t + 1])], d = v[int(idx[3 * t + 2])];
        const QVector3D centre = (a + b + d) / 3;
        const QVector3D off = 1e-3f * QVector3D::crossProduct(b - a, d - a).normalized();
        QVERIFY2(!(insideAny(bodies, centre + off) && insideAny(bodies, centre - off)),
                 qPrintable(QString("triangle %1 lies inside").arg(t)));
    }
}

void TestMeshRepair::turnedBlockFromAFileRepairsClosed_data()
{
    QTest::addColumn<int>("size"); // cubes along each side
    QTest::addColumn<float>("edge");
    QTest::newRow("two 10 mm cubes") << 0 << 10.0f;
    QTest::newRow("2 x 2 x 2 unit cubes") << 2 << 1.0f;
    QTest::newRow("6 x 6 x 6 unit cubes") << 6 << 1.0f;
}

void TestMeshRepair::turnedBlockFromAFileRepairsClosed()
{
    // As the window does it: one STL of float corners, the loader, then the repair task. The
    // model comes back closed at the volume of its cubes, and the user is told of nothing.
    QFETCH(int, size);
    QFETCH(float, edge);
    Bodies bodies;
    const QVector<Cell> cells = size == 0 ? QVector<Cell>{{0, 0, 0}, {1, 0, 0}} : gridCells(size);
    for (const Cell& c : cells)
        bodies << turned(RepairTest::exportedBox(QVector3D(edge, edge, edge), edge * QVector3D(c[0], c[1], c[2])));
    double together = 0;
    for (const Soup& body : bodies)
        together += exactVolumeOf(body.vertices, body.indices);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("turned.stl");
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const Soup all = apart(bodies);
        out.write(stlOf(all.vertices, all.indices));
    }
    const TevkModelLoader::ModelInfo items = load(path);
    QCOMPARE(items.size(), 1);
    QVERIFY(items.first().loaded);
    TevkModelData* record = RepairTest::recordOf(items.first().instance);
    QVERIFY(record);
    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({items, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    const auto info = finished.first().first().value<TevkModelRepair::ModelInfo>();
    QVERIFY2(info.notices.isEmpty(), qPrintable(info.notices.join('\n')));
    QVERIFY(info.items.first().closed);
    RepairTest::verifyLayout(record);
    const double volume = exactVolumeOf(*record->getVertexArray(), *record->getIndexArray());
    QVERIFY2(qAbs(volume - together) <= 1e-6 * together,
             qPrintable(QString("%1 against %2").arg(volume, 0, 'g', 12).arg(together, 0, 'g', 12)));
}

void TestMeshRepair::turnedBodiesAreFoundOneShellEach()
{
    // Where four turned cubes share an edge, the two sides of each shared face lie in one plane
    // only within rounding; the shells are still the cubes, so that the repair never counts more
    // bodies than the mesh has.
    Bodies bodies;
    for (const Cell& c : gridCells(4))
        bodies << turned(RepairTest::exportedBox(QVector3D(1, 1, 1), QVector3D(c[0], c[1], c[2])));
    const Soup soup = joined(bodies);
    RepairTest::Arrays arrays = RepairTest::build(soup);
    const auto shells = TevkVolumeShells::find(arrays.halfEdges, arrays.vertices, &arrays.overlap, [](std::size_t) {});
    int rooms = 0;
    for (const auto& shell : shells) {
        if (!TevkVolumeShells::enclosesRoom(shell))
            continue;
        ++rooms;
        QCOMPARE(int(shell.triangles.size()), 12);
        QVERIFY(qAbs(shell.volume - 1.0) < 1e-4);
    }
    QCOMPARE(rooms, bodies.size());
}

void TestMeshRepair::partsSunkIntoABodyCostAboutOneUnion()
{
    // Small parts sunk into a large body (supports, labels, pins): their union with it is exact
    // (closed, the volume of slab and parts less what lies inside), and ten times the parts cost
    // nowhere near ten times as much, since the parts are not corefined one by one against the
    // whole body.
    const float side = 40.0f;
    auto timed = [&](int cubes, double& seconds) {
        const Bodies bodies = slabWithSunkCubes(60, side, cubes);
        const Soup soup = joined(bodies);
        double best = 1e9;
        for (int attempt = 0; attempt < 2; ++attempt) {
            Run run;
            QElapsedTimer clock;
            clock.start();
            repairSoup(run, soup);
            best = std::min(best, clock.nsecsElapsed() / 1e9);
            QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
            const TevkMeshRepairer::Counts& c = run.repairer.counts();
            QCOMPARE(c.notUnited, 0);
            QCOMPARE(c.united, cubes + 1);
            QVERIFY(c.closed);
            const QVector<QVector3D> v = run.arrays.allVertices();
            QCOMPARE(loaderOpenEdges(v, run.arrays.indices), 0);
            const double volume = exactVolumeOf(v, run.arrays.indices);
            const double expected = sunkVolume(side, cubes);
            QVERIFY2(qAbs(volume - expected) <= 1e-6 * expected, qPrintable(QString::number(volume, 'g', 12)));
        }
        seconds = best;
    };
    double few = 0, many = 0;
    timed(6, few);
    if (QTest::currentTestFailed())
        return;
    timed(60, many);
    QVERIFY2(many < 4 * few, qPrintable(QString("6 parts %1 s, 60 parts %2 s").arg(few).arg(many)));
}

void TestMeshRepair::contactSearchReportsWhileABodyMeetsThousands()
{
    // A slab of 100,000 triangles, lowest in x, under 3,000 sunk cubes: the contact search (the
    // union's first 30 %) meets every cube in its first round. It reports at least every half
    // second all the same, by the clock of the reports, and a cancel set on one of its reports
    // ends the union at the next.
    const Bodies bodies = slabWithSunkCubes(158, 100.0f, 3000);
    const Soup soup = joined(bodies);
    TevkTouchingUnion::Input input;
    input.positions = reinterpret_cast<const float*>(soup.vertices.constData());
    input.pointCount = std::size_t(soup.vertices.size());
    int t = 0;
    for (const Soup& body : bodies) {
        input.volumes.emplace_back();
        for (int end = t + body.triangles(); t < end; ++t)
            input.volumes.back().push_back({soup.indices[3 * t], soup.indices[3 * t + 1], soup.indices[3 * t + 2]});
    }
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    std::vector<float> searching; // the reports of the search
    bool cancel = false;
    TevkTouchingUnion::Output out;
    clock.start();
    auto status = TevkTouchingUnion::unite(
        input, out,
        [&](float f) {
            const qint64 now = clock.nsecsElapsed();
            if (f < 0.3f) {
                longest = std::max(longest, now - last);
                searching.push_back(f);
            }
            last = now;
            cancel = cancel || f >= 0.3f;
        },
        [&cancel] { return cancel; });
    QCOMPARE(status, TevkTouchingUnion::Status::Canceled);
    QVERIFY2(longest < 500000000,
             qPrintable(QString("%1 ms without a report, %2 reports").arg(longest / 1000000).arg(searching.size())));
    QVERIFY(std::is_sorted(searching.begin(), searching.end()));

    // Cancelled on the search's second report.
    int reports = 0, afterCancel = 0;
    cancel = false;
    status = TevkTouchingUnion::unite(
        input, out,
        [&](float) {
            if (cancel)
                ++afterCancel;
            cancel = cancel || ++reports == 2;
        },
        [&cancel] { return cancel; });
    QCOMPARE(status, TevkTouchingUnion::Status::Canceled);
    QCOMPARE(afterCancel, 0);
}

void TestMeshRepair::aUnionThatCannotBeMadeIsReported()
{
    // A body whose surface runs through itself (a corner pushed through the opposite face) in a
    // box it overlaps: the corefinement refuses it. Both stay as they came (each closed on its
    // own, so the loader finds no open edge), the counts say so, and the repair task tells the
    // user.
    Soup dented = RepairTest::exportedBox(QVector3D(10, 10, 10));
    dented.vertices[7] = QVector3D(10, 10, -5);
    const Bodies bodies{dented, RepairTest::exportedBox(QVector3D(10, 10, 10), QVector3D(5, 5, 5))};
    QVERIFY(volumeOf(dented.vertices, dented.indices) > 0);
    const Soup soup = joined(bodies);
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    QCOMPARE(run.repairer.counts().united, 0);
    QCOMPARE(run.repairer.counts().notUnited, 2);

    auto instance = RepairTest::instanceOf(soup);
    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({{itemOf(instance, "dented.stl")}, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    const auto info = finished.first().first().value<TevkModelRepair::ModelInfo>();
    QCOMPARE(info.notices.size(), 1);
    QVERIFY2(info.notices.first().startsWith("dented.stl: 2 of its bodies"), qPrintable(info.notices.first()));

    // A repair that unites everything has nothing to tell.
    auto united = RepairTest::instanceOf(joined(cubesAt({{0, 0, 0}, {1, 0, 0}})));
    task.setModelInstance({{itemOf(united, "two.stl")}, false});
    task.repair();
    QCOMPARE(finished.count(), 2);
    QVERIFY(finished.last().first().value<TevkModelRepair::ModelInfo>().notices.isEmpty());
}

void TestMeshRepair::openResultNamedByItsCounts_data()
{
    QTest::addColumn<Soup>("soup");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("undone");
    QTest::addColumn<int>("holesLeftOpen");
    Soup refilled = RepairTest::cube();
    refilled.remove(5);
    QTest::newRow("refilled") << refilled << true << false << 0;
    // A rim longer than any hole the repair fills.
    const int longRim = TevkMeshRepairer::kMaxHoleEdges + 1;
    QTest::newRow("hole too long to fill") << RepairTest::cup(longRim) << false << false << 1;
    // Filling it would open more edges than it closes: the mesh goes back as it came.
    Soup cup = RepairTest::cup(3);
    cup.add(cup.indices[3], cup.indices[5], cup.indices[4]);
    QTest::newRow("taken back") << cup << false << true << 0;
}

// The repair's word to the user names the counts its log line gives: the open edges, the holes
// it could not fill, and a repair taken back. A mesh that ends closed brings no word.
void TestMeshRepair::openResultNamedByItsCounts()
{
    QFETCH(Soup, soup);
    QFETCH(bool, closed);
    QFETCH(bool, undone);
    QFETCH(int, holesLeftOpen);
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.closed, closed);
    QCOMPARE(c.undone, undone);
    QCOMPARE(c.holesLeftOpen, holesLeftOpen);

    auto instance = RepairTest::instanceOf(soup);
    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({{itemOf(instance, "part.stl")}, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    const auto info = finished.first().first().value<TevkModelRepair::ModelInfo>();
    QCOMPARE(info.items.first().closed, closed);
    QString expected;
    if (undone)
        expected = QString("part.stl: The repair would have left more of it open than it found, so it was left as "
                           "it came. Open edges: %1.")
                       .arg(c.openAfter);
    else if (!closed)
        expected = QString("part.stl: Open edges after the repair: %1.").arg(c.openAfter);
    if (holesLeftOpen > 0)
        expected += QString(" Holes it could not fill: %1.").arg(holesLeftOpen);
    QCOMPARE(info.notices, expected.isEmpty() ? QStringList() : QStringList{expected});
    if (!closed)
        QVERIFY(c.openAfter > 0);
}

void TestMeshRepair::volumesLeftApartAreReported_data()
{
    QTest::addColumn<Soup>("soup");
    QTest::addColumn<bool>("undone"); // the repair of the rest is taken back
    // Two touching boxes, the first with a hollow inside: uniting them without it would fill it.
    Soup hollow = RepairTest::cube(2.0f, QVector3D(4, 4, 4));
    for (int t = 0; t < hollow.triangles(); ++t)
        std::swap(hollow.indices[3 * t + 1], hollow.indices[3 * t + 2]);
    QTest::newRow("held by a hollow") << apart({RepairTest::exportedBox(QVector3D(10, 10, 10)), hollow,
                                                RepairTest::exportedBox(QVector3D(10, 10, 10), QVector3D(10, 0, 0))})
                                      << false;
    // A union the corefinement refuses, beside a cup whose filling would open more edges than
    // it closes, so that the repair is taken back.
    Soup dented = RepairTest::exportedBox(QVector3D(10, 10, 10));
    dented.vertices[7] = QVector3D(10, 10, -5);
    Soup cup = RepairTest::cup(3);
    cup.add(cup.indices[3], cup.indices[5], cup.indices[4]);
    QTest::newRow("taken back") << apart({dented, RepairTest::exportedBox(QVector3D(10, 10, 10), QVector3D(5, 5, 5)),
                                          moved(cup, QVector3D(50, 0, 0))})
                                << true;
}

void TestMeshRepair::volumesLeftApartAreReported()
{
    // Two volumes that meet stay apart: the counts say so, and the repair task tells the user.
    QFETCH(Soup, soup);
    QFETCH(bool, undone);
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    QCOMPARE(run.repairer.counts().undone, undone);
    QCOMPARE(run.repairer.counts().united, 0);
    QCOMPARE(run.repairer.counts().notUnited, 2);

    auto instance = RepairTest::instanceOf(soup);
    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({{itemOf(instance, "bodies.stl")}, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    const auto info = finished.first().first().value<TevkModelRepair::ModelInfo>();
    QCOMPARE(info.notices.size(), 1);
    QVERIFY2(info.notices.first().startsWith("bodies.stl: 2 of its bodies"), qPrintable(info.notices.first()));
}

void TestMeshRepair::strayPairIsJudgedApartFromTheWall()
{
    // Two cubes that share a face split alike, and a reversed copy of a top triangle of the
    // first that has an edge on the wall's top edge: the pair it makes with that triangle touches
    // the wall through that edge. The wall still goes, so does the copy, and the top triangle
    // stays with the other cube's top across the joined edge.
    const Soup cubes = joined({RepairTest::cube(10.0f), RepairTest::cube(10.0f, QVector3D(10, 0, 0))});
    int top = -1;
    for (int t = 0; t < cubes.triangles() && top < 0; ++t) {
        int onTop = 0, onWall = 0;
        for (int k = 0; k < 3; ++k) {
            const QVector3D& p = cubes.vertices[int(cubes.indices[3 * t + k])];
            onTop += p.z() == 10.0f;
            onWall += p.x() == 10.0f && p.z() == 10.0f;
        }
        if (onTop == 3 && onWall == 2 && cubes.vertices[int(cubes.indices[3 * t])].x() <= 10.0f &&
            cubes.vertices[int(cubes.indices[3 * t + 1])].x() <= 10.0f &&
            cubes.vertices[int(cubes.indices[3 * t + 2])].x() <= 10.0f)
            top = t;
    }
    QVERIFY(top >= 0);
    Soup soup = cubes;
    soup.add(cubes.indices[3 * top], cubes.indices[3 * top + 2], cubes.indices[3 * top + 1]);
    const unsigned int copy = unsigned(soup.triangles() - 1);
    std::vector<unsigned int> wall;
    for (int t = 0; t < cubes.triangles(); ++t) {
        bool inWall = true;
        for (int k = 0; k < 3; ++k)
            inWall = inWall && cubes.vertices[int(cubes.indices[3 * t + k])].x() == 10.0f;
        if (inWall)
            wall.push_back(unsigned(t));
    }
    QCOMPARE(int(wall.size()), 4);

    RepairTest::Arrays arrays = RepairTest::build(soup);
    TevkMeshRepairer steps;
    QVERIFY(steps.setMesh(arrays.mesh()));
    steps.SplitMesh2Parts();
    steps.RemoveDoubleTri();
    steps.RemoveInnerWalls();
    std::vector<unsigned int> removal = steps.removalList();
    std::sort(removal.begin(), removal.end());
    std::vector<unsigned int> expected = wall;
    expected.push_back(copy);
    QCOMPARE(removal, expected);

    // The whole repair, with the union of volumes and without: closed either way, one box.
    const int before = loaderOpenEdges(soup.vertices, soup.indices);
    for (const bool unite : {true, false}) {
        RepairTest::Arrays a = RepairTest::build(soup);
        TevkMeshRepairer::Mesh mesh = a.mesh();
        if (!unite)
            mesh.addedVertices = nullptr;
        TevkMeshRepairer repairer;
        QCOMPARE(repairer.repair(mesh), TevkMeshRepairer::Status::Done);
        QCOMPARE(repairer.counts().openBefore, before);
        QVERIFY2(repairer.counts().closed, unite ? "united" : "walls removed");
        QCOMPARE(repairer.counts().united, unite ? 2 : 0);
        verifyUnionShell({RepairTest::cube(10.0f), RepairTest::cube(10.0f, QVector3D(10, 0, 0))}, a.allVertices(),
                         a.indices, 2000);
    }
}

void TestMeshRepair::neverMoreDefects()
{
    // Meshes damaged at random in every way the repair knows (triangles missing, turned over,
    // doubled, walls, cracks), each repaired: the result never has more open half-edges than the
    // mesh had, as the loader finds them, and the repair's own count is the loader's. A repair is
    // taken back only when what it made (seen with the take-back off) would have more.
    auto check = [](const Soup& soup, const QByteArray& name, TevkMeshRepairer::Counts& counts) {
        const int before = loaderOpenEdges(soup.vertices, soup.indices);
        Run run;
        repairSoup(run, soup);
        QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
        const TevkMeshRepairer::Counts& c = run.repairer.counts();
        counts = c;
        const int after = loaderOpenEdges(run.arrays.allVertices(), run.arrays.indices);
        QVERIFY2(c.openBefore == before, name.constData());
        QVERIFY2(c.openAfter == after,
                 qPrintable(name + QString(": repair says %1, loader %2").arg(c.openAfter).arg(after)));
        QVERIFY2(after <= before, name.constData());
        QVERIFY2(c.closed == (after == 0), name.constData());
        RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                                 run.arrays.faces);

        RepairTest::Arrays kept = RepairTest::build(soup);
        TevkMeshRepairer withoutTakeBack;
        withoutTakeBack.setTakeBack(false);
        QCOMPARE(withoutTakeBack.repair(kept.mesh()), TevkMeshRepairer::Status::Done);
        const int made = loaderOpenEdges(kept.allVertices(), kept.indices);
        if (c.undone) {
            QVERIFY2(run.arrays.indices == soup.indices, name.constData());
            QVERIFY2(made > before,
                     qPrintable(name + QString(": taken back, yet %1 open against %2 before").arg(made).arg(before)));
        } else {
            QVERIFY2(run.arrays.indices == kept.indices, name.constData());
        }
    };

    // Two cubes that share a face and a reversed copy of one triangle beside their wall.
    Soup stray = joined({RepairTest::cube(), RepairTest::cube(1.0f, QVector3D(1, 0, 0))});
    for (int t = 0; t < stray.triangles(); ++t) {
        int onWallTop = 0, onTop = 0;
        for (int k = 0; k < 3; ++k) {
            const QVector3D& p = stray.vertices[int(stray.indices[3 * t + k])];
            onTop += p.z() == 1.0f && p.x() <= 1.0f;
            onWallTop += p.x() == 1.0f && p.z() == 1.0f;
        }
        if (onTop == 3 && onWallTop == 2) {
            stray.add(stray.indices[3 * t], stray.indices[3 * t + 2], stray.indices[3 * t + 1]);
            break;
        }
    }
    QCOMPARE(stray.triangles(), 25);
    TevkMeshRepairer::Counts counts;
    check(stray, "two cubes and a reversed triangle", counts);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(counts.closed);

    std::mt19937 random(20261216);
    int undone = 0, improved = 0;
    for (int round = 0; round < 400; ++round) {
        Bodies bodies;
        const int count = 1 + int(random() % 3);
        for (int b = 0; b < count; ++b) {
            if (random() % 2)
                bodies << RepairTest::cube(1.0f, QVector3D(float(b), float(random() % 2), 0));
            else
                bodies << moved(RepairTest::cup(3 + int(random() % 5)), QVector3D(3.0f * float(b), 5, 0));
        }
        Soup soup = joined(bodies);
        const int damage = 1 + int(random() % 4);
        for (int d = 0; d < damage && soup.triangles() > 2; ++d) {
            const int t = int(random() % unsigned(soup.triangles()));
            switch (random() % 5) {
            case 0:
                soup.remove(t);
                break;
            case 1:
                std::swap(soup.indices[3 * t + 1], soup.indices[3 * t + 2]);
                break;
            case 2:
                soup.add(soup.indices[3 * t], soup.indices[3 * t + 1], soup.indices[3 * t + 2]);
                break;
            case 3:
                soup.add(soup.indices[3 * t], soup.indices[3 * t + 2], soup.indices[3 * t + 1]);
                break;
            default: // a corner on a copy of its vertex, up to 4e-5 away: a crack
                soup.vertices << soup.vertices[int(soup.indices[3 * t])] +
                                     QVector3D(0.00002f * float(random() % 3), 0, 0);
                soup.indices[3 * t] = unsigned(soup.vertices.size() - 1);
            }
        }
        check(soup, "round " + QByteArray::number(round), counts);
        if (QTest::currentTestFailed())
            return;
        undone += counts.undone;
        improved += counts.openAfter < counts.openBefore;
    }
    qInfo("%d of 400 repairs left fewer open edges, %d were taken back", improved, undone);
    QVERIFY(improved > 350);
}

void TestMeshRepair::aRepairThatWouldOpenMoreIsTakenBack()
{
    // A cup of three sides with side triangle 1 there a second time, turned over: the copy runs
    // the rim edge back and the rest of its edges a second time. Filling the rim would run an
    // edge that the copy already runs, so that the loader would find more open edges than
    // before: the mesh is left as it came, in place as well as through copies.
    Soup soup = RepairTest::cup(3);
    soup.add(soup.indices[3], soup.indices[5], soup.indices[4]);
    const int before = loaderOpenEdges(soup.vertices, soup.indices);
    const RepairTest::Arrays untouched = RepairTest::build(soup);
    Run run;
    repairSoup(run, soup);
    QCOMPARE(run.status, TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QVERIFY(c.undone);
    QCOMPARE(c.openBefore, before);
    QCOMPARE(c.openAfter, before);
    QVERIFY(!c.closed);
    QVERIFY(!c.changed);
    QCOMPARE(c.removed + c.added + c.paired, 0);
    QVERIFY(run.repairer.removedTriangles().empty());
    QCOMPARE(run.arrays.indices, untouched.indices);
    QVERIFY(sameHalfEdges(run.arrays.halfEdges, untouched.halfEdges));
    QVERIFY(sameFaces(run.arrays.faces, untouched.faces));
    QCOMPARE(run.arrays.normals, untouched.normals);
    QCOMPARE(run.arrays.colors, untouched.colors);

    RepairTest::Arrays source = RepairTest::build(soup);
    RepairTest::Arrays copies = RepairTest::build(soup);
    TevkMeshRepairer repairer;
    TevkMeshRepairer::Mesh mesh = source.mesh();
    mesh.normals = nullptr;
    mesh.colors = nullptr;
    QCOMPARE(repairer.repair(mesh, {}, {},
                             [&](TevkMeshRepairer::Mesh& m) {
                                 m.indices = &copies.indices;
                                 m.halfEdges = &copies.halfEdges;
                                 m.faces = &copies.faces;
                                 return true;
                             }),
             TevkMeshRepairer::Status::Done);
    QVERIFY(repairer.counts().undone);
    QVERIFY(!repairer.counts().changed);
    QCOMPARE(copies.indices, untouched.indices);
    QVERIFY(sameHalfEdges(copies.halfEdges, untouched.halfEdges));
    QVERIFY(sameFaces(copies.faces, untouched.faces));
    QCOMPARE(source.indices, untouched.indices);
}

void TestMeshRepair::copyBesideAFlippedTriangle()
{
    // Triangle 4 turned over claims the edge 0 -> 5 before triangle 5 and its copy at the end:
    // the copy goes, not triangle 5, whose twins hold the rest of the cube together.
    Soup soup = RepairTest::cube();
    const Soup whole = soup;
    std::swap(soup.indices[13], soup.indices[14]);
    soup.add(soup.indices[15], soup.indices[16], soup.indices[17]);
    Run run;
    repairSoup(run, soup);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(run.repairer.removedTriangles(), (std::vector<unsigned int>{4, 12}));
    QCOMPARE(c.added, 1);
    QCOMPARE(c.holesLeftOpen, 0);
    QVERIFY(c.closed);
    QCOMPARE(cycleOf(run.arrays.indices, 4), cycleOf(whole.indices, 5));
    QCOMPARE(cycleOf(run.arrays.indices, 11), cycleOf(whole.indices, 4));
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
}

void TestMeshRepair::crackPairedInTheFourthPass_data()
{
    QTest::addColumn<float>("gap");
    // The first report that sees the seam paired: the start of pass r (r = 1..5), the hole tracing
    // (6) after the slit pass that ends the pairing; -1 never.
    QTest::addColumn<int>("pairedBeforePass");
    QTest::newRow("3.5e-5: fourth pass") << 0.000035f << 4;
    QTest::newRow("0.5e-5: first pass") << 0.000005f << 1;
    QTest::newRow("1e-4: the slit pass") << 0.0001f << 6;
    QTest::newRow("0.09: the slit pass") << 0.09f << 6;
    QTest::newRow("0.12: never") << 0.12f << -1;
}

void TestMeshRepair::crackPairedInTheFourthPass()
{
    QFETCH(float, gap);
    QFETCH(int, pairedBeforePass);
    Run run;
    run.arrays = RepairTest::build(crackedTube(gap));
    // The pairing passes report 0.2 + r / 6 * 0.2 at their start; the next report after the
    // sixth is the hole tracing's 0.4.
    QVector<int> pairedAtReport;
    run.repairer.repair(run.arrays.mesh(), [&](float fraction) {
        if (fraction >= 0.2f - 1e-6f && fraction <= 0.4f + 1e-6f)
            pairedAtReport << run.repairer.counts().paired;
    });
    QVERIFY(pairedAtReport.size() >= 7);
    for (int r = 0; r < 7; ++r) {
        const bool expectPaired = pairedBeforePass >= 0 && r >= pairedBeforePass;
        QCOMPARE(pairedAtReport[r], expectPaired ? 1 : 0); // the one seam edge
    }
    if (pairedBeforePass >= 0) {
        // The seam welded shut, the two open ends filled: closed.
        QVERIFY(run.repairer.counts().closed);
        QCOMPARE(run.repairer.counts().added, 4);
        RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                                 run.arrays.faces);
        // The moved copies were welded: no two corners in use lie within the gap of each other.
        QSet<unsigned int> used;
        for (unsigned int i : run.arrays.indices)
            used.insert(i);
        QCOMPARE(used.size(), 8);
    }
}

void TestMeshRepair::aSlitBetweenShellsIsClosed_data()
{
    QTest::addColumn<float>("gap"); // between the rims, mm
    QTest::addColumn<bool>("closedAcross");
    QTest::newRow("2e-5") << 0.00002f << true;
    QTest::newRow("0.04 mm") << 0.04f << true;
    QTest::newRow("0.09 mm") << 0.09f << true;
    QTest::newRow("0.12 mm") << 0.12f << false;
    QTest::newRow("0.3 mm") << 0.3f << false;
}

// Two open boxes rim to rim, a slit apart: one shell cut in two, as a model's halves exported a
// hair apart. Capping each rim on its own would leave the slit empty in every layer cut through
// it; within the reach the rims are paired and welded instead, so the shell is whole. A wider
// slit is an opening of the model's own: each box gets its cap, and nothing joins them.
void TestMeshRepair::aSlitBetweenShellsIsClosed()
{
    QFETCH(float, gap);
    QFETCH(bool, closedAcross);
    Soup soup = RepairTest::cube();
    soup.remove(3), soup.remove(2); // lower box, open at the top
    Soup upper = RepairTest::cube(1.0f, QVector3D(0, 0, 1.0f + gap));
    upper.remove(1), upper.remove(0); // upper box, open at the bottom
    const unsigned int offset = unsigned(soup.vertices.size());
    soup.vertices += upper.vertices;
    for (unsigned int i : upper.indices)
        soup.indices << i + offset;
    Run run;
    repairSoup(run, soup);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.parts, 2);
    QVERIFY(c.closed);
    QCOMPARE(c.holesLeftOpen, 0);
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
    if (closedAcross) {
        // The four rim edges paired, no cap: the triangles of the two boxes share the rim's corners.
        QCOMPARE(c.paired, 4);
        QCOMPARE(c.slitsPaired, 4);
        QCOMPARE(c.added, 0);
        QCOMPARE(run.arrays.indices.size(), soup.indices.size());
        QSet<unsigned int> used;
        for (unsigned int i : run.arrays.indices)
            used.insert(i);
        QCOMPARE(used.size(), 12);
    } else {
        QCOMPARE(c.paired, 0);
        QCOMPARE(c.added, 4);
        QCOMPARE(c.holesFilled, 2);
        // No triangle joins the two boxes.
        for (int t = 0; t < run.arrays.indices.size() / 3; ++t) {
            const bool lower = run.arrays.indices[3 * t] < offset;
            for (int k = 1; k < 3; ++k)
                QCOMPARE(run.arrays.indices[3 * t + k] < offset, lower);
        }
    }
}

using Millimetres = QVector<float>;

void TestMeshRepair::aSlitIsJoinedAlongItsSeam_data()
{
    // Two 10 mm boxes rim to rim as in aSlitBetweenShellsIsClosed, their rims split at other
    // places (mm from each side's first corner, on all four sides) and their walls fanned from
    // other corners, so that the two sides of the slit do not meet corner for corner; the upper
    // box may stand aside by a few hundredths.
    QTest::addColumn<Millimetres>("lowerSplits");
    QTest::addColumn<Millimetres>("upperSplits");
    QTest::addColumn<float>("gap");
    QTest::addColumn<QVector2D>("aside");
    const QVector2D inLine;
    QTest::newRow("lower rim split beside the corners") << Millimetres{0.05f} << Millimetres{} << 0.04f << inLine;
    QTest::newRow("upper rim split beside the corners") << Millimetres{} << Millimetres{0.05f} << 0.04f << inLine;
    QTest::newRow("split beside both ends of a side") << Millimetres{0.06f, 9.93f} << Millimetres{} << 0.04f << inLine;
    QTest::newRow("splits 0.06 apart along the seam")
        << Millimetres{0.06f, 5.0f} << Millimetres{5.06f, 9.97f} << 0.04f << inLine;
    QTest::newRow("corners beside splits across a wide slit")
        << Millimetres{0.07f} << Millimetres{9.95f} << 0.09f << inLine;
    QTest::newRow("split beside both ends, upper box aside")
        << Millimetres{0.06f, 9.93f} << Millimetres{} << 0.04f << QVector2D(-0.04f, 0);
    QTest::newRow("split beside the corners, upper box aside both ways")
        << Millimetres{0.05f} << Millimetres{} << 0.04f << QVector2D(0.03f, 0.02f);
}

// Welding the ends of edges that do not match drags a corner along the seam by up to the reach:
// the walls that meet there lean, and every layer cut through them lights a sliver more or less.
// Joined along the seam, each side's corners taken into the other's edges where they fall, the
// layers away from the slit are those of the two boxes, whatever the order of the faces. Where
// the upper box stands aside, its rim has to move across by that much to meet the lower one: a
// wall may then lean by as much, and a layer differ by up to a side's length times it.
void TestMeshRepair::aSlitIsJoinedAlongItsSeam()
{
    QFETCH(Millimetres, lowerSplits);
    QFETCH(Millimetres, upperSplits);
    QFETCH(float, gap);
    QFETCH(QVector2D, aside);
    const float side = 10.0f;
    auto fractions = [side](const Millimetres& at) {
        QVector<float> f;
        for (float mm : at)
            f << mm / side;
        return std::array<QVector<float>, 4>{f, f, f, f};
    };
    RimBox lower;
    lower.low = QVector3D(0, 0, 0), lower.high = QVector3D(side, side, side);
    lower.splits = fractions(lowerSplits);
    RimBox upper;
    upper.low = QVector3D(aside.x(), aside.y(), side + gap);
    upper.high = QVector3D(side + aside.x(), side + aside.y(), 2 * side + gap);
    upper.openTop = false;
    upper.splits = fractions(upperSplits);
    upper.otherDiagonal = true;
    const Soup soup = apart({openBox(lower), openBox(upper)});
    Soup reversed = soup;
    reversed.indices.clear();
    for (int t = soup.triangles() - 1; t >= 0; --t)
        reversed.add(soup.indices[3 * t], soup.indices[3 * t + 1], soup.indices[3 * t + 2]);

    const double leaning = 1e-3 + double(side * aside.length());
    QVector<double> areas[2];
    int order = 0;
    for (const Soup& faces : {soup, reversed}) {
        Run run;
        repairSoup(run, faces);
        const TevkMeshRepairer::Counts& c = run.repairer.counts();
        QVERIFY(c.closed);
        QCOMPARE(c.holesLeftOpen, 0);
        QVERIFY(c.slitsPaired > 0);
        RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                                 run.arrays.faces);
        const QVector<QVector3D> v = run.arrays.allVertices();
        QCOMPARE(loaderOpenEdges(v, run.arrays.indices), 0);
        // Layers through either box, near the slit too: each a 10 mm square, as the union's.
        for (float z : {0.5f, 5.0f, 9.0f, 9.9f, side + gap + 0.1f, side + gap + 1.0f, side + gap + 5.0f, 19.5f + gap}) {
            const double area = sectionArea(v, run.arrays.indices, z);
            QVERIFY2(qAbs(area - double(side * side)) < leaning,
                     qPrintable(QString("%1 mm2 at z = %2").arg(area, 0, 'f', 4).arg(double(z))));
            areas[order] << area;
        }
        // The boxes, and at most the slit between them.
        const double volume = volumeOf(v, run.arrays.indices);
        const double boxes = 2.0 * double(side * side * side);
        QVERIFY2(volume > boxes - 1e-2 && volume < boxes + double(side * side * gap) + 1e-2,
                 qPrintable(QString::number(volume, 'f', 4)));
        ++order;
    }
    // Whichever order the faces come in, the same shape.
    for (int i = 0; i < areas[0].size(); ++i)
        QVERIFY(qAbs(areas[0][i] - areas[1][i]) < 1e-6);
}

void TestMeshRepair::shortChainsStayOpen_data()
{
    QTest::addColumn<unsigned int>("first");
    QTest::addColumn<unsigned int>("second");
    // Half-edges of the cube whose twins are cut. Triangle 0 is (0, 2, 3): half-edge 1 runs
    // 0 -> 2 and 2 runs 2 -> 3; triangle 4 is (4, 5, 7): half-edge 13 runs 4 -> 5.
    QTest::newRow("two chains of one edge") << 1u << 13u;
    QTest::newRow("one chain of two edges") << 1u << 2u;
}

void TestMeshRepair::shortChainsStayOpen()
{
    QFETCH(unsigned int, first);
    QFETCH(unsigned int, second);
    Run run;
    run.arrays = RepairTest::build(RepairTest::cube());
    // Twins cut on one side only: the two half-edges are the whole boundary of one part.
    run.arrays.halfEdges[first].twin = kNoTwin;
    run.arrays.halfEdges[second].twin = kNoTwin;
    const QVector<unsigned int> before = run.arrays.indices;
    QCOMPARE(run.repairer.repair(run.arrays.mesh()), TevkMeshRepairer::Status::Done);
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.added, 0);
    QVERIFY(c.holesLeftOpen >= 1);
    QVERIFY(!c.closed);
    QCOMPARE(run.arrays.indices, before);
    QCOMPARE(run.arrays.halfEdges[first].twin, kNoTwin);
    QCOMPARE(run.arrays.halfEdges[second].twin, kNoTwin);
}

void TestMeshRepair::holeCap_data()
{
    QTest::addColumn<int>("edges");
    QTest::addColumn<bool>("filled");
    QTest::newRow("at the cap") << TevkMeshRepairer::kMaxHoleEdges << true;
    QTest::newRow("over the cap") << TevkMeshRepairer::kMaxHoleEdges + 1 << false;
}

void TestMeshRepair::holeCap()
{
    QFETCH(int, edges);
    QFETCH(bool, filled);
    Run run;
    repairSoup(run, RepairTest::cup(edges));
    const TevkMeshRepairer::Counts& c = run.repairer.counts();
    QCOMPARE(c.closed, filled);
    QCOMPARE(c.added, filled ? edges - 2 : 0);
    QCOMPARE(c.holesLeftOpen, filled ? 0 : 1);
    RepairTest::verifyLayout(run.arrays.indices, run.arrays.normals, run.arrays.colors, run.arrays.halfEdges,
                             run.arrays.faces);
}

void TestMeshRepair::soupIsLinear()
{
    // 100 000 triangles that share no vertex: every one its own part, its own loop. A quadratic
    // pairing or tracing would take minutes here.
    Soup soup;
    for (int t = 0; t < 100000; ++t) {
        const QVector3D o(float(t % 300), float((t / 300) % 300), float(t / 90000));
        const unsigned int base = unsigned(soup.vertices.size());
        soup.vertices << o << o + QVector3D(0.5f, 0, 0) << o + QVector3D(0, 0.5f, 0);
        soup.add(base, base + 1, base + 2);
    }
    QElapsedTimer timer;
    timer.start();
    Run run;
    repairSoup(run, soup);
    const qint64 ms = timer.elapsed();
    qInfo() << "100 000-triangle soup repaired in" << ms << "ms";
    QCOMPARE(run.repairer.counts().parts, 100000);
    QCOMPARE(run.repairer.counts().paired, 0);
    // Each lone triangle's own boundary closes and gets its back face.
    QCOMPARE(run.repairer.counts().added, 100000);
    QVERIFY(ms < 20000);
}

void TestMeshRepair::staleOverlapMapIsHarmless()
{
    Run run;
    run.arrays = RepairTest::build(RepairTest::cube());
    // As left over from before a repair compacted the arrays: names that no longer exist.
    run.arrays.overlap.insert(500, 7);
    run.arrays.overlap.insert(3, 900);
    QCOMPARE(run.repairer.repair(run.arrays.mesh()), TevkMeshRepairer::Status::Done);
    QVERIFY(run.repairer.counts().closed);
    QCOMPARE(run.repairer.counts().removed, 0);
}

void TestMeshRepair::badLayoutIsRefused()
{
    Run run;
    run.arrays = RepairTest::build(RepairTest::cube());
    run.arrays.halfEdges[4].vertex = 99; // past the vertex array
    const QVector<unsigned int> before = run.arrays.indices;
    QCOMPARE(run.repairer.repair(run.arrays.mesh()), TevkMeshRepairer::Status::BadMesh);
    QCOMPARE(run.arrays.indices, before);
}

void TestMeshRepair::changesGoToTheWritableArrays()
{
    // The steps before the hand-over only read: with copies handed over, the mesh given stays as
    // it was and the copies end as an in-place repair ends; without them the repair stops.
    // Normals and colours are left out, as the repair task leaves them (it updates them after).
    Soup soup = RepairTest::cube();
    std::swap(soup.indices[13], soup.indices[14]);
    soup.remove(7);
    auto withoutPerCorner = [](RepairTest::Arrays& arrays) {
        TevkMeshRepairer::Mesh mesh = arrays.mesh();
        mesh.normals = nullptr;
        mesh.colors = nullptr;
        return mesh;
    };
    RepairTest::Arrays inPlace = RepairTest::build(soup);
    TevkMeshRepairer inPlaceRepairer;
    QCOMPARE(inPlaceRepairer.repair(withoutPerCorner(inPlace)), TevkMeshRepairer::Status::Done);
    QVERIFY(inPlaceRepairer.counts().closed);
    QCOMPARE(inPlaceRepairer.counts().removed, 1);

    RepairTest::Arrays source = RepairTest::build(soup);
    const RepairTest::Arrays untouched = source;
    RepairTest::Arrays copies = RepairTest::build(soup);
    int handOvers = 0;
    TevkMeshRepairer repairer;
    const auto status = repairer.repair(withoutPerCorner(source), {}, {}, [&](TevkMeshRepairer::Mesh& mesh) {
        ++handOvers;
        mesh.indices = &copies.indices;
        mesh.halfEdges = &copies.halfEdges;
        mesh.faces = &copies.faces;
        return true;
    });
    QCOMPARE(status, TevkMeshRepairer::Status::Done);
    QCOMPARE(handOvers, 1);
    QCOMPARE(source.indices, untouched.indices);
    QVERIFY(sameHalfEdges(source.halfEdges, untouched.halfEdges));
    QVERIFY(sameFaces(source.faces, untouched.faces));
    QCOMPARE(copies.indices, inPlace.indices);
    QVERIFY(sameHalfEdges(copies.halfEdges, inPlace.halfEdges));
    QVERIFY(sameFaces(copies.faces, inPlace.faces));

    TevkMeshRepairer refused;
    QCOMPARE(refused.repair(withoutPerCorner(source), {}, {}, [](TevkMeshRepairer::Mesh&) { return false; }),
             TevkMeshRepairer::Status::Canceled);
    QCOMPARE(source.indices, untouched.indices);
    QVERIFY(sameHalfEdges(source.halfEdges, untouched.halfEdges));
}

void TestMeshRepair::emptyItemList()
{
    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    QSignalSpy canceled(&task, &TevkModelRepair::cancelRepairTask);
    task.setModelInstance({{}, true});
    task.repair();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(canceled.count(), 0);
    const auto info = finished.at(0).at(0).value<TevkModelRepair::ModelInfo>();
    QVERIFY(info.items.isEmpty());
    QVERIFY(info.fromScene);
}

void TestMeshRepair::taskRepairsEachMeshOnce()
{
    // Two objects of one project model share a mesh (and a path); a second load of the same
    // file is a mesh of its own under the same path.
    Soup broken = RepairTest::cube();
    broken.remove(7);
    auto shared = RepairTest::instanceOf(broken);
    auto sameMesh = QSharedPointer<TevkModelInstance>::create();
    sameMesh->addChild(shared->getChild(0));
    auto secondLoad = RepairTest::instanceOf(broken);

    TestRepair task;
    QVector<int> steps;
    int stepCount = 0;
    task.setUp = [&](ProbeHandler* handler) {
        handler->onUpdate = [&, handler](int step, float) {
            if (steps.isEmpty() || steps.last() != step)
                steps << step;
            stepCount = handler->stepCount;
        };
    };
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({{itemOf(shared, "a.stl"), itemOf(sameMesh, "a.stl"), itemOf(secondLoad, "a.stl")}, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    const auto info = finished.at(0).at(0).value<TevkModelRepair::ModelInfo>();
    QVERIFY(!info.fromScene);
    for (const auto& item : info.items)
        QVERIFY(item.closed);
    QCOMPARE(RepairTest::recordOf(shared)->getIndexArray()->size(), 36);
    QCOMPARE(RepairTest::recordOf(secondLoad)->getIndexArray()->size(), 36);
    // Two meshes, two steps, of a count that holds every item.
    QCOMPARE(steps, (QVector<int>{1, 2}));
    QCOMPARE(stepCount, 3);
}

void TestMeshRepair::taskKeepsNormalsAndColoursInLine()
{
    // Triangles removed (a copy, a flipped one) and added (in its place and in a gap): the
    // record's normals and colours must follow the triangles that remain, in their new order.
    Soup soup = RepairTest::cube();
    std::swap(soup.indices[25], soup.indices[26]); // triangle 8 turned over
    soup.add(soup.indices[15], soup.indices[16], soup.indices[17]);
    soup.remove(2);
    auto instance = RepairTest::instanceOf(soup);
    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({{itemOf(instance, "cube.stl")}, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    QVERIFY(finished.at(0).at(0).value<TevkModelRepair::ModelInfo>().items[0].closed);
    TevkModelData* record = RepairTest::recordOf(instance);
    QCOMPARE(record->getIndexArray()->size(), 36);
    RepairTest::verifyLayout(record);
    // The edges claimed twice are those of the arrays as they are now, as a fresh build finds
    // them (the copy and the flipped triangle are gone, so none is).
    std::vector<HalfEdge> rebuilt;
    TevkModelData::OverlapMap fresh;
    bool closed = false;
    TevkHalfEdgeBuilder::build(record->getIndexArray()->constData(), record->getIndexArray()->size(),
                               unsigned(record->getVertexArray()->size()), rebuilt, &fresh, closed);
    QVERIFY(record->getOverlapTriangle());
    QCOMPARE(*record->getOverlapTriangle(), fresh);
    QVERIFY(closed);
}

void TestMeshRepair::taskTellsTheViewOfChanges_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("clean cube: nothing to upload again") << false;
    QTest::newRow("cube missing a triangle: new buffers") << true;
}

void TestMeshRepair::taskTellsTheViewOfChanges()
{
    // The view draws from buffers filled at its first draw; a repair that rewrote the arrays
    // must make it fill them again, or it keeps showing the hole.
    QFETCH(bool, damaged);
    Soup soup = RepairTest::cube();
    if (damaged)
        soup.remove(5);
    auto instance = RepairTest::instanceOf(soup);
    TevkModelData* record = RepairTest::recordOf(instance);
    QVERIFY(!record->isGeometryChanged());
    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    task.setModelInstance({{itemOf(instance, "cube.stl")}, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(record->isGeometryChanged(), damaged);
}

void TestMeshRepair::itemWithoutMeshIsSkipped()
{
    Soup broken = RepairTest::cube();
    broken.remove(0);
    auto good = RepairTest::instanceOf(broken);
    auto empty = QSharedPointer<TevkModelInstance>::create();
    TevkModelLoader::LoadItem notLoaded;
    notLoaded.path = "missing.stl";

    TestRepair task;
    QSignalSpy finished(&task, &TevkModelRepair::repairFinished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Repair: skipped.*empty.stl"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Repair: skipped.*missing.stl"));
    task.setModelInstance({{itemOf(empty, "empty.stl"), notLoaded, itemOf(good, "good.stl")}, false});
    task.repair();
    QCOMPARE(finished.count(), 1);
    const auto info = finished.at(0).at(0).value<TevkModelRepair::ModelInfo>();
    QCOMPARE(info.items.size(), 3);
    QVERIFY(!info.items[0].closed);
    QVERIFY(!info.items[1].closed);
    QVERIFY(info.items[2].closed);
}

void TestMeshRepair::cancelLeavesCurrentMeshUntouched()
{
    // The first mesh is repaired; the second is cancelled after its duplicate was removed and
    // its vertices welded on the copies, just before its hole is filled.
    Soup first = RepairTest::cube();
    first.remove(3);
    Soup second = crackedTube(0.00002f);
    second.add(second.indices[0], second.indices[1], second.indices[2]);
    auto one = RepairTest::instanceOf(first);
    auto two = RepairTest::instanceOf(second);
    TevkModelData* record = RepairTest::recordOf(two);
    const QVector<unsigned int> indices = *record->getIndexArray();
    const QVector<QVector3D> normals = *record->getNormalArray();
    const QVector<QVector4D> colors = *record->getColorArray();
    const std::vector<HalfEdge> halfEdges = *record->getHalfEdgeArray();
    const std::vector<FacetTri> faces = *record->getFaceArray();
    const TevkModelData::OverlapMap overlap = *record->getOverlapTriangle();

    QThread thread;
    auto* task = new TestRepair;
    task->setUp = [task](ProbeHandler* handler) {
        handler->onUpdate = [task](int step, float fraction) {
            if (step == 2 && fraction >= 0.84f) // hole filling of the second mesh
                task->cancel();
        };
    };
    task->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, task, &QObject::deleteLater);
    QSignalSpy finished(task, &TevkModelRepair::repairFinished);
    QSignalSpy canceled(task, &TevkModelRepair::cancelRepairTask);
    thread.start();
    QMetaObject::invokeMethod(task, "setModelInstance", Qt::QueuedConnection,
                              Q_ARG(TevkModelRepair::ModelInfo,
                                    (TevkModelRepair::ModelInfo{{itemOf(one, "one.stl"), itemOf(two, "two.stl")}})));
    // The spies fill on the repair's thread: it ends at the first answer and is read only then.
    QObject::connect(task, &TevkModelRepair::cancelRepairTask, &thread, &QThread::quit, Qt::DirectConnection);
    QObject::connect(task, &TevkModelRepair::repairFinished, &thread, &QThread::quit, Qt::DirectConnection);
    QMetaObject::invokeMethod(task, "repair", Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 10000);
    thread.wait();
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(finished.count(), 0);

    QCOMPARE(RepairTest::recordOf(one)->getIndexArray()->size(), 36);
    QCOMPARE(*record->getIndexArray(), indices);
    QCOMPARE(*record->getNormalArray(), normals);
    QCOMPARE(*record->getColorArray(), colors);
    QVERIFY(sameHalfEdges(*record->getHalfEdgeArray(), halfEdges));
    QVERIFY(sameFaces(*record->getFaceArray(), faces));
    QCOMPARE(*record->getOverlapTriangle(), overlap);
}

void TestMeshRepair::cancelReachesAQueuedRequestOnly()
{
    // Cancel pressed while the request waits behind other work on the worker thread: the request
    // answers canceled and leaves its mesh alone; the next request, sent after the cancel, runs.
    Soup broken = RepairTest::cube();
    broken.remove(7);
    auto instance = RepairTest::instanceOf(broken);
    TevkModelData* record = RepairTest::recordOf(instance);
    const QVector<unsigned int> before = *record->getIndexArray();

    QThread thread;
    auto* task = new TestRepair;
    task->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, task, &QObject::deleteLater);
    QSignalSpy finished(task, &TevkModelRepair::repairFinished);
    QSignalSpy canceled(task, &TevkModelRepair::cancelRepairTask);
    auto send = [task, &instance] {
        TevkModelRepair::ModelInfo info{{itemOf(instance, "cube.stl")}, false, task->makeCancelToken()};
        QMetaObject::invokeMethod(task, "setModelInstance", Qt::QueuedConnection,
                                  Q_ARG(TevkModelRepair::ModelInfo, info));
        QMetaObject::invokeMethod(task, "repair", Qt::QueuedConnection);
    };
    // The spies fill on the repair's thread: it ends after the second answer and is read only then.
    int answers = 0; // counted on the repair's thread only
    const auto answered = [&answers, &thread] {
        if (++answers == 2)
            thread.quit();
    };
    QObject::connect(task, &TevkModelRepair::cancelRepairTask, &thread, answered, Qt::DirectConnection);
    QObject::connect(task, &TevkModelRepair::repairFinished, &thread, answered, Qt::DirectConnection);
    send(); // queued: the thread has not started yet
    task->cancel();
    send();
    thread.start();
    QTRY_VERIFY_WITH_TIMEOUT(thread.isFinished(), 10000);
    thread.wait();
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(record->getIndexArray()->size(), before.size() + 3);
}

TEVK_TEST_MAIN(TestMeshRepair)
#include "tst_mesh_repair.moc"
