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
#include <memory>

#include <unistd.h>

namespace {

// The longest gap between two ticks of a 2 ms timer on the GUI thread: how long the page
// could not answer a person.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
    }
    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longestNs) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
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
    QApplication app(argc, argv);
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
    StallMeter stall;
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

    if (supports) {
        models->selectAllInstances();
        stall.start();
        clock.restart();
        page->onContextConstructed();
        waitFor([&] { return !page->isBusy(); }, 3600000);
        std::printf("support generation: %.0f ms; longest GUI stall: %.0f ms (goal <= 100)\n",
                    double(clock.nsecsElapsed()) / 1e6, stall.stopMs());
    }
    if (slice) {
        bool sliced = false;
        QObject::connect(page->sliceModelWidget(), &TevkSliceModelWidget::afterSlicingModel, page,
                         [&] { sliced = true; });
        stall.start();
        clock.restart();
        page->sliceModelWidget()->onSliceButtonClicked();
        waitFor([&] { return sliced; }, 3600000);
        std::printf("slicing: %.0f ms, %d layers; longest GUI stall: %.0f ms (goal <= 100)\n",
                    double(clock.nsecsElapsed()) / 1e6, page->sliceModelWidget()->lastResult().layerCount,
                    stall.stopMs());
    }
    return 0;
}
