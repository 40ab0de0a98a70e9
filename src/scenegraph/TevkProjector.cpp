/*
 * Keeps a matrix and an inverse worked out on demand: a new matrix only marks the inverse stale,
 * and the next request for a ray inverts it once.
 */
#include "TevkProjector.h"

TevkProjector::~TevkProjector() = default;

void TevkProjector::setMVPWMatrix(const QMatrix4x4& mvpw)
{
    m_mvpw = mvpw;
    m_inverseStale = true;
}

void TevkProjector::getNearFarPoints(const QPoint& point, QVector3D& nearPoint, QVector3D& farPoint)
{
    if (m_inverseStale) {
        m_inverseMVPW = m_mvpw.inverted();
        m_inverseStale = false;
    }
    nearPoint = m_inverseMVPW.map(QVector3D(float(point.x()), float(point.y()), 0.0f));
    farPoint = m_inverseMVPW.map(QVector3D(float(point.x()), float(point.y()), 1.0f));
}
