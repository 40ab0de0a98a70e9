// The status bar of the window itself while a plate of damaged models is sliced for TORVU C: the
// same plate as bench_slice_progress, but opened, repaired, sliced and ended through the
// workspace page as a person does, so that the window's own end of a slice (the summary, the
// report pictures, the warning box) is measured too.
//
//   bench_slice_progress_window [--file model.stl] [--copies 8] [--cancel [--x-key]] [--samples]
//                               [--screenshot out.png]
//
// Without --file the damaged column is made by bench_slice_progress --save-mesh (beside this
// program). It samples the bar's caption every 0.25 s on the GUI thread from the click on Slice to
// the end of the task and prints: when the job file came into place (seen by a thread of its own
// every 5 ms), when the summary was first seen and when the panel placed it, the "Slices Warning"
// box's time, the longest still stretch, and every event that held the GUI thread 100 ms or more
// after the job file. --cancel presses Ctrl+Q in each step of the slice (held at the step's report
// until the window takes the key) and prints how long the slice took to end after the key; it also
// posts the key 20, 100 and 300 ms after the click, or types it through the display with --x-key.
// Needs a display with OpenGL; without DISPLAY it runs itself again under xvfb-run.
//
// Goals: the summary within 0.5 s of the job file; every step ends within 0.5 s of Ctrl+Q.

#include "TevkDefaltProgressHandler.h"
#include "TevkLayout.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSliceModelWidget.h"
#include "TevkWorkspaceWindow.h"
#include "TevkWorldView.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

QElapsedTimer g_clock; // since the click on Slice
QString g_screenshot;  // where the window is saved when the summary is first seen
bool g_xKey = false;   // Ctrl+Q typed through the X server (xdotool) instead of posted

double nowS()
{
    return double(g_clock.nsecsElapsed()) / 1e9;
}

// Every event the GUI thread dispatches from its loop, timed: the long ones after the job file
// are what kept the window from saying "done".
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (QThread::currentThread() != thread() || m_depth > 0 || !m_watch) {
            ++m_depth;
            const bool result = QApplication::notify(receiver, event);
            --m_depth;
            return result;
        }
        const double from = nowS();
        const int type = int(event->type());
        const std::string what = receiver ? receiver->metaObject()->className() : "?";
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double took = nowS() - from;
        if (took >= 0.1)
            m_long.push_back({from, took, what + " (event type " + std::to_string(type) + ")"});
        return result;
    }
    struct Held
    {
        double fromS;
        double tookS;
        std::string what;
    };
    std::vector<Held> m_long;
    bool m_watch = false;

private:
    int m_depth = 0;
};

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The window's own status-bar handler, with a look at every report first, on the reporting thread.
class WatchedProgress : public TevkDefaltProgressHandler
{
public:
    using Watch = std::function<void(const QString& title, const QString& suffix, float fraction)>;
    explicit WatchedProgress(Watch watch) : m_watch(std::move(watch)) {}
    void update(float fraction) override
    {
        m_watch(title, suffix, fraction);
        TevkDefaltProgressHandler::update(fraction);
    }

private:
    Watch m_watch;
};

QStringList jobsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.kcode")}, QDir::Files);
}

struct Sample
{
    double atS;
    QString caption;
};

// One slice from the click to the end of the task. With a step named, Ctrl+Q is pressed there.
struct Run
{
    double jobFileS = -1;        // the job file first seen in place
    double summaryShownS = -1;   // a sample first showed the summary
    double summaryPlacedS = -1;  // the panel named the job (right after placing the summary)
    double warningS = -1;        // the Slices Warning box
    double endS = -1;            // the task's end
    double pressS = -1;          // Ctrl+Q taken by the window
    double finishedReportS = -1; // the slicer's last report: the working files removed
    QString captionAtJob;        // the caption sampled last before the job file was seen
    QString endCaption;
    std::vector<Sample> samples;
};

// With `keyAfterMs` set, Ctrl+Q is posted to the window that many milliseconds after the click,
// as a person's key comes in: the window takes it when its thread next looks at its events.
Run sliceOnce(TimedApplication& app, TevkWorkspaceWindow* window, const QString& title = QString(),
              const QString& step = QString(), int keyAfterMs = -1)
{
    TevkLayout* page = window->workspace();
    TevkSliceModelWidget* panel = page->sliceModelWidget();
    const QString jobFolder = CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("TEMP_DIR"));
    for (const QString& old : jobsIn(jobFolder))
        QFile::remove(jobFolder + QLatin1Char('/') + old);
    Run run;
    std::atomic_bool pressed{false};
    std::atomic<double> jobSeen{-1.0};
    std::atomic_bool watching{true};
    std::thread watcher([&] {
        while (watching) {
            if (jobSeen < 0 && !jobsIn(jobFolder).isEmpty())
                jobSeen = nowS();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // The worker's reports, watched on its thread: when the last one (the working files removed)
    // was made.
    TevkProgressHandler::installMaker([&run] {
        return new WatchedProgress([&run](const QString&, const QString& s, float fraction) {
            if (s.startsWith(QLatin1String(" - finishing")) && fraction >= 1.0f)
                run.finishedReportS = nowS();
        });
    });
    if (!title.isEmpty()) {
        QObject* gui = page;
        TevkProgressHandler::installMaker([&, gui, window] {
            return new WatchedProgress([&, gui, window](const QString& t, const QString& s, float fraction) {
                if (pressed || t != title || (!step.isEmpty() && s != step))
                    return;
                if (s == QLatin1String(" - layer images") && fraction <= 0.0f)
                    return;
                if (pressed.exchange(true))
                    return;
                QMetaObject::invokeMethod(
                    gui,
                    [&run, window] {
                        run.pressS = nowS();
                        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
                    },
                    Qt::BlockingQueuedConnection);
            });
        });
    }
    bool ended = false;
    const QMetaObject::Connection named =
        QObject::connect(page, &TevkLayout::sliceFileNameChanged, page, [&] { run.summaryPlacedS = nowS(); });
    const QMetaObject::Connection after = QObject::connect(panel, &TevkSliceModelWidget::afterSlicingModel, page, [&] {
        ended = true;
        run.endS = nowS();
    });
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        const auto* label = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelTitle"));
        if (label && label->text() == QLatin1String("Slices Warning") && run.warningS < 0)
            run.warningS = nowS();
        return int(TevkMessageBox::Yes);
    });
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const QString caption = page->progressBar()->getCaption();
        const double at = nowS();
        if (jobSeen < 0)
            run.captionAtJob = caption;
        if (run.summaryShownS < 0 && caption.startsWith(QLatin1String("Estimated Time"))) {
            run.summaryShownS = at;
            if (!g_screenshot.isEmpty())
                window->grab().save(g_screenshot);
        }
        run.samples.push_back({at, caption});
    });
    app.m_long.clear();
    app.m_watch = true;
    g_clock.start();
    sampler.start(250);
    std::thread key;
    if (keyAfterMs >= 0) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        key = std::thread([&run, target, keyAfterMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(keyAfterMs));
            run.pressS = nowS();
            if (g_xKey) {
                // Through the display, as a person's key comes: the window reads it from its
                // connection when its thread next looks.
                std::system("xdotool key ctrl+q");
                return;
            }
            // Posted as input comes in: taken when the GUI thread next looks at its events.
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier));
        });
    }
    panel->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
    waitFor([&] { return ended && !page->isBusy(); }, 1800000);
    run.samples.push_back({nowS(), page->progressBar()->getCaption()});
    sampler.stop();
    app.m_watch = false;
    watching = false;
    watcher.join();
    if (key.joinable())
        key.join();
    run.jobFileS = jobSeen;
    run.endCaption = page->progressBar()->getCaption();
    QObject::disconnect(named);
    QObject::disconnect(after);
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return int(TevkMessageBox::Yes); });
    TevkDefaltProgressHandler::install();
    return run;
}

void printStill(const Run& run)
{
    double longest = 0;
    QString at;
    double from = 0;
    QString caption;
    for (const Sample& s : run.samples) {
        if (s.caption != caption) {
            caption = s.caption;
            from = s.atS;
        } else if (s.atS - from > longest) {
            longest = s.atS - from;
            at = caption;
        }
    }
    std::printf("  longest still stretch: %.2f s at \"%s\"\n", longest, qPrintable(at));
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
    // The bench's own settings and folders, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    TimedApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication::setOrganizationName(QStringLiteral("TEVK"));
    QCoreApplication::setApplicationName(QStringLiteral("Tevk Desktop bench"));
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return int(TevkMessageBox::Yes); });
    QString file;
    int copies = 8;
    bool cancel = false, samples = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--file" && i + 1 < args.size())
            file = args[++i];
        else if (args[i] == "--copies" && i + 1 < args.size())
            copies = std::max(1, args[++i].toInt());
        else if (args[i] == "--cancel")
            cancel = true;
        else if (args[i] == "--x-key")
            g_xKey = true;
        else if (args[i] == "--samples")
            samples = true;
        else if (args[i] == "--screenshot" && i + 1 < args.size())
            g_screenshot = args[++i];
    }
    QTemporaryDir dir;
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("damaged.stl"));
        const QString maker = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_slice_progress");
        if (QProcess::execute(maker, {QStringLiteral("--save-mesh"), file}) != 0 || !QFileInfo(file).isFile()) {
            std::fprintf(stderr, "cannot make the model with %s\n", qPrintable(maker));
            return 1;
        }
    }
    QStringList files;
    for (int i = 0; i < copies; ++i)
        files << file;
    std::printf("== the window, %d x %s, TORVU C\n", copies, qPrintable(QFileInfo(file).fileName()));

    TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
    std::unique_ptr<TevkWorkspaceWindow> window(tevkCreateWorkspaceWindow());
    window->resize(1200, 830);
    window->show();
    window->activateWindow();
    if (g_xKey)
        std::system("xdotool mousemove 600 400");
    TevkLayout* page = window->workspace();
    waitFor([&] { return page->worldView()->isValid(); }, 10000);
    bool placed = false;
    QObject::connect(page, &TevkLayout::filesPlaced, page, [&](int) { placed = true; });
    page->loadingFiles(files);
    if (!waitFor([&] { return placed && !page->isBusy(); }, 1800000)) {
        std::fprintf(stderr, "the models were not placed\n");
        return 1;
    }
    std::printf("%d models placed\n", page->getModelInstanceManager()->getAllInstances().size());
    window->findChild<QPushButton*>(QStringLiteral("ToolSlice"))->click();
    waitFor([] { return false; }, 500);

    const Run run = sliceOnce(app, window.get());
    std::printf("slice: %.2f s to the end of the task, ended with \"%s\"\n", run.endS, qPrintable(run.endCaption));
    std::printf("  job file in place at %.2f s, under \"%s\"\n", run.jobFileS, qPrintable(run.captionAtJob));
    std::printf("  summary placed by the panel at %.2f s (%.2f s after the job file), first sampled at %.2f s "
                "(%.2f s after; goal <= 0.5)\n",
                run.summaryPlacedS, run.summaryPlacedS - run.jobFileS, run.summaryShownS,
                run.summaryShownS - run.jobFileS);
    std::printf("  the slicer's last report (working files removed) at %.2f s, the summary placed %.2f s later\n",
                run.finishedReportS, run.summaryPlacedS - run.finishedReportS);
    if (run.warningS >= 0)
        std::printf("  \"Slices Warning\" box at %.2f s\n", run.warningS);
    printStill(run);
    for (const TimedApplication::Held& held : app.m_long)
        std::printf("  the GUI thread held %.2f s from %.2f s: %s\n", held.tookS, held.fromS, held.what.c_str());
    if (samples) {
        for (const Sample& s : run.samples)
            std::printf("    %7.2f  %s\n", s.atS, qPrintable(s.caption));
    }

    g_screenshot.clear();
    // A second Slice with nothing changed: the job is current, the panel says so and slices nothing.
    {
        TevkSliceModelWidget* panel = window->workspace()->sliceModelWidget();
        const QString job = panel->lastResult().fileName;
        const QDateTime written = QFileInfo(job).lastModified();
        bool started = false;
        const QMetaObject::Connection begun =
            QObject::connect(panel, &TevkSliceModelWidget::beforeSlicingModel, panel, [&started] { started = true; });
        g_clock.start();
        panel->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
        const double answeredS = nowS();
        waitFor([] { return false; }, 300);
        QObject::disconnect(begun);
        std::printf("Slice again, nothing changed: answered in %.3f s, \"%s\", %s, job file %s\n", answeredS,
                    qPrintable(window->workspace()->progressBar()->getCaption()),
                    started ? "sliced anew" : "no slice started",
                    QFileInfo(job).lastModified() == written ? "untouched" : "written again");
    }

    if (cancel) {
        const QString exporting = QStringLiteral("Exporting Slice: ");
        const std::vector<std::pair<QString, QString>> steps{
            {QStringLiteral("Preprocessing: "), QString()},
            {QStringLiteral("Slicing: "), QString()},
            {exporting, QStringLiteral(" - layer images")},
            {exporting, QStringLiteral(" - job description")},
            {exporting, QStringLiteral(" - packing")},
            {exporting, QStringLiteral(" - finishing: removing the working files")}};
        for (const auto& step : steps) {
            const Run stopped = sliceOnce(app, window.get(), step.first, step.second);
            if (stopped.pressS < 0) {
                std::printf("Ctrl+Q in \"%s%s\": the step was not reported\n", qPrintable(step.first),
                            qPrintable(step.second));
                continue;
            }
            std::printf("Ctrl+Q in \"%s%s\": the task ended %.3f s after the key (goal <= 0.5), \"%s\"\n",
                        qPrintable(step.first), qPrintable(step.second), stopped.endS - stopped.pressS,
                        qPrintable(stopped.endCaption));
        }
        // The key posted while the window itself is at work: at the start, while
        // the picture of the plate for the job is rendered.
        for (const int ms : {20, 100, 300}) {
            const Run stopped = sliceOnce(app, window.get(), QString(), QString(), ms);
            std::printf("Ctrl+Q %s %d ms after the click: the task ended %.3f s after the key "
                        "(goal <= 0.5), \"%s\"\n",
                        g_xKey ? "typed" : "posted", ms, stopped.endS - stopped.pressS, qPrintable(stopped.endCaption));
            for (const TimedApplication::Held& held : app.m_long)
                std::printf("  the GUI thread held %.2f s from %.2f s: %s\n", held.tookS, held.fromS,
                            held.what.c_str());
        }
    }
    return 0;
}
