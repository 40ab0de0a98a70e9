#include "TevkInflateGuard.h"

#include <algorithm>

namespace {
constexpr qint64 kScratchBytes = 64 * 1024;

inline bool isXmlSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}
} // namespace

qint64 TevkInflateGuard::allowanceFor(qint64 packedBytes)
{
    const qint64 packed = std::max<qint64>(packedBytes, 0);
    // packed * kMaxRatio cannot overflow before it passes kMaxBytes.
    const qint64 byRatio = packed > kMaxBytes / kMaxRatio ? kMaxBytes : packed * kMaxRatio;
    return std::min(kMaxBytes, std::max(kMinAllowance, byRatio));
}

TevkInflateGuard::TevkInflateGuard(QIODevice* source, qint64 maxBytes)
    : m_source(source), m_maxBytes(maxBytes), m_scratch(new char[kScratchBytes]), m_scratchSize(kScratchBytes)
{
    // Unbuffered: what the reader above is handed is exactly what has been inflated and counted.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TevkInflateGuard::~TevkInflateGuard() = default;

bool TevkInflateGuard::atEnd() const
{
    return m_exceeded || m_sourceEnded || m_source->atEnd();
}

qint64 TevkInflateGuard::bytesAvailable() const
{
    if (m_exceeded || m_sourceEnded)
        return QIODevice::bytesAvailable();
    return QIODevice::bytesAvailable() + m_source->bytesAvailable();
}

qint64 TevkInflateGuard::readData(char* data, qint64 maxSize)
{
    if (m_exceeded)
        return -1;
    qint64 written = 0;
    // A block of nothing but white space gives the reader nothing: read on until something is
    // handed on or the entry ends, since a read of 0 bytes would look like the end.
    while (written == 0 && !m_sourceEnded) {
        const qint64 want = std::min(maxSize, m_scratchSize);
        const qint64 got = m_source->read(m_scratch.get(), want);
        if (got <= 0) {
            m_sourceEnded = true;
            break;
        }
        m_inflated += got;
        if (m_inflated > m_maxBytes) {
            m_exceeded = true;
            setErrorString(QStringLiteral("the entry expands beyond %1 bytes").arg(m_maxBytes));
            return -1;
        }
        for (qint64 i = 0; i < got; ++i) {
            const char c = m_scratch[std::size_t(i)];
            if (isXmlSpace(c)) {
                if (m_inSpace)
                    continue;
                m_inSpace = true;
            } else {
                m_inSpace = false;
            }
            data[written++] = c;
        }
    }
    return written;
}

qint64 TevkInflateGuard::writeData(const char*, qint64)
{
    return -1;
}
