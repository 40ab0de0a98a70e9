#include "TevkLayerImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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
QImage greyOf(const QImage& source)
{
    return source.isNull() || source.format() == QImage::Format_Grayscale8
               ? source
               : source.convertToFormat(QImage::Format_Grayscale8);
}

// An 8-bit grey PNG around its compressed rows.
QByteArray pngOf(int width, int height, const QByteArray& idat)
{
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

void TevkLayerImage::fillWinding(QImage& image, const QVector<QPolygonF>& polygons)
{
    if (image.isNull() || image.format() != QImage::Format_Grayscale8)
        return;
    const int width = image.width();
    const int height = image.height();
    // A pixel is lit when its centre lies inside by the non-zero winding rule: an edge covers the
    // rows whose centre line it crosses (upper end included, lower end not), a span the pixels
    // whose centre lies between two crossings, left included, right not.
    struct Edge
    {
        double xTop, yTop, slope; // x at yTop, dx/dy
        int firstRow, lastRow;
        int direction; // +1 downwards, -1 upwards
    };
    std::vector<Edge> edges;
    for (const QPolygonF& polygon : polygons) {
        const int n = polygon.size();
        if (n < 2)
            continue;
        for (int i = 0; i < n; ++i) {
            const QPointF a = polygon[i];
            const QPointF b = polygon[(i + 1) % n]; // every outline is closed for filling
            if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()) ||
                a.y() == b.y())
                continue;
            const bool down = a.y() < b.y();
            const QPointF top = down ? a : b;
            const QPointF bottom = down ? b : a;
            const double first = std::max(0.0, std::ceil(top.y() - 0.5));
            const double last = std::min(double(height - 1), std::ceil(bottom.y() - 0.5) - 1.0);
            if (first > last)
                continue;
            edges.push_back(Edge{top.x(), top.y(), (bottom.x() - top.x()) / (bottom.y() - top.y()), int(first),
                                 int(last), down ? 1 : -1});
        }
    }
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.firstRow < b.firstRow; });
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    std::size_t next = 0;
    for (int y = edges.front().firstRow; y < height && (next < edges.size() || !active.empty()); ++y) {
        while (next < edges.size() && edges[next].firstRow == y)
            active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->lastRow < y; }),
                     active.end());
        if (active.empty()) {
            if (next < edges.size())
                y = edges[next].firstRow - 1;
            continue;
        }
        const double centre = y + 0.5;
        crossings.clear();
        for (const Edge* e : active)
            crossings.emplace_back(e->xTop + (centre - e->yTop) * e->slope, e->direction);
        std::sort(crossings.begin(), crossings.end(),
                  [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first < b.first; });
        uchar* row = image.scanLine(y);
        int winding = 0;
        double spanStart = 0.0;
        for (const auto& crossing : crossings) {
            const int before = winding;
            winding += crossing.second;
            if (before == 0 && winding != 0) {
                spanStart = crossing.first;
            } else if (before != 0 && winding == 0) {
                const double from = std::max(0.0, std::ceil(spanStart - 0.5));
                const double to = std::min(double(width - 1), std::ceil(crossing.first - 0.5) - 1.0);
                if (from <= to)
                    std::memset(row + int(from), 255, std::size_t(int(to) - int(from) + 1));
            }
        }
    }
}

QImage TevkLayerImage::render(const QVector<QPolygonF>& polygons, int width, int height, float strokeWidth)
{
    QImage image;
    renderInto(image, polygons, width, height, strokeWidth);
    return image;
}

void TevkLayerImage::renderInto(QImage& image, const QVector<QPolygonF>& polygons, int width, int height,
                                float strokeWidth)
{
    if (image.width() != width || image.height() != height || image.format() != QImage::Format_Grayscale8)
        image = QImage(width, height, QImage::Format_Grayscale8);
    if (image.isNull())
        return;
    image.fill(0);
    // Filled by hand: QPainter's grey-image path cost over ten times as much per layer.
    fillWinding(image, polygons);
    if (strokeWidth >= 0.0f && !polygons.isEmpty()) {
        QPainterPath path;
        for (const QPolygonF& polygon : polygons) {
            path.addPolygon(polygon);
            path.closeSubpath();
        }
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.end();
    }
}

QByteArray TevkLayerImage::encodePngLibdeflate(const QImage& source, int level)
{
    const QImage image = greyOf(source);
    if (image.isNull())
        return {};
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
    return pngOf(width, height, idat);
}

QByteArray TevkLayerImage::encodePngZlib(const QImage& source, int level)
{
    const QImage image = greyOf(source);
    if (image.isNull())
        return {};
    const int width = image.width();
    const int height = image.height();
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray idat;
    idat.resize(int(deflateBound(&z, uLong(width + 1) * uLong(height))));
    z.next_out = reinterpret_cast<Bytef*>(idat.data());
    z.avail_out = uInt(idat.size());
    // Unfiltered rows: on two-valued layers both smaller and faster than any PNG filter.
    const Bytef filter = 0;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        z.next_in = const_cast<Bytef*>(&filter);
        z.avail_in = 1;
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK;
        z.next_in = const_cast<Bytef*>(image.constScanLine(y));
        z.avail_in = uInt(width);
        ok = ok && deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
    }
    ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    idat.truncate(int(z.total_out));
    deflateEnd(&z);
    if (!ok)
        return {};
    return pngOf(width, height, idat);
}

QByteArray TevkLayerImage::encodePng(const QImage& image)
{
    return encodePngZlib(image, 9);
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
