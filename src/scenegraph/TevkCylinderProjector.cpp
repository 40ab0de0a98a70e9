/*
 * Turns screen positions into points on a plane chosen from the ring and the view direction, then
 * turns two such points into a rotation. project() has to run before getRotation(), because it
 * stores the plane and the kind of plane that getRotation() relies on. Seen nearly along its axis,
 * the ring turns by the angle swept about its centre; otherwise it turns by the sideways length of
 * the drag.
 */
#include "TevkCylinderProjector.h"

#include "TevkSpherePlaneProjector.h"

#include <QtMath>
#include <cmath>

void TevkCylinderProjector::setCylinderAxis(TevkCylinderAxis::CylinderAxis axis)
{
    switch (axis) {
    case TevkCylinderAxis::AxisX:
        m_axis = QVector3D(1, 0, 0);
        break;
    case TevkCylinderAxis::AxisY:
        m_axis = QVector3D(0, 1, 0);
        break;
    case TevkCylinderAxis::AxisZ:
        m_axis = QVector3D(0, 0, 1);
        break;
    default:
        break;
    }
}

bool TevkCylinderProjector::project(const QPoint& point, QVector3D& out)
{
    QVector3D nearPoint, farPoint;
    getNearFarPoints(point, nearPoint, farPoint);
    const QVector3D eye = (farPoint - nearPoint).normalized();
    m_intersectionPlane = computeIntersectionPlane(eye, m_axis, m_cylinder);
    const double dx = double(farPoint.x()) - nearPoint.x();
    const double dy = double(farPoint.y()) - nearPoint.y();
    const double dz = double(farPoint.z()) - nearPoint.z();
    const QVector4D& plane = m_intersectionPlane;
    const double den = plane.x() * dx + plane.y() * dy + plane.z() * dz;
    if (den == 0.0)
        return true;
    // t is the near point's plane value over den, hence the subtraction below. For the plane z = 0
    // with the near point at z = 10 and the far one at z = -10, den is -20, t is -0.5 and z
    // becomes 10 - (-20)(-0.5) = 0.
    const double t = (double(plane.x()) * nearPoint.x() + double(plane.y()) * nearPoint.y() +
                      double(plane.z()) * nearPoint.z() + double(plane.w())) /
                     den;
    out = QVector3D(float(nearPoint.x() - dx * t), float(nearPoint.y() - dy * t), float(nearPoint.z() - dz * t));
    return true;
}

QVector4D TevkCylinderProjector::computeIntersectionPlane(const QVector3D& eyeDirection, const QVector3D& axis,
                                                          const TevkCylinder& cylinder)
{
    const QVector3D a = axis.normalized();
    // Both inputs have unit length, so the length of s is the sine of the angle between them; the
    // limit of 0.1 on its square switches planes at about 18 degrees.
    const QVector3D s = QVector3D::crossProduct(a, eyeDirection);
    // Looking (nearly) along the axis: the plane of the ring itself.
    if (s.lengthSquared() < 0.1f) {
        m_planeContainsAxis = false;
        return QVector4D(a, -QVector3D::dotProduct(a, cylinder.center));
    }
    // n is the view direction with its part along the axis removed, so the plane touches the
    // cylinder along a line parallel to the axis. For axis Z, a view along +Y, a centre at the
    // origin and radius 2, p is (0, 2, 0) and the plane (0, 1, 0, -2).
    const QVector3D n = QVector3D::crossProduct(s, a).normalized();
    const QVector3D p = cylinder.center + n * cylinder.radius;
    m_planeContainsAxis = true;
    m_linePointA = p;
    m_linePointB = p + axis;
    return QVector4D(n, -QVector3D::dotProduct(n, p));
}

bool TevkCylinderProjector::computeClosestPointOnLine(const QVector3D& a, const QVector3D& b, const QVector3D& p,
                                                      QVector3D& out)
{
    const QVector3D ab = b - a;
    const float length = QVector3D::dotProduct(ab, ab);
    // length is the squared distance, so points less than 0.001 apart are refused and out stays
    // unchanged.
    if (length < 1e-6f)
        return false;
    out = a + ab * (QVector3D::dotProduct(p - a, ab) / length);
    return true;
}

bool TevkCylinderProjector::getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                                     QVector3D& out)
{
    return TevkSpherePlaneProjector::getPlaneLineIntersection(plane, p0, p1, out);
}

QQuaternion TevkCylinderProjector::getRotation(const QVector3D& from, const QVector3D& to)
{
    if (m_planeContainsAxis) {
        // A sideways drag along the facing surface line: 20 degrees per radius of displacement.
        QVector3D q1, q2;
        computeClosestPointOnLine(m_linePointA, m_linePointB, from, q1);
        computeClosestPointOnLine(m_linePointA, m_linePointB, to, q2);
        // Subtracting each point's foot on the line drops movement along the axis, leaving only
        // the sideways part.
        const QVector3D d = (to - q2) - (from - q1);
        // The angle is never positive; the direction of turn comes from the cross product below,
        // which flips when the drag reverses. A displacement of 1 on a radius of 2 gives -10
        // degrees.
        const float angle = d.length() / m_cylinder.radius * -20.0f;
        const QVector3D rotationAxis = QVector3D::crossProduct(m_intersectionPlane.toVector3D(), d);
        return QQuaternion::fromAxisAndAngle(rotationAxis, angle);
    }
    const QVector3D r1 = from - m_cylinder.center;
    const QVector3D r2 = to - m_cylinder.center;
    const float k = QVector3D::dotProduct(r1, r2) / (r2.length() * r1.length());
    // Rounding can push k just past 1 for points in the same direction, where acos would give NaN;
    // the default quaternion is the identity.
    if (k > 1.0f || k < -1.0f)
        return QQuaternion();
    const float angle = float(std::acos(k) * 180.0 / M_PI);
    // acos gives only 0 to 180 degrees, so the cross product carries the sense: from +X to +Y is
    // 90 degrees about +Z.
    return QQuaternion::fromAxisAndAngle(QVector3D::crossProduct(r1, r2), angle);
}
