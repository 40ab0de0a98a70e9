#pragma once

#include "TevkProjector.h"

#include <QVector4D>

// Projects onto a plane; a ray nearly parallel to it, or meeting it from behind, yields the point
// of the ray closest to the origin and false, so the caller always has a point.
class TevkPlaneProjector : public TevkProjector
{
public:
    TevkPlaneProjector() = default;
    explicit TevkPlaneProjector(const QVector4D& plane) : m_plane(plane) {}

    void setPlane(const QVector4D& plane) { m_plane = plane; }
    QVector4D getPlane() const { return m_plane; }

    bool project(const QPoint& point, QVector3D& out) override;
    virtual bool project(const QPoint& point, QVector3D& hit, QVector3D& closest);
    QVector3D project(const QPoint& point);

    static bool getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                         QVector3D& out);
    static bool getPlaneLineIntersection(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1,
                                         QVector3D& hit, QVector3D& closest);
    static QVector3D intersect(const QVector4D& plane, const QVector3D& p0, const QVector3D& p1);

private:
    QVector4D m_plane;
};
