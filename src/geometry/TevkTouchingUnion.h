#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

// The union of closed volumes that touch or overlap, for the repair: which volumes meet, in
// groups, and the closed shells around each group.
//
// Volumes meet where a face of one lies on a face of the other, the two facing apart (they touch
// there), where their surfaces cross, or where one lies inside the other. Volumes that meet only
// along an edge or at a point do not: their union is no manifold there, and each stays whole.
// Positions are floats: a corner within their rounding of a plane (bodies turned off the axes,
// whose shared faces lie in one plane only that far) counts as lying in it.
//
// A group whose volumes only touch, in planes along the axes (voxel models, architectural kits,
// boxes of CAD assemblies), is united plane by plane: in each such plane holding faces of two or
// more volumes, the faces' outlines wind around each point of the plane as the volumes' sides do,
// +1 where the union's surface looks along the axis there, -1 where it looks against it and 0
// where two faces meet back to back. That plane is triangulated anew (a constrained Delaunay
// triangulation over the faces' own corners, exact predicates) and the points of winding 0 are
// left out; faces in other planes stay as they are. Faces that touch off the axis planes are
// joined into planes of their own, each made anew the same way seen along its normal's main
// axis. The result uses no point that was not there before and costs about n log n. Any other
// group, and one whose planes meet in points that are no corner, or whose result is not closed,
// goes to CGAL's corefinement (TevkVolumeUnion), the volumes taken in along their contacts,
// those whose boxes lie apart together.
class TevkTouchingUnion
{
public:
    using Triangle = std::array<unsigned int, 3>;
    using Progress = std::function<void(float)>; // fraction of the union, 0..1
    using IsCanceled = std::function<bool()>;

    struct Input
    {
        const float* positions = nullptr; // x, y, z of each point
        std::size_t pointCount = 0;
        std::vector<std::vector<Triangle>> volumes; // closed shells over the points, outward
        // Per volume (or empty): the group holding it is left as it is.
        std::vector<char> held;
    };

    struct Group
    {
        std::vector<unsigned int> volumes; // those the union replaces, ascending
        // The union's shells. Indices from pointCount on name Output::addedPoints.
        std::vector<Triangle> triangles;
    };

    struct Output
    {
        std::vector<Group> groups;
        std::vector<std::array<double, 3>> addedPoints; // where the corefinement crossed edges
        int groupsMet = 0;                              // groups of two volumes or more that meet
        int notUnited = 0;                              // volumes of such groups that no union took in
        int corefined = 0;                              // groups that went to the corefinement
    };

    enum class Status
    {
        Done,
        Canceled // out is left empty
    };

    static Status unite(const Input& in, Output& out, const Progress& progress = {}, const IsCanceled& isCanceled = {});
};
