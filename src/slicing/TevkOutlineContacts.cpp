#include "TevkOutlineContacts.h"

#include <QRectF>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

using Source = TevkSliceCutter::Source;

constexpr quint32 kNone = 0xFFFFFFFFu;

// How wide a sliver the cutter can leave between walls that touch: the chord of a corner it cut
// runs up to its tolerance off the wall. A seam spans the stretches of two touching segments that
// lie within this (and their reach) of each other.
constexpr double kSliverMm = TevkSliceCutter::kPointTolerance;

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

// The convex hull of four points, counter-clockwise; fewer corners where they line up.
QPolygonF hullOf(std::array<QPointF, 4> points)
{
    std::sort(points.begin(), points.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    QPointF hull[8];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[std::size_t(i)]) <= 0)
            --k;
        hull[k++] = points[std::size_t(i)];
    }
    for (int i = 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[std::size_t(i)]) <= 0)
            --k;
        hull[k++] = points[std::size_t(i)];
    }
    QPolygonF polygon;
    for (int i = 0; i + 1 < k; ++i)
        polygon << hull[i];
    if (polygon.isEmpty())
        polygon << points[0];
    return polygon;
}

// The convex hull of a wall the cutter cut (the points kept on both sides and those dropped
// between), counter-clockwise: it holds the wedge between the wall and the outline's chord.
QPolygonF hullOfWall(const QPolygonF& wall)
{
    if (wall.size() < 3)
        return wall;
    std::vector<QPointF> points(wall.begin(), wall.end());
    std::sort(points.begin(), points.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    std::vector<QPointF> hull(2 * points.size() + 1);
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    QPolygonF polygon;
    for (std::size_t i = 0; i + 1 < k; ++i)
        polygon << hull[i];
    if (polygon.isEmpty() && !points.empty())
        polygon << points.front();
    return polygon;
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
};

} // namespace

double TevkOutlineContacts::areaOf(const ClipperLib::Paths& paths)
{
    double area = 0.0;
    for (const ClipperLib::Path& path : paths)
        area += ClipperLib::Area(path);
    return area;
}

bool TevkOutlineContacts::oneBodyMayCrossItself(const QVector<QPolygonF>& outlines, const QVector<Source>& sources)
{
    if (sources.size() != outlines.size() || outlines.size() < 2)
        return false;
    struct Box
    {
        double minX, minY, maxX, maxY;
        quint32 body;
        int outline;
    };
    std::vector<Box> boxes;
    boxes.reserve(std::size_t(outlines.size()));
    for (int i = 0; i < outlines.size(); ++i) {
        if (sources[i].joined || outlines[i].size() < 3)
            continue;
        const QRectF r = outlines[i].boundingRect();
        boxes.push_back(Box{r.left(), r.top(), r.right(), r.bottom(), sources[i].body, i});
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.minX < b.minX; });
    const auto holds = [](const Box& a, const Box& b) {
        return a.minX <= b.minX && a.minY <= b.minY && a.maxX >= b.maxX && a.maxY >= b.maxY;
    };
    // Signed areas, worked out for the outlines that need them.
    std::vector<double> area(std::size_t(outlines.size()), std::numeric_limits<double>::quiet_NaN());
    const auto areaOfOutline = [&](int i) {
        double& value = area[std::size_t(i)];
        if (std::isnan(value)) {
            const QPolygonF& p = outlines[i];
            double twice = 0.0;
            for (int k = 0, n = p.size(); k < n; ++k)
                twice += p[k].x() * p[(k + 1) % n].y() - p[(k + 1) % n].x() * p[k].y();
            value = twice / 2.0;
        }
        return value;
    };
    // Walks held in the box of a walk of their body that turns the same way: inside its solid
    // they overlap it; inside a hole of it (an island) or beside it (in the mouth of a C) they do
    // not, which the winding of the body's other walks tells.
    std::vector<std::size_t> held;
    for (std::size_t u = 0; u < boxes.size(); ++u) {
        const Box& a = boxes[u];
        for (std::size_t v = u + 1; v < boxes.size() && boxes[v].minX < a.maxX; ++v) {
            const Box& b = boxes[v];
            if (b.body != a.body || b.minY >= a.maxY || a.minY >= b.maxY)
                continue;
            const bool aHoldsB = holds(a, b), bHoldsA = holds(b, a);
            if (!aHoldsB && !bHoldsA)
                return true;
            if ((areaOfOutline(a.outline) > 0.0) == (areaOfOutline(b.outline) > 0.0))
                held.push_back(aHoldsB ? v : u);
        }
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    for (const std::size_t h : held) {
        const Box& inner = boxes[h];
        const QPointF p = outlines[inner.outline].constFirst();
        int winding = 0;
        for (const Box& other : boxes) {
            if (other.body != inner.body || other.outline == inner.outline || p.x() < other.minX ||
                p.x() > other.maxX || p.y() < other.minY || p.y() > other.maxY)
                continue;
            const QPolygonF& q = outlines[other.outline];
            for (int k = 0, n = q.size(); k < n; ++k) {
                const QPointF& a = q[k];
                const QPointF& b = q[(k + 1) % n];
                const bool up = a.y() <= p.y() && p.y() < b.y();
                const bool down = b.y() <= p.y() && p.y() < a.y();
                if ((up || down) && a.x() + (p.y() - a.y()) / (b.y() - a.y()) * (b.x() - a.x()) > p.x())
                    winding += up ? 1 : -1;
            }
        }
        if (winding != 0 && (winding > 0) == (areaOfOutline(inner.outline) > 0.0))
            return true;
    }
    return false;
}

TevkOutlineContacts::Result TevkOutlineContacts::find(const QVector<QPolygonF>& outlines,
                                                      const QVector<Source>& sources, double reach, double wallReach,
                                                      bool wantSeams, bool onlyAlongside)
{
    Result result;
    const int n = outlines.size();
    const bool sourced = sources.size() == n;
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
    std::vector<Kind>& kinds = scratch.kinds;
    kinds.resize(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        kinds[std::size_t(i)] =
            sourced ? Kind{sources[i].body, sources[i].mesh, sources[i].joined} : Kind{quint32(i), quint32(i), true};
    const auto sourceOf = [&kinds](int i) -> const Kind& { return kinds[std::size_t(i)]; };
    // Where the cutter cut a corner, the wall it cut is compared as well (see Source::lostWalls):
    // what a dropped point moves is the outline next to it, so it widens no reach anywhere else.
    // The wider reach holds only between walks that both broke off at walls that bodies of their
    // mesh share: a walk that closed on itself shares no wall with another, and a part beside
    // such bodies keeps the gap it has to them.
    const auto reachOf = [reach, wallReach](const Kind& a, const Kind& b) {
        return a.mesh == b.mesh && a.joined && b.joined ? wallReach : reach;
    };
    const double widest = std::max(reach, wallReach);
    if (sourced) {
        // One body whose walks all closed: the usual model layer, settled here.
        const bool several = std::any_of(sources.begin(), sources.end(), [&sources](const Source& s) {
            return s.joined || s.body != sources.front().body;
        });
        if (!several)
            return result;
    }

    std::vector<Outline>& info = scratch.info;
    info.assign(n > 0 ? std::size_t(n) : 0, Outline{});
    for (int i = 0; i < n; ++i) {
        const QPolygonF& p = outlines[i];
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
        if (sourced) {
            for (const QPolygonF& wall : sources[i].lostWalls) {
                for (const QPointF& q : wall) {
                    o.minX = std::min(o.minX, q.x());
                    o.maxX = std::max(o.maxX, q.x());
                    o.minY = std::min(o.minY, q.y());
                    o.maxY = std::max(o.maxY, q.y());
                }
            }
        }
    }

    // Pairs that may meet: boxes within the reach, and different bodies or a joined walk.
    std::vector<int>& order = scratch.order;
    order.clear();
    for (int i = 0; i < n; ++i) {
        if (info[std::size_t(i)].count >= 2)
            order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&info](int a, int b) { return info[a].minX < info[b].minX; });
    bool any = false;
    for (std::size_t u = 0; u < order.size(); ++u) {
        Outline& first = info[std::size_t(order[u])];
        const Kind& s = sourceOf(order[u]);
        if (s.joined && first.count >= 3) {
            first.involved = true; // may run along its own wall
            any = true;
        }
        for (std::size_t v = u + 1; v < order.size() && info[std::size_t(order[v])].minX <= first.maxX + widest; ++v) {
            Outline& second = info[std::size_t(order[v])];
            const Kind& t = sourceOf(order[v]);
            if (s.body == t.body && !s.joined && !t.joined)
                continue;
            const double near = reachOf(s, t);
            if (second.minX > first.maxX + near || second.minY > first.maxY + near || first.minY > second.maxY + near)
                continue;
            first.involved = second.involved = true;
            first.nearOther = second.nearOther = true;
            any = true;
        }
    }
    if (!any)
        return result;

    // The segments of the outlines involved, on a grid.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    std::vector<Segment>& segs = scratch.segments;
    std::vector<double>& perimeter = scratch.perimeter; // of the outlines involved, mm
    perimeter.assign(std::size_t(n), 0.0);
    // Counted first: the list is written in place, without a check for room at every segment, and
    // every place of it is written, so what it held from the last layer is not cleared first.
    std::size_t segmentCount = 0;
    for (int i = 0; i < n; ++i) {
        if (!info[std::size_t(i)].involved)
            continue;
        segmentCount += std::size_t(info[std::size_t(i)].count);
        if (sourced) {
            for (const QPolygonF& wall : sources[i].lostWalls)
                segmentCount += std::size_t(std::max(0, wall.size() - 1));
        }
    }
    segs.resize(segmentCount);
    std::size_t written = 0;
    for (int i = 0; i < n; ++i) {
        const Outline& o = info[std::size_t(i)];
        if (!o.involved)
            continue;
        minX = std::min(minX, o.minX);
        minY = std::min(minY, o.minY);
        maxX = std::max(maxX, o.maxX);
        maxY = std::max(maxY, o.maxY);
        const QPolygonF& p = outlines[i];
        info[std::size_t(i)].firstSegment = written;
        // Lengths along it only matter for a joined outline, which may run along its own wall.
        const bool measured = kinds[std::size_t(i)].joined;
        double length = 0.0;
        const QPointF* points = p.constData();
        for (int k = 0; k < o.count; ++k) {
            Segment& segment = segs[written++];
            segment = {points[k], points[k + 1 < o.count ? k + 1 : 0], quint32(i), quint32(k), nullptr, length};
            if (measured) {
                const double dx = segment.to.x() - segment.from.x(), dy = segment.to.y() - segment.from.y();
                length += std::sqrt(dx * dx + dy * dy);
            }
        }
        perimeter[std::size_t(i)] = length;
        if (sourced) {
            for (const QPolygonF& wall : sources[i].lostWalls) {
                for (int k = 0; k + 1 < wall.size(); ++k)
                    segs[written++] = {wall[k], wall[k + 1], quint32(i), kNone, &wall, 0.0};
            }
        }
        info[std::size_t(i)].endSegment = written;
    }
    SegmentGrid& grid = scratch.grid;
    const auto layOutGrid = [&] {
        grid.reset(minX - widest, minY - widest, maxX + widest, maxY + widest, segs.size(), widest);
    };
    layOutGrid();
    // An outline that closed on itself can be left out of the grid where it would form no pair
    // that counts: no segment of another body (or of a joined walk) shares a cell with it, but
    // those of outlines whose boxes lie farther apart than the reach, which the pairs pass over
    // anyway (their segments' boxes lie as far apart). A support standing in a model's box, away
    // from the model's wall, costs nothing then. Small outlines are judged by their boxes; the
    // segments of large ones (a model's wall round the supports) mark the cells they take.
    std::vector<quint64>& occupant = scratch.occupant; // 0: none, kMixed: several bodies, else body + 1
    constexpr quint64 kMixed = ~quint64(0);
    std::vector<std::pair<std::size_t, quint32>>& held = scratch.held;
    std::vector<std::size_t>& heldFrom = scratch.heldFrom;
    std::vector<char>& lonely = scratch.lonely;
    occupant.assign(grid.cellCount(), 0);
    held.clear();
    heldFrom.assign(std::size_t(n) + 1, 0);
    lonely.assign(std::size_t(n), 0);
    // The cells an outline's segments can take. Where a segment crosses a column rounds to within
    // an ulp of its ends, far below the margin of the rows.
    const auto spanOf = [&grid, widest](const Outline& o, int& c0, int& c1, int& r0, int& r1) {
        c0 = grid.col(o.minX - widest);
        c1 = grid.col(o.maxX + widest);
        r0 = grid.row(o.minY - widest - 1e-9);
        r1 = grid.row(o.maxY + widest + 1e-9);
    };
    const auto keyOf = [&kinds](int i) {
        return kinds[std::size_t(i)].joined ? kMixed : quint64(kinds[std::size_t(i)].body) + 1;
    };
    // Small: its box takes not many more cells than its segments would.
    const auto isSmall = [&](int i) {
        const Outline& o = info[std::size_t(i)];
        int c0, c1, r0, r1;
        spanOf(o, c0, c1, r0, r1);
        const std::size_t cells = std::size_t(c1 - c0 + 1) * std::size_t(r1 - r0 + 1);
        return o.involved && !kinds[std::size_t(i)].joined && cells <= 16 + 2 * (o.endSegment - o.firstSegment);
    };
    std::vector<char>& small = scratch.small;
    small.assign(std::size_t(n), 0);
    bool anyLonely = false;
    for (int i = 0; i < n; ++i) {
        const Outline& o = info[std::size_t(i)];
        heldFrom[std::size_t(i)] = held.size();
        small[std::size_t(i)] = isSmall(i);
        lonely[std::size_t(i)] = small[std::size_t(i)];
        anyLonely = anyLonely || lonely[std::size_t(i)];
        if (!o.involved || lonely[std::size_t(i)])
            continue;
        const quint64 key = keyOf(i);
        for (std::size_t g = o.firstSegment; g < o.endSegment; ++g)
            grid.cellsOf(segs[g].from, segs[g].to, [&](std::size_t cell) {
                quint64& there = occupant[cell];
                there = there == 0 || there == key ? key : kMixed;
                held.emplace_back(cell, quint32(g));
            });
    }
    heldFrom[std::size_t(n)] = held.size();
    if (anyLonely) {
        // Small outlines of other bodies whose boxes come within the reach of each other stay.
        for (std::size_t u = 0; u < order.size(); ++u) {
            const int x = order[u];
            if (!small[std::size_t(x)])
                continue;
            const Outline& first = info[std::size_t(x)];
            for (std::size_t v = u + 1;
                 v < order.size() && info[std::size_t(order[v])].minX <= first.maxX + widest + 1e-9; ++v) {
                const int y = order[v];
                if (!small[std::size_t(y)] || keyOf(x) == keyOf(y))
                    continue;
                const Outline& second = info[std::size_t(y)];
                const double near = reachOf(sourceOf(x), sourceOf(y)) + 1e-9;
                if (second.minX > first.maxX + near || second.minY > first.maxY + near ||
                    first.minY > second.maxY + near)
                    continue;
                lonely[std::size_t(x)] = lonely[std::size_t(y)] = 0;
            }
        }
        // And so do those in a cell a large outline of another body takes.
        anyLonely = false;
        for (int i = 0; i < n; ++i) {
            if (!lonely[std::size_t(i)])
                continue;
            int c0, c1, r0, r1;
            spanOf(info[std::size_t(i)], c0, c1, r0, r1);
            const quint64 key = keyOf(i);
            bool alone = true;
            for (int r = r0; r <= r1 && alone; ++r)
                for (int c = c0; c <= c1 && alone; ++c) {
                    const quint64 there = occupant[grid.cellAt(c, r)];
                    alone = there == 0 || there == key;
                }
            lonely[std::size_t(i)] = alone;
            anyLonely = anyLonely || alone;
        }
    }
    for (int i = 0; i < n; ++i) {
        const Outline& o = info[std::size_t(i)];
        if (!o.involved || lonely[std::size_t(i)])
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

    // The segment `step` (-1, 0 or 1) places from s along its outline, or along the cut wall s
    // belongs to; kNone past the ends of a wall.
    const auto beside = [&](quint32 s, int step) -> quint32 {
        if (step == 0)
            return s;
        if (segs[s].index == kNone) {
            const std::size_t t = std::size_t(qint64(s) + step);
            return t < segs.size() && segs[t].wall == segs[s].wall ? quint32(t) : kNone;
        }
        const Outline& o = info[segs[s].owner];
        const std::size_t count = std::size_t(o.count);
        const std::size_t k = step > 0 ? (segs[s].index + 1) % count : (segs[s].index + count - 1) % count;
        return quint32(o.firstSegment + k);
    };
    // Whether segments next to s and t (or they themselves) cross: s and t then meet where their
    // walls cross, not where they run along each other.
    const auto crossingNear = [&](quint32 s, quint32 t) {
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
    };

    // Segments of two outlines that may meet, or of one joined outline far apart along it, closer
    // than their reach. A pair sharing several cells is looked at in each, but counts only in the
    // cell that holds the point where it meets: along a long shared wall every pair shares cells,
    // and each seam more is one more path to offset.
    for (std::size_t cell = 0; cell < grid.cellCount(); ++cell) {
        const quint32* first = grid.begin(cell);
        const quint32* last = grid.end(cell);
        // A cell lists its segments in ascending order, and an outline's segments (its cut walls
        // with them) follow one another: the segments of an outline that closed on itself, never
        // compared with themselves, are a run that each of them passes over at once.
        const quint32* runEnd = first;
        for (const quint32* x = first; x != last; ++x) {
            const quint32 a = *x;
            const Segment& p = segs[a];
            const int oa = int(p.owner);
            const Kind& sa = sourceOf(oa);
            if (x >= runEnd) {
                const std::size_t end = info[std::size_t(oa)].endSegment;
                for (runEnd = x + 1; runEnd != last && *runEnd < end;)
                    ++runEnd;
            }
            for (const quint32* y = sa.joined ? x + 1 : runEnd; y != last; ++y) {
                const quint32 b = *y;
                const Segment& q = segs[b];
                const int ob = int(q.owner);
                const Kind& sb = sourceOf(ob);
                const double near = reachOf(sa, sb);
                if (oa == ob) {
                    if (p.index == kNone || q.index == kNone)
                        continue;
                    const int count = info[std::size_t(oa)].count;
                    const int apart = std::abs(int(p.index) - int(q.index));
                    if (!sa.joined || apart <= 1 || apart >= count - 1)
                        continue;
                    // Along the outline, the stretch between them must be longer than a turn
                    // within the reach: a walk back along a wall, not a bend.
                    const double first = std::min(p.along, q.along), second = std::max(p.along, q.along);
                    const double between = std::min(second - first, perimeter[std::size_t(oa)] - (second - first));
                    if (between <= 8.0 * near)
                        continue;
                } else if (sa.body == sb.body && !sa.joined && !sb.joined) {
                    continue;
                }
                // Segments whose boxes lie clearly farther apart than the reach are farther apart
                // too, and cannot cross: most pairs of a cell, spared the rest. The margin is far
                // above the rounding of the distance and of the crossing's products, so no pair
                // they would keep is dropped.
                const double apartX = std::max(std::min(q.from.x(), q.to.x()) - std::max(p.from.x(), p.to.x()),
                                               std::min(p.from.x(), p.to.x()) - std::max(q.from.x(), q.to.x()));
                const double apartY = std::max(std::min(q.from.y(), q.to.y()) - std::max(p.from.y(), p.to.y()),
                                               std::min(p.from.y(), p.to.y()) - std::max(q.from.y(), q.to.y()));
                if (std::max(apartX, apartY) > near + 1e-9)
                    continue;
                const bool crosses = crossing(p.from, p.to, q.from, q.to);
                // The root of the least square is the least of the roots, to the bit.
                if (!crosses && std::sqrt(std::min({squaredDistanceToSegment(p.from, q.from, q.to),
                                                    squaredDistanceToSegment(p.to, q.from, q.to),
                                                    squaredDistanceToSegment(q.from, p.from, p.to),
                                                    squaredDistanceToSegment(q.to, p.from, p.to)})) > near)
                    continue;
                result.meet = true;
                if (!wantSeams)
                    return result;
                info[std::size_t(oa)].touched = info[std::size_t(ob)].touched = true;
                // Walls that run along each other leave the cutter's slivers between them: a wall
                // that two bodies share, walked by each the other way round. Walls that cross or
                // overlap (a support sunk into a model, a part inside another) do not: a segment
                // near one that its neighbour crosses belongs to the crossing, and walls that run
                // the same way near each other bound solids that overlap there.
                const bool along = !crosses && dot(p.to - p.from, q.to - q.from) < 0.0 && !crossingNear(a, b);
                if (along)
                    info[std::size_t(oa)].alongside = info[std::size_t(ob)].alongside = true;
                else if (onlyAlongside)
                    continue;
                const QPointF at = meetingPoint(p.from, p.to, q.from, q.to, crosses);
                if (grid.cellAt(grid.col(at.x()), grid.row(at.y())) != cell)
                    continue;
                // Only where the two run close: the hull of both whole segments, where long edges
                // cross or meet at an angle, spans a wide triangle and would close gaps of other
                // parts inside it.
                const double within = near + kSliverMm;
                double loA, hiA, loB, hiB;
                if (stretchNear(p.from, p.to, q.from, q.to, within, loA, hiA) &&
                    stretchNear(q.from, q.to, p.from, p.to, within, loB, hiB)) {
                    const QPointF va = p.to - p.from, vb = q.to - q.from;
                    result.seams.push_back(
                        hullOf({p.from + loA * va, p.from + hiA * va, q.from + loB * vb, q.from + hiB * vb}));
                } else {
                    result.seams.push_back(hullOf({p.from, p.to, q.from, q.to}));
                }
                result.seamsAlongside.push_back(along);
                // Where the wall of a cut corner touches, the sliver is the wedge between that wall
                // and the chord the outline kept.
                for (const quint32 s : {a, b}) {
                    if (segs[s].wall) {
                        result.seams.push_back(hullOfWall(*segs[s].wall));
                        result.seamsAlongside.push_back(along);
                    }
                }
            }
        }
    }

    if (wantSeams) {
        result.touching.resize(std::size_t(std::max(n, 0)));
        result.alongside.resize(std::size_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            result.touching[std::size_t(i)] = info[std::size_t(i)].touched;
            result.alongside[std::size_t(i)] = info[std::size_t(i)].alongside;
        }
    }

    // An outline near another body's but touching none lies apart, in a hole, or wholly inside
    // the other's solid: the winding of the other bodies around one of its points tells.
    if (!result.meet) {
        // Which counts every outline's walls, those left out of the pairs too.
        if (anyLonely) {
            layOutGrid();
            for (std::size_t g = 0; g < segs.size(); ++g)
                grid.add(segs[g].from, segs[g].to, quint32(g));
            grid.endAdding();
        }
        for (int i = 0; i < n && !result.meet; ++i) {
            const Outline& o = info[std::size_t(i)];
            if (!o.nearOther || o.touched)
                continue;
            const Kind& si = sourceOf(i);
            const QPointF p = outlines[i][0];
            const int r = grid.row(p.y());
            int winding = 0;
            // A ray to the right; a crossing counts in the cell whose columns hold its x.
            for (int c = grid.col(p.x()); c < grid.cols(); ++c) {
                const std::size_t cell = grid.cellAt(c, r);
                const double left = grid.cellLeft(c), right = c + 1 < grid.cols() ? grid.cellLeft(c + 1) : 1e300;
                for (const quint32* s = grid.begin(cell); s != grid.end(cell); ++s) {
                    const int os = int(segs[*s].owner);
                    if (os == i || segs[*s].index == kNone)
                        continue;
                    const Kind& so = sourceOf(os);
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
            if (winding == 0)
                continue;
            const QPolygonF& q = outlines[i];
            double twice = 0.0;
            for (int k = 0; k < o.count; ++k)
                twice += q[k].x() * q[(k + 1) % o.count].y() - q[(k + 1) % o.count].x() * q[k].y();
            if ((winding > 0) == (twice / 2.0 > 0))
                result.meet = true;
        }
        // Which outline holds it is not known: every outline near another body's counts as touching.
        if (result.meet && wantSeams) {
            for (int i = 0; i < n; ++i)
                result.touching[std::size_t(i)] = info[std::size_t(i)].nearOther;
        }
    }
    return result;
}
