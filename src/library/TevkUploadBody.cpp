/*
 * Serves head, file and tail as one run of bytes whose offsets are split into three regions, with
 * the position deciding which region a read copies from. open() must come first, because it
 * measures the file; until then size() counts the file as zero bytes. seek(), atEnd() and
 * readData() all rely on that one measurement.
 */
#include "TevkUploadBody.h"

#include <cstring>

TevkUploadBody::TevkUploadBody(const QByteArray& head, const QString& filePath, const QByteArray& tail, QObject* parent)
    : QIODevice(parent), m_head(head), m_file(filePath), m_tail(tail)
{
}

TevkUploadBody::~TevkUploadBody()
{
    close();
}

bool TevkUploadBody::open(OpenMode mode)
{
    if ((mode & WriteOnly) || !(mode & ReadOnly)) {
        setErrorString(tr("The upload body is read-only."));
        return false;
    }
    if (!m_file.open(QIODevice::ReadOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_fileSize = m_file.size();
    return QIODevice::open(ReadOnly | Unbuffered);
}

void TevkUploadBody::close()
{
    // The guard covers a device that was never opened, which the destructor also sends through
    // here.
    if (isOpen())
        QIODevice::close();
    m_file.close();
}

qint64 TevkUploadBody::size() const
{
    return m_head.size() + m_fileSize + m_tail.size();
}

bool TevkUploadBody::seek(qint64 pos)
{
    if (pos < 0 || pos > size())
        return false;
    return QIODevice::seek(pos);
}

bool TevkUploadBody::atEnd() const
{
    return pos() >= size();
}

// With a head of 100 bytes and a file of 1000, a read of 200 at offset 50 takes 50 bytes from the
// head and then file bytes 0 to 149.
qint64 TevkUploadBody::readData(char* data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 written = 0;
    while (written < maxSize && at < size()) {
        const qint64 want = maxSize - written;
        if (at < m_head.size()) {
            const qint64 n = qMin(want, m_head.size() - at);
            std::memcpy(data + written, m_head.constData() + at, size_t(n));
            written += n;
            at += n;
        } else if (at < m_head.size() + m_fileSize) {
            const qint64 inFile = at - m_head.size();
            const qint64 n = qMin(want, m_fileSize - inFile);
            if (m_file.pos() != inFile && !m_file.seek(inFile))
                return written > 0 ? written : -1;
            const qint64 got = m_file.read(data + written, n);
            if (got <= 0) {
                // The file shrank or failed after the size was announced: the body cannot be whole.
                setErrorString(m_file.errorString());
                // Bytes already copied are handed over first; the next read starts at the failing
                // offset and returns -1.
                return written > 0 ? written : -1;
            }
            written += got;
            at += got;
        } else {
            const qint64 inTail = at - m_head.size() - m_fileSize;
            const qint64 n = qMin(want, m_tail.size() - inTail);
            std::memcpy(data + written, m_tail.constData() + inTail, size_t(n));
            written += n;
            at += n;
        }
    }
    return written;
}

qint64 TevkUploadBody::writeData(const char*, qint64)
{
    return -1;
}
