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

    // How zlib looks for repeats while it deflates the rows of a layer.
    enum class ZlibStrategy
    {
        Default,  // full search for the longest earlier match
        Filtered, // zlib's Z_FILTERED: fewer short matches
        Rle       // zlib's Z_RLE: only runs of the previous byte
    };

    // What becomes of runs of blank rows (8 rows or more), which are all the same.
    enum class BlankRows
    {
        Searched,      // deflated with the rest
        AsRleStrategy, // zlib switches to Z_RLE for them and back
        AsRunBlocks    // a deflate block of zero runs made here; zlib sees only the lit rows
    };

    // PNG, 8-bit grey, zlib at its highest level (9) on unfiltered rows; runs of blank rows as
    // run blocks, which is what zlib's full search makes of them too, bit for bit in the codes,
    // at no search cost (see bench/README.md for the figures). Empty on failure.
    static QByteArray encodePng(const QImage& image);
    // The same with zlib at `level` (1..9) and `strategy` on unfiltered rows, without Qt's image
    // writer.
    static QByteArray encodePngZlib(const QImage& image, int level = 9, ZlibStrategy strategy = ZlibStrategy::Default,
                                    BlankRows blankRows = BlankRows::Searched);
    // The same with libdeflate at `level` (1..12), unfiltered rows; kept for comparison.
    static QByteArray encodePngLibdeflate(const QImage& image, int level = 12);
    // A raw deflate stream of `data` (as stored in a zip entry of method 8).
    static QByteArray deflateRaw(const QByteArray& data, int level);
};
