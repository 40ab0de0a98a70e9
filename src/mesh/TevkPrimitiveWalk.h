#pragma once

#include <qopengl.h>

// How the two triangle functor templates split OpenGL primitives into triangles. Positions are
// numbers in the primitive's own vertex list; the caller maps them to vertices or indices.
namespace TevkPrimitiveWalk {

// One progress report per this many primitives plus one: a report costs a queued signal.
constexpr int kPrimitivesPerReport = 20480;

enum Mode : GLenum
{
    Triangles = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
    Quads = 7,
    QuadStrip = 8,
    Polygon = 9
};

// Calls before(p) once per primitive (a triangle, a quad or a strip step) with p the position
// reached in the vertex list, then triangle(i, j, k) for each of its triangles. Incomplete
// primitives at the end of the list are dropped; unknown modes give nothing.
template <class Before, class Triangle>
inline void walk(GLenum mode, GLsizei count, Before&& before, Triangle&& triangle)
{
    const int n = count > 0 ? int(count) : 0;
    switch (mode) {
    case Triangles:
        for (int i = 0; i + 2 < n; i += 3) {
            before(i);
            triangle(i, i + 1, i + 2);
        }
        break;
    case TriangleStrip:
        for (int i = 0; i + 2 < n; ++i) {
            before(i);
            if (i % 2 == 0)
                triangle(i, i + 1, i + 2);
            else
                triangle(i, i + 2, i + 1);
        }
        break;
    case TriangleFan:
    case Polygon:
        for (int i = 2; i < n; ++i) {
            before(i);
            triangle(0, i - 1, i);
        }
        break;
    case Quads:
        for (int j = 0; j + 3 < n; j += 4) {
            before(j);
            triangle(j, j + 1, j + 2);
            triangle(j, j + 2, j + 3);
        }
        break;
    case QuadStrip:
        for (int j = 0; j + 3 < n; j += 2) {
            before(j);
            triangle(j, j + 1, j + 2);
            triangle(j + 1, j + 3, j + 2);
        }
        break;
    default:
        break;
    }
}

} // namespace TevkPrimitiveWalk
