#pragma once

#include <QVector3D>

// A triangle of the older slicer with its face normal.
class TevkTriangle3D
{
public:
    TevkTriangle3D() = default;

    void UpdateNormalFromGeom();
    // A triangle that has shrunk to a point: its bounding box diagonal is at most 1e-5. A box
    // whose maximum or minimum corner is exactly the origin is never bad.
    bool IsBad() const;
    bool IsOverLap(const TevkTriangle3D*) const { return false; }

    QVector3D normal;
    QVector3D c0;
    QVector3D c1;
    QVector3D c2;
};
