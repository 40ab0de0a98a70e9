#pragma once

#include <QVector3D>
#include <cstddef>
#include <functional>
#include <vector>

// Makes a watertight triangle mesh manifold where its volumes meet only along an edge or at a
// vertex, as the cubes of a voxel model do diagonally: such an edge carries four triangles (two
// half-edges each way), which the loader cannot twin, so it finds the mesh open. Each edge's
// half-edges are paired, and each vertex's triangles are grouped into fans joined across those
// pairs; every fan after a vertex's first gets a copy of the vertex (same position) and its
// triangles use the copy. Positions never move and triangles keep their numbers and order.
//
// An edge with as many half-edges one way as the other is paired around its axis: each
// half-edge with the one beyond the material next to it, so that bodies meeting only along the
// edge part there, or, where the material joins again around both ends of the edge so that this
// leaves it claimed twice, with the one beyond the empty wedge. An edge whose half-edges cannot
// be paired so (more one way than the other, or fans that do not alternate) keeps all its
// triangles on one copy of each end: a split never leaves the loader more open edges than
// before. A triangle with two equal corners claims no edge for the loader; it joins no fan and
// keeps its vertices.
class TevkManifoldSplit
{
public:
    using Poll = std::function<void(std::size_t)>; // called with a growing counter; may throw to stop

    // Rewrites indices (three per triangle, all below vertexCount) in place; returns, per vertex
    // added (numbered from vertexCount on), the vertex it copies. Empty: nothing changed.
    static std::vector<unsigned int> split(const QVector3D* positions, unsigned int vertexCount, unsigned int* indices,
                                           std::size_t corners, const Poll& poll = {});
};
