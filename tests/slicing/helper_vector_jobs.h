#pragma once

#include <QByteArray>
#include <QPolygonF>
#include <QString>
#include <QVector>

#include <polyclipping/clipper.hpp>

// Vector jobs as a printer reads them, for the tests that write them.
namespace VectorJobs {

// The polygons of each layer as stored: the first series in its screen units, the second in
// micrometres from the plate centre. Empty when the bytes do not read as a job of that series.
QVector<QVector<QPolygonF>> layersOf(const QByteArray& job, bool seriesOne);

// The area lit by one set of outlines under one rule and not by the other under its rule, or the
// other way round, in the square units of the coordinates (rounded to whole units).
double differingArea(const QVector<QPolygonF>& a, ClipperLib::PolyFillType ruleA, const QVector<QPolygonF>& b,
                     ClipperLib::PolyFillType ruleB);

// The slice scale of the job's first full record; 0 when it has none.
int sliceScaleOf(const QByteArray& job, bool seriesOne);

// The one check of a job the slicer wrote: in every layer a printer that fills by counting
// crossings (even-odd) lights what one that fills by winding (non-zero) lights, to within a
// quarter of a pixel. The first series is read on its own grid, the screen units as written (a
// pixel is `sliceScale` of them, by default the job's own), the second in micrometres. Empty when
// it holds, else what differs where.
QString litAlike(const QByteArray& job, bool seriesOne, double pixelUm = 50.0, int sliceScale = 0);

// Whether polygons with whole-number corners light every place once or not at all, by exact
// arithmetic and by other means than the writer's: no two edges cross inside both, and between any
// two corners' x the winding about every strip of area is 0 or 1, so that even-odd and non-zero
// light alike (and the positive rule with them). Empty when it holds, else where it does not, with
// the two rules' areas. Quadratic: for tests.
QString exactlySimple(const QVector<QPolygonF>& polygons);

// The area, in square units, that polygons lit under the non-zero rule hold within a box.
double litWithin(const QVector<QPolygonF>& polygons, const QRectF& box);
// The same within a polygon.
double litWithin(const QVector<QPolygonF>& polygons, const QPolygonF& area);

} // namespace VectorJobs
