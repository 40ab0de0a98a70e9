#include "TevkPrinterSimulator.h"

#include <QCryptographicHash>
#include <QDateTime>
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

void putBe32(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// A text field of the status report: the bytes, cut to the field, zero-filled behind.
void putText(QByteArray& bytes, int at, int width, const QByteArray& text)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = i < text.size() ? text.at(i) : '\0';
}

// Result bytes of the job commands' replies.
constexpr char kOk = '\x01';
constexpr char kRefused = '\x02';
constexpr char kFailed = '\xFF';

// What a job that carries no summary the simulator can read (an image-job package) is run as.
constexpr int kUnreadJobLayers = 100;
// A printer takes no job larger than its storage; this one keeps the job in memory.
constexpr quint32 kMaxJobBytes = 256u * 1024 * 1024;

// The reply text of the start and cancel commands: the task as one JSON member.
QByteArray taskText(const QString& id)
{
    return QStringLiteral(R"({"id":"%1"})").arg(id).toUtf8();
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
    if (m_msPerLayer > 0 && cls == 0x12) {
        bool handled = false;
        const QByteArray payload = runJobCommand(cmd, frame.mid(16), &handled);
        if (handled)
            return buildFrame(cls, cmd, payload);
    }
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

void TevkPrinterSimulator::setPrintSpeed(int msPerLayer)
{
    QMutexLocker lock(&m_mutex);
    if (!m_clock.isValid())
        m_clock.start();
    m_msPerLayer = qMax(0, msPerLayer);
}

TevkPrinterSimulator::State TevkPrinterSimulator::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

int TevkPrinterSimulator::layerIndex() const
{
    QMutexLocker lock(&m_mutex);
    if (m_state != State::Printing && m_state != State::Paused)
        return -1;
    return int(qMin<qint64>(printedMs() / qMax(1, m_msPerLayer), m_job.layers - 1));
}

int TevkPrinterSimulator::layerCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_state == State::Idle ? 0 : m_job.layers;
}

QString TevkPrinterSimulator::taskId() const
{
    QMutexLocker lock(&m_mutex);
    return m_taskId;
}

int TevkPrinterSimulator::printsFinished() const
{
    QMutexLocker lock(&m_mutex);
    return m_finished;
}

int TevkPrinterSimulator::printsCancelled() const
{
    QMutexLocker lock(&m_mutex);
    return m_cancelled;
}

qint64 TevkPrinterSimulator::printedMs() const
{
    return m_printedBeforeMs + (m_state == State::Printing ? m_clock.elapsed() - m_stateSinceMs : 0);
}

void TevkPrinterSimulator::advance()
{
    const qint64 now = m_clock.elapsed();
    // The plate goes down and the first exposure begins one layer's time after the start, and
    // not before the printer has reported the job as waiting: a client learns the job's figures
    // from that report before the first layer's.
    if (m_state == State::Waiting && m_waitingReported && now - m_stateSinceMs >= m_msPerLayer) {
        m_state = State::Printing;
        m_stateSinceMs = now;
    }
    // The last layer is reported at least once before the printer reports itself idle again,
    // as the printer does while it lifts the finished part; a client polling more slowly than
    // the layers go still sees the print reach its end.
    if (m_state == State::Printing && m_lastLayerReported && printedMs() >= qint64(m_job.layers) * m_msPerLayer) {
        m_state = State::Idle;
        m_stateSinceMs = now;
        ++m_finished;
    }
}

QByteArray TevkPrinterSimulator::statusReport()
{
    auto it = m_script.find(key(0x12, 0x04));
    QByteArray report;
    if (it != m_script.end() && !it->isEmpty()) {
        report = it->size() > 1 ? it->takeFirst() : it->first();
    } else {
        // Idle, firmware 5.4, with the extended block.
        report = QByteArray(264, '\0');
        report[0] = 1;
        report[52] = 4;
        report[54] = 5;
    }
    if (report.size() < 168)
        report.append(QByteArray(168 - report.size(), '\0'));
    if (!m_alias.isEmpty())
        putText(report, 92, 72, QByteArrayLiteral("##name##") + m_alias);
    // Idle, a printer goes on reporting the figures of its last job (stale values that the
    // panel does not show while idle).
    if (m_state == State::Idle && m_job.layers == 0)
        return report;
    report[0] = char(m_state);
    report[1] = report[2] = report[3] = '\0';
    if (m_state == State::Waiting)
        m_waitingReported = true;
    if (m_state == State::Printing || m_state == State::Paused) {
        const int layer = int(qMin<qint64>(printedMs() / qMax(1, m_msPerLayer), m_job.layers - 1));
        // The layer index in bytes 1 and 2, little-endian, byte 3 zero.
        report[1] = char(layer & 0xFF);
        report[2] = char((layer >> 8) & 0xFF);
        if (layer == m_job.layers - 1)
            m_lastLayerReported = true;
    }
    putBe32(report, 16, m_job.seconds);
    putBe32(report, 20, m_job.volumeMm3); // thousandths of a millilitre
    putBe32(report, 24, quint32(m_job.layers));
    putText(report, 56, 31, m_job.name);
    return report;
}

namespace {

// The summary that closes a vector job: print time (s), volume (mm3) and layer count, each a tag,
// filler bytes (three in the second series, one in the first) and a big-endian value.
bool readSummary(const QByteArray& bytes, quint32* seconds, quint32* volumeMm3, int* layers)
{
    for (const int filler : {3, 1}) {
        const int record = 1 + filler + 4;
        const int at = bytes.size() - 3 * record;
        if (at < 0)
            continue;
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            ok = uchar(bytes.at(at + i * record)) == 0x2A + i;
            for (int f = 1; f <= filler && ok; ++f)
                ok = uchar(bytes.at(at + i * record + f)) == 0xFF;
        }
        if (!ok)
            continue;
        *seconds = be32(bytes, at + 1 + filler);
        *volumeMm3 = be32(bytes, at + record + 1 + filler);
        *layers = int(be32(bytes, at + 2 * record + 1 + filler));
        return *layers > 0;
    }
    return false;
}

} // namespace

QByteArray TevkPrinterSimulator::runJobCommand(quint16 command, const QByteArray& payload, bool* handled)
{
    *handled = true;
    advance();
    const qint64 now = m_clock.elapsed();
    switch (command) {
    case 0x04:
        return statusReport();
    case 0x05: { // announcement: size, digest, name
        if (m_state != State::Idle || payload.size() < 22)
            return QByteArray(1, kFailed);
        Job job;
        job.size = be32(payload, 1);
        if (job.size > kMaxJobBytes)
            return QByteArray(1, kFailed);
        job.md5 = payload.mid(5, 16);
        job.name = payload.mid(21);
        job.name.truncate(job.name.indexOf('\0') < 0 ? job.name.size() : job.name.indexOf('\0'));
        job.bytes = QByteArray(int(job.size), '\0');
        m_announced = job;
        return QByteArray(1, kOk);
    }
    case 0x0A: { // one chunk: digest, offset, size, data
        if (payload.size() < 24 || payload.left(16) != m_announced.md5 || m_announced.md5.isEmpty())
            return QByteArray(1, '\0'); // no such file
        const quint32 offset = be32(payload, 16);
        const int length = payload.size() - 24;
        if (quint64(offset) + quint64(length) > m_announced.size)
            return QByteArray(1, kRefused); // beyond the announced size
        m_announced.bytes.replace(int(offset), length, payload.constData() + 24, length);
        m_announced.received += quint32(length);
        return QByteArray(1, kOk);
    }
    case 0x09: { // start the job sent, named by its digest
        if (m_state != State::Idle)
            return kRefused + taskText(QString());
        const bool whole = !m_announced.md5.isEmpty() && payload.left(16) == m_announced.md5 &&
                           m_announced.received >= m_announced.size &&
                           QCryptographicHash::hash(m_announced.bytes, QCryptographicHash::Md5) == m_announced.md5;
        if (!whole)
            return kFailed + taskText(QString());
        m_job = m_announced;
        m_announced = Job();
        if (!readSummary(m_job.bytes, &m_job.seconds, &m_job.volumeMm3, &m_job.layers))
            m_job.layers = kUnreadJobLayers;
        m_job.bytes.clear();
        m_state = State::Waiting;
        m_stateSinceMs = now;
        m_printedBeforeMs = 0;
        m_waitingReported = false;
        m_lastLayerReported = false;
        // Unique across runs too: the print history keeps one row per task.
        m_taskId = QStringLiteral("SIM%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++m_tasks);
        return kOk + taskText(m_taskId);
    }
    case 0x06: // pause
        if (m_state != State::Printing)
            return QByteArray(1, kFailed);
        m_printedBeforeMs = printedMs();
        m_state = State::Paused;
        m_stateSinceMs = now;
        return QByteArray(1, kOk);
    case 0x07: // resume
        if (m_state != State::Paused)
            return QByteArray(1, kFailed);
        m_state = State::Printing;
        m_stateSinceMs = now;
        return QByteArray(1, kOk);
    case 0x08: // cancel
        if (m_state == State::Idle)
            return kFailed + taskText(QString());
        m_state = State::Idle;
        m_stateSinceMs = now;
        ++m_cancelled;
        return kOk + taskText(m_taskId);
    case 0x0D: // slice type of the coming job
        return QByteArray(1, kOk);
    case 0x0E: { // the printer's name: the text and one zero byte
        const int end = payload.indexOf('\0');
        m_alias = payload.left(end < 0 ? payload.size() : end).left(53);
        return QByteArray(1, kOk);
    }
    default:
        *handled = false;
        return QByteArray();
    }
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
