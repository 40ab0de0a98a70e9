#pragma once

#include "TevkImageSave.h"
#include "TevkJobOutput.h"
#include "TevkJobRecords.h"

#include <QDir>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QLockFile;
class QTemporaryDir;
class TevkPrinterProperty;

// Assembles the image job package (".kcode"): a temporary folder inside the job's folder is
// filled with the layer images (rendered on up to five threads), the command file and the job
// description, then packed into a zip written to the job path + ".part" and renamed into place
// only when every part succeeded. The temporary folder is removed when the exporter goes.
//
// A slice that was killed cannot remove its folder; the next export into the same folder does.
// Each working folder holds a lock file for as long as its exporter lives, so a folder counts as
// a stale one of ours only when its name is of our pattern and its lock is held by no running
// process (removeStaleFolders); a folder of a running slice, or anything else, is left alone.
//
// Calling order of one job, on the job's thread:
//   prepareExport, (preview request with previewRequestPath), command file into the folder,
//   saveImages, waitForImages, saveSliceInfo, packageSlice.
class TevkExportSlice : public QObject
{
    Q_OBJECT
public:
    using Progress = std::function<void(float)>;
    // The step under way and the fraction of that step done, 0..1, rising.
    using StepProgress = std::function<void(TevkJobOutput::Step step, float stepFraction)>;
    using Canceled = TevkJobOutput::Canceled;

    TevkExportSlice();
    ~TevkExportSlice() override;

    // Makes the temporary folder next to the job file, after removing the stale ones there; empty
    // when it cannot be made.
    QString prepareExport(const QString& jobPath);
    QString folder() const;
    // Removes the working folders in `folder` that an exporter made and whose process is gone;
    // returns how many.
    static int removeStaleFolders(const QString& folder);
    // The lock file inside each working folder.
    static QString lockFileName();

    // Where the 3D view is asked to write the preview picture; see writePreview. Marks the
    // preview as expected, so that packaging waits for it a bounded time.
    QString previewRequestPath();
    enum class PreviewWrite
    {
        Written,
        Dropped, // the request's folder is gone or going: its job ended without the picture
        Failed
    };
    // Writes `image` as the preview of `requestPath` under another name and renames it into
    // place, so packaging never picks up half a picture. A picture that comes late (the packer
    // stopped waiting, the job ended) is dropped without touching the folder, even while the
    // exporter removes it: the folder is never left behind nor made anew.
    static PreviewWrite writePreview(const QImage& image, const QString& requestPath);
    void setPreviewWaitMs(int ms) { m_previewWaitMs = ms; }

    // Starts rendering; `layers` (screen pixels) must have one entry per record. `progress` hears
    // of every layer written by any worker, on that worker's thread, one call at a time. Each
    // worker asks `canceled` before each layer, on its own thread, and leaves the rest of its
    // layers once it is true.
    bool saveImages(const QString& folder, const QVector<TevkSliceLayerInfo>& records,
                    const QVector<QVector<QPolygonF>>& layers, int width, int height, const StepProgress& progress = {},
                    const Canceled& canceled = {});
    bool finishedAllThread() const;
    // Waits until every worker is done; `canceled` stops them as in saveImages. False when an
    // image could not be written or the rendering was stopped.
    bool waitForImages(const Canceled& canceled = {});
    bool imagesFailed() const;
    int workerCount() const { return m_started; }
    // Layers rendered so far by all workers.
    int imagesDone() const { return m_imagesDone.load(); }

    // The job description; on failure also emits warning() (for the GUI thread to show).
    bool saveSliceInfo(const QString& path, const QString& printerType, const TevkPrinterProperty& property,
                       const QVector<TevkJobSegment>& segments, const QVector<TevkSliceLayerInfo>& layers,
                       const TevkJobSummary& summary, float density, float price, const Progress& progress = {});

    // Packs task.xml, lcd.gcode and every "png" under `folder` into `jobPath`. Fails, leaving no
    // job file and no ".part", when the archive cannot be written, a part is missing (each layer
    // image rendered by saveImages included), any write fails or `canceled` says so before the
    // archive is in place. Reports the packing by bytes and the clean-up by files.
    bool packageSlice(const QString& jobPath, const QString& taskXmlPath, const QString& gcodePath,
                      const QString& folder, const StepProgress& progress = {}, const Canceled& canceled = {});

    // Files with the (case-sensitive) suffix under `dir`, recursively, in lower-cased name
    // order; links are not followed.
    static void recurseAddDir(QDir dir, QStringList& list, const QString& suffix);

signals:
    void warning(const QString& title, const QString& text);
    void compressFinished(const QString& jobPath);

private:
    // Removes the working folder; no preview is written into it from the moment this starts.
    void removeWorkingFolder();

    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<QLockFile> m_lock; // in m_tempDir; released before the folder is removed
    std::array<QThread, 5> m_threads;
    std::array<TevkImageSave*, 5> m_workers{};
    int m_started = 0;
    int m_imageCount = 0;            // layers given to the workers
    std::atomic_int m_imagesDone{0}; // of them, rendered
    std::atomic_int m_nextLayer{0};  // the next layer a worker takes
    std::atomic_bool m_stopImages{false};
    QMutex m_progressLock; // the workers' reports, one at a time
    QStringList m_expectedImages;
    TevkDeflatedStore m_deflated;
    bool m_previewExpected = false;
    int m_previewWaitMs = 5000;
};
