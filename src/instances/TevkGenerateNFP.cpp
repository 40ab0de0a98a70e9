/*
 * Maps the vertices through mirror, attitude and scale, drops Z and wraps the remaining points in
 * a convex hull.
 */
#include "TevkGenerateNFP.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"

#include <QMatrix4x4>

#include <algorithm>

QPolygonF TevkGenerateNFP::generateProjectPath(const QPair<TevkModelInstance*, TevkModelData*>& pair)
{
    if (!pair.first || !pair.second || !pair.second->getVertexArray())
        return QPolygonF();
    return generateProjectPath(*pair.second->getVertexArray(), pair.first->getMirrorFlag(), pair.first->getAttitude(),
                               pair.first->getScale());
}

QPolygonF TevkGenerateNFP::generateProjectPath(const QVector<QVector3D>& vertices, int mirrorFlag,
                                               const QQuaternion& attitude, const QVector3D& scale)
{
    // Each call multiplies on the right, so a vertex is scaled first, then turned, then mirrored
    // in world axes. With scale 2, 90 degrees about Z and MirrorY, (1,0,0) becomes (2,0,0),
    // (0,2,0), then (0,-2,0).
    QMatrix4x4 matrix;
    matrix.scale((mirrorFlag & TevkModelInstance::MirrorX) ? -1.0f : 1.0f,
                 (mirrorFlag & TevkModelInstance::MirrorY) ? -1.0f : 1.0f,
                 (mirrorFlag & TevkModelInstance::MirrorZ) ? -1.0f : 1.0f);
    matrix.rotate(attitude);
    matrix.scale(scale);

    QVector<QPointF> points;
    points.reserve(vertices.size());
    for (const QVector3D& vertex : vertices) {
        const QVector3D p = matrix.map(vertex);
        points.append(QPointF(p.x(), p.y()));
    }
    // The chain needs points ordered by X, ties by Y.
    std::sort(points.begin(), points.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    if (points.size() < 3)
        return QPolygonF();

    // Monotone chain; collinear points are dropped.
    QVector<QPointF> hull;
    hull.reserve(points.size() + 1);
    for (const QPointF& p : qAsConst(points)) {
        while (hull.size() >= 2 && calculateCrossProduct(hull[hull.size() - 2], hull.last(), p) <= 0)
            hull.removeLast();
        hull.append(p);
    }
    // The rightmost point ends the lower chain and starts the upper one; this bound keeps it from
    // being popped.
    const int lower = hull.size();
    // Running down to index 0 repeats the first point, which closes the outline.
    for (int i = points.size() - 2; i >= 0; --i) {
        const QPointF& p = points[i];
        while (hull.size() > lower && calculateCrossProduct(hull[hull.size() - 2], hull.last(), p) <= 0)
            hull.removeLast();
        hull.append(p);
    }
    return QPolygonF(hull);
}

double TevkGenerateNFP::calculateCrossProduct(QPointF a, QPointF b, QPointF c)
{
    // For (0,0), (1,0), (0,1) this gives 1, a left turn; collinear points give 0.
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}
