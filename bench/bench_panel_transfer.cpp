// A sliced job from the printer panel's Start (the tank question answered) to the simulator's
// start frame, beside the link
// alone (announcement and transfer straight through the command worker, as bench_printer_transfer
// times them) in the same run, against the printer simulator on 127.0.0.1. While the panel sends,
// a 1 ms timer on the GUI thread records the longest gap between its ticks: the GUI stall.
//
// Two jobs: 64 MiB of bytes, and a second-series vector job of 5,000 layers written by the job
// writer (a ring of 64 corners per layer).
//
//   bench_panel_transfer [--runs R]
#include "TevkAlertClearDialog.h"
#include "TevkFakePrinterServer.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterSimulator.h"
#include "TevkPrinterWorker.h"
#include "TevkSliceLayerInfo.h"
#include "TevkVectorJobWriter.h"
#include "TevkWifiDevice.h"
#include "WinUSBCommand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPolygonF>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs the event loop until `done`, looking every 2 ms: the GUI thread sleeps in between, as it
// does in the program, instead of spinning against the threads it waits for.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(2);
    if (!done())
        loop.exec();
    return done();
}

bool hasStartFrame(const TevkPrinterSimulator& engine)
{
    for (const auto& f : engine.frames())
        if (f.commandClass() == 0x12 && f.command() == 0x09)
            return true;
    return false;
}

QString writeBytesJob(const QString& path, qint64 bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 31 + i / 997) & 0xFF);
    for (qint64 left = bytes; left > 0; left -= block.size())
        f.write(block.constData(), int(qMin<qint64>(left, block.size())));
    return path;
}

QString writeLayerJob(const QString& path, int layers)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    TevkVectorJobWriter writer(f, TevkVectorJobWriter::Series::Two, 2560, 1620, 50.0f);
    writer.writeVersion();
    for (int i = 0; i < layers; ++i) {
        QPolygonF ring;
        const double r = 20.0 + 10.0 * std::sin(i * 0.01);
        for (int k = 0; k < 64; ++k)
            ring << QPointF(r * std::cos(k * M_PI / 32), r * std::sin(k * M_PI / 32));
        TevkSliceLayerInfo info;
        writer.writeLayer({ring}, info);
    }
    writer.writeSummary(3600, 12340, layers);
    return path;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The link alone: a worker on its own thread announces and sends, as the panel's worker does.
double linkOnce(const QString& job)
{
    TevkPrinterSimulator engine;
    engine.setLogLimit(40);
    TevkFakePrinterServer server(&engine);
    const quint16 port = server.start();
    QThread thread;
    auto* command = new WinUSBCommand;
    auto* worker = new TevkPrinterWorker(command);
    auto* wifi = new TevkWifiDevice(nullptr, 0, port);
    wifi->setWifiAddress(QHostAddress::LocalHost);
    command->moveToThread(&thread);
    worker->moveToThread(&thread);
    wifi->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(wifi, &TevkWifiDevice::connectToHost, Qt::QueuedConnection);
    waitFor([&] { return server.openConnections() == 1; }, 5000);
    QMetaObject::invokeMethod(
        worker, [&] { worker->onBindWifiDevice(wifi); }, Qt::BlockingQueuedConnection);
    QElapsedTimer t;
    t.start();
    QMetaObject::invokeMethod(worker, [&] {
        worker->execGeneralCommand(5, 1);
        worker->execGeneralCommand(0, job, QString());
        worker->execGeneralCommand(9);
    });
    waitFor([&] { return hasStartFrame(engine); }, 600000);
    const double s = t.nsecsElapsed() * 1e-9;
    QMetaObject::invokeMethod(
        worker,
        [&] {
            delete wifi;
            delete worker;
            delete command;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return s;
}

struct PanelRun
{
    double seconds = 0;
    double stallMs = 0;
};

// The panel: Start pressed on an idle printer that accepts the job.
PanelRun panelOnce(const QString& job)
{
    TevkPrinterSimulator engine;
    engine.setLogLimit(40);
    engine.setReply(0x12, 0x05, QByteArray(1, '\x01'));
    TevkFakePrinterServer server(&engine);
    TevkPrintProcessWid::setLinkPorts(0, server.start());
    TevkPrintProcessWid panel("BENCH", "TORVU 2", nullptr);
    panel.setIntervals(1000, 3600000);
    panel.initWifiDevice(QHostAddress::LocalHost);
    panel.show();
    waitFor([&] { return panel.isWifiConnection(); }, 5000);
    panel.onReceiveMessage(32);
    panel.setSliceFilePath(job);

    PanelRun run;
    QElapsedTimer tick;
    qint64 last = 0;
    QTimer stall;
    stall.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stall, &QTimer::timeout, [&] {
        const qint64 now = tick.nsecsElapsed();
        run.stallMs = std::max(run.stallMs, (now - last) * 1e-6);
        last = now;
    });
    // Timed from the moment the tank question is answered: a person's answer is no cost of the
    // panel's.
    QElapsedTimer t;
    TevkAlertClearDialog::setAnswerHook([&](TevkAlertClearDialog&) {
        t.start();
        tick.start();
        stall.start(1);
        return 1;
    });
    panel.onStartBtnClicked();
    waitFor([&] { return hasStartFrame(engine); }, 600000);
    run.seconds = t.nsecsElapsed() * 1e-9;
    stall.stop();
    return run;
}

// The same 1 ms timer with the panel shown and nothing sent: what the machine's scheduling alone
// costs, for comparison with the stall under a transfer.
double idleStallMs()
{
    TevkPrintProcessWid panel("IDLE", "TORVU 2", nullptr);
    panel.show();
    double worst = 0;
    QElapsedTimer tick;
    qint64 last = 0;
    QTimer stall;
    stall.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stall, &QTimer::timeout, [&] {
        const qint64 now = tick.nsecsElapsed();
        worst = std::max(worst, (now - last) * 1e-6);
        last = now;
    });
    tick.start();
    stall.start(1);
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() > 600; }, 1000);
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("TEVK-bench");
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, atoi(argv[i + 1]));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QSettings().setValue("Reports/Generate", false);
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return 0; });

    QTemporaryDir dir;
    struct Job
    {
        const char* name;
        QString path;
    };
    const std::vector<Job> jobs{{"64 MiB", writeBytesJob(dir.filePath("bytes.kstl"), qint64(64) << 20)},
                                {"5000 layers", writeLayerJob(dir.filePath("layers.kstl"), 5000)}};
    std::printf("%-12s %10s %10s %10s %7s %14s %14s\n", "job", "size MiB", "link s", "panel s", "ratio", "stall med ms",
                "stall max ms");
    for (const Job& job : jobs) {
        std::vector<double> link, panel, stall;
        for (int r = 0; r < runs; ++r) {
            link.push_back(linkOnce(job.path));
            const PanelRun p = panelOnce(job.path);
            panel.push_back(p.seconds);
            stall.push_back(p.stallMs);
        }
        const double size = QFileInfo(job.path).size() / double(1 << 20);
        std::printf("%-12s %10.2f %10.3f %10.3f %7.2f %14.1f %14.1f\n", job.name, size, median(link), median(panel),
                    median(panel) / median(link), median(stall), *std::max_element(stall.begin(), stall.end()));
    }
    std::printf("idle GUI stall of the same timer, nothing sent: %.1f ms\n", idleStallMs());
    return 0;
}
