#pragma once

#include <array>
#include <functional>
#include <vector>

// The union of closed volumes as the closed shells around it, through CGAL's corefinement. It is
// the one place of the library that sees CGAL: its templates take about a minute to compile, so
// the repair reaches them only through this plain interface.
//
// The arithmetic is exact (CGAL's exact-constructions kernel): volumes that touch share whole
// faces in one plane, the degenerate case in which rounded intersection points would leave
// slivers or self-intersections behind; only the result's points are rounded, once, at the end.
class TevkVolumeUnion
{
public:
    struct Surface
    {
        std::vector<std::array<double, 3>> points;
        std::vector<std::array<unsigned int, 3>> triangles; // outward-facing, over points
    };

    enum class Result
    {
        United,
        Failed,  // some input bounds no volume (open, inside out, self-intersecting, not manifold) or the
                 // union is no manifold surface: out is left empty
        Canceled // out is left empty
    };
    using IsCanceled = std::function<bool()>; // polled through the corefinement's steps

    static Result unite(const std::vector<Surface>& volumes, Surface& out, const IsCanceled& isCanceled = {});
};
