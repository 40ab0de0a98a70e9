#pragma once

#include "ITevkLayerFilter.h"
#include "PolygonsPart.h"
#include "TevkOutlineContacts.h"
#include "TevkSliceCutter.h"

#include <QRectF>

#include <vector>

// Turns the raw outlines of one layer into what the job writers draw: drops degenerate polygons,
// removes repeated and collinear points, erodes the outlines by the pixel shrink (each on its own,
// or their union where some touch or overlap, closed only over the slivers the cutter leaves where
// walls meet), hollows model layers with a wall and a lattice, clips to the LCD and measures the
// net area.
//
// Coordinates are plate millimetres, origin at the plate centre, Y up, so counter-clockwise is
// solid and clockwise a hole; a polygon repeats its first point at the end. Clipper works in
// units of 0.01 mm. The hollowing adds the cavity as reversed contours instead of changing the
// outlines, so drawing the layer with the non-zero rule leaves the cavity empty.
class TevkLayerFilter : public ITevkLayerFilter
{
public:
    TevkLayerFilter() = default;
    ~TevkLayerFilter() override = default;

    QVector<QPolygonF> filterLayer(const QVector<QPolygonF>& polygons, double, double) override;

    QVector<QPolygonF> filterPolygonList(const QVector<QPolygonF>& polygons);
    QVector<QPolygonF> filterLayerPolygon(const QPolygonF& polygon);
    QPolygonF filterSamePoint(const QPolygonF& polygon);
    QPolygonF filterRedundancePoint(const QPolygonF& polygon);
    QVector<QPolygonF> corrosionLayerPolygon(const QPolygonF& polygon);
    QVector<QPolygonF> corrosion(QPolygonF polygon, float distance, bool reverse);
    QVector<QPolygonF> scissorToTray(const QVector<QPolygonF>& polygons);
    void computePolygonArea(const QVector<QPolygonF>& polygons);
    bool checkPolygonPolygon(const QPolygonF& polygon);
    void reset() { layerArea = 0.0; }
    QVector<QPolygonF> transformToScreen(const QVector<QPolygonF>& polygons);
    QVector<QPolygonF> scissorToScreen(const QVector<QPolygonF>& polygons);

    // What the outlines of a layer cover under the non-zero rule, as the slicer measures a layer's
    // model and support outlines together.
    struct LayerCover
    {
        double areaMm2 = 0.0; // outlines that overlap count once and are not taken for holes
        // Every place is covered by winding 0 or 1: no outlines overlap, none runs through itself
        // or another, none turns the wrong way round outside a solid. Only then does a printer that
        // fills by the even-odd rule light what the non-zero rule does, with the outlines as they
        // are. Decided from the outlines' signed areas against their union, so where a walk starts
        // or which outline comes first does not count.
        bool coveredOnce = true;
    };
    static LayerCover measureCover(const QVector<QPolygonF>& polygons);
    // measureCover's area, mm².
    static double unionArea(const QVector<QPolygonF>& polygons);

    // Hollowing.
    QVector<QPolygonF> hollowPolygonList(const QVector<QPolygonF>& polygons);
    std::vector<PolygonsPart> splitIntoParts(ClipperLib::Paths paths, bool nonZero) const;
    void splitIntoPartsProcessPolyTreenode(ClipperLib::PolyNode* node, std::vector<PolygonsPart>& parts) const;
    int comparePaths(ClipperLib::Path first, ClipperLib::Path second);
    double distBetweenPoint2Line(ClipperLib::IntPoint point, ClipperLib::IntPoint start, ClipperLib::IntPoint end);
    ClipperLib::Paths Convert2Paths(QPainterPath path, int scale);
    QVector<QPolygonF> ConvertPaths2VVPts(ClipperLib::Paths paths, int scale);
    ClipperLib::Paths corrosion(ClipperLib::Paths paths, float delta);
    ClipperLib::Paths Fillshape(ClipperLib::Paths pattern, ClipperLib::Paths cavity);
    // Cuts vertical slots of the given width, pitch apart, across area out of every polygon.
    QVector<QPolygonF> createHoleInPolygonList(const QVector<QPolygonF>& polygons, QRectF area, float width,
                                               float pitch);

    using Source = TevkSliceCutter::Source;

    // Boundaries closer than this touch (TevkOutlineContacts' table says where each reach holds).
    static constexpr double kContactReachMm = TevkOutlineContacts::kContactReachMm;

    bool supportLayer = false; // support outlines are neither eroded nor hollowed
    // The cutter's word on the next layer's outlines, one per outline; empty when unknown, and then
    // any outline may touch any other or itself.
    QVector<Source> sources;
    // Of the last layer filtered: whether some of its outlines touch, cross or overlap as cut (at
    // the reach of the contacts, closer where the cutter joined walks of one mesh), so that the
    // filter united them.
    bool contactsMeet = false;

private:
    // The union of the outlines, closed within the seams where they touch (over the outlines that
    // touch only, so that a part beside them keeps its gap), moved inward by the pixel shrink, as
    // plate polygons.
    QVector<QPolygonF> erodeUnion(const QVector<QPolygonF>& outlines, const std::vector<QPolygonF>& seams,
                                  const std::vector<bool>& touching) const;
    QVector<QPolygonF> scissorTo(const QVector<QPolygonF>& polygons, const QRectF& rect);
};
