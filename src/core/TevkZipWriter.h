#pragma once

#include <QString>

#include <memory>

class QByteArray;
class QIODevice;
class QuaZip;
class QuaZipFile;

// The one writer of zip archives: image jobs and project files. An archive is good only when
// every entry and the central directory were written in full, so each layer's close is checked
// (deflate and the zip layer both hold bytes back until then) and the first failure is kept.
class TevkZipWriter
{
public:
    // How an entry is deflated; the defaults are zlib's.
    struct Deflate
    {
        int level = -1;       // 0..9, -1 zlib's default
        int windowBits = -15; // negative: a raw stream, as zip entries hold
        int memLevel = 8;
        int strategy = 0;
    };

    // Into a device that the caller opened for writing and closes after close() (to flush and
    // sync it first).
    explicit TevkZipWriter(QIODevice* device);
    // Into a new file at path; an existing file there is replaced.
    explicit TevkZipWriter(const QString& path);
    ~TevkZipWriter();

    TevkZipWriter(const TevkZipWriter&) = delete;
    TevkZipWriter& operator=(const TevkZipWriter&) = delete;

    bool open();

    // One entry at a time: the device its bytes go into, null on failure. An entry dated like
    // datedLike takes that file's modification time, otherwise now.
    QIODevice* beginEntry(const QString& name, const Deflate& deflate, const QString& datedLike = QString());
    bool endEntry();

    // A whole entry read from a file in blocks.
    bool addFile(const QString& name, const QString& path, const Deflate& deflate);
    // A whole entry deflated ahead (a raw deflate stream of size bytes with that CRC-32).
    bool addDeflated(const QString& name, const QString& datedLike, const QByteArray& deflated, quint32 crc,
                     qint64 size, const Deflate& deflate);

    // Closes the open entry, if any, and writes the directory. True when the whole archive was
    // written.
    bool close();

    QString errorString() const { return m_error; }

private:
    bool fail(const QString& error);
    bool ready(const QString& name);

    std::unique_ptr<QuaZip> m_zip;
    std::unique_ptr<QuaZipFile> m_entry;
    QString m_error;
    bool m_failed = false;
};
