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

TevkVolumeUnion::Result TevkVolumeUnion::unite(const std::vector<Surface>& volumes, Surface& out,
                                               const IsCanceled& isCanceled)
{
    out = Surface();
    if (volumes.empty())
        return Result::Failed;
    try {
        CancelVisitor visitor(isCanceled);
        SurfaceMesh united;
        if (!toSurfaceMesh(volumes.front(), united))
            return Result::Failed;
        for (std::size_t i = 1; i < volumes.size(); ++i) {
            visitor.check();
            SurfaceMesh next;
            if (!toSurfaceMesh(volumes[i], next))
                return Result::Failed;
            SurfaceMesh result;
            if (!PMP::corefine_and_compute_union(united, next, result,
                                                 PMP::parameters::visitor(visitor).throw_on_self_intersection(true),
                                                 PMP::parameters::throw_on_self_intersection(true)))
                return Result::Failed;
            united = std::move(result);
        }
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
                if (k == 3) {
                    out = Surface();
                    return Result::Failed;
                }
                t[k++] = number.at(std::size_t(v));
            }
            if (k != 3) {
                out = Surface();
                return Result::Failed;
            }
            out.triangles.push_back(t);
        }
    } catch (const Canceled&) {
        out = Surface();
        return Result::Canceled;
    } catch (const std::exception&) {
        // A self-intersection found on the way, or a failed CGAL precondition.
        out = Surface();
        return Result::Failed;
    }
    return Result::United;
}
