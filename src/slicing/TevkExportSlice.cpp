#include "TevkExportSlice.h"

#include "TevkSliceInfoWriter.h"
#include "TevkZipWriter.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace {
const QString kPreview = QStringLiteral("preview.png");
// Not a "png" suffix, so a half-written preview is never packaged.
const QString kPreviewRequest = QStringLiteral("preview.png.part");
const int kEntryLevel = Z_DEFAULT_COMPRESSION;
// How often a wait looks at the cancel flag.
const unsigned long kCancelPollMs = 50;
const QString kLockFile = QStringLiteral(".tevk-slice.lock");

// "tmp", the 17 digits of the creation time, "-" and QTemporaryDir's six random characters.
const QRegularExpression& workingFolderName()
{
    static const QRegularExpression name(QStringLiteral("^tmp\\d{17}-[A-Za-z0-9]{6}$"));
    return name;
}

// The working folders being removed. A preview is written under the same lock, so a folder is
// either still whole when its picture lands (and the picture goes with it) or marked, and the
// picture is dropped: a file made while the folder is emptied would keep it from going.
struct RemovalGuard
{
    QMutex mutex;
    QSet<QString> going;
};

RemovalGuard& removalGuard()
{
    static RemovalGuard guard;
    return guard;
}

QString guardKey(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Renames `from` over `to`. POSIX rename replaces the old file in one step, so `to` is never
// missing in between; where it cannot replace (Windows), the old file goes first.
bool replaceFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    QFile::remove(to);
    return QFile::rename(from, to);
}

} // namespace

TevkExportSlice::TevkExportSlice() = default;

TevkExportSlice::~TevkExportSlice()
{
    // A job that ends early (failed, cancelled) does not wait for pictures nobody will pack.
    m_stopImages = true;
    for (QThread& thread : m_threads) {
        thread.requestInterruption();
        thread.quit();
        thread.wait();
    }
    // Deleted here, not when their threads end, so that their flags stay readable until now.
    for (TevkImageSave* worker : m_workers)
        delete worker;
    removeWorkingFolder();
}

void TevkExportSlice::removeWorkingFolder()
{
    if (!m_tempDir) {
        m_lock.reset();
        return;
    }
    const QString key = guardKey(m_tempDir->path());
    RemovalGuard& guard = removalGuard();
    {
        QMutexLocker locker(&guard.mutex);
        guard.going.insert(key);
    }
    m_lock.reset();
    m_tempDir.reset();
    QMutexLocker locker(&guard.mutex);
    guard.going.remove(key);
}

QString TevkExportSlice::lockFileName()
{
    return kLockFile;
}

int TevkExportSlice::removeStaleFolders(const QString& folder)
{
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !workingFolderName().match(entry.fileName()).hasMatch())
            continue;
        const QString lockPath = entry.filePath() + QLatin1Char('/') + kLockFile;
        if (!QFileInfo(lockPath).isFile())
            continue; // not made by an exporter, or by one still between making it and locking it
        QLockFile lock(lockPath);
        // Only a lock whose process is gone counts as stale, however old it is: a long slice
        // keeps its folder.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        // Ours now. The folder's own links are removed, not followed.
        if (QDir(entry.filePath()).removeRecursively())
            ++removed;
        else
            qWarning("Could not remove the stale slice folder %s", qPrintable(entry.filePath()));
    }
    return removed;
}

QString TevkExportSlice::prepareExport(const QString& jobPath)
{
    const QString jobFolder = QFileInfo(jobPath).absolutePath();
    removeStaleFolders(jobFolder);
    m_tempDir = std::make_unique<QTemporaryDir>(
        jobFolder + QStringLiteral("/tmp") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QStringLiteral("-XXXXXX"));
    if (!m_tempDir->isValid()) {
        m_tempDir.reset();
        return {};
    }
    m_lock = std::make_unique<QLockFile>(m_tempDir->path() + QLatin1Char('/') + kLockFile);
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        m_tempDir.reset();
        return {};
    }
    return m_tempDir->path();
}

QString TevkExportSlice::folder() const
{
    return m_tempDir ? m_tempDir->path() : QString();
}

QString TevkExportSlice::previewRequestPath()
{
    m_previewExpected = true;
    return folder() + QLatin1Char('/') + kPreviewRequest;
}

TevkExportSlice::PreviewWrite TevkExportSlice::writePreview(const QImage& image, const QString& requestPath)
{
    const QFileInfo request(requestPath);
    const QString folder = request.absolutePath();
    const QString finalPath = folder + QLatin1Char('/') + kPreview;
    // Encoded before the lock: only the file operations wait for, or hold up, a removal.
    QByteArray png;
    {
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return PreviewWrite::Failed;
    }
    RemovalGuard& guard = removalGuard();
    QMutexLocker locker(&guard.mutex);
    if (guard.going.contains(guardKey(folder)) || !QFileInfo(folder).isDir())
        return PreviewWrite::Dropped;
    QFile::remove(requestPath);
    QFile file(requestPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush()) {
        file.close();
        QFile::remove(requestPath);
        return PreviewWrite::Failed;
    }
    file.close();
    return QFile::rename(requestPath, finalPath) ? PreviewWrite::Written : PreviewWrite::Failed;
}

bool TevkExportSlice::saveImages(const QString& folder, const QVector<TevkSliceLayerInfo>& records,
                                 const QVector<QVector<QPolygonF>>& layers, int width, int height,
                                 const StepProgress& progress, const Canceled& canceled)
{
    if (m_started > 0)
        return false; // one set of images per exporter
    const int n = records.size();
    const bool oneThread = n < 11;
    m_nextLayer = 0;
    const auto info = QSharedPointer<const QVector<TevkSliceLayerInfo>>::create(records);
    m_imageCount = n;
    m_imagesDone = 0;
    // Every worker's layer counts, not only the first worker's: the bar follows the whole
    // rendering rather than its lowest fifth. Counted and reported under one lock, so the
    // reports rise and never cross.
    const TevkImageSave::LayerDone layerDone = [this, n, progress] {
        QMutexLocker lock(&m_progressLock);
        const int done = ++m_imagesDone;
        if (progress)
            progress(TevkJobOutput::Step::Images, float(double(done) / double(n)));
    };
    m_expectedImages.clear();
    for (int i = 0; i < n; ++i) {
        if (records[i].flicker)
            m_expectedImages << QString::number(i + 1) + QStringLiteral("_f.png");
        m_expectedImages << QString::number(i + 1) + QStringLiteral(".png");
    }

    const int count = oneThread ? 1 : 5;
    for (int k = 0; k < count; ++k) {
        auto* worker = new TevkImageSave;
        m_workers[size_t(k)] = worker;
        worker->setSendProcess(k == 0);
        worker->setPath(folder);
        worker->setSize(width, height);
        worker->setLayersInfo(info);
        worker->setLayersPolygon(layers);
        worker->setDeflatedStore(&m_deflated);
        worker->setLayerDone(layerDone);
        worker->setSharedQueue(&m_nextLayer);
        worker->setStop([this, canceled] {
            if (!m_stopImages && canceled && canceled())
                m_stopImages = true;
            return m_stopImages.load();
        });
        QThread& thread = m_threads[size_t(k)];
        worker->moveToThread(&thread);
        connect(worker, &TevkImageSave::startgen, worker, &TevkImageSave::startGenImages);
        connect(worker, &TevkImageSave::finishedOneThread, &thread, &QThread::quit, Qt::DirectConnection);
        thread.start(QThread::InheritPriority);
        // Every worker takes the next layer not yet taken, to the last.
        emit worker->startgen(0, n);
    }
    m_started = count;
    return true;
}

bool TevkExportSlice::finishedAllThread() const
{
    int done = 0;
    for (int k = 0; k < m_started; ++k) {
        if (m_threads[size_t(k)].isFinished() || (m_workers[size_t(k)] && m_workers[size_t(k)]->isFinished()))
            ++done;
    }
    return done == m_started;
}

bool TevkExportSlice::waitForImages(const Canceled& canceled)
{
    // Joined, with a look at the cancel before each wait: a worker deep in one large layer does
    // not ask again before that layer is done, the rest are told at once.
    for (int k = 0; k < m_started; ++k) {
        do {
            if (canceled && canceled())
                m_stopImages = true;
        } while (!m_threads[size_t(k)].wait(kCancelPollMs));
    }
    if (canceled && canceled())
        m_stopImages = true;
    return !imagesFailed() && !m_stopImages && m_imagesDone == m_imageCount;
}

bool TevkExportSlice::imagesFailed() const
{
    for (int k = 0; k < m_started; ++k) {
        const TevkImageSave* w = m_workers[size_t(k)];
        if (w && w->hasFailed())
            return true;
    }
    return false;
}

bool TevkExportSlice::saveSliceInfo(const QString& path, const QString& printerType,
                                    const TevkPrinterProperty& property, const QVector<TevkJobSegment>& segments,
                                    const QVector<TevkSliceLayerInfo>& layers, const TevkJobSummary& summary,
                                    float density, float price, const Progress& progress)
{
    if (TevkSliceInfoWriter::saveSliceInfo(path, printerType, property, segments, layers, summary, density, price,
                                           progress))
        return true;
    emit warning(tr("Prompt"), tr("Faile to write file:") + path);
    return false;
}

void TevkExportSlice::recurseAddDir(QDir dir, QStringList& list, const QString& suffix)
{
    QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName().toLower() < b.fileName().toLower(); });
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            recurseAddDir(QDir(entry.filePath()), list, suffix);
        else if (entry.suffix() == suffix)
            list << QDir::toNativeSeparators(entry.filePath());
    }
}

bool TevkExportSlice::packageSlice(const QString& jobPath, const QString& taskXmlPath, const QString& gcodePath,
                                   const QString& folder, const StepProgress& progress, const Canceled& canceled)
{
    using Step = TevkJobOutput::Step;
    const auto report = [&progress](Step step, float fraction) {
        if (progress)
            progress(step, fraction);
    };
    const auto stopped = [&canceled] { return canceled && canceled(); };
    report(Step::Packing, 0.0f);
    const QString partPath = jobPath + QStringLiteral(".part");
    if (!QFileInfo(folder).isDir()) {
        qCritical("slice images is not exist.");
        return false;
    }
    // Every part the job needs must be there; a missing one fails the job instead of shipping it.
    for (const QString& needed : QStringList{taskXmlPath, gcodePath}) {
        if (!QFileInfo(needed).isFile()) {
            qCritical("Missing job part %s", qPrintable(needed));
            return false;
        }
    }
    for (const QString& image : qAsConst(m_expectedImages)) {
        if (!QFileInfo(folder + QLatin1Char('/') + image).isFile()) {
            qCritical("Missing layer image %s", qPrintable(image));
            return false;
        }
    }
    // The wait for the preview is bounded, so its share of the packing is its time against the
    // bound: the bar moves while it waits and the user can stop it.
    const float waitShare = m_previewExpected ? 0.1f : 0.0f;
    if (m_previewExpected) {
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(folder + QLatin1Char('/') + kPreview) && waited.elapsed() < m_previewWaitMs) {
            if (stopped())
                return false;
            QThread::msleep(kCancelPollMs);
            report(Step::Packing, waitShare * float(std::min<qint64>(waited.elapsed(), m_previewWaitMs)) /
                                      float(std::max(1, m_previewWaitMs)));
        }
    }

    QStringList list{taskXmlPath, gcodePath};
    recurseAddDir(QDir(folder), list, QStringLiteral("png"));
    const int total = list.size();
    // Packing follows the bytes: a layer picture can be a hundred times the size of another.
    QVector<qint64> sizes;
    sizes.reserve(total);
    qint64 totalBytes = 0;
    for (const QString& path : qAsConst(list)) {
        sizes << std::max<qint64>(1, QFileInfo(path).size());
        totalBytes += sizes.last();
    }
    report(Step::Packing, waitShare);

    QFile::remove(partPath);
    bool ok = true;
    bool stop = false;
    {
        TevkZipWriter zip(partPath);
        TevkZipWriter::Deflate deflate;
        deflate.level = kEntryLevel;
        ok = zip.open();
        qint64 bytesDone = 0;
        for (int i = 0; i < total && ok; ++i) {
            if (stopped()) {
                stop = true;
                break;
            }
            const QString& path = list[i];
            const QFileInfo info(path);
            bytesDone += sizes[i];
            if (info.isFile()) {
                TevkDeflatedEntry deflated;
                const bool fromStore = m_deflated.take(info.fileName(), &deflated);
                ok = fromStore ? zip.addDeflated(info.fileName(), path, deflated.deflated, deflated.crc, deflated.size,
                                                 deflate)
                               : zip.addFile(info.fileName(), path, deflate);
            }
            report(Step::Packing,
                   waitShare + (1.0f - waitShare) * float(double(bytesDone) / double(std::max<qint64>(1, totalBytes))));
        }
        ok = zip.close() && ok;
        if (!ok)
            qCritical("Could not write the job archive: %s", qPrintable(zip.errorString()));
    }
    // The last look before the job comes into place: from here on the job is whole and stays.
    if (!ok || stop || stopped()) {
        QFile::remove(partPath);
        return false;
    }
    report(Step::Finishing, 0.0f);
    if (!replaceFile(partPath, jobPath)) {
        qCritical("Could not move the job into place: %s", qPrintable(jobPath));
        QFile::remove(partPath);
        return false;
    }

    int k = 0;
    for (const QString& path : qAsConst(list)) {
        if (QFile::exists(path) && !QFile::remove(path))
            qDebug("failed to remove file: %s", qPrintable(path));
        ++k;
        // The folder's removal below is the last share.
        report(Step::Finishing, 0.9f * float(k) / float(total));
    }
    if (m_tempDir && QFileInfo(m_tempDir->path()) == QFileInfo(folder)) {
        removeWorkingFolder(); // with what is left in it
    } else if (QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        QDir().rmdir(folder);
    report(Step::Finishing, 1.0f);
    emit compressFinished(jobPath);
    return true;
}
