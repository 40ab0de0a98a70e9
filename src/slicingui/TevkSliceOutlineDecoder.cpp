/*
 * Turns the byte records of one slice layer into a painter path, for a 16-bit and a 32-bit layout.
 * Both parsers run the same small state machine: a start marker closes the polygon before it and
 * opens the next, an end marker closes the last and returns the path, and other words count as
 * points while a polygon is open. The 32-bit parser also inverts a pixel-to-plate matrix to get
 * from millimetres to image pixels.
 */
#include "TevkSliceOutlineDecoder.h"

#include <QPolygonF>

namespace {
quint32 be32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 be16(const uchar* p)
{
    return quint16((p[0] << 8) | p[1]);
}

// A polygon of fewer than three points encloses nothing; it is dropped either way.
void closePolygon(QPainterPath& path, QPolygonF& polygon)
{
    if (polygon.size() >= 3)
        path.addPolygon(polygon);
    polygon.clear();
}
} // namespace

QPainterPath TevkSliceOutlineDecoder::parsePainterPath(const QByteArray& block, int divisor)
{
    const float d = float(divisor < 1 ? 1 : divisor);
    const auto* data = reinterpret_cast<const uchar*>(block.constData());
    const int size = block.size();
    QPainterPath path;
    QPolygonF polygon;
    bool inPolygon = false;
    int pos = 0;
    while (pos + 2 <= size) {
        const uchar tag = data[pos];
        const uchar fill = data[pos + 1];
        if (tag == 0x1A && fill == 0xFF) {
            pos += 2;
            inPolygon = false;
        } else if (tag == 0x1B && fill == 0xFF) {
            // Skips the marker with the eight bytes after it, so those are not taken for markers
            // or points. Points gathered so far stay in the polygon until the next start or end
            // marker adds them.
            pos += 10;
            inPolygon = false;
        } else if (tag == 0xFF && fill == 0xFF) {
            closePolygon(path, polygon);
            pos += 2;
            inPolygon = true;
        } else if (tag == 0xFE && fill == 0xFF) {
            closePolygon(path, polygon);
            return path;
        } else if (inPolygon) {
            if (pos + 4 > size)
                break;
            const float x = float(be16(data + pos)) / d;
            const float y = float(be16(data + pos + 2)) / d;
            polygon.append(QPointF(x, y));
            pos += 4;
        } else {
            pos += 2;
        }
    }
    // The block ended inside a polygon: it was never closed, so it is not drawn.
    return path;
}

QPainterPath TevkSliceOutlineDecoder::parsePainterPath2(const QByteArray& block, int scale,
                                                        const QTransform& pixelToPlate)
{
    const float s = float(scale < 1 ? 1 : scale);
    // Qt applies the left matrix first: image pixels are divided by the scale, then mapped to the
    // plate. With 50 um pixels, a 100 mm wide plate and a scale of 2, the inverse takes x = 0 mm
    // to (0 + 50) * 20 * 2 = 2000.
    const QTransform toPlate = QTransform::fromScale(1.0f / s, 1.0f / s) * pixelToPlate;
    bool invertible = false;
    const QTransform toPixels = toPlate.inverted(&invertible);
    const auto* data = reinterpret_cast<const uchar*>(block.constData());
    const int size = block.size();
    QPainterPath path;
    QPolygonF polygon;
    bool inPolygon = false;
    int pos = 0;
    while (pos + 4 <= size) {
        const quint32 word = be32(data + pos);
        if (word == 0x1AFFFFFFu) {
            pos += 4;
            inPolygon = false;
        } else if (word == 0x1BFFFFFFu) {
            pos += 12;
            inPolygon = false;
        } else if (word == 0xEFFFFFFFu) {
            closePolygon(path, polygon);
            pos += 4;
            inPolygon = true;
        } else if (word == 0xEEFFFFFFu) {
            closePolygon(path, polygon);
            return path;
        } else if (inPolygon) {
            if (pos + 8 > size)
                break;
            // Signed, since points lie on both sides of the plate centre: 0xFFFFFC18 is -1000 um,
            // or -1 mm.
            const float xMm = float(qint32(be32(data + pos))) * 0.001f;
            const float yMm = float(qint32(be32(data + pos + 4))) * 0.001f;
            polygon.append(invertible ? toPixels.map(QPointF(xMm, yMm)) : QPointF(xMm, yMm));
            pos += 8;
        } else {
            pos += 4;
        }
    }
    return path;
}

QTransform TevkSliceOutlineDecoder::pixelToPlate(float pixelSizeUm, float widthMm, float depthMm)
{
    // The negated test also sends NaN to the identity.
    if (!(pixelSizeUm > 0.0f))
        return QTransform();
    QTransform plateToPixel;
    plateToPixel.scale(1000.0 / double(pixelSizeUm), 1000.0 / double(pixelSizeUm));
    // Qt puts a later step before the earlier ones, so a point is shifted first and scaled second.
    plateToPixel.translate(double(widthMm) / 2.0, double(depthMm) / 2.0);
    return plateToPixel.inverted();
}

float TevkSliceOutlineDecoder::fileVersion(const QByteArray& head)
{
    const auto* data = reinterpret_cast<const uchar*>(head.constData());
    // The size test guards both reads; a value of 20 gives version 2.0.
    if (head.size() >= 8 && be32(data) == 0x0BFFFFFFu)
        return float(qint32(be32(data + 4))) * 0.1f;
    return 1.0f;
}
