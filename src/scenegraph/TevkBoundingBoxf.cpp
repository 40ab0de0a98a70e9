/*
 * Accumulates axis-aligned bounds by taking per-axis minima and maxima of points and other boxes.
 * A default-constructed box starts inverted, so the first point added becomes both corners; init()
 * returns a used box to that state.
 */
#include "TevkBoundingBoxf.h"

#include <cfloat>

TevkBoundingBoxf::TevkBoundingBoxf()
{
    init();
}

TevkBoundingBoxf::TevkBoundingBoxf(float xmin, float ymin, float zmin, float xmax, float ymax, float zmax)
    : xMin(xmin), yMin(ymin), zMin(zmin), xMax(xmax), yMax(ymax), zMax(zmax)
{
}

TevkBoundingBoxf::TevkBoundingBoxf(const QVector3D& minimum, const QVector3D& maximum)
    : TevkBoundingBoxf(minimum.x(), minimum.y(), minimum.z(), maximum.x(), maximum.y(), maximum.z())
{
}

void TevkBoundingBoxf::init()
{
    xMin = yMin = zMin = FLT_MAX;
    xMax = yMax = zMax = -FLT_MAX;
}

bool TevkBoundingBoxf::valid() const
{
    // Written as ">=" so that a NaN on any axis makes the box invalid.
    return xMax >= xMin && yMax >= yMin && zMax >= zMin;
}

void TevkBoundingBoxf::expandBy(const TevkBoundingBoxf& other)
{
    // The constructors accept reversed corners, so this check matters: merging a box with x from 5
    // to 2 into one spanning 10 to 12 would otherwise stretch it to 5 to 12.
    if (!other.valid())
        return;
    xMin = qMin(xMin, other.xMin);
    yMin = qMin(yMin, other.yMin);
    zMin = qMin(zMin, other.zMin);
    xMax = qMax(xMax, other.xMax);
    yMax = qMax(yMax, other.yMax);
    zMax = qMax(zMax, other.zMax);
}

void TevkBoundingBoxf::expandBy(const QVector3D& point)
{
    xMin = qMin(xMin, point.x());
    yMin = qMin(yMin, point.y());
    zMin = qMin(zMin, point.z());
    xMax = qMax(xMax, point.x());
    yMax = qMax(yMax, point.y());
    zMax = qMax(zMax, point.z());
}

bool TevkBoundingBoxf::operator==(const TevkBoundingBoxf& other) const
{
    // Exact comparison without tolerance: two empty boxes are equal, while a box holding a NaN
    // differs even from itself.
    return xMin == other.xMin && yMin == other.yMin && zMin == other.zMin && xMax == other.xMax && yMax == other.yMax &&
           zMax == other.zMax;
}
