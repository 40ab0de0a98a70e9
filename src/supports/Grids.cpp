/*
 * Sorts sample points into a grid of cells by X and Y and averages each filled cell. The centres
 * are valid only after the clustering call, which rebuilds them with the same indices as the cells
 * it returns.
 */
#include "Grids.h"

#include <algorithm>
#include <cmath>

Grids::Grids(float size, const QVector3D& maxC, const QVector3D& minC, const std::vector<QVector3D>& pts)
    : cellSize(size), maxCorner(maxC), minCorner(minC), points(pts)
{
}

std::vector<std::vector<size_t>> Grids::getClusterPoints()
{
    m_centers.clear();
    // Written as a negation so that a NaN size is refused as well.
    if (points.empty() || !(cellSize > 0.0f))
        return {};
    const double extentX = double(maxCorner.x()) - double(minCorner.x());
    const double extentY = double(maxCorner.y()) - double(minCorner.y());
    // Rounded to whole cells, but never none: a small overhang island must still get its support.
    const long nx = std::max(1L, long(std::floor(extentX / cellSize + 0.5)));
    const long ny = std::max(1L, long(std::floor(extentY / cellSize + 0.5)));
    // Half of what the whole cells leave over, negative when they overshoot. An extent of 9 with
    // size 4 gives 2 cells and an offset of 0.5; a point at 0 then falls to column -1 and is
    // clamped to 0.
    const float ox = float((extentX - double(nx) * cellSize) * 0.5);
    const float oy = float((extentY - double(ny) * cellSize) * 0.5);
    std::vector<std::vector<size_t>> cells(size_t(nx * ny));
    // Empty cells keep a zero vector, so check the cell before using its centre.
    m_centers.assign(cells.size(), QVector3D());
    for (size_t i = 0; i < points.size(); ++i) {
        const QVector3D& p = points[i];
        const double fx = std::floor((double(p.x()) - minCorner.x() - ox) / (double(cellSize) + 0.1));
        const double fy = std::floor((double(p.y()) - minCorner.y() - oy) / (double(cellSize) + 0.1));
        // Such a point joins no cell, and its index is absent from the result.
        if (!std::isfinite(fx) || !std::isfinite(fy))
            continue;
        // Clamped, so that a sample on the far edge or in the rounding margin joins the nearest cell.
        const long column = long(std::min(std::max(fx, 0.0), double(nx - 1)));
        const long row = long(std::min(std::max(fy, 0.0), double(ny - 1)));
        cells[size_t(column + row * nx)].push_back(i);
    }
    for (size_t c = 0; c < cells.size(); ++c)
        if (!cells[c].empty())
            m_centers[c] = updateCenterPoint(cells[c]);
    return cells;
}

QVector3D Grids::updateCenterPoint(const std::vector<size_t>& indices) const
{
    if (indices.empty())
        return QVector3D();
    double x = 0, y = 0, z = 0;
    for (size_t i : indices) {
        x += points[i].x();
        y += points[i].y();
        z += points[i].z();
    }
    const double n = double(indices.size());
    return QVector3D(float(x / n), float(y / n), float(z / n));
}
