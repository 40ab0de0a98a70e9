#pragma once

#include "Vector2.h"

#include <QVector3D>
#include <QVector>
#include <utility>
#include <vector>

// The straight segments a raft is grown from, drawn between the foot points: for Triangular and
// Full rafts the edges of a filtered set of Delaunay triangles, for Linear (and every other
// style) a pruned spanning tree of the Delaunay edges. Foot points that no triangle reached are
// listed apart, so that each gets a small patch of its own.
class RaftSkeleton
{
public:
    using Segment = std::pair<Vector2<float>, Vector2<float>>;

    // points: at least three foot points (mm); style: a TevkSupportParam::BaseStyle value.
    static RaftSkeleton build(const QVector<QVector3D>& points, int style);

    std::vector<Segment> segments;
    QVector<QVector3D> isolated; // with their own z
    bool none = false;           // true: no raft at all
};
