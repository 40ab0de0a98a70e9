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
    using IsCanceled = std::function<bool()>; // polled through the volumes' checks and the corefinement's steps

    // Fraction of the walk, 0..1, each report above the last, as the work goes: 1 once a walk has
    // united.
    using Progress = std::function<void(float)>;

    // Unites the volumes along their contacts (neighbours[i]: the volumes that volume i meets, in
    // the order to take them): from `first`, each next volume is one that meets a volume already
    // in, so that the union so far and the next volume share more than an edge wherever the
    // volumes do. Waiting volumes whose boxes lie apart go in together, in one corefinement. A
    // volume whose union fails is tried again once others are in, and left out when it never
    // succeeds; `united` lists those taken in. United when at least `first` is in out.
    static Result uniteAlong(const std::vector<Surface>& volumes,
                             const std::vector<std::vector<unsigned int>>& neighbours, unsigned int first, Surface& out,
                             std::vector<unsigned int>& united, const IsCanceled& isCanceled = {},
                             const Progress& progress = {});
};
