/*
 * Stores the mesh in flat arrays whose elements refer to each other by index, so links survive
 * when an array grows, but a reference to an element may not.
 */
#include "TevkMeshBuilder.h"

// Twins run the same edge in opposite directions: half-edge 0 is a->b in face 0, its opposite 6 is
// b->a in face 2.
TevkMeshBuilder::TevkMeshBuilder(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    // endVertex, opposite, face, next
    halfEdges = {{b, 6, 0, 1}, {c, 9, 0, 2}, {a, 3, 0, 0},  {c, 2, 1, 4},  {d, 11, 1, 5}, {a, 7, 1, 3},
                 {a, 0, 2, 7}, {d, 5, 2, 8}, {b, 10, 2, 6}, {b, 1, 3, 10}, {d, 8, 3, 11}, {c, 4, 3, 9}};
    faces.resize(4);
    for (std::uint32_t f = 0; f < 4; ++f)
        faces[f].halfEdge = 3 * f;
}

TevkMeshBuilder& TevkMeshBuilder::operator=(TevkMeshBuilder&& other) noexcept
{
    // Without this, the clears below would empty the mesh on self-assignment.
    if (this == &other)
        return *this;
    faces = std::move(other.faces);
    halfEdges = std::move(other.halfEdges);
    freeFaces = std::move(other.freeFaces);
    freeHalfEdges = std::move(other.freeHalfEdges);
    other.faces.clear();
    other.halfEdges.clear();
    other.freeFaces.clear();
    other.freeHalfEdges.clear();
    return *this;
}

std::uint32_t TevkMeshBuilder::addFace()
{
    if (!freeFaces.empty()) {
        const std::uint32_t index = freeFaces.back();
        freeFaces.pop_back();
        // The other fields still hold the old face's values, with halfEdge at kNone, until the
        // caller sets them.
        faces[index].farthestDist = 0.0f;
        return index;
    }
    faces.emplace_back();
    return std::uint32_t(faces.size() - 1);
}

std::uint32_t TevkMeshBuilder::addHalfEdge()
{
    if (!freeHalfEdges.empty()) {
        const std::uint32_t index = freeHalfEdges.back();
        freeHalfEdges.pop_back();
        return index;
    }
    halfEdges.emplace_back();
    return std::uint32_t(halfEdges.size() - 1);
}

// Disabling a face twice would let two later addFace calls return the same index. The result is
// null if the face had no list.
std::unique_ptr<std::vector<std::uint32_t>> TevkMeshBuilder::disableFace(std::uint32_t index)
{
    Face& face = faces[index];
    face.halfEdge = kNone;
    freeFaces.push_back(index);
    return std::move(face.outsidePoints);
}

void TevkMeshBuilder::disableHalfEdge(std::uint32_t index)
{
    halfEdges[index].endVertex = kNone;
    freeHalfEdges.push_back(index);
}

// The face must be enabled; the first vertex is its half-edge's end, so the constructor's face 0
// gives b, c, a.
std::array<std::uint32_t, 3> TevkMeshBuilder::getVertexIndicesOfFace(const Face& face) const
{
    const HalfEdge& h = halfEdges[face.halfEdge];
    const HalfEdge& h1 = halfEdges[h.next];
    const HalfEdge& h2 = halfEdges[h1.next];
    return {h.endVertex, h1.endVertex, h2.endVertex};
}
