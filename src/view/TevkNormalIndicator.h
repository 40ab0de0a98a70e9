#pragma once

#include "TevkTriangleIndicator.h"

#include <QVector3D>
#include <QVector>

// The arrow that marks the face under the cursor in face selection, pointing along its normal.
// Unit frame: it stands on z = 0 at the origin and points along +z, 1 long.
class TevkNormalIndicator : public TevkTriangleIndicator
{
public:
    TevkNormalIndicator();

    // 16 triangles: a square shaft 0.2 wide up to z = 0.7, closed at both ends, and a square
    // pyramid head with its apex at (0, 0, 1).
    static QVector<QVector3D> arrowVertices();
};
