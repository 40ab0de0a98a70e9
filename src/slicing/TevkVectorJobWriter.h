#pragma once

#include "TevkSliceLayerInfo.h"

#include <QByteArray>
#include <QPolygonF>
#include <QStringList>
#include <QVector>

#include <polyclipping/clipper.hpp>

#include <functional>
#include <utility>
#include <vector>

class QIODevice;

// Writes the vector job of the first and second printer series: per layer one record of its
// parameters and outlines, then the job summary; big-endian, records delimited by tag bytes
// with 0xFF filler (one in the first series, three in the second).
//
// Values that do not fit their byte (exposure or cooldown of 25.6 s or more, lift of 26 mm or
// more) are stored as 255 tenths and reported in warnings(), never wrapped.
//
// A layer gets a repeat record when its info is marked `sameAsPrevious`, a full record otherwise:
// the mark also covers what the record does not store (offsets, infill, pixel shrink, the
// flicker flag), so equal bytes alone are no reason to repeat. A reader of a repeat record takes
// the parameters of the last full record, so a mark that would misstate them (any stored byte,
// pause and flicker values included, differs) still gets a full record.
class TevkVectorJobWriter
{
public:
    enum class Series
    {
        One,
        Two
    };

    // `out` must be open for writing. `resolutionX/Y` in pixels and `pixelSizeUm` give the
    // first series' screen mapping; `thicknessUnits` the first series' thickness field
    // (the printer's thickness lookup). Outlines for the first series are in plate mm, for the
    // second in plate mm too (after the offset scaling).
    TevkVectorJobWriter(QIODevice& out, Series series, int resolutionX, int resolutionY, float pixelSizeUm,
                        std::function<int(double thicknessMm)> thicknessUnits = {});

    bool writeVersion(float version = 2.0f);
    // Writes one layer record, full or repeat as above; the first record is always full.
    // `offset` (if given) gets the record's position in the file, `repeated` (if given) whether
    // a repeat record was written. The slicer hands over each layer as simple polygons that never
    // overlap, which a printer lights alike whether it fills by counting crossings (even-odd) or by
    // winding (non-zero); polygonList() keeps them so on the series' grid.
    bool writeLayer(const QVector<QPolygonF>& outlines, const TevkSliceLayerInfo& info, qint64* offset = nullptr,
                    bool* repeated = nullptr);
    // The same with the layer's polygons made beforehand by polygonList() (which may run on any
    // thread: it reads nothing the writing changes).
    bool writeLayerPolygons(const QByteArray& polygons, const TevkSliceLayerInfo& info, qint64* offset = nullptr,
                            bool* repeated = nullptr);
    bool writeSummary(double printTimeS, double volumeMm3, int layerCount);

    bool failed() const { return m_failed; }
    QStringList warnings() const { return m_warnings; }

    // Byte forms, for the writer and its readers' tests.
    QByteArray header(quint8 tag) const;
    QByteArray parameterBytes(const TevkSliceLayerInfo& info, int layerIndex);
    // The layer's polygons in the series' own units, simple on that grid (every place lit once or
    // not at all, checked exactly). The first series' layer is rounded as a whole: each edge is led
    // through the cell of every corner of the layer it passes, so a layer simple as cut is simple
    // as rounded. What is simple as rounded is stored so; the rest is united again on the grid, so
    // that no stored polygon crosses another or itself. Nothing with an area is taken off: in the
    // first series a part that rounds to no area is stored as the smallest lit path (a unit square)
    // at the grid square nearest its centre, and a hole that rounds to none closes.
    QByteArray polygonList(const QVector<QPolygonF>& outlines, int sliceScale) const;
    QPointF transformToScreen(const QPointF& pointMm, int sliceScale) const;
    // The last resort of polygonList() for paths on the grid whose unions it could not make simple:
    // the region they cover (positive winding) read at the centre of every cell and traced along the
    // cells' sides, so that borders run on grid lines only (in the first series never on a word the
    // format reserves) and never cross. Borders move by up to a cell; nothing a cell wide is lost.
    static ClipperLib::Paths tracedOnGrid(const ClipperLib::Paths& paths, bool firstSeries);
    // A first-series coordinate: rounded and moved off the marker words, then kept to 16 bits.
    static qint64 firstSeriesUnits(double screenUnits);
    static quint16 firstSeriesWord(double screenUnits);

private:
    // The corners in the series' units as written. In the first series `standIns` (if given) gets, by
    // outline, the centre of its box (screen units) and its turn (+1 counter-clockwise, -1 clockwise)
    // where it is a part with area as given, turn 0 where it is a hole or has none: where it rounds to
    // no area, the smallest lit path there stands for it.
    ClipperLib::Paths layerOnGrid(const QVector<QPolygonF>& outlines, int sliceScale,
                                  std::vector<std::pair<QPointF, int>>* standIns = nullptr) const;
    bool append(const QByteArray& bytes);
    quint8 tenthsByte(double value, const char* what, int layerIndex);

    QIODevice& m_out;
    Series m_series;
    int m_resolutionX;
    int m_resolutionY;
    float m_pixelSizeUm;
    std::function<int(double)> m_thicknessUnits;
    QByteArray m_lastFullParameters; // what a repeat record stands for; empty before the first layer
    int m_layerIndex = 0;
    bool m_failed = false;
    QStringList m_warnings;
};
