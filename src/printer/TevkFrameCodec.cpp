/*
 * Turns frames into 4096-byte blocks and received bytes back into frames. Both encoders share the
 * header and checksum steps, and both receiving paths build their frames with fromWire. The USB
 * path takes one block at a time and keeps no state, while the Assembler remembers between calls a
 * length it has read whose frame is still incomplete.
 */
#include "TevkFrameCodec.h"

#include "TevkCrc32.h"

#include <cstring>

namespace TevkFrameCodec {

namespace {

// A wire length with its top bit set turns negative as qint32 and fails here too.
bool lengthFits(qint64 length)
{
    return length >= kHeaderSize && length <= kBlockSize;
}

} // namespace

quint32 readBigEndian32(const unsigned char* p)
{
    // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void writeBigEndian32(unsigned char* p, quint32 value)
{
    p[0] = uchar(value >> 24);
    p[1] = uchar(value >> 16);
    p[2] = uchar(value >> 8);
    p[3] = uchar(value);
}

namespace {

void writeHeader(unsigned char* block, qint32 length, const quint8* flags, quint16 commandClass, quint16 command)
{
    writeBigEndian32(block, quint32(length));
    std::memset(block + 4, 0, 4); // the checksum is taken with these bytes zero
    std::memcpy(block + 8, flags, 4);
    block[12] = uchar(commandClass >> 8);
    block[13] = uchar(commandClass);
    block[14] = uchar(command >> 8);
    block[15] = uchar(command);
}

void padAndSum(unsigned char* block, qint32 length)
{
    std::memset(block + length, 0, size_t(kBlockSize - length));
    // Starts at byte 6, so the two zero bytes 6 and 7 of the checksum field count. For length 20
    // the sum covers 14 bytes, 6 to 19; the padding stays outside it.
    writeBigEndian32(block + 4, TevkCrc32::of(block + 6, size_t(length - 6)));
}

} // namespace

int encode(const GeneralTransferFrame& frame, unsigned char* block)
{
    const qint32 length = frame.length;
    // Checked before the first write, which is what leaves the block untouched on failure.
    if (!lengthFits(length) || (length > kHeaderSize && !frame.payload))
        return -1;
    writeHeader(block, length, frame.flags, frame.commandClass, frame.command);
    if (length > kHeaderSize)
        std::memcpy(block + kHeaderSize, frame.payload, size_t(length - kHeaderSize));
    padAndSum(block, length);
    return length;
}

int encodeInPlace(unsigned char* block, quint16 commandClass, quint16 command, qint32 length)
{
    if (!lengthFits(length))
        return -1;
    const GeneralTransferFrame defaults;
    writeHeader(block, length, defaults.flags, commandClass, command);
    padAndSum(block, length);
    return length;
}

bool checksumHolds(qint32 length, const unsigned char* fromChecksum)
{
    const quint32 carried = readBigEndian32(fromChecksum);
    if (carried == 0)
        return true;
    if (!lengthFits(length))
        return false;
    // The writer's coverage: bytes 6 .. length - 1 with the field zero, so its last two bytes
    // enter the sum as zeros.
    static const unsigned char zeros[2] = {0, 0};
    // For length 20: two zeros, then the 12 bytes from offset 8 on, the same 14 bytes that
    // padAndSum covers.
    const quint32 sum = TevkCrc32::extend(TevkCrc32::of(zeros, 2), fromChecksum + 4, size_t(length - 8));
    return sum == carried;
}

GeneralTransferFrame fromWire(qint32 length, const unsigned char* rest)
{
    GeneralTransferFrame frame;
    frame.length = length;
    std::memcpy(frame.flags, rest, 4);
    frame.commandClass = quint16((rest[4] << 8) | rest[5]);
    frame.command = quint16((rest[6] << 8) | rest[7]);
    const int payload = length - kHeaderSize;
    frame.payloadBuffer = QByteArray(reinterpret_cast<const char*>(rest + 8), payload);
    // Points into the frame's own buffer. constData does not detach, so the pointer stays good for
    // copies that share the buffer.
    frame.payload = reinterpret_cast<unsigned char*>(const_cast<char*>(frame.payloadBuffer.constData()));
    return frame;
}

bool parseUsbBlock(const unsigned char* block, GeneralTransferFrame* frame)
{
    const qint32 length = qint32(readBigEndian32(block));
    if (!lengthFits(length))
        return false;
    // The printer pads its frames to whole words; the padding travels with the payload.
    const int padded = (length + 3) & ~3;
    *frame = fromWire(length, block + 8);
    // Length 21 is padded to 24, giving 8 payload bytes here while payloadLength() still says 5.
    // As 4096 is a multiple of four, the padding never runs past the block.
    const int payload = padded - kHeaderSize;
    frame->payloadBuffer = QByteArray(reinterpret_cast<const char*>(block + kHeaderSize), payload);
    // Has to be set again: the buffer fromWire pointed at was just replaced.
    frame->payload = reinterpret_cast<unsigned char*>(const_cast<char*>(frame->payloadBuffer.constData()));
    return true;
}

Assembler::Status Assembler::consume(const unsigned char* data, qint64 size, qint64* consumed,
                                     QList<GeneralTransferFrame>* frames)
{
    qint64 at = 0;
    *consumed = 0;
    for (;;) {
        if (m_pending < 0) {
            if (size - at < 4)
                break;
            const qint32 length = qint32(readBigEndian32(data + at));
            if (!lengthFits(length)) {
                *consumed = at;
                // The bad prefix is left unconsumed. Frames completed earlier in this call are
                // already in the list.
                return Status::BadLength;
            }
            m_pending = length;
            at += 4;
        }
        // The prefix is already taken, so a frame of 20 waits for 16 more bytes. Until then
        // m_pending keeps the length for the next call.
        if (size - at < m_pending - 4)
            break;
        if (checksumHolds(m_pending, data + at))
            frames->append(fromWire(m_pending, data + at + 4));
        else
            ++m_dropped;
        at += m_pending - 4;
        m_pending = -1;
    }
    *consumed = at;
    return Status::Ok;
}

} // namespace TevkFrameCodec
