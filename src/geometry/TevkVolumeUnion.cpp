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

// Where the walk stands, for its reports. Work is counted in units of about a microsecond on the
// machine the weights were taken on (the slab of a million triangles of bench_union_grids), so that
// the steps of a walk weigh as their time does: a volume's check, the union of a batch with the
// union so far, the rounding of the result. A step's share follows from the sizes it works on and is
// filled by its own counts (points and faces built, pairs of faces found and tested, the
// corefinement's points read, edges split, faces made and points copied); what lies beyond it is
// estimated as it begins, from what is left to do. The fraction is the work done over the work done
// and ahead.
class Meter
{
public:
    // Per triangle of the volume checked, of both sides of a union, of the result.
    static constexpr double kCheck = 3.5, kUnite = 8.0, kRound = 0.45;

    // A step of `units` begins, `ahead` estimated to follow it.
    void begin(double units, double ahead)
    {
        m_units = units;
        m_ahead = std::max(0.0, ahead);
        m_at = 0;
        segment(0, 1);
    }
    void end()
    {
        m_done += m_units;
        m_units = 0;
        m_at = 0;
    }
    // The part of the step, and then the part of that, that the next counts fill.
    void segment(double from, double to)
    {
        m_segmentFrom = from;
        m_segmentTo = to;
        phase(0, 1);
    }
    void phase(double from, double to)
    {
        m_from = from;
        m_to = to;
        at(0);
    }
    // How much of the phase is done, 0..1.
    void at(double part)
    {
        part = std::min(1.0, std::max(0.0, part));
        const double inSegment = m_from + (m_to - m_from) * part;
        m_at = std::max(m_at, m_segmentFrom + (m_segmentTo - m_segmentFrom) * inSegment);
    }
    double fraction() const
    {
        const double whole = m_done + m_units + m_ahead;
        return whole > 0 ? (m_done + m_units * m_at) / whole : 1;
    }
    // A count against an expectation that may be off: in step with it up to three quarters, then
    // slower, the rest halved each time the count doubles, so that a count several times its
    // expectation still moves the bar (the filtering of a slab under 6,000 parts reads six times
    // the points expected; past 90 % the rest would have been a hundredth of the phase).
    static double share(double count, double expected)
    {
        constexpr double kInStep = 0.75;
        const double x = expected > 0 ? count / expected : 1;
        return x < kInStep ? x : 1 - (1 - kInStep) * kInStep / x;
    }

private:
    double m_done = 0, m_units = 0, m_ahead = 0;
    double m_segmentFrom = 0, m_segmentTo = 1, m_from = 0, m_to = 1;
    double m_at = 0; // of the step
};

// What the walk shares between the copies of its visitor that the corefinement makes.
struct Walk
{
    using Clock = std::chrono::steady_clock;
    Meter meter;
    float reported = 0; // the fractions reported only grow
    Clock::time_point reportedAt = Clock::now();
    // The corefinement under way: the sizes of both sides, the points where they cross, and what
    // the phase under way counts.
    double faces = 0, points = 0, crossings = 0, pairs = 0;
    double cutTo = 0.65;  // where the cutting of the faces ends and the building of the result begins
    int edgeFaceRuns = 0; // the edges of each side are met with the other's faces in turn
    std::size_t reads = 0, readsFrom = 0;
    double readsExpected = 0; // 0: the phase does not count reads
    std::size_t counted = 0;
    double countExpected = 0; // 0: the phase does not count its elements
};

// The corefinement's hooks, used to stop it (it has no cancel of its own) and to report how far it
// is. The phases' shares of a union are those of the slab with a thousand parts sunk into it: the
// filtering of the faces that may meet takes a third, measured by the points it reads; splitting
// the edges where the sides cross and cutting the faces they cross, measured by the edges split and
// the faces made (about three for each crossing besides one for each face cut), and building the
// result, measured by the points copied into it, share the rest by those counts.
class CancelVisitor : public PMP::Corefinement::Default_visitor<SurfaceMesh>
{
public:
    using Clock = Walk::Clock;
    using Halfedge = boost::graph_traits<SurfaceMesh>::halfedge_descriptor;
    using Vertex = boost::graph_traits<SurfaceMesh>::vertex_descriptor;
    using Face = boost::graph_traits<SurfaceMesh>::face_descriptor;
    // The filtering reads each face's points for its box, each edge's for its own, and more for the
    // pairs whose boxes meet.
    static constexpr double kReadsPerFace = 9;
    static constexpr double kReadsPerPair = 4;
    // The band of a union from the cutting of the faces to the result built.
    static constexpr double kCutFrom = 0.43, kBuiltTo = 0.98;

    CancelVisitor(const TevkVolumeUnion::IsCanceled& isCanceled, const TevkVolumeUnion::Progress& progress, Walk& walk)
        : m_isCanceled(&isCanceled), m_progress(&progress), m_walk(&walk)
    {
    }
    // A union of sides of these sizes begins, its copy of the union so far first; `pairs` faces of
    // one side meet edges of the other by their boxes, as estimated.
    void beginUnion(double faces, double points, double pairs) const
    {
        m_walk->faces = faces;
        m_walk->points = points;
        m_walk->pairs = pairs;
        m_walk->crossings = 0;
        m_walk->edgeFaceRuns = 0;
        m_walk->meter.phase(0, 0.05);
    }
    void start_filtering_intersections() const
    {
        m_walk->meter.phase(0.05, 0.33);
        m_walk->readsFrom = m_walk->reads;
        m_walk->readsExpected = kReadsPerFace * m_walk->faces + kReadsPerPair * m_walk->pairs;
        check();
    }
    void progress_filtering_intersections(double) const { check(); }
    void end_filtering_intersections() const
    {
        m_walk->readsExpected = 0;
        check();
    }
    void start_handling_intersection_of_coplanar_faces(std::size_t n) const { count(0.33, 0.34, double(n)); }
    void intersection_of_coplanar_faces_step() const { counted(); }
    void end_handling_intersection_of_coplanar_faces() const { check(); }
    void start_handling_edge_face_intersections(std::size_t n) const
    {
        const double from = m_walk->edgeFaceRuns++ == 0 ? 0.34 : 0.35;
        count(from, from + 0.01, double(n));
    }
    void edge_face_intersections_step() const { counted(); }
    void intersection_point_detected(std::size_t, int, Halfedge, Halfedge, const SurfaceMesh&, const SurfaceMesh&, bool,
                                     bool) const
    {
        m_walk->crossings += 1;
    }
    void end_handling_edge_face_intersections() const
    {
        // Then each edge is split at the points where it crosses the other side.
        if (m_walk->edgeFaceRuns == 2)
            count(0.36, 0.43, m_walk->crossings);
        check();
    }
    void edge_split(Halfedge, SurfaceMesh&) const { counted(); }
    // The cutting of the faces and the building of the result share what is left of the union by
    // their counts: an element of either costs about the same (8 microseconds each on the slab
    // under 6,000 parts, where the faces cut were twice the points copied; under 1,000 parts the
    // other way round).
    void start_triangulating_faces(std::size_t n) const
    {
        const double faces = double(n) + 3 * m_walk->crossings, points = m_walk->points + m_walk->crossings;
        m_walk->cutTo = kCutFrom + (kBuiltTo - kCutFrom) * faces / std::max(1.0, faces + points);
        count(kCutFrom, m_walk->cutTo, faces);
    }
    void after_subface_created(Face, SurfaceMesh&) const { counted(); }
    void triangulating_faces_step() const { check(); }
    void end_triangulating_faces() const { check(); }
    void start_building_output() const { count(m_walk->cutTo, kBuiltTo, m_walk->points + m_walk->crossings); }
    void after_vertex_copy(Vertex, const SurfaceMesh&, Vertex, SurfaceMesh&) const { counted(); }
    void build_output_step() const { check(); }
    void end_building_output() const
    {
        m_walk->countExpected = 0;
        m_walk->meter.phase(0.98, 1);
        check();
    }

    // Every 4,096 points the corefinement reads.
    void pointsRead(std::size_t reads) const
    {
        m_walk->reads += reads;
        if (m_walk->readsExpected > 0)
            m_walk->meter.at(Meter::share(double(m_walk->reads - m_walk->readsFrom), m_walk->readsExpected));
        check();
    }
    Meter& meter() const { return m_walk->meter; }

    void check() const
    {
        if (*m_isCanceled && (*m_isCanceled)())
            throw Canceled();
        // Reported as it moves: each hundredth of the walk at once, less at most ten times a second.
        const float at = float(m_walk->meter.fraction());
        if (at > m_walk->reported &&
            (at >= m_walk->reported + 0.01f || Clock::now() - m_walk->reportedAt >= std::chrono::milliseconds(100)))
            report(at);
    }
    void report(float at) const
    {
        m_walk->reported = at;
        m_walk->reportedAt = Clock::now();
        if (*m_progress)
            (*m_progress)(at);
    }

private:
    void count(double from, double to, double expected) const
    {
        m_walk->meter.phase(from, to);
        m_walk->counted = 0;
        m_walk->countExpected = expected;
        check();
    }
    // One element of the phase under way; looked at every 64, as they may be small.
    void counted() const
    {
        if ((++m_walk->counted & 63) != 0)
            return;
        if (m_walk->countExpected > 0)
            m_walk->meter.at(Meter::share(double(m_walk->counted), m_walk->countExpected));
        check();
    }

    const TevkVolumeUnion::IsCanceled* m_isCanceled;
    const TevkVolumeUnion::Progress* m_progress;
    Walk* m_walk;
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
//
// The search for the pairs is measured by the share of the boxes it has swept (CGAL's own count,
// which a large body gives often) or by the pairs found against those a closed surface usually has,
// whichever is further (a small body is swept in one go); the tests that are still running when the
// search ends fill the rest.
class PairTests
{
public:
    using Pair = std::pair<unsigned int, unsigned int>;
    static constexpr std::size_t kBatch = 1 << 15;
    // A face's box meets those of the faces around it: 8 pairs a face in a grid of squares.
    static constexpr double kPairsPerFace = 8;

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
        ++m_found;
        if ((m_batch.size() & 4095) == 0) {
            if (m_crossed)
                throw Crossed();
            if (m_stop) {
                std::lock_guard<std::mutex> guard(m_lock);
                std::rethrow_exception(m_error); // a helper's
            }
            searched();
        }
        if (m_batch.size() == kBatch)
            hand(std::move(m_batch));
    }
    // The share of the boxes swept since the last call.
    void swept(double share)
    {
        m_swept += share;
        searched();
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
            m_visitor.meter().at(kSearch +
                                 (1 - kSearch) * double(m_tested) / double(std::max<std::size_t>(m_found, 1)));
            m_visitor.check();
            guard.lock();
        }
        if (m_error)
            std::rethrow_exception(m_error);
        return m_crossed;
    }

private:
    static constexpr double kSearch = 0.9; // of the phase, the rest for the tests left at its end

    void searched() const
    {
        const double found = Meter::share(double(m_found), kPairsPerFace * double(m_triangles.size()));
        m_visitor.meter().at(kSearch * std::max(m_swept, found));
        m_visitor.check();
    }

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
        m_tested += pairs.size();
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
    std::size_t m_found = 0;
    std::atomic<std::size_t> m_tested{0};
    double m_swept = 0;
};

// CGAL's box search calls back with the pairs it finds and, where the callback asks for it, with
// the share of the boxes it has swept: the leaves of its split along the last dimension, where it
// begins, add up to the whole.
template <class Box> struct FoundPairs
{
    PairTests* tests;
    void operator()(const Box* a, const Box* b) const { tests->add(a->info(), b->info()); }
    bool report(int dimension) const { return dimension == Box::dimension() - 1; }
    void progress(double share) const { tests->swept(share); }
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
    visitor.meter().phase(0.5, 0.6);
    for (std::size_t f = 0; f < in.triangles.size(); ++f) {
        if ((f & 4095) == 0) {
            visitor.meter().at(double(f) / double(in.triangles.size()));
            visitor.check();
        }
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
    visitor.meter().phase(0.6, 0.95);
    try {
        CGAL::box_self_intersection_d<CGAL::Sequential_tag>(order.begin(), order.end(), FoundPairs<Box>{&tests},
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
    // A body of a million triangles takes seconds to build: half of its check.
    visitor.meter().phase(0, 0.5);
    const double parts = double(in.points.size() + in.triangles.size());
    for (std::size_t i = 0; i < in.points.size(); ++i) {
        if ((i & 4095) == 0) {
            visitor.meter().at(double(i) / parts);
            visitor.check();
        }
        vertices.push_back(mesh.add_vertex(Point(in.points[i][0], in.points[i][1], in.points[i][2])));
    }
    for (std::size_t f = 0; f < in.triangles.size(); ++f) {
        if ((f & 4095) == 0) {
            visitor.meter().at(double(in.points.size() + f) / parts);
            visitor.check();
        }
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
    if (mesh.is_empty() || !CGAL::is_closed(mesh) || !CGAL::is_triangle_mesh(mesh) || selfIntersects(in, visitor))
        return false;
    visitor.meter().phase(0.95, 1);
    return PMP::does_bound_a_volume(mesh);
}

} // namespace

namespace {

// The mesh's points rounded once, and its faces; false when a face is no triangle.
bool toSurface(SurfaceMesh& united, TevkVolumeUnion::Surface& out, const CancelVisitor& visitor)
{
    united.collect_garbage();
    std::unordered_map<std::size_t, unsigned int> number;
    for (SurfaceMesh::Vertex_index v : united.vertices()) {
        // Rounding exact points costs: a large union takes a while.
        if ((out.points.size() & 1023) == 0) {
            visitor.meter().at(double(out.points.size()) / double(united.number_of_vertices()));
            visitor.check();
        }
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
            m_visitor->pointsRead(4096);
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
        Walk walk;
        CancelVisitor visitor(isCanceled, progress, walk);
        Meter& meter = walk.meter;
        // Triangles of each volume, and of those that may still go in.
        std::vector<double> size(volumes.size());
        double left = 0;
        for (std::size_t v = 0; v < volumes.size(); ++v) {
            size[v] = double(volumes[v].triangles.size());
            left += v == first ? 0 : size[v];
        }
        // The batches of the pass under way that have not begun, and their triangles.
        double batchesAhead = 0, inPassAhead = 0;
        // What follows a step after which the union holds `whole` triangles and `leftAfter` may
        // still go in: the batches of the pass under way, each checked and united with the union
        // as it grows, the volumes beyond them in one more union, and the rounding of the result.
        auto ahead = [&](double whole, double leftAfter) {
            double units = Meter::kCheck * leftAfter +
                           Meter::kUnite * (batchesAhead * whole + inPassAhead * (batchesAhead + 1) / 2);
            const double beyond = leftAfter - inPassAhead;
            if (beyond > 0)
                units += Meter::kUnite * (whole + inPassAhead + beyond);
            return units + Meter::kRound * (whole + leftAfter);
        };
        meter.begin(Meter::kCheck * size[first], ahead(size[first], left));
        SurfaceMesh whole;
        if (!toSurfaceMesh(volumes[first], whole, visitor))
            return Result::Failed;
        meter.end();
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
        // The faces of the union so far and the edges of a batch (and the other way round) whose
        // boxes meet: the filtering of the corefinement reads points for each such pair, and
        // under thousands of parts sunk into a slab they are most of its reads. Estimated from up
        // to kSampled volumes of the batch, each against the faces of the volumes already in
        // whose boxes it meets; a face met pairs with the volume's edges (1.5 a face), and the
        // face's own edges with the volume's faces.
        auto pairsMet = [&](const std::vector<unsigned int>& batch) {
            constexpr std::size_t kSampled = 16;
            const std::size_t stride = std::max<std::size_t>(1, batch.size() / kSampled);
            double found = 0;
            std::size_t sampled = 0, looked = 0;
            for (std::size_t i = 0; i < batch.size(); i += stride, ++sampled) {
                const unsigned int v = batch[i];
                double facesMet = 0;
                for (unsigned int u : united) {
                    if (!boxes[u].meets(boxes[v]))
                        continue;
                    const TevkVolumeUnion::Surface& s = volumes[u];
                    for (const auto& t : s.triangles) {
                        if ((++looked & 4095) == 0)
                            visitor.check();
                        Box face;
                        for (int a = 0; a < 3; ++a) {
                            const double x = s.points[t[0]][std::size_t(a)], y = s.points[t[1]][std::size_t(a)],
                                         z = s.points[t[2]][std::size_t(a)];
                            face.low[a] = std::min(x, std::min(y, z));
                            face.high[a] = std::max(x, std::max(y, z));
                        }
                        facesMet += face.meets(boxes[v]) ? 1 : 0;
                    }
                }
                found += 3 * facesMet * size[v];
            }
            return sampled > 0 ? found * double(batch.size()) / double(sampled) : 0.0;
        };
        auto tryBatch = [&](const std::vector<unsigned int>& batch) {
            visitor.check();
            const double before = double(whole.number_of_faces());
            double joining = 0;
            for (unsigned int v : batch)
                joining += size[v];
            const double units = Meter::kCheck * joining + Meter::kUnite * (before + joining);
            meter.begin(units, ahead(before + joining, left - joining));
            struct EndStep
            {
                Meter& meter;
                ~EndStep() { meter.end(); }
            } endStep{meter};
            SurfaceMesh next;
            double checked = 0;
            for (unsigned int v : batch) {
                meter.segment(checked / units, (checked + Meter::kCheck * size[v]) / units);
                checked += Meter::kCheck * size[v];
                visitor.check();
                SurfaceMesh one;
                if (!toSurfaceMesh(volumes[v], one, visitor))
                    return Tried::NotAVolume;
                next.join(one);
            }
            meter.segment(checked / units, 1);
            visitor.beginUnion(before + joining, double(whole.number_of_vertices() + next.number_of_vertices()),
                               pairsMet(batch));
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
                    left -= size[v];
                }
                for (unsigned int v : batch)
                    reach(v);
                return true;
            }
            if (batch.size() == 1) {
                if (tried == Tried::NotAVolume) {
                    state[batch[0]] = 3;
                    left -= size[batch[0]];
                } else {
                    failed.push_back(batch[0]);
                }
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
                batchesAhead = double(batches.size());
                inPassAhead = 0;
                for (unsigned int v : pending)
                    inPassAhead += size[v];
                for (const auto& batch : batches) {
                    batchesAhead -= 1;
                    for (unsigned int v : batch)
                        inPassAhead -= size[v];
                    progressed = take(batch) || progressed;
                }
            }
            waiting.swap(failed);
        }
        // Freeing the exact points takes a quarter of the rounding's time: it is done before the
        // walk's end is reported.
        meter.begin(Meter::kRound * double(whole.number_of_faces()), 0);
        meter.phase(0, 0.75);
        if (!toSurface(whole, out, visitor)) {
            out = Surface();
            united.clear();
            return Result::Failed;
        }
        whole = SurfaceMesh();
        meter.end();
        if (walk.reported < 1)
            visitor.report(1);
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
