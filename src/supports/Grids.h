#pragma once

#include <QVector3D>

#include <cstddef>
#include <vector>

// Points of a plane sample reduced to cells of one size: each point falls into the cell under
// its X and Y. The grid is centred on the points' extent and always has at least one cell per
// axis, so that a sample narrower than a cell still gets one.
class Grids
{
public:
    Grids(float cellSize, const QVector3D& maxCorner, const QVector3D& minCorner, const std::vector<QVector3D>& points);

    // Per cell, the indices of its points; the cells row by row.
    std::vector<std::vector<size_t>> getClusterPoints();
    // The mean of each cell's points, filled by getClusterPoints().
    const std::vector<QVector3D>& centers() const { return m_centers; }
    QVector3D updateCenterPoint(const std::vector<size_t>& indices) const;

private:
    float cellSize; // mm
    QVector3D maxCorner;
    QVector3D minCorner;
    std::vector<QVector3D> points;
    std::vector<QVector3D> m_centers;
};
