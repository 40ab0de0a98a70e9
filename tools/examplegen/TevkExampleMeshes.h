#pragma once

#include <QString>
#include <QVector3D>
#include <QVector>

#include <functional>

// The meshes of the example projects, built from a few closed primitives: surfaces of
// revolution and boxes. Each part is closed and consistently wound outward, so every example
// opens without the offer to repair it.
namespace TevkExampleMeshes {

struct Mesh
{
    QVector<QVector3D> vertices;
    QVector<unsigned int> indices; // three per triangle, counter-clockwise seen from outside

    void append(const Mesh& other);
    void transform(const std::function<QVector3D(const QVector3D&)>& f);
    // Moves the mesh so that its bounding box is centred on the origin; answers the box size.
    QVector3D centre();
};

// A profile point of a surface of revolution about Z: radius and height in mm.
struct ProfilePoint
{
    float r;
    float z;
};

// Revolves the profile, which runs from a point on the axis at the bottom up to a point on the
// axis at the top. radiusFactor, when given, scales the radius of profile point i at angle a.
Mesh revolve(const QVector<ProfilePoint>& profile, int segments,
             const std::function<float(int i, float a)>& radiusFactor = nullptr);
Mesh box(const QVector3D& min, const QVector3D& max);

Mesh column();
Mesh egg();
Mesh handDrillShell();
Mesh rook();
Mesh tooth();

} // namespace TevkExampleMeshes
