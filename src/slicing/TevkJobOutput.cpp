#include "TevkJobOutput.h"

#include "TevkCommandFileWriter.h"
#include "TevkExportSlice.h"
#include "TevkLayerImage.h"
#include "TevkVectorJobWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

namespace {
// Each step's share of the export, measured on plates of several models at 0.05 mm (see the
// progress benchmark): the pictures take most of the time, packing copies their deflated bytes,
// the clean-up removes a file per picture.
struct StepShare
{
    float from;
    float to;
};

StepShare shareOf(TevkJobOutput::Step step)
{
    switch (step) {
    case TevkJobOutput::Step::Images:
        return {0.0f, 0.80f};
    case TevkJobOutput::Step::Description:
        return {0.80f, 0.81f};
    case TevkJobOutput::Step::Packing:
        return {0.81f, 0.96f};
    case TevkJobOutput::Step::Finishing:
        break;
    }
    return {0.96f, 1.0f};
}
} // namespace

bool TevkJobOutput::writeImageJob(const Job& job, QString* error, const std::function<void(QString)>& requestPreview,
                                  const Progress& progress, StageTimes* times, const Canceled& canceled)
{
    StageTimes spent;
    QElapsedTimer clock;
    clock.start();
    // Whatever happens below, the caller sees the time of each part that ran.
    struct Report
    {
        StageTimes* out;
        const StageTimes& spent;
        ~Report()
        {
            if (out)
                *out = spent;
        }
    } report{times, spent};
    const auto lap = [&clock]() {
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        return ms;
    };
    // A step's own fraction to the whole export's.
    const TevkExportSlice::StepProgress stepProgress = [&progress](Step step, float stepFraction) {
        if (!progress)
            return;
        const StepShare share = shareOf(step);
        progress(step, share.from + (share.to - share.from) * std::min(1.0f, std::max(0.0f, stepFraction)));
    };
    const auto stopped = [&canceled] { return canceled && canceled(); };
    const auto fail = [error](const QString& text) {
        setError(error, text);
        return false;
    };

    if (job.outlinesMm.size() != job.layers.size())
        return fail(QStringLiteral("one outline list per layer expected"));
    stepProgress(Step::Images, 0.0f);
    TevkExportSlice exporter;
    const QString folder = exporter.prepareExport(job.jobPath);
    if (folder.isEmpty())
        return fail(QStringLiteral("Failed to create folder: %1").arg(job.jobPath));
    if (requestPreview)
        requestPreview(exporter.previewRequestPath());

    TevkCommandFileWriter commands;
    if (!commands.open(folder + QStringLiteral("/lcd.gcode")))
        return fail(QStringLiteral("Faile to write file: lcd.gcode (%1)").arg(commands.errorString()));
    const TevkPrinterProperty& p = job.property;
    QVector<QVector<QPolygonF>> screen;
    screen.reserve(job.layers.size());
    for (int i = 0; i < job.layers.size(); ++i) {
        const TevkSliceLayerInfo& info = job.layers[i];
        screen << TevkLayerImage::toScreen(job.outlinesMm[i], p.resolutionX(), p.resolutionY(), p.pixelSize(),
                                           info.offsetX, info.offsetY);
    }
    if (stopped())
        return fail(QStringLiteral("canceled"));
    // The image threads start first and the command file is written meanwhile: each of its lines
    // is one RSA operation (some tens of microseconds), and this thread would only wait otherwise.
    // From here until the images are done, the image threads report; this thread only looks at
    // the cancel.
    exporter.saveImages(folder, job.layers, screen, p.resolutionX(), p.resolutionY(), stepProgress, canceled);
    QElapsedTimer commandClock;
    commandClock.start();
    bool commandsStopped = false;
    for (int i = 0; i < job.layers.size(); ++i) {
        if (stopped()) {
            commandsStopped = true;
            break;
        }
        const TevkSliceLayerInfo& info = job.layers[i];
        TevkCommandLayer c;
        c.layerNr = i + 1;
        c.thicknessMm = info.thickness;
        c.exposureS = info.exposure;
        c.cooldownS = int(info.cooldown);
        c.liftSpeed = info.liftSpeed;
        c.liftHeightMm = info.liftHeight;
        c.ledPower = info.ledPower;
        c.sliceZMm = job.startHeightMm + info.z;
        c.flicker = info.flicker;
        c.flickerRatio = info.flickerRatio;
        if (!commands.writeLayer(c))
            break;
    }
    spent.commandsMs = double(commandClock.nsecsElapsed()) / 1e6;
    // A stop met while writing the commands reaches the image threads through the wait's own look.
    const bool images = exporter.waitForImages(commandsStopped ? Canceled([] { return true; }) : canceled);
    spent.imagesMs = lap();
    if (commandsStopped || stopped())
        return fail(QStringLiteral("canceled"));
    const bool commandsOk = commands.finish();
    spent.commandsMs += lap();
    if (!commandsOk)
        return fail(QStringLiteral("command file: %1").arg(commands.errorString()));
    if (!images)
        return fail(QStringLiteral("a layer image could not be written"));
    stepProgress(Step::Description, 0.0f);
    if (!exporter.saveSliceInfo(folder + QStringLiteral("/task.xml"), job.printerType, p, job.segments, job.layers,
                                job.summary, 1.1f, 0.0f)) {
        spent.descriptionMs = lap();
        return fail(QStringLiteral("Faile to write file: task.xml"));
    }
    stepProgress(Step::Description, 1.0f);
    spent.descriptionMs = lap();
    if (stopped())
        return fail(QStringLiteral("canceled"));
    const bool packaged = exporter.packageSlice(job.jobPath, folder + QStringLiteral("/task.xml"),
                                                folder + QStringLiteral("/lcd.gcode"), folder, stepProgress, canceled);
    spent.packageMs = lap();
    if (!packaged)
        return fail(stopped() ? QStringLiteral("canceled") : QStringLiteral("packaging failed"));
    return true;
}

bool TevkJobOutput::writeVectorJob(const Job& job, bool seriesOne, const std::function<int(double)>& thicknessUnits,
                                   QVector<TevkSliceLayerInfo>* layersWithOffsets, QStringList* warnings,
                                   QString* error, StageTimes* times, const Canceled& canceled)
{
    QElapsedTimer clock;
    clock.start();
    struct Report
    {
        StageTimes* out;
        const QElapsedTimer& clock;
        ~Report()
        {
            if (out)
                *out = StageTimes{0.0, 0.0, 0.0, 0.0, double(clock.nsecsElapsed()) / 1e6};
        }
    } report{times, clock};

    if (job.outlinesMm.size() != job.layers.size()) {
        setError(error, QStringLiteral("one outline list per layer expected"));
        return false;
    }
    QSaveFile file(job.jobPath); // nothing appears at the job path unless the whole file was written
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("Faile to write file: %1").arg(job.jobPath));
        return false;
    }
    const TevkPrinterProperty& p = job.property;
    TevkVectorJobWriter writer(file, seriesOne ? TevkVectorJobWriter::Series::One : TevkVectorJobWriter::Series::Two,
                               p.resolutionX(), p.resolutionY(), p.pixelSize(), thicknessUnits);
    if (!seriesOne)
        writer.writeVersion(2.0f);
    QVector<TevkSliceLayerInfo> layers = job.layers;
    const int count = layers.size();

    // A layer's polygons depend on that layer alone, and making them simple on the grid is most of
    // the work: helper threads make them ahead of the writing, a bounded number of layers ahead so
    // that a large job is not held whole in memory, and this thread writes them in order.
    // The helpers read the job alone (const, so no shared list detaches under them).
    const auto polygonsOf = [&job, &writer](int i) {
        const TevkSliceLayerInfo& layer = job.layers[i];
        // Most ranges keep the plate's scale: their outlines go as they are, not copied.
        if (layer.offsetX == 1.0f && layer.offsetY == 1.0f)
            return writer.polygonList(job.outlinesMm[i], layer.sliceScale);
        // The range's offset factors scale about the plate centre.
        const QTransform offset = QTransform::fromScale(layer.offsetX, layer.offsetY);
        QVector<QPolygonF> outlines;
        outlines.reserve(job.outlinesMm[i].size());
        for (const QPolygonF& polygon : job.outlinesMm[i])
            outlines << offset.map(polygon);
        return writer.polygonList(outlines, layer.sliceScale);
    };
    constexpr int kAhead = 256;
    std::vector<QByteArray> made(std::size_t(std::min(count, kAhead)));
    std::vector<char> ready(made.size(), 0);
    std::mutex lock;
    std::condition_variable changed;
    int next = 0, written = 0;
    bool stop = false;
    // Makes the next layer not yet taken; called and left with `held` locked.
    const auto makeOne = [&](std::unique_lock<std::mutex>& held) {
        const int i = next++;
        held.unlock();
        const bool wanted = !(canceled && canceled());
        QByteArray bytes = wanted ? polygonsOf(i) : QByteArray();
        held.lock();
        if (!wanted)
            stop = true;
        made[std::size_t(i % kAhead)] = std::move(bytes);
        ready[std::size_t(i % kAhead)] = 1;
        changed.notify_all();
    };
    const auto mayTake = [&] { return next < count && next < written + kAhead; };
    const auto help = [&] {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [&] { return stop || next >= count || mayTake(); });
            if (stop || next >= count)
                return;
            makeOne(held);
        }
    };
    // Four threads, as the other stages use, this one among them (it makes layers while the next one
    // to write is not ready); eight for a job of a million corners or more, where the threads'
    // start (measured at up to 20 ms each on a loaded machine) is paid back.
    qint64 corners = 0;
    for (const QVector<QPolygonF>& outlines : job.outlinesMm) {
        for (const QPolygonF& polygon : outlines)
            corners += polygon.size();
    }
    const int wanted = corners >= 1000000 ? 8 : 4;
    const int threads = count < 4 ? 1 : std::max(1, std::min(wanted, QThread::idealThreadCount()));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(help);
    bool stopped = false;
    for (int i = 0; i < count && !stopped; ++i) {
        QByteArray polygons;
        {
            std::unique_lock<std::mutex> held(lock);
            while (!stop && !ready[std::size_t(i % kAhead)]) {
                if (mayTake())
                    makeOne(held);
                else
                    changed.wait(held);
            }
            if (stop) {
                stopped = true;
                break;
            }
            polygons = std::move(made[std::size_t(i % kAhead)]);
            ready[std::size_t(i % kAhead)] = 0;
            ++written;
            changed.notify_all();
        }
        qint64 at = 0;
        bool repeated = false;
        writer.writeLayerPolygons(polygons, layers[i], &at, &repeated);
        layers[i].fileOffset = int(at);
        layers[i].sameAsPrevious = repeated;
        if (writer.failed())
            break;
    }
    {
        std::lock_guard<std::mutex> held(lock);
        stop = true;
    }
    changed.notify_all();
    for (std::thread& helper : helpers)
        helper.join();
    if (stopped) {
        setError(error, QStringLiteral("canceled"));
        return false;
    }
    writer.writeSummary(job.printTimeS, job.volumeMm3, layers.size());
    if (warnings)
        *warnings = writer.warnings();
    if (writer.failed() || !file.commit()) {
        setError(error, QStringLiteral("Faile to write file: %1").arg(job.jobPath));
        return false;
    }
    if (layersWithOffsets)
        *layersWithOffsets = layers;
    return true;
}
