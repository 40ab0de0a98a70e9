#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class QuaZip;

// Reads the layer images of an image-job package straight from the archive into memory. The
// archive is opened and its entries indexed once; each layer then costs one seek in the archive,
// one inflate and one decode. Nothing is written anywhere. Entries and pictures above the bounds
// are refused before they are inflated or decoded, and recently decoded layers are kept up to a
// byte budget so that going back and forth over a few layers does not decode them again.
class TevkKcodeLayerReader
{
public:
    enum Status
    {
        Ok,       // the layer's picture, or a null image when the package has no such layer
        NotOpen,  // the package could not be opened as an archive
        BadEntry, // the entry is damaged: short, failing its checksum, or no picture
        TooLarge, // the entry or its picture is above the bounds
    };

    // A 3840 x 2400 layer is about 10 MB as 8-bit grey; a layer picture is a few hundred kB packed.
    static constexpr qint64 MaxEntryBytes = 64ll << 20;
    static constexpr qint64 MaxImagePixels = 16384ll * 16384ll;
    static constexpr qint64 DefaultCacheBytes = 96ll << 20;

    TevkKcodeLayerReader();
    ~TevkKcodeLayerReader();
    TevkKcodeLayerReader(const TevkKcodeLayerReader&) = delete;
    TevkKcodeLayerReader& operator=(const TevkKcodeLayerReader&) = delete;

    // Opens the package and indexes its layer entries ("1.png", "2.png", ...; the "_f" variants
    // and the other files are no layers). False when it is no readable archive.
    bool open(const QString& path);
    bool isOpen() const;
    QString path() const { return m_path; }
    int layerEntryCount() const { return m_entries.size(); }

    // Layer n counted from 1.
    QImage readLayer(int layer, Status* status = nullptr);

    void setCacheLimitBytes(qint64 bytes);
    qint64 cachedBytes() const { return m_cachedBytes; }

private:
    struct Entry
    {
        quint64 directoryOffset = 0; // of the entry's central-directory record
        quint64 fileNumber = 0;
        qint64 size = 0; // inflated, as the directory says
    };
    QImage decode(int layer, Status* status);
    void remember(int layer, const QImage& image);

    std::unique_ptr<QuaZip> m_zip;
    QString m_path;
    QHash<int, Entry> m_entries;
    QHash<int, QImage> m_cache;
    QList<int> m_recent; // most recent last
    qint64 m_cachedBytes = 0;
    qint64 m_cacheLimitBytes = DefaultCacheBytes;
};
