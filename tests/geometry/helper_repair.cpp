/*
 * Turns small triangle soups into the full set of arrays that the mesh repair works on, and checks
 * such arrays afterwards. The shape functions give vertices and indices; build derives half-edges,
 * normals and picking colours from them, and instanceOf puts the same arrays into a model record
 * under an instance. Position i means the same triangle corner in the indices, normals, colours
 * and half-edges, and triangle t owns positions 3t to 3t + 2. verifyLayout holds the arrays to
 * that rule.
 */
#include "helper_repair.h"

#include "TevkGenNormalFunctor.h"
#include "TevkGeneratePickColorFunctor.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"

#include <QtMath>
#include <QtTest>

namespace RepairTest {

Soup cube(float size, const QVector3D& origin)
{
    Soup s;
    // The bits of v are the x, y and z offsets: 5 is binary 101 and lands at (1, 0, 1).
    for (int v = 0; v < 8; ++v)
        s.vertices << origin + size * QVector3D(v & 1, (v >> 1) & 1, (v >> 2) & 1);
    // The corner order makes each normal point outwards. For 0, 2, 3 the edges from corner 0 are
    // (0, 1, 0) and (1, 1, 0), whose cross product is (0, 0, -1), down and out of the cube.
    s.add(0, 2, 3), s.add(0, 3, 1); // z = 0
    s.add(4, 5, 7), s.add(4, 7, 6); // z = 1
    s.add(0, 1, 5), s.add(0, 5, 4); // y = 0
    s.add(2, 6, 7), s.add(2, 7, 3); // y = 1
    s.add(0, 4, 6), s.add(0, 6, 2); // x = 0
    s.add(1, 3, 7), s.add(1, 7, 5); // x = 1
    return s;
}

Soup exportedBox(const QVector3D& size, const QVector3D& origin)
{
    Soup s;
    for (int v = 0; v < 8; ++v)
        s.vertices << origin + size * QVector3D(v & 1, (v >> 1) & 1, (v >> 2) & 1);
    // Each face's corners counter-clockwise seen from outside.
    const unsigned int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Even entries are the faces at offset 0 and split along q[0]-q[2]; odd ones are the faces at
    // offset 1 and split along q[1]-q[3]. The top face 4, 5, 7, 6 is cut from (1, 0) to (0, 1) in
    // x and y, while the bottom face 0, 2, 3, 1 of a box standing on it is cut from (0, 0) to (1,
    // 1).
    for (int f = 0; f < 6; ++f) {
        const unsigned int* q = faces[f];
        if (f % 2 == 0)
            s.add(q[0], q[1], q[2]), s.add(q[0], q[2], q[3]);
        else
            s.add(q[1], q[2], q[3]), s.add(q[1], q[3], q[0]);
    }
    return s;
}

Soup cup(int n)
{
    Soup s;
    // Bottom and top points alternate: side i has its bottom point at 2i and its top point at 2i +
    // 1, and the centre follows at 2n.
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        s.vertices << QVector3D(float(std::cos(a)), float(std::sin(a)), 0.0f);
        s.vertices << QVector3D(float(std::cos(a)), float(std::sin(a)), 1.0f);
    }
    const unsigned int centre = unsigned(s.vertices.size());
    s.vertices << QVector3D(0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const unsigned int b0 = unsigned(2 * i), t0 = b0 + 1;
        // The remainder joins the last side to the first: with n = 4, i = 3 gives b0 = 6 and b1 =
        // 0. The edge from t1 to t0 gets no second triangle, which leaves the rim open.
        const unsigned int b1 = unsigned(2 * ((i + 1) % n)), t1 = b1 + 1;
        s.add(b0, b1, t1), s.add(b0, t1, t0); // side, facing out
        s.add(centre, b1, b0);                // bottom, facing down
    }
    return s;
}

// The result points at this object's own members, so the Arrays must stay alive and in place while
// the mesh is in use.
TevkMeshRepairer::Mesh Arrays::mesh()
{
    TevkMeshRepairer::Mesh m;
    m.vertices = &vertices;
    m.indices = &indices;
    m.normals = &normals;
    m.colors = &colors;
    m.halfEdges = &halfEdges;
    m.faces = &faces;
    m.overlap = &overlap;
    m.addedVertices = &addedVertices;
    return m;
}

Arrays build(const Soup& soup)
{
    Arrays a;
    a.vertices = soup.vertices;
    a.indices = soup.indices;
    // Required by the builder but not looked at, since open soups such as the cup are built here
    // too.
    bool closed = false;
    const auto status = TevkHalfEdgeBuilder::build(a.indices.constData(), a.indices.size(), unsigned(a.vertices.size()),
                                                   a.halfEdges, &a.overlap, closed);
    Q_ASSERT(status == TevkHalfEdgeBuilder::Status::Done);
    // Without assertions nothing else would read status.
    Q_UNUSED(status);
    for (int t = 0; t < a.indices.size() / 3; ++t) {
        const QVector3D n =
            TevkGenNormalFunctor::unitNormal(a.vertices[int(a.indices[3 * t])], a.vertices[int(a.indices[3 * t + 1])],
                                             a.vertices[int(a.indices[3 * t + 2])]);
        a.normals << n << n << n;
        // The colour follows from the triangle's number, so verifyLayout can compute it again and
        // compare.
        const QVector4D c = TevkGeneratePickColorFunctor::colorOf(t);
        a.colors << c << c << c;
        a.faces.push_back(FacetTri{quint32(3 * t)});
    }
    return a;
}

QSharedPointer<TevkModelInstance> instanceOf(const Soup& soup)
{
    Arrays a = build(soup);
    // Exactly as long as the loader makes them, so that a repair that adds triangles must grow them.
    a.normals.squeeze();
    a.colors.squeeze();
    auto record = QSharedPointer<TevkModelData>::create();
    record->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(a.vertices));
    record->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(a.indices));
    record->setNormalArray(QSharedPointer<QVector<QVector3D>>::create(a.normals));
    record->setColorArray(QSharedPointer<QVector<QVector4D>>::create(a.colors));
    record->setHalfEdgeArray(QSharedPointer<std::vector<HalfEdge>>::create(a.halfEdges));
    record->setFaceArray(QSharedPointer<std::vector<FacetTri>>::create(a.faces));
    record->setOverlapTriangle(QSharedPointer<TevkModelData::OverlapMap>::create(a.overlap));
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(record);
    return instance;
}

TevkModelData* recordOf(const QSharedPointer<TevkModelInstance>& instance)
{
    // The pointer does not own the record, so the caller keeps the instance alive while using it.
    // A first child of another type gives null.
    return dynamic_cast<TevkModelData*>(instance->getChild(0).data());
}

void verifyLayout(const QVector<unsigned int>& indices, const QVector<QVector3D>& normals,
                  const QVector<QVector4D>& colors, const std::vector<HalfEdge>& halfEdges,
                  const std::vector<FacetTri>& faces)
{
    QCOMPARE(indices.size() % 3, 0);
    QCOMPARE(normals.size(), indices.size());
    QCOMPARE(colors.size(), indices.size());
    QCOMPARE(int(halfEdges.size()), indices.size());
    QCOMPARE(int(faces.size()), indices.size() / 3);
    for (int t = 0; t < int(faces.size()); ++t) {
        QCOMPARE(faces[std::size_t(t)].halfEdge, quint32(3 * t));
        QCOMPARE(colors[3 * t + 2], TevkGeneratePickColorFunctor::colorOf(t));
    }
    for (std::size_t i = 0; i < halfEdges.size(); ++i) {
        const HalfEdge& h = halfEdges[i];
        QCOMPARE(h.vertex, indices[int(i)]);
        // The next half-edge stays within the triangle and wraps at its end: 3 leads to 4, and 5
        // leads to 5 - 2 + 0 = 3.
        QCOMPARE(h.next, quint32(i - i % 3 + (i + 1) % 3));
        // An edge on the rim of a hole has no partner, and its marker must not be used as an
        // index.
        if (h.twin == TevkMeshRepairer::kNoTwin)
            continue;
        QVERIFY(h.twin < halfEdges.size());
        QCOMPARE(halfEdges[h.twin].twin, quint32(i));
        // The twin runs the other way between the same two vertices.
        const quint32 start = halfEdges[halfEdges[h.next].next].vertex;
        // Two steps of next reach the previous half-edge of the triangle, and where that one ends,
        // this one begins. So h runs from start to h.vertex, and its twin must end at start and
        // begin at h.vertex.
        const HalfEdge& t = halfEdges[h.twin];
        QCOMPARE(t.vertex, start);
        QCOMPARE(halfEdges[halfEdges[t.next].next].vertex, h.vertex);
    }
}

void verifyLayout(TevkModelData* record)
{
    // The record's arrays are dereferenced unchecked, so all of them must be set, as instanceOf
    // does.
    const QVector<unsigned int>& indices = *record->getIndexArray();
    verifyLayout(indices, *record->getNormalArray(), *record->getColorArray(), *record->getHalfEdgeArray(),
                 *record->getFaceArray());
    // Every corner carries its triangle's own normal.
    const QVector<QVector3D>& v = *record->getVertexArray();
    const QVector<QVector3D>& normals = *record->getNormalArray();
    for (int t = 0; t < indices.size() / 3; ++t) {
        const QVector3D n = TevkGenNormalFunctor::unitNormal(v[int(indices[3 * t])], v[int(indices[3 * t + 1])],
                                                             v[int(indices[3 * t + 2])]);
        for (int k = 0; k < 3; ++k)
            QVERIFY2((normals[3 * t + k] - n).length() < 1e-5f, qPrintable(QString("triangle %1").arg(t)));
    }
}

} // namespace RepairTest
