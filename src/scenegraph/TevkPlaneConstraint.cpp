/*
 * Limits a planar move on each axis separately, so a box stopped by one border can still slide
 * along it.
 */
#include "TevkPlaneConstraint.h"

#include <cfloat>

// With max below min the first test in constrain fails, so moves pass unchanged until an area is
// set.
TevkPlaneConstraint::TevkPlaneConstraint() : m_max(-FLT_MAX, -FLT_MAX), m_min(FLT_MAX, FLT_MAX) {}

void TevkPlaneConstraint::setConstraintArea(const QVector2D& max, const QVector2D& min)
{
    m_max = max;
    m_min = min;
}

void TevkPlaneConstraint::constrain(const QVector2D& boxMax, const QVector2D& boxMin, QVector2D& delta) const
{
    // A box already partly outside the area is left alone.
    if (!(m_max.x() >= m_min.x() && m_max.y() >= m_min.y() && boxMax.x() <= m_max.x() && boxMax.y() <= m_max.y() &&
          boxMin.x() >= m_min.x() && boxMin.y() >= m_min.y()))
        return;
    const QVector2D asked = delta;
    // For a border at 10, a box ending at 8 and a move of 5, 13 exceeds 10 and the move becomes 2.
    if (boxMax.x() + asked.x() > m_max.x())
        delta.setX(m_max.x() - boxMax.x());
    if (boxMax.y() + asked.y() > m_max.y())
        delta.setY(m_max.y() - boxMax.y());
    if (boxMin.x() + asked.x() < m_min.x())
        delta.setX(m_min.x() - boxMin.x());
    if (boxMin.y() + asked.y() < m_min.y())
        delta.setY(m_min.y() - boxMin.y());
}
