#include "TevkPrinterSimulator.h"

#include <QMutexLocker>

namespace {

quint32 key(quint16 commandClass, quint16 command)
{
    return (quint32(commandClass) << 16) | command;
}

quint32 be32(const QByteArray& bytes, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

// Bit by bit, on purpose: the simulator does not share the program's checksum routine, so that a
// fault in that routine shows as a mismatch.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

} // namespace

quint16 TevkPrinterSimulator::Frame::commandClass() const
{
    return quint16((uchar(bytes.at(12)) << 8) | uchar(bytes.at(13)));
}

quint16 TevkPrinterSimulator::Frame::command() const
{
    return quint16((uchar(bytes.at(14)) << 8) | uchar(bytes.at(15)));
}

void TevkPrinterSimulator::setReply(quint16 commandClass, quint16 command, const QByteArray& payload)
{
    QMutexLocker lock(&m_mutex);
    m_script[key(commandClass, command)] = {payload};
}

void TevkPrinterSimulator::addReply(quint16 commandClass, quint16 command, const QByteArray& payload)
{
    QMutexLocker lock(&m_mutex);
    m_script[key(commandClass, command)].append(payload);
}

void TevkPrinterSimulator::setLogLimit(int bytes)
{
    QMutexLocker lock(&m_mutex);
    m_logLimit = bytes;
}

void TevkPrinterSimulator::setCloseAfter(int frames)
{
    QMutexLocker lock(&m_mutex);
    m_closeAfter = frames;
}

QByteArray TevkPrinterSimulator::answer(const QByteArray& frame)
{
    ++m_count;
    m_payloadBytes += frame.size() - 16;
    Frame logged;
    logged.bytes = m_logLimit >= 0 ? frame.left(m_logLimit) : frame;
    m_frames.append(logged);
    const quint16 cls = quint16((uchar(frame.at(12)) << 8) | uchar(frame.at(13)));
    const quint16 cmd = quint16((uchar(frame.at(14)) << 8) | uchar(frame.at(15)));
    auto it = m_script.find(key(cls, cmd));
    if (it == m_script.end() || it->isEmpty())
        return QByteArray();
    const QByteArray payload = it->size() > 1 ? it->takeFirst() : it->first();
    return buildFrame(cls, cmd, payload);
}

QByteArray TevkPrinterSimulator::feedStream(const QByteArray& bytes, bool* close)
{
    QMutexLocker lock(&m_mutex);
    *close = false;
    m_stream.append(bytes);
    QByteArray out;
    int at = 0;
    while (m_stream.size() - at >= 4) {
        const qint32 length = qint32(be32(m_stream, at));
        if (length < 16 || length > 4096) {
            *close = true;
            break;
        }
        if (m_stream.size() - at < length)
            break;
        out.append(answer(m_stream.mid(at, length)));
        at += length;
        if (m_closeAfter > 0 && m_count >= m_closeAfter) {
            *close = true;
            break;
        }
    }
    m_stream.remove(0, at);
    return out;
}

QList<QByteArray> TevkPrinterSimulator::feedBlock(const QByteArray& block)
{
    QMutexLocker lock(&m_mutex);
    const qint32 length = block.size() >= 4 ? qint32(be32(block, 0)) : 0;
    if (length < 16 || length > block.size())
        return {};
    const QByteArray reply = answer(block.left(length));
    m_frames.last().block = block;
    if (reply.isEmpty())
        return {};
    return {reply + QByteArray(4096 - reply.size(), '\0')};
}

QList<TevkPrinterSimulator::Frame> TevkPrinterSimulator::frames() const
{
    QMutexLocker lock(&m_mutex);
    return m_frames;
}

int TevkPrinterSimulator::frameCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}

qint64 TevkPrinterSimulator::payloadBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_payloadBytes;
}

void TevkPrinterSimulator::clear()
{
    QMutexLocker lock(&m_mutex);
    m_frames.clear();
    m_count = 0;
    m_payloadBytes = 0;
}

QByteArray TevkPrinterSimulator::buildFrame(quint16 commandClass, quint16 command, const QByteArray& payload,
                                            Checksum checksum)
{
    QByteArray out;
    const quint32 length = quint32(16 + payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(length >> shift));
    out.append(QByteArray(4, '\0'));
    out.append(QByteArray::fromHex("00000001"));
    out.append(char(commandClass >> 8)).append(char(commandClass));
    out.append(char(command >> 8)).append(char(command));
    out.append(payload);
    if (checksum != Checksum::Zero) {
        const quint32 sum = crc32(out.mid(6)) ^ (checksum == Checksum::Wrong ? 1u : 0u);
        for (int i = 0; i < 4; ++i)
            out[4 + i] = char(sum >> (24 - 8 * i));
    }
    return out;
}

QByteArray TevkPrinterSimulator::buildBlock(quint16 commandClass, quint16 command, const QByteArray& payload)
{
    QByteArray out = buildFrame(commandClass, command, payload);
    out.append(QByteArray(4096 - out.size(), '\0'));
    return out;
}
