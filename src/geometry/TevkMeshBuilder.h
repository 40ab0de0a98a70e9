#pragma once

#include <QVector3D>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The index-based half-edge mesh the convex hull grows in. Faces and half-edges that the hull
// removes are disabled and recycled through free lists instead of being erased.
class TevkMeshBuilder
{
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu; // a disabled element

    struct HalfEdge
    {
        std::uint32_t endVertex = 0; // point the half-edge points to; kNone when disabled
        std::uint32_t opposite = 0;  // twin, in the neighbouring face
        std::uint32_t face = 0;
        std::uint32_t next = 0; // following half-edge of the same face
    };

    struct Face
    {
        std::uint32_t halfEdge = kNone; // kNone: disabled
        QVector3D normal;               // (w0 - w2) x (w1 - w2), not normalised
        float offset = 0.0f;            // plane value of p: normal . p + offset
        float farthestDist = 0.0f;
        std::uint32_t farthestPoint = 0;
        std::uint64_t checkedIteration = 0;
        std::uint8_t flags = 0; // bit 0 visible, bit 1 queued, bits 2..4 horizon mask
        std::unique_ptr<std::vector<std::uint32_t>> outsidePoints;

        enum : std::uint8_t
        {
            Visible = 1,
            Queued = 2,
            HorizonShift = 2,
            HorizonMask = 7 << HorizonShift
        };
    };

    TevkMeshBuilder() = default;
    // The tetrahedron a->b->c, a->c->d, b->a->d, c->b->d: half-edges 0 to 11, faces 0 to 3.
    TevkMeshBuilder(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    TevkMeshBuilder(TevkMeshBuilder&&) = default;
    TevkMeshBuilder& operator=(TevkMeshBuilder&& other) noexcept;

    std::uint32_t addFace();
    std::uint32_t addHalfEdge();
    // The face's outside points pass to the caller.
    std::unique_ptr<std::vector<std::uint32_t>> disableFace(std::uint32_t index);
    void disableHalfEdge(std::uint32_t index);
    std::array<std::uint32_t, 3> getVertexIndicesOfFace(const Face& face) const;

    std::vector<Face> faces;
    std::vector<HalfEdge> halfEdges;
    std::vector<std::uint32_t> freeFaces;     // used as a stack
    std::vector<std::uint32_t> freeHalfEdges; // used as a stack
};
