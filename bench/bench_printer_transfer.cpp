// A sliced job through the printer link: the announcement's MD5 pass beside md5sum, and the
// chunked transfer through the command worker and the TCP channel to the printer simulator on
// 127.0.0.1, beside a raw socket that writes the same 4000-byte frames.
//
//   bench_printer_transfer [--mib N] [--runs R]
#include "TevkFakePrinterServer.h"
#include "TevkPrinterSimulator.h"
#include "TevkPrinterWorker.h"
#include "TevkWifiDevice.h"
#include "WinUSBCommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Timing
{
    double wall = 0; // seconds
    double cpu = 0;  // seconds of the sending thread
};

// Runs `f` on `thread` through `context` and times it there.
Timing timeOn(QObject* context, const std::function<void()>& f)
{
    Timing t;
    QMetaObject::invokeMethod(
        context,
        [&] {
            QElapsedTimer wall;
            const double cpu0 = threadCpuSeconds();
            wall.start();
            f();
            t.wall = double(wall.nsecsElapsed()) * 1e-9;
            t.cpu = threadCpuSeconds() - cpu0;
        },
        Qt::BlockingQueuedConnection);
    return t;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int mib = 64, runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--mib")
            mib = args[i + 1].toInt();
        else if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    QTemporaryDir dir;
    const QString path = dir.filePath("job.kcode");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (int m = 0; m < mib; ++m) {
            for (int i = 0; i < block.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                block[i] = char(x);
            }
            f.write(block);
        }
    }
    const qint64 size = qint64(mib) << 20;
    const int chunks = int((size + WinUSBCommand::kChunkData - 1) / WinUSBCommand::kChunkData);
    std::printf("job: %d MiB, %d chunks of up to %d bytes, %d runs (median)\n", mib, chunks, WinUSBCommand::kChunkData,
                runs);

    TevkPrinterSimulator engine;
    engine.setLogLimit(16);
    TevkFakePrinterServer server(&engine);
    server.start();

    QThread thread;
    auto* command = new WinUSBCommand;
    auto* worker = new TevkPrinterWorker(command);
    auto* wifi = new TevkWifiDevice(nullptr, 0, server.port());
    wifi->setWifiAddress(QHostAddress::LocalHost);
    command->moveToThread(&thread);
    worker->moveToThread(&thread);
    wifi->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(wifi, &TevkWifiDevice::connectToHost);
    if (!waitFor([&] { return server.openConnections() == 1; }, 5000)) {
        std::printf("no connection to the simulator\n");
        return 1;
    }
    QThread::msleep(50);
    QMetaObject::invokeMethod(
        worker, [&] { worker->onBindWifiDevice(wifi); }, Qt::BlockingQueuedConnection);

    std::vector<double> md5Wall, md5Cpu, sendWall, sendCpu, rawWall, rawCpu, md5sumWall;
    for (int r = 0; r < runs + 1; ++r) { // the first run warms the page cache and is not counted
        engine.clear();
        const Timing announce = timeOn(worker, [&] { worker->execGeneralCommand(0, path, QString("bench")); });
        const Timing send = timeOn(worker, [&] { worker->execGeneralCommand(9); });
        waitFor([&] { return engine.frameCount() == chunks + 2; }, 60000);
        if (engine.payloadBytes() < size) {
            std::printf("transfer incomplete: %lld of %lld bytes\n", engine.payloadBytes(), size);
            return 1;
        }
        QElapsedTimer t;
        t.start();
        QProcess md5sum;
        md5sum.start("md5sum", {path});
        md5sum.waitForFinished(-1);
        const double md5sumSeconds = double(t.nsecsElapsed()) * 1e-9;
        if (r == 0)
            continue;
        md5Wall.push_back(announce.wall);
        md5Cpu.push_back(announce.cpu);
        sendWall.push_back(send.wall);
        sendCpu.push_back(send.cpu);
        if (md5sum.exitStatus() == QProcess::NormalExit && md5sum.exitCode() == 0)
            md5sumWall.push_back(md5sumSeconds);
    }

    // The raw socket: the same frames (4000 bytes each, the last one shorter), prepared in
    // memory, each written and waited for as the channel does.
    TevkPrinterSimulator rawEngine;
    rawEngine.setLogLimit(16);
    TevkFakePrinterServer rawServer(&rawEngine);
    rawServer.start();
    QThread rawThread;
    QObject rawContext;
    rawContext.moveToThread(&rawThread);
    rawThread.start();
    QTcpSocket* raw = nullptr;
    QMetaObject::invokeMethod(
        &rawContext,
        [&] {
            raw = new QTcpSocket;
            raw->connectToHost(QHostAddress::LocalHost, rawServer.port());
            raw->waitForConnected(5000);
        },
        Qt::BlockingQueuedConnection);
    QByteArray frame = TevkPrinterSimulator::buildFrame(0x12, 0x0A, QByteArray(24 + WinUSBCommand::kChunkData, 'r'));
    const int lastData = int(size - qint64(chunks - 1) * WinUSBCommand::kChunkData);
    const QByteArray lastFrame = TevkPrinterSimulator::buildFrame(0x12, 0x0A, QByteArray(24 + lastData, 'r'));
    for (int r = 0; r < runs + 1; ++r) {
        rawEngine.clear();
        const Timing t = timeOn(&rawContext, [&] {
            for (int i = 0; i < chunks; ++i) {
                const QByteArray& f = i + 1 < chunks ? frame : lastFrame;
                raw->write(f);
                raw->waitForBytesWritten(30000);
            }
        });
        waitFor([&] { return rawEngine.frameCount() == chunks; }, 60000);
        if (r == 0)
            continue;
        rawWall.push_back(t.wall);
        rawCpu.push_back(t.cpu);
    }
    QMetaObject::invokeMethod(
        &rawContext, [&] { delete raw; }, Qt::BlockingQueuedConnection);
    rawThread.quit();
    rawThread.wait();

    const double mb = double(size) / 1e6;
    std::printf("%-36s %9s %9s %9s\n", "", "wall s", "MB/s", "cpu s");
    std::printf("%-36s %9.3f %9.1f %9.3f\n", "announcement (MD5 pass)", median(md5Wall), mb / median(md5Wall),
                median(md5Cpu));
    if (!md5sumWall.empty())
        std::printf("%-36s %9.3f %9.1f %9s\n", "md5sum (process, same file)", median(md5sumWall),
                    mb / median(md5sumWall), "-");
    std::printf("%-36s %9.3f %9.1f %9.3f\n", "transfer: worker -> simulator", median(sendWall), mb / median(sendWall),
                median(sendCpu));
    std::printf("%-36s %9.3f %9.1f %9.3f\n", "raw socket, same 4000-byte frames", median(rawWall), mb / median(rawWall),
                median(rawCpu));
    std::printf("transfer / raw socket: %.2fx", median(sendWall) / median(rawWall));
    if (!md5sumWall.empty())
        std::printf("   MD5 pass / md5sum: %.2fx", median(md5Wall) / median(md5sumWall));
    std::printf("\n");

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
    return 0;
}
