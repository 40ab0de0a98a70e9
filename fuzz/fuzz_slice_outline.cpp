// libFuzzer target: one layer block of a first-series vector job through the slice viewer's
// outline decoder. The first two bytes choose the divisor. Every polygon it returns must have
// taken at least 12 bytes of the block (a start tag and three points) and lie on the 16-bit grid.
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
    const int divisor = int(int8_t(data[0]));
    const QByteArray block(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const QPainterPath path = TevkSliceOutlineDecoder::parsePainterPath(block, divisor);
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    if (qint64(polygons.size()) * 14 > qint64(block.size()))
        abort();
    for (const QPolygonF& polygon : polygons) {
        if (polygon.size() < 3)
            abort();
        for (const QPointF& p : polygon)
            if (!(p.x() >= 0 && p.x() <= 65535 && p.y() >= 0 && p.y() <= 65535))
                abort();
    }
    return 0;
}
