#include "TevkLayerImage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <libdeflate.h>

#include <memory>

namespace {
struct CompressorDeleter
{
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    uchar length[4];
    qToBigEndian(quint32(data.size()), length);
    png.append(reinterpret_cast<const char*>(length), 4);
    QByteArray body(type, 4);
    body += data;
    png += body;
    uchar crc[4];
    qToBigEndian(TevkLayerImage::crc32(body), crc);
    png.append(reinterpret_cast<const char*>(crc), 4);
}
} // namespace

QVector<QPolygonF> TevkLayerImage::toScreen(const QVector<QPolygonF>& outlinesMm, int resolutionX, int resolutionY,
                                            float pixelSizeUm, float offsetX, float offsetY)
{
    const double scale = 1000.0 / pixelSizeUm;
    const double halfWidth = resolutionX * pixelSizeUm * 0.001 * 0.5;
    const double halfHeight = resolutionY * pixelSizeUm * 0.001 * 0.5;
    QVector<QPolygonF> out;
    out.reserve(outlinesMm.size());
    for (const QPolygonF& polygon : outlinesMm) {
        QPolygonF mapped;
        mapped.reserve(polygon.size());
        for (const QPointF& p : polygon)
            mapped << QPointF((p.x() + halfWidth) * scale * offsetX, (p.y() + halfHeight) * scale * offsetY);
        out << mapped;
    }
    return out;
}

QImage TevkLayerImage::render(const QVector<QPolygonF>& polygons, int width, int height, float strokeWidth)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    image.fill(0);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QPolygonF& polygon : polygons)
        path.addPolygon(polygon);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (strokeWidth >= 0.0f)
        painter.setPen(QPen(Qt::black, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    painter.end();
    return image;
}

QByteArray TevkLayerImage::encodePngLibdeflate(const QImage& source, int level)
{
    if (source.isNull())
        return {};
    const QImage image =
        source.format() == QImage::Format_Grayscale8 ? source : source.convertToFormat(QImage::Format_Grayscale8);
    const int width = image.width();
    const int height = image.height();
    QByteArray raw;
    raw.resize((width + 1) * height);
    char* out = raw.data();
    for (int y = 0; y < height; ++y) {
        *out++ = 0; // filter: none; smallest with libdeflate's best levels on two-valued layers
        memcpy(out, image.constScanLine(y), size_t(width));
        out += width;
    }
    Compressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
        return {};
    QByteArray idat;
    idat.resize(int(libdeflate_zlib_compress_bound(compressor.get(), size_t(raw.size()))));
    const size_t n = libdeflate_zlib_compress(compressor.get(), raw.constData(), size_t(raw.size()), idat.data(),
                                              size_t(idat.size()));
    if (n == 0)
        return {};
    idat.truncate(int(n));

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(width), reinterpret_cast<uchar*>(ihdr.data()));
    qToBigEndian(quint32(height), reinterpret_cast<uchar*>(ihdr.data() + 4));
    ihdr[8] = 8; // bit depth
    ihdr[9] = 0; // grey
    appendChunk(png, "IHDR", ihdr);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

QByteArray TevkLayerImage::encodePng(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0); // zlib level 9
    const QImage grey =
        image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
    if (!writer.write(grey))
        return {};
    return out;
}

QByteArray TevkLayerImage::deflateRaw(const QByteArray& data, int level)
{
    Compressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor)
        return {};
    QByteArray out;
    out.resize(int(libdeflate_deflate_compress_bound(compressor.get(), size_t(data.size()))));
    const size_t n = libdeflate_deflate_compress(compressor.get(), data.constData(), size_t(data.size()), out.data(),
                                                 size_t(out.size()));
    if (n == 0)
        return {};
    out.truncate(int(n));
    return out;
}

quint32 TevkLayerImage::crc32(const QByteArray& data)
{
    return libdeflate_crc32(0, data.constData(), size_t(data.size()));
}
