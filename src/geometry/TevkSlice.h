#pragma once

#include "TevkLoop.h"

#include <QVector2D>
#include <deque>
#include <vector>

class TevkModelInstance;
class TevkSegment;

// One cross-section of the older contour slicer: owns the 2D segments cut at one height, links
// segments whose end and start meet into chains, holds the loops built from them and draws them
// with fixed-function OpenGL for inspection.
class TevkSlice
{
public:
    TevkSlice(double z, int layer);
    ~TevkSlice();
    TevkSlice(const TevkSlice&) = delete;
    TevkSlice& operator=(const TevkSlice&) = delete;

    // Takes ownership.
    void AddSegment(TevkSegment* segment);
    // Stores a copy of the loop and points its segments at the stored copy.
    TevkLoop& AddLoop(const TevkLoop& loop);
    // No segments are generated from a model yet.
    bool GenerateSegments(TevkModelInstance*) { return false; }
    void SortSegmentsByX();
    // Links each free end to the nearest free start within 0.03.
    void ConnectSegmentNeighbors();
    // The segments whose start x lies within 0.04 of x, from the sorted list.
    void GetSegmentsAroundX(std::vector<TevkSegment*>& out, double x) const;
    // A crossing that is not at shared end points (within 0.001).
    bool TestIntersection(QVector2D& out, TevkSegment* a, TevkSegment* b) const;

    void Render() const;
    void RenderOutlines() const;
    void DebugRender(bool normals, bool links, bool fill, bool outlines) const;

    std::vector<TevkSegment*> segments; // owned
    // A deque keeps every loop at its address when another is added: segments point at them.
    std::deque<TevkLoop> loops;
    double z = 0.0;
    int layer = 0;
};
