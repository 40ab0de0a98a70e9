#pragma once

#include <QtGlobal>

// One face record per triangle: triangle t's record holds 3t, its first half-edge.
struct FacetTri
{
    quint32 halfEdge = 0; // index of the triangle's first half-edge
};
