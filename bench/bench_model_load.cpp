// The whole model loading task (read, weld, triangle check, recentring, normals, picking colours,
// connectivity, face records, floored instance) on one binary STL of a million triangles or more.
//
//   bench_model_load [--file model.stl] [--triangles N] [--runs R] [--no-admesh] [--no-cancel]
//
// Without --file it writes the torus of TevkTorusStl.h into a temporary folder. Prints the load
// time, the peak memory of the process (getrusage maxrss), the longest stretch without a progress
// report, and when admesh is installed the time of `admesh -c` on the same file.

#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelLoader.h"
#include "TevkProgressHandler.h"
#include "TevkTorusStl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Filled by TimingHandler during one load and finished by main, which adds the stretch after the
// last report. Times are nanoseconds on clock, so clock must be started before the load. lastNs
// begins at 0, which makes the wait for the first report count as a stretch too.
struct ProgressStats
{
    QElapsedTimer clock;
    qint64 lastNs = 0;
    qint64 longestGapNs = 0;
    int reports = 0;
    float lastFraction = 0.0f;
    float gapAfter = 0.0f; // the fraction reported just before the longest stretch; -1: at the end
    bool backwards = false;
};

// Measures the stretches between reports instead of showing them.
class TimingHandler : public TevkProgressHandler
{
public:
    explicit TimingHandler(ProgressStats* stats) : m_stats(stats) {}
    void update(float fraction) override
    {
        const qint64 now = m_stats->clock.nsecsElapsed();
        if (now - m_stats->lastNs > m_stats->longestGapNs) {
            m_stats->longestGapNs = now - m_stats->lastNs;
            m_stats->gapAfter = m_stats->reports ? m_stats->lastFraction : 0.0f;
        }
        m_stats->lastNs = now;
        // Once set, the flag stays set. The 1e-6 tolerance keeps float rounding from counting as a
        // step back: 0.5 after 0.5000005 passes, 0.49 after 0.5 does not.
        m_stats->backwards = m_stats->backwards || fraction + 1e-6f < m_stats->lastFraction;
        m_stats->lastFraction = fraction;
        ++m_stats->reports;
    }

private:
    ProgressStats* m_stats;
};

class BenchLoader : public TevkModelLoader
{
public:
    // Must be set before loadModels, since the handler created during the load writes through this
    // pointer. The pointed-to stats have to outlive the load.
    ProgressStats* stats = nullptr;

protected:
    TevkProgressHandler* createProgressHandler() override { return new TimingHandler(stats); }
};

// ru_maxrss is a high-water mark in kilobytes on Linux and never falls, so the result covers
// everything the process has done up to the call. RUSAGE_SELF leaves child processes such as
// admesh out.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Takes a copy so that the caller's run order survives the sort. An even count gives the upper of
// the two middle values: 10, 20, 30, 40 yields 30.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString file;
    long triangles = 1000000;
    int runs = 3;
    bool withAdmesh = true;
    bool withCancel = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--file" && i + 1 < args.size())
            file = args[++i];
        else if (args[i] == "--triangles" && i + 1 < args.size())
            triangles = args[++i].toLong();
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--no-admesh")
            withAdmesh = false;
        else if (args[i] == "--no-cancel")
            withCancel = false;
    }

    // Deletes its folder when main returns, so it is declared at this level: the admesh and cancel
    // passes below still read the generated file.
    QTemporaryDir folder;
    if (file.isEmpty()) {
        file = folder.filePath("torus.stl");
        std::uint32_t written = 0;
        // toLong gives 0 for text that is not a number; that and negative values are raised to 1
        // before the conversion to unsigned.
        if (!TevkTorusStl::write(file.toStdString(), std::uint32_t(std::max(1L, triangles)), &written)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("generated %s: %u triangles\n", qPrintable(file), written);
    }

    // The first run also brings the file into the page cache, as admesh gets it below.
    std::vector<double> times;
    ProgressStats stats;
    int facets = 0;
    bool closed = false;
    // Run 0 is left out of times and stats, so --runs 3 loads four times and reports on three.
    for (int r = 0; r < runs + 1; ++r) {
        BenchLoader loader;
        ProgressStats runStats;
        loader.stats = &runStats;
        TevkModelLoader::ModelInfo result;
        QObject::connect(&loader, &TevkModelLoader::loadModelFinished,
                         [&result](const TevkModelLoader::ModelInfo& info) { result = info; });
        QElapsedTimer timer;
        runStats.clock.start();
        timer.start();
        // Called directly, so the load runs on this thread and the lambda above has filled result
        // by the time the call returns. No event loop is needed here.
        loader.loadModels(QStringList{file}, loader.makeCancelToken());
        const double ms = timer.nsecsElapsed() / 1e6;
        // The handler only sees a stretch when a report ends it, so the one from the last report
        // to the end of the load is checked here.
        if (runStats.clock.nsecsElapsed() - runStats.lastNs > runStats.longestGapNs) {
            runStats.longestGapNs = runStats.clock.nsecsElapsed() - runStats.lastNs;
            runStats.gapAfter = -1.0f;
        }
        if (result.size() != 1 || !result[0].loaded) {
            std::fprintf(stderr, "the file did not load\n");
            return 1;
        }
        TevkModelData* mesh = static_cast<TevkModelData*>(result[0].instance->getChild(0).data());
        // Three indices make one triangle.
        facets = mesh->getIndexArray()->size() / 3;
        closed = result[0].closed;
        if (r > 0) {
            times.push_back(ms);
            // Keeps the stats of the counted run with the longest stretch; the report count and
            // backwards flag printed below belong to that same run. The reports test lets the
            // first counted run in whatever its stretch.
            if (runStats.longestGapNs > stats.longestGapNs || stats.reports == 0)
                stats = runStats;
        }
    }
    // Read before the cancel pass, whose loads would otherwise raise the peak. The warm-up run is
    // included.
    const long peakKb = peakRssKb();
    std::printf("model loading task: %d triangles, closed %s\n", facets, closed ? "yes" : "no");
    std::printf("  time: best %.0f ms, median %.0f ms over %d runs\n", *std::min_element(times.begin(), times.end()),
                median(times), runs);
    std::printf("  peak memory (maxrss): %.1f MB\n", peakKb / 1024.0);
    std::printf("  progress: %d reports, longest stretch without one %.0f ms (after %s)%s\n", stats.reports,
                stats.longestGapNs / 1e6,
                stats.gapAfter < 0 ? "the last report"
                                   : qPrintable(QString::number(double(stats.gapAfter) * 100.0, 'f', 1) + " %"),
                stats.backwards ? ", WENT BACKWARDS" : "");

    const QString admesh = QStandardPaths::findExecutable("admesh");
    if (withAdmesh && !admesh.isEmpty()) {
        std::vector<double> admeshTimes;
        for (int r = 0; r < runs; ++r) {
            QProcess process;
            // Discards admesh's report, which would otherwise have to be read and buffered by this
            // process within the timed span.
            process.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            process.start(admesh, QStringList{"-c", file});
            process.waitForFinished(-1);
            admeshTimes.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double best = *std::min_element(admeshTimes.begin(), admeshTimes.end());
        // The ratio compares best with best: 600 ms here against 800 ms for admesh prints 0.75,
        // and below 1 means the loading task was faster.
        std::printf("admesh -c on the same file: best %.0f ms, median %.0f ms; loading task / admesh = %.2f\n", best,
                    median(admeshTimes), *std::min_element(times.begin(), times.end()) / best);
    }

    if (withCancel) {
        // Cancel at several points of a load running on a worker thread; the latency is the time
        // from cancel() to the taskCanceled signal arriving here.
        QThread worker;
        worker.start();
        double worst = 0.0;
        const double total = median(times);
        // Ten points, from 5 % to 95 % of the median load time, each with a fresh loader.
        for (double at = 0.05; at < 1.0; at += 0.1) {
            auto* loader = new TevkModelLoader;
            loader->moveToThread(&worker);
            QEventLoop loop;
            QElapsedTimer sinceCancel;
            bool canceled = false;
            // With loop as the context object, the lambda is queued to this thread, so canceled
            // needs no lock. A signal sent during the sleep below waits in the queue until
            // loop.exec() and is not lost.
            QObject::connect(loader, &TevkModelLoader::taskCanceled, &loop, [&] {
                canceled = true;
                loop.quit();
            });
            QObject::connect(loader, &TevkModelLoader::loadModelFinished, &loop, [&] { loop.quit(); });
            // Queued, so the load starts on the worker while this thread goes on. The token is
            // made here, before cancel() can be called, even if the worker has not begun yet.
            QMetaObject::invokeMethod(loader, "loadModels", Qt::QueuedConnection, Q_ARG(QStringList, QStringList{file}),
                                      Q_ARG(TevkModelLoader::CancelToken, loader->makeCancelToken()));
            // Milliseconds to microseconds: at 0.25 of an 800 ms load this sleeps 200000 us.
            QThread::usleep(static_cast<unsigned long>(at * total * 1000.0));
            sinceCancel.start();
            // Called straight from this thread; a queued call would wait behind the running
            // loadModels in the worker's event queue.
            loader->cancel();
            loop.exec();
            const double latency = sinceCancel.nsecsElapsed() / 1e6;
            std::printf("  cancel at %3.0f%% of the load: %s after %.1f ms\n", at * 100,
                        canceled ? "cancelled" : "finished", latency);
            // A load that finished before the cancel took effect says nothing about latency and is
            // left out of the worst case.
            if (canceled)
                worst = std::max(worst, latency);
            // The loader belongs to the worker thread, so its deletion is requested there.
            // Blocking waits until the worker is back in its event loop, hence out of loadModels,
            // before the next round starts.
            QMetaObject::invokeMethod(loader, "deleteLater", Qt::BlockingQueuedConnection);
        }
        // The thread must have ended before worker goes out of scope, because destroying a running
        // QThread aborts the program.
        worker.quit();
        worker.wait();
        std::printf("  slowest cancel: %.1f ms\n", worst);
    }
    return 0;
}
