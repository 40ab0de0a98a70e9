#pragma once

#include "TevkProjector.h"
#include "TevkSphere.h"

#include <QVector4D>

// Projects onto the front of a sphere; a ray that misses it gives the ray's point nearest the
// centre. Never reports failure.
class TevkSpherePlaneProjector : public TevkProjector
{
public:
    TevkSpherePlaneProjector() = default;

    void setSphere(const TevkSphere& sphere) { m_sphere = sphere; }
    TevkSphere getSpere() const { return m_sphere; }

    bool project(const QPoint& point, QVector3D& out) override;

    static bool getSphereLineIntersection(const TevkSphere& sphere, const QVector3D& p0, const QVector3D& p1,
                                          QVector3D& nearHit, QVector3D& farHit);
    static bool getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                         QVector3D& out);
    static QVector4D getOrientedEyePlane(const QVector3D& normal, const QVector3D& point);

private:
    TevkSphere m_sphere;
};
