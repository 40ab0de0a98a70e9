// The workspace page as a person uses it, timed: six models opened through loadingFiles until the
// first frame that shows them, beside the bare loading task on the same files; and the longest
// stall of the GUI thread while loading, generating supports and slicing.
//
//   bench_workspace [--file model.stl] [--copies N] [--no-supports] [--no-slice]
//
// Without --file it takes cura's robot part when scripts/bench has unpacked it (TEVK_CURA_MESHES),
// else the torus of TevkTorusStl.h with 200 000 triangles. Needs a display with OpenGL; without
// DISPLAY it runs itself again under xvfb-run with Mesa's software renderer.
//
// Goals: the page's loading within 25 % of the loading task; no GUI stall over 100 ms.
//
// Each longest stall is named by the event that held the GUI thread (its receiver's class, the
// event's type) and the step of the slice's hand-over it fell in; after slicing, one report
// picture and the job preview of the plate are rendered alone, as the measure a stall compares to.

#include "BenchHelpers.h"
#include "TevkLayout.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLoader.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceModelWidget.h"
#include "TevkTorusStl.h"
#include "TevkWorkspaceWindow.h"
#include "TevkWorldView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

// Times every event the GUI thread dispatches from its event loop (nested dispatches count with
// the one around them) and keeps the longest: what held the thread, and in which step; and the
// events of 5 ms or more since the stall meter's last tick, what a stall is made of.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth > 0)
            return countedNotify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        const int type = int(event->type()); // the event may be gone afterwards
        const std::string what = receiver ? receiver->metaObject()->className() : "?";
        const bool result = countedNotify(receiver, event);
        const qint64 ns = clock.nsecsElapsed();
        std::string said = what + " (event type " + std::to_string(type) + ", step: " + m_step + ")";
        Share& share = m_sinceTick[said];
        ++share.count;
        share.ns += ns;
        qint64& ofStep = m_longestOfStep[m_step + "\": " + what + " (event type " + std::to_string(type) + ")"];
        ofStep = std::max(ofStep, ns);
        if (ns > m_longestNs) {
            m_longestNs = ns;
            m_longest = std::move(said);
        }
        return result;
    }
    struct Share
    {
        int count = 0;
        qint64 ns = 0;
    };
    // The events since the last call by receiver class, type and step.
    std::map<std::string, Share> takeSinceTick() { return std::exchange(m_sinceTick, {}); }
    // The step the next events belong to.
    void setStep(const std::string& step) { m_step = step; }
    void resetLongest()
    {
        m_longestNs = 0;
        m_longest.clear();
        m_longestOfStep.clear();
    }
    // The longest event of each kind (receiver class and type) in each step.
    const std::map<std::string, qint64>& longestOfStep() const { return m_longestOfStep; }
    double longestMs() const { return double(m_longestNs) / 1e6; }
    const std::string& longest() const { return m_longest; }

private:
    bool countedNotify(QObject* receiver, QEvent* event)
    {
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        return result;
    }
    int m_depth = 0;
    qint64 m_longestNs = 0;
    std::string m_longest;
    std::string m_step = "start";
    std::map<std::string, Share> m_sinceTick;
    std::map<std::string, qint64> m_longestOfStep;
};

// The longest gap between two ticks of a 2 ms timer on the GUI thread: how long the page
// could not answer a person, and the events that filled it.
class StallMeter : public QObject
{
public:
    explicit StallMeter(TimedApplication& app) : m_app(app)
    {
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            std::map<std::string, TimedApplication::Share> events = m_app.takeSinceTick();
            if (now - m_lastNs > m_longestNs) {
                m_longestNs = now - m_lastNs;
                m_longestEvents = std::move(events);
                m_longestCpuNs = cpu - m_lastCpuNs;
                m_longestEndNs = now;
            }
            m_lastNs = now;
            m_lastCpuNs = cpu;
        });
    }
    void start()
    {
        m_longestNs = 0;
        m_lastCpuNs = threadCpuNs();
        m_longestEvents.clear();
        m_app.takeSinceTick();
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longestNs) / 1e6;
    }
    // What the longest gap was made of, one line each.
    void printLongest() const
    {
        std::printf("    the longest stall ended %.0f ms after the start; the GUI thread ran %.0f ms of it\n",
                    double(m_longestEndNs) / 1e6, double(m_longestCpuNs) / 1e6);
        int count = 0;
        qint64 ns = 0;
        for (const auto& share : m_longestEvents) {
            count += share.second.count;
            ns += share.second.ns;
        }
        std::printf("    it held %d events, %.0f ms in all\n", count, double(ns) / 1e6);
        // The shares of 5 ms or more.
        for (const auto& share : m_longestEvents)
            if (share.second.ns >= 5000000)
                std::printf("    in the longest stall: %.0f ms in %d events to %s\n", double(share.second.ns) / 1e6,
                            share.second.count, share.first.c_str());
    }

private:
    TimedApplication& m_app;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_lastCpuNs = 0;
    qint64 m_longestCpuNs = 0; // time the GUI thread was on a core during the longest gap
    qint64 m_longestEndNs = 0;
    std::map<std::string, TimedApplication::Share> m_longestEvents;

    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
};

// The loading task alone, on a worker thread, as bench_model_load runs it.
double bareLoadMs(const QStringList& files)
{
    QThread worker;
    auto* loader = new TevkModelLoader;
    loader->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, loader, &QObject::deleteLater);
    worker.start();
    bool done = false;
    QObject::connect(
        loader, &TevkModelLoader::loadModelFinished, loader, [&](TevkModelLoader::ModelInfo) { done = true; },
        Qt::DirectConnection);
    QElapsedTimer clock;
    clock.start();
    QMetaObject::invokeMethod(loader, [loader, files] { loader->loadModels(files, loader->makeCancelToken()); });
    while (!done)
        QThread::msleep(1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    worker.quit();
    worker.wait();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("TEVK_BENCH_UNDER_XVFB")) {
        QStringList args{"-a", "-s", "-screen 0 1600x1000x24 -nolisten tcp", QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        qputenv("TEVK_BENCH_UNDER_XVFB", "1");
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        return QProcess::execute(QStringLiteral("xvfb-run"), args);
    }
    TimedApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Every question is answered with its first button (shrink, repair), as a person in a hurry
    // would; the bench must not wait for anyone.
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return int(TevkMessageBox::Yes); });
    QCoreApplication::setOrganizationName(QStringLiteral("TEVK"));
    QCoreApplication::setApplicationName(QStringLiteral("Tevk Desktop bench"));
    QString file;
    int copies = 6;
    bool supports = true, slice = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--file" && i + 1 < args.size())
            file = args[++i];
        else if (args[i] == "--copies" && i + 1 < args.size())
            copies = std::max(1, args[++i].toInt());
        else if (args[i] == "--no-supports")
            supports = false;
        else if (args[i] == "--no-slice")
            slice = false;
    }
    QTemporaryDir dir;
    if (file.isEmpty()) {
        const QString robot = qEnvironmentVariable("TEVK_CURA_MESHES") + "/UltimakerRobot_support.stl";
        if (!qEnvironmentVariableIsEmpty("TEVK_CURA_MESHES") && QFileInfo(robot).isFile()) {
            file = robot;
        } else {
            file = dir.filePath("torus.stl");
            std::uint32_t written = 0;
            if (!TevkTorusStl::write(file.toStdString(), 200000, &written)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    QStringList files;
    for (int i = 0; i < copies; ++i)
        files << file;
    std::printf("== workspace: %d x %s\n", copies, qPrintable(QFileInfo(file).fileName()));

    const double bare = bareLoadMs(files);

    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
    std::unique_ptr<TevkWorkspaceWindow> window(tevkCreateWorkspaceWindow());
    window->resize(1200, 830);
    window->show();
    TevkLayout* page = window->workspace();
    TevkWorldView* view = page->worldView();
    waitFor([&] { return view->isValid(); }, 10000);
    TevkModelInstanceManager* models = page->getModelInstanceManager();

    // Loading: from the request to the first frame drawn after the models were placed.
    StallMeter stall(app);
    bool placed = false, shown = false;
    QObject::connect(page, &TevkLayout::filesPlaced, page, [&](int) { placed = true; });
    QObject::connect(view, &QOpenGLWidget::frameSwapped, view, [&] { shown = shown || placed; });
    QElapsedTimer clock;
    stall.start();
    clock.start();
    page->loadingFiles(files);
    if (!waitFor([&] { return shown; }, 600000)) {
        std::fprintf(stderr, "the models were not shown\n");
        return 1;
    }
    const double pageMs = double(clock.nsecsElapsed()) / 1e6;
    const double loadStall = stall.stopMs();
    std::printf("loading to the first frame: %.0f ms; loading task alone: %.0f ms; page / task = %.2f (goal "
                "<= 1.25)\n",
                pageMs, bare, pageMs / bare);
    std::printf("  %d models placed; longest GUI stall while loading: %.0f ms (goal <= 100)\n",
                models->getAllInstances().size(), loadStall);
    stall.printLongest();

    if (supports) {
        models->selectAllInstances();
        stall.start();
        clock.restart();
        page->onContextConstructed();
        waitFor([&] { return !page->isBusy(); }, 3600000);
        std::printf("support generation: %.0f ms; longest GUI stall: %.0f ms (goal <= 100)\n",
                    double(clock.nsecsElapsed()) / 1e6, stall.stopMs());
        stall.printLongest();
    }
    if (slice) {
        bool sliced = false;
        QObject::connect(page->sliceModelWidget(), &TevkSliceModelWidget::afterSlicingModel, page,
                         [&] { sliced = true; });
        // The steps of the hand-over, as the GUI thread meets them.
        QObject::connect(page->sliceModelWidget(), &TevkSliceModelWidget::slicingModel, page,
                         [&] { app.setStep("slicing on the worker"); });
        QObject::connect(page->sliceModelWidget(), &TevkSliceModelWidget::afterSlicingModel, page,
                         [&] { app.setStep("after the slice panel's hand-over (report pictures)"); });
        QObject::connect(page->sliceModelWidget(), &TevkSliceModelWidget::sliceFileNameChanged, page,
                         [&] { app.setStep("slice panel's hand-over"); });
        app.setStep("slice request");
        app.resetLongest();
        stall.start();
        clock.restart();
        // As a click would come: an event of the loop, so that it is timed as one.
        QMetaObject::invokeMethod(
            page->sliceModelWidget(), [page] { page->sliceModelWidget()->onSliceButtonClicked(); },
            Qt::QueuedConnection);
        waitFor([&] { return sliced; }, 3600000);
        const double slicedMs = double(clock.nsecsElapsed()) / 1e6;
        // The report pictures may still be on their way: the page is busy until they are taken.
        waitFor([&] { return !page->isBusy(); }, 600000);
        const double settledMs = double(clock.nsecsElapsed()) / 1e6;
        std::printf("slicing: %.0f ms, %d layers (pictures taken at %.0f ms); longest GUI stall: %.0f ms (goal <= "
                    "100)\n",
                    slicedMs, page->sliceModelWidget()->lastResult().layerCount, settledMs, stall.stopMs());
        stall.printLongest();
        std::printf("  longest single event: %.0f ms in %s\n", app.longestMs(), app.longest().c_str());
        for (const auto& kind : app.longestOfStep())
            if (kind.second >= 5000000)
                std::printf("    step \"%s: longest %.0f ms\n", kind.first.c_str(), double(kind.second) / 1e6);

        // One picture of this plate, rendered alone: what a stall is compared with.
        double reportBest = 1e9, previewBest = 1e9;
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            view->spawnViewImage(TevkWorldView::FrontViewImage);
            reportBest = std::min(reportBest, double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            view->spawnViewImage(TevkWorldView::OverallViewImage);
            previewBest = std::min(previewBest, double(clock.nsecsElapsed()) / 1e6);
        }
        std::printf("  one picture's render (best of 3): report view %.0f ms, job preview %.0f ms\n", reportBest,
                    previewBest);
    }
    return 0;
}
