#pragma once

#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

// A sampled place on the model that needs support.
class TouchPoint
{
public:
    QVector3D getTouchPoint() const { return touchPoint; }
    void setTouchPoint(const QVector3D& point) { touchPoint = point; }
    QVector3D getNormal() const { return normal; }
    void setNormal(const QVector3D& n) { normal = n; }

    QVector3D touchPoint; // on the model surface
    QVector3D normal;     // outward, not necessarily of unit length
};

using TouchPointList = QVector<QSharedPointer<TouchPoint>>;
