#pragma once

#include <QPair>
#include <QPointF>
#include <QPolygonF>
#include <QQuaternion>
#include <QVector3D>
#include <QVector>

class TevkModelData;
class TevkModelInstance;

// The outline an instance casts on the plate: the convex hull of its turned, scaled and mirrored
// vertices seen from above, around the instance's origin (its position is not applied).
class TevkGenerateNFP
{
public:
    // Counter-clockwise and closed (the first point repeated last); empty below three points.
    static QPolygonF generateProjectPath(const QPair<TevkModelInstance*, TevkModelData*>& pair);
    // The same from a copy of the transform, so that a worker never needs the scene node.
    static QPolygonF generateProjectPath(const QVector<QVector3D>& vertices, int mirrorFlag,
                                         const QQuaternion& attitude, const QVector3D& scale);
    // Positive when c lies left of the directed line a->b.
    static double calculateCrossProduct(QPointF a, QPointF b, QPointF c);
};
