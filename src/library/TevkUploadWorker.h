#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>

class QIODevice;

// Writes the upload's zip on a thread of its own: one deflated entry per device, named by the
// file-name part of its key, in key order. The archive is written under a temporary name beside
// its target and takes the target's name only once every entry and the directory are on disk, so
// the target is either a whole archive or absent: a failed read, a short write, a zip error or a
// cancel removes the partial file. Each request ends with exactly one compressFinished(): the zip
// path and the unchanged info on success, empty texts otherwise (compressFailed() or
// compressCanceled() said why just before).
class TevkUploadWorker : public QObject
{
    Q_OBJECT
public:
    // Bytes copied per read; a large job is never held whole in memory.
    static constexpr qint64 ChunkBytes = 64 * 1024;

    explicit TevkUploadWorker(QObject* parent = nullptr);

    // Callable from any thread: the packing under way stops at its next chunk. A cancel while no
    // packing runs reaches nothing.
    void cancel();
    // Callable from any thread, for the owner's end: the packing under way stops, and every
    // request still queued ends as cancelled without touching a file.
    void stopAll();

public slots:
    void compressFromIoDeveice(QMap<QString, QIODevice*> devices, QString zipPath, QByteArray info);

signals:
    void compressFinished(QString zipPath, QByteArray info);
    // Just before a successful compressFinished(): the zip's MD5 (lower-case hex), read back on
    // this thread so that the sender need not read the whole zip on the GUI thread.
    void compressDigest(QString zipPath, QByteArray md5Hex);
    void compressFailed(QString reason);
    void compressCanceled();

private:
    std::atomic_bool m_running{false};
    std::atomic_bool m_cancel{false};
    std::atomic_bool m_stopped{false};
};
