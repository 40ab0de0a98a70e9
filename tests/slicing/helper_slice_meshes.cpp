/*
 * Builds triangle meshes in memory, reads them from binary STL and derives changed meshes from
 * them, with helpers for plane polygons. A builder appends vertices, then corner indices in
 * threes, and then calls finish(), because the half-edges come from the indices as they stand at
 * that moment. Some builders pass a direction to addTriangle or addQuad and let it settle the
 * winding; others write the indices directly, so that the order of the outline decides it.
 * Vertices and half-edges sit behind shared pointers: a copied TestMesh still shares them, and the
 * functions that change a mesh fill a new one.
 */
#include "helper_slice_meshes.h"

#include "TevkHalfEdgeBuilder.h"

#include <QFile>
#include <QHash>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <utility>

int TestMesh::addVertex(const QVector3D& v)
{
    vertices->append(v);
    return vertices->size() - 1;
}

// Only the sign of the dot product counts, so outward needs no unit length. At zero, as for a
// triangle without area, the corners keep their given order.
void TestMesh::addTriangle(int a, int b, int c, const QVector3D& outward)
{
    const QVector3D& pa = vertices->at(a);
    const QVector3D normal = QVector3D::crossProduct(vertices->at(b) - pa, vertices->at(c) - pa);
    if (QVector3D::dotProduct(normal, outward) < 0)
        std::swap(b, c);
    indices << unsigned(a) << unsigned(b) << unsigned(c);
}

// Splits along the diagonal a-c, and each half is turned on its own. Corners given out of order
// around the quad would make the halves overlap.
void TestMesh::addQuad(int a, int b, int c, int d, const QVector3D& outward)
{
    addTriangle(a, b, c, outward);
    addTriangle(a, c, d, outward);
}

void TestMesh::finish()
{
    // The builder reports here whether the mesh is closed; the answer is not used, so open meshes
    // pass as well.
    bool closed = true;
    TevkHalfEdgeBuilder::build(indices.constData(), indices.size(), unsigned(vertices->size()), *halfEdges, nullptr,
                               closed);
}

// Hands out raw pointers to the shared containers, so some TestMesh holding them must outlive the
// view.
TevkSliceCutter::Mesh TestMesh::view() const
{
    return TevkSliceCutter::Mesh{vertices.data(), halfEdges.data(), mirrored};
}

namespace SliceMeshes {

// Vertex k of ring r has index r * n + k: with 4 points and 2 rows the top ring starts at 8. rows
// must be at least 1, as it divides the height.
TestMesh prism(const QPolygonF& outline, float z0, float z1, int rows, int openWall)
{
    TestMesh mesh;
    const int n = outline.size();
    // Rings of vertices from bottom to top.
    for (int r = 0; r <= rows; ++r) {
        const float z = z0 + (z1 - z0) * float(r) / float(rows);
        for (const QPointF& p : outline)
            mesh.addVertex(QVector3D(float(p.x()), float(p.y()), z));
    }
    for (int k = 0; k < n; ++k) {
        if (k == openWall)
            continue;
        const QPointF edge = outline[(k + 1) % n] - outline[k];
        // The edge turned a quarter clockwise, which points out of a counter-clockwise outline:
        // edge (10, 0) gives (0, -10).
        const QVector3D outward(float(edge.y()), float(-edge.x()), 0.0f);
        for (int r = 0; r < rows; ++r)
            mesh.addQuad(r * n + k, r * n + (k + 1) % n, (r + 1) * n + (k + 1) % n, (r + 1) * n + k, outward);
    }
    // Both lids are fans from point 0, which stay inside the outline because it is convex. They
    // are added even when a wall is left out.
    for (int k = 1; k + 1 < n; ++k) {
        mesh.addTriangle(0, k, k + 1, QVector3D(0, 0, -1));
        mesh.addTriangle(rows * n, rows * n + k, rows * n + k + 1, QVector3D(0, 0, 1));
    }
    mesh.finish();
    return mesh;
}

TestMesh prismOver(const QPolygonF& outline, float height)
{
    TestMesh mesh;
    const int n = outline.size();
    for (const float z : {0.0f, height}) {
        for (const QPointF& p : outline)
            mesh.addVertex(QVector3D(float(p.x()), float(p.y()), z));
    }
    // Indices go in unturned: on an outline that crosses itself or bends inward, turning faces one
    // by one could make two neighbours run their shared edge the same way.
    const auto triangle = [&mesh](int a, int b, int c) { mesh.indices << unsigned(a) << unsigned(b) << unsigned(c); };
    for (int k = 0; k < n; ++k) {
        const int l = (k + 1) % n;
        triangle(k, l, n + l);
        triangle(k, n + l, n + k);
    }
    for (int k = 1; k + 1 < n; ++k) {
        // Runs the outline's edges backwards, against the direction the walls use, so each shared
        // edge is walked once each way.
        triangle(0, k + 1, k);
        triangle(n, n + k, n + k + 1);
    }
    mesh.finish();
    return mesh;
}

QPolygonF walkThroughItself()
{
    // The arm returns over x 2 to 4, y 4 to 10. The signed area is therefore 132, while the ground
    // covered is only 120.
    return polygonOf(
        {{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 14}, {2, 14}, {2, 4}, {4, 4}, {4, 12}, {6, 12}, {6, 10}, {0, 10}});
}

TestMesh slitBox(double width, float height)
{
    const double w = width / 2.0;
    // Points 1-2, 4-5 and 7-8 are the two sides of a slit. width must stay below 10, or they pass
    // the corners of the square.
    const QPolygonF outline =
        polygonOf({{-5, -5}, {-w, -5}, {w, -5}, {5, -5}, {5, -w}, {5, w}, {5, 5}, {w, 5}, {-w, 5}, {-5, 5}});
    const int n = outline.size();
    TestMesh mesh;
    for (const float z : {0.0f, height}) {
        for (const QPointF& p : outline)
            mesh.addVertex(QVector3D(float(p.x()), float(p.y()), z));
    }
    for (int k = 0; k < n; ++k) {
        // Wall k starts at point k, so these three are the walls spanning the slits; a change to
        // the outline's points must change these numbers too.
        if (k == 1 || k == 4 || k == 7)
            continue; // the slits
        const QPointF edge = outline[(k + 1) % n] - outline[k];
        mesh.addQuad(k, (k + 1) % n, n + (k + 1) % n, n + k, QVector3D(float(edge.y()), float(-edge.x()), 0.0f));
    }
    // The lids fanned from a corner that is on no side with a slit.
    for (int k = 0; k < n - 2; ++k) {
        const int a = 9, b = k, c = k + 1;
        mesh.addTriangle(a, b, c, QVector3D(0, 0, -1));
        mesh.addTriangle(n + a, n + b, n + c, QVector3D(0, 0, 1));
    }
    mesh.finish();
    return mesh;
}

TestMesh box(float side, float height, const QPointF& centre)
{
    const double h = side / 2.0;
    // Counter-clockwise from the lower left corner, as prism needs for its outward directions.
    const QPolygonF square =
        polygonOf({centre + QPointF(-h, -h), centre + QPointF(h, -h), centre + QPointF(h, h), centre + QPointF(-h, h)});
    return prism(square, 0.0f, height);
}

TestMesh frame(float outer, float inner, float height)
{
    TestMesh mesh;
    const float o = outer / 2.0f;
    const float i = inner / 2.0f;
    // Corners of a square of half side 1, scaled by o for the outer ring and by i for the hole.
    const QPointF corner[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    int out[2][4], in[2][4];
    for (int level = 0; level < 2; ++level) {
        const float z = level ? height : 0.0f;
        for (int k = 0; k < 4; ++k) {
            out[level][k] = mesh.addVertex(QVector3D(float(corner[k].x()) * o, float(corner[k].y()) * o, z));
            in[level][k] = mesh.addVertex(QVector3D(float(corner[k].x()) * i, float(corner[k].y()) * i, z));
        }
    }
    for (int k = 0; k < 4; ++k) {
        const int l = (k + 1) % 4;
        // The middle of a side seen from the axis, such as (0, -1) for k = 0, gives the outward
        // direction. The hole's walls take its opposite, because out of the material there means
        // towards the axis.
        const QPointF mid = (corner[k] + corner[l]) / 2.0;
        const QVector3D away(float(mid.x()), float(mid.y()), 0.0f);
        mesh.addQuad(out[0][k], out[0][l], out[1][l], out[1][k], away);
        mesh.addQuad(in[0][k], in[0][l], in[1][l], in[1][k], -away);
        mesh.addQuad(out[1][k], out[1][l], in[1][l], in[1][k], QVector3D(0, 0, 1));
        mesh.addQuad(out[0][k], out[0][l], in[0][l], in[0][k], QVector3D(0, 0, -1));
    }
    mesh.finish();
    return mesh;
}

// Yields 2 * columns * rows wall triangles and 2 * columns lid triangles: 10 columns and 4 rows
// make 100.
TestMesh wavyTube(int columns, int rows, float height)
{
    TestMesh mesh;
    for (int r = 0; r <= rows; ++r) {
        const float z = height * float(r) / float(rows);
        for (int c = 0; c < columns; ++c) {
            const double a = 2.0 * M_PI * c / columns;
            // Stays between 8 and 12, so the wall never reaches the axis and the direction from
            // the axis can serve as outward below.
            const double radius = 10.0 + 1.5 * std::sin(7.0 * a + z) + 0.5 * std::cos(z * 0.7);
            mesh.addVertex(QVector3D(float(radius * std::cos(a)), float(radius * std::sin(a)), z));
        }
    }
    const int bottom = mesh.addVertex(QVector3D(0, 0, 0));
    const int top = mesh.addVertex(QVector3D(0, 0, height));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int d = (c + 1) % columns;
            // This reference stays valid through addQuad, which appends indices but no vertices.
            const QVector3D& p = mesh.vertices->at(r * columns + c);
            mesh.addQuad(r * columns + c, r * columns + d, (r + 1) * columns + d, (r + 1) * columns + c,
                         QVector3D(p.x(), p.y(), 0));
        }
    }
    for (int c = 0; c < columns; ++c) {
        const int d = (c + 1) % columns;
        mesh.addTriangle(bottom, c, d, QVector3D(0, 0, -1));
        mesh.addTriangle(top, rows * columns + c, rows * columns + d, QVector3D(0, 0, 1));
    }
    mesh.finish();
    return mesh;
}

TestMesh splitPrism(const QPolygonF& outline, float height, bool falling, const QPointF& lean)
{
    TestMesh mesh;
    const int n = outline.size();
    for (const QPointF& p : outline)
        mesh.addVertex(QVector3D(float(p.x()), float(p.y()), 0.0f));
    for (const QPointF& p : outline)
        mesh.addVertex(QVector3D(float(p.x() + lean.x()), float(p.y() + lean.y()), height));
    const auto triangle = [&mesh](int a, int b, int c) { mesh.indices << unsigned(a) << unsigned(b) << unsigned(c); };
    for (int k = 0; k < n; ++k) {
        const int l = (k + 1) % n;
        // Falling joins l at the bottom to k at the top; otherwise the diagonal runs from k at the
        // bottom to l at the top. Both windings face out, and lean plays no part in them.
        if (falling) {
            triangle(k, l, n + k);
            triangle(l, n + l, n + k);
        } else {
            triangle(k, l, n + l);
            triangle(k, n + l, n + k);
        }
    }
    for (int k = 1; k + 1 < n; ++k) {
        triangle(0, k + 1, k);
        triangle(n, n + k, n + k + 1);
    }
    mesh.finish();
    return mesh;
}

TestMesh tube(int facets, double outerRadius, double innerRadius, float height)
{
    TestMesh mesh;
    // Rings: outer bottom, inner bottom, outer top, inner top.
    for (const float z : {0.0f, height}) {
        for (const double r : {outerRadius, innerRadius}) {
            for (int k = 0; k < facets; ++k) {
                const double a = 2.0 * M_PI * k / facets;
                mesh.addVertex(QVector3D(float(r * std::cos(a)), float(r * std::sin(a)), z));
            }
        }
    }
    // Wraps k, so the last facet joins the first: with 8 facets at(2, 8) is 16, the start of the
    // outer top ring. Ring numbers follow the nesting of the loops above.
    const auto at = [facets](int ring, int k) { return ring * facets + k % facets; };
    const auto triangle = [&mesh](int a, int b, int c) { mesh.indices << unsigned(a) << unsigned(b) << unsigned(c); };
    for (int k = 0; k < facets; ++k) {
        triangle(at(0, k), at(0, k + 1), at(2, k + 1)); // outside, facing out
        triangle(at(0, k), at(2, k + 1), at(2, k));
        triangle(at(1, k), at(3, k + 1), at(1, k + 1)); // inside, facing the axis
        triangle(at(1, k), at(3, k), at(3, k + 1));
        triangle(at(2, k), at(2, k + 1), at(3, k + 1)); // top
        triangle(at(2, k), at(3, k + 1), at(3, k));
        triangle(at(0, k), at(1, k + 1), at(0, k + 1)); // bottom
        triangle(at(0, k), at(1, k), at(1, k + 1));
    }
    mesh.finish();
    return mesh;
}

TestMesh merged(const QVector<TestMesh>& meshes)
{
    TestMesh result;
    for (const TestMesh& mesh : meshes) {
        // Shifts each body's indices past the vertices already there: after a box of 8 vertices,
        // index 0 of the next body becomes 8. Bodies that touch keep separate vertices.
        const unsigned first = unsigned(result.vertices->size());
        *result.vertices += *mesh.vertices;
        for (const unsigned index : mesh.indices)
            result.indices << first + index;
    }
    result.finish();
    return result;
}

// Sorts face numbers first, then rebuilds the mesh from them, so vertices are numbered by first
// use and those no face uses drop out.
TestMesh inFaceOrder(const TestMesh& mesh, FaceOrder order, unsigned seed)
{
    const int faces = mesh.indices.size() / 3;
    // The second argument matters: without it this line would declare a function with a parameter
    // named faces.
    std::vector<int> sequence(std::size_t(faces), 0);
    std::iota(sequence.begin(), sequence.end(), 0);
    const auto corner = [&mesh](int f, int c) { return mesh.vertices->at(int(mesh.indices[3 * f + c])); };
    const auto lowest = [&corner](int f) { return std::min({corner(f, 0).z(), corner(f, 1).z(), corner(f, 2).z()}); };
    const auto highest = [&corner](int f) { return std::max({corner(f, 0).z(), corner(f, 1).z(), corner(f, 2).z()}); };
    switch (order) {
    case FaceOrder::AsWritten:
        break;
    case FaceOrder::Reversed:
        std::reverse(sequence.begin(), sequence.end());
        break;
    case FaceOrder::Shuffled:
        std::shuffle(sequence.begin(), sequence.end(), std::mt19937(seed));
        break;
    case FaceOrder::ByHeight:
        // Stable, so faces with equal lowest and highest corners keep their written order.
        std::stable_sort(sequence.begin(), sequence.end(), [&](int a, int b) {
            return std::make_pair(lowest(a), highest(a)) < std::make_pair(lowest(b), highest(b));
        });
        break;
    }
    TestMesh result;
    result.mirrored = mesh.mirrored;
    QHash<QByteArray, int> welded;
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        // Odd places start at corner 1 and run 1, 2, 0. That is a rotation, so the face keeps its
        // winding.
        const int first = order != FaceOrder::AsWritten && k % 2 == 1 ? 1 : 0;
        for (int c = 0; c < 3; ++c) {
            const QVector3D v = corner(sequence[k], (first + c) % 3);
            const float xyz[3] = {v.x(), v.y(), v.z()};
            // The key is the exact bytes of the three floats: corners that differ in the last bit,
            // or as 0 and -0, stay separate vertices.
            const QByteArray key(reinterpret_cast<const char*>(xyz), sizeof xyz);
            auto it = welded.find(key);
            if (it == welded.end())
                it = welded.insert(key, result.addVertex(v));
            result.indices << unsigned(it.value());
        }
    }
    result.finish();
    return result;
}

TestMesh mirroredInX(const TestMesh& mesh)
{
    TestMesh result;
    for (const QVector3D& v : *mesh.vertices)
        result.addVertex(QVector3D(-v.x(), v.y(), v.z()));
    // Unchanged indices over negated x reverse the turn of every face; the mirrored flag set below
    // records that.
    result.indices = mesh.indices;
    result.finish();
    result.mirrored = true;
    return result;
}

TestMesh openCone(int triangles, double radius, float height)
{
    TestMesh mesh;
    const int apex = mesh.addVertex(QVector3D(0, 0, height));
    for (int k = 0; k < triangles; ++k) {
        const double angle = 2.0 * M_PI * k / triangles;
        mesh.addVertex(QVector3D(float(radius * std::cos(angle)), float(radius * std::sin(angle)), 0.0f));
    }
    // The apex is vertex 0 and the circle starts at 1, hence the offsets; with 3 triangles the
    // last face is 0, 3, 1. The circle's edges belong to one face each.
    for (int k = 0; k < triangles; ++k)
        mesh.indices << unsigned(apex) << unsigned(1 + k) << unsigned(1 + (k + 1) % triangles);
    mesh.finish();
    return mesh;
}

TestMesh soup(const TestMesh& mesh, double noiseMm, unsigned seed)
{
    std::mt19937 random(seed);
    // noiseMm must not be negative, since the distribution needs its lower bound first.
    std::uniform_real_distribution<double> noise(-noiseMm, noiseMm);
    TestMesh result;
    result.mirrored = mesh.mirrored;
    // Goes by index rather than by vertex, so a shared corner is written once per face: a box of
    // 12 faces gets 36 vertices.
    for (const unsigned index : mesh.indices) {
        const QVector3D& v = mesh.vertices->at(int(index));
        result.indices << unsigned(result.addVertex(
            QVector3D(float(v.x() + noise(random)), float(v.y() + noise(random)), float(v.z() + noise(random)))));
    }
    result.finish();
    return result;
}

TestMesh moved(const TestMesh& mesh, const QPointF& offset)
{
    TestMesh result;
    result.mirrored = mesh.mirrored;
    for (const QVector3D& v : *mesh.vertices)
        result.addVertex(QVector3D(float(v.x() + offset.x()), float(v.y() + offset.y()), v.z()));
    // The indices still fit because the vertices were copied in the same order.
    result.indices = mesh.indices;
    result.finish();
    return result;
}

} // namespace SliceMeshes

QPolygonF polygonOf(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

// Sums the cross products of neighbouring points: positive when counter-clockwise with Y up, 100
// for a 10 by 10 square. A repeated closing point adds nothing, and an empty polygon gives 0.
double signedAreaOf(const QPolygonF& polygon)
{
    double sum = 0.0;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % polygon.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum / 2.0;
}

bool isClosed(const QPolygonF& polygon, double tolerance)
{
    // The size test comes first because first() and last() need a point to return. Each axis is
    // compared by itself and strictly, so a tolerance of 0 is never met.
    return polygon.size() > 2 && std::fabs(polygon.first().x() - polygon.last().x()) < tolerance &&
           std::fabs(polygon.first().y() - polygon.last().y()) < tolerance;
}

namespace SliceMeshes {

TestMesh fromStl(const QString& path)
{
    TestMesh mesh;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return mesh;
    const QByteArray bytes = file.readAll();
    // 80 bytes of header and a 4 byte triangle count come before the triangles.
    if (bytes.size() < 84)
        return mesh;
    quint32 count = 0;
    std::memcpy(&count, bytes.constData() + 80, 4);
    // Widened to 64 bits, as a large count times 50 would overflow 32. Twelve triangles need 684
    // bytes; extra bytes at the end are accepted.
    if (bytes.size() < 84 + qint64(count) * 50)
        return mesh;
    QHash<QByteArray, int> welded;
    for (quint32 t = 0; t < count; ++t) {
        const char* record = bytes.constData() + 84 + std::size_t(t) * 50;
        for (int c = 0; c < 3; ++c) {
            // Skips the 12 bytes of the stored normal, so facing comes from the corner order
            // alone. Welding is by exact bytes, without a tolerance.
            const QByteArray key(record + 12 + 12 * c, 12);
            auto it = welded.find(key);
            if (it == welded.end()) {
                float v[3];
                std::memcpy(v, key.constData(), 12);
                it = welded.insert(key, mesh.addVertex(QVector3D(v[0], v[1], v[2])));
            }
            mesh.indices << unsigned(it.value());
        }
    }
    mesh.finish();
    return mesh;
}

} // namespace SliceMeshes
