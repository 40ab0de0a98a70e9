#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>

// The frame engine of the fake printer: it logs every frame it receives and answers from a
// script. Thread-safe, so that a test reads the log while the engine runs on another thread.
// It parses frames by itself (not with the program's codec), so that a fault of the codec shows.
class TevkPrinterSimulator
{
public:
    struct Frame
    {
        QByteArray bytes; // the frame as it came: header and payload
        QByteArray block; // USB only: the whole 4096-byte block
        quint16 commandClass() const;
        quint16 command() const;
        QByteArray payload() const { return bytes.mid(16); }
    };

    // Answers to (class, command): each a payload; the reply frame carries the same class and
    // command. One request takes the front answer, the last one stays for later requests.
    void setReply(quint16 commandClass, quint16 command, const QByteArray& payload);
    void addReply(quint16 commandClass, quint16 command, const QByteArray& payload);
    // Keep only the first `bytes` of each logged frame (a long transfer needs no payload copies).
    void setLogLimit(int bytes);
    // After this many frames the connection is closed (TCP); 0 never.
    void setCloseAfter(int frames);

    // A TCP byte stream: the reply bytes to write back. `close` becomes true when the connection
    // must end (a script's close, or a length no frame can have).
    QByteArray feedStream(const QByteArray& bytes, bool* close);
    // One USB block of 4096 bytes: the reply blocks to queue for the bulk IN endpoint.
    QList<QByteArray> feedBlock(const QByteArray& block);

    QList<Frame> frames() const;
    int frameCount() const;
    qint64 payloadBytes() const;
    void clear();

    // What a built frame carries in its checksum field (bytes 4-7).
    enum class Checksum
    {
        Zero,    // no sum, as the printers' replies come
        Genuine, // the frame writer's sum: CRC-32 of bytes 6 .. length - 1 with the field zero
        Wrong,   // that sum with its lowest bit changed
    };

    // A reply frame, its exact length.
    static QByteArray buildFrame(quint16 commandClass, quint16 command, const QByteArray& payload,
                                 Checksum checksum = Checksum::Zero);
    // The same, zero-padded to one 4096-byte block.
    static QByteArray buildBlock(quint16 commandClass, quint16 command, const QByteArray& payload);

private:
    QByteArray answer(const QByteArray& frame); // under the lock

    mutable QMutex m_mutex;
    QList<Frame> m_frames;
    QHash<quint32, QList<QByteArray>> m_script;
    QByteArray m_stream;
    int m_logLimit = -1;
    int m_closeAfter = 0;
    int m_count = 0;
    qint64 m_payloadBytes = 0;
};
