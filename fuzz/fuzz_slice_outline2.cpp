// libFuzzer target: one layer block of a second-series vector job through the slice viewer's
// outline decoder, on the plate of a 3840 x 2400 printer of 50 um pixels. The first byte chooses
// the scale. Every polygon it returns must have taken at least 28 bytes of the block (a start tag
// and three points) and every point must be finite.
#include "TevkSliceOutlineDecoder.h"

#include <QByteArray>
#include <QPolygonF>
#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int scale = int(int8_t(data[0]));
    const QByteArray block(reinterpret_cast<const char*>(data + 1), int(size - 1));
    static const QTransform toPlate = TevkSliceOutlineDecoder::pixelToPlate(50.0f, 192.0f, 120.0f);
    const QPainterPath path = TevkSliceOutlineDecoder::parsePainterPath2(block, scale, toPlate);
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    if (qint64(polygons.size()) * 28 > qint64(block.size()))
        abort();
    for (const QPolygonF& polygon : polygons) {
        if (polygon.size() < 3)
            abort();
        for (const QPointF& p : polygon)
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                abort();
    }
    // The file's version record decides the decoder; it must never fail on any head.
    const float version = TevkSliceOutlineDecoder::fileVersion(block);
    if (!std::isfinite(version))
        abort();
    return 0;
}
