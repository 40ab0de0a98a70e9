#include "TevkSliceCutter.h"

#include "TevkDisjointSets.h"
#include "TevkLayerPlan.h"
#include "TevkOutlineMath.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>
#include <tuple>

namespace {

constexpr quint32 kNone = 0xFFFFFFFFu;

// Copies of one edge closer than this are one seam, never the two sides of a slit: files that round
// each face's corners on their own put them micrometres apart, and the crossings of the copies are
// one point of the outline.
constexpr float kSeamMm = 0.02f;

// Below this many half-edges a mesh is cut on the calling thread: starting threads would cost
// more than they save (support parts have a few hundred).
constexpr std::size_t kParallelHalfEdges = 60000;

// The last slab whose start is <= z (slab 0 when z lies below the first start), searched from
// the estimate trunc(z - first start).
std::size_t slabAtOrBelow(const std::vector<double>& starts, double z)
{
    const std::size_t last = starts.size() - 1;
    const double offset = z - starts.front();
    std::size_t s = offset <= 0.0 ? 0 : std::min<std::size_t>(last, std::size_t(offset));
    while (s < last && starts[s + 1] <= z)
        ++s;
    while (s > 0 && starts[s] > z)
        --s;
    return s;
}

// The last slab whose start is < z; z lies above the first start.
std::size_t slabBelow(const std::vector<double>& starts, double z)
{
    const std::size_t last = starts.size() - 1;
    const double offset = z - starts.front();
    std::size_t s = offset <= 0.0 ? 0 : std::min<std::size_t>(last, std::size_t(offset));
    while (s < last && starts[s + 1] < z)
        ++s;
    while (s > 0 && starts[s] >= z)
        --s;
    return s;
}

// Reads one mesh without trusting its links: a link or vertex index out of range counts as
// missing, so a damaged half-edge array ends a walk instead of reading past an array.
struct MeshView
{
    const HalfEdge* he;
    quint32 count;
    const QVector3D* v;
    quint32 vertexCount;

    quint32 next(quint32 h) const { return h < count ? he[h].next : kNone; }
    quint32 twin(quint32 h) const { return h < count ? he[h].twin : kNone; }
    // The end vertex of h, or null.
    const QVector3D* end(quint32 h) const
    {
        return h < count && he[h].vertex < vertexCount ? &v[he[h].vertex] : nullptr;
    }
    // The start vertex of h (the end of next(next(h))), or null.
    const QVector3D* origin(quint32 h) const
    {
        const quint32 n = next(h);
        return end(n < count ? he[n].next : kNone);
    }
    // The heights of h's lower and upper end; false for a horizontal or broken half-edge.
    bool span(quint32 h, double& low, double& high) const
    {
        const QVector3D* a = origin(h);
        const QVector3D* b = end(h);
        if (!a || !b || a->z() == b->z())
            return false;
        low = std::min(a->z(), b->z());
        high = std::max(a->z(), b->z());
        return true;
    }
};

// The crossing of the edge between p and q with the plane at height hf, in single precision as the
// mesh is stored. A property of the edge: worked out from its lower end (by height, then x, then y),
// whichever triangle asks and in whichever order it names the ends, so both half-edges of an edge
// and the edges of two triangles that were never welded give one point, bit for bit.
QPointF crossing(const QVector3D& p, const QVector3D& q, float hf)
{
    const bool pFirst = std::make_tuple(p.z(), p.x(), p.y()) <= std::make_tuple(q.z(), q.x(), q.y());
    const QVector3D& lo = pFirst ? p : q;
    const QVector3D& hi = pFirst ? q : p;
    const float t = (hf - lo.z()) / (hi.z() - lo.z());
    return QPointF(lo.x() + t * (hi.x() - lo.x()), lo.y() + t * (hi.y() - lo.y()));
}

// How far p lies from the segment a-b.
double offSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0.0 ? std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

// Exactly the same point (QPointF's own == forgives a relative 1e-12).
bool samePoint(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// Within this of the wall between two crossings a point changes the outline by nothing a screen
// shows: it lies on the wall.
constexpr double kOnWallMm = 0.00025;

// Whether p lies on the straight wall from a to b: within a quarter of a micrometre of it, and the
// wall turning there by less than about half a degree (a facet of a rounded corner turns far more).
// Such a point is a crossing of a flat face's diagonal, no corner. It can fall within the tolerance
// of the wall's corner, and the corner is kept instead, so that the top and bottom layers of a thin
// wall, where the diagonals cross near the corners, are cut as its middle is.
bool onWall(const QPointF& p, const QPointF& a, const QPointF& b)
{
    constexpr double kStraightSine = 0.01;
    const QPointF u = p - a, v = b - p;
    const double turn = std::fabs(u.x() * v.y() - u.y() * v.x());
    return turn <= kStraightSine * std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y()) &&
           offSegment(p, a, b) <= kOnWallMm;
}

// Thins the crossings of one outline once it is whole. A point closer than the tolerance to the
// point kept before it in both x and y is dropped (a screen cannot show it, and the layer filter's
// work grows with every point). Which of two close points stays depends on where the thinning
// starts, so a closed outline is thinned from a start its points choose themselves, its lowest and
// then leftmost point: the same outline whatever crossing its walk began at, that is, in every
// order of the mesh's faces. That start is a corner of the outline's hull, so it is never a point a
// wall's corner would have to replace.
class Thinner
{
public:
    // `points`: every crossing in walk order. A closed outline comes back to its first point (a
    // repeat of it at the end is left out); an open one keeps both of its ends. The outline starts
    // at its first point kept and, closed, ends with that point again.
    void thin(const QPointF* points, int count, bool closed, double tolerance, QPolygonF& outline, float& lostMm,
              QVector<QPolygonF>& lostWalls)
    {
        outline.clear();
        lostMm = 0.0f;
        lostWalls.clear();
        // Crossings repeat where the plane runs through a vertex: every edge up from it crosses there.
        std::vector<QPointF>& loop = m_loop;
        loop.clear();
        for (int i = 0; i < count; ++i) {
            if (loop.empty() || !samePoint(points[i], loop.back()))
                loop.push_back(points[i]);
        }
        if (closed) {
            while (loop.size() > 1 && samePoint(loop.back(), loop.front()))
                loop.pop_back();
        }
        if (loop.empty())
            return;
        if (closed) {
            std::rotate(loop.begin(), loop.begin() + startOf(loop), loop.end());
            loop.push_back(loop.front());
        }
        const int last = int(loop.size()) - 1;
        const auto within = [tolerance](const QPointF& a, const QPointF& b) {
            return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
        };
        // The points kept, by index: every point between two of them is dropped.
        std::vector<int>& kept = m_kept;
        kept.assign(1, 0);
        for (int i = 1; i < last; ++i) {
            const QPointF& previous = loop[std::size_t(kept.back())];
            if (!within(loop[std::size_t(i)], previous))
                kept.push_back(i);
            else if (kept.back() + 1 == i && kept.size() > 1 &&
                     onWall(previous, loop[std::size_t(kept[kept.size() - 2])], loop[std::size_t(i)]))
                kept.back() = i;
        }
        // The last point stays: of a closed outline the first again, of an open one its end, where it
        // meets what the closing or the filter puts next to it. A point kept just before and within
        // the tolerance of it goes instead.
        if (last > 0) {
            while (kept.size() > 1 && within(loop[std::size_t(kept.back())], loop[std::size_t(last)]))
                kept.pop_back();
            kept.push_back(last);
        }
        outline.reserve(int(kept.size()));
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const QPointF& to = loop[std::size_t(kept[k])];
            if (k > 0 && kept[k] - kept[k - 1] > 1) {
                // The wall as cut where points were dropped, when it lay off the outline kept.
                const QPointF& from = loop[std::size_t(kept[k - 1])];
                double off = 0.0;
                for (int d = kept[k - 1] + 1; d < kept[k]; ++d)
                    off = std::max(off, offSegment(loop[std::size_t(d)], from, to));
                if (off > kOnWallMm) {
                    lostWalls.append(
                        QPolygonF(QVector<QPointF>(loop.begin() + kept[k - 1], loop.begin() + kept[k] + 1)));
                    lostMm = std::max(lostMm, float(off));
                }
            }
            outline.append(to);
        }
    }

private:
    // The lowest point of a closed loop, the leftmost of those; where the loop passes that point more
    // than once, the pass whose following points come first in the same order.
    static std::size_t startOf(const std::vector<QPointF>& loop)
    {
        const auto below = [](const QPointF& a, const QPointF& b) {
            return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
        };
        const std::size_t n = loop.size();
        std::size_t best = 0;
        for (std::size_t i = 1; i < n; ++i) {
            if (below(loop[i], loop[best])) {
                best = i;
            } else if (!below(loop[best], loop[i])) {
                for (std::size_t k = 1; k < n; ++k) {
                    const QPointF& a = loop[(i + k) % n];
                    const QPointF& b = loop[(best + k) % n];
                    if (below(a, b)) {
                        best = i;
                        break;
                    }
                    if (below(b, a))
                        break;
                }
            }
        }
        return best;
    }

    std::vector<QPointF> m_loop;
    std::vector<int> m_kept;
};

// The starts of the open pieces of a layer as a tree of halves, split at the middle start along x
// and y in turn, each half with the box around its starts: an end finds its nearest starts by
// looking at about as many starts as the tree is deep, however many lie in one place (the tip of a
// cone cut just below it gathers thousands) or on one line (the sides of many narrow strips).
class StartTree
{
public:
    std::vector<QPointF> points; // per piece, where it starts

    void build()
    {
        m_order.resize(points.size());
        std::iota(m_order.begin(), m_order.end(), 0u);
        m_boxes.resize(points.size());
        split(0, m_order.size(), 0);
    }
    // Calls consider(piece) for the starts that may lie within bound of p, the nearer half first;
    // consider returns the bound that holds from then on. Returns how many starts it was called for.
    template <class Consider> quint64 visit(const QPointF& p, double bound, Consider&& consider) const
    {
        quint64 looked = 0;
        visit(0, m_order.size(), p, bound, consider, looked);
        return looked;
    }

private:
    struct Box
    {
        double x0 = 0.0, y0 = 0.0, x1 = -1.0, y1 = -1.0; // empty
        void add(const Box& o)
        {
            if (o.x1 < o.x0)
                return;
            if (x1 < x0) {
                *this = o;
                return;
            }
            x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
        }
        // How far p lies outside along the farther axis (no farther than its distance).
        double off(const QPointF& p) const
        {
            if (x1 < x0)
                return std::numeric_limits<double>::infinity();
            return std::max({x0 - p.x(), p.x() - x1, y0 - p.y(), p.y() - y1, 0.0});
        }
    };
    static double along(const QPointF& p, int axis) { return axis == 0 ? p.x() : p.y(); }
    // Orders [lo, hi) around its middle and returns the box around it, kept at the middle.
    Box split(std::size_t lo, std::size_t hi, int axis)
    {
        if (lo >= hi)
            return {};
        const std::size_t mid = lo + (hi - lo) / 2;
        std::nth_element(m_order.begin() + std::ptrdiff_t(lo), m_order.begin() + std::ptrdiff_t(mid),
                         m_order.begin() + std::ptrdiff_t(hi), [this, axis](quint32 a, quint32 b) {
                             return std::make_tuple(along(points[a], axis), along(points[a], 1 - axis), a) <
                                    std::make_tuple(along(points[b], axis), along(points[b], 1 - axis), b);
                         });
        const QPointF& here = points[m_order[mid]];
        Box box{here.x(), here.y(), here.x(), here.y()};
        box.add(split(lo, mid, 1 - axis));
        box.add(split(mid + 1, hi, 1 - axis));
        m_boxes[mid] = box;
        return box;
    }
    template <class Consider>
    void visit(std::size_t lo, std::size_t hi, const QPointF& p, double& bound, Consider& consider,
               quint64& looked) const
    {
        if (lo >= hi)
            return;
        const std::size_t mid = lo + (hi - lo) / 2;
        if (m_boxes[mid].off(p) > bound)
            return;
        ++looked;
        bound = consider(m_order[mid]);
        const std::size_t lowMid = lo + (mid - lo) / 2, highMid = mid + 1 + (hi - mid - 1) / 2;
        const bool lowFirst = mid == lo || (hi > mid + 1 && m_boxes[lowMid].off(p) <= m_boxes[highMid].off(p));
        if (lowFirst) {
            visit(lo, mid, p, bound, consider, looked);
            visit(mid + 1, hi, p, bound, consider, looked);
        } else {
            visit(mid + 1, hi, p, bound, consider, looked);
            visit(lo, mid, p, bound, consider, looked);
        }
    }

    std::vector<quint32> m_order;
    std::vector<Box> m_boxes; // at each half's middle, the box around the half
};

// A walk of one layer that did not come back to its own start.
struct OpenWalk
{
    QPolygonF points;     // every crossing, in walk order
    quint32 start;        // the half-edge it entered its first triangle by
    quint32 exit;         // the half-edge it left its last triangle by; kNone if none
    bool brokeAtStart;    // it began at a crossing without twin, not beside an earlier walk
    bool brokeAtEnd;      // it ended where the twins gave out, not at an earlier walk's crossing
    float bridged = 0.0f; // of the strip across a slit, how wide the slit is (mm)
    bool strip = false;   // cut across a slit, not off a face
    quint32 next = kNone; // the walk it goes on into along the mesh edge it left by
    bool joined = false;  // some walk goes on into this one along that edge
};

// The open walks of a layer and the joining's scratch, kept from layer to layer.
struct OpenWalks
{
    std::vector<OpenWalk> walks;
    std::vector<std::pair<quint64, quint32>> keys; // edge key of a walk's start, walk
    // Runs of walks that go on into each other along mesh edges, by their first and last walk.
    struct Piece
    {
        quint32 head, tail;
        quint32 next = kNone, before = kNone; // across a gap, in the chain being closed
        quint32 gap = kNone;                  // the gap bridged into `next`
        quint32 set = 0;                      // of the chains being closed
        bool active = true;                   // not yet part of a closed chain
        bool closes = false;                  // of a set: its chain came round to itself; of a piece left
                                              // open: some piece goes on into it
        bool taken = false;
    };
    std::vector<Piece> pieces;
    std::vector<quint32> pieceOf; // per walk
    StartTree starts;             // of the pieces
    quint64 scanned = 0;          // starts looked at for the ends' gaps, for the tests' count of work
    quint64 ends = 0;             // ends whose gaps were looked for
    struct Gap
    {
        double mm;
        int strips;          // how many of the two pieces are strips across a slit: walls meet first
        QPointF end, start;  // so that equal gaps are taken in an order of the points alone
        quint32 from, to;    // the piece whose end is open, the piece whose start is
        bool bridge = false; // wider than the point tolerance
        bool banned = false;
        bool operator<(const Gap& o) const
        {
            return std::make_tuple(mm, strips, end.x(), end.y(), start.x(), start.y(), from, to) <
                   std::make_tuple(o.mm, o.strips, o.end.x(), o.end.y(), o.start.x(), o.start.y(), o.from, o.to);
        }
    };
    std::vector<Gap> gaps;
    std::vector<Gap> nearest;   // of one end
    std::vector<QPointF> chain; // the crossings of one outline being made
    Thinner thinner;
};

} // namespace

struct TevkSliceCutter::Scratch
{
    std::vector<std::uint8_t> marks;              // crossing already traced in this layer
    std::vector<quint32> marked;                  // what to clear after the layer
    std::vector<std::vector<quint32>> layerEdges; // per layer of the slab, its crossing half-edges
    OpenWalks open;                               // of the current layer
    std::vector<QPointF> points;                  // the crossings of the walk being traced
    std::vector<int> order;
};

TevkSliceCutter::TevkSliceCutter() = default;
TevkSliceCutter::~TevkSliceCutter() = default;

std::vector<double> TevkSliceCutter::layerHeights(const QVector<SliceSegment>& segments, double startHeight,
                                                  double modelHeight, QString* error)
{
    const TevkLayerPlan plan = TevkLayerPlan::make(segments, startHeight, modelHeight);
    if (error)
        *error = plan.errorString();
    return plan.heights();
}

std::vector<double> TevkSliceCutter::slabStarts(double startHeight, double modelHeight)
{
    std::vector<double> starts;
    if (!(modelHeight > startHeight) || !std::isfinite(modelHeight) || !std::isfinite(startHeight))
        return starts;
    // Counted before anything is made: far apart, the steps of 1 mm would not even move x.
    const double count = std::ceil(modelHeight - startHeight);
    if (!(count <= double(TevkLayerPlan::kMaxLayers)))
        return starts;
    starts.reserve(std::size_t(count) + 1);
    double x = startHeight;
    do {
        starts.push_back(x);
        x += 1.0;
    } while (x < modelHeight);
    return starts;
}

void TevkSliceCutter::setLayers(std::vector<double> heights, std::vector<double> slabStarts)
{
    m_closingWork = {};
    m_nextBody = 0;
    m_nextMesh = 0;
    m_heights = std::move(heights);
    m_slabStarts = std::move(slabStarts);
    m_slabLayers.assign(m_slabStarts.size(), {});
    m_slabEdges.assign(m_slabStarts.size(), {});
    if (m_slabStarts.empty())
        return;
    for (std::size_t i = 0; i < m_heights.size(); ++i)
        m_slabLayers[slabAtOrBelow(m_slabStarts, m_heights[i])].push_back(quint32(i));
}

void TevkSliceCutter::reset()
{
    std::vector<double>().swap(m_heights);
    std::vector<double>().swap(m_slabStarts);
    std::vector<std::vector<quint32>>().swap(m_slabLayers);
    std::vector<std::vector<quint32>>().swap(m_slabEdges);
}

void TevkSliceCutter::preprocessHalfEdge(const Mesh& mesh, const Progress& progress, int meshIndex, int meshCount)
{
    for (auto& list : m_slabEdges)
        list.clear();
    if (m_slabStarts.empty() || !mesh.halfEdges || !mesh.vertices)
        return;
    const MeshView m{mesh.halfEdges->data(), quint32(mesh.halfEdges->size()), mesh.vertices->constData(),
                     quint32(mesh.vertices->size())};
    const double first = m_slabStarts.front();
    const std::size_t count = m.count;
    int counter = 0;
    for (quint32 h = 0; h < m.count; ++h) {
        if (progress) {
            if (counter < 10) {
                ++counter;
            } else {
                progress(float(double(h) / double(count) * 0.5 / meshCount + double(meshIndex) / meshCount));
                counter = 0;
            }
        }
        double lo, hi;
        if (!m.span(h, lo, hi) || first >= hi)
            continue;
        const std::size_t lower = slabAtOrBelow(m_slabStarts, lo);
        const std::size_t upper = slabBelow(m_slabStarts, hi);
        for (std::size_t s = lower; s <= upper; ++s)
            m_slabEdges[s].push_back(h);
    }
}

namespace {

// The two vertices of a half-edge, lower index first: the same key for every half-edge along one
// edge of the mesh, whichever triangle or body it belongs to. kNone for a broken half-edge.
quint64 edgeKey(const MeshView& m, quint32 h)
{
    const quint32 before = m.next(m.next(h));
    if (h >= m.count || before >= m.count)
        return ~quint64(0);
    const quint32 to = m.he[h].vertex;
    const quint32 from = m.he[before].vertex;
    if (to >= m.vertexCount || from >= m.vertexCount)
        return ~quint64(0);
    return quint64(std::min(from, to)) << 32 | std::max(from, to);
}

// Whether the end of one walk and the start of the next are the crossings of two copies of one edge:
// the same point of the outline.
bool oneCrossing(const QPointF& a, const QPointF& b)
{
    return std::fabs(a.x() - b.x()) <= double(kSeamMm) && std::fabs(a.y() - b.y()) <= double(kSeamMm);
}

// Of two copies of one crossing, the one kept: chosen by the points alone, so whichever walk came
// first.
const QPointF& lowerOf(const QPointF& a, const QPointF& b)
{
    return std::make_pair(b.y(), b.x()) < std::make_pair(a.y(), a.x()) ? b : a;
}

// The gaps within reach between the pieces' ends and starts: of each end, the few nearest starts
// (where walls of many narrow strips meet, dozens lie within reach, and the nearest one is the next
// strip's). Sorted, nearest first.
void findGaps(const std::vector<OpenWalk>& open, OpenWalks& walks)
{
    constexpr std::size_t kNearest = 4;
    const double reach = TevkSliceCutter::kClosingReachMm;
    const auto& pieces = walks.pieces;
    const quint32 pieceCount = quint32(pieces.size());
    StartTree& starts = walks.starts;
    starts.points.clear();
    for (const OpenWalks::Piece& piece : pieces)
        starts.points.push_back(open[piece.head].points.constFirst());
    starts.build();
    auto& gaps = walks.gaps;
    gaps.clear();
    auto& nearest = walks.nearest; // of one end, in order, the nearest kNearest
    for (quint32 p = 0; p < pieceCount; ++p) {
        nearest.clear();
        const QPointF end = open[pieces[p].tail].points.constLast();
        const bool strip = open[pieces[p].head].strip;
        walks.scanned += starts.visit(end, reach, [&](quint32 q) {
            const int strips = int(strip) + int(open[pieces[q].head].strip);
            const QPointF& start = starts.points[q];
            const double dx = start.x() - end.x(), dy = start.y() - end.y();
            // A strip across a slit never closes on itself: it has no area.
            if (!(strips == 2 && p == q) && dx * dx + dy * dy <= reach * reach) {
                const OpenWalks::Gap gap{std::sqrt(dx * dx + dy * dy), strips, end, start, p, q};
                if (nearest.size() < kNearest || gap < nearest.back()) {
                    nearest.insert(std::upper_bound(nearest.begin(), nearest.end(), gap), gap);
                    if (nearest.size() > kNearest)
                        nearest.pop_back();
                }
            }
            return nearest.size() < kNearest ? reach : nearest.back().mm;
        });
        ++walks.ends;
        gaps.insert(gaps.end(), nearest.begin(), nearest.end());
    }
    std::sort(gaps.begin(), gaps.end());
}

// Nearest gaps first, so that an end takes the start nearest to it and a wider gap never takes an
// end a narrower one needs. Each chain has one open end and one open start: a gap joins two
// chains into one or closes one, never makes a branch. Ends within the point tolerance of each
// other are one place (vertices never welded, a strip across a slit meeting its walls): the
// surface goes on there, and that join holds whether its chain closes or not. A wider gap is an
// opening the closing bridges, and it holds only in a chain that comes round to itself: chains
// that did not close give their bridges up for good and are tried again. A few rounds settle any
// layer a mesh gives (each round gives up at least one bridge); what is still open after them
// stays open, each chain of pieces that go on into each other on its own chord.
void settleChains(OpenWalks& walks, double tolerance)
{
    auto& pieces = walks.pieces;
    auto& gaps = walks.gaps;
    const quint32 pieceCount = quint32(pieces.size());
    constexpr int kRounds = 8;
    const auto setOf = [&pieces](quint32 p) {
        while (pieces[p].set != p) {
            pieces[p].set = pieces[pieces[p].set].set;
            p = pieces[p].set;
        }
        return p;
    };
    // A strip across a slit stands for a face the mesh does not have: like a gap, it holds only in a
    // chain that comes round.
    for (OpenWalks::Gap& gap : gaps) {
        const QPointF apart = gap.start - gap.end;
        gap.bridge = gap.strips > 0 || std::fabs(apart.x()) > tolerance || std::fabs(apart.y()) > tolerance;
    }
    for (int round = 0; round < kRounds && !gaps.empty(); ++round) {
        for (quint32 p = 0; p < pieceCount; ++p) {
            OpenWalks::Piece& piece = pieces[p];
            if (!piece.active)
                continue;
            piece.next = piece.before = piece.gap = kNone;
            piece.set = p;
            piece.closes = false;
        }
        for (quint32 g = 0; g < quint32(gaps.size()); ++g) {
            const OpenWalks::Gap& gap = gaps[g];
            OpenWalks::Piece& from = pieces[gap.from];
            OpenWalks::Piece& to = pieces[gap.to];
            if (gap.banned || !from.active || !to.active || from.next != kNone || to.before != kNone)
                continue;
            from.next = gap.to;
            from.gap = g;
            to.before = gap.from;
            const quint32 a = setOf(gap.from), b = setOf(gap.to);
            if (a == b)
                pieces[a].closes = true;
            else
                pieces[a].set = b;
        }
        bool undone = false;
        for (quint32 p = 0; p < pieceCount; ++p) {
            OpenWalks::Piece& piece = pieces[p];
            if (!piece.active || piece.next == kNone || !gaps[piece.gap].bridge || pieces[setOf(p)].closes)
                continue;
            gaps[piece.gap].banned = true;
            undone = true;
        }
        for (quint32 p = 0; p < pieceCount; ++p) {
            if (pieces[p].active && pieces[setOf(p)].closes)
                pieces[p].active = false;
        }
        if (!undone)
            break;
    }
}

// Joins each walk to the walk it goes on into along the mesh edge it left by: the one that started at
// its twin, else any walk that starts on that edge.
void linkAlongEdges(const MeshView& m, OpenWalks& walks)
{
    std::vector<OpenWalk>& open = walks.walks;
    const quint32 count = quint32(open.size());
    auto& keys = walks.keys;
    keys.clear();
    for (quint32 i = 0; i < count; ++i)
        keys.emplace_back(edgeKey(m, open[i].start), i);
    std::sort(keys.begin(), keys.end());
    const auto link = [&open](quint32 from, quint32 to) {
        open[from].next = to;
        open[to].joined = true;
    };
    for (quint32 i = 0; i < count; ++i) {
        const quint64 key = edgeKey(m, open[i].exit);
        if (key == ~quint64(0))
            continue;
        auto it = std::lower_bound(keys.begin(), keys.end(), std::make_pair(key, quint32(0)));
        const quint32 twin = m.twin(open[i].exit);
        quint32 chosen = kNone;
        for (; it != keys.end() && it->first == key; ++it) {
            const quint32 j = it->second;
            if (open[j].joined)
                continue;
            if (open[j].start == twin) {
                chosen = j;
                break;
            }
            if (chosen == kNone)
                chosen = j;
        }
        if (chosen != kNone)
            link(i, chosen);
    }
}

// Where walls of several bodies share an edge, only the first pair of half-edges along it are
// twins, so a walk across a touching wall stops there and the crossing goes on in another walk
// that starts at the same edge; a border or an earlier walk's start ends a walk too. The oriented
// segments of a layer of closed bodies still form closed cycles, however they were walked, so the
// open walks are joined end to start: first along the same mesh edge (the twin it ran into, then
// any walk starting on that edge), into pieces. Pieces that are still open are then joined across
// gaps up to the closing reach, the nearest end and start first, whether they belong to one piece
// or two: where ends lie within the point tolerance (vertices never welded, a strip cut across a
// slit) the surface goes on; a wider gap (a slit, a seam a hair apart) is bridged only in a chain
// that comes round to itself by such gaps, its last one included, since a chain whose far ends lie
// apart would close along a chord through what neither piece encloses. What cannot close stays
// open on its own chord (a real hole of the mesh, or a sheet without thickness). Every outline is
// thinned once whole.
void joinOpenWalks(const MeshView& m, double tolerance, bool mirrored, OpenWalks& walks, QVector<QPolygonF>& outlines,
                   QVector<TevkSliceCutter::Walked>& walked)
{
    std::vector<OpenWalk>& open = walks.walks;
    const quint32 count = quint32(open.size());
    linkAlongEdges(m, walks);

    // Outlines from walks in order. Where a walk broke off is kept: only there may the walls of one
    // mesh lie apart by up to the tolerance (the edge it broke off at is one wall of bodies that
    // share it, and its last crossings may be thinned away). Where a walk merely ran into one that
    // started earlier on the same surface, its crossings go on without a gap.
    std::vector<QPointF>& chain = walks.chain;
    chain.clear();
    QVector<QPointF> joins;
    float bridged = 0.0f;
    const auto add = [&](quint32 w) {
        const OpenWalk& walk = open[w];
        if (walk.brokeAtStart)
            joins.append(walk.points.constFirst());
        if (walk.brokeAtEnd && (joins.isEmpty() || !samePoint(joins.constLast(), walk.points.constLast())))
            joins.append(walk.points.constLast());
        bridged = std::max(bridged, walk.bridged);
        auto from = walk.points.begin();
        if (!chain.empty() && oneCrossing(chain.back(), *from))
            chain.back() = lowerOf(chain.back(), *from++);
        chain.insert(chain.end(), from, walk.points.end());
    };
    const auto finish = [&](bool closed) {
        if (closed && chain.size() > 2 && oneCrossing(chain.back(), chain.front())) {
            chain.front() = lowerOf(chain.front(), chain.back());
            chain.pop_back();
        }
        QPolygonF outline;
        float lost = 0.0f;
        QVector<QPolygonF> lostWalls;
        walks.thinner.thin(chain.data(), int(chain.size()), closed, tolerance, outline, lost, lostWalls);
        if (mirrored)
            std::reverse(outline.begin(), outline.end());
        outlines.append(outline);
        walked.append(
            TevkSliceCutter::Walked{kNone, lost, false, std::move(lostWalls), std::move(joins), bridged, !closed});
        chain.clear();
        joins = {};
        bridged = 0.0f;
    };

    // Pieces: from each walk nothing goes on into, along the walks it goes on into. Walks no piece
    // reaches go round in cycles of their own and are outlines already.
    auto& pieces = walks.pieces;
    pieces.clear();
    auto& pieceOf = walks.pieceOf;
    pieceOf.assign(count, kNone);
    for (quint32 i = 0; i < count; ++i) {
        if (open[i].joined)
            continue;
        OpenWalks::Piece piece;
        piece.head = piece.tail = i;
        piece.set = quint32(pieces.size());
        pieceOf[i] = piece.set;
        for (quint32 j = open[i].next; j != kNone; j = open[j].next) {
            pieceOf[j] = piece.set;
            piece.tail = j;
        }
        pieces.push_back(piece);
    }
    for (quint32 i = 0; i < count; ++i) {
        if (pieceOf[i] != kNone)
            continue;
        quint32 j = i;
        do {
            pieceOf[j] = 0;
            add(j);
            j = open[j].next;
        } while (j != i && j != kNone);
        finish(true);
    }
    const auto addPiece = [&](const OpenWalks::Piece& piece) {
        for (quint32 j = piece.head;; j = open[j].next) {
            add(j);
            if (j == piece.tail)
                break;
        }
    };

    const quint32 pieceCount = quint32(pieces.size());
    findGaps(open, walks);
    auto& gaps = walks.gaps;
    std::sort(gaps.begin(), gaps.end());

    settleChains(walks, tolerance);
    for (quint32 p = 0; p < pieceCount; ++p) {
        if (pieces[p].active || pieces[p].taken)
            continue;
        quint32 q = p;
        do {
            OpenWalks::Piece& piece = pieces[q];
            piece.taken = true;
            addPiece(piece);
            const OpenWalks::Gap& gap = gaps[piece.gap];
            if (gap.bridge)
                bridged = std::max(bridged, float(gap.mm));
            q = piece.next;
        } while (q != p);
        finish(true);
    }
    // The chains left open: pieces that go on into each other where they meet, never across a
    // bridge (one may still stand where the rounds ran out). A strip across a slit alone closes
    // nothing and has no area to add: it is left out.
    const auto goesOn = [&](quint32 p) { return pieces[p].next != kNone && !gaps[pieces[p].gap].bridge; };
    for (quint32 p = 0; p < pieceCount; ++p) {
        if (pieces[p].active && goesOn(p))
            pieces[pieces[p].next].closes = true; // here: some piece goes on into this one
    }
    for (quint32 p = 0; p < pieceCount; ++p) {
        if (!pieces[p].active || pieces[p].closes || pieces[p].taken)
            continue;
        quint32 q = p;
        bool walls = false;
        int count = 0;
        for (;;) {
            pieces[q].taken = true;
            walls = walls || !open[pieces[q].head].strip;
            ++count;
            addPiece(pieces[q]);
            if (!goesOn(q) || pieces[pieces[q].next].taken)
                break;
            q = pieces[q].next;
        }
        if (walls || count > 1) {
            finish(false);
        } else {
            chain.clear();
            joins = {};
            bridged = 0.0f;
        }
    }
    open.clear();
}

// The outlines of one mesh in one layer in an order of their points alone, not of the walks that
// found them: the layer the filter is handed is then the same in every order of the mesh's faces.
void inPointOrder(QVector<QPolygonF>& outlines, QVector<TevkSliceCutter::Walked>& walked, std::vector<int>& order)
{
    if (outlines.size() < 2 || walked.size() != outlines.size())
        return;
    const auto before = [&outlines](int i, int j) {
        const QPolygonF& a = outlines[i];
        const QPolygonF& b = outlines[j];
        for (int k = 0; k < std::min(a.size(), b.size()); ++k) {
            if (!samePoint(a[k], b[k]))
                return std::make_pair(a[k].y(), a[k].x()) < std::make_pair(b[k].y(), b[k].x());
        }
        return a.size() < b.size();
    };
    order.resize(std::size_t(outlines.size()));
    std::iota(order.begin(), order.end(), 0);
    if (std::is_sorted(order.begin(), order.end(), before))
        return;
    std::sort(order.begin(), order.end(), before);
    QVector<QPolygonF> sortedOutlines;
    QVector<TevkSliceCutter::Walked> sortedWalked;
    sortedOutlines.reserve(outlines.size());
    sortedWalked.reserve(walked.size());
    for (const int i : order) {
        sortedOutlines.append(std::move(outlines[i]));
        sortedWalked.append(std::move(walked[i]));
    }
    outlines.swap(sortedOutlines);
    walked.swap(sortedWalked);
}

} // namespace

namespace {

// How far p lies from the segment a-b.
float offEdge(const QVector3D& p, const QVector3D& a, const QVector3D& b)
{
    const QVector3D d = b - a;
    const float length2 = QVector3D::dotProduct(d, d);
    const float t = length2 > 0.0f ? std::clamp(QVector3D::dotProduct(p - a, d) / length2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + t * d)).length();
}

// Whether the face of the open half-edge h lies on the far side of its edge from `other`, a point
// beside the edge: square to the edge, the face's third corner and `other` lie apart by more than
// a right angle and a third. The faces beside a slit turn away from each other (two halves of a
// shell a hair apart, a wall with a crack); walls that meet at a corner they do not close turn by
// a right angle, and their ends are no slit.
bool facesAway(const MeshView& m, quint32 h, const QVector3D& other)
{
    const QVector3D* a = m.origin(h);
    const QVector3D* b = m.end(h);
    const QVector3D* c = m.end(m.next(h));
    if (!a || !b || !c)
        return false;
    const QVector3D along = (*b - *a).normalized();
    const auto square = [&along, a](const QVector3D& p) {
        const QVector3D d = p - *a;
        return d - QVector3D::dotProduct(d, along) * along;
    };
    const QVector3D face = square(*c), across = square(other);
    return QVector3D::dotProduct(face, across) <= -0.5f * face.length() * across.length();
}

// Two open half-edges that may be the sides of a slit, `apart` at their farther ends.
struct Pair
{
    float apart;
    quint32 u, l;
    bool operator<(const Pair& o) const
    {
        return apart < o.apart || (apart == o.apart && (u < o.u || (u == o.u && l < o.l)));
    }
};

// A slit is the two sides of one opening: a crack whose border runs up one side and back down the
// other, or two rims a hair apart that run along each other all round. Two openings that only
// come near each other somewhere (the corners of two open boxes, two sheets in an L) are two
// openings, whatever angle their edges make, and neither side pairs across. Openings are the
// border loops of the open edges, joined through shared vertices and seams; two loops are the
// sides of one opening when each of their edges, seams aside, pairs with the other loop.
void keepSidesOfOneOpening(const MeshView& m, const std::vector<quint32>& open, const std::vector<quint32>& seams,
                           const std::vector<bool>& seam, std::vector<Pair>& pairs)
{
    if (pairs.empty())
        return;
    const auto originVertex = [&m](quint32 h) { return m.he[m.next(m.next(h))].vertex; };
    TevkDisjointSets<quint32> loops(m.vertexCount);
    for (const quint32 h : open)
        loops.unite(originVertex(h), m.he[h].vertex);
    for (std::size_t k = 0; k + 1 < seams.size(); k += 2)
        loops.unite(m.he[seams[k]].vertex, m.he[seams[k + 1]].vertex);
    const auto loopOf = [&m, &loops](quint32 h) { return loops.find(m.he[h].vertex); };
    std::vector<quint32> sides(m.vertexCount, 0); // per loop, its edges that are no seam
    for (const quint32 h : open) {
        if (!seam[h])
            ++sides[loopOf(h)];
    }
    // Per two loops, the edges of each that pair with the other.
    std::vector<std::tuple<quint32, quint32, quint32>> across; // lower loop, upper loop, edge
    for (const Pair& pair : pairs) {
        const quint32 a = loopOf(pair.u), b = loopOf(pair.l);
        if (a != b) {
            across.emplace_back(std::min(a, b), std::max(a, b), pair.u);
            across.emplace_back(std::min(a, b), std::max(a, b), pair.l);
        }
    }
    std::sort(across.begin(), across.end());
    across.erase(std::unique(across.begin(), across.end()), across.end());
    std::vector<std::pair<quint32, quint32>> oneOpening;
    for (std::size_t i = 0; i < across.size();) {
        const quint32 a = std::get<0>(across[i]), b = std::get<1>(across[i]);
        quint32 ofA = 0, ofB = 0;
        for (; i < across.size() && std::get<0>(across[i]) == a && std::get<1>(across[i]) == b; ++i)
            ++(loopOf(std::get<2>(across[i])) == a ? ofA : ofB);
        if (ofA == sides[a] && ofB == sides[b])
            oneOpening.emplace_back(a, b);
    }
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&](const Pair& pair) {
                                   const quint32 a = loopOf(pair.u), b = loopOf(pair.l);
                                   return a != b && !std::binary_search(oneOpening.begin(), oneOpening.end(),
                                                                        std::make_pair(std::min(a, b), std::max(a, b)));
                               }),
                pairs.end());
}

} // namespace

std::vector<TevkSliceCutter::Band> TevkSliceCutter::findBands(const Mesh& mesh)
{
    std::vector<Band> bands;
    const MeshView m{mesh.halfEdges->data(), quint32(mesh.halfEdges->size()), mesh.vertices->constData(),
                     quint32(mesh.vertices->size())};
    // The open half-edges, by the cell of their start, cells as wide as the reach.
    const float reach = float(kClosingReachMm);
    std::vector<quint32> open;
    for (quint32 h = 0; h < m.count; ++h) {
        if (m.twin(h) >= m.count && m.origin(h) && m.end(h))
            open.push_back(h);
    }
    if (open.size() < 2)
        return bands;
    using Cell = std::tuple<qint64, qint64, qint64>;
    const auto cellOf = [reach](const QVector3D& p) {
        return Cell{qint64(std::floor(p.x() / reach)), qint64(std::floor(p.y() / reach)),
                    qint64(std::floor(p.z() / reach))};
    };
    std::map<Cell, std::vector<quint32>> cells;
    for (quint32 h : open)
        cells[cellOf(*m.origin(h))].push_back(h);
    // Where many open edges start in one cell (the tip of a cone whose faces share no corner), the
    // cell is also sorted by the cells the edges end in: an edge looks only at those that end near
    // where it starts, as a side or a copy of it does (a copy that ends halfway along it, where a
    // face is split and its neighbour is not, is not looked for there).
    constexpr std::size_t kManyInACell = 64;
    std::map<Cell, std::vector<std::pair<Cell, quint32>>> byEnd;
    for (const auto& cell : cells) {
        if (cell.second.size() <= kManyInACell)
            continue;
        auto& sorted = byEnd[cell.first];
        for (const quint32 h : cell.second)
            sorted.emplace_back(cellOf(*m.end(h)), h);
        std::sort(sorted.begin(), sorted.end());
    }
    std::vector<Pair> pairs;
    std::vector<quint32> seams;
    const auto look = [&](quint32 u, quint32 l) {
        if (l == u)
            return;
        const QVector3D& a = *m.origin(u);
        const QVector3D& b = *m.end(u);
        const QVector3D& b2 = *m.origin(l);
        const QVector3D& a2 = *m.end(l);
        // An edge that starts where this one ends and runs back along it, on it or over it (the
        // same edge of two faces never welded, whose corners a file rounded face by face, or a face
        // split where its neighbour is not): a seam closed where it lies.
        if ((b - b2).length() <= kSeamMm && (offEdge(a2, a, b) <= kSeamMm || offEdge(a, b2, a2) <= kSeamMm)) {
            seams.push_back(u);
            seams.push_back(l);
            return;
        }
        if (l < u)
            return;
        const float apart = std::max((b - b2).length(), (a - a2).length());
        // Sides of a slit run against each other, apart and by less than they are long, each with
        // its face turned away from the other: the two sides of one narrow face (a strip of a wall
        // whose vertices were never welded to the next) hold the face between them, no slit.
        const QVector3D along = b - a, back = a2 - b2;
        if (!(apart < reach) || apart <= kSeamMm || apart >= std::min(along.length(), back.length()) ||
            QVector3D::dotProduct(along, back) > -0.5f * along.length() * back.length() ||
            m.he[u].vertex == m.he[l].vertex || !facesAway(m, u, (a2 + b2) / 2.0f) || !facesAway(m, l, (a + b) / 2.0f))
            return;
        pairs.push_back(Pair{apart, u, l});
    };
    const auto around = [](const Cell& c, int k) {
        return Cell{std::get<0>(c) + k % 3 - 1, std::get<1>(c) + k / 3 % 3 - 1, std::get<2>(c) + k / 9 - 1};
    };
    for (quint32 u : open) {
        const Cell ends = cellOf(*m.end(u)), starts = cellOf(*m.origin(u));
        for (int k = 0; k < 27; ++k) {
            const auto it = cells.find(around(ends, k));
            if (it == cells.end())
                continue;
            if (it->second.size() <= kManyInACell) {
                for (quint32 l : it->second)
                    look(u, l);
                continue;
            }
            const auto& sorted = byEnd[it->first];
            for (int j = 0; j < 27; ++j) {
                const Cell near = around(starts, j);
                auto from = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(near, quint32(0)));
                for (; from != sorted.end() && from->first == near; ++from)
                    look(u, from->second);
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    // An edge that lies on another running back along it is a seam closed where it lies (vertices
    // never welded), no side of a slit: the walks across it meet end to start.
    std::vector<bool> taken(m.count, false);
    for (const quint32 h : seams)
        taken[h] = true;
    keepSidesOfOneOpening(m, open, seams, taken, pairs);
    for (const Pair& pair : pairs) {
        if (taken[pair.u] || taken[pair.l])
            continue;
        taken[pair.u] = taken[pair.l] = true;
        Band band;
        band.corner[0] = *m.end(pair.u);
        band.corner[1] = *m.origin(pair.u);
        band.corner[2] = *m.end(pair.l);
        band.corner[3] = *m.origin(pair.l);
        band.lowMm = band.highMm = band.corner[0].z();
        for (const QVector3D& c : band.corner) {
            band.lowMm = std::min(band.lowMm, double(c.z()));
            band.highMm = std::max(band.highMm, double(c.z()));
        }
        band.widthMm = pair.apart;
        bands.push_back(band);
    }
    return bands;
}

void TevkSliceCutter::cutSlab(std::size_t slab, const Mesh& mesh, const std::vector<Band>& bands, Scratch& scratch,
                              std::vector<QVector<QPolygonF>>& layerOut, std::vector<QVector<Walked>>& layerWalks) const
{
    const std::vector<quint32>& layers = m_slabLayers[slab];
    if (layers.empty())
        return;
    const MeshView m{mesh.halfEdges->data(), quint32(mesh.halfEdges->size()), mesh.vertices->constData(),
                     quint32(mesh.vertices->size())};
    if (scratch.layerEdges.size() < layers.size())
        scratch.layerEdges.resize(layers.size());
    for (std::size_t k = 0; k < layers.size(); ++k)
        scratch.layerEdges[k].clear();

    // Distribute the slab's edges over its layers: a layer takes the edges with
    // zmin <= height < zmax, so a lower end on the plane crosses it and an upper end does not.
    for (quint32 h : m_slabEdges[slab]) {
        double zmin, zmax;
        if (!m.span(h, zmin, zmax))
            continue;
        for (std::size_t k = 0; k < layers.size(); ++k) {
            const double hk = m_heights[layers[k]];
            if (hk >= zmax)
                break; // heights rise within a slab
            if (zmin <= hk)
                scratch.layerEdges[k].push_back(h);
        }
    }

    const double tolerance = mesh.mirrored ? kMirroredPointTolerance : kPointTolerance;
    std::vector<std::uint8_t>& marks = scratch.marks;
    auto mark = [&scratch, &marks](quint32 h) {
        marks[h] = 1;
        scratch.marked.push_back(h);
    };

    for (std::size_t k = 0; k < layers.size(); ++k) {
        const quint32 w = layers[k];
        const double h = m_heights[w];
        const float hf = float(h);
        // Crosses the plane upward: ends above it and starts on or below it.
        auto crossesUp = [&m, h](quint32 e) {
            const QVector3D* end = m.end(e);
            const QVector3D* start = m.origin(e);
            return end && start && end->z() > h && start->z() <= h;
        };
        QVector<QPolygonF>& outlines = layerOut[w];
        QVector<Walked>& walked = layerWalks[w];
        for (quint32 e : scratch.layerEdges[k]) {
            if (marks[e])
                continue;
            const QVector3D& a = *m.origin(e);
            const QVector3D& b = *m.end(e);
            quint32 start;
            if (a.z() > b.z()) {
                mark(e);
                start = e;
            } else if (b.z() > a.z()) {
                const quint32 t = m.twin(e);
                // Where bodies share an edge its twins do not pair up, and the twin may be a
                // half-edge a walk has already crossed: walking it again would only repeat that
                // crossing as a walk of its own.
                if (t >= m.count || marks[t])
                    continue;
                mark(t);
                start = t;
            } else {
                continue;
            }
            // Every crossing of the walk, thinned once the outline is whole. A mirrored mesh runs the
            // other way round: its outline is reversed at the end.
            std::vector<QPointF>& points = scratch.points;
            points.clear();
            points.push_back(crossing(a, b, hf));
            quint32 c = start;
            quint32 exit = kNone; // the last half-edge the walk left through
            bool closed = false;
            bool brokeOff = true; // not ended at a crossing an earlier walk took
            for (;;) {
                const quint32 n1 = m.next(c);
                if (n1 == kNone || n1 >= m.count)
                    break;
                const quint32 n2 = m.next(n1);
                quint32 up = kNone;
                if (crossesUp(n1))
                    up = n1;
                else if (n2 < m.count && crossesUp(n2))
                    up = n2;
                if (up == kNone || marks[up]) {
                    brokeOff = up == kNone;
                    break;
                }
                points.push_back(crossing(*m.origin(up), *m.end(up), hf));
                mark(up);
                exit = up;
                const quint32 t = m.twin(up);
                if (t >= m.count || marks[t]) {
                    closed = t == start;
                    brokeOff = t >= m.count;
                    break;
                }
                mark(t);
                c = t;
            }
            if (closed) {
                QPolygonF outline;
                float lost = 0.0f;
                QVector<QPolygonF> lostWalls;
                scratch.open.thinner.thin(points.data(), int(points.size()), true, tolerance, outline, lost, lostWalls);
                if (mesh.mirrored)
                    std::reverse(outline.begin(), outline.end());
                const double twice = TevkOutlineMath::twiceSignedArea(outline.constData(), outline.size());
                outlines.append(outline);
                walked.append(Walked{start, lost, twice > 0.0, std::move(lostWalls)});
            } else {
                // Ends where the twins give out: at a wall edge that several bodies share, at a
                // border, or at the start of an earlier walk. Joined below.
                QPolygonF walk;
                walk.reserve(int(points.size()));
                for (const QPointF& p : points)
                    walk.append(p);
                scratch.open.walks.push_back(
                    OpenWalk{std::move(walk), start, exit, m.twin(start) >= m.count, brokeOff});
            }
        }
        // Where a band spans the plane, its strip is cut as a face would be: from the edge that
        // crosses downward to the one that crosses upward, an open walk the joining takes up.
        for (const Band& band : bands) {
            if (!(band.lowMm <= h && h < band.highMm))
                continue;
            int down = -1, up = -1;
            for (int e = 0; e < 4; ++e) {
                const QVector3D& o = band.corner[e];
                const QVector3D& t = band.corner[(e + 1) % 4];
                if (o.z() > h && t.z() <= h)
                    down = e;
                else if (t.z() > h && o.z() <= h)
                    up = e;
            }
            if (down < 0 || up < 0)
                continue;
            QPolygonF strip;
            strip << crossing(band.corner[(down + 1) % 4], band.corner[down], hf)
                  << crossing(band.corner[(up + 1) % 4], band.corner[up], hf);
            OpenWalk walk{strip, kNone, kNone, true, true};
            walk.bridged = band.widthMm;
            walk.strip = true;
            scratch.open.walks.push_back(std::move(walk));
        }
        if (!scratch.open.walks.empty())
            joinOpenWalks(m, tolerance, mesh.mirrored, scratch.open, outlines, walked);
        inPointOrder(outlines, walked, scratch.order);
        for (quint32 e : scratch.marked)
            marks[e] = 0;
        scratch.marked.clear();
        scratch.layerEdges[k].clear();
    }
}

void TevkSliceCutter::appendSources(const Mesh& mesh, std::vector<QVector<Walked>>& layerWalks, Sources& sources)
{
    if (sources.size() < int(layerWalks.size()))
        sources.resize(int(layerWalks.size()));
    // Which body a walk belongs to matters only where a layer has closed walks of two bodies. Every
    // body cut in a layer has a walk around material there (its outermost), so a mesh whose layers
    // have one such walk each (a torus, most models, every support part) is not searched for bodies.
    const bool severalClosed = std::any_of(layerWalks.begin(), layerWalks.end(), [](const QVector<Walked>& walks) {
        return std::count_if(walks.begin(), walks.end(), [](const Walked& w) { return w.start != kNone && w.solid; }) >
               1;
    });
    std::vector<quint32> parent;
    quint32 bodies = 1;
    if (severalClosed && mesh.halfEdges) {
        // The triangles joined by twins, each set named by one of its triangles.
        const std::vector<HalfEdge>& he = *mesh.halfEdges;
        const quint32 faces = quint32(he.size() / 3);
        TevkDisjointSets<quint32> sets(faces);
        for (quint32 h = 0; h < faces * 3; ++h) {
            const quint32 t = he[h].twin;
            if (t > h && t < faces * 3)
                sets.unite(h / 3, t / 3);
        }
        parent.resize(faces);
        for (quint32 f = 0; f < faces; ++f)
            parent[f] = sets.find(f);
        bodies = std::max<quint32>(1, faces);
    }
    const quint32 first = m_nextBody;
    m_nextBody += bodies;
    const quint32 meshNumber = m_nextMesh++;
    for (std::size_t w = 0; w < layerWalks.size(); ++w) {
        QVector<Source>& layer = sources[int(w)];
        for (const Walked& walk : layerWalks[w]) {
            Source source;
            source.joined = walk.start == kNone;
            source.mesh = meshNumber;
            source.body = first + (!source.joined && walk.start / 3 < parent.size() ? parent[walk.start / 3] : 0);
            source.lostMm = walk.lostMm;
            source.lostWalls = walk.lostWalls;
            source.joins = walk.joins;
            source.bridgedMm = walk.bridgedMm;
            source.open = walk.open;
            layer.append(source);
        }
        QVector<Walked>().swap(layerWalks[w]);
    }
}

int TevkSliceCutter::threadsFor(const Mesh& mesh) const
{
    if (m_threadCount == 1 || mesh.halfEdges->size() < kParallelHalfEdges || m_slabStarts.size() < 4)
        return 1;
    // Four threads by default: on a busy machine more of them mostly wait for each other at the
    // end of a mesh (measured in bench_slice).
    const int wanted = m_threadCount > 0 ? m_threadCount : std::min(4, QThread::idealThreadCount());
    return std::max(1, std::min<int>(wanted, int(m_slabStarts.size() / 2)));
}

TevkSliceCutter::Status TevkSliceCutter::spawnPolygons(Outlines& out, const Mesh& mesh, const Progress& progress,
                                                       int meshIndex, int meshCount, const IsCanceled& isCanceled,
                                                       Sources* sources)
{
    const std::size_t slabs = m_slabStarts.size();
    std::vector<QVector<QPolygonF>> layerOut(m_heights.size());
    std::vector<QVector<Walked>> layerWalks(m_heights.size());
    if (slabs > 0 && mesh.halfEdges && mesh.vertices) {
        const std::vector<Band> bands = findBands(mesh);
        const int threads = threadsFor(mesh);
        std::atomic<std::size_t> nextSlab{0};
        std::atomic<bool> canceled{false};
        const std::size_t step = slabs / 100;
        // Only the calling thread reports, counting the slabs taken by all threads.
        std::mutex workMutex;
        auto run = [&](bool reports, Scratch& scratch) {
            scratch.marks.assign(mesh.halfEdges->size(), 0);
            std::size_t counter = 0;
            for (;;) {
                if (canceled.load(std::memory_order_relaxed))
                    return;
                const std::size_t s = nextSlab.fetch_add(1);
                if (s >= slabs)
                    return;
                if (reports && progress) {
                    if (counter < step) {
                        ++counter;
                    } else {
                        progress(
                            float(double(s) / double(slabs) * 0.5 / meshCount + (double(meshIndex) + 0.5) / meshCount));
                        counter = 0;
                    }
                }
                if (isCanceled && isCanceled()) {
                    canceled = true;
                    return;
                }
                cutSlab(s, mesh, bands, scratch, layerOut, layerWalks);
            }
        };
        // Each thread's count of the closing's work, added up once it is done.
        const auto counted = [&](bool reports) {
            Scratch scratch;
            run(reports, scratch);
            const std::lock_guard<std::mutex> lock(workMutex);
            m_closingWork.ends += scratch.open.ends;
            m_closingWork.startsLooked += scratch.open.scanned;
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(counted, false);
        counted(true);
        for (std::thread& helper : helpers)
            helper.join();
        if (canceled)
            return Status::Canceled;
    }
    if (sources)
        appendSources(mesh, layerWalks, *sources);
    // Layers in order, so that entry w holds the outlines of layer w of every mesh, mesh by mesh.
    if (out.size() < int(layerOut.size()))
        out.resize(int(layerOut.size()));
    for (std::size_t w = 0; w < layerOut.size(); ++w) {
        if (out[int(w)].isEmpty())
            out[int(w)] = std::move(layerOut[w]);
        else
            out[int(w)] += layerOut[w];
    }
    return Status::Done;
}

TevkSliceCutter::Status TevkSliceCutter::cutMeshes(const QVector<Mesh>& meshes, Outlines& out, const Progress& progress,
                                                   const IsCanceled& isCanceled, Sources* sources)
{
    for (int t = 0; t < meshes.size(); ++t) {
        preprocessHalfEdge(meshes[t], progress, t, meshes.size());
        if (spawnPolygons(out, meshes[t], progress, t, meshes.size(), isCanceled, sources) == Status::Canceled)
            return Status::Canceled;
    }
    return Status::Done;
}
