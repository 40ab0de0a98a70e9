#pragma once

#include "HalfEdge.h"
#include "TevkSliceCutter.h"

#include <QPolygonF>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

#include <initializer_list>
#include <vector>

// Small closed and open meshes with their half-edges, built in memory for the slicer's tests.
struct TestMesh
{
    QSharedPointer<QVector<QVector3D>> vertices = QSharedPointer<QVector<QVector3D>>::create();
    QSharedPointer<std::vector<HalfEdge>> halfEdges = QSharedPointer<std::vector<HalfEdge>>::create();
    QVector<unsigned int> indices;
    bool mirrored = false;

    int addVertex(const QVector3D& v);
    // A triangle turned so that its normal points along outward.
    void addTriangle(int a, int b, int c, const QVector3D& outward);
    // Quad a-b-c-d (in order around it) as two triangles facing outward.
    void addQuad(int a, int b, int c, int d, const QVector3D& outward);
    // Builds the half-edges from the triangles added so far.
    void finish();
    TevkSliceCutter::Mesh view() const;
};

namespace SliceMeshes {
// A convex counter-clockwise polygon extruded from z0 to z1; rows > 1 splits the walls into
// that many bands. Wall k (from point k to k + 1) is left out when openWall is k.
TestMesh prism(const QPolygonF& outline, float z0, float z1, int rows = 1, int openWall = -1);
TestMesh box(float side, float height, const QPointF& centre = QPointF());
// A square of side outer with a square hole of side inner through it, along Z.
TestMesh frame(float outer, float inner, float height);
// A closed wavy tube of many triangles, so that the cutter uses its threads.
TestMesh wavyTube(int columns, int rows, float height);
// A closed wall of quads along the outline (no closing point), from the plate up to `height`, with
// flat lids fanned from its first corner: a walk through itself makes a closed mesh whose every
// layer is that walk.
TestMesh prismOver(const QPolygonF& outline, float height);
// One walk (no closing point) whose arm leaves a 10 mm square body at its top and comes back down
// into it: a 2 x 6 mm stretch of the body is covered twice.
QPolygonF walkThroughItself();
// A 10 mm square prism, centred on the plate, with upright slits `width` wide through three of its
// walls (at the middles of the -Y, +X and +Y sides): strips of wall missing from the plate to the
// top, so that every layer is three open walks. Each closed along its own chord, they leave out the
// middle between the slits (over 20 mm²); walked across the slits, they are the whole square.
TestMesh slitBox(double width, float height);
// A closed prism over a convex counter-clockwise outline from the plate up to `height`, each wall
// split along the diagonal that rises along the outline, or the one that falls; the top ring moved
// by `lean` (a wall that leans).
TestMesh splitPrism(const QPolygonF& outline, float height, bool falling, const QPointF& lean = QPointF());
// A tube of `facets` flat sides between the radii, standing on the plate.
TestMesh tube(int facets, double outerRadius, double innerRadius, float height);
// The meshes as one mesh of several bodies.
TestMesh merged(const QVector<TestMesh>& meshes);
// The same faces as a file could list them: in another order (shuffled with the seed), every second
// face walked from its next corner, and corners at one place welded into one vertex as the loader
// welds them.
enum class FaceOrder
{
    AsWritten,
    Reversed,
    Shuffled,
    ByHeight // by the lowest corner, then the highest
};
TestMesh inFaceOrder(const TestMesh& mesh, FaceOrder order, unsigned seed = 87);
// Every vertex mirrored in X; the faces then turn inward, as on a mirrored instance.
TestMesh mirroredInX(const TestMesh& mesh);
// The side of a cone without its base: `triangles` faces from the apex at `height` down to a circle
// on the plate, facing out.
TestMesh openCone(int triangles, double radius, float height);
// Every face with corners of its own, each moved by up to noiseMm along each axis, as a file that
// rounds every face on its own lists them.
TestMesh soup(const TestMesh& mesh, double noiseMm, unsigned seed = 5);
// Every vertex moved in the plane.
TestMesh moved(const TestMesh& mesh, const QPointF& offset);
// The triangles of a binary STL as they stand, corners at the same position welded into one
// vertex; an empty mesh when the file cannot be read.
TestMesh fromStl(const QString& path);
} // namespace SliceMeshes

// QPolygonF of Qt 5 takes no brace list.
QPolygonF polygonOf(std::initializer_list<QPointF> points);
double signedAreaOf(const QPolygonF& polygon);
bool isClosed(const QPolygonF& polygon, double tolerance = 1e-4);
