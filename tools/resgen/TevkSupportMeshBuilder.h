#pragma once

#include <QByteArray>
#include <QString>
#include <QVector3D>
#include <QVector>

// Builds the six support part meshes in their own coordinates and writes them as binary STL.
// Every mesh is closed (each edge belongs to exactly two triangles) and wound counter-clockwise
// seen from outside; the support builders scale and place them. The tessellations are chosen so
// that the triangle counts are the ones the support code and its tests expect:
//   body (plus prism) 44, octagon body 28, foot (plus frustum) 44, octagon foot 28,
//   joint ball 104, editing hemispheroid 122.
class TevkSupportMeshBuilder
{
public:
    struct Triangle
    {
        QVector3D a, b, c;
    };
    using Mesh = QVector<Triangle>;

    static Mesh body();
    static Mesh bodyOctagon();
    static Mesh foot();
    static Mesh footOctagon();
    static Mesh joint();
    static Mesh hemispheroid();

    static QByteArray toBinaryStl(const Mesh& mesh, const QByteArray& header);
    static bool writeBinaryStl(const QString& path, const Mesh& mesh);

private:
    // A closed prism or frustum between two outlines of the same vertex count, both listed
    // counter-clockwise seen from +z. capTriangles index into the outline.
    static Mesh loft(const QVector<QVector3D>& bottom, const QVector<QVector3D>& top, const QVector<int>& capTriangles);
    // Stitches two closed rings (counter-clockwise seen from +z, lower ring first) with
    // lower.size() + upper.size() triangles.
    static void stitchRings(Mesh& mesh, const QVector<QVector3D>& lower, const QVector<QVector3D>& upper);
};
