#include "TevkVolumeUnion.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
// GCC 12 takes the empty functors that the corefinement's self-intersection test passes on by
// reference for uninitialized, once reading a point is a call of its own (the polling map below).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#pragma GCC diagnostic pop
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>
#include <CGAL/boost/graph/iterator.h>
#include <CGAL/box_intersection_d.h>
#include <boost/property_map/property_map.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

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
    void reportAgain() const { report(m_at); }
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

// Whether two faces cross, decided as CGAL's self-intersection test decides it: faces that share an
// edge cross only where they fold onto each other, faces that share a corner only where the edge
// of one opposite it meets the other. The volumes' points are doubles, so the filtered predicates
// of the inexact-constructions kernel give the exact kernel's answers, without building a lazy
// exact number for every triangle they look at.
using Fast = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangle = std::array<unsigned int, 3>;

bool facesCross(const Triangle& a, const Triangle& b, const std::vector<Fast::Point_3>& p)
{
    for (int i = 0; i < 3; ++i) {
        // a's edge from a[i + 2] to a[i]: in a manifold b holds it the other way round if at all.
        const unsigned int from = a[(i + 2) % 3], to = a[i], apexA = a[(i + 1) % 3];
        for (int j = 0; j < 3; ++j) {
            if (b[j] == to && b[(j + 1) % 3] == from) {
                const Fast::Point_3& apexB = p[b[(j + 2) % 3]];
                return CGAL::coplanar(p[to], p[apexA], p[from], apexB) &&
                       CGAL::coplanar_orientation(p[from], p[to], p[apexA], apexB) == CGAL::POSITIVE;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (a[i] != b[j])
                continue;
            const Fast::Triangle_3 ta(p[a[0]], p[a[1]], p[a[2]]), tb(p[b[0]], p[b[1]], p[b[2]]);
            return CGAL::do_intersect(ta, Fast::Segment_3(p[b[(j + 1) % 3]], p[b[(j + 2) % 3]])) ||
                   CGAL::do_intersect(tb, Fast::Segment_3(p[a[(i + 1) % 3]], p[a[(i + 2) % 3]]));
        }
    }
    return CGAL::do_intersect(Fast::Triangle_3(p[a[0]], p[a[1]], p[a[2]]), Fast::Triangle_3(p[b[0]], p[b[1]], p[b[2]]));
}

struct Crossed
{
};

// The exact tests of the pairs of faces whose boxes meet, on helper threads while the calling
// thread finds more pairs: on a large body they are most of the work. Helpers start only once a
// batch fills, so that the thousands of small volumes of a model never start a thread.
class PairTests
{
public:
    using Pair = std::pair<unsigned int, unsigned int>;
    static constexpr std::size_t kBatch = 1 << 15;

    PairTests(const std::vector<Triangle>& triangles, const std::vector<Fast::Point_3>& points,
              const CancelVisitor& visitor)
        : m_triangles(triangles), m_points(points), m_visitor(visitor)
    {
    }
    ~PairTests()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
            m_closed = true;
        }
        m_wake.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    void add(unsigned int a, unsigned int b)
    {
        m_batch.emplace_back(a, b);
        if ((m_batch.size() & 4095) == 0) {
            if (m_crossed)
                throw Crossed();
            if (m_stop) {
                std::lock_guard<std::mutex> guard(m_lock);
                std::rethrow_exception(m_error); // a helper's
            }
            m_visitor.check();
        }
        if (m_batch.size() == kBatch) {
            m_visitor.reportAgain(); // besides the clock: reports that follow the work
            hand(std::move(m_batch));
        }
    }

    // True when some pair crosses; throws Canceled when a cancel comes first.
    bool finish()
    {
        if (m_helpers.empty()) {
            test(m_batch, true);
            return m_crossed;
        }
        hand(std::move(m_batch));
        std::unique_lock<std::mutex> guard(m_lock);
        m_closed = true;
        m_wake.notify_all();
        while ((m_busy > 0 || !m_waiting.empty()) && !m_crossed && !m_error) {
            m_done.wait_for(guard, std::chrono::milliseconds(50));
            guard.unlock();
            m_visitor.check();
            guard.lock();
        }
        if (m_error)
            std::rethrow_exception(m_error);
        return m_crossed;
    }

private:
    // On the calling thread (calling) the clock and the cancel are polled; helpers only stop when
    // told to.
    void test(const std::vector<Pair>& pairs, bool calling)
    {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if ((i & 1023) == 0) {
                if (m_stop || m_crossed)
                    return;
                if (calling)
                    m_visitor.check();
            }
            if (facesCross(m_triangles[pairs[i].first], m_triangles[pairs[i].second], m_points)) {
                m_crossed = true;
                return;
            }
        }
    }

    void hand(std::vector<Pair> batch)
    {
        m_batch.clear();
        m_batch.reserve(kBatch);
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_helpers.empty()) {
            const unsigned int cores = std::max(2u, std::thread::hardware_concurrency());
            for (unsigned int k = 0; k + 1 < cores; ++k)
                m_helpers.emplace_back([this] { help(); });
        }
        m_waiting.push_back(std::move(batch));
        m_wake.notify_one();
        // Pairs come faster than one helper tests them: the queue is held short.
        while (m_waiting.size() > 2 * m_helpers.size() && !m_crossed && !m_error) {
            m_done.wait_for(guard, std::chrono::milliseconds(50));
            guard.unlock();
            m_visitor.check();
            guard.lock();
        }
    }

    void help()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_wake.wait(guard, [this] { return m_stop || m_closed || !m_waiting.empty(); });
            if (m_stop || m_waiting.empty())
                return;
            std::vector<Pair> pairs = std::move(m_waiting.front());
            m_waiting.pop_front();
            ++m_busy;
            guard.unlock();
            std::exception_ptr error;
            try {
                test(pairs, false);
            } catch (...) {
                error = std::current_exception();
            }
            guard.lock();
            if (error && !m_error) {
                m_error = error; // the union fails as if the calling thread had thrown it
                m_stop = true;
            }
            --m_busy;
            m_done.notify_all();
        }
    }

    const std::vector<Triangle>& m_triangles;
    const std::vector<Fast::Point_3>& m_points;
    const CancelVisitor& m_visitor;
    std::vector<Pair> m_batch;
    std::vector<std::thread> m_helpers;
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::deque<std::vector<Pair>> m_waiting;
    int m_busy = 0;
    bool m_closed = false;
    std::exception_ptr m_error;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_crossed{false};
};

// CGAL's does_self_intersect, with the visitor's cancel and reports: a closed surface of a million
// triangles took it 14 s without either. The faces are those of the mesh made from `in`, one for
// each of its triangles, over the same points.
bool selfIntersects(const TevkVolumeUnion::Surface& in, const CancelVisitor& visitor)
{
    std::vector<Fast::Point_3> points;
    points.reserve(in.points.size());
    for (const auto& p : in.points)
        points.emplace_back(p[0], p[1], p[2]);
    // box_intersection_d splits along its last dimension and scans along its first: a plane of
    // thousands of faces across either (the flat top of a slab) leaves it almost nothing to split
    // by, and took it six times as long. The body's flattest axis goes in the middle.
    double extent[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a) {
        const auto [low, high] = std::minmax_element(in.points.begin(), in.points.end(),
                                                     [a](const auto& p, const auto& q) { return p[a] < q[a]; });
        if (low != in.points.end())
            extent[a] = (*high)[a] - (*low)[a];
    }
    int axis[3] = {0, 1, 2};
    std::sort(axis, axis + 3, [&extent](int a, int b) { return extent[a] < extent[b]; });
    std::swap(axis[0], axis[1]); // middle, flattest, widest

    using Box = CGAL::Box_intersection_d::Box_with_info_d<double, 3, unsigned int,
                                                          CGAL::Box_intersection_d::ID_FROM_BOX_ADDRESS>;
    std::vector<Box> boxes;
    boxes.reserve(in.triangles.size());
    for (std::size_t f = 0; f < in.triangles.size(); ++f) {
        if ((f & 4095) == 0)
            visitor.check();
        const Triangle& t = in.triangles[f];
        // A face without area crosses itself, for CGAL as here.
        if (CGAL::collinear(points[t[0]], points[t[1]], points[t[2]]))
            return true;
        double low[3], high[3];
        for (int d = 0; d < 3; ++d) {
            const int a = axis[d];
            low[d] = std::min({in.points[t[0]][a], in.points[t[1]][a], in.points[t[2]][a]});
            high[d] = std::max({in.points[t[0]][a], in.points[t[1]][a], in.points[t[2]][a]});
        }
        boxes.emplace_back(low, high, unsigned(f));
    }
    std::vector<const Box*> order;
    order.reserve(boxes.size());
    for (const Box& b : boxes)
        order.push_back(&b);
    PairTests tests(in.triangles, points, visitor);
    try {
        CGAL::box_self_intersection_d<CGAL::Sequential_tag>(
            order.begin(), order.end(), [&tests](const Box* a, const Box* b) { tests.add(a->info(), b->info()); },
            std::ptrdiff_t(2000));
    } catch (const Crossed&) {
        return true;
    }
    return tests.finish();
}

// False when the triangles do not make a closed, outward, self-intersection-free manifold: the
// corefinement's preconditions, which it does not check itself.
bool toSurfaceMesh(const TevkVolumeUnion::Surface& in, SurfaceMesh& mesh, const CancelVisitor& visitor)
{
    std::vector<SurfaceMesh::Vertex_index> vertices;
    vertices.reserve(in.points.size());
    mesh.reserve(in.points.size(), in.triangles.size() * 3 / 2, in.triangles.size());
    // A body of a million triangles takes seconds to build.
    for (std::size_t i = 0; i < in.points.size(); ++i) {
        if ((i & 4095) == 0)
            visitor.check();
        vertices.push_back(mesh.add_vertex(Point(in.points[i][0], in.points[i][1], in.points[i][2])));
    }
    for (std::size_t f = 0; f < in.triangles.size(); ++f) {
        if ((f & 4095) == 0)
            visitor.check();
        const auto& t = in.triangles[f];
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
    return !mesh.is_empty() && CGAL::is_closed(mesh) && CGAL::is_triangle_mesh(mesh) && !selfIntersects(in, visitor) &&
           PMP::does_bound_a_volume(mesh);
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

// A mesh's points as the corefinement reads and writes them, polling the visitor every 4,096
// reads: finding the faces and edges that meet and building the result call no hook, and took
// seconds each when one side was a body of a million triangles.
class PollingPoints
{
public:
    using key_type = SurfaceMesh::Vertex_index;
    using value_type = Point;
    using reference = const Point&;
    using category = boost::read_write_property_map_tag;

    PollingPoints() = default; // CGAL's triangle-face maps hold one
    PollingPoints(SurfaceMesh& mesh, const CancelVisitor& visitor, std::size_t& reads)
        : m_points(mesh.points()), m_visitor(&visitor), m_reads(&reads)
    {
    }
    friend reference get(const PollingPoints& map, key_type v)
    {
        map.poll();
        return map.m_points[v];
    }
    friend void put(const PollingPoints& map, key_type v, const Point& p)
    {
        map.poll();
        map.m_points[v] = p;
    }

private:
    void poll() const
    {
        if ((++*m_reads & 4095) == 0)
            m_visitor->check();
    }

    SurfaceMesh::Property_map<key_type, Point> m_points;
    const CancelVisitor* m_visitor = nullptr;
    std::size_t* m_reads = nullptr; // shared by the copies the corefinement makes
};

// The union of a and b into result; false where it cannot be made (a self-intersection found on
// the way, a failed CGAL precondition, a result that is no manifold).
bool uniteTwo(SurfaceMesh& a, SurfaceMesh& b, SurfaceMesh& result, CancelVisitor& visitor)
{
    std::size_t reads = 0;
    try {
        return PMP::corefine_and_compute_union(
            a, b, result,
            PMP::parameters::visitor(visitor).throw_on_self_intersection(true).vertex_point_map(
                PollingPoints(a, visitor, reads)),
            PMP::parameters::throw_on_self_intersection(true).vertex_point_map(PollingPoints(b, visitor, reads)));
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
        if (!toSurfaceMesh(volumes[first], whole, visitor))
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
                if (!toSurfaceMesh(volumes[v], one, visitor))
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
