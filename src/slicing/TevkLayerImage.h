#pragma once

#include <QByteArray>
#include <QImage>
#include <QPolygonF>
#include <QVector>

// The picture of one layer for the masking screen and its PNG form. Plain functions, safe to
// call from several threads at once.
class TevkLayerImage
{
public:
    // Plate outlines (mm, origin at the plate centre, Y up) to screen pixels: the plate centre on
    // the screen centre, no mirroring, then the range's offset factors about pixel (0, 0).
    static QVector<QPolygonF> toScreen(const QVector<QPolygonF>& outlinesMm, int resolutionX, int resolutionY,
                                       float pixelSizeUm, float offsetX = 1.0f, float offsetY = 1.0f);

    // 8-bit grey, black background, outlines filled white with the winding rule, no
    // anti-aliasing. `strokeWidth` >= 0 also strokes every outline black with round caps and
    // joins (the edge-flicker picture; 0 is a one-pixel line); < 0 strokes nothing.
    static QImage render(const QVector<QPolygonF>& polygons, int width, int height, float strokeWidth = -1.0f);
    // The same into `image`, which is reused when it already has the size (a fresh 9-megapixel
    // picture per layer cost more in page faults than the fill itself).
    static void renderInto(QImage& image, const QVector<QPolygonF>& polygons, int width, int height,
                           float strokeWidth = -1.0f);
    // Lights (255) the pixels of an 8-bit grey image whose centres lie inside the outlines by the
    // winding rule; every outline counts as closed. Non-finite points are left out.
    static void fillWinding(QImage& image, const QVector<QPolygonF>& polygons);

    // PNG, 8-bit grey, zlib at its highest level (9) on unfiltered rows. Empty on failure.
    // Measured on TORVU C layers it is both smaller and faster than libdeflate's highest level
    // and than Qt's writer with adaptive filters (see bench/README.md).
    static QByteArray encodePng(const QImage& image);
    // The same with zlib at `level` (1..9) on unfiltered rows, without Qt's image writer.
    static QByteArray encodePngZlib(const QImage& image, int level = 9);
    // The same with libdeflate at `level` (1..12), unfiltered rows; kept for comparison.
    static QByteArray encodePngLibdeflate(const QImage& image, int level = 12);
    // A raw deflate stream of `data` (as stored in a zip entry of method 8).
    static QByteArray deflateRaw(const QByteArray& data, int level);
    static quint32 crc32(const QByteArray& data);
};
