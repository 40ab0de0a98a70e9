// What the status bar shows while a plate is sliced for an image-job printer: the bar's percentage
// and caption sampled every 0.25 s through the whole task, as a person watching it would see them,
// and the longest time in which neither changed. The bar is the application's own (its 200 ms
// refresh rule included), fed by the application's progress handler from the slicer on its
// worker thread.
//
//   bench_slice_progress [--printer "TORVU C"] [--copies 8] [--thickness 0.05] [--height 41.2]
//                        [--no-repair] [--cancel] [--samples] [--mesh file.stl] [--sunk-slab N]
//                        [--repair-only]
//   bench_slice_progress --save-mesh file.stl [--height 41.2]
//
// Without --mesh the model is generated: a rippled upright column with a bar through its side
// (the two overlap inside the mesh), a hole torn in its wall and a patch of faces turned inside
// out, as a download of a careless export looks; its copies are repaired as the window offers to
// (--no-repair slices them as read), then placed on the plate as opened files are. --cancel
// slices the plate again several times and cancels at 50 %, 70 %, 85 % and 95 % of the first
// run's time, and prints how long each cancel took to end the task. --samples prints every sample.
// --save-mesh writes the generated model and ends, to be opened in the window.
//
// The repair runs under the same bar, sampled the same way, on the worker thread as in the window.
// --sunk-slab N repairs (and slices) a slab of 100 x 100 x 2 mm with N cubes of 0.7 mm sunk
// 0.14 mm into its top instead of the column; --repair-only ends after the repair.
// The time from the moment the job file is in place to the result, and the caption shown then,
// are printed too: what runs after the job is written.
//
// Goal: no still interval over 1 s while slicing, 0.75 s while repairing.

#include "SliderInfo.h"
#include "TevkDefaltProgressHandler.h"
#include "TevkDefaultRanges.h"
#include "TevkGroup.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLoader.h"
#include "TevkModelRepair.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceWoker.h"
#include "TevkUndoStack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

struct Vec
{
    float x, y, z;
};

// The damaged model as a binary STL: a column (rippled, so that its layers differ) that widens
// from a radius of 8 mm at its foot to 16 mm at its top, as a vase or a cup does, so that the upper
// layers cost more to draw than the lower ones; with caps, a bar of radius 4 mm through it along X at mid height whose
// ends stick out 6 mm on each side, a hole of a few dozen facets in the column's wall and a patch of facets turned
// over.
bool writeDamagedModel(const QString& path, float heightMm)
{
    std::vector<Vec> tris;
    const int around = 192;
    const int rings = std::max(40, int(heightMm / 0.1f));
    const auto column = [&](int i, int j) {
        const double a = 2.0 * M_PI * (j % around) / around;
        const double z = double(heightMm) * i / rings;
        const double r = (8.0 + 8.0 * z / double(heightMm)) * (1.0 + 0.06 * std::sin(5.0 * a) * std::cos(z * 0.35));
        return Vec{float(r * std::cos(a)), float(r * std::sin(a)), float(z)};
    };
    const auto add = [&tris](Vec a, Vec b, Vec c) {
        tris.push_back(a);
        tris.push_back(b);
        tris.push_back(c);
    };
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < around; ++j) {
            // The hole: facets simply missing, a quarter of the way up.
            if (i >= rings / 4 && i < rings / 4 + 3 && j >= 10 && j < 16)
                continue;
            Vec a = column(i, j), b = column(i, j + 1), c = column(i + 1, j + 1), d = column(i + 1, j);
            // Turned over: wound the other way round, three quarters up.
            if (i >= 3 * rings / 4 && i < 3 * rings / 4 + 4 && j >= 90 && j < 100) {
                add(a, c, b);
                add(a, d, c);
            } else {
                add(a, b, c);
                add(a, c, d);
            }
        }
    }
    const Vec bottom{0, 0, 0}, top{0, 0, heightMm};
    for (int j = 0; j < around; ++j) {
        add(bottom, column(0, j + 1), column(0, j));
        add(top, column(rings, j), column(rings, j + 1));
    }
    // The bar: a closed tube along X through the column, overlapping it.
    const int barAround = 64;
    const double barR = 4.0, barHalf = 20.0, barZ = double(heightMm) * 0.5;
    const auto bar = [&](int end, int j) {
        const double a = 2.0 * M_PI * (j % barAround) / barAround;
        return Vec{float(end ? barHalf : -barHalf), float(barR * std::cos(a)), float(barZ + barR * std::sin(a))};
    };
    for (int j = 0; j < barAround; ++j) {
        add(bar(0, j), bar(0, j + 1), bar(1, j + 1));
        add(bar(0, j), bar(1, j + 1), bar(1, j));
        add(Vec{float(-barHalf), 0, float(barZ)}, bar(0, j + 1), bar(0, j));
        add(Vec{float(barHalf), 0, float(barZ)}, bar(1, j), bar(1, j + 1));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray header(80, '\0');
    header.replace(0, 24, "damaged progress model  ");
    file.write(header);
    const quint32 count = quint32(tris.size() / 3);
    file.write(reinterpret_cast<const char*>(&count), 4);
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        char record[50] = {};
        for (int k = 0; k < 3; ++k)
            std::memcpy(record + 12 + 12 * k, &tris[t + std::size_t(k)], 12);
        file.write(record, 50);
    }
    return file.error() == QFileDevice::NoError;
}

// A slab of 100 x 100 x 2 mm whose top and bottom are grids of 158 x 158 squares, with `cubes`
// cubes of 0.7 mm sunk 0.14 mm into its top, spread evenly, as one binary STL: many closed bodies
// that only a union of the volumes closes.
bool writeSunkSlab(const QString& path, int cubes)
{
    std::vector<Vec> tris;
    const auto add = [&tris](Vec a, Vec b, Vec c) {
        tris.push_back(a);
        tris.push_back(b);
        tris.push_back(c);
    };
    const int n = 158;
    const float side = 100.0f, height = 2.0f;
    const auto at = [&](int i) { return side * float(i) / float(n); };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const Vec b0{at(i), at(j), 0}, b1{at(i + 1), at(j), 0}, b2{at(i + 1), at(j + 1), 0},
                b3{at(i), at(j + 1), 0};
            add(b0, b2, b1);
            add(b0, b3, b2);
            const Vec t0{at(i), at(j), height}, t1{at(i + 1), at(j), height}, t2{at(i + 1), at(j + 1), height},
                t3{at(i), at(j + 1), height};
            add(t0, t1, t2);
            add(t0, t2, t3);
        }
    }
    for (int i = 0; i < n; ++i) {
        const float s0 = at(i), s1 = at(i + 1);
        const Vec quads[4][4] = {{{s0, 0, 0}, {s1, 0, 0}, {s1, 0, height}, {s0, 0, height}},
                                 {{s1, side, 0}, {s0, side, 0}, {s0, side, height}, {s1, side, height}},
                                 {{0, s1, 0}, {0, s0, 0}, {0, s0, height}, {0, s1, height}},
                                 {{side, s0, 0}, {side, s1, 0}, {side, s1, height}, {side, s0, height}}};
        for (const auto& q : quads) {
            add(q[0], q[1], q[2]);
            add(q[0], q[2], q[3]);
        }
    }
    const int perRow = int(std::ceil(std::sqrt(double(cubes))));
    const float pitch = (side - 2.0f) / float(perRow);
    const float edge = 0.7f;
    for (int c = 0; c < cubes; ++c) {
        const float x = 1.0f + pitch * float(c % perRow), y = 1.0f + pitch * float(c / perRow), z = height - 0.14f;
        Vec k[8];
        for (int v = 0; v < 8; ++v)
            k[v] = Vec{x + ((v & 1) ? edge : 0.0f), y + ((v & 2) ? edge : 0.0f), z + ((v & 4) ? edge : 0.0f)};
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            add(k[f[0]], k[f[1]], k[f[2]]);
            add(k[f[0]], k[f[2]], k[f[3]]);
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray header(80, '\0');
    header.replace(0, 20, "sunk slab progress  ");
    file.write(header);
    const quint32 count = quint32(tris.size() / 3);
    file.write(reinterpret_cast<const char*>(&count), 4);
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        char record[50] = {};
        for (int k = 0; k < 3; ++k)
            std::memcpy(record + 12 + 12 * k, &tris[t + std::size_t(k)], 12);
        file.write(record, 50);
    }
    return file.error() == QFileDevice::NoError;
}

class BenchWorker : public TevkSliceWoker
{
public:
    QString jobPath;

protected:
    QString allocateSliceFileName() override { return jobPath; }
};

struct Sample
{
    double atS;
    int percent;
    QString caption;
};

struct Run
{
    bool finished = false;
    int failure = 0;
    double totalS = 0.0;
    double cancelDelayS = -1.0; // from cancel() to the task's end
    double jobInPlaceS = -1.0;  // the first sample that found the job file
    QString captionAtJob;       // what the bar showed then
    std::vector<Sample> samples;
};

// Samples the bar every 0.25 s from `start` until `loop` quits, and stamps the run's end.
void sampleBar(Run& run, TevkProgressBar& bar, QEventLoop& loop, QElapsedTimer& clock,
               const std::function<void()>& start, const std::function<void(double)>& onSample)
{
    QTimer sampler;
    sampler.setInterval(250);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double at = double(clock.nsecsElapsed()) / 1e9;
        run.samples.push_back(Sample{at, bar.getPercent(), bar.getCaption()});
        if (onSample)
            onSample(at);
    });
    bar.setinfo(QStringLiteral("Ready"), 100);
    clock.start();
    sampler.start();
    start();
    loop.exec();
    sampler.stop();
}

// The repair of the loaded copies on the worker thread, as the window runs it, under the bar.
Run repairSampled(TevkModelRepair& repair, TevkProgressBar& bar, const TevkModelRepair::ModelInfo& items)
{
    Run run;
    QEventLoop loop;
    QElapsedTimer clock;
    const QMetaObject::Connection done =
        QObject::connect(&repair, &TevkModelRepair::repairFinished, &loop, [&](const TevkModelRepair::ModelInfo&) {
            run.finished = true;
            run.totalS = double(clock.nsecsElapsed()) / 1e9;
            loop.quit();
        });
    sampleBar(run, bar, loop, clock,
              [&] {
                  QMetaObject::invokeMethod(
                      &repair, [&repair, items] { repair.setModelInstance(items); }, Qt::QueuedConnection);
                  QMetaObject::invokeMethod(&repair, "repair", Qt::QueuedConnection);
              },
              {});
    QObject::disconnect(done);
    return run;
}

// One slice of the plate on the worker thread, the bar sampled every 0.25 s on this one.
Run slice(BenchWorker& worker, TevkProgressBar& bar, const SliderInfo& slider, double cancelAtS)
{
    Run run;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer cancelClock;
    const auto ended = [&] {
        run.totalS = double(clock.nsecsElapsed()) / 1e9;
        if (cancelClock.isValid())
            run.cancelDelayS = double(cancelClock.nsecsElapsed()) / 1e9;
        loop.quit();
    };
    const QMetaObject::Connection done =
        QObject::connect(&worker, &TevkSliceWoker::sliceWorkFinished, &loop, [&](TevkSliceWoker::SliceTaskInfo) {
            run.finished = true;
            ended();
        });
    const QMetaObject::Connection failed =
        QObject::connect(&worker, &TevkSliceWoker::sliceWorkFailed, &loop, [&](int code) {
            run.failure = code;
            ended();
        });
    QMetaObject::invokeMethod(&worker, "onSliderInfoChanged", Qt::QueuedConnection, Q_ARG(SliderInfo, slider));
    sampleBar(
        run, bar, loop, clock, [&] { QMetaObject::invokeMethod(&worker, "onSlicingModel", Qt::QueuedConnection); },
        [&](double at) {
            if (run.jobInPlaceS < 0.0 && QFileInfo::exists(worker.jobPath)) {
                run.jobInPlaceS = at;
                run.captionAtJob = bar.getCaption();
            }
            if (cancelAtS >= 0.0 && at >= cancelAtS && !cancelClock.isValid()) {
                cancelClock.start();
                worker.cancel();
            }
        });
    QObject::disconnect(done);
    QObject::disconnect(failed);
    return run;
}

struct Still
{
    double seconds = 0.0;
    double fromS = 0.0;
    QString caption;
};

// The longest time between two samples that differ (percent or caption), counting from the
// slice's start and up to its end: a bar that does not move from the click on counts too.
Still longestStill(const Run& run)
{
    Still worst;
    double since = 0.0;
    int percent = 100;
    QString caption = QStringLiteral("Ready");
    const auto close = [&](double at) {
        if (at - since > worst.seconds)
            worst = Still{at - since, since, caption};
    };
    for (const Sample& s : run.samples) {
        if (s.percent != percent || s.caption != caption) {
            close(s.atS);
            since = s.atS;
            percent = s.percent;
            caption = s.caption;
        }
    }
    close(run.totalS);
    return worst;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The caption without its number: "Exporting Slice: 45% - packing" -> "Exporting Slice: N% - packing".
QString titleOf(QString caption)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+%"));
    return caption.replace(number, QStringLiteral("N%"));
}

[[noreturn]] void fail(const char* message)
{
    std::fprintf(stderr, "bench_slice_progress: %s\n", message);
    std::exit(1);
}

// The samples if asked for, the longest still stretch under each caption (its number left out)
// and the longest of all.
void printStills(const char* task, const Run& run, bool printSamples, double goalS)
{
    if (printSamples) {
        for (const Sample& s : run.samples)
            std::printf("  %6.2f s  %3d  %s\n", s.atS, s.percent, qPrintable(s.caption));
    }
    QMap<QString, double> stillByTitle;
    double since = 0.0;
    int percent = 100;
    QString caption = QStringLiteral("Ready");
    for (const Sample& s : run.samples) {
        if (s.percent != percent || s.caption != caption) {
            const QString title = titleOf(caption);
            stillByTitle[title] = std::max(stillByTitle.value(title), s.atS - since);
            since = s.atS;
            percent = s.percent;
            caption = s.caption;
        }
    }
    const QString title = titleOf(caption);
    stillByTitle[title] = std::max(stillByTitle.value(title), run.totalS - since);
    for (auto it = stillByTitle.constBegin(); it != stillByTitle.constEnd(); ++it)
        std::printf("  longest still under \"%s\": %.2f s\n", qPrintable(it.key()), it.value());
    const Still worst = longestStill(run);
    std::printf("%s: longest still interval %.2f s, from %.2f s, showing \"%s\" (goal: at most %.2f s)\n", task,
                worst.seconds, worst.fromS, qPrintable(worst.caption), goalS);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TEVK"));
    QCoreApplication::setApplicationName(QStringLiteral("Tevk Desktop"));
    QString printer = QStringLiteral("TORVU C");
    QString mesh;
    int copies = 8;
    double thickness = 0.05;
    float heightMm = 41.2f;
    bool repair = true;
    bool cancel = false;
    bool printSamples = false;
    int sunkCubes = 0;
    bool repairOnly = false;
    QString saveMesh;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool value = i + 1 < args.size();
        if (a == "--printer" && value)
            printer = args[++i];
        else if (a == "--copies" && value)
            copies = args[++i].toInt();
        else if (a == "--thickness" && value)
            thickness = args[++i].toDouble();
        else if (a == "--height" && value)
            heightMm = args[++i].toFloat();
        else if (a == "--mesh" && value)
            mesh = args[++i];
        else if (a == "--no-repair")
            repair = false;
        else if (a == "--cancel")
            cancel = true;
        else if (a == "--samples")
            printSamples = true;
        else if (a == "--save-mesh" && value)
            saveMesh = args[++i];
        else if (a == "--sunk-slab" && value)
            sunkCubes = args[++i].toInt();
        else if (a == "--repair-only")
            repairOnly = true;
        else
            fail("usage: bench_slice_progress [--printer T] [--copies N] [--thickness mm] [--height mm] "
                 "[--no-repair] [--cancel] [--samples] [--mesh file.stl] [--sunk-slab N] [--repair-only] | "
                 "--save-mesh file.stl");
    }
    if (copies < 1 || !(thickness > 0.0) || !(heightMm > 1.0f))
        fail("copies, thickness and height must be positive");

    if (!saveMesh.isEmpty())
        return writeDamagedModel(saveMesh, heightMm) ? 0 : 1;
    QTemporaryDir work;
    if (!work.isValid())
        fail("no temporary folder");
    if (sunkCubes > 0) {
        mesh = work.filePath(QStringLiteral("sunk.stl"));
        if (!writeSunkSlab(mesh, sunkCubes))
            fail("cannot write the slab");
    } else if (mesh.isEmpty()) {
        mesh = work.filePath(QStringLiteral("damaged.stl"));
        if (!writeDamagedModel(mesh, heightMm))
            fail("cannot write the model");
    }

    // The application's status bar and handler, as the workspace installs them.
    TevkProgressBar bar;
    bar.resize(1200, 28);
    {
        QMutexLocker lock(&probar_lock);
        probar_wid = &bar;
    }
    TevkDefaltProgressHandler::install();
    QThread thread;
    thread.start();

    TevkPrinterTypeMgr::getInstance()->updatePrinterType(printer);
    TevkSliceSettingManager* settings = Singleton<TevkSliceSettingManager>::getInstance();

    TevkModelLoader loader;
    TevkModelLoader::ModelInfo loaded;
    QObject::connect(&loader, &TevkModelLoader::loadModelFinished,
                     [&loaded](const TevkModelLoader::ModelInfo& info) { loaded = info; });
    {
        // Loaded under a silent bar: only the repair and the slice are sampled.
        QMutexLocker lock(&probar_lock);
        probar_wid = nullptr;
    }
    loader.loadModels(QStringList(QVector<QString>(copies, mesh).toList()), loader.makeCancelToken());
    {
        QMutexLocker lock(&probar_lock);
        probar_wid = &bar;
    }
    if (loaded.size() != copies)
        fail("the copies could not be loaded");
    int open = 0;
    TevkModelRepair::ModelInfo toRepair;
    for (const TevkModelLoader::LoadItem& item : qAsConst(loaded)) {
        if (!item.loaded || !item.instance)
            fail("a copy could not be loaded");
        open += item.closed ? 0 : 1;
        // The slab's bodies are each closed: it is repaired for its union, as the window offers.
        if (!item.closed || sunkCubes > 0)
            toRepair.items << item;
    }
    if (repair && !toRepair.items.isEmpty()) {
        auto* repairTask = new TevkModelRepair;
        repairTask->moveToThread(&thread);
        std::printf("== the status bar while repairing %d copies (load average %s)\n", toRepair.items.size(),
                    qPrintable(loadAverage()));
        const Run repaired = repairSampled(*repairTask, bar, toRepair);
        QMetaObject::invokeMethod(repairTask, "deleteLater", Qt::QueuedConnection);
        if (!repaired.finished)
            fail("the repair did not finish");
        std::printf("repair: %.2f s, %zu samples\n", repaired.totalS, repaired.samples.size());
        printStills("repair", repaired, printSamples, 0.75);
    }
    if (repairOnly) {
        thread.quit();
        thread.wait();
        QMutexLocker lock(&probar_lock);
        probar_wid = nullptr;
        return 0;
    }

    TevkModelInstanceManager::EntryList entries;
    for (const TevkModelLoader::LoadItem& item : qAsConst(loaded)) {
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = item.instance;
        entry->name = QStringLiteral("damaged");
        entries << entry;
    }
    TevkModelInstanceManager manager;
    TevkUndoStack undo;
    manager.setUndoRedoStack(&undo);
    manager.setInstanceContainerNode(QSharedPointer<TevkGroup>::create());
    if (!manager.addInstanceEntryList(entries))
        fail("the copies do not fit on the plate");
    const double modelHeight = double(manager.getAllInstancesBoundingBox().zMax);

    const ResinSetting resin =
        settings->getSliceConfigModel()->getFirstResinSettingByType(TevkPrinterTypeMgr::isSeriesTORVUC(printer));
    SliderInfo slider;
    slider.segments = TevkDefaultRanges::build(resin, thickness, modelHeight);
    slider.firstLayerHeight = thickness * 0.5;
    slider.modelHeight = modelHeight;

    auto* worker = new BenchWorker;
    worker->jobPath = work.filePath(QStringLiteral("plate.kcode"));
    worker->setModelInstanceManager(&manager);
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);

    std::printf("== the status bar while slicing %d copies of a damaged model (%d of them open as read%s) for "
                "%s, %.2f mm, %.1f mm high (load average %s)\n",
                copies, open, repair ? ", repaired" : ", sliced as read", qPrintable(printer), thickness, modelHeight,
                qPrintable(loadAverage()));
    const Run run = slice(*worker, bar, slider, -1.0);
    if (!run.finished)
        fail("the slice did not finish");
    QFileInfo job(worker->jobPath);
    std::printf("slice: %.2f s, %lld bytes of job, %zu samples\n", run.totalS, static_cast<long long>(job.size()),
                run.samples.size());
    if (run.jobInPlaceS >= 0.0)
        std::printf("job file in place by %.2f s, showing \"%s\"; result %.2f s later\n", run.jobInPlaceS,
                    qPrintable(run.captionAtJob), run.totalS - run.jobInPlaceS);
    printStills("slice", run, printSamples, 1.0);

    if (cancel) {
        for (double share : {0.5, 0.7, 0.85, 0.95}) {
            QFile::remove(worker->jobPath);
            const Run c = slice(*worker, bar, slider, share * run.totalS);
            const QString shown = c.samples.empty() ? QString() : c.samples.back().caption;
            if (c.finished)
                std::printf("cancel at %.0f %% (%.2f s): the slice finished anyway after %.2f s\n", share * 100,
                            share * run.totalS, c.totalS);
            else
                std::printf("cancel at %.0f %% (%.2f s), showing \"%s\": ended after %.3f s with code %d, %s\n",
                            share * 100, share * run.totalS, qPrintable(shown), c.cancelDelayS, c.failure,
                            QFileInfo::exists(worker->jobPath) ? "a job left behind" : "no job left");
        }
    }

    thread.quit();
    thread.wait();
    {
        QMutexLocker lock(&probar_lock);
        probar_wid = nullptr;
    }
    return 0;
}
