#pragma once

#include "FacetTri.h"
#include "HalfEdge.h"
#include "TevkMeshRepairer.h"

#include <QMultiMap>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector4D>
#include <QVector>
#include <vector>

class TevkModelData;
class TevkModelInstance;

// Meshes for the repair tests, built the way the loader leaves them (half-edges, twins, overlap
// map, face records, flat normals, picking colours) without going through a file.
namespace RepairTest {

struct Soup
{
    QVector<QVector3D> vertices;
    QVector<unsigned int> indices; // three per triangle

    void add(unsigned int a, unsigned int b, unsigned int c) { indices << a << b << c; }
    int triangles() const { return indices.size() / 3; }
    // Drops triangle t.
    void remove(int t) { indices.remove(3 * t, 3); }
};

// The closed cube from origin to origin + (size, size, size), twelve outward triangles; vertex
// x + 2y + 4z sits at the corner with those unit offsets.
Soup cube(float size = 1.0f, const QVector3D& origin = QVector3D());
// A box as an exporter writes one body of several: triangulated in its own frame, the faces that
// look up an axis split along the other diagonal from those that look down it, so that where two
// such boxes touch, the two sides of the shared face never split alike. Vertex x + 2y + 4z sits
// at the corner with those unit offsets.
Soup exportedBox(const QVector3D& size, const QVector3D& origin = QVector3D());
// An open tube of n sides around the z axis, radius 1, height 1, with a closed bottom (a fan to
// a centre vertex): its top rim is one hole of n edges.
Soup cup(int n);

struct Arrays
{
    QVector<QVector3D> vertices;
    QVector<unsigned int> indices;
    QVector<QVector3D> normals;
    QVector<QVector4D> colors;
    std::vector<HalfEdge> halfEdges;
    std::vector<FacetTri> faces;
    QMultiMap<unsigned int, unsigned int> overlap;
    QVector<QVector3D> addedVertices; // where the union of touching volumes crossed edges

    TevkMeshRepairer::Mesh mesh();
    // The vertices of the repaired mesh: the soup's, then those the repair added.
    QVector<QVector3D> allVertices() const { return vertices + addedVertices; }
};
Arrays build(const Soup& soup);

// A mesh record holding the soup's arrays, under a new instance.
QSharedPointer<TevkModelInstance> instanceOf(const Soup& soup);
TevkModelData* recordOf(const QSharedPointer<TevkModelInstance>& instance);

// Fails the running test unless every per-corner array is as long as the index array, every
// face points at its triangle's first half-edge, half-edge i ends at index entry i, and twins
// are symmetric and join the same two vertices.
void verifyLayout(const QVector<unsigned int>& indices, const QVector<QVector3D>& normals,
                  const QVector<QVector4D>& colors, const std::vector<HalfEdge>& halfEdges,
                  const std::vector<FacetTri>& faces);
void verifyLayout(TevkModelData* record);

} // namespace RepairTest
