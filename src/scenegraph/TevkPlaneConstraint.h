#pragma once

#include <QVector2D>

// Shortens a planar move so that a box inside an area stays inside it.
class TevkPlaneConstraint
{
public:
    TevkPlaneConstraint();

    void setConstraintArea(const QVector2D& max, const QVector2D& min);
    void constrain(const QVector2D& boxMax, const QVector2D& boxMin, QVector2D& delta) const;

private:
    QVector2D m_max; // inactive (below m_min) until an area is set
    QVector2D m_min;
};
