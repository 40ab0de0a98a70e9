#pragma once

#include <polyclipping/clipper.hpp>

#include <algorithm>

// The region that closed paths cover under the non-zero rule, as simple polygons that never
// overlap: outer borders counter-clockwise, holes clockwise (Y up), so that any fill rule lights
// the same. This is what a layer is made of once, before anything reads it.
//
// Outlines that cannot change what the others light are not given to Clipper: one that stands
// free (no edge of another enters its box, nothing else covers it, and it does not touch itself)
// is kept as it is, turned counter-clockwise; one lying wholly inside covered solid is dropped.
// The rest is united in groups whose boxes meet, so parts apart do not pay for each other, and
// each path is cleaned of points repeated or nearly repeated before Clipper sees it.
namespace TevkLayerUnion {

// The box of a path in its units, grown on every side by a margin.
struct Box
{
    ClipperLib::cInt minX, minY, maxX, maxY;
    bool meets(const Box& other) const
    {
        return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
    }
    // Grown to hold another box as well.
    void include(const Box& other)
    {
        minX = std::min(minX, other.minX);
        minY = std::min(minY, other.minY);
        maxX = std::max(maxX, other.maxX);
        maxY = std::max(maxY, other.maxY);
    }
};
// Of a path with at least one point.
Box boxOf(const ClipperLib::Path& path, ClipperLib::cInt margin = 0);
// Of paths with at least one point, the empty ones left out.
Box boxOf(const ClipperLib::Paths& paths);
// Whether an edge of the closed path lies, by its own box, within the box.
bool pathReaches(const ClipperLib::Path& path, const Box& box);

// Paths with or without a closing point; any orientation.
ClipperLib::Paths unite(ClipperLib::Paths paths);

// Whether the closed paths (closing point or not) light every place once or not at all, by exact
// arithmetic: no two edges cross or run along each other, also where a crossing passes through a
// corner, and the winding about every place is 0 or 1 (outer borders counter-clockwise, holes
// clockwise, none inside another turning its way). Paths may touch at corners. Such paths light
// alike under any fill rule. A sweep along x: n log n in the edges. Paths with coordinates beyond
// 2^29 units count as not.
bool isSimple(const ClipperLib::Paths& paths);

// Whether a closed path (closing point or not) bounds one region without touching itself: no two
// of its edges that share no corner meet, and no edge folds back along the one before. A path of
// more corners than are looked at, or with coordinates beyond 2^29 units, counts as not.
bool boundsOneRegion(const ClipperLib::Path& path);

} // namespace TevkLayerUnion
