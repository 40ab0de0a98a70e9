#pragma once

#include "TevkCylinder.h"
#include "TevkCylinderAxis.h"
#include "TevkProjector.h"

#include <QQuaternion>
#include <QVector4D>

// Projects onto a manipulator ring and turns two projected points into the rotation about the
// ring's axis that carries one to the other.
class TevkCylinderProjector : public TevkProjector
{
public:
    TevkCylinderProjector() = default;
    explicit TevkCylinderProjector(const TevkCylinder& cylinder) : m_cylinder(cylinder), m_axis(0.0f, 0.0f, 0.0f) {}

    void setCylinder(const TevkCylinder& cylinder) { m_cylinder = cylinder; }
    TevkCylinder getCylinder() const { return m_cylinder; }
    // X, Y or Z; any other value (no ring) keeps the axis.
    void setCylinderAxis(TevkCylinderAxis::CylinderAxis axis);
    QVector3D getAxis() const { return m_axis; }

    bool project(const QPoint& point, QVector3D& out) override;
    QQuaternion getRotation(const QVector3D& from, const QVector3D& to);

    QVector4D computeIntersectionPlane(const QVector3D& eyeDirection, const QVector3D& axis,
                                       const TevkCylinder& cylinder);
    static bool computeClosestPointOnLine(const QVector3D& a, const QVector3D& b, const QVector3D& p, QVector3D& out);
    static bool getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                         QVector3D& out);

    bool planeContainsAxis() const { return m_planeContainsAxis; }
    QVector4D getIntersectionPlane() const { return m_intersectionPlane; }

private:
    TevkCylinder m_cylinder;
    QVector3D m_linePointA;           // on the cylinder's surface line facing the ray
    QVector3D m_linePointB;           // A + axis
    QVector4D m_intersectionPlane;    // plane last used by project
    bool m_planeContainsAxis = false; // the plane runs along the axis
    QVector3D m_axis{0.0f, 0.0f, 1.0f};
};
