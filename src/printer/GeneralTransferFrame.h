#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QtGlobal>

// One printer frame in memory: a 16-byte header (length, checksum, four flag bytes, class,
// command; big-endian on the wire) and its payload.
//
// Requests: the builder allocates `payload` with TevkPayload::allocate and the frame writer
// releases it after sending, whatever the outcome.
// Received frames: the channel keeps the bytes in `payloadBuffer` and points `payload` at them.
// Copies share the buffer, so the bytes live exactly as long as the last copy of the record,
// also when a frame reaches no decoder at all.
struct GeneralTransferFrame
{
    qint32 length = 0; // 16 header bytes + payload bytes
    quint8 flags[4] = {0, 0, 0, 1};
    quint16 commandClass = 0;
    quint16 command = 0;
    unsigned char* payload = nullptr;
    qint32 payloadSize = 0; // requests set 0; not read anywhere
    QByteArray payloadBuffer;

    // Bytes that may be read from `payload`.
    int payloadLength() const { return length > 16 ? length - 16 : 0; }
};

Q_DECLARE_METATYPE(GeneralTransferFrame)
