#include "TevkLayerFilter.h"

#include "TevkOutlineContacts.h"
#include "TevkOutlineMath.h"
#include "TevkSliceCutter.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

using namespace ClipperLib;

namespace {

// One polygon as a Clipper path without its closing point, each coordinate floored to 0.01 mm.
Path toFlooredPath(const QPolygonF& polygon)
{
    Path path;
    const int n = polygon.size() - 1;
    path.reserve(std::size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i)
        path.emplace_back(cInt(qint32(std::floor(polygon[i].x() * 100.0))),
                          cInt(qint32(std::floor(polygon[i].y() * 100.0))));
    return path;
}

bool equalCoordinate(double a, double b)
{
    const float fa = float(a);
    const float fb = float(b);
    return std::fabs(fa - fb) * 100000.0f <= std::min(std::fabs(fa), std::fabs(fb));
}

void closePolygon(QPolygonF& polygon)
{
    if (polygon.isEmpty())
        return;
    const QPointF& first = polygon.constFirst();
    const QPointF& last = polygon.constLast();
    if (std::fabs(first.x() - last.x()) > 1e-12 || std::fabs(first.y() - last.y()) > 1e-12)
        polygon.append(first);
}

struct Box
{
    cInt minX, minY, maxX, maxY;
};

// Coordinates up to this far from the origin (2.6 m at 0.01 mm) keep the areas below in whole
// half-units, whatever order they are summed in.
constexpr cInt kFarUnits = cInt(1) << 18;

Box boxOf(const Path& path)
{
    Box box{path.front().X, path.front().Y, path.front().X, path.front().Y};
    for (const IntPoint& p : path) {
        box.minX = std::min(box.minX, p.X);
        box.maxX = std::max(box.maxX, p.X);
        box.minY = std::min(box.minY, p.Y);
        box.maxY = std::max(box.maxY, p.Y);
    }
    return box;
}

} // namespace

QVector<QPolygonF> TevkLayerFilter::filterLayer(const QVector<QPolygonF>& polygons, double, double)
{
    layerArea = 0.0;
    QVector<QPolygonF> result = filterPolygonList(polygons);
    if (infill <= 9 && !supportLayer)
        result = hollowPolygonList(result);
    result = scissorToTray(result);
    computePolygonArea(result);
    return result;
}

QVector<QPolygonF> TevkLayerFilter::filterPolygonList(const QVector<QPolygonF>& polygons)
{
    contactsMeet = false;
    QVector<QPolygonF> result;
    const bool shrinks = std::fabs(pixelShrink) >= 1e-5f;
    // Without a shrink the outlines are drawn as they are, unless the cutter says some of them may
    // meet: then the slivers it can leave between walls are closed as with a shrink.
    if (supportLayer || (!shrinks && sources.size() != polygons.size())) {
        for (const QPolygonF& polygon : polygons) {
            if (checkPolygonPolygon(polygon))
                result += filterLayerPolygon(polygon);
        }
        return result;
    }
    QVector<QPolygonF> cleaned;
    QVector<Source> cleanedSources;
    cleaned.reserve(polygons.size());
    const bool sourced = sources.size() == polygons.size();
    for (int i = 0; i < polygons.size(); ++i) {
        if (!checkPolygonPolygon(polygons[i]))
            continue;
        cleaned.append(filterRedundancePoint(filterSamePoint(polygons[i])));
        if (sourced)
            cleanedSources.append(sources[i]);
    }
    // Outlines that touch or overlap (bodies sharing a wall, models placed against each other)
    // would each move away from the wall they share and open a gap through the part along it:
    // their union is what gets eroded. Outlines apart, and a part alone, keep their own erosion.
    const TevkOutlineContacts::Result contacts =
        TevkOutlineContacts::find(cleaned, cleanedSources, TevkOutlineContacts::kContactReachMm,
                                  TevkOutlineContacts::kJoinedWallReachMm, true, !shrinks);
    contactsMeet = contacts.meet;
    if (contacts.meet && !shrinks && contacts.alongside.size() == std::size_t(cleaned.size())) {
        // Without a shrink a layer is drawn as cut: only the outlines that run along each other,
        // where the cutter may leave slivers between them, are united and closed there. Outlines
        // that only cross or overlap (supports sunk into a model) stay as they are: the fill of
        // an image job and the vector job's union take them as one.
        QVector<QPolygonF> alongside;
        for (int i = 0; i < cleaned.size(); ++i)
            (contacts.alongside[std::size_t(i)] ? alongside : result).append(cleaned[i]);
        if (alongside.isEmpty())
            return result;
        std::vector<QPolygonF> seams;
        for (std::size_t k = 0; k < contacts.seams.size(); ++k) {
            if (contacts.seamsAlongside[k])
                seams.push_back(contacts.seams[k]);
        }
        return erodeUnion(alongside, seams, {}) + result;
    }
    if (contacts.meet)
        return erodeUnion(cleaned, contacts.seams, contacts.touching);
    if (!shrinks)
        return cleaned;
    for (const QPolygonF& polygon : cleaned)
        result += corrosionLayerPolygon(polygon);
    return result;
}

namespace {

// The cutter drops a point closer than its tolerance to the point before, so a corner where walls
// meet can be cut by up to that much: within the seams where outlines touch, gaps narrower than
// twice this are closed before the union is eroded. In whole Clipper units, so that growing and
// shrinking by it round alike.
constexpr double kClosingUnits = 4.0;
static_assert(kClosingUnits >= TevkSliceCutter::kPointTolerance * 100.0, "the closing spans the cutter's tolerance");

Paths offsetOf(const Paths& paths, double delta)
{
    ClipperOffset offset(2.0, 0.25);
    offset.AddPaths(paths, jtMiter, etClosedPolygon);
    Paths solution;
    offset.Execute(solution, delta);
    return solution;
}

Paths unionOf(const Paths& subject)
{
    Clipper clipper;
    clipper.AddPaths(subject, ptSubject, true);
    Paths out;
    clipper.Execute(ctUnion, out, pftNonZero, pftNonZero);
    return out;
}

} // namespace

QVector<QPolygonF> TevkLayerFilter::erodeUnion(const QVector<QPolygonF>& outlines, const std::vector<QPolygonF>& seams,
                                               const std::vector<bool>& touching) const
{
    Paths paths;
    paths.reserve(std::size_t(outlines.size()));
    for (const QPolygonF& polygon : outlines) {
        Path path = toFlooredPath(polygon);
        if (!polygon.isEmpty() && polygon.constFirst() != polygon.constLast())
            path.emplace_back(cInt(qint32(std::floor(polygon.constLast().x() * 100.0))),
                              cInt(qint32(std::floor(polygon.constLast().y() * 100.0))));
        paths.push_back(std::move(path));
    }
    Paths united = unionOf(paths);
    // What the cutter can lose where walls meet is a sliver: a corner it cut by up to its tolerance
    // leaves a wedge between the chord and the wall, and where that wall is shared the wedge runs
    // along it between the bodies. The union is closed over gaps narrower than twice the closing
    // distance, but only within the seams where outlines touch (the hulls of the stretches where
    // touching segments run close, a couple of units wider for rounding); a gap anywhere else
    // (parts placed apart, a slot or hole of the model) is the model's own and stays.
    if (!seams.empty()) {
        Paths hulls;
        hulls.reserve(seams.size());
        for (const QPolygonF& seam : seams) {
            Path hull;
            for (const QPointF& p : seam)
                hull.emplace_back(cInt(std::floor(p.x() * 100.0)), cInt(std::floor(p.y() * 100.0)));
            if (hull.size() < 3) { // a point, or segments in line: their line
                const IntPoint a = hull.front(), b = hull.back();
                hull = Path{a, b, a};
            }
            hulls.push_back(std::move(hull));
        }
        ClipperOffset widen(2.0, 0.25);
        widen.AddPaths(hulls, jtSquare, etClosedPolygon);
        Paths near;
        widen.Execute(near, 2.0);
        // Closed over the outlines that touch: a part that touches none keeps every gap it has to
        // them, also where it passes close to their seams.
        Paths touched;
        if (touching.size() == paths.size()) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                if (touching[i])
                    touched.push_back(paths[i]);
            }
        }
        const bool all = touched.size() == paths.size() || touching.size() != paths.size();
        Clipper within;
        within.AddPaths(offsetOf(offsetOf(all ? united : unionOf(touched), kClosingUnits), -kClosingUnits), ptSubject,
                        true);
        within.AddPaths(near, ptClip, true);
        Paths filled;
        within.Execute(ctIntersection, filled, pftNonZero, pftNonZero);
        if (!filled.empty()) {
            Clipper joined;
            joined.AddPaths(united, ptSubject, true);
            joined.AddPaths(filled, ptClip, true);
            joined.Execute(ctUnion, united, pftNonZero, pftNonZero);
        }
    }
    // The offset of the union gives outer borders counter-clockwise and holes clockwise, as the
    // per-outline erosion leaves them for the hollowing and the fill.
    const Paths solution =
        std::fabs(pixelShrink) < 1e-5f ? united : offsetOf(united, double(float(-pixelShrink * 100.0f)));
    QVector<QPolygonF> result;
    result.reserve(int(solution.size()));
    for (const Path& out : solution) {
        if (out.size() < 3)
            continue;
        QPolygonF converted;
        converted.reserve(int(out.size()) + 1);
        for (const IntPoint& p : out)
            converted.append(QPointF(double(p.X) / 100.0, double(p.Y) / 100.0));
        closePolygon(converted);
        result.append(converted);
    }
    return result;
}

bool TevkLayerFilter::checkPolygonPolygon(const QPolygonF& polygon)
{
    return polygon.size() >= 3 && std::fabs(double(TevkOutlineMath::signedAreaInSingles(polygon))) > 1e-5;
}

QVector<QPolygonF> TevkLayerFilter::filterLayerPolygon(const QPolygonF& polygon)
{
    const QPolygonF cleaned = filterRedundancePoint(filterSamePoint(polygon));
    if (std::fabs(pixelShrink) < 1e-5f || supportLayer)
        return {cleaned};
    return corrosionLayerPolygon(cleaned);
}

QPolygonF TevkLayerFilter::filterSamePoint(const QPolygonF& polygon)
{
    const auto same = [](const QPointF& p, const QPointF& q) {
        return equalCoordinate(p.x(), q.x()) && equalCoordinate(p.y(), q.y());
    };
    // Most outlines repeat no point: they are handed back as they are, without a copy.
    const int n = polygon.size();
    int first = 1;
    while (first < n && !same(polygon[first], polygon[first - 1]))
        ++first;
    if (first >= n)
        return polygon;
    QPolygonF result;
    result.reserve(n);
    for (int i = 0; i < first; ++i)
        result.append(polygon[i]);
    for (int i = first + 1; i < n; ++i) {
        if (!same(polygon[i], result.constLast()))
            result.append(polygon[i]);
    }
    return result;
}

namespace {

// QVector3D(x, y, 0).normalized() step for step, in the same precisions, without two calls into
// Qt per point: the points kept must stay the same to the bit.
inline void unitInPlane(float x, float y, float& unitX, float& unitY)
{
    const double length = double(x) * double(x) + double(y) * double(y) + 0.0 * 0.0;
    if (std::fabs(length - 1.0f) <= 1e-12) {
        unitX = x;
        unitY = y;
    } else if (!(std::fabs(length) <= 1e-12)) { // NaN too, as there
        const double root = std::sqrt(length);
        unitX = float(double(x) / root);
        unitY = float(double(y) / root);
    } else {
        unitX = unitY = 0.0f;
    }
}

} // namespace

QPolygonF TevkLayerFilter::filterRedundancePoint(const QPolygonF& polygon)
{
    const int n = polygon.size();
    // Whether the point i, neither end, lies on a straight run: the cross product of the unit
    // steps before and after it, in single precision, below 1e-5. That product lies within 4e-7
    // of the sine of the turn, which the steps' own products give without a root or a division:
    // only a turn within a tenth of the threshold needs the unit steps.
    const auto straight = [&polygon](int i) {
        const QPointF& before = polygon[i - 1];
        const QPointF& here = polygon[i];
        const QPointF& after = polygon[i + 1];
        const float x1 = float(here.x() - before.x()), y1 = float(here.y() - before.y());
        const float x2 = float(after.x() - here.x()), y2 = float(after.y() - here.y());
        const double turn = double(x1) * double(y2) - double(y1) * double(x2);
        const double lengths =
            (double(x1) * double(x1) + double(y1) * double(y1)) * (double(x2) * double(x2) + double(y2) * double(y2));
        const double turn2 = turn * turn;
        if (turn2 > 1.21e-10 * lengths)
            return false;
        if (turn2 < 0.81e-10 * lengths)
            return true;
        float ux, uy, vx, vy;
        unitInPlane(x1, y1, ux, uy);
        unitInPlane(x2, y2, vx, vy);
        return std::fabs(ux * vy - uy * vx) < 1e-5f;
    };
    // Most outlines keep every point: they are handed back as they are, without a copy.
    int first = 1;
    while (first < n - 1 && !straight(first))
        ++first;
    if (first >= n - 1)
        return polygon;
    QPolygonF result;
    result.reserve(n);
    for (int i = 0; i < first; ++i)
        result.append(polygon[i]);
    for (int i = first + 1; i < n - 1; ++i) {
        if (!straight(i))
            result.append(polygon[i]);
    }
    result.append(polygon[n - 1]);
    return result;
}

QVector<QPolygonF> TevkLayerFilter::corrosionLayerPolygon(const QPolygonF& polygon)
{
    const int n = polygon.size();
    int orientation = 1;
    if (n >= 2) {
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int i = 1; i < n; ++i) {
            if (polygon[i].x() < polygon[minX].x())
                minX = i;
            else if (polygon[i].x() > polygon[maxX].x())
                maxX = i;
            if (polygon[i].y() < polygon[minY].y())
                minY = i;
            else if (polygon[i].y() > polygon[maxY].y())
                maxY = i;
        }
        const std::set<int> extremes{minX, maxX, minY, maxY};
        const std::vector<int> idx(extremes.begin(), extremes.end());
        if (idx.size() >= 2) {
            QPointF incoming, outgoing;
            if (idx.size() == 2) {
                const int f = idx[0];
                incoming = f > 0 ? polygon[f] - polygon[f - 1] : polygon[0] - polygon[n - 2];
                outgoing = polygon[f + 1] - polygon[f];
            } else {
                incoming = polygon[idx[1]] - polygon[idx[0]];
                outgoing = polygon[idx[2]] - polygon[idx[1]];
            }
            const float cross = float(incoming.x()) * float(outgoing.y()) - float(incoming.y()) * float(outgoing.x());
            orientation = cross > 0.0f ? 1 : -1;
        }
    }
    // Outer boundaries move inward, holes grow; each keeps its orientation.
    if (orientation < 0)
        return corrosion(polygon, pixelShrink, true);
    return corrosion(polygon, -pixelShrink, false);
}

QVector<QPolygonF> TevkLayerFilter::corrosion(QPolygonF polygon, float distance, bool reverse)
{
    if (polygon.size() <= 2)
        return {polygon};
    Path path;
    path.reserve(std::size_t(polygon.size()));
    for (const QPointF& p : polygon)
        path.emplace_back(cInt(qint32(std::floor(p.x() * 100.0))), cInt(qint32(std::floor(p.y() * 100.0))));
    ClipperOffset offset(2.0, 0.25);
    offset.AddPath(path, jtMiter, etClosedPolygon);
    Paths solution;
    offset.Execute(solution, double(float(distance * 100.0f)));
    QVector<QPolygonF> result;
    for (const Path& out : solution) {
        QPolygonF converted;
        converted.reserve(int(out.size()) + 1);
        for (const IntPoint& p : out)
            converted.append(QPointF(double(p.X) / 100.0, double(p.Y) / 100.0));
        if (reverse)
            std::reverse(converted.begin(), converted.end());
        closePolygon(converted);
        result.append(converted);
    }
    return result;
}

QVector<QPolygonF> TevkLayerFilter::scissorTo(const QVector<QPolygonF>& polygons, const QRectF& rect)
{
    // The non-zero rule, as the image writer fills a layer: overlapping outlines and the reversed
    // cavity contours of the hollowing keep their meaning through the clip.
    // The box of what a painter path of the outlines would hold, worked out without building it:
    // its first element a move to the origin, each outline's first point moving there instead
    // while the last element is a move (so that a lone point is dropped when an outline follows).
    bool finite = true;
    bool pendingMove = true;
    QPointF pending(0.0, 0.0);
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool any = false;
    const auto take = [&](const QPointF& p) {
        if (!any) {
            minX = maxX = p.x();
            minY = maxY = p.y();
            any = true;
            return;
        }
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    };
    for (const QPolygonF& polygon : polygons) {
        for (const QPointF& p : polygon)
            finite = finite && std::isfinite(p.x()) && std::isfinite(p.y());
        if (polygon.isEmpty())
            continue;
        pending = polygon.constFirst();
        pendingMove = true;
        for (int i = 1; i < polygon.size(); ++i) {
            if (pendingMove) {
                take(pending);
                pendingMove = false;
            }
            take(polygon[i]);
        }
    }
    if (pendingMove)
        take(pending);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (finite) {
        if (rect.contains(QRectF(minX, minY, maxX - minX, maxY - minY)))
            return polygons;
        for (const QPolygonF& polygon : polygons)
            path.addPolygon(polygon);
    } else {
        for (const QPolygonF& polygon : polygons)
            path.addPolygon(polygon);
        if (rect.contains(path.boundingRect()))
            return polygons;
    }
    QPainterPath clip;
    clip.addRect(rect);
    return path.intersected(clip).toSubpathPolygons(QTransform()).toVector();
}

QVector<QPolygonF> TevkLayerFilter::scissorToTray(const QVector<QPolygonF>& polygons)
{
    const float w = float(pixelSize * resolutionX * 0.001);
    const float h = float(pixelSize * resolutionY * 0.001);
    return scissorTo(polygons, QRectF(-w * 0.5, -h * 0.5, w, h));
}

QVector<QPolygonF> TevkLayerFilter::scissorToScreen(const QVector<QPolygonF>& polygons)
{
    return scissorTo(polygons, QRectF(0, 0, resolutionX, resolutionY));
}

void TevkLayerFilter::computePolygonArea(const QVector<QPolygonF>& polygons)
{
    float total = 0.0f;
    for (const QPolygonF& polygon : polygons)
        total += TevkOutlineMath::signedAreaInSingles(polygon);
    layerArea = double(total);
}

namespace {

// Whether a closed path (closing point or not) bounds one region without touching itself: no two
// of its edges that share no corner meet, and no edge folds back along the one before. Alone, it
// then covers what its signed area says. A path of more corners than are looked at, or beyond the
// range where the products below stay exact, is left to the union.
bool boundsOneRegion(const Path& path);

// boundsOneRegion, remembered per thread for small paths: the outlines of a support's shaft or of
// a model's upright walls come back the same to the unit layer after layer.
bool boundsOneRegionRemembered(const Path& path)
{
    constexpr std::size_t kMostRemembered = 64;
    if (path.size() > kMostRemembered)
        return boundsOneRegion(path);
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
        slot.bounds = boundsOneRegion(path);
    }
    return slot.bounds;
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

// std::llround, without a call per coordinate: half away from zero.
inline cInt roundedUnit(double v)
{
    if (!(std::fabs(v) < 4503599627370496.0)) // 2^52: beyond it, or not a number
        return cInt(std::llround(v));
    const cInt whole = cInt(v);            // towards zero
    const double part = v - double(whole); // exact below 2^52
    return whole + (part >= 0.5 ? 1 : part <= -0.5 ? -1 : 0);
}

double unitedArea(const Paths& paths)
{
    return TevkOutlineMath::signedArea(unionOf(paths));
}

bool boxesMeet(const Box& a, const Box& b)
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// Whether an edge of the path lies (by its box) within the box.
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

// Which outlines stand free: each bounds one region, no edge of another outline enters its box and
// no other outline holds it. Empty where looking at each pair of outlines whose boxes meet would
// cost more than the union (small outlines crowding the box of a large one).
std::vector<bool> freeOutlines(const Paths& paths, const std::vector<Box>& boxes, std::vector<std::size_t> order)
{
    std::sort(order.begin(), order.end(),
              [&boxes](std::size_t a, std::size_t b) { return boxes[a].minX < boxes[b].minX; });
    std::size_t points = 0;
    for (std::size_t i : order)
        points += paths[i].size();
    const std::size_t budget = 32 * points + 65536;
    std::vector<std::pair<std::size_t, std::size_t>> meeting;
    std::size_t work = 0;
    for (std::size_t u = 0; u < order.size() && work <= budget; ++u) {
        const Box& a = boxes[order[u]];
        for (std::size_t v = u + 1; v < order.size() && boxes[order[v]].minX <= a.maxX; ++v) {
            ++work;
            if (boxesMeet(a, boxes[order[v]])) {
                meeting.emplace_back(order[u], order[v]);
                work += 2 * (paths[order[u]].size() + paths[order[v]].size());
            }
        }
    }
    if (work > budget)
        return {};
    std::vector<bool> loose(paths.size(), false);
    for (std::size_t i : order)
        loose[i] = true;
    for (const auto& [u, v] : meeting) {
        if (loose[u] && pathReaches(paths[v], boxes[u]))
            loose[u] = false;
        if (loose[v] && pathReaches(paths[u], boxes[v]))
            loose[v] = false;
    }
    // With no edge of the others in its box, their winding is the same all over it: its first
    // corner's tells whether they hold it.
    std::vector<int> held(paths.size(), 0);
    for (const auto& [u, v] : meeting) {
        if (loose[u])
            held[u] += TevkOutlineMath::windingAbout(paths[v], paths[u].front());
        if (loose[v])
            held[v] += TevkOutlineMath::windingAbout(paths[u], paths[v].front());
    }
    std::vector<bool> free(paths.size(), false);
    for (std::size_t i : order)
        free[i] = loose[i] && held[i] == 0 && boundsOneRegionRemembered(paths[i]);
    return free;
}

} // namespace

TevkLayerFilter::LayerCover TevkLayerFilter::measureCover(const QVector<QPolygonF>& polygons)
{
    Paths paths(std::size_t(polygons.size()));
    std::vector<Box> boxes(paths.size());
    std::vector<std::size_t> order;
    order.reserve(paths.size());
    bool nearOrigin = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const QPolygonF& polygon = polygons[int(i)];
        Path& path = paths[i];
        path.reserve(std::size_t(polygon.size()));
        for (const QPointF& p : polygon)
            path.emplace_back(roundedUnit(p.x() * 100.0), roundedUnit(p.y() * 100.0));
        if (!path.empty()) {
            const Box& box = boxes[i] = boxOf(path);
            order.push_back(i);
            nearOrigin = nearOrigin && std::max({-box.minX, box.maxX, -box.minY, box.maxY}) <= kFarUnits;
        }
    }
    // Square units. Where every place is covered once, the union has no corner that the outlines
    // lack (edges that cross make a place covered twice, or not at all beside one covered once), so
    // both sides are the same sum of whole half-units; any other layer differs by at least one.
    const double signedSum = TevkOutlineMath::signedArea(paths);
    const auto cover = [signedSum](double united) {
        return LayerCover{united / 10000.0, std::fabs(united - signedSum) < 0.25};
    };
    if (!nearOrigin)
        return cover(unitedArea(paths));
    // An outline that stands free covers what it covers alone (supports standing apart, parts side
    // by side, a pillar in the corner of a round's box): its area is added to the union of the
    // rest, which is all the union needs to be taken of.
    const std::vector<bool> free = freeOutlines(paths, boxes, order);
    if (free.empty())
        return cover(unitedArea(paths));
    double freeArea = 0.0;
    Paths rest;
    for (std::size_t i : order) {
        if (free[i])
            freeArea += std::fabs(ClipperLib::Area(paths[i]));
        else
            rest.push_back(std::move(paths[i]));
    }
    return cover(freeArea + (rest.empty() ? 0.0 : unitedArea(rest)));
}

double TevkLayerFilter::unionArea(const QVector<QPolygonF>& polygons)
{
    return measureCover(polygons).areaMm2;
}

QVector<QPolygonF> TevkLayerFilter::transformToScreen(const QVector<QPolygonF>& polygons)
{
    const float w = float(pixelSize * resolutionX * 0.001);
    const float h = float(pixelSize * resolutionY * 0.001);
    QTransform transform;
    transform.scale(1000.0 / pixelSize, 1000.0 / pixelSize);
    transform.translate(w * 0.5, h * 0.5);
    QVector<QPolygonF> result;
    result.reserve(polygons.size());
    for (const QPolygonF& polygon : polygons)
        result.append(transform.map(polygon));
    return result;
}

QVector<QPolygonF> TevkLayerFilter::hollowPolygonList(const QVector<QPolygonF>& polygons)
{
    QVector<QPolygonF> result = polygons;
    Paths paths;
    paths.reserve(std::size_t(polygons.size()));
    for (const QPolygonF& polygon : polygons)
        paths.push_back(toFlooredPath(polygon));
    const std::vector<PolygonsPart> parts = splitIntoParts(paths, true);

    // Outlines that the union merged or swallowed are replaced by the union's contours.
    std::size_t unionPaths = 0;
    for (const PolygonsPart& part : parts)
        unionPaths += part.paths.size();
    if (!paths.empty() && unionPaths != paths.size()) {
        std::set<std::pair<std::size_t, std::size_t>> replacements;
        std::vector<int> removed;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            bool matched = false;
            for (std::size_t j = 0; j < parts.size(); ++j) {
                for (std::size_t k = 0; k < parts[j].paths.size(); ++k) {
                    int compared = comparePaths(paths[i], parts[j].paths[k]);
                    // All of an outline's corners can lie on the union's border while the union
                    // contour reaches beyond them (a square overlapping another along one side):
                    // it stands for the outline only when its own points lie on the outline too.
                    if (compared == 0 && comparePaths(parts[j].paths[k], paths[i]) != 0)
                        compared = 1;
                    if (compared == 0)
                        matched = true;
                    else if (compared == 1)
                        replacements.insert({j, k});
                }
            }
            if (!matched)
                removed.push_back(int(i));
        }
        for (auto it = removed.rbegin(); it != removed.rend(); ++it)
            result.remove(*it);
        for (const auto& pair : replacements) {
            QPolygonF polygon;
            for (const IntPoint& p : parts[pair.first].paths[pair.second])
                polygon.append(QPointF(double(float(p.X)) / 100.0, double(float(p.Y)) / 100.0));
            closePolygon(polygon);
            result.append(polygon);
        }
    }

    Paths patternPaths;
    if (infill != 0) {
        float s = 21.0f / float(infill);
        if (fillStyle == 0 || fillStyle == 1)
            s = float(s * 0.67);
        else if (fillStyle == 2)
            s = float(s * 0.41);
        // The pattern turns once around a circle every 10 mm of height, so the bars of
        // successive layers do not stack into walls of their own.
        const double theta = std::fmod(layerZ * 10.0, 100.0) * 3.6 * 0.01745329251994329;
        const double dx = double(float(std::cos(theta) * s)) * 0.65;
        const double dy = double(float(std::sin(theta) * s)) * 0.65;
        patternPaths = Convert2Paths(QTransform::fromTranslate(dx, dy).map(infillPattern), 100);
    }

    for (const PolygonsPart& part : parts) {
        if (part.paths.empty())
            continue;
        Paths cavity;
        const float delta = float(wallThickness * -100);
        if (part.paths.size() == 1) {
            cavity = corrosion(Paths{part.paths.front()}, delta);
        } else {
            Clipper clipper;
            clipper.AddPath(part.paths.front(), ptSubject, true);
            clipper.AddPaths(Paths(part.paths.begin() + 1, part.paths.end()), ptClip, true);
            Paths difference;
            if (clipper.Execute(ctDifference, difference, pftNonZero, pftNonZero))
                cavity = corrosion(difference, delta);
        }
        if (infill == 0)
            result += ConvertPaths2VVPts(cavity, 100);
        else
            result += ConvertPaths2VVPts(Fillshape(patternPaths, cavity), 100);
    }
    return result;
}

std::vector<PolygonsPart> TevkLayerFilter::splitIntoParts(Paths paths, bool nonZero) const
{
    Clipper clipper;
    clipper.AddPaths(paths, ptSubject, true);
    PolyTree tree;
    const PolyFillType fill = nonZero ? pftNonZero : pftEvenOdd;
    clipper.Execute(ctUnion, tree, fill, fill);
    std::vector<PolygonsPart> parts;
    splitIntoPartsProcessPolyTreenode(&tree, parts);
    return parts;
}

void TevkLayerFilter::splitIntoPartsProcessPolyTreenode(PolyNode* node, std::vector<PolygonsPart>& parts) const
{
    for (PolyNode* outer : node->Childs) {
        PolygonsPart part;
        part.paths.push_back(outer->Contour);
        for (PolyNode* hole : outer->Childs) {
            part.paths.push_back(hole->Contour);
            splitIntoPartsProcessPolyTreenode(hole, parts);
        }
        parts.push_back(std::move(part));
    }
}

int TevkLayerFilter::comparePaths(Path first, Path second)
{
    if (first.empty())
        return -1;
    // Apart bounding boxes: no point can lie on the other's edges.
    if (second.empty())
        return -1;
    const Box a = boxOf(first);
    const Box b = boxOf(second);
    if (!boxesMeet(a, b))
        return -1;
    const std::size_t m = second.size();
    std::size_t off = 0;
    for (const IntPoint& p : first) {
        double d = 999.0;
        for (std::size_t k = 0; k < m && !(d < 1e-5); ++k)
            d = std::min(d, distBetweenPoint2Line(p, second[k], second[(k + 1) % m]));
        if (d > 1e-5)
            ++off;
    }
    if (off == first.size())
        return -1;
    return off == 0 ? 0 : 1;
}

double TevkLayerFilter::distBetweenPoint2Line(IntPoint point, IntPoint start, IntPoint end)
{
    auto length = [](cInt x, cInt y) { return std::sqrt(double(x) * double(x) + double(y) * double(y)); };
    if (start == end)
        return length(point.X - start.X, point.Y - start.Y);
    const cInt dx = end.X - start.X;
    const cInt dy = end.Y - start.Y;
    if (dx * (point.X - start.X) + dy * (point.Y - start.Y) < 0)
        return length(point.X - start.X, point.Y - start.Y);
    if (dx * (point.X - end.X) + dy * (point.Y - end.Y) > 0)
        return length(point.X - end.X, point.Y - end.Y);
    const cInt cross = dx * (point.Y - start.Y) - dy * (point.X - start.X);
    return double(cross < 0 ? -cross : cross) / length(dx, dy);
}

Paths TevkLayerFilter::Convert2Paths(QPainterPath path, int scale)
{
    Paths paths;
    for (const QPolygonF& polygon : path.toSubpathPolygons(QTransform())) {
        Path converted;
        converted.reserve(std::size_t(polygon.size()));
        for (const QPointF& p : polygon)
            converted.emplace_back(cInt(p.x() * scale), cInt(p.y() * scale));
        paths.push_back(std::move(converted));
    }
    return paths;
}

QVector<QPolygonF> TevkLayerFilter::ConvertPaths2VVPts(Paths paths, int scale)
{
    QVector<QPolygonF> result;
    result.reserve(int(paths.size()));
    for (const Path& path : paths) {
        if (path.empty())
            continue;
        QPolygonF polygon;
        polygon.reserve(int(path.size()) + 1);
        for (const IntPoint& p : path)
            polygon.append(QPointF(double(p.X) / scale, double(p.Y) / scale));
        closePolygon(polygon);
        result.append(polygon);
    }
    return result;
}

Paths TevkLayerFilter::corrosion(Paths paths, float delta)
{
    ClipperOffset offset(2.0, 0.25);
    offset.AddPaths(paths, jtMiter, etClosedPolygon);
    Paths solution;
    offset.Execute(solution, double(delta));
    ReversePaths(solution);
    return solution;
}

Paths TevkLayerFilter::Fillshape(Paths pattern, Paths cavity)
{
    Clipper clipper;
    clipper.AddPaths(cavity, ptSubject, true);
    clipper.AddPaths(pattern, ptClip, true);
    Paths difference;
    clipper.Execute(ctDifference, difference, pftEvenOdd, pftEvenOdd);
    difference.insert(difference.end(), cavity.begin(), cavity.end());
    return difference;
}

QVector<QPolygonF> TevkLayerFilter::createHoleInPolygonList(const QVector<QPolygonF>& polygons, QRectF area,
                                                            float width, float pitch)
{
    Paths subject;
    for (const QPolygonF& polygon : polygons)
        subject.push_back(toFlooredPath(polygon));
    Paths slotPaths;
    const double half = double(width) / 2.0;
    const double top = area.y() + area.height();
    // A pitch too small to move x would never end the row.
    for (float x = float(pitch + area.x()); pitch > 0.0f && x < area.x() + area.width() - pitch;) {
        slotPaths.push_back(Path{IntPoint(cInt((x - half) * 100.0), cInt(top * 100.0)),
                                 IntPoint(cInt((x + half) * 100.0), cInt(top * 100.0)),
                                 IntPoint(cInt((x + half) * 100.0), cInt(area.y() * 100.0)),
                                 IntPoint(cInt((x - half) * 100.0), cInt(area.y() * 100.0))});
        const float following = x + pitch;
        if (!(following > x))
            break;
        x = following;
    }
    Clipper clipper;
    clipper.AddPaths(subject, ptSubject, true);
    clipper.AddPaths(slotPaths, ptClip, true);
    Paths difference;
    clipper.Execute(ctDifference, difference, pftEvenOdd, pftEvenOdd);
    return ConvertPaths2VVPts(difference, 100);
}
