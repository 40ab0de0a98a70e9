#pragma once

#include <QtGlobal>

// One half-edge per triangle corner: triangle f owns half-edges 3f, 3f + 1 and 3f + 2. The
// half-edge ends at `vertex`; its start is the `vertex` of next(next(h)).
struct HalfEdge
{
    quint32 vertex = 0;         // index of the vertex the half-edge points to
    quint32 twin = 0xFFFFFFFFu; // opposite half-edge of the neighbouring triangle; all bits set at a border
    quint32 next = 0;           // following half-edge of the same triangle
    bool mark = false;          // free for a pass's bookkeeping; false when built
};
