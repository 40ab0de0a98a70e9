/*
 * Builds a zip archive entry by entry on top of QuaZip. The order is open, then the entries,
 * either streamed between beginEntry and endEntry or written whole by addFile and addDeflated,
 * then close. The steps share one failure flag: once it is set, ready refuses further entries, and
 * endEntry and close return false even if their own work succeeds. Bytes streamed by a caller go
 * straight to the entry's device, so the caller checks those writes itself.
 */
#include "TevkZipWriter.h"

#include <QFile>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

TevkZipWriter::TevkZipWriter(QIODevice* device) : m_zip(std::make_unique<QuaZip>(device))
{
    // By default QuaZip closes its device together with the archive, which would leave the caller
    // nothing to flush.
    m_zip->setAutoClose(false);
}

TevkZipWriter::TevkZipWriter(const QString& path) : m_zip(std::make_unique<QuaZip>(path)) {}

TevkZipWriter::~TevkZipWriter()
{
    // The entry works on the archive object, so it has to go first. Errors at this point reach no
    // one; a caller that needs the result calls close before destruction.
    m_entry.reset();
    if (m_zip->isOpen())
        m_zip->close();
}

bool TevkZipWriter::fail(const QString& error)
{
    // Later failures are often consequences of the first, so they do not replace its message.
    if (!m_failed)
        m_error = error;
    m_failed = true;
    return false;
}

bool TevkZipWriter::ready(const QString& name)
{
    if (m_failed)
        return false;
    if (!m_zip->isOpen())
        return fail(QStringLiteral("the archive is not open for %1").arg(name));
    // Entries are written one after the other: a second one now would cut the first short.
    if (m_entry)
        return fail(QStringLiteral("%1 begun while another entry is open").arg(name));
    return true;
}

bool TevkZipWriter::open()
{
    if (!m_zip->open(QuaZip::mdCreate))
        return fail(QStringLiteral("could not create the archive (zip error %1)").arg(m_zip->getZipError()));
    return true;
}

QIODevice* TevkZipWriter::beginEntry(const QString& name, const Deflate& deflate, const QString& datedLike)
{
    if (!ready(name))
        return nullptr;
    const QuaZipNewInfo info = datedLike.isEmpty() ? QuaZipNewInfo(name) : QuaZipNewInfo(name, datedLike);
    // Held locally until it opens, so a failed open leaves m_entry null. The pointer returned
    // below stays owned by the writer and must not be used after endEntry or close.
    auto entry = std::make_unique<QuaZipFile>(m_zip.get());
    if (!entry->open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, deflate.level, false, deflate.windowBits,
                     deflate.memLevel, deflate.strategy)) {
        fail(QStringLiteral("could not open the entry %1").arg(name));
        return nullptr;
    }
    m_entry = std::move(entry);
    return m_entry.get();
}

bool TevkZipWriter::endEntry()
{
    if (!m_entry)
        return fail(QStringLiteral("no entry is open"));
    m_entry->close();
    // Closing flushes the remaining deflated bytes and can itself fail, so the error is read after
    // close and before reset destroys the entry.
    const int error = m_entry->getZipError();
    m_entry.reset();
    if (error != ZIP_OK)
        return fail(QStringLiteral("could not finish an entry (zip error %1)").arg(error));
    return !m_failed;
}

bool TevkZipWriter::addFile(const QString& name, const QString& path, const Deflate& deflate)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("could not read %1").arg(path));
    QIODevice* entry = beginEntry(name, deflate, path);
    if (!entry)
        return false;
    bool written = true;
    while (written && !file.atEnd()) {
        // Blocks of 1 MiB bound the memory used: a 2.5 MiB file takes reads of 1, 1 and 0.5 MiB.
        // An empty file skips the loop and still gets an entry.
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            break;
        written = entry->write(chunk) == chunk.size();
    }
    const bool readOk = file.error() == QFileDevice::NoError && file.atEnd();
    // Runs after a failed copy too, so that no entry stays open.
    const bool closed = endEntry();
    if (!readOk)
        return fail(QStringLiteral("could not read %1").arg(path));
    if (!written)
        return fail(QStringLiteral("could not write the entry %1").arg(name));
    return closed;
}

bool TevkZipWriter::addDeflated(const QString& name, const QString& datedLike, const QByteArray& deflated, quint32 crc,
                                qint64 size, const Deflate& deflate)
{
    if (!ready(name))
        return false;
    QuaZipNewInfo info = datedLike.isEmpty() ? QuaZipNewInfo(name) : QuaZipNewInfo(name, datedLike);
    // Raw mode never sees the plain data, so its size, like the CRC passed to open, must come from
    // the caller.
    info.uncompressedSize = static_cast<ulong>(size);
    QuaZipFile entry(m_zip.get());
    // Raw: the stream goes in as it was deflated (still method 8, the level only marks the entry).
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, deflate.level, true))
        return fail(QStringLiteral("could not open the entry %1").arg(name));
    const bool written = entry.write(deflated) == deflated.size();
    entry.close();
    if (!written || entry.getZipError() != ZIP_OK)
        return fail(QStringLiteral("could not write the entry %1").arg(name));
    return true;
}

bool TevkZipWriter::close()
{
    // The result can be dropped because a failure is already recorded in m_failed.
    if (m_entry)
        endEntry();
    if (m_zip->isOpen()) {
        m_zip->close();
        if (m_zip->getZipError() != ZIP_OK)
            fail(QStringLiteral("could not write the archive's directory (zip error %1)").arg(m_zip->getZipError()));
    }
    return !m_failed;
}
