#pragma once

#include "TevkSliceCutter.h"

#include <QPointF>
#include <QPolygonF>
#include <QVector>

#include <polyclipping/clipper.hpp>

#include <vector>

// Finds where the outlines of one layer touch or overlap one another, from what the cutter says of
// them: outlines of one body that closed on themselves are never compared, so a layer of a single
// shell costs a look at its sources and nothing more. Other outlines are compared only where their
// boxes meet, segment by segment on a grid, so that a layer of a model and hundreds of supports
// that keep apart is settled without a union.
class TevkOutlineContacts
{
public:
    using Source = TevkSliceCutter::Source;

    // The reaches of the search, mm, and where each holds.
    //
    // Boundaries closer than this touch: the rounding of the cutter's single-precision crossings
    // along a wall that two bodies share, far below any gap a model has on purpose. Between any
    // two outlines that may meet, the walls the cutter cut off them included: in the layer
    // filter's search and in the slicer's check of a layer before a vector job stores it as cut.
    static constexpr double kContactReachMm = 0.005;
    // Where the cutter joined walks of one mesh at an edge its bodies share, the walls there can
    // lie apart by up to its point tolerance and still be one wall of the mesh (the walk that
    // broke off dropped its last points). Only near those joins (Source::joins): between two
    // joined outlines of one mesh, or stretches of one joined outline far apart along it, along
    // the stretch of either that lies within this and the point tolerance of a join of its own
    // outline. Everywhere else joined walls touch at kContactReachMm, as all others do.
    static constexpr double kJoinedWallReachMm = TevkSliceCutter::kPointTolerance + 0.005;
    // How wide a sliver the cutter can leave between walls that touch: the chord of a corner it
    // cut runs up to its tolerance off the wall. A seam spans the stretches of two touching
    // segments that lie within this and their reach of each other.
    static constexpr double kSliverMm = TevkSliceCutter::kPointTolerance;

    struct Result
    {
        bool meet = false; // some outlines touch, cross or overlap
        // When asked for, plate mm: per pair of segments that touch or cross, the hull of the
        // stretches of both that run within the reach and a cutter's sliver of each other, which
        // covers what lies between them there (a sliver the cutter left along a wall they share)
        // and nothing far from where they meet.
        std::vector<QPolygonF> seams;
        // Per seam: whether its segments run along each other there (see `alongside`).
        std::vector<bool> seamsAlongside;
        // With the seams, per outline: whether it touches or crosses another (or itself), and
        // whether it runs along one somewhere within the reach (a wall they share, where the
        // cutter may leave a sliver) rather than only crossing it.
        std::vector<bool> touching;
        std::vector<bool> alongside;
    };

    // Outlines in plate mm, a closing point or not. `sources` has one entry per outline; when it
    // has not, every outline counts as a body of a mesh of its own that may touch itself.
    // Boundaries closer than reachMm touch, and so do the walls the cutter cut off an outline
    // (Source::lostWalls) where they come that close to another; wallReachMm (not below reachMm)
    // instead near the joins of joined outlines, as kJoinedWallReachMm says. A whole outline inside
    // another body's solid (no boundary near) overlaps it when both turn the same way; inside a
    // hole it is apart.
    // With onlyAlongside, the seams are those of walls that run along each other only (what a
    // layer without a shrink closes); the flags per outline are the same.
    static Result find(const QVector<QPolygonF>& outlines, const QVector<Source>& sources, double reachMm,
                       double wallReachMm, bool wantSeams, bool onlyAlongside = false);
};
