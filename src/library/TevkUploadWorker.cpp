/*
 * Packs a set of devices into one zip, on the thread the worker lives on, and reports the outcome
 * by signals. compressFromIoDeveice() goes through fixed steps: open the target and the archive,
 * copy each device chunk by chunk, close the archive, commit the file and read its MD5 back. The
 * first step that fails or is cancelled sets stop, and the later steps are skipped. cancel() and
 * stopAll() only set atomic flags, which the copy loop looks at before each chunk.
 */
#include "TevkUploadWorker.h"

#include "TevkProgressHandler.h"
#include "TevkUploadRequest.h"
#include "TevkZipWriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <memory>

namespace {
// Why the packing ended early; the text is shown to the user.
enum class Stop
{
    None,
    Failed,
    Canceled
};
} // namespace

TevkUploadWorker::TevkUploadWorker(QObject* parent) : QObject(parent) {}

void TevkUploadWorker::cancel()
{
    // A flag set while idle would have no use, as the next packing clears it when it starts.
    if (m_running)
        m_cancel = true;
}

// Unlike m_cancel this flag is not reset, so the worker takes no further work afterwards.
void TevkUploadWorker::stopAll()
{
    m_stopped = true;
}

void TevkUploadWorker::compressFromIoDeveice(QMap<QString, QIODevice*> devices, QString zipPath, QByteArray info)
{
    if (m_stopped) {
        emit compressCanceled();
        emit compressFinished(QString(), QByteArray());
        return;
    }
    m_cancel = false;
    m_running = true;
    Stop stop = Stop::None;
    QString reason;
    // Sets the state and its text together, so a Failed stop has a reason to show.
    const auto fail = [&](const QString& why) {
        stop = Stop::Failed;
        reason = why;
    };

    qint64 total = 0;
    // A null device or a negative size counts as zero here; the null device is refused later, when
    // its turn comes.
    for (QIODevice* device : qAsConst(devices))
        total += device ? qMax<qint64>(device->size(), 0) : 0;
    std::unique_ptr<TevkProgressHandler> progress(TevkProgressHandler::create());
    progress->title = tr("Packing: ");

    // The temporary file lives beside the target, so that taking the target's name is one rename
    // on the same file system; no direct-write fallback, which would leave a partial target.
    QSaveFile file(zipPath);
    file.setDirectWriteFallback(false);
    if (zipPath.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        qDebug() << "Could not open zip";
        fail(tr("The package could not be created in %1: %2")
                 .arg(QFileInfo(zipPath).absolutePath(), file.errorString()));
    }
    TevkZipWriter zip(&file);
    if (stop == Stop::None && !zip.open()) {
        qDebug() << "Could not open zip";
        fail(tr("The package could not be created: %1").arg(zip.errorString()));
    }

    qint64 done = 0;
    for (auto it = devices.constBegin(); stop == Stop::None && it != devices.constEnd(); ++it) {
        // Only the file-name part of the key is kept: a key "a/b.png" becomes the entry "b.png".
        const QString entryName = QFileInfo(it.key()).fileName();
        QIODevice* device = it.value();
        if (!device || !device->open(QIODevice::ReadOnly)) {
            qDebug() << "open file is error!";
            fail(tr("%1 could not be read.").arg(entryName));
            break;
        }
        QIODevice* entry = zip.beginEntry(entryName, TevkZipWriter::Deflate());
        if (!entry) {
            qDebug() << "fileInzip open is failed";
            fail(tr("The package could not be written: %1").arg(zip.errorString()));
            device->close();
            break;
        }
        QByteArray chunk(int(ChunkBytes), Qt::Uninitialized);
        for (;;) {
            if (m_cancel || m_stopped) {
                stop = Stop::Canceled;
                break;
            }
            const qint64 got = device->read(chunk.data(), ChunkBytes);
            if (got < 0) {
                fail(tr("%1 could not be read: %2").arg(entryName, device->errorString()));
                break;
            }
            if (got == 0) {
                // An empty read ends the entry only at the device's end: a file that shrank or a
                // device that stalled would otherwise pass for a whole entry.
                if (!device->isSequential() && device->pos() < device->size())
                    fail(tr("%1 could not be read completely.").arg(entryName));
                break;
            }
            if (entry->write(chunk.constData(), got) != got) {
                fail(tr("The package could not be written: %1").arg(entry->errorString()));
                break;
            }
            done += got;
            // The share is taken over all devices together: 64 KiB done of 256 KiB gives 0.25. A
            // total of zero would divide by zero, hence the test.
            if (total > 0)
                progress->update(float(double(done) / double(total)));
        }
        device->close();
        // endEntry() is called after a failed or cancelled copy too, but its own error counts only
        // when nothing went wrong before, so the first reason is kept.
        if (!zip.endEntry() && stop == Stop::None)
            fail(tr("The package could not be written: %1").arg(zip.errorString()));
    }

    // The archive has to be closed before the commit, since the commit gives the file its final
    // name and must find it complete.
    if (stop == Stop::None && !zip.close())
        fail(tr("The package could not be written: %1").arg(zip.errorString()));
    if (stop == Stop::None && !file.commit())
        fail(tr("The package could not be written: %1").arg(file.errorString()));
    QByteArray digest;
    if (stop == Stop::None) {
        QString error;
        digest = TevkUploadRequest::fileMd5(zipPath, &error);
        if (digest.isEmpty()) {
            fail(tr("The package could not be read back: %1").arg(error));
            // The commit has already put the zip in place, so cancelWriting() could no longer take
            // it back; it is removed by name.
            QFile::remove(zipPath);
        }
    }
    if (stop != Stop::None) {
        zip.close();
        file.cancelWriting(); // the temporary file goes with the QSaveFile
    }
    // Both flags are cleared before the signals go out, so a cancel() called from a directly
    // connected slot finds nothing running.
    m_running = false;
    m_cancel = false;

    switch (stop) {
    case Stop::None:
        progress->update(1.0f);
        emit compressDigest(zipPath, digest);
        emit compressFinished(zipPath, info);
        return;
    case Stop::Failed:
        qWarning().noquote() << "Upload package not written:" << reason;
        emit compressFailed(reason);
        break;
    case Stop::Canceled:
        emit compressCanceled();
        break;
    }
    // Reached by the failed and cancelled cases; success has returned above with its own
    // compressFinished().
    emit compressFinished(QString(), QByteArray());
}
