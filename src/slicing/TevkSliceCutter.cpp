#include "TevkSliceCutter.h"

#include "TevkDisjointSets.h"
#include "TevkLayerPlan.h"
#include "TevkOutlineMath.h"

#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

namespace {

constexpr quint32 kNone = 0xFFFFFFFFu;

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

// The point of segment lo-hi at height hf, in single precision as the mesh is stored.
QPointF crossing(const QVector3D& lo, const QVector3D& hi, float hf)
{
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

// Whether p lies on the straight wall from a to b: within a quarter of a micrometre of it, and the
// wall turning there by less than about half a degree (a facet of a rounded corner turns far more).
// Such a point is a crossing of a flat face's diagonal, no corner. It can fall within the tolerance
// of the wall's corner, and which of the two the walk would keep then depends only on where it
// started (on the order of the faces): the corner is kept instead, so that the top and bottom layers
// of a thin wall are cut as its middle is.
bool onWall(const QPointF& p, const QPointF& a, const QPointF& b)
{
    constexpr double kOnWallMm = 0.00025;
    constexpr double kStraightSine = 0.01;
    const QPointF u = p - a, v = b - p;
    const double turn = std::fabs(u.x() * v.y() - u.y() * v.x());
    return turn <= kStraightSine * std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y()) &&
           offSegment(p, a, b) <= kOnWallMm;
}

// Of a closed walk whose first point was a crossing on a wall and whose next crossing, the wall's
// corner, fell within the tolerance of it: the corner takes the first point's place (and the place
// of the closing repeat of it), as it would have anywhere else along the walk, and is no longer lost.
void keepCornerAfterFirst(QPolygonF& outline, const QPointF& corner, QVector<QPolygonF>& lostWalls, float& lost)
{
    const QPointF first = outline.constFirst();
    int before = outline.size() - 1;
    // The closing crossing is the first one again, worked out from the other end of its edge: the
    // same to the rounding of single precision.
    const QPointF last = outline[before];
    const bool repeats = before > 0 && std::hypot(last.x() - first.x(), last.y() - first.y()) <= 1e-4;
    if (repeats)
        --before;
    if (before < 1 || !onWall(first, outline[before], corner))
        return;
    outline.first() = corner;
    if (repeats)
        outline.last() = corner;
    // The wall recorded as lost from the first point over the corner now starts at the corner: whole
    // again, unless more was dropped after the corner.
    for (int w = 0; w < lostWalls.size(); ++w) {
        QPolygonF& wall = lostWalls[w];
        if (wall.size() > 2 && wall.constFirst() == first && wall[1] == corner) {
            wall.removeFirst();
            if (wall.size() < 3)
                lostWalls.remove(w);
            break;
        }
    }
    lost = 0.0f;
    for (const QPolygonF& wall : lostWalls) {
        for (int k = 1; k + 1 < wall.size(); ++k)
            lost = std::max(lost, float(offSegment(wall[k], wall.constFirst(), wall.constLast())));
    }
}

// Of a closed walk whose first point was a crossing on a wall within the tolerance of the corner the
// walk ended at (its closing crossing then dropped): the corner takes the first point's place, as it
// would have anywhere else along the walk, and stands at the end as the closing repeat.
void keepCornerBeforeFirst(QPolygonF& outline, double tolerance)
{
    const int n = outline.size();
    if (n < 4)
        return;
    const QPointF& first = outline.constFirst();
    const QPointF& corner = outline.constLast();
    if (std::fabs(corner.x() - first.x()) > tolerance || std::fabs(corner.y() - first.y()) > tolerance ||
        std::hypot(corner.x() - first.x(), corner.y() - first.y()) <= 1e-4 || !onWall(first, corner, outline[1]))
        return;
    outline.first() = corner;
}

// A walk of one layer that did not come back to its own start.
struct OpenWalk
{
    QPolygonF points; // in walk order
    quint32 start;    // the half-edge it entered its first triangle by
    quint32 exit;     // the half-edge it left its last triangle by; kNone if none
    float lostMm;     // farthest a dropped point lay off the points kept
    QVector<QPolygonF> lostWalls;
    QPointF end;       // its last crossing, kept or dropped
    bool brokeAtStart; // it began at a crossing without twin, not beside an earlier walk
    bool brokeAtEnd;   // it ended where the twins gave out, not at an earlier walk's crossing
    quint32 next = kNone;
    bool joined = false;  // some walk continues into this one
    bool taken = false;   // already part of an outline
    float bridged = 0.0f; // the gap the closing bridged to continue into this one (mm)
};

// The open walks of a layer and the joining's scratch, kept from layer to layer.
struct OpenWalks
{
    std::vector<OpenWalk> walks;
    std::vector<std::pair<quint64, quint32>> keys;  // edge key of a walk's start, walk
    std::vector<std::pair<double, quint32>> starts; // x of a walk's first point, walk
    struct Gap
    {
        double mm;
        quint32 from, to; // the walk whose end is open, the walk whose start is
        bool operator<(const Gap& o) const
        {
            return mm < o.mm || (mm == o.mm && (from < o.from || (from == o.from && to < o.to)));
        }
    };
    std::vector<Gap> gaps;
};

} // namespace

struct TevkSliceCutter::Scratch
{
    std::vector<std::uint8_t> marks;              // crossing already traced in this layer
    std::vector<quint32> marked;                  // what to clear after the layer
    std::vector<std::vector<quint32>> layerEdges; // per layer of the slab, its crossing half-edges
    OpenWalks open;                               // of the current layer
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

// Where walls of several bodies share an edge, only the first pair of half-edges along it are
// twins, so a walk across a touching wall stops there and the crossing goes on in another walk
// that starts at the same edge; a border or an earlier walk's start ends a walk too. The oriented
// segments of a layer of closed bodies still form closed cycles, however they were walked, so the
// open walks are joined end to start: first along the same mesh edge (the twin it ran into, then
// any walk starting on that edge), then by end points within the point tolerance. Ends still open
// then are closed across narrow openings of the mesh (a slit, a seam never welded): the nearest
// open end and open start are joined first, up to the closing reach, whether they belong to one
// walk or two. What is left open (a real hole of the mesh) stays open: no segment longer than the
// reach is made up to close it.
void joinOpenWalks(const MeshView& m, double tolerance, bool mirrored, OpenWalks& walks, QVector<QPolygonF>& outlines,
                   QVector<TevkSliceCutter::Walked>& walked)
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
    // Along the mesh edge the walk left by.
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
    // By end points (vertices that were not welded into one), the nearest start first; starts
    // sorted by x, so that a mesh of many open walks costs no search through all of them.
    auto& byX = walks.starts;
    byX.clear();
    for (quint32 j = 0; j < count; ++j) {
        if (!open[j].joined)
            byX.emplace_back(open[j].points.constFirst().x(), j);
    }
    std::sort(byX.begin(), byX.end());
    for (quint32 i = 0; i < count; ++i) {
        if (open[i].next != kNone)
            continue;
        const QPointF& end = open[i].points.constLast();
        quint32 best = kNone;
        double bestDistance = 0.0;
        auto it = std::lower_bound(byX.begin(), byX.end(), std::make_pair(end.x() - tolerance, quint32(0)));
        for (; it != byX.end() && it->first <= end.x() + tolerance; ++it) {
            const quint32 j = it->second;
            if (open[j].joined)
                continue;
            const QPointF& start = open[j].points.constFirst();
            const double dx = std::fabs(start.x() - end.x()), dy = std::fabs(start.y() - end.y());
            if (dy > tolerance)
                continue;
            if (best == kNone || dx + dy < bestDistance) {
                best = j;
                bestDistance = dx + dy;
            }
        }
        if (best != kNone)
            link(i, best);
    }
    // Across narrow openings, shortest gaps first, so that an end takes the start nearest to it
    // (its own walk's start too) and a wider gap never takes an end a narrower one needs. The
    // starts still open, by x, bound the search to the reach.
    const double reach = TevkSliceCutter::kClosingReachMm;
    byX.clear();
    for (quint32 j = 0; j < count; ++j) {
        if (!open[j].joined)
            byX.emplace_back(open[j].points.constFirst().x(), j);
    }
    std::sort(byX.begin(), byX.end());
    auto& gaps = walks.gaps;
    gaps.clear();
    for (quint32 i = 0; i < count && !byX.empty(); ++i) {
        if (open[i].next != kNone)
            continue;
        const QPointF& end = open[i].points.constLast();
        auto it = std::lower_bound(byX.begin(), byX.end(), std::make_pair(end.x() - reach, quint32(0)));
        for (; it != byX.end() && it->first <= end.x() + reach; ++it) {
            const QPointF& start = open[it->second].points.constFirst();
            const double mm = std::hypot(start.x() - end.x(), start.y() - end.y());
            if (mm <= reach)
                gaps.push_back(OpenWalks::Gap{mm, i, it->second});
        }
    }
    std::sort(gaps.begin(), gaps.end());
    for (const OpenWalks::Gap& gap : gaps) {
        // Each chain has one open end and one open start: joining any free pair either closes a
        // chain or makes two one, never a branch.
        if (open[gap.from].next != kNone || open[gap.to].joined)
            continue;
        link(gap.from, gap.to);
        open[gap.to].bridged = float(gap.mm);
    }
    // Chains first (from a walk nothing continues into), then the cycles that are left. Where a
    // walk broke off is kept: only there may the walls of one mesh lie apart by up to the
    // tolerance (the edge it broke off at is one wall of bodies that share it, and its last
    // crossings may have been dropped). Where a walk merely ran into one that started earlier on
    // the same surface, its crossings go on without a gap.
    const auto finish = [&](quint32 first) {
        QVector<QPointF> joins;
        const auto addEnds = [&joins](const OpenWalk& walk) {
            if (walk.brokeAtStart)
                joins.append(walk.points.constFirst());
            if (walk.brokeAtEnd && (joins.isEmpty() || joins.constLast() != walk.end))
                joins.append(walk.end);
        };
        addEnds(open[first]);
        QPolygonF outline = std::move(open[first].points);
        float lost = open[first].lostMm;
        float bridged = open[first].bridged;
        QVector<QPolygonF> lostWalls = std::move(open[first].lostWalls);
        open[first].taken = true;
        quint32 last = first;
        for (quint32 j = open[first].next; j != kNone && !open[j].taken; j = open[j].next) {
            open[j].taken = true;
            last = j;
            bridged = std::max(bridged, open[j].bridged);
            addEnds(open[j]);
            lost = std::max(lost, open[j].lostMm);
            lostWalls += open[j].lostWalls;
            const QPolygonF& more = open[j].points;
            int from = 0;
            const QPointF last = outline.constLast();
            if (std::fabs(more[0].x() - last.x()) <= tolerance && std::fabs(more[0].y() - last.y()) <= tolerance) {
                from = 1;
                // Of a crossing on a wall and the wall's corner, the corner stays, as it does
                // within a walk: which one came last depends only on where the walks broke off.
                if (outline.size() > 1 && onWall(last, outline[outline.size() - 2], more[0]))
                    outline.last() = more[0];
            }
            for (int p = from; p < more.size(); ++p)
                outline.append(more[p]);
        }
        // A cycle ends where it began, as a walk that closes on itself does.
        if (mirrored)
            std::reverse(outline.begin(), outline.end());
        outlines.append(outline);
        walked.append(TevkSliceCutter::Walked{kNone, lost, false, std::move(lostWalls), std::move(joins), bridged,
                                              open[last].next == kNone});
    };
    for (quint32 i = 0; i < count; ++i) {
        if (!open[i].joined && !open[i].taken)
            finish(i);
    }
    for (quint32 i = 0; i < count; ++i) {
        if (!open[i].taken)
            finish(i);
    }
    open.clear();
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
    struct Pair
    {
        float apart;
        quint32 u, l;
        bool operator<(const Pair& o) const
        {
            return apart < o.apart || (apart == o.apart && (u < o.u || (u == o.u && l < o.l)));
        }
    };
    std::vector<Pair> pairs;
    for (quint32 u : open) {
        const QVector3D& a = *m.origin(u);
        const QVector3D& b = *m.end(u);
        const Cell c = cellOf(b);
        for (qint64 dx = -1; dx <= 1; ++dx) {
            for (qint64 dy = -1; dy <= 1; ++dy) {
                for (qint64 dz = -1; dz <= 1; ++dz) {
                    const auto it = cells.find(Cell{std::get<0>(c) + dx, std::get<1>(c) + dy, std::get<2>(c) + dz});
                    if (it == cells.end())
                        continue;
                    for (quint32 l : it->second) {
                        if (l <= u)
                            continue;
                        const QVector3D& b2 = *m.origin(l);
                        const QVector3D& a2 = *m.end(l);
                        const float one = (b - b2).length(), other = (a - a2).length();
                        const float apart = std::max(one, other);
                        // Sides of a slit run against each other, apart (coincident sides are one
                        // wall of bodies that share it) and by less than they are long.
                        const QVector3D along = b - a, back = a2 - b2;
                        if (!(apart < reach) || apart <= 1e-5f || apart >= std::min(along.length(), back.length()) ||
                            QVector3D::dotProduct(along, back) > -0.5f * along.length() * back.length() ||
                            m.he[u].vertex == m.he[l].vertex)
                            continue;
                        pairs.push_back(Pair{apart, u, l});
                    }
                }
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<quint32> taken;
    for (const Pair& pair : pairs) {
        if (std::binary_search(taken.begin(), taken.end(), pair.u) ||
            std::binary_search(taken.begin(), taken.end(), pair.l))
            continue;
        taken.insert(std::upper_bound(taken.begin(), taken.end(), pair.u), pair.u);
        taken.insert(std::upper_bound(taken.begin(), taken.end(), pair.l), pair.l);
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
            // A mirrored mesh runs the other way round: its points are collected in walk order
            // here and the outline reversed at the end, which is the same as putting each new
            // point in front and comparing it with the front.
            QPolygonF outline;
            outline.append(crossing(b, a, hf));
            // Points dropped since the last kept, every one of them (a finely faceted corner drops
            // dozens), how far the farthest lay off the outline, and the walls where they did.
            QVarLengthArray<QPointF, 8> dropped;
            float lost = 0.0f;
            QVector<QPolygonF> lostWalls;
            const auto measureDropped = [&](const QPointF& from, const QPointF& to) {
                float off = 0.0f;
                for (const QPointF& d : dropped)
                    off = std::max(off, float(offSegment(d, from, to)));
                if (off > 0.0f) {
                    QPolygonF wall;
                    wall.reserve(dropped.size() + 2);
                    wall << from;
                    for (const QPointF& d : dropped)
                        wall << d;
                    wall << to;
                    lostWalls.append(wall);
                    lost = std::max(lost, off);
                }
                dropped.clear();
            };
            // The first point dropped right after the first point kept, which may be the corner the
            // first point stood for.
            std::optional<QPointF> afterFirst;
            quint32 c = start;
            quint32 exit = kNone; // the last half-edge the walk left through
            QPointF end = outline.constFirst();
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
                const QPointF q = crossing(*m.end(up), *m.origin(up), hf);
                end = q;
                const QPointF& last = outline.constLast();
                if (std::fabs(q.x() - last.x()) > tolerance || std::fabs(q.y() - last.y()) > tolerance) {
                    if (!dropped.isEmpty())
                        measureDropped(last, q);
                    outline.append(q);
                } else if (dropped.isEmpty() && outline.size() > 1 && onWall(last, outline[outline.size() - 2], q)) {
                    outline.last() = q;
                } else {
                    if (outline.size() == 1 && dropped.isEmpty())
                        afterFirst = q;
                    dropped.append(q);
                }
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
            if (!dropped.isEmpty())
                measureDropped(outline.constLast(), outline.constFirst());
            if (closed && afterFirst)
                keepCornerAfterFirst(outline, *afterFirst, lostWalls, lost);
            else if (closed)
                keepCornerBeforeFirst(outline, tolerance);
            if (closed) {
                if (mesh.mirrored)
                    std::reverse(outline.begin(), outline.end());
                const double twice = TevkOutlineMath::twiceSignedArea(outline.constData(), outline.size());
                outlines.append(outline);
                walked.append(Walked{start, lost, twice > 0.0, std::move(lostWalls)});
            } else {
                // Ends where the twins give out: at a wall edge that several bodies share, at a
                // border, or at the start of an earlier walk. Joined below.
                scratch.open.walks.push_back(OpenWalk{std::move(outline), start, exit, lost, std::move(lostWalls), end,
                                                      m.twin(start) >= m.count, brokeOff});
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
            OpenWalk walk{strip, kNone, kNone, 0.0f, {}, strip.constLast(), true, true};
            walk.bridged = band.widthMm;
            scratch.open.walks.push_back(std::move(walk));
        }
        if (!scratch.open.walks.empty())
            joinOpenWalks(m, tolerance, mesh.mirrored, scratch.open, outlines, walked);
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
        auto run = [&](bool reports) {
            Scratch scratch;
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
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(run, false);
        run(true);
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
