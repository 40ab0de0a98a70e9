#pragma once

#include <QMatrix4x4>
#include <QPoint>
#include <QVector3D>

// Turns a window position into a point on a surface: the ray through the position, cast with the
// inverse of the model-view-projection-window matrix, meets the projector's surface.
class TevkProjector
{
public:
    TevkProjector() = default;
    virtual ~TevkProjector();

    void setMVPWMatrix(const QMatrix4x4& mvpw);
    virtual bool project(const QPoint& point, QVector3D& out) = 0;

protected:
    // The ray's points at window depth 0 (near plane) and 1 (far plane).
    void getNearFarPoints(const QPoint& point, QVector3D& nearPoint, QVector3D& farPoint);

    QMatrix4x4 m_mvpw;
    QMatrix4x4 m_inverseMVPW;
    bool m_inverseStale = false;
};
