// What the status bar shows while a plate is sliced for an image-job printer: the bar's percentage
// and caption sampled every 0.25 s through the whole task, as a person watching it would see them,
// and the longest time in which neither changed. The bar is the application's own (its 200 ms
// refresh rule included), fed by the application's progress handler from the slicer on its
// worker thread.
//
//   bench_slice_progress [--printer "TORVU C"] [--copies 8] [--thickness 0.05] [--height 41.2]
//                        [--no-repair] [--cancel] [--samples] [--mesh file.stl]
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
// Goal: no still interval over 1 s.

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
    std::vector<Sample> samples;
};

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
    QTimer sampler;
    sampler.setInterval(250);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double at = double(clock.nsecsElapsed()) / 1e9;
        run.samples.push_back(Sample{at, bar.getPercent(), bar.getCaption()});
        if (cancelAtS >= 0.0 && at >= cancelAtS && !cancelClock.isValid()) {
            cancelClock.start();
            worker.cancel();
        }
    });
    bar.setinfo(QStringLiteral("Ready"), 100);
    QMetaObject::invokeMethod(&worker, "onSliderInfoChanged", Qt::QueuedConnection, Q_ARG(SliderInfo, slider));
    clock.start();
    sampler.start();
    QMetaObject::invokeMethod(&worker, "onSlicingModel", Qt::QueuedConnection);
    loop.exec();
    sampler.stop();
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
        else
            fail("usage: bench_slice_progress [--printer T] [--copies N] [--thickness mm] [--height mm] "
                 "[--no-repair] [--cancel] [--samples] [--mesh file.stl] | --save-mesh file.stl");
    }
    if (copies < 1 || !(thickness > 0.0) || !(heightMm > 1.0f))
        fail("copies, thickness and height must be positive");

    if (!saveMesh.isEmpty())
        return writeDamagedModel(saveMesh, heightMm) ? 0 : 1;
    QTemporaryDir work;
    if (!work.isValid())
        fail("no temporary folder");
    if (mesh.isEmpty()) {
        mesh = work.filePath(QStringLiteral("damaged.stl"));
        if (!writeDamagedModel(mesh, heightMm))
            fail("cannot write the model");
    }

    TevkPrinterTypeMgr::getInstance()->updatePrinterType(printer);
    TevkSliceSettingManager* settings = Singleton<TevkSliceSettingManager>::getInstance();

    TevkModelLoader loader;
    TevkModelLoader::ModelInfo loaded;
    QObject::connect(&loader, &TevkModelLoader::loadModelFinished,
                     [&loaded](const TevkModelLoader::ModelInfo& info) { loaded = info; });
    loader.loadModels(QStringList(QVector<QString>(copies, mesh).toList()), loader.makeCancelToken());
    if (loaded.size() != copies)
        fail("the copies could not be loaded");
    int open = 0;
    TevkModelRepair::ModelInfo toRepair;
    for (const TevkModelLoader::LoadItem& item : qAsConst(loaded)) {
        if (!item.loaded || !item.instance)
            fail("a copy could not be loaded");
        if (!item.closed) {
            ++open;
            toRepair.items << item;
        }
    }
    if (repair && !toRepair.items.isEmpty()) {
        TevkModelRepair repairTask;
        bool repaired = false;
        QObject::connect(&repairTask, &TevkModelRepair::repairFinished,
                         [&repaired](const TevkModelRepair::ModelInfo&) { repaired = true; });
        repairTask.setModelInstance(toRepair);
        repairTask.repair();
        if (!repaired)
            fail("the repair did not finish");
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

    // The application's status bar and handler, as the workspace installs them.
    TevkProgressBar bar;
    bar.resize(1200, 28);
    {
        QMutexLocker lock(&probar_lock);
        probar_wid = &bar;
    }
    TevkDefaltProgressHandler::install();

    QThread thread;
    auto* worker = new BenchWorker;
    worker->jobPath = work.filePath(QStringLiteral("plate.kcode"));
    worker->setModelInstanceManager(&manager);
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();

    std::printf("== the status bar while slicing %d copies of a damaged model (%d of them open as read%s) for "
                "%s, %.2f mm, %.1f mm high (load average %s)\n",
                copies, open, repair ? ", repaired" : ", sliced as read", qPrintable(printer), thickness, modelHeight,
                qPrintable(loadAverage()));
    const Run run = slice(*worker, bar, slider, -1.0);
    if (!run.finished)
        fail("the slice did not finish");
    if (printSamples) {
        for (const Sample& s : run.samples)
            std::printf("  %6.2f s  %3d  %s\n", s.atS, s.percent, qPrintable(s.caption));
    }
    // The longest still stretch under each caption, its number left out.
    QMap<QString, double> stillByTitle;
    {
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
    }
    const Still worst = longestStill(run);
    QFileInfo job(worker->jobPath);
    std::printf("slice: %.2f s, %lld bytes of job, %zu samples\n", run.totalS, static_cast<long long>(job.size()),
                run.samples.size());
    for (auto it = stillByTitle.constBegin(); it != stillByTitle.constEnd(); ++it)
        std::printf("  longest still under \"%s\": %.2f s\n", qPrintable(it.key()), it.value());
    std::printf("longest still interval: %.2f s, from %.2f s, showing \"%s\" (goal: at most 1 s)\n", worst.seconds,
                worst.fromS, qPrintable(worst.caption));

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
