/*
 * Meets the ray between a screen point's near and far points with a plane stored as normal and w,
 * where a point p on the plane satisfies normal · p + w = 0. The forms returning bool tell whether
 * the hit counts and supply the ray's point closest to the origin as a substitute. The form
 * returning a vector goes through intersect and gives no such signal.
 */
#include "TevkPlaneProjector.h"

#include <cmath>

namespace {
// With the view's window matrix the ray spans the whole depth range, so its direction is long;
// a dot product this small means the ray grazes the plane.
constexpr double kParallelLimit = 50.0;

// Takes away from the start point its part along the direction, leaving the point of the line
// nearest the origin. For start (3, 4, 0) and direction (0, 2, 0), t is 8 / 4 = 2 and the result
// (3, 0, 0). The direction must not be zero, since its squared length is the divisor.
QVector3D closestToOrigin(double nx, double ny, double nz, double dx, double dy, double dz)
{
    const double t = (dx * nx + dy * ny + dz * nz) / (dx * dx + dy * dy + dz * dz);
    return QVector3D(float(nx - dx * t), float(ny - dy * t), float(nz - dz * t));
}
} // namespace

bool TevkPlaneProjector::project(const QPoint& point, QVector3D& out)
{
    QVector3D nearPoint, farPoint;
    getNearFarPoints(point, nearPoint, farPoint);
    return getPlaneLineIntersection(m_plane, nearPoint, farPoint, out);
}

bool TevkPlaneProjector::project(const QPoint& point, QVector3D& hit, QVector3D& closest)
{
    QVector3D nearPoint, farPoint;
    getNearFarPoints(point, nearPoint, farPoint);
    return getPlaneLineIntersection(m_plane, nearPoint, farPoint, hit, closest);
}

QVector3D TevkPlaneProjector::project(const QPoint& point)
{
    QVector3D nearPoint, farPoint;
    getNearFarPoints(point, nearPoint, farPoint);
    return intersect(m_plane, nearPoint, farPoint);
}

bool TevkPlaneProjector::getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                                  QVector3D& out)
{
    const double dx = double(p1.x()) - p0.x();
    const double dy = double(p1.y()) - p0.y();
    const double dz = double(p1.z()) - p0.z();
    const double den = plane.x() * dx + plane.y() * dy + plane.z() * dz;
    // A positive den means the ray runs along the normal and so comes from behind. The limit
    // applies to the raw dot product, so the lengths of both the normal and the ray affect it.
    if (den > 0.0 || std::fabs(den) <= kParallelLimit) {
        out = closestToOrigin(p0.x(), p0.y(), p0.z(), dx, dy, dz);
        return false;
    }
    // This t is the negated fraction along the ray, hence the subtraction below. From z = 100 to
    // -100 with plane (0, 0, 1, 0), den is -200, t is -0.5 and the hit lies at z = 0.
    const double t =
        (double(plane.x()) * p0.x() + double(plane.y()) * p0.y() + double(plane.z()) * p0.z() + double(plane.w())) /
        den;
    out = QVector3D(float(p0.x() - dx * t), float(p0.y() - dy * t), float(p0.z() - dz * t));
    return true;
}

bool TevkPlaneProjector::getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                                  QVector3D& hit, QVector3D& closest)
{
    const double dx = double(p1.x()) - p0.x();
    const double dy = double(p1.y()) - p0.y();
    const double dz = double(p1.z()) - p0.z();
    const double den = plane.x() * dx + plane.y() * dy + plane.z() * dz;
    closest = closestToOrigin(p0.x(), p0.y(), p0.z(), dx, dy, dz);
    // The division comes before the limit test, so hit is written even when the result is false
    // and is not finite if den is 0.
    const double t =
        (double(plane.x()) * p0.x() + double(plane.y()) * p0.y() + double(plane.z()) * p0.z() + double(plane.w())) /
        den;
    hit = QVector3D(float(p0.x() - dx * t), float(p0.y() - dy * t), float(p0.z() - dz * t));
    return !(dz > 0.0 || std::fabs(den) <= kParallelLimit);
}

QVector3D TevkPlaneProjector::intersect(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1)
{
    const QVector3D d = p1 - p0;
    const QVector3D n = plane.toVector3D();
    const float den = QVector3D::dotProduct(n, d);
    // Only an exactly parallel ray is turned away here, with a zero vector; grazing rays and rays
    // from behind still get their intersection.
    if (den == 0.0f)
        return QVector3D();
    return p0 + d * (-(QVector3D::dotProduct(n, p0) + plane.w()) / den);
}
