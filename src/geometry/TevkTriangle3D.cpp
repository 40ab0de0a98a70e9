/*
 * Derives a triangle's unit normal from its corners and tests whether they have collapsed to a
 * point.
 */
#include "TevkTriangle3D.h"

#include "TevkPlanarGeometry.h"

#include <algorithm>
#include <limits>

void TevkTriangle3D::UpdateNormalFromGeom()
{
    // The order of the corners sets the side: (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and swapping
    // two of them flips it.
    normal = QVector3D::crossProduct(c1 - c0, c2 - c0);
    normal.normalize();
}

bool TevkTriangle3D::IsBad() const
{
    // The bounds start at opposite extremes, so that the first corner replaces both on every axis.
    const float lowest = std::numeric_limits<float>::lowest();
    const float largest = std::numeric_limits<float>::max();
    QVector3D maximum(lowest, lowest, lowest);
    QVector3D minimum(largest, largest, largest);
    for (const QVector3D& c : {c0, c1, c2}) {
        for (int axis = 0; axis < 3; ++axis) {
            maximum[axis] = std::max(maximum[axis], c[axis]);
            minimum[axis] = std::min(minimum[axis], c[axis]);
        }
    }
    const auto isOrigin = [](const QVector3D& v) { return v.x() == 0.0f && v.y() == 0.0f && v.z() == 0.0f; };
    if (isOrigin(maximum) || isOrigin(minimum))
        return false;
    return IsZero(Distance3D(maximum, minimum), 1e-5f);
}
