#pragma once

#include <QByteArray>
#include <QPainterPath>
#include <QTransform>

// Turns the records of one layer of a vector job into outlines, one subpath per polygon. Plain
// functions over bytes from the file, so they see whatever a damaged or hostile file holds: they
// read only whole words inside the block and never allocate more than the block can describe.
class TevkSliceOutlineDecoder
{
public:
    // First-series layout (16-bit words, one fill byte). The points are printer pixels times the
    // slice scale; dividing by `divisor` gives pixels of an image `scale / divisor` times the
    // printer's resolution. A divisor below 1 counts as 1.
    static QPainterPath parsePainterPath(const QByteArray& block, int divisor);

    // Second-series layout (32-bit words, three fill bytes). The points are micrometres from the
    // plate centre; `pixelToPlate` maps printer pixels to centred plate millimetres, and the
    // result is in pixels of an image `scale` times the printer's resolution. A scale below 1
    // counts as 1.
    static QPainterPath parsePainterPath2(const QByteArray& block, int scale, const QTransform& pixelToPlate);

    // The printer's pixel grid against the plate: millimetres from the plate centre to pixels
    // from the plate corner is pixel = (1000 / pixelSizeUm) (mm + (widthMm / 2, depthMm / 2));
    // this returns its inverse. Identity for a pixel size that is not above 0.
    static QTransform pixelToPlate(float pixelSizeUm, float widthMm, float depthMm);

    // The version the file declares: ten times the value of a leading 0B FF FF FF record, or 1.0
    // for a file without one (the first-series layout).
    static float fileVersion(const QByteArray& head);
};
