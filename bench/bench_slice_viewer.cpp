// The slice viewer over large jobs: a 5,000-layer picture job of the TORVU C (3840 x 2400, a
// 125 mm column at 0.025 mm, sliced by tevk_slice) and vector jobs of both layouts, in the
// general and the detail picture. Times one layer step (slider value, reading, decoding, showing
// and painting) on a first visit and on a revisit, on the 2D and the 3D page, a drag through every
// layer, and the peak memory; the floor is QImage::loadFromData of the same layer picture. The
// layers are made on the viewer's maker thread: a step ends when the viewer says the layer is
// shown and it is painted, and a 5 ms timer on the window's thread records the longest time the
// thread was held during each kind of step. The picture job's first visits are also timed the
// former way, read and decoded on the window's thread, in the same run.
//
//   bench_slice_viewer [--kcode job.kcode] [--kstl job.kstl --kstl-printer TYPE] [--samples N]
//                      [--step-limit SECONDS] [--no-drag]
//
// Without --kcode (or --kstl) it writes the column and slices it with tevk_slice into a temporary
// folder first (about 15 s for the picture job). Needs a display and OpenGL for the 3D page:
// scripts/bench runs it under xvfb-run with Mesa.
#include "TevkImageViewer.h"
#include "TevkKcodeLayerReader.h"
#include "TevkSlice3DViewer.h"
#include "TevkSliceView.h"
#include "TevkUtils.h"
#include "TevkUtilsKcodeIndex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <quazip.h>
#include <quazipfile.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
using LayerList = TevkSliceView::LayerList;

long peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

long currentRssMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4096 / (1024 * 1024) : -1;
}

struct Stats
{
    double median = 0, p95 = 0, max = 0, total = 0;
};

Stats statsOf(QVector<double> ms)
{
    Stats s;
    if (ms.isEmpty())
        return s;
    for (double v : ms)
        s.total += v;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p95 = ms[std::min(ms.size() - 1, int(ms.size() * 0.95))];
    s.max = ms.last();
    return s;
}

// The window thread's pulse: a 5 ms timer whose longest gap between two ticks is the longest
// time the thread was held by anything else.
struct Pulse
{
    Pulse()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        timer.start();
        clock.start();
    }
    void tick()
    {
        const double now = clock.nsecsElapsed() / 1e6;
        longest = std::max(longest, now - last);
        last = now;
    }
    void restart()
    {
        last = clock.nsecsElapsed() / 1e6;
        longest = 0;
    }
    QTimer timer;
    QElapsedTimer clock;
    double last = 0;
    double longest = 0; // ms
};

Pulse* pulse = nullptr;
double stepLimitMs = 300000;
double stageHeldMs = 0; // the longest hold of the stage being measured
bool drags = true;      // the picture job's drags through its layers (minutes under software OpenGL)

void print(const char* what, const QVector<double>& ms)
{
    const Stats s = statsOf(ms);
    std::printf("%-46s median %7.1f ms  p95 %7.1f ms  max %7.1f ms  (%d steps)  window held %6.1f ms\n", what, s.median,
                s.p95, s.max, ms.size(), stageHeldMs);
    std::fflush(stdout);
    stageHeldMs = 0;
}

// A closed box column of 20 x 20 x height mm as binary STL.
bool writeColumn(const QString& path, float height)
{
    const float lo[3] = {-10, -10, 0}, hi[3] = {10, 10, height};
    QVector<QVector3D> v;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                v << QVector3D(i ? hi[0] : lo[0], j ? hi[1] : lo[1], k ? hi[2] : lo[2]);
    const auto id = [](int i, int j, int k) { return i * 4 + j * 2 + k; };
    const int quads[6][4] = {
        {id(0, 0, 0), id(0, 1, 0), id(1, 1, 0), id(1, 0, 0)}, {id(0, 0, 1), id(1, 0, 1), id(1, 1, 1), id(0, 1, 1)},
        {id(0, 0, 0), id(1, 0, 0), id(1, 0, 1), id(0, 0, 1)}, {id(0, 1, 0), id(0, 1, 1), id(1, 1, 1), id(1, 1, 0)},
        {id(0, 0, 0), id(0, 0, 1), id(0, 1, 1), id(0, 1, 0)}, {id(1, 0, 0), id(1, 1, 0), id(1, 1, 1), id(1, 0, 1)}};
    QByteArray bytes(80, '\0');
    const auto put32 = [&](quint32 u) { bytes.append(reinterpret_cast<const char*>(&u), 4); };
    const auto putF = [&](float f) { bytes.append(reinterpret_cast<const char*>(&f), 4); };
    put32(12);
    for (const auto& q : quads) {
        const int tris[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& t : tris) {
            putF(0);
            putF(0);
            putF(0);
            for (int c : t) {
                putF(v[c].x());
                putF(v[c].y());
                putF(v[c].z());
            }
            bytes.append(2, '\0');
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool slice(const QString& stl, const QString& printer, double thickness, const QString& out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(TEVK_SLICE_EXE), {QStringLiteral("--printer"), printer, QStringLiteral("--thickness"),
                                             QString::number(thickness), QStringLiteral("--output"), out, stl});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_slice_viewer: tevk_slice failed for %s\n", qPrintable(printer));
        return false;
    }
    return true;
}

// Until the viewer has shown what it was asked for, then everything the event loop does with it
// (paint included). False when the step did not end within the limit.
bool waitShown(TevkSliceView& view)
{
    if (view.isDrawing()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&view, &TevkSliceView::layerShown, &loop, [&] {
            if (!view.isDrawing())
                loop.quit();
        });
        limit.start(int(stepLimitMs));
        loop.exec();
    }
    QApplication::processEvents();
    return !view.isDrawing();
}

// One step: the slider's value, then everything the event loop does with it until the layer is
// shown and painted.
QVector<double> steps(TevkSliceView& view, const QVector<int>& layers)
{
    QVector<double> ms;
    QElapsedTimer clock;
    for (int n : layers) {
        pulse->restart();
        clock.start();
        view.slider()->setValue(n);
        const bool ended = waitShown(view);
        ms.append(clock.nsecsElapsed() / 1e6);
        pulse->tick();
        stageHeldMs = std::max(stageHeldMs, pulse->longest);
        if (!ended) {
            std::printf("layer %d did not end in %.0f s\n", n, stepLimitMs / 1000);
            break;
        }
    }
    return ms;
}

// A picture job's step as the viewer made it before it had a maker thread: the layer read and
// decoded (for the 3D page also scaled and turned) on the window's thread, then painted.
QVector<double> formerPictureSteps(TevkSliceView& view, const QString& job, const LayerList& layers,
                                   const QVector<int>& visit)
{
    TevkKcodeLayerReader reader;
    reader.open(job);
    QVector<double> ms;
    QElapsedTimer clock;
    const bool threeD = view.currentPage() == 1;
    for (int n : visit) {
        pulse->restart();
        clock.start();
        QImage texture = reader.readLayer(n);
        if (!threeD) {
            view.imageViewer()->setImage(texture, 0);
        } else {
            if (texture.width() > TevkSliceView::Max3DTextureSide || texture.height() > TevkSliceView::Max3DTextureSide)
                texture = texture.scaled(TevkSliceView::Max3DTextureSide, TevkSliceView::Max3DTextureSide,
                                         Qt::KeepAspectRatio, Qt::FastTransformation);
            view.slice3DViewer()->setImage(texture.mirrored(false, true), layers->at(n - 1).z);
        }
        QApplication::processEvents();
        ms.append(clock.nsecsElapsed() / 1e6);
        pulse->tick();
        stageHeldMs = std::max(stageHeldMs, pulse->longest);
    }
    return ms;
}

QVector<int> spread(int count, int samples, int offset)
{
    QVector<int> out;
    for (int i = 0; i < samples; ++i)
        out << 1 + (offset + qint64(i) * count / samples) % count;
    return out;
}

void kcodeBench(const QString& job, int samples)
{
    auto layers = LayerList::create();
    if (!TevkUtilsKcodeIndex::genSliceFileIndexC(job, layers) || layers->isEmpty()) {
        std::fprintf(stderr, "bench_slice_viewer: %s has no layers\n", qPrintable(job));
        return;
    }
    const int count = layers->size();
    std::printf("\npicture job: %s, %d layers, %lld bytes\n", qPrintable(job), count, QFile(job).size());

    // Floor: decoding the middle layer's picture alone.
    {
        QuaZip zip(job);
        zip.open(QuaZip::mdUnzip);
        zip.setCurrentFile(QStringLiteral("%1.png").arg(count / 2));
        QuaZipFile entry(&zip);
        entry.open(QIODevice::ReadOnly);
        const QByteArray png = entry.readAll();
        QVector<double> ms;
        QElapsedTimer clock;
        for (int i = 0; i < 20; ++i) {
            clock.start();
            QImage image;
            image.loadFromData(png, "PNG");
            ms << clock.nsecsElapsed() / 1e6;
        }
        std::printf("layer picture: %d bytes packed\n", png.size());
        print("floor: QImage::loadFromData of one layer", ms);
    }

    TevkSliceView view(nullptr);
    view.resize(1024, 720);
    view.setSliceFileName(job);
    view.setPrinterType(QStringLiteral("TORVU C"));
    view.setSliceInstances({});
    view.setLayerInfo(layers);
    view.onChangeView(false);
    view.show();
    waitShown(view);

    const QVector<int> visit = spread(count, samples, 7);
    // The former way first, with a reader of its own, on layers of its own.
    print("2D page, first visit, the former way", formerPictureSteps(view, job, layers, spread(count, samples, 31)));
    print("2D page, first visit", steps(view, visit));
    print("2D page, revisit", steps(view, visit));
    view.onChangeView(true);
    waitShown(view);
    const QVector<int> visit3d = spread(count, samples, 61);
    // The former way first, with a reader of its own: its layers are first visits for both.
    print("3D page, first visit, the former way", formerPictureSteps(view, job, layers, visit3d));
    print("3D page, first visit", steps(view, visit3d));
    print("3D page, revisit", steps(view, visit3d));
    if (!drags)
        return;
    view.onChangeView(false);
    waitShown(view);
    QVector<int> all;
    for (int n = 1; n <= count; ++n)
        all << n;
    const long before = currentRssMb();
    const QVector<double> drag = steps(view, all);
    const Stats s = statsOf(drag);
    print("2D page, drag through every layer (per step)", drag);
    std::printf("drag through %d layers: %.1f s; resident %ld MB before, %ld MB after; peak %ld MB\n", count,
                s.total / 1000.0, before, currentRssMb(), peakRssMb());
    std::fflush(stdout);
    view.onChangeView(true);
    waitShown(view);
    // Every tenth layer: under Mesa's software OpenGL a 3D step costs about 0.1 s.
    QVector<int> tenth;
    for (int n = 1; n <= count; n += 10)
        tenth << n;
    const QVector<double> drag3d = steps(view, tenth);
    print("3D page, drag over every tenth layer (per step)", drag3d);
    std::printf("resident after the 3D drag %ld MB; peak %ld MB\n", currentRssMb(), peakRssMb());
    std::fflush(stdout);
}

void kstlBench(const QString& job, const QString& printer, int samples)
{
    auto layers = LayerList::create();
    QFile file(job);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const bool second = file.read(4) == QByteArray::fromHex("0BFFFFFF");
    file.close();
    const bool read = second ? TevkUtils::genSliceFileIndex2(job, layers) : TevkUtils::genSliceFileIndex(job, layers);
    if (!read || layers->isEmpty()) {
        std::fprintf(stderr, "bench_slice_viewer: %s has no layers\n", qPrintable(job));
        return;
    }
    const int count = layers->size();
    std::printf("\nvector job (%s layout): %s, %s, %d layers, slice scale %d, %lld bytes\n",
                second ? "second" : "first", qPrintable(job), qPrintable(printer), count, layers->first().sliceScale,
                QFile(job).size());
    TevkSliceView view(nullptr);
    view.resize(1024, 720);
    view.setSliceFileName(job);
    view.setPrinterType(printer);
    view.setSliceInstances({});
    view.setLayerInfo(layers);
    view.onChangeView(false);
    view.show();
    waitShown(view);
    const QVector<int> visit = spread(count, samples, 7);
    print("2D page, general picture", steps(view, visit));
    view.changeDetailOrGeneral(true);
    waitShown(view);
    std::printf("detail picture: %d x %d\n", view.imageViewer()->image().width(), view.imageViewer()->image().height());
    print("2D page, detail picture", steps(view, visit));
    view.changeDetailOrGeneral(false);
    waitShown(view);
    view.onChangeView(true);
    waitShown(view);
    print("3D page, outlines", steps(view, visit));
    view.onChangeView(false);
    waitShown(view);
    QVector<int> tenth;
    for (int n = 1; n <= count; n += 10)
        tenth << n;
    const QVector<double> drag = steps(view, tenth);
    print("2D page, drag over every tenth layer (per step)", drag);
    std::printf("drag over %d layers: %.1f s; peak %ld MB\n", tenth.size(), statsOf(drag).total / 1000.0, peakRssMb());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    Pulse windowPulse;
    pulse = &windowPulse;
    QString kcode, kstl, kstlPrinter = QStringLiteral("TORVU 2");
    int samples = 40;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--kcode") && i + 1 < args.size())
            kcode = args[++i];
        else if (args[i] == QLatin1String("--kstl") && i + 1 < args.size())
            kstl = args[++i];
        else if (args[i] == QLatin1String("--kstl-printer") && i + 1 < args.size())
            kstlPrinter = args[++i];
        else if (args[i] == QLatin1String("--samples") && i + 1 < args.size())
            samples = qMax(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--step-limit") && i + 1 < args.size())
            stepLimitMs = qMax(1.0, args[++i].toDouble()) * 1000;
        else if (args[i] == QLatin1String("--no-drag"))
            drags = false;
    }
    QTemporaryDir dir;
    const QString stl = dir.filePath(QStringLiteral("column.stl"));
    if ((kcode.isEmpty() || kstl.isEmpty()) && !writeColumn(stl, 125.0f))
        return 1;
    if (kcode.isEmpty()) {
        kcode = dir.filePath(QStringLiteral("column.kcode"));
        if (!slice(stl, QStringLiteral("TORVU C"), 0.025, kcode))
            return 1;
    }
    kcodeBench(kcode, samples);
    if (kstl.isEmpty()) {
        for (const QString& printer : {QStringLiteral("TORVU 2"), QStringLiteral("TORVU")}) {
            const QString job = dir.filePath(QStringLiteral("column-%1.kstl").arg(printer).replace(' ', '_'));
            if (slice(stl, printer, 0.025, job))
                kstlBench(job, printer, samples);
        }
    } else {
        kstlBench(kstl, kstlPrinter, samples);
    }
    return 0;
}
