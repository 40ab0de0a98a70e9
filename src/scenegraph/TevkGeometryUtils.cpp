/*
 * Computes intersections of lines with planes and spheres, tests points against triangles and
 * detects mirroring matrices. The methods are static and keep no state. The triangle and
 * point-normal forms of getPlaneLineIntersection() build a plane equation and hand it to the first
 * overload, which works in double and writes its result as float.
 */
#include "TevkGeometryUtils.h"

#include <QMatrix4x4>

#include <cmath>

bool TevkGeometryUtils::getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                                 QVector3D& out)
{
    const double a = plane.x();
    const double b = plane.y();
    const double c = plane.z();
    const double dx = double(p1.x()) - p0.x();
    const double dy = double(p1.y()) - p0.y();
    const double dz = double(p1.z()) - p0.z();
    const double den = a * dx + b * dy + c * dz;
    // Parallel means the angle between the line and the plane is next to nothing, so the dot
    // product is compared with the lengths it is made of: a short segment or an unnormalised
    // normal must not count as parallel.
    const double scale = std::sqrt(a * a + b * b + c * c) * std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero scale means that the two points coincide or the normal is zero. Otherwise den / scale
    // is the sine of the angle between line and plane.
    if (scale == 0.0 || std::fabs(den) <= 1e-7 * scale)
        return false;
    // For the plane z = 2, given as (0, 0, 1, -2), and a line from z = 5 to z = 4, den is -1 and t
    // is -3, so z becomes 5 - 3 = 2, beyond p1.
    const double t = (a * p0.x() + b * p0.y() + c * p0.z() + double(plane.w())) / den;
    out = QVector3D(float(p0.x() - dx * t), float(p0.y() - dy * t), float(p0.z() - dz * t));
    return true;
}

bool TevkGeometryUtils::getPlaneLineIntersection(const QVector3D& a, const QVector3D& b, const QVector3D& c,
                                                 const QVector3D& p0, const QVector3D& p1, QVector3D& out, bool inside)
{
    // Corners on one line give a zero normal, which the first overload reports as no hit.
    const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
    const bool hit = getPlaneLineIntersection(QVector4D(n, -QVector3D::dotProduct(n, a)), p0, p1, out);
    if (!inside || !hit)
        return hit;
    // out already holds the point on the plane here, even when the result is false because it lies
    // outside the triangle.
    return isPointinTriangle(a, b, c, out);
}

bool TevkGeometryUtils::getPlaneLineIntersection(const QVector3D& point, const QVector3D& normal, const QVector3D& p0,
                                                 const QVector3D& p1, QVector3D& out)
{
    return getPlaneLineIntersection(QVector4D(normal, -QVector3D::dotProduct(normal, point)), p0, p1, out);
}

bool TevkGeometryUtils::isPointinTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c,
                                          const QVector3D& p)
{
    const QVector3D ca = c - a;
    const QVector3D ba = b - a;
    const QVector3D pa = p - a;
    const float cc = QVector3D::dotProduct(ca, ca);
    const float cb = QVector3D::dotProduct(ca, ba);
    const float cp = QVector3D::dotProduct(ca, pa);
    const float bb = QVector3D::dotProduct(ba, ba);
    const float bp = QVector3D::dotProduct(ba, pa);
    const float inv = 1.0f / (cc * bb - cb * cb);
    // u and v are the weights in p = a + u (c - a) + v (b - a). With a at the origin, b = (4, 0,
    // 0), c = (0, 4, 0) and p = (1, 2, 0), u is 0.5 and v is 0.25; their sum of 0.75 puts p
    // inside. An offset of p perpendicular to the triangle does not change them.
    const float u = (bb * cp - cb * bp) * inv;
    if (!(u >= 0.0f && u <= 1.0f)) // also false for a degenerate triangle (NaN)
        return false;
    const float v = (cc * bp - cb * cp) * inv;
    if (!(v >= 0.0f && v <= 1.0f))
        return false;
    return u + v <= 1.0f;
}

bool TevkGeometryUtils::isSameSide(const QVector3D& a, const QVector3D& b, const QVector3D& p, const QVector3D& q)
{
    const QVector3D ab = b - a;
    // The cross products point the same way for points on the same side; a point on the line
    // itself gives zero and counts as the same side.
    return QVector3D::dotProduct(QVector3D::crossProduct(ab, p - a), QVector3D::crossProduct(ab, q - a)) >= 0.0f;
}

bool TevkGeometryUtils::isPointinTriangle1(const QVector3D& a, const QVector3D& b, const QVector3D& c,
                                           const QVector3D& p)
{
    // Tests p against each edge, with the opposite corner marking the inner side.
    return isSameSide(a, b, c, p) && isSameSide(b, c, a, p) && isSameSide(c, a, b, p);
}

bool TevkGeometryUtils::getSphereLineIntersection(const TevkSphere& sphere, const QVector3D& p0, const QVector3D& p1,
                                                  QVector3D& nearHit, QVector3D& farHit)
{
    const QVector3D u = (p1 - p0).normalized();
    const QVector3D o = p0 - sphere.center;
    // With u of unit length, the distance t along the line solves t² + b t + k = 0. From z = 5
    // towards z = 4 and a unit sphere at the origin, b is -10, k is 24 and the root 2, giving
    // distances 4 and 6, so hits at z = 1 and z = -1.
    const float b = 2.0f * QVector3D::dotProduct(u, o);
    const float k = QVector3D::dotProduct(o, o) - sphere.radius * sphere.radius;
    const double disc = double(b) * b - 4.0 * double(k);
    // A tangent line passes with both hits equal. Hits may also lie behind p0, where the distance
    // is negative.
    if (disc < 0.0)
        return false;
    const float s = float(std::sqrt(disc));
    nearHit = p0 + u * ((-b - s) / 2.0f);
    farHit = p0 + u * ((s - b) / 2.0f);
    return true;
}

bool TevkGeometryUtils::isMirroring(const QMatrix4x4& m)
{
    // The 3x3 determinant in double: single precision loses the sign of tiny but valid scales.
    const double det = double(m(0, 0)) * (double(m(1, 1)) * m(2, 2) - double(m(1, 2)) * m(2, 1)) -
                       double(m(0, 1)) * (double(m(1, 0)) * m(2, 2) - double(m(1, 2)) * m(2, 0)) +
                       double(m(0, 2)) * (double(m(1, 0)) * m(2, 1) - double(m(1, 1)) * m(2, 0));
    // Scaling by (-1, 1, 1) gives -1 and mirrors; two negated axes give +1 and do not, nor does a
    // flattening matrix with determinant 0.
    return det < 0.0;
}
