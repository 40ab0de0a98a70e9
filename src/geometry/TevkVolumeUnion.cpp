#include "TevkVolumeUnion.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>
#include <CGAL/boost/graph/iterator.h>

#include <exception>
#include <unordered_map>

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;

struct Canceled
{
};

// The corefinement's progress hooks, used to stop it: it has no cancel of its own.
class CancelVisitor : public PMP::Corefinement::Default_visitor<SurfaceMesh>
{
public:
    explicit CancelVisitor(const TevkVolumeUnion::IsCanceled& isCanceled) : m_isCanceled(&isCanceled) {}
    void progress_filtering_intersections(double) const { check(); }
    void triangulating_faces_step() const { check(); }
    void intersection_of_coplanar_faces_step() const { check(); }
    void check() const
    {
        if (*m_isCanceled && (*m_isCanceled)())
            throw Canceled();
    }

private:
    const TevkVolumeUnion::IsCanceled* m_isCanceled;
};

// False when the triangles do not make a closed, outward, self-intersection-free manifold: the
// corefinement's preconditions, which it does not check itself.
bool toSurfaceMesh(const TevkVolumeUnion::Surface& in, SurfaceMesh& mesh)
{
    std::vector<SurfaceMesh::Vertex_index> vertices;
    vertices.reserve(in.points.size());
    for (const auto& p : in.points)
        vertices.push_back(mesh.add_vertex(Point(p[0], p[1], p[2])));
    for (const auto& t : in.triangles) {
        if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size())
            return false;
        if (mesh.add_face(vertices[t[0]], vertices[t[1]], vertices[t[2]]) == SurfaceMesh::null_face())
            return false;
    }
    // Points no triangle uses would count as components of their own.
    for (SurfaceMesh::Vertex_index v : vertices) {
        if (mesh.is_isolated(v))
            mesh.remove_vertex(v);
    }
    mesh.collect_garbage();
    return !mesh.is_empty() && CGAL::is_closed(mesh) && CGAL::is_triangle_mesh(mesh) &&
           !PMP::does_self_intersect(mesh) && PMP::does_bound_a_volume(mesh);
}

} // namespace

namespace {

// The mesh's points rounded once, and its faces; false when a face is no triangle.
bool toSurface(SurfaceMesh& united, TevkVolumeUnion::Surface& out)
{
    united.collect_garbage();
    std::unordered_map<std::size_t, unsigned int> number;
    for (SurfaceMesh::Vertex_index v : united.vertices()) {
        const Point& p = united.point(v);
        number.emplace(std::size_t(v), unsigned(out.points.size()));
        out.points.push_back({CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z())});
    }
    for (SurfaceMesh::Face_index f : united.faces()) {
        std::array<unsigned int, 3> t;
        std::size_t k = 0;
        for (SurfaceMesh::Vertex_index v : CGAL::vertices_around_face(united.halfedge(f), united)) {
            if (k == 3)
                return false;
            t[k++] = number.at(std::size_t(v));
        }
        if (k != 3)
            return false;
        out.triangles.push_back(t);
    }
    return true;
}

// The union of a and b into result; false where it cannot be made (a self-intersection found on
// the way, a failed CGAL precondition, a result that is no manifold).
bool uniteTwo(SurfaceMesh& a, SurfaceMesh& b, SurfaceMesh& result, CancelVisitor& visitor)
{
    try {
        return PMP::corefine_and_compute_union(a, b, result,
                                               PMP::parameters::visitor(visitor).throw_on_self_intersection(true),
                                               PMP::parameters::throw_on_self_intersection(true));
    } catch (const Canceled&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TevkVolumeUnion::Result TevkVolumeUnion::uniteAlong(const std::vector<Surface>& volumes,
                                                    const std::vector<std::vector<unsigned int>>& neighbours,
                                                    unsigned int first, Surface& out, std::vector<unsigned int>& united,
                                                    const IsCanceled& isCanceled, const Progress& progress)
{
    out = Surface();
    united.clear();
    if (first >= volumes.size() || neighbours.size() != volumes.size())
        return Result::Failed;
    try {
        CancelVisitor visitor(isCanceled);
        SurfaceMesh whole;
        if (!toSurfaceMesh(volumes[first], whole))
            return Result::Failed;
        std::vector<char> state(volumes.size(), 0); // 1: waiting, 2: in, 3: not to be had
        std::vector<unsigned int> waiting;          // met by a volume that is in, in the order met
        auto reach = [&](unsigned int v) {
            for (unsigned int n : neighbours[v]) {
                if (n < volumes.size() && state[n] == 0) {
                    state[n] = 1;
                    waiting.push_back(n);
                }
            }
        };
        state[first] = 2;
        united.push_back(first);
        reach(first);
        // Passes over the waiting volumes until one takes none in: one that failed may succeed
        // once the volumes around it are in.
        bool progressed = true;
        while (progressed) {
            progressed = false;
            std::vector<unsigned int> failed;
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                const unsigned int v = waiting[i];
                visitor.check();
                if (progress)
                    progress(float(united.size()) / float(volumes.size()));
                SurfaceMesh next;
                if (!toSurfaceMesh(volumes[v], next)) {
                    state[v] = 3;
                    continue;
                }
                // The corefinement changes its inputs even where it fails: it works on a copy.
                SurfaceMesh tried = whole;
                SurfaceMesh result;
                if (!uniteTwo(tried, next, result, visitor)) {
                    failed.push_back(v);
                    continue;
                }
                whole = std::move(result);
                state[v] = 2;
                united.push_back(v);
                progressed = true;
                reach(v);
            }
            waiting.swap(failed);
        }
        if (!toSurface(whole, out)) {
            out = Surface();
            united.clear();
            return Result::Failed;
        }
    } catch (const Canceled&) {
        out = Surface();
        united.clear();
        return Result::Canceled;
    } catch (const std::exception&) {
        out = Surface();
        united.clear();
        return Result::Failed;
    }
    return Result::United;
}
