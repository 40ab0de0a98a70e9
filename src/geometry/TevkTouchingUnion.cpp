#include "TevkTouchingUnion.h"

#include "TevkVolumeUnion.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_plus_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <numeric>
#include <unordered_map>

namespace {

// Only predicates are asked of this kernel (filtered, exact); its constructions are never used
// for a result.
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point3 = K::Point_3;
using Point2 = K::Point_2;
using Triangle = TevkTouchingUnion::Triangle;

struct Canceled
{
};
struct NotPlanar // the planar union cannot be made: the group goes to the corefinement
{
};

// The union's shares: the points made one where they are equal, the search for contacts, then the
// groups that meet, each by its triangles.
constexpr float kWelded = 0.1f, kContacts = 0.3f;

class Poller
{
public:
    using Clock = std::chrono::steady_clock;
    // Loops whose steps differ in cost by orders of magnitude (a small body against a large one)
    // report at least this often, whatever their count says.
    static constexpr std::chrono::milliseconds kQuiet{100};

    Poller(const TevkTouchingUnion::IsCanceled& isCanceled, const TevkTouchingUnion::Progress& progress)
        : m_isCanceled(isCanceled), m_progress(progress), m_reported(Clock::now())
    {
    }
    void poll(std::size_t i) const
    {
        if ((i & 1023) == 0 && m_isCanceled && m_isCanceled())
            throw Canceled();
    }
    // A cancel set while the report was shown ends the union at once.
    void report(float fraction) const
    {
        m_reported = Clock::now();
        if (m_progress)
            m_progress(std::min(1.0f, std::max(0.0f, fraction)));
        if (m_isCanceled && m_isCanceled())
            throw Canceled();
    }
    // Reports `fraction` once the last report is kQuiet old; polls the cancel otherwise.
    void keepAlive(std::size_t i, float fraction) const
    {
        if ((i & 63) != 0)
            return;
        if (Clock::now() - m_reported >= kQuiet)
            report(fraction);
        else
            poll(0);
    }
    const TevkTouchingUnion::IsCanceled& isCanceled() const { return m_isCanceled; }

private:
    const TevkTouchingUnion::IsCanceled& m_isCanceled;
    const TevkTouchingUnion::Progress& m_progress;
    mutable Clock::time_point m_reported;
};

class Sets
{
public:
    explicit Sets(std::size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), 0u); }
    unsigned int root(unsigned int i)
    {
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    void join(unsigned int a, unsigned int b)
    {
        a = root(a), b = root(b);
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<unsigned int> m_parent;
};

struct Box
{
    float low[3] = {0, 0, 0};
    float high[3] = {0, 0, 0};
    bool meets(const Box& o) const
    {
        for (int a = 0; a < 3; ++a) {
            if (low[a] > o.high[a] || o.low[a] > high[a])
                return false;
        }
        return true;
    }
    // Overlaps with room on every axis.
    bool overlaps(const Box& o) const
    {
        for (int a = 0; a < 3; ++a) {
            if (low[a] >= o.high[a] || o.low[a] >= high[a])
                return false;
        }
        return true;
    }
    bool contains(const Box& o) const
    {
        for (int a = 0; a < 3; ++a) {
            if (o.low[a] < low[a] || o.high[a] > high[a])
                return false;
        }
        return true;
    }
    void add(const float* p)
    {
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    }
};

// The input with equal positions made one point (the lowest index among them): bodies written
// with their own vertices meet only by position.
struct Work
{
    const float* xyz = nullptr;
    std::vector<std::vector<Triangle>> volumes;
    std::vector<Box> volumeBox;
    std::vector<double> volumeOf;

    const float* at(unsigned int p) const { return xyz + 3 * std::size_t(p); }
    Point3 point(unsigned int p) const { return Point3(at(p)[0], at(p)[1], at(p)[2]); }
    Box boxOf(const Triangle& t) const
    {
        Box b;
        for (int a = 0; a < 3; ++a)
            b.low[a] = b.high[a] = at(t[0])[a];
        b.add(at(t[1]));
        b.add(at(t[2]));
        return b;
    }
};

struct PositionKey
{
    std::uint32_t bits[3];
    bool operator==(const PositionKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
};
struct PositionHash
{
    std::size_t operator()(const PositionKey& k) const
    {
        std::uint64_t h = k.bits[0] * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + k.bits[1] * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + k.bits[2] * 0x94D049BB133111EBull;
        return std::size_t(h ^ (h >> 32));
    }
};
PositionKey keyOf(const float* p)
{
    PositionKey k;
    for (int a = 0; a < 3; ++a) {
        // -0 and +0 are one position.
        const float v = p[a] == 0.0f ? 0.0f : p[a];
        std::memcpy(&k.bits[a], &v, 4);
    }
    return k;
}

double signedVolume(const float* a, const float* b, const float* c, const float* origin)
{
    double p[3][3];
    const float* q[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        for (int x = 0; x < 3; ++x)
            p[k][x] = double(q[k][x]) - double(origin[x]);
    }
    return (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) - p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
            p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) /
           6.0;
}

// The axis a triangle's plane is normal to, when its corners share that coordinate; -1 otherwise.
int axisOf(const Work& w, const Triangle& t)
{
    for (int a = 0; a < 3; ++a) {
        if (w.at(t[0])[a] == w.at(t[1])[a] && w.at(t[0])[a] == w.at(t[2])[a])
            return a;
    }
    return -1;
}

// How two triangles of different volumes meet.
enum class Meeting
{
    None,    // apart, or along an edge or at a point
    Touch,   // in one plane (within the corners' rounding), facing apart, with area in common
    Overlap, // any other contact with area or crossing: for the corefinement
};

Point2 project(const float* p, int axis)
{
    return Point2(p[(axis + 1) % 3], p[(axis + 2) % 3]);
}

// Whether the interiors of two triangles of one plane meet, seen along the axis: by the
// separating axis theorem, with the triangles' own edges as the candidate separating lines.
bool interiorsMeet(const Point2 a[3], const Point2 b[3])
{
    const CGAL::Orientation oa = CGAL::orientation(a[0], a[1], a[2]);
    const CGAL::Orientation ob = CGAL::orientation(b[0], b[1], b[2]);
    if (oa == CGAL::COLLINEAR || ob == CGAL::COLLINEAR)
        return false;
    auto separates = [](const Point2 t[3], CGAL::Orientation turn, const Point2 other[3]) {
        for (int e = 0; e < 3; ++e) {
            bool allOutside = true;
            for (int k = 0; k < 3 && allOutside; ++k)
                allOutside = CGAL::orientation(t[e], t[(e + 1) % 3], other[k]) != turn;
            if (allOutside)
                return true;
        }
        return false;
    };
    return !separates(a, oa, b) && !separates(b, ob, a);
}

// How far a float position may lie from where its writer meant it, over the largest coordinate
// of the points at hand: corners rounded to float (24 bits) once each, and a plane through three
// of them tilted by their rounding. Faces meant to lie in one plane lie within this of it; two
// printed faces that far apart are one face to any printer.
constexpr double kRounding = 1.0 / double(1 << 20);

// The axis the normal n leans on most.
int mainAxis(const double n[3])
{
    const double m[3] = {std::abs(n[0]), std::abs(n[1]), std::abs(n[2])};
    return m[0] >= m[1] && m[0] >= m[2] ? 0 : m[1] >= m[2] ? 1 : 2;
}

// Which side of each other's plane the corners of two triangles lie on, where that is more than
// the rounding of their positions: side[0][k] is corner k of t against the plane of s, side[1][k]
// corner k of s against the plane of t; -1, 0 (within rounding) or +1. False where a triangle has
// no plane.
bool sidesWithin(const Work& w, const Triangle& s, const Triangle& t, int side[2][3], double normalOfS[3])
{
    double p[2][3][3];
    double largest = 0;
    for (int k = 0; k < 3; ++k) {
        for (int x = 0; x < 3; ++x) {
            p[0][k][x] = double(w.at(s[k])[x]);
            p[1][k][x] = double(w.at(t[k])[x]);
            largest = std::max({largest, std::abs(p[0][k][x]), std::abs(p[1][k][x])});
        }
    }
    const double reach = kRounding * largest;
    for (int i = 0; i < 2; ++i) {
        const double u[3] = {p[i][1][0] - p[i][0][0], p[i][1][1] - p[i][0][1], p[i][1][2] - p[i][0][2]};
        const double v[3] = {p[i][2][0] - p[i][0][0], p[i][2][1] - p[i][0][1], p[i][2][2] - p[i][0][2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0))
            return false;
        if (i == 0)
            std::copy(n, n + 3, normalOfS);
        for (int k = 0; k < 3; ++k) {
            const double* q = p[1 - i][k];
            const double distance =
                n[0] * (q[0] - p[i][0][0]) + n[1] * (q[1] - p[i][0][1]) + n[2] * (q[2] - p[i][0][2]);
            side[i][k] = std::abs(distance) <= reach * length ? 0 : distance > 0 ? 1 : -1;
        }
    }
    return true;
}

Meeting meet(const Work& w, const Triangle& s, const Triangle& t)
{
    const Point3 p[3] = {w.point(s[0]), w.point(s[1]), w.point(s[2])};
    const Point3 q[3] = {w.point(t[0]), w.point(t[1]), w.point(t[2])};
    CGAL::Orientation side[3];
    for (int k = 0; k < 3; ++k)
        side[k] = CGAL::orientation(p[0], p[1], p[2], q[k]);
    int within[2][3];
    double normal[3];
    const bool planes = sidesWithin(w, s, t, within, normal);
    auto flat = [](const int o[3]) { return o[0] == 0 && o[1] == 0 && o[2] == 0; };
    int axis = -1;
    if (side[0] == CGAL::COPLANAR && side[1] == CGAL::COPLANAR && side[2] == CGAL::COPLANAR) {
        if (CGAL::collinear(p[0], p[1], p[2]) || CGAL::collinear(q[0], q[1], q[2]))
            return Meeting::None;
        // Seen along the axis the plane's normal leans on most, where the plane has area.
        const K::Vector_3 n = CGAL::cross_product(p[1] - p[0], p[2] - p[0]);
        const double exact[3] = {n.x(), n.y(), n.z()};
        axis = mainAxis(exact);
    } else if (planes && flat(within[0]) && flat(within[1])) {
        axis = mainAxis(normal);
    }
    // Faces of bodies turned off the axes and written in float: the two sides of a shared face
    // lie in one plane only within the corners' rounding, and touch there as much as faces of
    // one exact plane do.
    if (axis >= 0) {
        Point2 a[3], b[3];
        for (int k = 0; k < 3; ++k) {
            a[k] = project(w.at(s[k]), axis);
            b[k] = project(w.at(t[k]), axis);
        }
        if (!interiorsMeet(a, b))
            return Meeting::None;
        const bool apart = CGAL::orientation(a[0], a[1], a[2]) != CGAL::orientation(b[0], b[1], b[2]);
        return apart ? Meeting::Touch : Meeting::Overlap;
    }
    // A corner within rounding of the other's plane lies on it: triangles that meet along an
    // edge of such bodies (its ends and a corner between them no longer in one line) only
    // touch there.
    auto oneSideWithin = [](const int o[3]) {
        const bool up = o[0] > 0 || o[1] > 0 || o[2] > 0;
        const bool down = o[0] < 0 || o[1] < 0 || o[2] < 0;
        return !(up && down);
    };
    if (planes && (oneSideWithin(within[0]) || oneSideWithin(within[1])))
        return Meeting::None;
    auto oneSide = [](const CGAL::Orientation o[3]) {
        const bool up = o[0] == CGAL::POSITIVE || o[1] == CGAL::POSITIVE || o[2] == CGAL::POSITIVE;
        const bool down = o[0] == CGAL::NEGATIVE || o[1] == CGAL::NEGATIVE || o[2] == CGAL::NEGATIVE;
        return !(up && down);
    };
    if (oneSide(side))
        return Meeting::None;
    CGAL::Orientation back[3];
    for (int k = 0; k < 3; ++k)
        back[k] = CGAL::orientation(q[0], q[1], q[2], p[k]);
    if (oneSide(back))
        return Meeting::None;
    // Each crosses the other's plane: they cross each other where they meet at all.
    return CGAL::do_intersect(K::Triangle_3(p[0], p[1], p[2]), K::Triangle_3(q[0], q[1], q[2])) ? Meeting::Overlap
                                                                                                : Meeting::None;
}

// Winding number of a closed shell around p (the solid angles of its triangles over 4 pi).
double windingAround(const Work& w, const std::vector<Triangle>& shell, const float* p)
{
    double sum = 0;
    for (const Triangle& t : shell) {
        double a[3][3], length[3];
        for (int k = 0; k < 3; ++k) {
            for (int x = 0; x < 3; ++x)
                a[k][x] = double(w.at(t[k])[x]) - double(p[x]);
            length[k] = std::sqrt(a[k][0] * a[k][0] + a[k][1] * a[k][1] + a[k][2] * a[k][2]);
        }
        auto dot = [&a](int i, int j) { return a[i][0] * a[j][0] + a[i][1] * a[j][1] + a[i][2] * a[j][2]; };
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        sum += 2 * std::atan2(det, length[0] * length[1] * length[2] + dot(0, 1) * length[2] + dot(1, 2) * length[0] +
                                       dot(2, 0) * length[1]);
    }
    return sum / (4 * M_PI);
}

// Whether volume `inner`, which shares no contact with `outer`, lies inside it.
bool liesInside(const Work& w, unsigned int inner, unsigned int outer)
{
    for (const Triangle& t : w.volumes[inner]) {
        for (unsigned int p : t) {
            const double winding = windingAround(w, w.volumes[outer], w.at(p));
            if (std::abs(winding) < 0.25)
                return false;
            if (std::abs(winding - 1) < 0.25)
                return true;
        }
    }
    return false;
}

// Calls f(i, j) for every pair of boxes that meet, i from the first list and j from the second,
// swept along `axis`.
template <class F>
void forEachMeeting(std::vector<std::pair<unsigned int, Box>>& first, std::vector<std::pair<unsigned int, Box>>& second,
                    int axis, F&& f)
{
    for (auto* list : {&first, &second}) {
        std::sort(list->begin(), list->end(),
                  [axis](const auto& x, const auto& y) { return x.second.low[axis] < y.second.low[axis]; });
    }
    // Candidates of an entry start no further back than the longest box of the other list.
    float reach = 0;
    for (const auto& entry : second)
        reach = std::max(reach, entry.second.high[axis] - entry.second.low[axis]);
    for (const auto& [i, boxS] : first) {
        const float start = boxS.low[axis] - reach;
        auto t = std::lower_bound(second.begin(), second.end(), start,
                                  [axis](const auto& x, float v) { return x.second.low[axis] < v; });
        for (; t != second.end() && t->second.low[axis] <= boxS.high[axis]; ++t) {
            if (boxS.meets(t->second) && !f(i, t->first))
                return;
        }
    }
}

// A triangle of the work: its volume and its place there.
struct TriangleRef
{
    unsigned int volume = 0;
    unsigned int triangle = 0;
};

struct Contacts
{
    std::vector<std::vector<unsigned int>> neighbours; // per volume: the volumes it meets
    std::vector<char> overlapping;                     // per volume: meets one by more than a touch
    // Triangles that touch one of another volume other than in one plane along an axis (turned
    // bodies, whose shared faces lie in one plane only within rounding).
    std::vector<std::pair<TriangleRef, TriangleRef>> slanted;
};

// The triangles of one volume by the low end of their boxes along x, for the volumes large
// enough that scanning them all for each small body they meet would cost the search its speed.
struct TrianglesByX
{
    std::vector<std::pair<unsigned int, Box>> entries;
    float widest = 0; // the widest box along x
};

// Whether s and t lie in one plane along an axis, corners and all.
bool inOneAxisPlane(const Work& w, const Triangle& s, const Triangle& t)
{
    const int axis = axisOf(w, s);
    return axis >= 0 && axisOf(w, t) == axis && w.at(s[0])[axis] == w.at(t[0])[axis];
}

// Every pair of volumes that meet, through the triangles of each pair whose boxes meet.
Contacts findContacts(const Work& w, const Poller& poller)
{
    const std::size_t n = w.volumes.size();
    Contacts c;
    c.neighbours.resize(n);
    c.overlapping.assign(n, 0);
    std::vector<unsigned int> byLow(n);
    std::iota(byLow.begin(), byLow.end(), 0u);
    std::sort(byLow.begin(), byLow.end(), [&w](unsigned int a, unsigned int b) {
        return w.volumeBox[a].low[0] < w.volumeBox[b].low[0] ||
               (w.volumeBox[a].low[0] == w.volumeBox[b].low[0] && a < b);
    });
    std::vector<std::pair<unsigned int, Box>> near[2];
    constexpr std::size_t kIndexed = 256; // triangles of a volume worth sorting once
    std::vector<TrianglesByX> sorted(n);
    auto nearOf = [&](unsigned int v, const Box& shared, std::vector<std::pair<unsigned int, Box>>& out) {
        out.clear();
        const std::vector<Triangle>& triangles = w.volumes[v];
        if (triangles.size() < kIndexed) {
            for (unsigned int t = 0; t < triangles.size(); ++t) {
                const Box box = w.boxOf(triangles[t]);
                if (box.meets(shared))
                    out.emplace_back(t, box);
            }
            return;
        }
        TrianglesByX& index = sorted[v];
        if (index.entries.empty()) {
            index.entries.reserve(triangles.size());
            for (unsigned int t = 0; t < triangles.size(); ++t) {
                index.entries.emplace_back(t, w.boxOf(triangles[t]));
                const Box& box = index.entries.back().second;
                index.widest = std::max(index.widest, box.high[0] - box.low[0]);
            }
            std::sort(index.entries.begin(), index.entries.end(),
                      [](const auto& x, const auto& y) { return x.second.low[0] < y.second.low[0]; });
        }
        auto e = std::lower_bound(index.entries.begin(), index.entries.end(), shared.low[0] - index.widest,
                                  [](const auto& x, float value) { return x.second.low[0] < value; });
        for (; e != index.entries.end() && e->second.low[0] <= shared.high[0]; ++e) {
            if (e->second.meets(shared))
                out.push_back(*e);
        }
    };
    std::size_t tested = 0;
    for (std::size_t i = 0; i < n; ++i) {
        poller.poll(i);
        if ((i & 1023) == 0)
            poller.report(kWelded + (kContacts - kWelded) * float(i) / float(n));
        const unsigned int a = byLow[i];
        const Box& boxA = w.volumeBox[a];
        // A volume may meet thousands (a slab under its parts): between the reports by count,
        // the share of its candidates seen moves the bar.
        std::size_t candidates = 0;
        while (i + 1 + candidates < n && w.volumeBox[byLow[i + 1 + candidates]].low[0] <= boxA.high[0])
            ++candidates;
        for (std::size_t j = i + 1; j < n && w.volumeBox[byLow[j]].low[0] <= boxA.high[0]; ++j) {
            const float at =
                kWelded + (kContacts - kWelded) * (float(i) + float(j - i - 1) / float(candidates)) / float(n);
            poller.keepAlive(j, at);
            const unsigned int b = byLow[j];
            const Box& boxB = w.volumeBox[b];
            if (!boxA.meets(boxB))
                continue;
            // The triangles of each in the other's box, swept along the longest side of the box the
            // two boxes share.
            Box shared;
            int longest = 0;
            for (int x = 0; x < 3; ++x) {
                shared.low[x] = std::max(boxA.low[x], boxB.low[x]);
                shared.high[x] = std::min(boxA.high[x], boxB.high[x]);
                if (shared.high[x] - shared.low[x] > shared.high[longest] - shared.low[longest])
                    longest = x;
            }
            nearOf(a, shared, near[0]);
            nearOf(b, shared, near[1]);
            bool touch = false, overlap = false;
            const std::size_t slantedBefore = c.slanted.size();
            forEachMeeting(near[0], near[1], longest, [&](unsigned int s, unsigned int t) {
                poller.poll(++tested);
                poller.keepAlive(tested, at);
                const Meeting m = meet(w, w.volumes[a][s], w.volumes[b][t]);
                if (m == Meeting::Touch && !inOneAxisPlane(w, w.volumes[a][s], w.volumes[b][t]))
                    c.slanted.push_back({{a, s}, {b, t}});
                touch = touch || m == Meeting::Touch;
                overlap = m == Meeting::Overlap;
                return !overlap;
            });
            if (overlap)
                c.slanted.resize(slantedBefore); // the pair goes to the corefinement
            // Without a contact, one may still lie inside the other.
            if (!touch && !overlap && boxA.overlaps(boxB)) {
                if ((boxA.contains(boxB) && liesInside(w, b, a)) || (boxB.contains(boxA) && liesInside(w, a, b)))
                    overlap = true;
            }
            if (touch || overlap) {
                c.neighbours[a].push_back(b);
                c.neighbours[b].push_back(a);
            }
            if (overlap)
                c.overlapping[a] = c.overlapping[b] = 1;
        }
    }
    return c;
}

// ---- the planar union

using Vb = CGAL::Triangulation_vertex_base_with_info_2<unsigned int, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, CGAL::Triangulation_face_base_with_info_2<int, K>>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt =
    CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::No_constraint_intersection_requiring_constructions_tag>;
using CdtPlus = CGAL::Constrained_triangulation_plus_2<Cdt>;

std::uint64_t edgeKey(unsigned int a, unsigned int b)
{
    return std::uint64_t(a) << 32 | b;
}

// The union's triangles in one plane normal to `axis`, from the triangles of every volume of the
// group that lie in it (each listed once). Throws NotPlanar where the outlines cross between
// corners or two volumes lie on one side of the plane over the same area.
void unitePlane(const Work& w, int axis, const std::vector<Triangle>& inPlane, std::vector<Triangle>& out,
                const Poller& poller)
{
    // Net count of each edge run one way: edges that faces of the plane run both ways (a face's
    // inner diagonals, the outline of two faces back to back) change no winding and bound nothing.
    std::unordered_map<std::uint64_t, int> net;
    std::vector<unsigned int> corners;
    net.reserve(inPlane.size() * 3);
    for (const Triangle& t : inPlane) {
        for (int k = 0; k < 3; ++k) {
            const unsigned int a = t[k], b = t[(k + 1) % 3];
            if (a < b)
                ++net[edgeKey(a, b)];
            else
                --net[edgeKey(b, a)];
            corners.push_back(a);
        }
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());

    CdtPlus cdt;
    std::vector<std::pair<Point2, unsigned int>> points;
    points.reserve(corners.size());
    for (unsigned int p : corners)
        points.emplace_back(project(w.at(p), axis), p);
    // Inserted near one another, so that each search for the face of the next point is short.
    std::sort(points.begin(), points.end(), [](const auto& x, const auto& y) {
        return x.first.x() < y.first.x() || (x.first.x() == y.first.x() && x.first.y() < y.first.y());
    });
    std::unordered_map<unsigned int, CdtPlus::Vertex_handle> vertexOf;
    vertexOf.reserve(points.size());
    CdtPlus::Face_handle hint;
    std::size_t count = 0;
    for (const auto& [point, id] : points) {
        poller.poll(++count);
        CdtPlus::Vertex_handle v = cdt.insert(point, hint);
        v->info() = id;
        hint = v->face();
        vertexOf.emplace(id, v);
    }
    struct Outline
    {
        CdtPlus::Constraint_id id;
        int net; // runs from its first vertex to its last this many times, net
    };
    std::vector<Outline> outlines;
    for (const auto& [key, n] : net) {
        if (n == 0)
            continue;
        poller.poll(++count);
        const unsigned int a = unsigned(key >> 32), b = unsigned(key & 0xFFFFFFFFu);
        outlines.push_back({cdt.insert_constraint(vertexOf.at(a), vertexOf.at(b)), n});
    }
    // Each piece of the triangulation's edges with the net count of the outlines along it.
    std::unordered_map<std::uint64_t, int> along;
    for (const Outline& o : outlines) {
        auto it = cdt.vertices_in_constraint_begin(o.id);
        const auto end = cdt.vertices_in_constraint_end(o.id);
        unsigned int previous = (*it)->info();
        for (++it; it != end; ++it) {
            const unsigned int next = (*it)->info();
            if (previous < next)
                along[edgeKey(previous, next)] += o.net;
            else
                along[edgeKey(next, previous)] -= o.net;
            previous = next;
        }
    }
    auto netAlong = [&along, &cdt](CdtPlus::Vertex_handle u, CdtPlus::Vertex_handle v) {
        if (cdt.is_infinite(u) || cdt.is_infinite(v))
            return 0;
        const unsigned int a = u->info(), b = v->info();
        const auto found = along.find(a < b ? edgeKey(a, b) : edgeKey(b, a));
        if (found == along.end())
            return 0;
        return a < b ? found->second : -found->second;
    };
    // Winding numbers, from 0 outside everything, across each edge: one less for each outline
    // that runs along it with the face it leaves on its left.
    constexpr int kUnknown = INT_MIN;
    std::deque<CdtPlus::Face_handle> queue;
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) {
        f->info() = kUnknown;
        if (cdt.is_infinite(f)) {
            f->info() = 0;
            queue.push_back(f);
        }
    }
    while (!queue.empty()) {
        poller.poll(++count);
        const CdtPlus::Face_handle f = queue.front();
        queue.pop_front();
        for (int i = 0; i < 3; ++i) {
            const CdtPlus::Face_handle g = f->neighbor(i);
            const int winding = f->info() - netAlong(f->vertex(Cdt::ccw(i)), f->vertex(Cdt::cw(i)));
            if (g->info() == kUnknown) {
                g->info() = winding;
                queue.push_back(g);
            } else if (g->info() != winding) {
                throw NotPlanar();
            }
        }
    }
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        const int winding = f->info();
        if (winding == 0)
            continue;
        if (winding != 1 && winding != -1)
            throw NotPlanar();
        const unsigned int a = f->vertex(0)->info(), b = f->vertex(1)->info(), c = f->vertex(2)->info();
        out.push_back(winding > 0 ? Triangle{a, b, c} : Triangle{a, c, b});
    }
}

// Every edge run as often one way as the other.
// unitePlane, with what the triangulation throws where outlines cross between corners (the
// crossing would be a new point) turned into NotPlanar: the group goes to the corefinement.
void unitePlaneOrRefuse(const Work& w, int axis, const std::vector<Triangle>& inPlane, std::vector<Triangle>& out,
                        const Poller& poller)
{
    try {
        unitePlane(w, axis, inPlane, out, poller);
    } catch (const Canceled&) {
        throw;
    } catch (const NotPlanar&) {
        throw;
    } catch (const std::exception&) {
        throw NotPlanar();
    }
}

bool closedUp(const std::vector<Triangle>& triangles)
{
    std::vector<std::uint64_t> edges;
    edges.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles) {
        for (int k = 0; k < 3; ++k)
            edges.push_back(edgeKey(t[k], t[(k + 1) % 3]));
    }
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i + 1;
        while (j < edges.size() && edges[j] == edges[i])
            ++j;
        const std::uint64_t back = edgeKey(unsigned(edges[i] & 0xFFFFFFFFu), unsigned(edges[i] >> 32));
        const auto range = std::equal_range(edges.begin(), edges.end(), back);
        if (std::size_t(range.second - range.first) != j - i)
            return false;
        i = j;
    }
    return true;
}

// The planar union of a group whose volumes only touch; throws NotPlanar where it cannot be made.
// Whole: every plane that holds triangles of two volumes is triangulated anew, else only the
// triangles there that share area with another.
std::vector<Triangle> unitePlanar(const Work& w, const std::vector<unsigned int>& members,
                                  const std::vector<std::pair<TriangleRef, TriangleRef>>& slanted, bool whole,
                                  const Poller& poller, float from, float to, std::size_t groupTriangles)
{
    // Triangles that touch others off the axis planes, joined into one plane with each they
    // touch: each such plane is made anew from those triangles alone.
    std::unordered_map<std::uint64_t, unsigned int> slot;
    std::vector<TriangleRef> slantedTriangles;
    auto slotOf = [&](const TriangleRef& r) {
        const auto found = slot.emplace(std::uint64_t(r.volume) << 32 | r.triangle, unsigned(slantedTriangles.size()));
        if (found.second)
            slantedTriangles.push_back(r);
        return found.first->second;
    };
    std::vector<std::pair<unsigned int, unsigned int>> joins;
    joins.reserve(slanted.size());
    for (const auto& [x, y] : slanted)
        joins.emplace_back(slotOf(x), slotOf(y));
    Sets slantedSets(slantedTriangles.size());
    for (const auto& [x, y] : joins)
        slantedSets.join(x, y);
    std::unordered_map<unsigned int, std::vector<Triangle>> slantedPlanes;
    // How far the corners of those planes may lie from them: the volume may change by as much.
    double largest = 0;
    for (unsigned int v : members) {
        for (int a = 0; a < 3; ++a)
            largest =
                std::max({largest, std::abs(double(w.volumeBox[v].low[a])), std::abs(double(w.volumeBox[v].high[a]))});
    }
    double slantedArea = 0;

    // Triangles by the plane along an axis they lie in; the planes where two volumes or more have
    // triangles are made anew.
    struct Plane
    {
        std::vector<Triangle> triangles;
        unsigned int firstVolume = 0;
        bool shared = false;
    };
    std::unordered_map<std::uint64_t, Plane> planes;
    std::vector<Triangle> out;
    out.reserve(groupTriangles);
    std::size_t count = 0;
    for (unsigned int v : members) {
        for (std::size_t i = 0; i < w.volumes[v].size(); ++i) {
            const Triangle& t = w.volumes[v][i];
            poller.poll(++count);
            if (!slot.empty()) {
                const auto found = slot.find(std::uint64_t(v) << 32 | i);
                if (found != slot.end()) {
                    slantedPlanes[slantedSets.root(found->second)].push_back(t);
                    const float* c[3] = {w.at(t[0]), w.at(t[1]), w.at(t[2])};
                    const double u[3] = {double(c[1][0]) - c[0][0], double(c[1][1]) - c[0][1],
                                         double(c[1][2]) - c[0][2]};
                    const double e[3] = {double(c[2][0]) - c[0][0], double(c[2][1]) - c[0][1],
                                         double(c[2][2]) - c[0][2]};
                    const double n[3] = {u[1] * e[2] - u[2] * e[1], u[2] * e[0] - u[0] * e[2],
                                         u[0] * e[1] - u[1] * e[0]};
                    slantedArea += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                    continue;
                }
            }
            const int axis = axisOf(w, t);
            if (axis < 0) {
                out.push_back(t);
                continue;
            }
            std::uint32_t bits;
            const float value = w.at(t[0])[axis] == 0.0f ? 0.0f : w.at(t[0])[axis];
            std::memcpy(&bits, &value, 4);
            Plane& plane = planes[std::uint64_t(axis) << 32 | bits];
            if (plane.triangles.empty())
                plane.firstVolume = v;
            else if (plane.firstVolume != v)
                plane.shared = true;
            plane.triangles.push_back(t);
        }
    }
    std::size_t done = 0;
    std::vector<std::pair<unsigned int, Box>> boxes;
    std::vector<Triangle> touched;
    for (auto& [key, plane] : planes) {
        std::vector<Triangle>* made = &plane.triangles;
        if (plane.shared && !whole) {
            // Only the triangles that share area with another are triangulated anew; the rest
            // keep their shape. Where that leaves a corner of one on the edge of another, the
            // result is not closed and the whole planes are made anew.
            const int axis = int(key >> 32);
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // Buckets by the low corner, a cell as wide as the widest triangle: whatever meets a
            // triangle starts in a cell from one below its low corner to the one of its high one.
            // (A sweep along one axis would scan whole rows of a plane tiled by many bodies.)
            boxes.clear();
            float cell = 0;
            for (unsigned int t = 0; t < plane.triangles.size(); ++t) {
                boxes.emplace_back(t, w.boxOf(plane.triangles[t]));
                const Box& b = boxes.back().second;
                cell = std::max({cell, b.high[u] - b.low[u], b.high[v] - b.low[v]});
            }
            const double inverse = cell > 0 ? 1.0 / double(cell) : 1.0;
            auto cellOf = [inverse](float x) { return std::int64_t(std::floor(double(x) * inverse)); };
            std::unordered_map<std::uint64_t, std::vector<unsigned int>> buckets;
            auto bucketKey = [](std::int64_t a, std::int64_t b) {
                return std::uint64_t(a) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(b);
            };
            for (const auto& [t, b] : boxes)
                buckets[bucketKey(cellOf(b.low[u]), cellOf(b.low[v]))].push_back(t);
            std::vector<char> meets(plane.triangles.size(), 0);
            for (const auto& [s, b] : boxes) {
                for (std::int64_t cu = cellOf(b.low[u]) - 1; cu <= cellOf(b.high[u]); ++cu) {
                    for (std::int64_t cv = cellOf(b.low[v]) - 1; cv <= cellOf(b.high[v]); ++cv) {
                        const auto found = buckets.find(bucketKey(cu, cv));
                        if (found == buckets.end())
                            continue;
                        for (unsigned int t : found->second) {
                            if (t <= s || !b.meets(boxes[t].second) || (meets[s] && meets[t]))
                                continue;
                            poller.poll(++count);
                            Point2 pa[3], pb[3];
                            for (int k = 0; k < 3; ++k) {
                                pa[k] = project(w.at(plane.triangles[s][k]), axis);
                                pb[k] = project(w.at(plane.triangles[t][k]), axis);
                            }
                            if (interiorsMeet(pa, pb))
                                meets[s] = meets[t] = 1;
                        }
                    }
                }
            }
            touched.clear();
            for (unsigned int t = 0; t < plane.triangles.size(); ++t)
                (meets[t] ? touched : out).push_back(plane.triangles[t]);
            made = &touched;
        }
        if (!plane.shared || made->empty()) {
            out.insert(out.end(), made->begin(), made->end());
        } else {
            unitePlaneOrRefuse(w, int(key >> 32), *made, out, poller);
        }
        done += plane.triangles.size();
        poller.report(from + (to - from) * float(done) / float(std::max<std::size_t>(groupTriangles, 1)));
    }
    std::size_t sinceReport = 0;
    for (auto& [root, triangles] : slantedPlanes) {
        (void)root;
        // Seen along the axis the first one's normal leans on most: the others lie in its plane
        // within rounding.
        const float* c[3] = {w.at(triangles[0][0]), w.at(triangles[0][1]), w.at(triangles[0][2])};
        const double u[3] = {double(c[1][0]) - c[0][0], double(c[1][1]) - c[0][1], double(c[1][2]) - c[0][2]};
        const double e[3] = {double(c[2][0]) - c[0][0], double(c[2][1]) - c[0][1], double(c[2][2]) - c[0][2]};
        const double n[3] = {u[1] * e[2] - u[2] * e[1], u[2] * e[0] - u[0] * e[2], u[0] * e[1] - u[1] * e[0]};
        unitePlaneOrRefuse(w, mainAxis(n), triangles, out, poller);
        done += triangles.size();
        sinceReport += triangles.size();
        if (sinceReport >= 4096) {
            sinceReport = 0;
            poller.report(from + (to - from) * float(done) / float(std::max<std::size_t>(groupTriangles, 1)));
        }
    }
    if (!closedUp(out))
        throw NotPlanar();
    // The union of volumes that only touch holds the sum of their volumes.
    const float* origin = w.volumeBox[members.front()].low;
    double expected = 0, got = 0, scale = 0;
    for (unsigned int v : members)
        expected += w.volumeOf[v];
    for (const Triangle& t : out)
        got += signedVolume(w.at(t[0]), w.at(t[1]), w.at(t[2]), origin);
    for (unsigned int v : members)
        scale += std::abs(w.volumeOf[v]);
    // Planes made anew off the axes lie flat only within their corners' rounding.
    const double leeway = 1e-6 * scale + slantedArea * kRounding * largest;
    if (!(std::abs(got - expected) <= leeway))
        throw NotPlanar();
    return out;
}

// The union through CGAL's corefinement, one volume after another along their contacts; the
// volumes it takes in are listed in `united`.
bool uniteCorefined(const Work& w, const std::vector<unsigned int>& members, const Contacts& contacts,
                    TevkTouchingUnion::Output& out, std::unordered_map<PositionKey, unsigned int, PositionHash>& known,
                    std::size_t pointCount, TevkTouchingUnion::Group& group, const Poller& poller, float from, float to)
{
    std::vector<TevkVolumeUnion::Surface> surfaces(members.size());
    std::unordered_map<unsigned int, unsigned int> memberOf;
    for (std::size_t i = 0; i < members.size(); ++i)
        memberOf.emplace(members[i], unsigned(i));
    std::vector<std::vector<unsigned int>> neighbours(members.size());
    // A body of a million triangles takes a second or more to copy, and its union's points a good
    // part of one to take back: the group's share begins and ends with them.
    const float walkFrom = from + 0.03f * (to - from), walkTo = from + 0.97f * (to - from);
    std::size_t copied = 0, triangles = 0;
    for (unsigned int v : members)
        triangles += w.volumes[v].size();
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::unordered_map<unsigned int, unsigned int> local;
        TevkVolumeUnion::Surface& s = surfaces[i];
        for (const Triangle& t : w.volumes[members[i]]) {
            ++copied;
            poller.keepAlive(copied, from + (walkFrom - from) * float(copied) / float(triangles));
            Triangle corners;
            for (int k = 0; k < 3; ++k) {
                const auto found = local.emplace(t[k], unsigned(s.points.size()));
                if (found.second)
                    s.points.push_back({double(w.at(t[k])[0]), double(w.at(t[k])[1]), double(w.at(t[k])[2])});
                corners[k] = found.first->second;
            }
            s.triangles.push_back(corners);
        }
        for (unsigned int n : contacts.neighbours[members[i]]) {
            const auto found = memberOf.find(n);
            if (found != memberOf.end())
                neighbours[i].push_back(found->second);
        }
    }
    // The walk starts at the volume lowest in x, then y, then z, and takes neighbours in that
    // order too: the result does not depend on the order the file lists the bodies in.
    std::vector<unsigned int> rank(members.size());
    std::iota(rank.begin(), rank.end(), 0u);
    std::sort(rank.begin(), rank.end(), [&](unsigned int x, unsigned int y) {
        const Box& a = w.volumeBox[members[x]];
        const Box& b = w.volumeBox[members[y]];
        return std::lexicographical_compare(a.low, a.low + 3, b.low, b.low + 3) ||
               (std::equal(a.low, a.low + 3, b.low) &&
                (std::lexicographical_compare(a.high, a.high + 3, b.high, b.high + 3) ||
                 (std::equal(a.high, a.high + 3, b.high) && members[x] < members[y])));
    });
    std::vector<unsigned int> position(members.size());
    for (std::size_t i = 0; i < rank.size(); ++i)
        position[rank[i]] = unsigned(i);
    for (auto& list : neighbours)
        std::sort(list.begin(), list.end(),
                  [&position](unsigned int x, unsigned int y) { return position[x] < position[y]; });

    TevkVolumeUnion::Surface united;
    std::vector<unsigned int> taken;
    const TevkVolumeUnion::Result result =
        TevkVolumeUnion::uniteAlong(surfaces, neighbours, rank.front(), united, taken, poller.isCanceled(),
                                    [&](float f) { poller.report(walkFrom + (walkTo - walkFrom) * f); });
    if (result == TevkVolumeUnion::Result::Canceled)
        throw Canceled();
    if (result != TevkVolumeUnion::Result::United || taken.size() < 2)
        return false;
    std::vector<unsigned int> number(united.points.size());
    for (std::size_t i = 0; i < united.points.size(); ++i) {
        poller.keepAlive(i + 1, walkTo + (to - walkTo) * float(i) / float(united.points.size()));
        const float p[3] = {float(united.points[i][0]), float(united.points[i][1]), float(united.points[i][2])};
        const auto found = known.emplace(keyOf(p), unsigned(pointCount + out.addedPoints.size()));
        if (found.second)
            out.addedPoints.push_back(united.points[i]);
        number[i] = found.first->second;
    }
    for (const Triangle& t : united.triangles) {
        const Triangle mapped = {number[t[0]], number[t[1]], number[t[2]]};
        // Points that round to one position leave a triangle without area: it claims no edge.
        if (mapped[0] == mapped[1] || mapped[1] == mapped[2] || mapped[0] == mapped[2])
            continue;
        group.triangles.push_back(mapped);
    }
    for (unsigned int i : taken)
        group.volumes.push_back(members[i]);
    std::sort(group.volumes.begin(), group.volumes.end());
    return true;
}

} // namespace

TevkTouchingUnion::Status TevkTouchingUnion::unite(const Input& in, Output& out, const Progress& progress,
                                                   const IsCanceled& isCanceled)
{
    out = Output();
    const Poller poller(isCanceled, progress);
    try {
        Work w;
        w.xyz = in.positions;
        // Equal positions as one point.
        std::unordered_map<PositionKey, unsigned int, PositionHash> known;
        std::vector<unsigned int> canonical(in.pointCount, 0xFFFFFFFFu);
        w.volumes.resize(in.volumes.size());
        // A body of a million triangles takes a good part of a second.
        std::size_t triangles = 0, welded = 0;
        for (const auto& volume : in.volumes)
            triangles += volume.size();
        for (std::size_t v = 0; v < in.volumes.size(); ++v) {
            poller.poll(v);
            w.volumes[v].reserve(in.volumes[v].size());
            for (const Triangle& t : in.volumes[v]) {
                ++welded;
                poller.keepAlive(welded, kWelded * float(welded) / float(triangles));
                Triangle c;
                for (int k = 0; k < 3; ++k) {
                    if (t[k] >= in.pointCount)
                        return Status::Done; // a shell over points that are not there: nothing to unite
                    unsigned int& id = canonical[t[k]];
                    if (id == 0xFFFFFFFFu)
                        id = known.emplace(keyOf(w.at(t[k])), t[k]).first->second;
                    c[k] = id;
                }
                // Corners that are one point by position only (a sliver of an unwelded soup):
                // the triangle's edges run back along each other and bound nothing, and a
                // plane's outline cannot hold an edge from a point to itself.
                if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2])
                    continue;
                w.volumes[v].push_back(c);
            }
        }
        w.volumeBox.resize(w.volumes.size());
        w.volumeOf.assign(w.volumes.size(), 0);
        for (std::size_t v = 0; v < w.volumes.size(); ++v) {
            if (w.volumes[v].empty())
                continue;
            Box box = w.boxOf(w.volumes[v].front());
            for (const Triangle& t : w.volumes[v])
                box.add(w.at(t[0])), box.add(w.at(t[1])), box.add(w.at(t[2]));
            w.volumeBox[v] = box;
            for (const Triangle& t : w.volumes[v])
                w.volumeOf[v] += signedVolume(w.at(t[0]), w.at(t[1]), w.at(t[2]), box.low);
        }

        const Contacts contacts = findContacts(w, poller);
        Sets sets(w.volumes.size());
        for (std::size_t v = 0; v < w.volumes.size(); ++v) {
            for (unsigned int n : contacts.neighbours[v])
                sets.join(unsigned(v), n);
        }
        std::vector<std::vector<unsigned int>> groups;
        std::vector<std::vector<std::pair<TriangleRef, TriangleRef>>> slantedOf; // per group
        {
            std::unordered_map<unsigned int, std::size_t> groupOf;
            for (std::size_t v = 0; v < w.volumes.size(); ++v) {
                const auto found = groupOf.emplace(sets.root(unsigned(v)), groups.size());
                if (found.second)
                    groups.emplace_back();
                groups[found.first->second].push_back(unsigned(v));
            }
            slantedOf.resize(groups.size());
            for (const auto& pair : contacts.slanted)
                slantedOf[groupOf.at(sets.root(pair.first.volume))].push_back(pair);
        }
        std::size_t total = 0;
        for (const auto& members : groups) {
            if (members.size() >= 2) {
                for (unsigned int v : members)
                    total += w.volumes[v].size();
            }
        }
        std::size_t done = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const std::vector<unsigned int>& members = groups[g];
            if (members.size() < 2)
                continue;
            ++out.groupsMet;
            if (!in.held.empty() && std::any_of(members.begin(), members.end(),
                                                [&in](unsigned int v) { return v < in.held.size() && in.held[v]; })) {
                out.notUnited += int(members.size());
                continue;
            }
            std::size_t size = 0;
            bool overlapping = false;
            for (unsigned int v : members) {
                size += w.volumes[v].size();
                overlapping = overlapping || contacts.overlapping[v];
            }
            const float from = kContacts + (1 - kContacts) * float(done) / float(total);
            const float to = kContacts + (1 - kContacts) * float(done + size) / float(total);
            done += size;
            Group group;
            if (!overlapping) {
                for (bool whole : {false, true}) {
                    try {
                        group.triangles = unitePlanar(w, members, slantedOf[g], whole, poller, from, to, size);
                        group.volumes = members;
                        break;
                    } catch (const NotPlanar&) {
                        group.triangles.clear();
                    }
                }
            }
            if (group.volumes.empty()) {
                ++out.corefined;
                if (!uniteCorefined(w, members, contacts, out, known, in.pointCount, group, poller, from, to)) {
                    out.notUnited += int(members.size());
                    continue;
                }
                out.notUnited += int(members.size() - group.volumes.size());
            }
            out.groups.push_back(std::move(group));
        }
        poller.report(1.0f);
    } catch (const Canceled&) {
        out = Output();
        return Status::Canceled;
    }
    return Status::Done;
}
