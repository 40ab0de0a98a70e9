#pragma once

#include "TevkSupportBuilder.h"

#include <QSharedPointer>
#include <QVector3D>
#include <QVector>
#include <polyclipping/clipper.hpp>
#include <vector>

// One outer contour followed by its holes, in Clipper's units of 0.01 mm.
using PolygonsPart = ClipperLib::Paths;
// A list of parts; a part is a list of closed polygons on z = 0, outer contour first.
using RaftOutline = QVector<QVector<QVector<QVector3D>>>;

// Makes the raft mesh of a base: strips of four radii width along the skeleton between the foot
// points (or discs around lone points), united into an outline, then a closed slab of the given
// thickness with straight walls (Linear) or a flared outer rim (Triangular, Full).
class TevkSupportBaseBuilder : public TevkSupportBuilder
{
public:
    TevkSupportBaseBuilder() = default;

    void setPoints(const QVector<QVector3D>& value) { points = value; }
    void setBaseType(TevkSupportParam::BaseStyle type) { baseType = type; }
    void setThickness(float value) { thickness = value; }
    void setRadius(float value) { radius = value; }
    void setSupportData(QSharedPointer<TevkSupportData> mesh) override { data = mesh; }
    QSharedPointer<TevkSupportData> FormSupportData(TevkSupportParam::SupportShape shape) override;

    RaftOutline buildSubface(TevkSupportParam::BaseStyle style);
    void buildRaftFace(const RaftOutline& outline, TevkSupportParam::BaseStyle style,
                       QSharedPointer<QVector<QVector3D>>& vertices, QSharedPointer<QVector<unsigned int>>& indices);
    void splitIntoParts_processPolyTreeNode(ClipperLib::PolyNode* node, std::vector<PolygonsPart>& parts) const;

private:
    QVector<QVector3D> points; // foot points, mm; only x and y shape the raft
    TevkSupportParam::BaseStyle baseType = TevkSupportParam::Point;
    float thickness = 0.0f; // mm
    float radius = 0.0f;    // the strip half-width is twice this
    QSharedPointer<TevkSupportData> data;
};
