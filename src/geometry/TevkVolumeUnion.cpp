#include "TevkVolumeUnion.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>
#include <CGAL/boost/graph/iterator.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <unordered_map>

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;

struct Canceled
{
};

// The corefinement's progress hooks, used to stop it (it has no cancel of its own) and to show
// that a long one still moves.
class CancelVisitor : public PMP::Corefinement::Default_visitor<SurfaceMesh>
{
public:
    using Clock = std::chrono::steady_clock;
    CancelVisitor(const TevkVolumeUnion::IsCanceled& isCanceled, const TevkVolumeUnion::Progress& progress)
        : m_isCanceled(&isCanceled), m_progress(&progress)
    {
    }
    void start_filtering_intersections() const { check(); }
    void progress_filtering_intersections(double) const { check(); }
    void end_filtering_intersections() const { check(); }
    void start_handling_edge_face_intersections(std::size_t) const { check(); }
    void edge_face_intersections_step() const { check(); }
    void end_handling_edge_face_intersections() const { check(); }
    void start_triangulating_faces(std::size_t) const { check(); }
    void triangulating_faces_step() const { check(); }
    void end_triangulating_faces() const { check(); }
    void start_handling_intersection_of_coplanar_faces(std::size_t) const { check(); }
    void intersection_of_coplanar_faces_step() const { check(); }
    void end_handling_intersection_of_coplanar_faces() const { check(); }
    void start_building_output() const { check(); }
    void build_output_step() const { check(); }
    void end_building_output() const { check(); }
    void check() const
    {
        if (*m_isCanceled && (*m_isCanceled)())
            throw Canceled();
        if (*m_progress && Clock::now() - m_reported >= std::chrono::milliseconds(100))
            report(m_at);
    }
    // The fraction that a long corefinement repeats while it works.
    void report(float at) const
    {
        m_at = at;
        m_reported = Clock::now();
        if (*m_progress)
            (*m_progress)(at);
    }

private:
    const TevkVolumeUnion::IsCanceled* m_isCanceled;
    const TevkVolumeUnion::Progress* m_progress;
    mutable float m_at = 0;
    mutable Clock::time_point m_reported = Clock::now();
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
bool toSurface(SurfaceMesh& united, TevkVolumeUnion::Surface& out, const CancelVisitor& visitor)
{
    united.collect_garbage();
    std::unordered_map<std::size_t, unsigned int> number;
    for (SurfaceMesh::Vertex_index v : united.vertices()) {
        if ((out.points.size() & 1023) == 0)
            visitor.check(); // rounding exact points costs: a large union takes a while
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

struct Box
{
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};
    // Closed: boxes that only touch meet.
    bool meets(const Box& o) const
    {
        for (int a = 0; a < 3; ++a) {
            if (low[a] > o.high[a] || o.low[a] > high[a])
                return false;
        }
        return true;
    }
};

Box boxOf(const TevkVolumeUnion::Surface& s)
{
    Box b;
    if (s.points.empty())
        return b;
    for (int a = 0; a < 3; ++a)
        b.low[a] = b.high[a] = s.points.front()[std::size_t(a)];
    for (const auto& p : s.points) {
        for (int a = 0; a < 3; ++a) {
            b.low[a] = std::min(b.low[a], p[std::size_t(a)]);
            b.high[a] = std::max(b.high[a], p[std::size_t(a)]);
        }
    }
    return b;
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
        CancelVisitor visitor(isCanceled, progress);
        SurfaceMesh whole;
        if (!toSurfaceMesh(volumes[first], whole))
            return Result::Failed;
        std::vector<Box> boxes(volumes.size());
        for (std::size_t v = 0; v < volumes.size(); ++v)
            boxes[v] = boxOf(volumes[v]);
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
        // One corefinement costs about as much as the union so far, however small the volume it
        // takes in: the waiting volumes whose boxes lie apart go in together, as one mesh of
        // several shells (a slab under thousands of parts is one corefinement, not thousands).
        // A batch whose union fails is halved until the volume that fails it is alone.
        enum class Tried
        {
            United,
            NotAVolume, // a volume of the batch bounds none
            Failed
        };
        auto tryBatch = [&](const std::vector<unsigned int>& batch) {
            visitor.check();
            visitor.report(float(united.size()) / float(volumes.size()));
            SurfaceMesh next;
            for (unsigned int v : batch) {
                visitor.check();
                SurfaceMesh one;
                if (!toSurfaceMesh(volumes[v], one))
                    return Tried::NotAVolume;
                next.join(one);
            }
            // The corefinement changes its inputs even where it fails: it works on a copy.
            SurfaceMesh tried = whole;
            SurfaceMesh result;
            if (!uniteTwo(tried, next, result, visitor))
                return Tried::Failed;
            whole = std::move(result);
            return Tried::United;
        };
        std::vector<unsigned int> failed;
        std::function<bool(const std::vector<unsigned int>&)> take = [&](const std::vector<unsigned int>& batch) {
            const Tried tried = tryBatch(batch);
            if (tried == Tried::United) {
                for (unsigned int v : batch) {
                    state[v] = 2;
                    united.push_back(v);
                }
                for (unsigned int v : batch)
                    reach(v);
                return true;
            }
            if (batch.size() == 1) {
                if (tried == Tried::NotAVolume)
                    state[batch[0]] = 3;
                else
                    failed.push_back(batch[0]);
                return false;
            }
            const auto half = batch.begin() + std::ptrdiff_t(batch.size() / 2);
            const bool low = take(std::vector<unsigned int>(batch.begin(), half));
            const bool high = take(std::vector<unsigned int>(half, batch.end()));
            return low || high;
        };
        // Passes over the waiting volumes until one takes none in: one that failed may succeed
        // once the volumes around it are in.
        bool progressed = true;
        while (progressed) {
            progressed = false;
            failed.clear();
            while (!waiting.empty()) {
                std::vector<unsigned int> pending;
                pending.swap(waiting);
                // Batches in the order met, each volume in the first whose boxes it meets none of.
                std::vector<std::vector<unsigned int>> batches;
                for (unsigned int v : pending) {
                    visitor.check();
                    auto fits = std::find_if(batches.begin(), batches.end(), [&](const std::vector<unsigned int>& b) {
                        return std::none_of(b.begin(), b.end(),
                                            [&](unsigned int u) { return boxes[u].meets(boxes[v]); });
                    });
                    if (fits == batches.end())
                        batches.emplace_back(1, v);
                    else
                        fits->push_back(v);
                }
                for (const auto& batch : batches)
                    progressed = take(batch) || progressed;
            }
            waiting.swap(failed);
        }
        if (!toSurface(whole, out, visitor)) {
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
