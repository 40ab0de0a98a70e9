/*
 * Encodes pictures of equal size as a GIF, animated when there is more than one. The colours of
 * all frames are counted first to form one shared palette; then each frame is mapped to palette
 * indices, compressed with LZW and appended in blocks. One index is reserved for transparent
 * pixels throughout. An empty byte array stands for failure on the way from the encoder to the
 * file writer.
 */
#include "TevkGifWriter.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Colours use the entries 0 to 254, so an opaque pixel can never be given the transparent index.
const int kTransparentIndex = 255;
const int kPaletteColours = 255;

void putLe16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Colour a pixel stands for once it is flattened: semi-transparent edges are blended on white
// so they look right on the light pages that show the animations.
QRgb flatten(QRgb px)
{
    const int a = qAlpha(px);
    // The 127 rounds to the nearest value: black at alpha 128 gives (0 + 32385 + 127) / 255 = 127.
    auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(px)), mix(qGreen(px)), mix(qBlue(px)));
}

bool isClear(QRgb px)
{
    // GIF knows no partial transparency, so alpha 127 becomes fully clear and 128 is blended and
    // drawn solid.
    return qAlpha(px) < 128;
}

// Bit packer for the variable-width LZW codes, least significant bit first.
class BitWriter
{
public:
    void put(int code, int width)
    {
        // At most 7 bits are left over from the previous call and a code has at most 12, so 19 of
        // the 32 bits are the most in use.
        m_acc |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_out.append(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish()
    {
        // The last byte is filled up with zero bits.
        if (m_bits > 0)
            m_out.append(char(m_acc & 0xFF));
        m_acc = 0;
        m_bits = 0;
        return m_out;
    }

private:
    QByteArray m_out;
    quint32 m_acc = 0;
    int m_bits = 0;
};

} // namespace

// Returns the bare code stream; encode splits it into blocks. Every index must be below the clear
// code. For a minimum size of 8 the clear code is 256, the end code 257, the first dictionary
// entry 258 and the first width 9 bits.
QByteArray TevkGifWriter::lzwCompress(const QByteArray& indices, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    BitWriter bits;
    QHash<quint32, int> dict;
    int width = minCodeSize + 1;
    int next = endCode + 1;
    bits.put(clearCode, width);
    if (indices.isEmpty()) {
        bits.put(endCode, width);
        return bits.finish();
    }
    int current = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const int k = quint8(indices.at(i));
        // The prefix code sits above the low 8 bits and the new index in them, so each pair has
        // its own key.
        const quint32 key = (quint32(current) << 8) | quint32(k);
        const auto it = dict.constFind(key);
        if (it != dict.constEnd()) {
            current = it.value();
            continue;
        }
        bits.put(current, width);
        if (next < 4096) {
            // With 9-bit codes, storing entry 511 leaves next at 512 and the width unchanged;
            // storing entry 512 makes it 513 and the codes grow to 10 bits.
            dict.insert(key, next++);
            // The decoder adds its entry one code later, so it widens when its table reaches
            // 1 << width; that is when ours has gone one past it.
            if (next > (1 << width) && width < 12)
                ++width;
        } else {
            // Codes end at 4095. The clear code goes out in the old width, and both sides then
            // start again with an empty table.
            bits.put(clearCode, width);
            dict.clear();
            width = minCodeSize + 1;
            next = endCode + 1;
        }
        // The index that broke the match was not sent yet; it begins the next string.
        current = k;
    }
    bits.put(current, width);
    // Reading the last code lets the decoder add one more entry, which may widen its codes.
    if (next == (1 << width) && width < 12)
        ++width;
    bits.put(endCode, width);
    return bits.finish();
}

QByteArray TevkGifWriter::encode(const QVector<QImage>& frames, int frameDelayMs)
{
    if (frames.isEmpty())
        return QByteArray();
    const int w = frames.first().width();
    const int h = frames.first().height();
    QVector<QImage> argb;
    for (const QImage& f : frames) {
        if (f.size() != frames.first().size())
            return QByteArray();
        // A common format lets the scan lines be read as plain QRgb values below.
        argb.append(f.convertToFormat(QImage::Format_ARGB32));
    }

    // Palette by popularity over all frames.
    QHash<QRgb, int> counts;
    for (const QImage& f : argb)
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(f.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (!isClear(line[x]))
                    ++counts[flatten(line[x])];
        }
    std::vector<std::pair<int, QRgb>> ranked;
    ranked.reserve(counts.size());
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        ranked.emplace_back(it.value(), it.key());
    // Most frequent first; ties by colour value so the output never depends on hash order.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QVector<QRgb> palette;
    for (const auto& r : ranked) {
        if (palette.size() == kPaletteColours)
            break;
        palette.append(r.second);
    }
    // The header announces 256 entries, so the table must be filled up even for a picture with few
    // colours.
    while (palette.size() < 256)
        palette.append(qRgb(255, 255, 255));

    // Shared by all frames, so the palette is searched once per distinct colour and not once per
    // pixel.
    QHash<QRgb, int> nearestCache;
    auto indexOf = [&](QRgb px) -> int {
        if (isClear(px))
            return kTransparentIndex;
        const QRgb c = flatten(px);
        const auto hit = nearestCache.constFind(c);
        if (hit != nearestCache.constEnd())
            return hit.value();
        int best = 0;
        int bestDist = INT_MAX;
        for (int i = 0; i < kPaletteColours; ++i) {
            const int dr = qRed(c) - qRed(palette[i]);
            const int dg = qGreen(c) - qGreen(palette[i]);
            const int db = qBlue(c) - qBlue(palette[i]);
            // Green weighs most and blue least. The largest possible distance is 9 * 255 * 255 =
            // 585225, which fits an int.
            const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < bestDist) {
                bestDist = d;
                best = i;
            }
        }
        nearestCache.insert(c, best);
        return best;
    };

    QByteArray out("GIF89a");
    putLe16(out, w);
    putLe16(out, h);
    out.append(char(0xF7)); // global table of 256 entries, 8 bits per primary
    out.append(char(kTransparentIndex));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (argb.size() > 1) {
        out.append("\x21\xFF\x0B"
                   "NETSCAPE2.0",
                   14);
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end.
        out.append("\x03\x01\x00\x00\x00", 5); // loop forever
    }
    // GIF counts in hundredths of a second: 33 ms becomes 3 and 35 ms becomes 4.
    const int delayCs = (frameDelayMs + 5) / 10;
    for (const QImage& f : argb) {
        out.append("\x21\xF9\x04", 3);
        // Every frame is a whole picture, so the previous one is cleared first; otherwise it would
        // show through the transparent pixels.
        out.append(char((2 << 2) | 1)); // restore to background, transparent index present
        putLe16(out, delayCs);
        out.append(char(kTransparentIndex));
        out.append(char(0));

        out.append(char(0x2C));
        putLe16(out, 0);
        putLe16(out, 0);
        putLe16(out, w);
        putLe16(out, h);
        out.append(char(0));

        QByteArray indices;
        indices.reserve(w * h);
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(f.constScanLine(y));
            for (int x = 0; x < w; ++x)
                indices.append(char(indexOf(line[x])));
        }
        const int minCodeSize = 8;
        out.append(char(minCodeSize));
        const QByteArray data = lzwCompress(indices, minCodeSize);
        // Each block carries its length in one byte, so 600 bytes go out as 255, 255 and 90; the
        // zero after the loop ends the frame's data.
        for (int pos = 0; pos < data.size(); pos += 255) {
            const int n = std::min(255, int(data.size()) - pos);
            out.append(char(n));
            out.append(data.constData() + pos, n);
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

bool TevkGifWriter::write(const QString& path, const QVector<QImage>& frames, int frameDelayMs)
{
    // Encoding comes before the file is opened, so frames that cannot be encoded leave an existing
    // file untouched.
    const QByteArray data = encode(frames, frameDelayMs);
    if (data.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}
