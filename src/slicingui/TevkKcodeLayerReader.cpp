#include "TevkKcodeLayerReader.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <unzip.h>

TevkKcodeLayerReader::TevkKcodeLayerReader() = default;

TevkKcodeLayerReader::~TevkKcodeLayerReader()
{
    if (m_zip)
        m_zip->close();
}

bool TevkKcodeLayerReader::isOpen() const
{
    return m_zip && m_zip->isOpen();
}

bool TevkKcodeLayerReader::open(const QString& path)
{
    m_entries.clear();
    m_cache.clear();
    m_recent.clear();
    m_cachedBytes = 0;
    m_path = path;
    m_zip = std::make_unique<QuaZip>(path);
    if (!m_zip->open(QuaZip::mdUnzip)) {
        m_zip.reset();
        return false;
    }
    // Only plain layer numbers: "3.png", never "3_f.png", "03.png" or "preview.png".
    static const QRegularExpression layerName(QStringLiteral("^([1-9][0-9]{0,8})\\.png$"));
    for (bool more = m_zip->goToFirstFile(); more; more = m_zip->goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!m_zip->getCurrentFileInfo(&info))
            continue;
        const QRegularExpressionMatch match = layerName.match(info.name);
        if (!match.hasMatch())
            continue;
        const int layer = match.captured(1).toInt();
        if (m_entries.contains(layer))
            continue; // the first entry of a name is the layer, as a walk in archive order finds it
        unz64_file_pos position;
        if (unzGetFilePos64(m_zip->getUnzFile(), &position) != UNZ_OK)
            continue;
        Entry entry;
        entry.directoryOffset = position.pos_in_zip_directory;
        entry.fileNumber = position.num_of_file;
        entry.size = qint64(info.uncompressedSize);
        m_entries.insert(layer, entry);
    }
    if (m_zip->getZipError() != UNZ_OK && m_zip->getZipError() != UNZ_END_OF_LIST_OF_FILE) {
        m_entries.clear();
        m_zip->close();
        m_zip.reset();
        return false;
    }
    // QuaZipFile opens "the current file" only while the archive believes it has one; the seeks
    // below go around QuaZip, so it is given one here.
    m_zip->goToFirstFile();
    return true;
}

void TevkKcodeLayerReader::setCacheLimitBytes(qint64 bytes)
{
    m_cacheLimitBytes = qMax<qint64>(0, bytes);
    remember(0, QImage());
}

QImage TevkKcodeLayerReader::readLayer(int layer, Status* status)
{
    if (status)
        *status = Ok;
    if (!isOpen()) {
        if (status)
            *status = NotOpen;
        return QImage();
    }
    const auto cached = m_cache.constFind(layer);
    if (cached != m_cache.constEnd()) {
        m_recent.removeOne(layer);
        m_recent.append(layer);
        return cached.value();
    }
    Status result = Ok;
    const QImage image = decode(layer, &result);
    if (status)
        *status = result;
    if (result == Ok && !image.isNull())
        remember(layer, image);
    return image;
}

QImage TevkKcodeLayerReader::decode(int layer, Status* status)
{
    const auto found = m_entries.constFind(layer);
    if (found == m_entries.constEnd())
        return QImage();
    const Entry& entry = found.value();
    if (entry.size > MaxEntryBytes) {
        *status = TooLarge;
        return QImage();
    }
    unz64_file_pos position;
    position.pos_in_zip_directory = entry.directoryOffset;
    position.num_of_file = entry.fileNumber;
    if (unzGoToFilePos64(m_zip->getUnzFile(), &position) != UNZ_OK) {
        *status = BadEntry;
        return QImage();
    }
    QuaZipFile file(m_zip.get());
    if (!file.open(QIODevice::ReadOnly)) {
        *status = BadEntry;
        return QImage();
    }
    // One byte more than the directory promises: an entry that inflates to more is damaged.
    const QByteArray bytes = file.read(entry.size + 1);
    file.close();
    // close() checks the CRC of an entry read to its end.
    if (bytes.size() != entry.size || file.getZipError() != UNZ_OK) {
        *status = BadEntry;
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid()) {
        *status = BadEntry;
        return QImage();
    }
    if (qint64(size.width()) * size.height() > MaxImagePixels) {
        *status = TooLarge;
        return QImage();
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        *status = BadEntry;
        return QImage();
    }
    return image;
}

void TevkKcodeLayerReader::remember(int layer, const QImage& image)
{
    if (!image.isNull()) {
        m_cache.insert(layer, image);
        m_recent.append(layer);
        m_cachedBytes += image.sizeInBytes();
    }
    // The newest stays even above the budget: it is the one on screen, shared with the view.
    while (m_cachedBytes > m_cacheLimitBytes && m_recent.size() > (image.isNull() ? 0 : 1)) {
        const int oldest = m_recent.takeFirst();
        m_cachedBytes -= m_cache.take(oldest).sizeInBytes();
    }
}
