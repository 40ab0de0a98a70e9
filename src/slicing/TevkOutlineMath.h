#pragma once

#include <QPointF>
#include <QPolygonF>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cstddef>
#include <vector>

// The plane's few measures that the layer's filter, its contacts and the job writers all take of
// outlines, written once: a signed area, a winding number and a convex hull. Coordinates are plate
// millimetres or Clipper units, Y up, so counter-clockwise counts positive.
namespace TevkOutlineMath {

// Twice the signed area of a closed outline, a closing point or not (a repeated first point adds
// nothing).
inline double twiceSignedArea(const QPointF* points, int count)
{
    double twice = 0.0;
    for (int k = 0; k < count; ++k) {
        const QPointF& a = points[k];
        const QPointF& b = points[k + 1 < count ? k + 1 : 0];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return twice;
}

inline double signedArea(const QPolygonF& outline)
{
    return twiceSignedArea(outline.constData(), outline.size()) / 2.0;
}

// Half the signed area with every partial sum in single precision, as the job writers count a
// layer's area and as its lift values and volume have always been reckoned from it.
inline float signedAreaInSingles(const QPolygonF& outline)
{
    const int n = outline.size();
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const QPointF& a = outline[i];
        const QPointF& b = outline[i + 1 < n ? i + 1 : 0];
        sum += float(a.x() * b.y() - b.x() * a.y());
    }
    return 0.5f * sum;
}

// The signed area of paths in square units; whole half-units, exact while coordinates stay within
// 2^18 of the origin and a path has no more than some millions of corners.
inline double signedArea(const ClipperLib::Paths& paths)
{
    double area = 0.0;
    for (const ClipperLib::Path& path : paths)
        area += ClipperLib::Area(path);
    return area;
}

// The winding number of a closed outline about a point on none of its edges: a ray to the right,
// an edge counted from its lower end up to, not with, its upper.
template <typename Point, typename Coordinate>
int windingAbout(const Point* points, std::size_t count, Coordinate x, Coordinate y, Coordinate (*getX)(const Point&),
                 Coordinate (*getY)(const Point&))
{
    int winding = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Point& a = points[i];
        const Point& b = points[i + 1 < count ? i + 1 : 0];
        const Coordinate ax = getX(a), ay = getY(a), bx = getX(b), by = getY(b);
        const auto side = (bx - ax) * (y - ay) - (x - ax) * (by - ay);
        if (ay <= y) {
            if (by > y && side > 0)
                ++winding;
        } else if (by <= y && side < 0) {
            --winding;
        }
    }
    return winding;
}

inline int windingAbout(const QPolygonF& outline, const QPointF& p)
{
    return windingAbout<QPointF, qreal>(
        outline.constData(), std::size_t(outline.size()), p.x(), p.y(), [](const QPointF& q) { return q.x(); },
        [](const QPointF& q) { return q.y(); });
}

inline int windingAbout(const ClipperLib::Path& path, const ClipperLib::IntPoint& p)
{
    using ClipperLib::cInt;
    using ClipperLib::IntPoint;
    return windingAbout<IntPoint, cInt>(
        path.data(), path.size(), p.X, p.Y, [](const IntPoint& q) { return q.X; }, [](const IntPoint& q) { return q.Y; });
}

// The convex hull of the points, counter-clockwise from the leftmost, without points in line on its
// edges; fewer than three corners where all the points lie on a line.
inline QPolygonF convexHull(std::vector<QPointF> points)
{
    if (points.empty())
        return {};
    std::sort(points.begin(), points.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    const auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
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
    if (polygon.isEmpty())
        polygon << points.front();
    return polygon;
}

} // namespace TevkOutlineMath
