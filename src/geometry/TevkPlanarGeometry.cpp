/*
 * Stateless float helpers for planar and spatial geometry: tolerance tests, a side-of-line test,
 * segment crossing, distances and vector measures. Callers supply the tolerances, except for the
 * fixed parallel threshold in the crossing test. The segment adjacency test rests on the planar
 * distance.
 */
#include "TevkPlanarGeometry.h"

#include "TevkSegment.h"

#include <algorithm>
#include <cmath>

bool IsZero(float value, float tolerance)
{
    return std::fabs(value) <= tolerance;
}

bool PointsShare(QVector2D a, QVector2D b, float tolerance)
{
    // Each axis is tested alone, so with tolerance 1 the points (0,0) and (1,1) share although
    // they are about 1.41 apart.
    return std::fabs(b.x() - a.x()) <= tolerance && std::fabs(b.y() - a.y()) <= tolerance;
}

int PointLineCompare(QVector2D point, QVector2D direction, QVector2D query)
{
    const float cross = direction.x() * (query.y() - point.y()) - direction.y() * (query.x() - point.x());
    return int(-std::ceil(cross));
}

bool SegmentIntersection(QVector2D& out, QVector2D p1, QVector2D p2, QVector2D p3, QVector2D p4)
{
    const float d = (p1.x() - p2.x()) * (p3.y() - p4.y()) - (p1.y() - p2.y()) * (p3.x() - p4.x());
    // Parallel segments give d = 0, so even overlapping collinear ones return false, with out
    // untouched.
    if (std::fabs(double(d)) < 1e-5)
        return false;
    const float a = p1.x() * p2.y() - p1.y() * p2.x();
    const float b = p3.x() * p4.y() - p3.y() * p4.x();
    // Cramer's rule: (0,0)-(2,2) against (0,2)-(2,0) gives d = -8, a = 0, b = -4, hence x = 1.
    const float x = ((p3.x() - p4.x()) * a - (p1.x() - p2.x()) * b) / d;
    const auto outside = [](float v, float e0, float e1) { return v < std::min(e0, e1) || v > std::max(e0, e1); };
    if (outside(x, p1.x(), p2.x()) || outside(x, p3.x(), p4.x()))
        return false;
    const float y = (a * (p3.y() - p4.y()) - (p1.y() - p2.y()) * b) / d;
    if (outside(y, p1.y(), p2.y()) || outside(y, p3.y(), p4.y()))
        return false;
    out = QVector2D(x, y);
    return true;
}

bool SegmentsAffiliated(const TevkSegment* s, const TevkSegment* t, float tolerance)
{
    if (!s || !t)
        return false;
    // Strict comparison: a tolerance of 0 matches nothing, not even identical ends.
    return Distance2D(s->end, t->start) < tolerance || Distance2D(s->start, t->start) < tolerance ||
           Distance2D(s->end, t->end) < tolerance || Distance2D(s->start, t->end) < tolerance;
}

float Distance2D(QVector2D a, QVector2D b)
{
    const float dx = a.x() - b.x();
    const float dy = a.y() - b.y();
    // Squaring in double keeps large differences from overflowing float.
    return float(std::sqrt(double(dx) * dx + double(dy) * dy));
}

float Distance3D(QVector3D a, QVector3D b)
{
    const float dx = a.x() - b.x();
    const float dy = a.y() - b.y();
    const float dz = a.z() - b.z();
    return float(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
}

bool VectorComponentsEqual(const QVector3D& v)
{
    return v.x() == v.y() && v.x() == v.z();
}

float VectorMaxComponentLength(QVector3D v)
{
    return std::max({std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z())});
}

float MinAngleBetweenVectors(QVector3D a, QVector3D b)
{
    // Expects unit vectors; the clamp stops rounding just past 1 from making acos return NaN.
    const float dot = std::clamp(QVector3D::dotProduct(a, b), -1.0f, 1.0f);
    return std::acos(dot);
}
