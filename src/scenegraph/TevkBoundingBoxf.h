#pragma once

#include <QVector3D>

class QMatrix4x4;

// Axis-aligned float box. The empty box has its minimum at +FLT_MAX and its maximum at -FLT_MAX,
// so expanding it by any valid box gives that box.
class TevkBoundingBoxf
{
public:
    TevkBoundingBoxf();
    TevkBoundingBoxf(float xmin, float ymin, float zmin, float xmax, float ymax, float zmax);
    TevkBoundingBoxf(const QVector3D& minimum, const QVector3D& maximum);

    void init();
    bool valid() const;

    void expandBy(const TevkBoundingBoxf& other);
    void expandBy(const QVector3D& point);

    QVector3D minimum() const { return QVector3D(xMin, yMin, zMin); }
    QVector3D maximum() const { return QVector3D(xMax, yMax, zMax); }
    QVector3D center() const { return (minimum() + maximum()) * 0.5f; }

    bool operator==(const TevkBoundingBoxf& other) const;
    bool operator!=(const TevkBoundingBoxf& other) const { return !(*this == other); }

    // Order of the members is the record layout: minimum corner, then maximum corner.
    float xMin;
    float yMin;
    float zMin;
    float xMax;
    float yMax;
    float zMax;
};
