#include "TevkLayerFilter.h"

#include "TevkLayerUnion.h"
#include "TevkOutlineContacts.h"
#include "TevkOutlineMath.h"
#include "TevkSliceCutter.h"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

using namespace ClipperLib;

namespace {

// Clipper's unit: whole micrometres, well below a pixel of any screen and far above the cutter's
// single-precision rounding.
constexpr double kUnitsPerMm = 1000.0;
// A point farther than this from the plate centre is no point of a model (mm): beyond Clipper's
// range, and beyond any screen.
constexpr double kFarthestMm = 1.0e5;

bool equalCoordinate(double a, double b)
{
    const float fa = float(a);
    const float fb = float(b);
    return std::fabs(fa - fb) * 100000.0f <= std::min(std::fabs(fa), std::fabs(fb));
}

cInt unitsOf(double mm)
{
    return cInt(std::llround(mm * kUnitsPerMm));
}

// A polygon as a Clipper path, points that are not numbers or lie beyond any plate left out.
Path pathOf(const QPolygonF& polygon)
{
    Path path;
    path.reserve(std::size_t(polygon.size()));
    for (const QPointF& p : polygon) {
        if (std::fabs(p.x()) <= kFarthestMm && std::fabs(p.y()) <= kFarthestMm)
            path.emplace_back(unitsOf(p.x()), unitsOf(p.y()));
    }
    return path;
}

Paths pathsOf(const QVector<QPolygonF>& polygons)
{
    Paths paths;
    paths.reserve(std::size_t(polygons.size()));
    for (const QPolygonF& polygon : polygons)
        paths.push_back(pathOf(polygon));
    return paths;
}

// A coordinate of whole units in mm: the double nearest, or the next one up where that times the
// scale falls short of the unit, so that the second series' flooring of micrometres gives every
// unit back.
double mmOf(cInt units, double scale)
{
    const double mm = double(units) / scale;
    return std::floor(mm * scale) < double(units) ? std::nextafter(mm, HUGE_VAL) : mm;
}

// Paths of `scale` units per mm as closed plate polygons.
QVector<QPolygonF> polygonsOf(const Paths& paths, double scale = kUnitsPerMm)
{
    QVector<QPolygonF> result;
    result.reserve(int(paths.size()));
    for (const Path& path : paths) {
        if (path.size() < 3)
            continue;
        QPolygonF polygon;
        polygon.reserve(int(path.size()) + 1);
        for (const IntPoint& p : path)
            polygon.append(QPointF(mmOf(p.X, scale), mmOf(p.Y, scale)));
        polygon.append(polygon.constFirst());
        result.append(polygon);
    }
    return result;
}

Paths offsetOf(const Paths& paths, double delta, JoinType join = jtMiter)
{
    ClipperOffset offset(2.0, 0.25);
    offset.AddPaths(paths, join, etClosedPolygon);
    Paths solution;
    offset.Execute(solution, delta);
    return solution;
}

Paths clipped(const Paths& subject, const Paths& clip, ClipType type, PolyFillType clipFill = pftNonZero)
{
    Clipper clipper;
    clipper.AddPaths(subject, ptSubject, true);
    clipper.AddPaths(clip, ptClip, true);
    Paths out;
    clipper.Execute(type, out, pftNonZero, clipFill);
    return out;
}

// The cutter drops a point closer than its tolerance to the point before, so a corner where walls
// meet can be cut by up to that much: within the seams where outlines touch, gaps narrower than
// twice this are closed. A seam reaches this much beyond the stretches it spans, for rounding.
constexpr double kClosingMm = 0.04;
constexpr double kSeamMarginMm = 0.02;
// What of a gap may lie outside the seams, for rounding, and the gap still be closed: a 5 µm square.
constexpr double kOutsideSeamsUnits2 = 25.0;
static_assert(kClosingMm >= TevkSliceCutter::kPointTolerance, "the closing spans the cutter's tolerance");

using TevkLayerUnion::Box;
using TevkLayerUnion::boxOf;

// A seam's hull widened by the margin: the hull of its corners moved to the corners of a square
// of the margin's half side around each (at least the margin away, at most the square's diagonal).
Path widened(const QPolygonF& seam, cInt margin)
{
    std::vector<QPointF> corners;
    corners.reserve(std::size_t(seam.size()) * 4);
    for (const QPointF& p : seam) {
        const double x = double(unitsOf(p.x())), y = double(unitsOf(p.y())), m = double(margin);
        corners.insert(corners.end(), {{x - m, y - m}, {x + m, y - m}, {x + m, y + m}, {x - m, y + m}});
    }
    Path path;
    for (const QPointF& p : TevkOutlineMath::convexHull(std::move(corners)))
        path.emplace_back(cInt(p.x()), cInt(p.y()));
    return path;
}

// The union of convex pieces that overlap in long runs (the seams along a shared wall), two halves
// at a time: each union then meets few crossings at once, where one union of all of them would
// meet every crossing of every piece with every other in the same sweep.
Paths unitedInHalves(const std::vector<Path>& pieces, std::size_t from, std::size_t to)
{
    if (to - from == 1)
        return Paths{pieces[from]};
    const std::size_t middle = from + (to - from) / 2;
    Paths both = unitedInHalves(pieces, from, middle);
    Paths other = unitedInHalves(pieces, middle, to);
    both.insert(both.end(), std::make_move_iterator(other.begin()), std::make_move_iterator(other.end()));
    Clipper clipper;
    clipper.AddPaths(both, ptSubject, true);
    Paths out;
    clipper.Execute(ctUnion, out, pftNonZero, pftNonZero);
    return out;
}

// The region closed over gaps narrower than twice the closing, but only within the seams (the
// hulls of the stretches where touching segments run close): a gap anywhere else (parts placed
// apart, a slot or hole of the model) is the model's own and stays. Closed over the outlines that
// touch only, so that a part that touches none keeps every gap it has to them, also where it
// passes close to their seams. Most layers have nothing to close: the seams are looked at only
// near what the closing would add.
Paths closedAtSeams(Paths region, const Paths& touched, bool allTouch, const std::vector<QPolygonF>& seams)
{
    const Paths closing =
        offsetOf(offsetOf(allTouch ? region : TevkLayerUnion::unite(touched), kClosingMm * kUnitsPerMm),
                 -kClosingMm * kUnitsPerMm);
    // Only the parts of the region that reach the closing can cover any of it.
    std::vector<Box> closingBoxes;
    for (const Path& path : closing) {
        if (!path.empty())
            closingBoxes.push_back(boxOf(path));
    }
    Paths reaching;
    for (const Path& path : region) {
        const Box box = boxOf(path);
        if (std::any_of(closingBoxes.begin(), closingBoxes.end(), [&box](const Box& c) { return c.meets(box); }))
            reaching.push_back(path);
    }
    const Paths gaps = clipped(closing, reaching, ctDifference);
    if (gaps.empty())
        return region;
    const cInt margin = unitsOf(kSeamMarginMm);
    std::vector<Box> gapBoxes;
    for (const Path& gap : gaps) {
        if (!gap.empty())
            gapBoxes.push_back(boxOf(gap, 2 * margin + 1));
    }
    std::vector<Path> near;
    for (const QPolygonF& seam : seams) {
        if (seam.isEmpty())
            continue;
        Path piece = widened(seam, margin);
        if (piece.size() < 3)
            continue;
        const Box box = boxOf(piece);
        if (std::any_of(gapBoxes.begin(), gapBoxes.end(), [&box](const Box& g) { return g.meets(box); }))
            near.push_back(std::move(piece));
    }
    if (near.empty())
        return region;
    std::sort(near.begin(), near.end(), [](const Path& a, const Path& b) {
        return a.front().X < b.front().X || (a.front().X == b.front().X && a.front().Y < b.front().Y);
    });
    // A gap is closed only when it lies within the seams as a whole: a sliver between walls that
    // touch. One that reaches out of them (a slot or a gap between parts, which the closing spans
    // wherever it is narrower than twice its reach) is the model's own and is not closed, not even
    // where it passes a seam.
    const Paths seamRegion = unitedInHalves(near, 0, near.size());
    const Paths outside = clipped(gaps, seamRegion, ctDifference);
    Paths filled;
    for (const Path& gap : gaps) {
        if (Area(gap) <= 0.0)
            continue; // a hole of a gap is the region's own
        double out = 0.0;
        for (const Path& piece : outside) {
            if (!piece.empty() && PointInPolygon(piece.front(), gap) != 0)
                out += std::fabs(Area(piece));
        }
        if (out <= kOutsideSeamsUnits2)
            filled.push_back(gap);
    }
    if (filled.empty())
        return region;
    // What was filled joins the region where it lies; the rest of the region, parts apart from any
    // seam, passes through the union as it is.
    region.insert(region.end(), std::make_move_iterator(filled.begin()), std::make_move_iterator(filled.end()));
    return TevkLayerUnion::unite(std::move(region));
}

// A closed outline whose first point (repeated at its end) lies on a straight run: without it. The
// point thinning keeps the ends of an outline, and where a walk starts on a wall (at the crossing of
// a face's diagonal, which depends on the order of the faces) that point would be rounded to whole
// micrometres off the wall and move it by up to half a unit along its whole length.
QPolygonF withoutStraightStart(QPolygonF polygon)
{
    const int n = polygon.size();
    if (n < 5 || polygon.constFirst() != polygon.constLast())
        return polygon;
    const QPointF u = polygon[0] - polygon[n - 2], v = polygon[1] - polygon[0];
    const double turn = u.x() * v.y() - u.y() * v.x();
    const double along = u.x() * v.x() + u.y() * v.y();
    if (!(along > 0.0) || std::fabs(turn) >= 1e-5 * std::hypot(u.x(), u.y()) * std::hypot(v.x(), v.y()))
        return polygon;
    polygon.removeLast();
    polygon.removeFirst();
    polygon.append(polygon.constFirst());
    return polygon;
}

} // namespace

QVector<QPolygonF> TevkLayerFilter::filterLayer(const QVector<QPolygonF>& polygons, double, double)
{
    if (!supportLayer)
        return finish(modelRegion(polygons));
    QVector<QPolygonF> kept;
    for (const QPolygonF& polygon : polygons) {
        if (checkPolygonPolygon(polygon))
            kept.append(withoutStraightStart(filterRedundancePoint(filterSamePoint(polygon))));
    }
    return finish(TevkLayerUnion::unite(pathsOf(kept)));
}

QVector<QPolygonF> TevkLayerFilter::makeLayer(const QVector<QPolygonF>& models, const QVector<QPolygonF>& supports)
{
    Paths region = modelRegion(models);
    bool anySupport = false;
    for (const QPolygonF& polygon : supports) {
        if (checkPolygonPolygon(polygon)) {
            region.push_back(pathOf(withoutStraightStart(filterRedundancePoint(filterSamePoint(polygon)))));
            anySupport = true;
        }
    }
    // Supports are neither eroded nor hollowed: they join the model's region as they were cut.
    return finish(anySupport ? TevkLayerUnion::unite(std::move(region)) : std::move(region));
}

Paths TevkLayerFilter::modelRegion(const QVector<QPolygonF>& polygons)
{
    const bool shrinks = std::fabs(pixelShrink) >= 1e-5f;
    QVector<QPolygonF> cleaned;
    QVector<Source> cleanedSources;
    cleaned.reserve(polygons.size());
    const bool sourced = sources.size() == polygons.size();
    for (int i = 0; i < polygons.size(); ++i) {
        if (!checkPolygonPolygon(polygons[i]))
            continue;
        cleaned.append(withoutStraightStart(filterRedundancePoint(filterSamePoint(polygons[i]))));
        if (sourced)
            cleanedSources.append(sources[i]);
    }
    const Paths paths = pathsOf(cleaned);
    Paths region = TevkLayerUnion::unite(paths);
    // Where outlines touch (bodies sharing a wall, models placed against each other), the cutter
    // may leave slivers between them: closed there, so that neither the print nor the shrink opens
    // a gap through the part along the wall. Without a shrink only walls that run along each other
    // are closed; outlines that merely cross are whole in their union. Without the cutter's word
    // and without a shrink, nothing is closed: the union alone makes the layer.
    if (sourced || shrinks) {
        const TevkOutlineContacts::Result contacts =
            TevkOutlineContacts::find(cleaned, cleanedSources, TevkOutlineContacts::kContactReachMm,
                                      TevkOutlineContacts::kJoinedWallReachMm, true, !shrinks);
        const std::vector<bool>& touching = shrinks ? contacts.touching : contacts.alongside;
        std::vector<QPolygonF> seams;
        for (std::size_t k = 0; k < contacts.seams.size(); ++k) {
            if (shrinks || contacts.seamsAlongside[k])
                seams.push_back(contacts.seams[k]);
        }
        if (contacts.meet && !seams.empty()) {
            Paths touched;
            if (touching.size() == paths.size()) {
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    if (touching[i])
                        touched.push_back(paths[i]);
                }
            }
            const bool allTouch = touching.size() != paths.size() || touched.size() == paths.size();
            region = closedAtSeams(std::move(region), touched, allTouch, seams);
        }
    }
    // One offset of the whole region: borders move in and holes grow together, and a wall thinner
    // than twice the shrink is gone. A negative shrink grows the region, whose parts then unite.
    if (shrinks)
        region = offsetOf(region, double(float(-pixelShrink * 1000.0f)));
    if (infill <= 9)
        region = hollowed(region);
    return region;
}

// The cavity is the region moved inward by the wall; it is left empty but for the lattice's bars,
// which are what the pattern's cells (taken by the even-odd rule) leave of it. The pattern turns
// once around a circle every 10 mm of height, so the bars of successive layers do not stack into
// walls of their own.
Paths TevkLayerFilter::hollowed(const Paths& region) const
{
    if (region.empty())
        return region;
    const Paths cavity = offsetOf(region, -double(wallThickness) * kUnitsPerMm);
    if (cavity.empty())
        return region;
    if (infill == 0)
        return clipped(region, cavity, ctDifference);
    float s = 21.0f / float(infill);
    if (fillStyle == 0 || fillStyle == 1)
        s = float(s * 0.67);
    else if (fillStyle == 2)
        s = float(s * 0.41);
    const double theta = std::fmod(layerZ * 10.0, 100.0) * 3.6 * 0.01745329251994329;
    const double dx = double(float(std::cos(theta) * s)) * 0.65;
    const double dy = double(float(std::sin(theta) * s)) * 0.65;
    Paths cells;
    for (const QPolygonF& polygon :
         QTransform::fromTranslate(dx, dy).map(infillPattern).toSubpathPolygons(QTransform()))
        cells.push_back(pathOf(polygon));
    return clipped(region, clipped(cavity, cells, ctIntersection, pftEvenOdd), ctDifference);
}

QVector<QPolygonF> TevkLayerFilter::finish(Paths region)
{
    // The LCD's box, as the screen's size in whole micrometres gives it.
    const cInt halfWidth = unitsOf(double(float(pixelSize * resolutionX * 0.001)) * 0.5);
    const cInt halfHeight = unitsOf(double(float(pixelSize * resolutionY * 0.001)) * 0.5);
    bool inside = true;
    for (const Path& path : region) {
        for (const IntPoint& p : path)
            inside = inside && std::abs(p.X) <= halfWidth && std::abs(p.Y) <= halfHeight;
    }
    if (!inside) {
        const Paths lcd{Path{
            {-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}}};
        region = clipped(region, lcd, ctIntersection);
    }
    layerArea = TevkOutlineMath::signedArea(region) / (kUnitsPerMm * kUnitsPerMm);
    return polygonsOf(region);
}

QVector<QPolygonF> TevkLayerFilter::unite(const QVector<QPolygonF>& polygons)
{
    return polygonsOf(TevkLayerUnion::unite(pathsOf(polygons)));
}

double TevkLayerFilter::unionArea(const QVector<QPolygonF>& polygons)
{
    return TevkOutlineMath::signedArea(TevkLayerUnion::unite(pathsOf(polygons))) / (kUnitsPerMm * kUnitsPerMm);
}

bool TevkLayerFilter::checkPolygonPolygon(const QPolygonF& polygon)
{
    if (polygon.size() < 3)
        return false;
    // A net area means some part is wound and so covers something.
    if (std::fabs(double(TevkOutlineMath::signedAreaInSingles(polygon))) > 1e-5)
        return true;
    // No net area may still be lobes that cancel (a figure eight), each solid under the non-zero
    // rule: only an outline whose union covers nothing is dropped. Rare, so Clipper is asked only
    // here.
    const Path path = pathOf(polygon);
    if (path.size() < 3)
        return false;
    Clipper clipper;
    clipper.AddPath(path, ptSubject, true);
    Paths covered;
    clipper.Execute(ctUnion, covered, pftNonZero, pftNonZero);
    double area = 0.0;
    for (const Path& lobe : covered)
        area += std::fabs(Area(lobe));
    return area / (kUnitsPerMm * kUnitsPerMm) > 1e-5;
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

QVector<QPolygonF> TevkLayerFilter::scissorToScreen(const QVector<QPolygonF>& polygons)
{
    return scissorTo(polygons, QRectF(0, 0, resolutionX, resolutionY));
}

namespace {

// One polygon as a Clipper path of 0.01 mm without its closing point, each coordinate floored.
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

} // namespace

int TevkLayerFilter::comparePaths(Path first, Path second)
{
    if (first.empty())
        return -1;
    // Apart bounding boxes: no point can lie on the other's edges.
    if (second.empty())
        return -1;
    const Box a = boxOf(first);
    const Box b = boxOf(second);
    if (!a.meets(b))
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
    return polygonsOf(difference, 100.0);
}
