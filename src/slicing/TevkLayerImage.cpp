#include "TevkLayerImage.h"

#include "TevkCrc32.h"

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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
    qToBigEndian(TevkCrc32::of(body), crc);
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

namespace {
int zlibStrategy(TevkLayerImage::ZlibStrategy strategy)
{
    switch (strategy) {
    case TevkLayerImage::ZlibStrategy::Filtered:
        return Z_FILTERED;
    case TevkLayerImage::ZlibStrategy::Rle:
        return Z_RLE;
    case TevkLayerImage::ZlibStrategy::Default:
        break;
    }
    return Z_DEFAULT_STRATEGY;
}

// zlib output into a growing buffer: a zlib stream, or with `raw` a bare deflate stream whose
// output can be closed on a byte boundary and started afresh.
class Deflater
{
public:
    Deflater(int level, int strategy, bool raw = false) : m_level(level), m_strategy(strategy)
    {
        m_ok = deflateInit2(&m_z, level, Z_DEFLATED, raw ? -15 : 15, 9, strategy) == Z_OK;
        m_open = m_ok;
    }
    ~Deflater()
    {
        if (m_open)
            deflateEnd(&m_z);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ok() const { return m_ok; }
    void reserve(uLong bytes)
    {
        if (m_ok) {
            m_out.resize(int(std::min<uLong>(deflateBound(&m_z, bytes), uLong(std::numeric_limits<int>::max() / 2))));
            place();
        }
    }
    bool write(const Bytef* data, uInt size)
    {
        m_z.next_in = const_cast<Bytef*>(data);
        m_z.avail_in = size;
        while (m_ok && m_z.avail_in > 0) {
            if (!room())
                return false;
            m_ok = deflate(&m_z, Z_NO_FLUSH) == Z_OK;
        }
        return m_ok;
    }
    // Takes effect from the next byte on; zlib closes the current block when the strategy changes.
    bool setStrategy(int strategy)
    {
        if (!m_ok || strategy == m_strategy)
            return m_ok;
        for (;;) {
            if (!room(1 << 16))
                return false;
            const int result = deflateParams(&m_z, m_level, strategy);
            if (result == Z_OK)
                break;
            if (result != Z_BUF_ERROR || m_z.avail_out > 0)
                return m_ok = false;
            // Not enough room to close the block: grow and ask again.
            if (!grow())
                return false;
        }
        m_strategy = strategy;
        return true;
    }
    // Ends the output so far on a byte boundary (zlib's sync flush: the last block is not final)
    // and appends it to `out`; the next write starts a fresh stream that refers to nothing before.
    bool flushInto(QByteArray& out)
    {
        while (m_ok) {
            if (!room(64))
                return false;
            const int result = deflate(&m_z, Z_SYNC_FLUSH);
            m_ok = result == Z_OK || result == Z_BUF_ERROR;
            if (m_ok && m_z.avail_out > 0)
                break; // all pending output written
        }
        if (!m_ok)
            return false;
        out.append(m_out.constData(), int(m_z.total_out));
        m_ok = deflateReset(&m_z) == Z_OK;
        place();
        return m_ok;
    }
    // The whole stream; empty on failure.
    QByteArray finish()
    {
        while (m_ok) {
            if (!room())
                return {};
            const int result = deflate(&m_z, Z_FINISH);
            if (result == Z_STREAM_END)
                break;
            m_ok = result == Z_OK || result == Z_BUF_ERROR;
        }
        if (!m_ok)
            return {};
        m_out.truncate(int(m_z.total_out));
        return m_out;
    }

private:
    void place()
    {
        m_z.next_out = reinterpret_cast<Bytef*>(m_out.data()) + m_z.total_out;
        m_z.avail_out = uInt(uLong(m_out.size()) - m_z.total_out);
    }
    bool grow()
    {
        if (m_out.size() > std::numeric_limits<int>::max() / 4)
            return m_ok = false;
        m_out.resize(std::max(4096, m_out.size() * 2));
        place();
        return true;
    }
    bool room(uInt wanted = 1)
    {
        while (m_ok && m_z.avail_out < wanted) {
            if (!grow())
                return false;
        }
        return m_ok;
    }

    z_stream m_z{};
    QByteArray m_out;
    int m_level;
    int m_strategy;
    bool m_ok = false;
    bool m_open = false;
};

// Against a row of zeros with memcmp, which runs on the widest vector unit: this test reads
// every row of every layer.
bool blankRow(const uchar* row, const std::vector<uchar>& zeros)
{
    return std::memcmp(row, zeros.data(), zeros.size()) == 0;
}

// Deflate output, least significant bit first.
class BitWriter
{
public:
    explicit BitWriter(QByteArray& out) : m_out(out) {}
    void bits(quint32 value, int count)
    {
        m_buffer |= quint64(value) << m_count;
        m_count += count;
        while (m_count >= 8) {
            m_out.append(char(m_buffer & 0xff));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    // A Huffman code goes out from its most significant bit on.
    void code(quint32 code, int length)
    {
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1u) << (length - 1 - i);
        bits(reversed, length);
    }
    void toByte()
    {
        if (m_count > 0)
            bits(0, 8 - m_count);
    }

private:
    QByteArray& m_out;
    quint64 m_buffer = 0;
    int m_count = 0;
};

// Canonical Huffman codes for the given code lengths (0: unused).
std::vector<quint32> canonicalCodes(const std::vector<int>& lengths)
{
    int count[16] = {};
    for (int l : lengths)
        ++count[l];
    count[0] = 0;
    quint32 next[16] = {};
    quint32 code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + quint32(count[bits - 1])) << 1;
        next[bits] = code;
    }
    std::vector<quint32> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] > 0)
            codes[s] = next[lengths[s]]++;
    }
    return codes;
}

// Lengths of a complete prefix code for `used` symbols (at least 2): the first ones one bit
// shorter, so that the code fills its space as inflate requires.
std::vector<int> completeLengths(int used)
{
    int k = 1;
    while ((1 << k) < used)
        ++k;
    const int shorter = (1 << k) - used;
    std::vector<int> lengths(std::size_t(used), k);
    for (int i = 0; i < shorter; ++i)
        lengths[std::size_t(i)] = k - 1;
    return lengths;
}

// Appends one dynamic deflate block holding `n` (>= 1) zero bytes, then an empty stored block,
// so that the output ends on a byte boundary and what follows may start a fresh stream. The
// block is what zlib's run search makes of the same bytes: a literal zero, then copies of 258
// bytes at distance 1 (one bit each), and one shorter copy or literals for the rest. It needs
// no earlier byte: the first zero is a literal.
void appendZeroRun(QByteArray& out, quint64 n)
{
    static const int lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    const quint64 rest = n - 1;
    const quint64 copies = rest / 258;
    const int tail = int(rest % 258);
    int tailSymbol = -1; // length symbol of the shorter copy
    if (tail >= 3) {
        tailSymbol = 257;
        while (tailSymbol < 284 && lengthBase[tailSymbol - 257 + 1] <= tail)
            ++tailSymbol;
    }
    const int literals = 1 + (tail < 3 ? tail : 0);

    // The literal/length code: the most frequent symbol gets the shortest code.
    std::vector<std::pair<quint64, int>> used; // (count, symbol)
    used.push_back({quint64(literals), 0});
    used.push_back({1, 256});
    if (copies > 0)
        used.push_back({copies, 285});
    if (tailSymbol >= 0)
        used.push_back({1, tailSymbol});
    std::stable_sort(used.begin(), used.end(), [](const std::pair<quint64, int>& a, const std::pair<quint64, int>& b) {
        return a.first > b.first;
    });
    // Lengths 1, 2, ..., u - 1, u - 1 (a complete code): the copies cost one bit each.
    std::vector<int> litLengths(286, 0);
    for (std::size_t i = 0; i < used.size(); ++i)
        litLengths[std::size_t(used[i].second)] = int(std::min(i + 1, used.size() - 1));
    const std::vector<quint32> litCodes = canonicalCodes(litLengths);
    // One distance code, distance 1, of one bit: the single-code case inflate accepts.

    // The code lengths of both codes, zero runs as symbols 17 and 18.
    std::vector<int> all = litLengths;
    all.push_back(1);
    struct Item
    {
        int symbol, extra, extraBits;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < all.size();) {
        if (all[i] != 0) {
            items.push_back({all[i], 0, 0});
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i + run < all.size() && all[i + run] == 0 && run < 138)
            ++run;
        if (run >= 11)
            items.push_back({18, int(run) - 11, 7});
        else if (run >= 3)
            items.push_back({17, int(run) - 3, 3});
        else
            for (std::size_t k = 0; k < run; ++k)
                items.push_back({0, 0, 0});
        i += run;
    }
    std::vector<int> clSymbols;
    for (const Item& item : items) {
        if (std::find(clSymbols.begin(), clSymbols.end(), item.symbol) == clSymbols.end())
            clSymbols.push_back(item.symbol);
    }
    std::sort(clSymbols.begin(), clSymbols.end());
    const std::vector<int> clUsedLengths = completeLengths(int(clSymbols.size()));
    std::vector<int> clLengths(19, 0);
    for (std::size_t i = 0; i < clSymbols.size(); ++i)
        clLengths[std::size_t(clSymbols[i])] = clUsedLengths[i];
    const std::vector<quint32> clCodes = canonicalCodes(clLengths);
    static const int clOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int clCount = 19;
    while (clCount > 4 && clLengths[std::size_t(clOrder[clCount - 1])] == 0)
        --clCount;

    BitWriter w(out);
    w.bits(0, 1); // not the last block
    w.bits(2, 2); // dynamic codes
    w.bits(286 - 257, 5);
    w.bits(0, 5); // one distance code
    w.bits(quint32(clCount - 4), 4);
    for (int i = 0; i < clCount; ++i)
        w.bits(quint32(clLengths[std::size_t(clOrder[i])]), 3);
    for (const Item& item : items) {
        w.code(clCodes[std::size_t(item.symbol)], clLengths[std::size_t(item.symbol)]);
        if (item.extraBits > 0)
            w.bits(quint32(item.extra), item.extraBits);
    }
    const auto symbol = [&](int s) { w.code(litCodes[std::size_t(s)], litLengths[std::size_t(s)]); };
    symbol(0);
    for (quint64 c = 0; c < copies; ++c) {
        symbol(285);
        w.bits(0, 1); // distance code 0: distance 1
    }
    if (tailSymbol >= 0) {
        symbol(tailSymbol);
        w.bits(quint32(tail - lengthBase[tailSymbol - 257]), lengthExtra[tailSymbol - 257]);
        w.bits(0, 1);
    } else {
        for (int t = 0; t < tail; ++t)
            symbol(0);
    }
    symbol(256);
    // An empty stored block brings the stream to a byte boundary.
    w.bits(0, 3);
    w.toByte();
    out.append("\x00\x00\xff\xff", 4);
}

// The Adler-32 of `n` zero bytes appended to data whose Adler-32 is `adler`.
quint32 adlerOfZeros(quint32 adler, quint64 n)
{
    const quint32 base = 65521;
    const quint32 a = adler & 0xffff;
    const quint32 b = adler >> 16;
    return quint32((quint64(b) + (n % base) * a) % base) << 16 | a;
}
} // namespace

QByteArray TevkLayerImage::encodePngZlib(const QImage& source, int level, ZlibStrategy strategy, BlankRows blankRows)
{
    const QImage image = greyOf(source);
    if (image.isNull())
        return {};
    const int width = image.width();
    const int height = image.height();
    const int chosen = zlibStrategy(strategy);
    // Unfiltered rows: on two-valued layers both smaller and faster than any PNG filter.
    const Bytef filter = 0;
    // A run of blank rows shorter than this stays with the others: each change of form closes a
    // deflate block, some tens of bytes.
    const int minBlankRun = 8;
    std::vector<char> blank;
    if (blankRows != BlankRows::Searched) {
        blank.resize(std::size_t(height));
        const std::vector<uchar> zeros(std::size_t(width), 0);
        for (int y = 0; y < height; ++y)
            blank[std::size_t(y)] = blankRow(image.constScanLine(y), zeros);
    }
    // Calls `each(first, end, asRuns)` for the runs of rows in order.
    const auto forRuns = [&](auto each) {
        for (int y = 0; y < height;) {
            int end = y + 1;
            if (blankRows != BlankRows::Searched) {
                while (end < height && blank[std::size_t(end)] == blank[std::size_t(y)])
                    ++end;
            } else {
                end = height;
            }
            if (!each(y, end, blankRows != BlankRows::Searched && blank[std::size_t(y)] && end - y >= minBlankRun))
                return false;
            y = end;
        }
        return true;
    };

    if (blankRows != BlankRows::AsRunBlocks) {
        Deflater z(level, chosen);
        z.reserve(uLong(width + 1) * uLong(height));
        const bool ok = forRuns([&](int first, int end, bool asRuns) {
            if (blankRows == BlankRows::AsRleStrategy && !z.setStrategy(asRuns ? Z_RLE : chosen))
                return false;
            for (int y = first; y < end; ++y) {
                if (!z.write(&filter, 1) || !z.write(image.constScanLine(y), uInt(width)))
                    return false;
            }
            return true;
        });
        const QByteArray idat = ok ? z.finish() : QByteArray();
        return idat.isEmpty() ? QByteArray() : pngOf(width, height, idat);
    }

    // Runs of lit rows through zlib, each a fresh raw stream ended on a byte boundary; runs of
    // blank rows as blocks made here; the zlib wrapping and its checksum by hand.
    QByteArray idat;
    const int flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78; // deflate, 32 KB window
    int flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    idat.append(char(cmf));
    idat.append(char(flg));
    quint32 adler = 1;
    Deflater z(level, chosen, true);
    if (!z.ok())
        return {};
    const bool ok = forRuns([&](int first, int end, bool asRuns) {
        if (asRuns) {
            const quint64 n = quint64(end - first) * quint64(width + 1);
            appendZeroRun(idat, n);
            adler = adlerOfZeros(adler, n);
            return true;
        }
        for (int y = first; y < end; ++y) {
            const uchar* row = image.constScanLine(y);
            adler = quint32(libdeflate_adler32(libdeflate_adler32(adler, &filter, 1), row, size_t(width)));
            if (!z.write(&filter, 1) || !z.write(row, uInt(width)))
                return false;
        }
        return z.flushInto(idat);
    });
    if (!ok)
        return {};
    // The last block: empty, fixed codes.
    idat.append("\x03\x00", 2);
    uchar trailer[4];
    qToBigEndian(adler, trailer);
    idat.append(reinterpret_cast<const char*>(trailer), 4);
    return pngOf(width, height, idat);
}

QByteArray TevkLayerImage::encodePng(const QImage& image)
{
    return encodePngZlib(image, 9, ZlibStrategy::Default, BlankRows::AsRunBlocks);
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
