#pragma once

#include "ITevkLayerFilter.h"
#include "TevkOutlineContacts.h"
#include "TevkSliceCutter.h"

#include <QRectF>

// Makes one layer of what the cutter cut in it: drops degenerate polygons, removes repeated and
// collinear points, unites the model outlines under the non-zero rule (closed only over the
// slivers the cutter leaves where walls meet), moves that one region inward by the pixel shrink,
// hollows it with a wall and a lattice, unites the supports with it, clips it to the LCD and
// measures its area. Every later step (the job writers, the images, the volume) reads that union
// and nothing else.
//
// Coordinates are plate millimetres, origin at the plate centre, Y up. A layer comes out as simple
// polygons that never overlap: outer borders counter-clockwise, holes clockwise, each repeating its
// first point at the end, so that the even-odd and the non-zero rule light the same. Clipper works
// in whole micrometres.
class TevkLayerFilter : public ITevkLayerFilter
{
public:
    TevkLayerFilter() = default;
    ~TevkLayerFilter() override = default;

    // The layer of these outlines alone: models, or supports when supportLayer is set.
    QVector<QPolygonF> filterLayer(const QVector<QPolygonF>& polygons, double, double) override;
    // The layer of models and supports together, as the slicer makes it.
    QVector<QPolygonF> makeLayer(const QVector<QPolygonF>& models, const QVector<QPolygonF>& supports);

    QPolygonF filterSamePoint(const QPolygonF& polygon);
    QPolygonF filterRedundancePoint(const QPolygonF& polygon);
    bool checkPolygonPolygon(const QPolygonF& polygon);
    void reset() { layerArea = 0.0; }
    QVector<QPolygonF> transformToScreen(const QVector<QPolygonF>& polygons);
    QVector<QPolygonF> scissorToScreen(const QVector<QPolygonF>& polygons);

    // What the outlines cover under the non-zero rule, as a layer is made of it (unclipped), and
    // its area, mm².
    static QVector<QPolygonF> unite(const QVector<QPolygonF>& polygons);
    static double unionArea(const QVector<QPolygonF>& polygons);

    int comparePaths(ClipperLib::Path first, ClipperLib::Path second);
    double distBetweenPoint2Line(ClipperLib::IntPoint point, ClipperLib::IntPoint start, ClipperLib::IntPoint end);
    // Cuts vertical slots of the given width, pitch apart, across area out of every polygon.
    QVector<QPolygonF> createHoleInPolygonList(const QVector<QPolygonF>& polygons, QRectF area, float width,
                                               float pitch);

    using Source = TevkSliceCutter::Source;

    // Boundaries closer than this touch (TevkOutlineContacts' table says where each reach holds).
    static constexpr double kContactReachMm = TevkOutlineContacts::kContactReachMm;

    bool supportLayer = false; // support outlines are neither eroded nor hollowed
    // The cutter's word on the next layer's model outlines, one per outline; empty when unknown,
    // and then any outline may touch any other or itself.
    QVector<Source> sources;

private:
    // The model outlines as one region: united, closed within the seams where they touch, moved
    // inward by the pixel shrink and hollowed. Clipper units.
    ClipperLib::Paths modelRegion(const QVector<QPolygonF>& polygons);
    ClipperLib::Paths hollowed(const ClipperLib::Paths& region) const;
    // Clipped to the LCD, measured and handed out as plate polygons.
    QVector<QPolygonF> finish(ClipperLib::Paths region);
    QVector<QPolygonF> scissorTo(const QVector<QPolygonF>& polygons, const QRectF& rect);
};
