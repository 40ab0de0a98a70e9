#pragma once

#include "GeneralTransferFrame.h"

#include <QList>

// Frames to and from bytes, as plain code over byte buffers so that tests and fuzz targets can
// drive it without a socket or a USB device.
namespace TevkFrameCodec {

constexpr int kHeaderSize = 16;
constexpr int kBlockSize = 4096; // one USB transfer; also the largest frame
constexpr int kMaxPayload = kBlockSize - kHeaderSize;

// Writes the frame into `block` (kBlockSize bytes): header, payload, zeros up to the end of the
// block, then the checksum. The checksum is the CRC-32 of bytes 6 .. length - 1 taken while
// bytes 4-7 are zero; it is stored big-endian in bytes 4-7. Returns the frame length, or -1
// (block untouched) when the length is below 16 or above 4096 or a payload is missing.
int encode(const GeneralTransferFrame& frame, unsigned char* block);
// The same for a request whose payload the caller has already put at `block` + 16 (the flags are
// a request's defaults), so that a large payload is not copied once more.
int encodeInPlace(unsigned char* block, quint16 commandClass, quint16 command, qint32 length);

quint32 readBigEndian32(const unsigned char* p);
void writeBigEndian32(unsigned char* p, quint32 value);

// A received frame from its length and the bytes from offset 8 on (`rest` holds at least
// `length` - 8 bytes).
GeneralTransferFrame fromWire(qint32 length, const unsigned char* rest);

// Whether a received frame may be taken as the printer sent it, from its length and the bytes
// from offset 4 on (`fromChecksum` holds at least `length` - 4 bytes): true when its checksum
// field is zero (the frame carries no sum; the printers' replies come so) or holds the sum the
// frame writer takes over the same bytes.
bool checksumHolds(qint32 length, const unsigned char* fromChecksum);

// One whole 4096-byte USB block. False when its length field is below 16 or above 4096: the
// block holds no frame. The payload is the length rounded up to a multiple of four, minus 16.
// The frame's checksum is not looked at: every USB packet carries a CRC of the bus, so a block
// arrives as the printer's firmware wrote it or not at all.
bool parseUsbBlock(const unsigned char* block, GeneralTransferFrame* frame);

// Joins a TCP byte stream into frames. Each frame is its exact length on the wire. A frame whose
// checksum does not hold is dropped: TCP's own 16-bit sum lets damage through that a USB
// transfer's CRC would have stopped, and a frame that was altered on the way must not be decoded
// as the printer's word. The stream stays framed, so the frames after it still count.
class Assembler
{
public:
    enum class Status
    {
        Ok,
        BadLength, // the stream cannot be trusted any more: drop the connection
    };

    // Takes whole frames from the front of `data`. A length prefix is consumed as soon as its
    // four bytes are there; the rest of its frame once all of it is there. `consumed` is the
    // number of bytes taken from `data`; the caller keeps the others for the next call.
    Status consume(const unsigned char* data, qint64 size, qint64* consumed, QList<GeneralTransferFrame>* frames);
    // A frame whose length was read and whose rest has not arrived yet: -1 when none.
    int pendingLength() const { return m_pending; }
    // Frames dropped for their checksum since the assembler was made.
    int droppedFrames() const { return m_dropped; }
    void reset() { m_pending = -1; }

private:
    int m_pending = -1;
    int m_dropped = 0;
};

} // namespace TevkFrameCodec
