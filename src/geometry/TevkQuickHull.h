#pragma once

#include "TevkMeshBuilder.h"

#include <QVector3D>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The convex hull of a point set by quickhull: a tetrahedron of extreme points, every point
// outside a face given to that face, then repeatedly the farthest point of a face joined to the
// horizon of the faces it sees. Visibility compares plane values with exactly 0, so a point in
// the plane of a hull face is not a hull vertex. Input that spans no volume (under four points,
// or all coincident, collinear or coplanar) gives an empty hull and a warning.
class TevkQuickHull
{
public:
    // Relative to the input's extent: flatter than this, the input counts as spanning no volume.
    static constexpr float kFlatness = 1e-5f;

    // The hull's vertices, each once, in order of first appearance over the faces from the last
    // to the first. The flags change nothing.
    std::vector<QVector3D> getConvexHull(const std::vector<QVector3D>& points, bool unused = false);
    std::vector<QVector3D> buildMesh(const std::vector<QVector3D>& points, bool unused = false);

    std::array<std::uint32_t, 6> getExtremeValues() const;
    static float getScale(const std::vector<QVector3D>& points, const std::array<std::uint32_t, 6>& extremes);
    TevkMeshBuilder getInitialTetrahedron();
    void createConvexHalfEdgeMesh();
    void reorderHorizonEdges(std::vector<std::uint32_t>& horizon) const;

    const TevkMeshBuilder& mesh() const { return m_mesh; }

private:
    struct Base
    {
        std::uint32_t b = 0, c = 0, third = 0, fourth = 0;
        float pairDistance = 0.0f;
        float lineDistance2 = 0.0f; // squared distance of the third point from the line b-c
        QVector3D normal;           // of the plane b, c, third
        float offset = 0.0f;
        float fourthValue = 0.0f; // plane value of the fourth point
    };
    Base selectBase() const;
    bool spansVolume(const Base& base) const;
    void setPlane(TevkMeshBuilder::Face& face) const;
    void assignPoint(std::uint32_t face, std::uint32_t point);

    std::vector<QVector3D> m_points;
    TevkMeshBuilder m_mesh;
    std::array<std::uint32_t, 6> m_extremes{};
    std::vector<std::uint32_t> m_newFaces;
    std::vector<std::uint32_t> m_newHalfEdges;
    std::vector<std::unique_ptr<std::vector<std::uint32_t>>> m_releasedPointLists;
};
