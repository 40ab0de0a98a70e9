#pragma once

#include <QVector2D>
#include <vector>

class TevkSegment;
class TevkSlice;

// A chain of linked segments of one cross-section, grown from a segment along its next links,
// with the clean-ups of the older contour slicer: sealing gaps, dropping tiny and doubled-back
// segments, parting touching end points and splitting at a self-crossing. Every walk stops at a
// missing link instead of following it.
class TevkLoop
{
public:
    // The origin is found by walking prev links from seg until a segment without prev or until
    // the walk comes back to seg.
    TevkLoop(TevkSegment* seg, TevkSlice* slice);

    void ResetOrigin();
    void AttachSegment(TevkSegment* seg);
    // Lists the segments following the last one; an open end is sealed back to the origin.
    // Returns the number of listed segments.
    int Grow();
    // Adds the segment from last.end to the origin's start to the cross-section and links it in.
    bool SealHole(TevkSegment* last);
    void Simplify();
    bool ThrowoutSmallestSegment();
    int NudgeSharedPoints();
    int CorrectDoubleBacks();
    // Splits the loop at its first self-crossing; the part beyond it becomes a new loop of this
    // loop's cross-section when it has at least three segments.
    bool AttemptSplitUp(TevkSlice* target);
    void formPolygon();
    bool formTriStrip();
    void Destroy();
    void RenderTriangles() const;

    TevkSlice* slice = nullptr; // not owned
    std::vector<TevkSegment*> segments;
    TevkSegment* origin = nullptr;
    int numSegs = 0; // always segments.size()
    std::vector<QVector2D> polygon;
    std::vector<QVector2D> triangles; // three points per fill triangle
    bool highlight = false;
    bool closed = false;
    bool sealed = false;

private:
    static TevkSegment* findOrigin(TevkSegment* seg);
    // Unlinks s, stretching the neighbour more parallel to it over the gap. False, leaving s in
    // place, when s lacks a neighbour.
    static bool removeSegment(TevkSegment* s);
    // Rebuilds the list without the marked segments, clearing their marks.
    void dropMarked();
    void relist(std::vector<TevkSegment*> kept);
};
