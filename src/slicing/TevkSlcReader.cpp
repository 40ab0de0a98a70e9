/*
 * Decodes an SLC stream in strict sequence: readHeader() runs once and leaves the position on the
 * first layer record, then next() is called until it returns End or Error. The device's bytes come
 * in through readRaw(), which keeps m_pos in step with the device, so left() can be checked before
 * memory is reserved for a claimed count. The first failure is latched in m_failed and later reads
 * refuse at once. readAll() runs the same sequence over bytes in memory.
 */
#include "TevkSlcReader.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {
const int kHeaderScanLimit = 2048;
const int kReservedBytes = 256;
const int kSamplingEntryBytes = 16;
// Stands where a layer record has its contour count.
const quint32 kEndMarker = 0xFFFFFFFFu;
} // namespace

// The size is taken once, here, and left() measures against it. Reading starts at the device's
// current position, which also counts towards the header scan limit.
TevkSlcReader::TevkSlcReader(QIODevice& in) : m_in(in), m_size(in.size()), m_pos(in.pos()) {}

// Only the first cause is kept, since later ones merely follow from it. The constant false lets a
// caller write "return fail(...)".
bool TevkSlcReader::fail(const QString& why)
{
    if (!m_failed) {
        m_error = why;
        // Past a scan that found no end of header, every count was read from bytes that are no
        // SLC numbers: that, not the count, is the fault to name.
        if (m_headerScanned && !m_headerEnded)
            m_error += QStringLiteral(" (no SLC header: no CR LF SUB in the first %1 bytes)").arg(kHeaderScanLimit);
    }
    m_failed = true;
    return false;
}

bool TevkSlcReader::readRaw(char* out, qint64 n)
{
    // After a failure nothing more is read, so a further next() returns Error again with the first
    // message.
    if (m_failed)
        return false;
    if (n > left())
        return fail(QStringLiteral("the file ends early, at byte %1").arg(m_size));
    // A short read is an error too. m_pos is not advanced then, so the message names the byte
    // where the read began.
    if (m_in.read(out, n) != n)
        return fail(QStringLiteral("read error at byte %1: %2").arg(m_pos).arg(m_in.errorString()));
    m_pos += n;
    return true;
}

bool TevkSlcReader::readU8(quint8* v)
{
    char c = 0;
    if (!readRaw(&c, 1))
        return false;
    *v = quint8(c);
    return true;
}

bool TevkSlcReader::readU32(quint32* v)
{
    uchar b[4];
    if (!readRaw(reinterpret_cast<char*>(b), 4))
        return false;
    *v = qFromLittleEndian<quint32>(b);
    return true;
}

bool TevkSlcReader::readF32(float* v)
{
    quint32 bits = 0;
    if (!readU32(&bits))
        return false;
    // Copies the bit pattern once readU32() has settled the byte order: bytes 00 00 80 3F become
    // 0x3F800000, which is 1.0f.
    std::memcpy(v, &bits, sizeof bits);
    return true;
}

// Reaching the scan limit is not a failure in itself: reading goes on from there, and fail() adds
// the missing header end to whatever error follows.
bool TevkSlcReader::readHeader()
{
    // Text up to CR LF SUB. A byte that breaks the sequence is consumed with it and not examined
    // again, so CR CR LF SUB does not end the header; the scan gives up after 2048 bytes.
    if (m_size == 0)
        return fail(QStringLiteral("the file is empty"));
    quint8 b = 0;
    auto nextByte = [this, &b]() {
        if (left() <= 0)
            return fail(QStringLiteral("no SLC header: the file ends before CR LF SUB"));
        return readU8(&b);
    };
    // The limit is tested only before the first byte of a sequence, so one that begins just below
    // it may still be completed beyond it.
    while (m_pos < kHeaderScanLimit) {
        if (!nextByte())
            return false;
        if (b != 0x0D)
            continue;
        if (!nextByte())
            return false;
        if (b != 0x0A)
            continue;
        if (!nextByte())
            return false;
        if (b == 0x1A) {
            m_headerEnded = true;
            break;
        }
    }
    m_headerScanned = true;
    // The extra byte is the entry count that follows the reserved block.
    if (left() < kReservedBytes + 1)
        return fail(QStringLiteral("the file ends inside its header"));
    // The seek moves the device only, so m_pos has to be advanced by hand afterwards.
    if (!m_in.seek(m_pos + kReservedBytes))
        return fail(QStringLiteral("cannot skip the reserved block"));
    m_pos += kReservedBytes;
    quint8 count = 0;
    if (!readU8(&count))
        return false;
    // An entry is four floats, so a count of 3 needs 48 bytes.
    if (qint64(count) * kSamplingEntryBytes > left())
        return fail(QStringLiteral("the sampling table claims %1 entries the file does not hold").arg(count));
    for (int i = 0; i < count; ++i) {
        float minHeight = 0.0f;
        float thickness = 0.0f;
        float ignored = 0.0f;
        if (!readF32(&minHeight) || !readF32(&thickness) || !readF32(&ignored) || !readF32(&ignored))
            return false;
        // A NaN key has no place in the map's ordering. The two ignored floats are not checked.
        if (!std::isfinite(minHeight) || !std::isfinite(thickness))
            return fail(QStringLiteral("sampling entry %1 is not a number").arg(i + 1));
        m_sampling.insert(minHeight, thickness);
    }
    return true;
}

// On Layer the record is filled completely; on Error it may hold part of a layer; on End this call
// has not touched it.
TevkSlcReader::Status TevkSlcReader::next(Layer* layer)
{
    for (;;) {
        float height = 0.0f;
        quint32 contours = 0;
        if (!readF32(&height) || !readU32(&contours))
            return Status::Error;
        // Tested before the height and the count, so the end record may carry any height and its
        // marker is not taken for a number of contours.
        if (contours == kEndMarker)
            return Status::End;
        if (contours == 0)
            continue;
        if (!std::isfinite(height)) {
            // Height and count have both been read by now, so the record began 8 bytes back.
            fail(QStringLiteral("a layer height at byte %1 is not a number").arg(m_pos - 8));
            return Status::Error;
        }
        // Each contour takes at least its two counts.
        if (qint64(contours) * 8 > left()) {
            fail(QStringLiteral("a layer claims %1 contours the file does not hold").arg(contours));
            return Status::Error;
        }
        layer->heightMm = height;
        layer->contours.clear();
        layer->contours.reserve(int(contours));
        for (quint32 c = 0; c < contours; ++c) {
            quint32 vertices = 0;
            // Read only to stay in step with the record; the value is not used.
            quint32 gaps = 0;
            if (!readU32(&vertices) || !readU32(&gaps))
                return Status::Error;
            // Widened first: 536870912 vertices times 8 would wrap to 0 in 32 bits and pass the
            // check.
            if (qint64(vertices) * 8 > left()) {
                fail(QStringLiteral("a contour claims %1 vertices the file does not hold").arg(vertices));
                return Status::Error;
            }
            QPolygonF polygon;
            polygon.reserve(int(vertices));
            for (quint32 v = 0; v < vertices; ++v) {
                float x = 0.0f;
                float y = 0.0f;
                if (!readF32(&x) || !readF32(&y))
                    return Status::Error;
                // Written as a negated "<=" because a comparison with NaN is false, so NaN is
                // rejected together with infinities and far values.
                if (!(std::fabs(x) <= maxCoordinateMm) || !(std::fabs(y) <= maxCoordinateMm)) {
                    fail(QStringLiteral("a vertex at byte %1 is not a number or out of reach").arg(m_pos - 8));
                    return Status::Error;
                }
                polygon.append(QPointF(x, y));
            }
            layer->contours.append(polygon);
        }
        return Status::Layer;
    }
}

// With entries 0 -> 0.05 and 1 -> 0.1, height 0.5 finds entry 1 and steps back to 0.05; height 1
// finds the end and steps back to 0.1; height -1 finds the first entry and stays there. For an
// empty table the output is left unwritten.
bool TevkSlcReader::samplingThickness(const QMap<float, float>& table, float heightMm, float* thicknessMm)
{
    if (table.isEmpty())
        return false;
    auto it = table.upperBound(heightMm); // first entry above the height
    if (it != table.begin())
        --it;
    *thicknessMm = it.value();
    return true;
}

// Both outputs are written on failure as well: the count then covers the layers read before the
// fault.
bool TevkSlcReader::readAll(const QByteArray& bytes, int* layerCount, QString* error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TevkSlcReader reader(buffer);
    int count = 0;
    bool ok = reader.readHeader();
    Layer layer;
    while (ok) {
        const Status status = reader.next(&layer);
        if (status == Status::End)
            break;
        if (status == Status::Error)
            ok = false;
        else
            ++count;
    }
    if (layerCount)
        *layerCount = count;
    if (error)
        *error = reader.errorString();
    return ok;
}
