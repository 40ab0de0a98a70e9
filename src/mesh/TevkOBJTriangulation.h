#pragma once

#include "TevkReadControl.h"

#include <QVector3D>
#include <QVector>

#include <vector>

// Cuts the polygon faces of an OBJ file into triangles that keep each polygon's winding.
// Plain data in and out, so that the OBJ reader of files and of byte buffers share it.
class TevkOBJTriangulation
{
public:
    using Face = std::vector<unsigned int>; // vertex indices, counted from 0, as written

    // Appends three indices per triangle to indices, after the last face. Every corner must name a
    // vertex of vertices. Reports the progress range 0.8..1 of an OBJ read. Returns false, with
    // indices untouched, when the cancel flag was seen.
    static bool trianglateMesh(const std::vector<Face>& faces, const QVector<QVector3D>& vertices,
                               QVector<unsigned int>* indices, const TevkReadControl& control);

private:
    static void splitQuad(const Face& face, const QVector<QVector3D>& vertices, std::vector<unsigned int>& out);
    // Returns false when cancelled during a long polygon.
    static bool clipEars(const Face& face, const QVector<QVector3D>& vertices, std::vector<unsigned int>& out,
                         int& failures, const TevkReadControl& control);
};
