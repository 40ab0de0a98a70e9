#include "TevkLayerUnion.h"

#include "TevkDisjointSets.h"
#include "TevkOutlineMath.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory_resource>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

using namespace ClipperLib;

namespace {

using TevkLayerUnion::Box;
using TevkLayerUnion::boxOf;
using TevkLayerUnion::pathReaches;

// The products of boundsOneRegion stay within 64 bits up to this far from the origin.
constexpr cInt kFarUnits = cInt(1) << 29;

// boundsOneRegion, remembered per thread for small paths: the outlines of a support's shaft or of
// a model's upright walls come back the same to the unit layer after layer.
bool boundsOneRegionRemembered(const Path& path)
{
    constexpr std::size_t kMostRemembered = 64;
    if (path.size() > kMostRemembered)
        return TevkLayerUnion::boundsOneRegion(path);
    struct Remembered
    {
        Path path;
        bool bounds = false;
    };
    thread_local std::vector<Remembered> remembered(1024);
    std::uint64_t hash = 1469598103934665603ull;
    for (const IntPoint& p : path) {
        hash = (hash ^ std::uint64_t(p.X)) * 1099511628211ull;
        hash = (hash ^ std::uint64_t(p.Y)) * 1099511628211ull;
    }
    Remembered& slot = remembered[(hash ^ (hash >> 29)) % remembered.size()];
    if (slot.path != path) {
        slot.path = path;
        slot.bounds = TevkLayerUnion::boundsOneRegion(path);
    }
    return slot.bounds;
}

// Corners that repeat the one before, or lie within a unit of it in both directions, go, and so
// does the closing corner: they add nothing a printer can show, but a damaged mesh's walks are full
// of them, and Clipper's sweep slows down on every crossing their tiny edges make. A corner is
// compared with the last one kept, so a run of them moves the outline by a unit at most.
void dropRepeatedCorners(Path& path)
{
    const auto near = [](const IntPoint& a, const IntPoint& b) {
        return std::abs(a.X - b.X) <= 1 && std::abs(a.Y - b.Y) <= 1;
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (kept == 0 || !near(path[i], path[kept - 1]))
            path[kept++] = path[i];
    }
    while (kept > 1 && near(path[kept - 1], path[0]))
        --kept;
    path.resize(kept);
}

// What each path is to the union, as decided by what lies around it.
enum class Role : std::uint8_t
{
    Unite, // given to Clipper with the paths whose boxes meet its own
    Keep,  // stands free: kept as it is, counter-clockwise
    Drop,  // lies in covered solid, or in covered solid its own turn leaves covered: changes nothing
};

// With no edge of any other path in a path's box, the other paths wind the same number of times
// about every place of that box (W, read at its first corner). A path that bounds one region and
// turns s (+1 or -1) then lights its inside where W + s is not zero, and leaves the outside as the
// others light it. Where W is 0 it is all that lights its inside: kept. Where both W and W + s are
// not zero its inside is lit either way: dropped. Two such paths can hold no place in common (each
// would have the other's edges in its box), so the decisions hold together. Where looking at every
// pair of paths whose boxes meet would cost more than the union (small outlines crowding the box of
// a large one), everything is united.
std::vector<Role> rolesOf(const Paths& paths, const std::vector<Box>& boxes, const std::vector<std::size_t>& byMinX)
{
    std::size_t points = 0;
    for (const Path& path : paths)
        points += path.size();
    const std::size_t budget = 32 * points + 65536;
    std::vector<std::pair<std::size_t, std::size_t>> meeting;
    std::size_t work = 0;
    for (std::size_t u = 0; u < byMinX.size() && work <= budget; ++u) {
        const Box& a = boxes[byMinX[u]];
        for (std::size_t v = u + 1; v < byMinX.size() && boxes[byMinX[v]].minX <= a.maxX; ++v) {
            ++work;
            if (a.meets(boxes[byMinX[v]])) {
                meeting.emplace_back(byMinX[u], byMinX[v]);
                work += 2 * (paths[byMinX[u]].size() + paths[byMinX[v]].size());
            }
        }
    }
    std::vector<Role> roles(paths.size(), Role::Unite);
    if (work > budget)
        return roles;
    std::vector<bool> entered(paths.size(), false);
    for (const auto& [u, v] : meeting) {
        if (!entered[u] && pathReaches(paths[v], boxes[u]))
            entered[u] = true;
        if (!entered[v] && pathReaches(paths[u], boxes[v]))
            entered[v] = true;
    }
    std::vector<int> held(paths.size(), 0);
    for (const auto& [u, v] : meeting) {
        if (!entered[u])
            held[u] += TevkOutlineMath::windingAbout(paths[v], paths[u].front());
        if (!entered[v])
            held[v] += TevkOutlineMath::windingAbout(paths[u], paths[v].front());
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (entered[i] || !boundsOneRegionRemembered(paths[i]))
            continue;
        const int turn = Area(paths[i]) > 0.0 ? 1 : -1;
        if (held[i] == 0)
            roles[i] = Role::Keep;
        else if (held[i] + turn != 0)
            roles[i] = Role::Drop;
    }
    return roles;
}

// Clipper rounds the crossings it makes to whole units. Where two edges cross at a shallow angle (a
// sliver's edge along the wall it closes, the walls two bodies share as cut), the rounded crossing
// lies off both edges by up to half a unit, and the edges it joins can then cross an edge that runs
// within a unit of them: the union crosses itself, and a printer's even-odd fill leaves the doubled
// part dark. Such a union is made again with Clipper's strictly simple output, which splits its
// polygons where they meet themselves; that costs a look at every pair of corners of a polygon, so
// only a union found crossing pays it.
Paths unionOf(const Paths& group)
{
    Clipper clipper;
    clipper.AddPaths(group, ptSubject, true);
    Paths out;
    clipper.Execute(ctUnion, out, pftNonZero, pftNonZero);
    if (out.size() > 0 && !TevkLayerUnion::isSimple(out)) {
        Clipper strict;
        strict.StrictlySimple(true);
        strict.AddPaths(group, ptSubject, true);
        out.clear();
        strict.Execute(ctUnion, out, pftNonZero, pftNonZero);
    }
    return out;
}

// The exact sweep behind isSimple. Coordinates are sheared, x' = x * K + y with K above the
// height of the paths, which keeps the order of corners by x and then y and leaves no edge upright,
// and turns nothing over (the shear's determinant is K): every crossing, touch and turn is what it
// was. Sheared x reaches 2^58 within kFarUnits, so products are taken in 128 bits.
namespace sweep {

// Products are taken in 64 bits where a sweep's coordinates allow (most layers on a screen's grid),
// else in 128.
__extension__ typedef __int128 Wide128;

template <typename Wide> struct Point
{
    Wide x;
    cInt y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

template <typename Wide> struct Edge
{
    Point<Wide> a, b; // a before b along the sweep
    int rise = 0;     // +1 where the path runs from a to b: the winding above is one more than below
    int above = 0;    // the winding just above the edge
};

template <typename Wide> int sideOf(const Point<Wide>& o, const Point<Wide>& a, const Point<Wide>& p)
{
    const Wide v = (a.x - o.x) * Wide(p.y - o.y) - Wide(a.y - o.y) * (p.x - o.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// How two edges meet away from their ends. Edges that only touch (a corner on the other edge, or a
// corner in common) are left to the windings around them.
enum class Meeting
{
    Apart,
    Crossing,
    Along, // a stretch in common
};

template <typename Wide> Meeting meetingOf(const Edge<Wide>& e, const Edge<Wide>& f)
{
    const int d1 = sideOf(e.a, e.b, f.a), d2 = sideOf(e.a, e.b, f.b);
    if (d1 == 0 && d2 == 0)
        return std::max(e.a.x, f.a.x) < std::min(e.b.x, f.b.x) ? Meeting::Along : Meeting::Apart;
    const int d3 = sideOf(f.a, f.b, e.a), d4 = sideOf(f.a, f.b, e.b);
    return d1 * d2 < 0 && d3 * d4 < 0 ? Meeting::Crossing : Meeting::Apart;
}

// Orders the edges that the sweep holds, bottom to top, where the later of the two starts. Only
// edges that reach the sweep's place are compared, and until a crossing is found (which ends the
// sweep) their order there holds all along.
template <typename Wide> struct Below
{
    const std::vector<Edge<Wide>>* edges;
    bool* inCommon;
    bool operator()(std::size_t u, std::size_t v) const
    {
        if (u == v)
            return false;
        const Edge<Wide>& e = (*edges)[u];
        const Edge<Wide>& f = (*edges)[v];
        const bool eLater = f.a.x < e.a.x || (f.a.x == e.a.x && u > v);
        const Edge<Wide>& later = eLater ? e : f;
        const Edge<Wide>& other = eLater ? f : e;
        int side = other.a == later.a ? 0 : sideOf(other.a, other.b, later.a);
        if (side == 0)
            side = sideOf(other.a, other.b, later.b); // from the same point: by their slopes
        if (side == 0) {
            *inCommon = true; // one line from one point on: a stretch in common
            return u < v;
        }
        // The later one lies above the other where side > 0.
        return eLater ? side < 0 : side > 0;
    }
};

struct Segment
{
    IntPoint from, to;
};

enum class Outcome
{
    Simple,
    NotSimple,
    Along,   // edges along each other stopped the sweep
    TooMany, // the sweep held more edges than its array takes
};

// The edges the sweep holds, bottom to top, as a sorted array (Place: an index into it) or as a tree
// (Place: its node). An array that would hold more than `most` edges says so instead.
template <typename Wide> struct ArrayStatus
{
    using Place = std::size_t;
    std::vector<std::size_t>& held;
    Below<Wide> below;
    std::size_t most;

    bool insert(std::size_t edge, Place& place)
    {
        if (held.size() >= most)
            return false;
        const auto it = std::lower_bound(held.begin(), held.end(), edge, below);
        place = std::size_t(it - held.begin());
        held.insert(it, edge);
        return true;
    }
    void remember(std::size_t, Place) {}
    Place find(std::size_t edge) const { return std::size_t(std::find(held.begin(), held.end(), edge) - held.begin()); }
    void erase(Place place) { held.erase(held.begin() + std::ptrdiff_t(place)); }
    bool hasBelow(Place place) const { return place > 0; }
    bool hasAbove(Place place) const { return place + 1 < held.size(); }
    std::size_t edgeBelow(Place place) const { return held[place - 1]; }
    std::size_t edgeAbove(Place place) const { return held[place + 1]; }
    std::size_t edgeAt(Place place) const { return held[place]; }
    Place lower(Place place) const { return place - 1; }
    Place upper(Place place) const { return place + 1; }
};

template <typename Wide> struct TreeStatus
{
    using Tree = std::pmr::set<std::size_t, Below<Wide>>;
    using Place = typename Tree::iterator;
    Tree held;
    std::vector<Place>& where;

    bool insert(std::size_t edge, Place& place)
    {
        place = held.insert(edge).first;
        return true;
    }
    void remember(std::size_t edge, Place place) { where[edge] = place; }
    Place find(std::size_t edge) const { return where[edge]; }
    void erase(Place place) { held.erase(place); }
    bool hasBelow(Place place) const { return place != held.begin(); }
    bool hasAbove(Place place) const { return std::next(place) != held.end(); }
    std::size_t edgeBelow(Place place) const { return *std::prev(place); }
    std::size_t edgeAbove(Place place) const { return *std::next(place); }
    std::size_t edgeAt(Place place) const { return *place; }
    Place lower(Place place) const { return std::prev(place); }
    Place upper(Place place) const { return std::next(place); }
};

// The sweep itself, over edges ordered by where they start (byStart) and end (byEnd).
//
// The winding just above an edge is kept with the edge and read by the next edge put in above it.
// It holds as long as the face above the edge stays the same, which it does except where a corner
// lies on the edge: a hole whose corner sits on its border splits the face there. So at every
// corner the windings of all the edges through it, those that start there and those that pass
// through it, are worked out again, bottom to top from the edge below them.
template <typename Wide, typename Status>
Outcome sweepWith(Status& status, std::vector<Edge<Wide>>& edges, const std::vector<std::size_t>& byStart,
                  const std::vector<std::size_t>& byEnd, const bool& inCommon)
{
    const std::size_t n = edges.size();
    const auto windingHolds = [](int w) { return w == 0 || w == 1; };
    std::size_t s = 0, e = 0;
    while (e < n) {
        // The next corner along the sweep; every corner has its own sheared x.
        const bool starting = s < n && edges[byStart[s]].a.x <= edges[byEnd[e]].b.x;
        const Point<Wide> corner = starting ? edges[byStart[s]].a : edges[byEnd[e]].b;
        const Wide at = corner.x;
        // Whether an edge of the sweep runs through the corner (not from it, not to it).
        const auto passes = [&](std::size_t k) {
            return edges[k].a.x < at && at < edges[k].b.x && sideOf(edges[k].a, edges[k].b, corner) == 0;
        };
        const auto atCorner = [&](std::size_t k) { return edges[k].a == corner || passes(k); };
        std::size_t through = n; // an edge through the corner, found beside one that ends there
        for (; e < n && edges[byEnd[e]].b.x == at; ++e) {
            const auto place = status.find(byEnd[e]);
            if (status.hasBelow(place) && status.hasAbove(place)) {
                const Meeting meeting = meetingOf(edges[status.edgeBelow(place)], edges[status.edgeAbove(place)]);
                if (meeting != Meeting::Apart)
                    return meeting == Meeting::Along ? Outcome::Along : Outcome::NotSimple;
            }
            if (status.hasBelow(place) && passes(status.edgeBelow(place)))
                through = status.edgeBelow(place);
            else if (status.hasAbove(place) && passes(status.edgeAbove(place)))
                through = status.edgeAbove(place);
            status.erase(place);
        }
        bool started = false;
        typename Status::Place place{};
        for (; s < n && edges[byStart[s]].a.x == at; ++s) {
            if (!status.insert(byStart[s], place))
                return Outcome::TooMany;
            if (inCommon)
                return Outcome::Along;
            const Edge<Wide>& edge = edges[byStart[s]];
            if (status.hasBelow(place)) {
                const Meeting meeting = meetingOf(edges[status.edgeBelow(place)], edge);
                if (meeting != Meeting::Apart)
                    return meeting == Meeting::Along ? Outcome::Along : Outcome::NotSimple;
            }
            if (status.hasAbove(place)) {
                const Meeting meeting = meetingOf(edge, edges[status.edgeAbove(place)]);
                if (meeting != Meeting::Apart)
                    return meeting == Meeting::Along ? Outcome::Along : Outcome::NotSimple;
            }
            status.remember(byStart[s], place);
            started = true;
        }
        if (!started) {
            if (through == n)
                continue;
            place = status.find(through);
        }
        // The edges at the corner lie next to each other: from the lowest of them up, each place is
        // lit once or not at all. A crossing through the corner, a path inside one turning the same
        // way, or a hole outside its border shows here.
        while (status.hasBelow(place) && atCorner(status.edgeBelow(place)))
            place = status.lower(place);
        int below = status.hasBelow(place) ? edges[status.edgeBelow(place)].above : 0;
        for (;;) {
            Edge<Wide>& edge = edges[status.edgeAt(place)];
            edge.above = below + edge.rise;
            if (!windingHolds(below) || !windingHolds(edge.above)) {
                // Unless an edge from this corner runs along this one: their sum counts.
                const auto alongThis = [&](std::size_t k) {
                    return edges[k].a == edge.a && sideOf(edge.a, edge.b, edges[k].b) == 0;
                };
                const bool along = (status.hasBelow(place) && alongThis(status.edgeBelow(place))) ||
                                   (status.hasAbove(place) && alongThis(status.edgeAbove(place)));
                return along ? Outcome::Along : Outcome::NotSimple;
            }
            below = edge.above;
            if (!status.hasAbove(place) || !atCorner(status.edgeAbove(place)))
                break;
            place = status.upper(place);
        }
    }
    return Outcome::Simple;
}

template <typename Wide> Outcome runIn(const std::vector<Segment>& segments, cInt minX, cInt minY, cInt maxY)
{
    const Wide shear = Wide(maxY - minY) + 1;
    const auto sheared = [&](const IntPoint& p) {
        return Point<Wide>{Wide(p.X - minX) * shear + (p.Y - minY), p.Y - minY};
    };
    thread_local std::vector<Edge<Wide>> edges;
    edges.clear();
    for (const Segment& segment : segments) {
        const Point<Wide> a = sheared(segment.from), b = sheared(segment.to);
        edges.push_back(a.x < b.x ? Edge<Wide>{a, b, 1, 0} : Edge<Wide>{b, a, -1, 0});
    }
    const std::size_t n = edges.size();
    // Sorted with their places along the sweep beside them: most comparisons then read no edge.
    thread_local std::vector<std::pair<Wide, std::size_t>> starts, ends;
    starts.resize(n);
    ends.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        starts[i] = {edges[i].a.x, i};
        ends[i] = {edges[i].b.x, i};
    }
    // Edges from one corner go in bottom to top, so that each finds the edge below it in place.
    std::sort(starts.begin(), starts.end(), [](const auto& p, const auto& q) {
        if (p.first != q.first)
            return p.first < q.first;
        const int side = sideOf(edges[p.second].a, edges[p.second].b, edges[q.second].b);
        return side != 0 ? side > 0 : p.second < q.second;
    });
    std::sort(ends.begin(), ends.end());
    thread_local std::vector<std::size_t> byStart, byEnd;
    byStart.resize(n);
    byEnd.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        byStart[i] = starts[i].second;
        byEnd[i] = ends[i].second;
    }

    bool inCommon = false;
    const Below<Wide> below{&edges, &inCommon};
    // Most sweeps hold a few dozen edges at a time: a sorted array serves them without a node per
    // edge. One that comes to hold many goes again with a tree, which keeps to n log n.
    constexpr std::size_t kMostInArray = 512;
    thread_local std::vector<std::size_t> array;
    array.clear();
    ArrayStatus<Wide> inArray{array, below, kMostInArray};
    const Outcome outcome = sweepWith(inArray, edges, byStart, byEnd, inCommon);
    if (outcome != Outcome::TooMany)
        return outcome;
    for (Edge<Wide>& edge : edges)
        edge.above = 0;
    inCommon = false;
    thread_local std::pmr::unsynchronized_pool_resource pool;
    thread_local std::vector<typename TreeStatus<Wide>::Place> where;
    where.resize(n);
    TreeStatus<Wide> inTree{typename TreeStatus<Wide>::Tree(below, &pool), where};
    return sweepWith(inTree, edges, byStart, byEnd, inCommon);
}

Outcome run(const std::vector<Segment>& segments)
{
    if (segments.empty())
        return Outcome::Simple;
    cInt minX = segments[0].from.X, maxX = minX, minY = segments[0].from.Y, maxY = minY;
    for (const Segment& segment : segments) {
        for (const IntPoint& p : {segment.from, segment.to}) {
            minX = std::min(minX, p.X);
            maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y);
            maxY = std::max(maxY, p.Y);
        }
    }
    // Sheared x below 2^40 and heights below 2^21 keep every product below 2^61.
    const Wide128 height = Wide128(maxY - minY) + 1;
    if (height < (Wide128(1) << 21) && (Wide128(maxX - minX) + 1) * height < (Wide128(1) << 40))
        return runIn<std::int64_t>(segments, minX, minY, maxY);
    return runIn<Wide128>(segments, minX, minY, maxY);
}

// The line a segment lies on: its direction reduced and pointing +x or +y, and its offset along the
// normal. Two segments lie on one line when these are equal.
struct Line
{
    cInt ux, uy, offset;
    bool operator==(const Line& o) const { return ux == o.ux && uy == o.uy && offset == o.offset; }
};

Line lineOf(const Segment& segment, int* way = nullptr)
{
    cInt ux = segment.to.X - segment.from.X, uy = segment.to.Y - segment.from.Y;
    // Their greatest common divisor, by shifts (most directions on a grid are a few units long).
    std::uint64_t a = std::uint64_t(std::abs(ux)), b = std::uint64_t(std::abs(uy));
    if (a == 0 || b == 0) {
        a |= b;
    } else {
        const int shift = __builtin_ctzll(a | b);
        a >>= __builtin_ctzll(a);
        do {
            b >>= __builtin_ctzll(b);
            if (a > b)
                std::swap(a, b);
            b -= a;
        } while (b != 0);
        a <<= shift;
    }
    ux /= cInt(a);
    uy /= cInt(a);
    int w = 1;
    if (ux < 0 || (ux == 0 && uy < 0)) {
        ux = -ux;
        uy = -uy;
        w = -1;
    }
    if (way)
        *way = w;
    return {ux, uy, ux * segment.from.Y - uy * segment.from.X};
}

// Marks the segments whose line holds another segment that may overlap them (`shared`, one flag per
// segment); false where none does. Open addressing on the lines, kept per thread; each line keeps
// the stretch its segments span so far, and a segment that enters it (more than at an end) marks
// the line. Segments apart on one line (the level edges of one row of a grid) are left unmarked
// where they come in order.
bool markSharedLines(const std::vector<Segment>& segments, std::vector<char>& shared)
{
    struct Slot
    {
        Line line;
        cInt from, to;        // the stretch along the line its segments span
        std::size_t used = 0; // 0 free
        bool shared = false;
    };
    thread_local std::vector<Slot> table;
    thread_local std::vector<std::size_t> tableOf;
    std::size_t size = 16;
    while (size < 2 * segments.size())
        size *= 2;
    const std::size_t mask = size - 1;
    table.assign(size, Slot{});
    tableOf.resize(segments.size());
    bool any = false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Line line = lineOf(segments[i]);
        const cInt a = line.ux * segments[i].from.X + line.uy * segments[i].from.Y;
        const cInt b = line.ux * segments[i].to.X + line.uy * segments[i].to.Y;
        const cInt from = std::min(a, b), to = std::max(a, b);
        std::uint64_t hash = std::uint64_t(line.ux) * 0x9E3779B97F4A7C15ULL;
        hash = (hash ^ std::uint64_t(line.uy)) * 0xC2B2AE3D27D4EB4FULL;
        hash = (hash ^ std::uint64_t(line.offset)) * 0x9E3779B97F4A7C15ULL;
        for (std::size_t k = std::size_t(hash >> 32) & mask;; k = (k + 1) & mask) {
            Slot& slot = table[k];
            if (slot.used == 0) {
                slot = Slot{line, from, to, 1, false};
                tableOf[i] = k;
                break;
            }
            if (slot.line == line) {
                if (from < slot.to && slot.from < to) {
                    slot.shared = true;
                    any = true;
                }
                slot.from = std::min(slot.from, from);
                slot.to = std::max(slot.to, to);
                ++slot.used;
                tableOf[i] = k;
                break;
            }
        }
    }
    shared.resize(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i)
        shared[i] = table[tableOf[i]].shared;
    return any;
}

// Sums the segments that lie on one line, piece by piece, into segments that do not overlap: a
// piece run both ways cancels out. False where a piece is run twice the same way (lit twice beside
// it, or not lit where it should be). `shared` marks the segments that share their line (a segment
// alone on its line stays as it is).
bool summedOnLines(std::vector<Segment>& segments, const std::vector<char>& shared)
{
    struct OnLine
    {
        Line line;
        cInt at; // the place along the line
        IntPoint point;
        int step; // what the count along the line changes by here
    };
    thread_local std::vector<OnLine> ends;
    ends.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment segment = segments[i];
        if (!shared[i]) {
            segments[kept++] = segment;
            continue;
        }
        int way = 1;
        const Line line = lineOf(segment, &way);
        const cInt from = line.ux * segment.from.X + line.uy * segment.from.Y;
        const cInt to = line.ux * segment.to.X + line.uy * segment.to.Y;
        ends.push_back({line, from, segment.from, from < to ? way : -way});
        ends.push_back({line, to, segment.to, from < to ? -way : way});
    }
    segments.resize(kept);
    std::sort(ends.begin(), ends.end(), [](const OnLine& a, const OnLine& b) {
        return std::tie(a.line.ux, a.line.uy, a.line.offset, a.at) <
               std::tie(b.line.ux, b.line.uy, b.line.offset, b.at);
    });
    int count = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        count += ends[i].step;
        const bool sameLine = i + 1 < ends.size() && ends[i + 1].line == ends[i].line;
        if (!sameLine || ends[i + 1].at == ends[i].at || count == 0)
            continue;
        if (count > 1 || count < -1)
            return false;
        // Run along the line's direction where the count is +1, against it where it is -1.
        if (count > 0)
            segments.push_back({ends[i].point, ends[i + 1].point});
        else
            segments.push_back({ends[i + 1].point, ends[i].point});
    }
    return true;
}

} // namespace sweep

} // namespace

namespace TevkLayerUnion {

Box boxOf(const Path& path, cInt margin)
{
    Box box{path.front().X, path.front().Y, path.front().X, path.front().Y};
    for (const IntPoint& p : path)
        box.include(Box{p.X, p.Y, p.X, p.Y});
    return Box{box.minX - margin, box.minY - margin, box.maxX + margin, box.maxY + margin};
}

Box boxOf(const Paths& paths)
{
    const auto first = std::find_if(paths.begin(), paths.end(), [](const Path& path) { return !path.empty(); });
    Box box = boxOf(*first);
    for (auto it = first; it != paths.end(); ++it) {
        if (!it->empty())
            box.include(boxOf(*it));
    }
    return box;
}

bool pathReaches(const Path& path, const Box& box)
{
    for (std::size_t i = 0, n = path.size(); i < n; ++i) {
        const IntPoint& a = path[i];
        const IntPoint& b = path[i + 1 < n ? i + 1 : 0];
        if (std::min(a.X, b.X) <= box.maxX && box.minX <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= box.maxY &&
            box.minY <= std::max(a.Y, b.Y))
            return true;
    }
    return false;
}

Paths unite(Paths paths)
{
    for (Path& path : paths)
        dropRepeatedCorners(path);
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const Path& path) { return path.size() < 3; }),
                paths.end());
    if (paths.empty())
        return {};
    std::vector<Box> boxes(paths.size());
    std::vector<std::size_t> byMinX(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        boxes[i] = boxOf(paths[i]);
        byMinX[i] = i;
    }
    std::sort(byMinX.begin(), byMinX.end(),
              [&boxes](std::size_t a, std::size_t b) { return boxes[a].minX < boxes[b].minX; });
    const std::vector<Role> roles = rolesOf(paths, boxes, byMinX);

    // The paths to unite, in groups of boxes that meet, found by a sweep along x.
    TevkDisjointSets<std::size_t> groups(paths.size());
    std::vector<std::size_t> open; // of the paths swept so far, those whose boxes reach the sweep
    for (std::size_t i : byMinX) {
        if (roles[i] != Role::Unite)
            continue;
        const Box& box = boxes[i];
        std::size_t kept = 0;
        for (std::size_t o : open) {
            if (boxes[o].maxX < box.minX)
                continue;
            open[kept++] = o;
            if (boxes[o].minY <= box.maxY && box.minY <= boxes[o].maxY)
                groups.unite(o, i);
        }
        open.resize(kept);
        open.push_back(i);
    }

    Paths result;
    std::vector<Paths> members(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (roles[i] == Role::Unite)
            members[groups.find(i)].push_back(std::move(paths[i]));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (roles[i] == Role::Keep) {
            if (Area(paths[i]) < 0.0)
                ReversePath(paths[i]);
            result.push_back(std::move(paths[i]));
        } else if (!members[i].empty()) {
            for (Path& path : unionOf(members[i]))
                result.push_back(std::move(path));
        }
    }
    return result;
}

bool isSimple(const Paths& paths)
{
    thread_local std::vector<sweep::Segment> segments;
    segments.clear();
    for (const Path& path : paths) {
        for (std::size_t i = 0, n = path.size(); i < n; ++i) {
            const IntPoint& from = path[i];
            const IntPoint& to = path[i + 1 < n ? i + 1 : 0];
            if (std::abs(from.X) > kFarUnits || std::abs(from.Y) > kFarUnits)
                return false;
            if (!(from == to)) // a corner repeated: no edge
                segments.push_back({from, to});
        }
    }
    // Edges along each other (two parts on one wall, a slit of no width, a spike of no area) light by
    // their sum, and a crossing with a stretch that cancels out is none: where edges share a line,
    // they are summed on it before the sweep. A layer rounded as a whole has many such (edges led
    // through one cell run along each other), most have none and are swept as they are.
    thread_local std::vector<char> shared;
    if (!sweep::markSharedLines(segments, shared))
        return sweep::run(segments) == sweep::Outcome::Simple;
    thread_local std::vector<sweep::Segment> summed;
    summed = segments;
    if (sweep::summedOnLines(summed, shared) && sweep::run(summed) == sweep::Outcome::Simple)
        return true;
    // As they are, for what the sum takes as run twice the same way.
    return sweep::run(segments) == sweep::Outcome::Simple;
}

bool boundsOneRegion(const Path& path)
{
    constexpr std::size_t kMostPoints = 4096;
    if (path.size() > kMostPoints + 1)
        return false;
    thread_local std::vector<IntPoint> points;
    points.clear();
    for (const IntPoint& p : path) {
        if (points.empty() || !(p == points.back()))
            points.push_back(p);
    }
    while (points.size() > 1 && points.back() == points.front())
        points.pop_back();
    const std::size_t m = points.size();
    if (m < 3 || m > kMostPoints)
        return false;
    for (const IntPoint& p : points) {
        if (std::abs(p.X) > kFarUnits || std::abs(p.Y) > kFarUnits)
            return false;
    }
    const auto cross = [](const IntPoint& o, const IntPoint& a, const IntPoint& b) {
        const cInt v = (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    const auto within = [](const IntPoint& a, const IntPoint& b, const IntPoint& p) {
        return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
               p.Y <= std::max(a.Y, b.Y);
    };
    for (std::size_t i = 0; i < m; ++i) {
        const IntPoint& a = points[i];
        const IntPoint& b = points[(i + 1) % m];
        // The next edge must not fold back along this one (a spike).
        const IntPoint& c = points[(i + 2) % m];
        if (cross(a, b, c) == 0 && (b.X - a.X) * (c.X - b.X) + (b.Y - a.Y) * (c.Y - b.Y) < 0)
            return false;
    }
    // Only edges whose heights overlap can meet: by their lower ends.
    thread_local std::vector<std::size_t> byLow;
    byLow.resize(m);
    for (std::size_t i = 0; i < m; ++i)
        byLow[i] = i;
    const auto low = [](std::size_t i) { return std::min(points[i].Y, points[(i + 1) % points.size()].Y); };
    const auto high = [](std::size_t i) { return std::max(points[i].Y, points[(i + 1) % points.size()].Y); };
    std::sort(byLow.begin(), byLow.end(), [&low](std::size_t u, std::size_t v) { return low(u) < low(v); });
    for (std::size_t u = 0; u < m; ++u) {
        const std::size_t i = byLow[u];
        const IntPoint& a = points[i];
        const IntPoint& b = points[(i + 1) % m];
        const cInt top = high(i);
        for (std::size_t v = u + 1; v < m && low(byLow[v]) <= top; ++v) {
            const std::size_t j = byLow[v];
            if ((i + 1) % m == j || (j + 1) % m == i)
                continue; // edges in turn meet at their corner, and the spike test saw them fold
            const IntPoint& p = points[j];
            const IntPoint& q = points[(j + 1) % m];
            const int d1 = cross(a, b, p), d2 = cross(a, b, q), d3 = cross(p, q, a), d4 = cross(p, q, b);
            if (d1 * d2 < 0 && d3 * d4 < 0)
                return false;
            if ((d1 == 0 && within(a, b, p)) || (d2 == 0 && within(a, b, q)) || (d3 == 0 && within(p, q, a)) ||
                (d4 == 0 && within(p, q, b)))
                return false;
        }
    }
    return true;
}

} // namespace TevkLayerUnion
