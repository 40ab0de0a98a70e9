/*
 * Turns a window point into a 3D point by casting the ray between its near and far points at a
 * sphere. A hit gives the intersection on the near side, a miss falls back to a plane through the
 * centre. The static helpers do the line arithmetic and use no projector state.
 */
#include "TevkSpherePlaneProjector.h"

#include "TevkGeometryUtils.h"

bool TevkSpherePlaneProjector::project(const QPoint& point, QVector3D& out)
{
    QVector3D nearPoint, farPoint;
    getNearFarPoints(point, nearPoint, farPoint);
    QVector3D nearHit, farHit;
    if (getSphereLineIntersection(m_sphere, nearPoint, farPoint, nearHit, farHit)) {
        out = nearHit;
        return true;
    }
    // Where the ray crosses the plane through the centre that faces the viewer: its point
    // nearest the centre.
    const QVector3D d = farPoint - nearPoint;
    const QVector3D n = d.normalized();
    const float den = QVector3D::dotProduct(n, d);
    if (den == 0.0f)
        return true;
    // Centre (0,0,0), ray (3,0,5) to (3,0,-5): den is 10, the factor -5/10, and out becomes
    // (3,0,0).
    out = nearPoint - d * ((QVector3D::dotProduct(n, nearPoint) - QVector3D::dotProduct(n, m_sphere.center)) / den);
    return true;
}

bool TevkSpherePlaneProjector::getSphereLineIntersection(const TevkSphere& sphere, const QVector3D& p0,
                                                         const QVector3D& p1, QVector3D& nearHit, QVector3D& farHit)
{
    return TevkGeometryUtils::getSphereLineIntersection(sphere, p0, p1, nearHit, farHit);
}

bool TevkSpherePlaneProjector::getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0,
                                                        const QVector3D& p1, QVector3D& out)
{
    const QVector3D d = p1 - p0;
    const QVector3D n = plane.toVector3D();
    const float den = QVector3D::dotProduct(n, d);
    if (den == 0.0f)
        return false;
    // The factor is not limited to 0..1, so the hit may lie beyond p0 or p1.
    out = p0 - d * ((QVector3D::dotProduct(n, p0) + plane.w()) / den);
    return true;
}

QVector4D TevkSpherePlaneProjector::getOrientedEyePlane(const QVector3D& normal, const QVector3D& point)
{
    return QVector4D(normal, -QVector3D::dotProduct(normal, point));
}
