#pragma once

#include "TevkVisits.h"
#include "TouchPoint.h"

#include <QPair>
#include <QSet>
#include <QVector3D>
#include <QVector>

#include <vector>

class TevkModelData;
class TevkModelInstance;
struct FacetTri;
struct HalfEdge;

// The places where a model hangs lowest: vertices no neighbour undercuts, found by walking down
// from every triangle across the edge at its lowest corner, plus points along the shallow creases
// that leave such a vertex. Reads the mesh, never writes it.
class TevkCollectHangLineVisitor : public TevkNodeVistor,
                                   public TevkVisits<TevkModelInstance>,
                                   public TevkVisits<TevkModelData>
{
public:
    // worldPoints: the mesh's vertices in world coordinates, in vertex order.
    TevkCollectHangLineVisitor(const QVector<QVector3D>& worldPoints, double unused = 0.0);

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& node) override;
    void apply(TevkModelData& node) override;

    QVector<QSharedPointer<TouchPoint>> getHangPointList() const { return hangPoints; }

    // The core over plain arrays, for callers without a scene node.
    static QVector<QSharedPointer<TouchPoint>> collect(const std::vector<HalfEdge>& halfEdges,
                                                       const std::vector<FacetTri>& faces,
                                                       const QVector<QVector3D>& worldPoints, float spacing);

private:
    QVector<QVector3D> worldPoints;
    TevkModelInstance* instance = nullptr; // not owned
    QVector<QSharedPointer<TouchPoint>> hangPoints;
};
