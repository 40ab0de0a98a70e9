#include "TevkOutlineContacts.h"

#include "TevkOutlineMath.h"

#include <QRectF>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace {

using Source = TevkSliceCutter::Source;

constexpr quint32 kNone = 0xFFFFFFFFu;

struct Outline
{
    int count = 0; // points without a closing repeat of the first
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool involved = false;
    bool touched = false;
    bool alongside = false; // runs along another outline (or itself) somewhere, not only across it
    bool nearOther = false; // its box meets the box of another body's outline
    std::size_t firstSegment = 0;
    std::size_t endSegment = 0; // past its last, the walls the cutter cut off it included
};

double squaredDistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    double t = 0.0;
    if (length2 > 0.0)
        t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2, 0.0, 1.0);
    const double ex = p.x() - (a.x() + t * dx), ey = p.y() - (a.y() + t * dy);
    return ex * ex + ey * ey;
}

double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    return std::sqrt(squaredDistanceToSegment(p, a, b));
}

double cross(const QPointF& o, const QPointF& a, const QPointF& b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Whether a-b and c-d cross, their ends strictly on both sides of the other.
bool crossing(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

double dot(const QPointF& a, const QPointF& b)
{
    return a.x() * b.x() + a.y() * b.y();
}

QPointF closestOn(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF v = b - a;
    const double vv = dot(v, v);
    return vv > 0.0 ? a + std::clamp(dot(p - a, v) / vv, 0.0, 1.0) * v : a;
}

// Where segments a-b and c-d come closest: where they cross, or halfway between their closest
// points. Within half their distance of both, so that a grid cell holding it holds both.
QPointF meetingPoint(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, bool crosses)
{
    if (crosses) {
        const double d1 = cross(c, d, a), d2 = cross(c, d, b);
        return a + d1 / (d1 - d2) * (b - a);
    }
    const std::array<std::pair<QPointF, QPointF>, 4> candidates{
        {{a, closestOn(a, c, d)}, {b, closestOn(b, c, d)}, {c, closestOn(c, a, b)}, {d, closestOn(d, a, b)}}};
    const auto length2 = [](const std::pair<QPointF, QPointF>& p) {
        return dot(p.first - p.second, p.first - p.second);
    };
    const auto best = std::min_element(candidates.begin(), candidates.end(),
                                       [&length2](const auto& x, const auto& y) { return length2(x) < length2(y); });
    return (best->first + best->second) / 2.0;
}

// Narrows [lo, hi] to the t where p + t q lies within [low, high].
void keepWithin(double p, double q, double low, double high, double& lo, double& hi)
{
    if (std::fabs(q) < 1e-15) {
        if (p < low || p > high)
            hi = lo - 1.0;
        return;
    }
    const double t0 = (low - p) / q, t1 = (high - p) / q;
    lo = std::max(lo, std::min(t0, t1));
    hi = std::min(hi, std::max(t0, t1));
}

// The stretch of a-b within r of segment c-d, as parameters along a-b (0 at a, 1 at b); false
// when there is none. The points within r of c-d form a capsule, which is convex: the stretch is
// one interval, the hull of what the line shares with its two end discs and its band.
bool stretchNear(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, double r, double& lo,
                 double& hi)
{
    const QPointF v = b - a;
    const double vv = dot(v, v);
    if (vv <= 0.0) {
        lo = 0.0;
        hi = 1.0;
        return distanceToSegment(a, c, d) <= r;
    }
    lo = 1e300;
    hi = -1e300;
    const auto take = [&lo, &hi](double t0, double t1) {
        if (t0 <= t1) {
            lo = std::min(lo, t0);
            hi = std::max(hi, t1);
        }
    };
    for (const QPointF& e : {c, d}) {
        const QPointF w = a - e;
        const double half = dot(v, w);
        const double discriminant = half * half - vv * (dot(w, w) - r * r);
        if (discriminant >= 0.0) {
            const double root = std::sqrt(discriminant);
            take((-half - root) / vv, (-half + root) / vv);
        }
    }
    const QPointF u = d - c;
    const double uu = dot(u, u);
    if (uu > 0.0) {
        double t0 = -1e300, t1 = 1e300;
        const QPointF w = a - c;
        keepWithin(dot(w, u), dot(v, u), 0.0, uu, t0, t1);
        const double across = r * std::sqrt(uu);
        keepWithin(u.x() * w.y() - u.y() * w.x(), u.x() * v.y() - u.y() * v.x(), -across, across, t0, t1);
        take(t0, t1);
    }
    lo = std::max(lo, 0.0);
    hi = std::min(hi, 1.0);
    return lo <= hi;
}

// A uniform grid of segments, stored cell by cell (counted first, then filled).
class SegmentGrid
{
public:
    // Empties the grid and lays it out anew; what it holds keeps its memory for the next layer.
    void reset(double minX, double minY, double maxX, double maxY, std::size_t segments, double reach)
    {
        m_minX = minX;
        m_minY = minY;
        m_reach = reach;
        const double width = std::max(maxX - minX, reach), height = std::max(maxY - minY, reach);
        // About one cell per segment, none narrower than the reach.
        m_side = std::max(std::sqrt(width * height / double(std::max<std::size_t>(segments, 1))), 4.0 * reach);
        m_cols = std::max(1, int(std::ceil(width / m_side)));
        m_rows = std::max(1, int(std::ceil(height / m_side)));
        m_starts.assign(std::size_t(m_cols) * std::size_t(m_rows) + 1, 0);
        m_entries.clear();
    }

    int col(double x) const { return std::clamp(int((x - m_minX) / m_side), 0, m_cols - 1); }
    int row(double y) const { return std::clamp(int((y - m_minY) / m_side), 0, m_rows - 1); }
    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    double cellLeft(int c) const { return m_minX + c * m_side; }

    // Calls visit(cell) for every cell within the reach of segment a-b: per column, the rows the
    // segment spans over that column.
    template <typename Visit> void cellsOf(const QPointF& a, const QPointF& b, Visit visit) const
    {
        const double x0 = std::min(a.x(), b.x()) - m_reach, x1 = std::max(a.x(), b.x()) + m_reach;
        const double dx = b.x() - a.x();
        const int firstCol = col(x0), lastCol = col(x1);
        if (firstCol == lastCol) {
            // Within one column the segment spans it from end to end: the rows are those of its
            // ends, as the general case below computes them.
            const double yb = std::fabs(dx) < 1e-12 ? b.y() : a.y() + (b.y() - a.y());
            for (int r = row(std::min(a.y(), yb) - m_reach), top = row(std::max(a.y(), yb) + m_reach); r <= top; ++r)
                visit(std::size_t(r) * std::size_t(m_cols) + std::size_t(firstCol));
            return;
        }
        for (int c = firstCol, last = lastCol; c <= last; ++c) {
            double lo, hi;
            if (std::fabs(dx) < 1e-12) {
                lo = std::min(a.y(), b.y());
                hi = std::max(a.y(), b.y());
            } else {
                const double from = std::clamp(cellLeft(c) - m_reach, std::min(a.x(), b.x()), std::max(a.x(), b.x()));
                const double to = std::clamp(cellLeft(c + 1) + m_reach, std::min(a.x(), b.x()), std::max(a.x(), b.x()));
                // At an end, what the line's formula gives there without dividing: a segment
                // within one column spans it from end to end.
                const auto yAt = [&a, &b, dx](double x) {
                    return x == a.x()   ? a.y()
                           : x == b.x() ? a.y() + (b.y() - a.y())
                                        : a.y() + (x - a.x()) / dx * (b.y() - a.y());
                };
                const double y0 = yAt(from), y1 = yAt(to);
                lo = std::min(y0, y1);
                hi = std::max(y0, y1);
            }
            for (int r = row(lo - m_reach), top = row(hi + m_reach); r <= top; ++r)
                visit(std::size_t(r) * std::size_t(m_cols) + std::size_t(c));
        }
    }

    // Segments go in in ascending order, so that each cell lists its segments in that order.
    void add(const QPointF& a, const QPointF& b, quint32 segment)
    {
        cellsOf(a, b, [this, segment](std::size_t cell) { addAt(cell, segment); });
    }
    void addAt(std::size_t cell, quint32 segment)
    {
        ++m_starts[cell + 1];
        m_entries.push_back({quint32(cell), segment});
    }
    void endAdding()
    {
        for (std::size_t i = 1; i < m_starts.size(); ++i)
            m_starts[i] += m_starts[i - 1];
        m_items.resize(m_starts.back());
        m_fill.assign(m_starts.begin(), m_starts.end() - 1);
        for (const Entry& e : m_entries)
            m_items[m_fill[e.cell]++] = e.segment;
    }
    std::size_t cellCount() const { return m_starts.size() - 1; }
    std::size_t cellsHeld() const { return m_starts.capacity(); }
    const quint32* begin(std::size_t cell) const { return m_items.data() + m_starts[cell]; }
    const quint32* end(std::size_t cell) const { return m_items.data() + m_starts[cell + 1]; }
    std::size_t cellAt(int c, int r) const { return std::size_t(r) * std::size_t(m_cols) + std::size_t(c); }

private:
    double m_minX, m_minY, m_reach, m_side = 1.0;
    int m_cols = 1, m_rows = 1;
    struct Entry
    {
        quint32 cell, segment;
    };
    std::vector<std::size_t> m_starts;
    std::vector<std::size_t> m_fill;
    std::vector<Entry> m_entries;
    std::vector<quint32> m_items;
};

// What the search needs of the sources, without copying their walls at every pair.
struct Kind
{
    quint32 body, mesh;
    bool joined;
};

// A segment of an outline, or of a wall the cutter cut off it (index kNone, wall set).
struct Segment
{
    QPointF from, to;
    quint32 owner, index;
    const QPolygonF* wall;
    double along; // of its start, on its outline, mm
};

// Of a segment of a joined outline, the stretch within reach of a join of its outline (Source::joins),
// as parameters along it.
struct JoinStretch
{
    quint32 segment;
    double lo, hi;
};

// The search's working memory, kept by each thread from one layer to the next: a layer of a model
// and its supports lists thousands of segments, and its lists need not be grown anew for each.
struct Scratch
{
    std::vector<Kind> kinds;
    std::vector<Outline> info;
    std::vector<int> order;
    std::vector<Segment> segments;
    std::vector<double> perimeter;
    SegmentGrid grid;
    std::vector<quint64> occupant;                     // per cell
    std::vector<std::pair<std::size_t, quint32>> held; // cells of a large outline's segments
    std::vector<std::size_t> heldFrom;                 // per outline, into held
    std::vector<char> small, lonely;                   // per outline
    std::vector<char> nearJoin;                        // per segment, when some outline has joins
    std::vector<JoinStretch> joinStretches;            // by segment
};

// One layer's search, step by step, over the thread's scratch.
class Search
{
public:
    using Result = TevkOutlineContacts::Result;

    Search(const QVector<QPolygonF>& outlines, const QVector<Source>& sources, double reach, double wallReach,
           bool wantSeams, bool onlyAlongside, Scratch& scratch)
        : m_outlines(outlines), m_sources(sources), m_reach(reach), m_wallReach(wallReach),
          m_widest(std::max(reach, wallReach)), m_wantSeams(wantSeams), m_onlyAlongside(onlyAlongside),
          m_n(outlines.size()), m_sourced(sources.size() == outlines.size()), m_s(scratch)
    {
    }

    // Once: it hands over what it found.
    Result run()
    {
        if (!needsLooking())
            return std::move(m_result);
        measureOutlines();
        if (!pairBoxes())
            return std::move(m_result);
        listSegments();
        layOutGrid();
        findLonelyOutlines();
        fillGrid();
        markStretchesNearJoins();
        if (scanPairs())
            return std::move(m_result); // met, and no seams wanted
        if (m_wantSeams) {
            m_result.touching.resize(std::size_t(std::max(m_n, 0)));
            m_result.alongside.resize(std::size_t(std::max(m_n, 0)));
            for (int i = 0; i < m_n; ++i) {
                m_result.touching[std::size_t(i)] = m_s.info[std::size_t(i)].touched;
                m_result.alongside[std::size_t(i)] = m_s.info[std::size_t(i)].alongside;
            }
        }
        if (!m_result.meet)
            windOutlinesApart();
        return std::move(m_result);
    }

private:
    static constexpr quint64 kMixed = ~quint64(0); // a cell taken by several bodies

    const Kind& kindOf(int i) const { return m_s.kinds[std::size_t(i)]; }

    // The farthest apart two outlines' walls may lie and still touch somewhere, from what they
    // are. Where the cutter cut a corner, the wall it cut is compared as well (see
    // Source::lostWalls), so what a dropped point moves widens no reach. The joined walls' reach
    // holds only between walks of one mesh that both broke off at walls its bodies share (or a
    // joined walk and itself), and there only near a join (see scanPairs): a walk that closed on
    // itself shares no wall with another, a part beside such bodies keeps the gap it has to them,
    // and so do joined walls far from where their walks broke off.
    double boundOf(const Kind& a, const Kind& b) const
    {
        return a.mesh == b.mesh && a.joined && b.joined ? m_widest : m_reach;
    }

    // Whether there is anything to compare: one body whose walks all closed (the usual model
    // layer) is settled here.
    bool needsLooking()
    {
        std::vector<Kind>& kinds = m_s.kinds;
        kinds.resize(std::size_t(std::max(m_n, 0)));
        for (int i = 0; i < m_n; ++i)
            kinds[std::size_t(i)] = m_sourced ? Kind{m_sources[i].body, m_sources[i].mesh, m_sources[i].joined}
                                              : Kind{quint32(i), quint32(i), true};
        if (!m_sourced)
            return true;
        return std::any_of(m_sources.begin(), m_sources.end(),
                           [this](const Source& s) { return s.joined || s.body != m_sources.front().body; });
    }

    // Each outline's count of points and its box, the walls the cutter cut off it included.
    void measureOutlines()
    {
        std::vector<Outline>& info = m_s.info;
        info.assign(m_n > 0 ? std::size_t(m_n) : 0, Outline{});
        for (int i = 0; i < m_n; ++i) {
            const QPolygonF& p = m_outlines[i];
            Outline& o = info[std::size_t(i)];
            o.count = p.size();
            if (o.count > 1 && p.constFirst() == p.constLast())
                --o.count;
            if (o.count < 2)
                continue;
            o.minX = o.maxX = p[0].x();
            o.minY = o.maxY = p[0].y();
            for (int k = 0; k < o.count; ++k) {
                const QPointF& a = p[k];
                o.minX = std::min(o.minX, a.x());
                o.maxX = std::max(o.maxX, a.x());
                o.minY = std::min(o.minY, a.y());
                o.maxY = std::max(o.maxY, a.y());
            }
            if (m_sourced) {
                for (const QPolygonF& wall : m_sources[i].lostWalls) {
                    for (const QPointF& q : wall) {
                        o.minX = std::min(o.minX, q.x());
                        o.maxX = std::max(o.maxX, q.x());
                        o.minY = std::min(o.minY, q.y());
                        o.maxY = std::max(o.maxY, q.y());
                    }
                }
            }
        }
    }

    // Pairs that may meet: boxes within the reach, and different bodies or a joined walk. False
    // when there is none.
    bool pairBoxes()
    {
        std::vector<Outline>& info = m_s.info;
        std::vector<int>& order = m_s.order;
        order.clear();
        for (int i = 0; i < m_n; ++i) {
            if (info[std::size_t(i)].count >= 2)
                order.push_back(i);
        }
        std::sort(order.begin(), order.end(), [&info](int a, int b) { return info[a].minX < info[b].minX; });
        bool any = false;
        for (std::size_t u = 0; u < order.size(); ++u) {
            Outline& first = info[std::size_t(order[u])];
            const Kind& s = kindOf(order[u]);
            if (s.joined && first.count >= 3) {
                first.involved = true; // may run along its own wall
                any = true;
            }
            for (std::size_t v = u + 1; v < order.size() && info[std::size_t(order[v])].minX <= first.maxX + m_widest;
                 ++v) {
                Outline& second = info[std::size_t(order[v])];
                const Kind& t = kindOf(order[v]);
                if (s.body == t.body && !s.joined && !t.joined)
                    continue;
                const double near = boundOf(s, t);
                if (second.minX > first.maxX + near || second.minY > first.maxY + near ||
                    first.minY > second.maxY + near)
                    continue;
                first.involved = second.involved = true;
                first.nearOther = second.nearOther = true;
                any = true;
            }
        }
        return any;
    }

    // The segments of the outlines involved, and the box around them all.
    void listSegments()
    {
        std::vector<Outline>& info = m_s.info;
        std::vector<Segment>& segs = m_s.segments;
        std::vector<double>& perimeter = m_s.perimeter; // of the outlines involved, mm
        perimeter.assign(std::size_t(m_n), 0.0);
        // Counted first: the list is written in place, without a check for room at every segment,
        // and every place of it is written, so what it held from the last layer is not cleared.
        std::size_t segmentCount = 0;
        for (int i = 0; i < m_n; ++i) {
            if (!info[std::size_t(i)].involved)
                continue;
            segmentCount += std::size_t(info[std::size_t(i)].count);
            if (m_sourced) {
                for (const QPolygonF& wall : m_sources[i].lostWalls)
                    segmentCount += std::size_t(std::max(0, wall.size() - 1));
            }
        }
        segs.resize(segmentCount);
        std::size_t written = 0;
        for (int i = 0; i < m_n; ++i) {
            Outline& o = info[std::size_t(i)];
            if (!o.involved)
                continue;
            m_minX = std::min(m_minX, o.minX);
            m_minY = std::min(m_minY, o.minY);
            m_maxX = std::max(m_maxX, o.maxX);
            m_maxY = std::max(m_maxY, o.maxY);
            o.firstSegment = written;
            // Lengths along it only matter for a joined outline, which may run along its own wall.
            const bool measured = kindOf(i).joined;
            double length = 0.0;
            const QPointF* points = m_outlines[i].constData();
            for (int k = 0; k < o.count; ++k) {
                Segment& segment = segs[written++];
                segment = {points[k], points[k + 1 < o.count ? k + 1 : 0], quint32(i), quint32(k), nullptr, length};
                if (measured) {
                    const double dx = segment.to.x() - segment.from.x(), dy = segment.to.y() - segment.from.y();
                    length += std::sqrt(dx * dx + dy * dy);
                }
            }
            perimeter[std::size_t(i)] = length;
            if (m_sourced) {
                for (const QPolygonF& wall : m_sources[i].lostWalls) {
                    for (int k = 0; k + 1 < wall.size(); ++k)
                        segs[written++] = {wall[k], wall[k + 1], quint32(i), kNone, &wall, 0.0};
                }
            }
            o.endSegment = written;
        }
    }

    void layOutGrid()
    {
        m_s.grid.reset(m_minX - m_widest, m_minY - m_widest, m_maxX + m_widest, m_maxY + m_widest, m_s.segments.size(),
                       m_widest);
    }

    // The cells an outline's segments can take. Where a segment crosses a column rounds to within
    // an ulp of its ends, far below the margin of the rows.
    void spanOf(const Outline& o, int& c0, int& c1, int& r0, int& r1) const
    {
        const SegmentGrid& grid = m_s.grid;
        c0 = grid.col(o.minX - m_widest);
        c1 = grid.col(o.maxX + m_widest);
        r0 = grid.row(o.minY - m_widest - 1e-9);
        r1 = grid.row(o.maxY + m_widest + 1e-9);
    }

    quint64 occupantKeyOf(int i) const { return kindOf(i).joined ? kMixed : quint64(kindOf(i).body) + 1; }

    // An outline that closed on itself can be left out of the grid where it would form no pair
    // that counts: no segment of another body (or of a joined walk) shares a cell with it, but
    // those of outlines whose boxes lie farther apart than the reach, which the pairs pass over
    // anyway (their segments' boxes lie as far apart). A support standing in a model's box, away
    // from the model's wall, costs nothing then. Small outlines are judged by their boxes; the
    // segments of large ones (a model's wall round the supports) mark the cells they take.
    void findLonelyOutlines()
    {
        const std::vector<Outline>& info = m_s.info;
        const std::vector<Segment>& segs = m_s.segments;
        const std::vector<int>& order = m_s.order;
        SegmentGrid& grid = m_s.grid;
        std::vector<quint64>& occupant = m_s.occupant; // 0: none, kMixed: several bodies, else body + 1
        std::vector<std::pair<std::size_t, quint32>>& held = m_s.held;
        std::vector<std::size_t>& heldFrom = m_s.heldFrom;
        std::vector<char>& lonely = m_s.lonely;
        std::vector<char>& small = m_s.small;
        occupant.assign(grid.cellCount(), 0);
        held.clear();
        heldFrom.assign(std::size_t(m_n) + 1, 0);
        lonely.assign(std::size_t(m_n), 0);
        // Small: its box takes not many more cells than its segments would.
        const auto isSmall = [&](int i) {
            const Outline& o = info[std::size_t(i)];
            int c0, c1, r0, r1;
            spanOf(o, c0, c1, r0, r1);
            const std::size_t cells = std::size_t(c1 - c0 + 1) * std::size_t(r1 - r0 + 1);
            return o.involved && !kindOf(i).joined && cells <= 16 + 2 * (o.endSegment - o.firstSegment);
        };
        small.assign(std::size_t(m_n), 0);
        m_anyLonely = false;
        for (int i = 0; i < m_n; ++i) {
            const Outline& o = info[std::size_t(i)];
            heldFrom[std::size_t(i)] = held.size();
            small[std::size_t(i)] = isSmall(i);
            lonely[std::size_t(i)] = small[std::size_t(i)];
            m_anyLonely = m_anyLonely || lonely[std::size_t(i)];
            if (!o.involved || lonely[std::size_t(i)])
                continue;
            const quint64 key = occupantKeyOf(i);
            for (std::size_t g = o.firstSegment; g < o.endSegment; ++g)
                grid.cellsOf(segs[g].from, segs[g].to, [&](std::size_t cell) {
                    quint64& there = occupant[cell];
                    there = there == 0 || there == key ? key : kMixed;
                    held.emplace_back(cell, quint32(g));
                });
        }
        heldFrom[std::size_t(m_n)] = held.size();
        if (!m_anyLonely)
            return;
        // Small outlines of other bodies whose boxes come within the reach of each other stay.
        for (std::size_t u = 0; u < order.size(); ++u) {
            const int x = order[u];
            if (!small[std::size_t(x)])
                continue;
            const Outline& first = info[std::size_t(x)];
            for (std::size_t v = u + 1;
                 v < order.size() && info[std::size_t(order[v])].minX <= first.maxX + m_widest + 1e-9; ++v) {
                const int y = order[v];
                if (!small[std::size_t(y)] || occupantKeyOf(x) == occupantKeyOf(y))
                    continue;
                const Outline& second = info[std::size_t(y)];
                const double near = boundOf(kindOf(x), kindOf(y)) + 1e-9;
                if (second.minX > first.maxX + near || second.minY > first.maxY + near ||
                    first.minY > second.maxY + near)
                    continue;
                lonely[std::size_t(x)] = lonely[std::size_t(y)] = 0;
            }
        }
        // And so do those in a cell a large outline of another body takes.
        m_anyLonely = false;
        for (int i = 0; i < m_n; ++i) {
            if (!lonely[std::size_t(i)])
                continue;
            int c0, c1, r0, r1;
            spanOf(info[std::size_t(i)], c0, c1, r0, r1);
            const quint64 key = occupantKeyOf(i);
            bool alone = true;
            for (int r = r0; r <= r1 && alone; ++r)
                for (int c = c0; c <= c1 && alone; ++c) {
                    const quint64 there = occupant[grid.cellAt(c, r)];
                    alone = there == 0 || there == key;
                }
            lonely[std::size_t(i)] = alone;
            m_anyLonely = m_anyLonely || alone;
        }
    }

    // The segments of the outlines involved and not lonely, in ascending order.
    void fillGrid()
    {
        const std::vector<Outline>& info = m_s.info;
        const std::vector<Segment>& segs = m_s.segments;
        const std::vector<std::pair<std::size_t, quint32>>& held = m_s.held;
        const std::vector<std::size_t>& heldFrom = m_s.heldFrom;
        SegmentGrid& grid = m_s.grid;
        for (int i = 0; i < m_n; ++i) {
            const Outline& o = info[std::size_t(i)];
            if (!o.involved || m_s.lonely[std::size_t(i)])
                continue;
            if (heldFrom[std::size_t(i) + 1] != heldFrom[std::size_t(i)]) {
                for (std::size_t h = heldFrom[std::size_t(i)]; h < heldFrom[std::size_t(i) + 1]; ++h)
                    grid.addAt(held[h].first, held[h].second);
            } else {
                for (std::size_t g = o.firstSegment; g < o.endSegment; ++g)
                    grid.add(segs[g].from, segs[g].to, quint32(g));
            }
        }
        grid.endAdding();
    }

    // The stretches of the segments of joined outlines within the joined walls' reach and a
    // cutter's tolerance of where a walk of their outline broke off (Source::joins): there the
    // walls may lie that far apart and still be one wall of the mesh. Looked up in the cells around
    // each join, which hold every segment of a joined outline (never lonely) that comes that near.
    void markStretchesNearJoins()
    {
        std::vector<char>& nearJoin = m_s.nearJoin;
        std::vector<JoinStretch>& stretches = m_s.joinStretches;
        nearJoin.clear();
        stretches.clear();
        if (!m_sourced || !(m_wallReach > m_reach))
            return;
        const double r = m_wallReach + TevkSliceCutter::kPointTolerance;
        const SegmentGrid& grid = m_s.grid;
        const std::vector<Segment>& segs = m_s.segments;
        for (int i = 0; i < m_n; ++i) {
            if (!m_s.info[std::size_t(i)].involved || !kindOf(i).joined || m_sources[i].joins.isEmpty())
                continue;
            if (nearJoin.empty())
                nearJoin.assign(segs.size(), 0);
            for (const QPointF& p : m_sources[i].joins) {
                for (int row = grid.row(p.y() - r), top = grid.row(p.y() + r); row <= top; ++row) {
                    for (int col = grid.col(p.x() - r), last = grid.col(p.x() + r); col <= last; ++col) {
                        const std::size_t cell = grid.cellAt(col, row);
                        for (const quint32* s = grid.begin(cell); s != grid.end(cell); ++s) {
                            double lo, hi;
                            if (segs[*s].owner != quint32(i) ||
                                !stretchNear(segs[*s].from, segs[*s].to, p, p, r, lo, hi))
                                continue;
                            nearJoin[*s] = 1;
                            stretches.push_back({*s, lo, hi});
                        }
                    }
                }
            }
        }
        // A segment lies in several cells around a join, and found in each alike.
        const auto key = [](const JoinStretch& j) { return std::make_tuple(j.segment, j.lo, j.hi); };
        std::sort(stretches.begin(), stretches.end(),
                  [&key](const JoinStretch& x, const JoinStretch& y) { return key(x) < key(y); });
        stretches.erase(std::unique(stretches.begin(), stretches.end(),
                                    [&key](const JoinStretch& x, const JoinStretch& y) { return key(x) == key(y); }),
                        stretches.end());
    }

    // The segment `step` (-1, 0 or 1) places from s along its outline, or along the cut wall s
    // belongs to; kNone past the ends of a wall.
    quint32 beside(quint32 s, int step) const
    {
        const std::vector<Segment>& segs = m_s.segments;
        if (step == 0)
            return s;
        if (segs[s].index == kNone) {
            const std::size_t t = std::size_t(qint64(s) + step);
            return t < segs.size() && segs[t].wall == segs[s].wall ? quint32(t) : kNone;
        }
        const Outline& o = m_s.info[segs[s].owner];
        const std::size_t count = std::size_t(o.count);
        const std::size_t k = step > 0 ? (segs[s].index + 1) % count : (segs[s].index + count - 1) % count;
        return quint32(o.firstSegment + k);
    }

    // Whether segments next to s and t (or they themselves) cross: s and t then meet where their
    // walls cross, not where they run along each other.
    bool crossingNear(quint32 s, quint32 t) const
    {
        const std::vector<Segment>& segs = m_s.segments;
        for (int i = -1; i <= 1; ++i) {
            const quint32 u = beside(s, i);
            if (u == kNone)
                continue;
            for (int k = -1; k <= 1; ++k) {
                const quint32 v = beside(t, k);
                if (v != kNone && crossing(segs[u].from, segs[u].to, segs[v].from, segs[v].to))
                    return true;
            }
        }
        return false;
    }

    // Where a and b come within the joined walls' reach near a join of either's outline: the
    // stretch near the join and the other segment, as seam-to-be; false where they do not.
    bool meetNearJoin(quint32 a, quint32 b, std::array<QPointF, 4>& pieces) const
    {
        const std::vector<Segment>& segs = m_s.segments;
        const std::vector<JoinStretch>& stretches = m_s.joinStretches;
        for (const auto& [s, t] : {std::make_pair(a, b), std::make_pair(b, a)}) {
            if (!m_s.nearJoin[s])
                continue;
            const Segment& p = segs[s];
            const Segment& q = segs[t];
            const auto by = [](const JoinStretch& j, quint32 k) { return j.segment < k; };
            for (auto j = std::lower_bound(stretches.begin(), stretches.end(), s, by);
                 j != stretches.end() && j->segment == s; ++j) {
                const QPointF from = p.from + j->lo * (p.to - p.from), to = p.from + j->hi * (p.to - p.from);
                if (std::sqrt(std::min(
                        {squaredDistanceToSegment(from, q.from, q.to), squaredDistanceToSegment(to, q.from, q.to),
                         squaredDistanceToSegment(q.from, from, to), squaredDistanceToSegment(q.to, from, to)})) <=
                    m_wallReach) {
                    pieces = {from, to, q.from, q.to};
                    return true;
                }
            }
        }
        return false;
    }

    // Segments of two outlines that may meet, or of one joined outline far apart along it, closer
    // than their reach. A pair sharing several cells is looked at in each, but counts only in the
    // cell that holds the point where it meets: along a long shared wall every pair shares cells,
    // and each seam more is one more path to offset. True when the search is over: some meet and
    // no seams are wanted.
    bool scanPairs()
    {
        const SegmentGrid& grid = m_s.grid;
        const std::vector<Segment>& segs = m_s.segments;
        const std::vector<Outline>& info = m_s.info;
        const bool anyNearJoin = !m_s.nearJoin.empty();
        for (std::size_t cell = 0; cell < grid.cellCount(); ++cell) {
            const quint32* first = grid.begin(cell);
            const quint32* last = grid.end(cell);
            // A cell lists its segments in ascending order, and an outline's segments (its cut
            // walls with them) follow one another: the segments of an outline that closed on
            // itself, never compared with themselves, are a run that each of them passes over.
            const quint32* runEnd = first;
            for (const quint32* x = first; x != last; ++x) {
                const quint32 a = *x;
                const Segment& p = segs[a];
                const int oa = int(p.owner);
                const Kind& sa = kindOf(oa);
                if (x >= runEnd) {
                    const std::size_t end = info[std::size_t(oa)].endSegment;
                    for (runEnd = x + 1; runEnd != last && *runEnd < end;)
                        ++runEnd;
                }
                for (const quint32* y = sa.joined ? x + 1 : runEnd; y != last; ++y) {
                    const quint32 b = *y;
                    const Segment& q = segs[b];
                    const int ob = int(q.owner);
                    const Kind& sb = kindOf(ob);
                    const double bound = boundOf(sa, sb);
                    if (oa == ob) {
                        if (p.index == kNone || q.index == kNone)
                            continue;
                        const int count = info[std::size_t(oa)].count;
                        const int apart = std::abs(int(p.index) - int(q.index));
                        if (!sa.joined || apart <= 1 || apart >= count - 1)
                            continue;
                        // Along the outline, the stretch between them must be longer than a turn
                        // within the widest reach they may have: a walk back along a wall, not a
                        // bend.
                        const double from = std::min(p.along, q.along), to = std::max(p.along, q.along);
                        const double between = std::min(to - from, m_s.perimeter[std::size_t(oa)] - (to - from));
                        if (between <= 8.0 * bound)
                            continue;
                    } else if (sa.body == sb.body && !sa.joined && !sb.joined) {
                        continue;
                    }
                    // The joined walls' reach only where one of them runs near a join.
                    const bool nearJoin = bound > m_reach && anyNearJoin && (m_s.nearJoin[a] || m_s.nearJoin[b]);
                    const double near = nearJoin ? bound : m_reach;
                    // Segments whose boxes lie clearly farther apart than the reach are farther
                    // apart too, and cannot cross: most pairs of a cell, spared the rest. The margin
                    // is far above the rounding of the distance and of the crossing's products, so
                    // no pair they would keep is dropped.
                    const double apartX = std::max(std::min(q.from.x(), q.to.x()) - std::max(p.from.x(), p.to.x()),
                                                   std::min(p.from.x(), p.to.x()) - std::max(q.from.x(), q.to.x()));
                    const double apartY = std::max(std::min(q.from.y(), q.to.y()) - std::max(p.from.y(), p.to.y()),
                                                   std::min(p.from.y(), p.to.y()) - std::max(q.from.y(), q.to.y()));
                    if (std::max(apartX, apartY) > near + 1e-9)
                        continue;
                    const bool crosses = crossing(p.from, p.to, q.from, q.to);
                    // The root of the least square is the least of the roots, to the bit.
                    const double distance = crosses
                                                ? 0.0
                                                : std::sqrt(std::min({squaredDistanceToSegment(p.from, q.from, q.to),
                                                                      squaredDistanceToSegment(p.to, q.from, q.to),
                                                                      squaredDistanceToSegment(q.from, p.from, p.to),
                                                                      squaredDistanceToSegment(q.to, p.from, p.to)}));
                    if (distance > near)
                        continue;
                    const bool touch = distance <= m_reach;
                    std::array<QPointF, 4> pieces;
                    const bool besideJoin = nearJoin && meetNearJoin(a, b, pieces);
                    if (!touch && !besideJoin)
                        continue;
                    m_result.meet = true;
                    if (!m_wantSeams)
                        return true;
                    addSeams(a, b, cell, crosses, touch, besideJoin ? &pieces : nullptr);
                }
            }
        }
        return false;
    }

    // Segments a and b touch or cross (`touch`), or come within the joined walls' reach near a
    // join (`pieces`, the stretch there and the other segment): their outlines are flagged, and
    // where the cell holds the point where they meet, the seam that closes what lies between them.
    void addSeams(quint32 a, quint32 b, std::size_t cell, bool crosses, bool touch,
                  const std::array<QPointF, 4>* pieces)
    {
        const std::vector<Segment>& segs = m_s.segments;
        const Segment& p = segs[a];
        const Segment& q = segs[b];
        Outline& first = m_s.info[p.owner];
        Outline& second = m_s.info[q.owner];
        first.touched = second.touched = true;
        // Walls that run along each other leave the cutter's slivers between them: a wall that
        // two bodies share, walked by each the other way round. Walls that cross or overlap (a
        // support sunk into a model, a part inside another) do not: a segment near one that its
        // neighbour crosses belongs to the crossing, and walls that run the same way near each
        // other bound solids that overlap there.
        const bool along = !crosses && dot(p.to - p.from, q.to - q.from) < 0.0 && !crossingNear(a, b);
        if (along)
            first.alongside = second.alongside = true;
        else if (m_onlyAlongside)
            return;
        const bool added = touch ? addSeam({p.from, p.to, q.from, q.to}, cell, crosses, m_reach, along)
                                 : addSeam(*pieces, cell, false, m_wallReach, along);
        if (touch && pieces)
            addSeam(*pieces, cell, false, m_wallReach, along);
        if (!added)
            return;
        // Where the wall of a cut corner touches, the sliver is the wedge between that wall and
        // the chord the outline kept: the hull of the points kept on both sides and those dropped.
        for (const quint32 s : {a, b}) {
            if (const QPolygonF* wall = segs[s].wall) {
                m_result.seams.push_back(
                    wall->size() < 3 ? *wall
                                     : TevkOutlineMath::convexHull(std::vector<QPointF>(wall->begin(), wall->end())));
                m_result.seamsAlongside.push_back(along);
            }
        }
    }

    // The seam of segments s[0]-s[1] and s[2]-s[3] that meet within `near`, if the cell holds the
    // point where they meet: only where the two run close, since the hull of both whole segments,
    // where long edges cross or meet at an angle, spans a wide triangle and would close gaps of
    // other parts inside it.
    bool addSeam(const std::array<QPointF, 4>& s, std::size_t cell, bool crosses, double near, bool along)
    {
        const SegmentGrid& grid = m_s.grid;
        const QPointF at = meetingPoint(s[0], s[1], s[2], s[3], crosses);
        if (grid.cellAt(grid.col(at.x()), grid.row(at.y())) != cell)
            return false;
        const double within = near + TevkOutlineContacts::kSliverMm;
        double loA, hiA, loB, hiB;
        if (stretchNear(s[0], s[1], s[2], s[3], within, loA, hiA) &&
            stretchNear(s[2], s[3], s[0], s[1], within, loB, hiB)) {
            const QPointF va = s[1] - s[0], vb = s[3] - s[2];
            m_result.seams.push_back(
                TevkOutlineMath::convexHull({s[0] + loA * va, s[0] + hiA * va, s[2] + loB * vb, s[2] + hiB * vb}));
        } else {
            m_result.seams.push_back(TevkOutlineMath::convexHull({s[0], s[1], s[2], s[3]}));
        }
        m_result.seamsAlongside.push_back(along);
        return true;
    }

    // An outline near another body's but touching none lies apart, in a hole, or wholly inside
    // the other's solid: the winding of the other bodies around one of its points tells.
    void windOutlinesApart()
    {
        const std::vector<Outline>& info = m_s.info;
        std::vector<Segment>& segs = m_s.segments;
        SegmentGrid& grid = m_s.grid;
        // Which counts every outline's walls, those left out of the pairs too.
        if (m_anyLonely) {
            layOutGrid();
            for (std::size_t g = 0; g < segs.size(); ++g)
                grid.add(segs[g].from, segs[g].to, quint32(g));
            grid.endAdding();
        }
        for (int i = 0; i < m_n && !m_result.meet; ++i) {
            const Outline& o = info[std::size_t(i)];
            if (!o.nearOther || o.touched)
                continue;
            const Kind& si = kindOf(i);
            const QPointF p = m_outlines[i][0];
            const int r = grid.row(p.y());
            int winding = 0;
            // A ray to the right; a crossing counts in the cell whose columns hold its x. Per
            // cell, not by TevkOutlineMath::windingAbout: the clip to the cell needs the x itself.
            for (int c = grid.col(p.x()); c < grid.cols(); ++c) {
                const std::size_t cell = grid.cellAt(c, r);
                const double left = grid.cellLeft(c), right = c + 1 < grid.cols() ? grid.cellLeft(c + 1) : 1e300;
                for (const quint32* s = grid.begin(cell); s != grid.end(cell); ++s) {
                    const int os = int(segs[*s].owner);
                    if (os == i || segs[*s].index == kNone)
                        continue;
                    const Kind& so = kindOf(os);
                    if (so.body == si.body && !so.joined && !si.joined)
                        continue;
                    const QPointF& a = segs[*s].from;
                    const QPointF& b = segs[*s].to;
                    const bool up = a.y() <= p.y() && p.y() < b.y();
                    const bool down = b.y() <= p.y() && p.y() < a.y();
                    if (!up && !down)
                        continue;
                    const double x = a.x() + (p.y() - a.y()) / (b.y() - a.y()) * (b.x() - a.x());
                    if (x <= p.x() || x < left || x >= right)
                        continue;
                    winding += up ? 1 : -1;
                }
            }
            if (winding != 0 &&
                (winding > 0) == (TevkOutlineMath::twiceSignedArea(m_outlines[i].constData(), o.count) > 0.0))
                m_result.meet = true;
        }
        // Which outline holds it is not known: every outline near another body's counts as touching.
        if (m_result.meet && m_wantSeams) {
            for (int i = 0; i < m_n; ++i)
                m_result.touching[std::size_t(i)] = info[std::size_t(i)].nearOther;
        }
    }

    const QVector<QPolygonF>& m_outlines;
    const QVector<Source>& m_sources;
    const double m_reach, m_wallReach, m_widest;
    const bool m_wantSeams, m_onlyAlongside;
    const int m_n;
    const bool m_sourced;
    Scratch& m_s;
    double m_minX = 1e300, m_minY = 1e300, m_maxX = -1e300, m_maxY = -1e300; // of the outlines involved
    bool m_anyLonely = false;
    Result m_result;
};

} // namespace

TevkOutlineContacts::Result TevkOutlineContacts::find(const QVector<QPolygonF>& outlines,
                                                      const QVector<Source>& sources, double reach, double wallReach,
                                                      bool wantSeams, bool onlyAlongside)
{
    thread_local Scratch scratch;
    // A thread keeps what a layer of up to some ten thousand segments needs; after a larger one
    // (a model of a million triangles), it gives the memory back.
    struct Release
    {
        Scratch& scratch;
        ~Release()
        {
            if (scratch.segments.capacity() > (std::size_t(1) << 16) ||
                scratch.grid.cellsHeld() > (std::size_t(1) << 17))
                scratch = Scratch{};
        }
    } release{scratch};
    return Search(outlines, sources, reach, wallReach, wantSeams, onlyAlongside, scratch).run();
}
