// A sliced job through the printer link: the announcement's MD5 pass beside md5sum, and the
// chunked transfer through the command worker and the TCP channel to the printer simulator on
// 127.0.0.1, beside a raw socket that writes the same 4000-byte frames.
//
//   bench_printer_transfer [--mib N] [--runs R] [--verbose 1]
#include "TevkFakePrinterServer.h"
#include "TevkPrinterSimulator.h"
#include "TevkPrinterWorker.h"
#include "TevkWifiDevice.h"
#include "WinUSBCommand.h"

#include <QCoreApplication>
#include <QDir>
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
#include <map>
#include <unistd.h>
#include <vector>

namespace {

// Reads the CPU clock of the calling thread alone, so a difference means something only when both
// readings come from the same thread. timeOn therefore calls it inside the function it hands over,
// not before and after the hand-over.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One measured call. Where wall is well above cpu, the thread spent the difference waiting, for
// instance on the socket, rather than computing.
struct Timing
{
    double wall = 0; // seconds
    double cpu = 0;  // seconds of the sending thread
};

// Runs `f` on `thread` through `context` and times it there.
Timing timeOn(QObject* context, const std::function<void()>& f)
{
    Timing t;
    // The blocking call keeps `t` and `f` alive while the other thread uses them by reference, and
    // makes the result complete on return. The context must live in another thread with a running
    // event loop: called from the context's own thread, this would deadlock.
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

// Polls from the main thread and keeps its events flowing meanwhile. The condition is evaluated
// once more after the loop, so one that comes true just at the time limit still counts as success.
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

// CPU seconds so far of every thread of this process with the given name, by thread id (clock
// ticks of /proc, 10 ms steps: enough to tell whether a simulator keeps up).
std::map<int, double> threadCpuByName(const QByteArray& name)
{
    std::map<int, double> out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The kernel ends the name in comm with a newline, hence the trimming, and cuts names to
        // 15 characters, so a longer `name` would never match.
        QFile comm("/proc/self/task/" + tid + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat("/proc/self/task/" + tid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The command may itself contain spaces and parentheses, so the split starts two
        // characters past the last ')'. Index 0 is then field 3, the state, which puts field 14 at
        // index 11 and field 15 at index 12.
        const QByteArray line = stat.readAll();
        // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            out[tid.toInt()] = (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return out;
}

// Sorts its own copy, so the caller's vector keeps its order. For an even count it takes the upper
// of the two middle values: with 4 values, index 2, the third smallest. The vector must not be
// empty, which is why the md5sum figures are tested before use.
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
    bool verbose = false;
    const QStringList args = app.arguments();
    // Options come in pairs, so one standing last without its value is ignored. At least one run
    // is forced, because the medians and the smallest and largest ratio need a value.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--mib")
            mib = args[i + 1].toInt();
        else if (args[i] == "--verbose")
            verbose = args[i + 1].toInt() != 0;
        else if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    // Discards Qt's log messages, so they neither cost time in the measured calls nor mix with the
    // table, which goes through printf.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    QTemporaryDir dir;
    const QString path = dir.filePath("job.kcode");
    {
        // The inner scope closes the file, and so flushes what is still buffered, before the job
        // is read.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        // Xorshift state with a fixed seed, so each start of the benchmark writes the same bytes.
        // It must not be zero, since zero would stay zero, and it carries over from block to
        // block, so the blocks differ.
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
    // Rounds up, so a partial chunk counts as one: with 1000 bytes per chunk, a job of 2500 bytes
    // would give (2500 + 999) / 1000 = 3.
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
    // moveToThread has to be called from the thread an object currently belongs to, here the main
    // one. From now on the three are reached through invokeMethod.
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

    // The raw socket: the same frames (4000 bytes each, the last one shorter), prepared in
    // memory, each written and waited for as the channel does, to a simulator of its own.
    TevkPrinterSimulator rawEngine;
    rawEngine.setLogLimit(16);
    TevkFakePrinterServer rawServer(&rawEngine);
    rawServer.start();
    QThread rawThread;
    // An anchor for running code on rawThread. The socket is created inside such a call, so it
    // belongs to that thread and must be written to and deleted there as well.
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
    // What remains after the full chunks: with 1000 per chunk, 2500 bytes in 3 chunks leave 500.
    // The 24 bytes added to each payload come on top of the data.
    const int lastData = int(size - qint64(chunks - 1) * WinUSBCommand::kChunkData);
    const QByteArray lastFrame = TevkPrinterSimulator::buildFrame(0x12, 0x0A, QByteArray(24 + lastData, 'r'));
    // sendData takes a non-const pointer, so the channel test needs a frame it may call data() on.
    // This one shares its bytes with lastFrame until the first such call, whose copy falls into
    // the uncounted first run.
    QByteArray lastFrameCopy = lastFrame;

    // Runs alternate between the link and the raw socket, so that both see the same load.
    std::vector<double> md5Wall, md5Cpu, sendWall, sendCpu, channelWall, channelCpu, rawWall, rawCpu, md5sumWall,
        ratios;
    for (int r = 0; r < runs + 1; ++r) { // the first run warms the page cache and is not counted
        engine.clear();
        const std::map<int, double> simulatorsBefore = threadCpuByName("fake printer");
        const Timing announce = timeOn(worker, [&] { worker->execGeneralCommand(0, path, QString("bench")); });
        // Needs the announcement above to have gone first. The timing ends when the call returns;
        // the wait for the simulator comes after it and is not part of the figure.
        const Timing send = timeOn(worker, [&] { worker->execGeneralCommand(9); });
        // The announcement and the transfer together are expected to bring two frames besides the
        // chunks. The outcome of the wait is not looked at; the payload count below decides
        // whether the run is valid.
        waitFor([&] { return engine.frameCount() == chunks + 2; }, 60000);
        if (engine.payloadBytes() < size) {
            std::printf("transfer incomplete: %lld of %lld bytes\n", engine.payloadBytes(), size);
            return 1;
        }

        // The channel alone: the prepared frames through TevkWifiDevice on the worker's thread,
        // to tell what the channel adds from what the chunk frames cost to make.
        engine.clear();
        const Timing channel = timeOn(worker, [&] {
            for (int i = 0; i < chunks; ++i) {
                // With 3 chunks, i = 0 and 1 take the full frame and i = 2 the short one.
                QByteArray& f = i + 1 < chunks ? frame : lastFrameCopy;
                wifi->sendData(reinterpret_cast<unsigned char*>(f.data()), f.size());
            }
        });
        waitFor([&] { return engine.frameCount() == chunks; }, 60000);

        rawEngine.clear();
        const Timing rawSend = timeOn(&rawContext, [&] {
            for (int i = 0; i < chunks; ++i) {
                const QByteArray& f = i + 1 < chunks ? frame : lastFrame;
                raw->write(f);
                // No event loop runs inside this call, so this wait is what pushes the bytes out,
                // and a frame is handed to the system before the next is queued.
                raw->waitForBytesWritten(30000);
            }
        });
        waitFor([&] { return rawEngine.frameCount() == chunks; }, 60000);

        const std::map<int, double> simulatorsAfter = threadCpuByName("fake printer");
        QElapsedTimer t;
        // The figure includes starting and ending the process, which weighs more the smaller the
        // job is.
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
        channelWall.push_back(channel.wall);
        channelCpu.push_back(channel.cpu);
        rawWall.push_back(rawSend.wall);
        rawCpu.push_back(rawSend.cpu);
        // Pairs the two transfers of the same run, so load that slows both largely cancels out.
        ratios.push_back(send.wall / rawSend.wall);
        if (md5sum.exitStatus() == QProcess::NormalExit && md5sum.exitCode() == 0)
            md5sumWall.push_back(md5sumSeconds);
        if (verbose) {
            std::printf("run %d: link %.3f s (cpu %.3f), channel alone %.3f s (cpu %.3f), raw %.3f s (cpu %.3f), "
                        "%.2fx; simulators' CPU s:",
                        r, send.wall, send.cpu, channel.wall, channel.cpu, rawSend.wall, rawSend.cpu,
                        send.wall / rawSend.wall);
            // The map goes by ascending thread id, which puts the simulator started first in
            // front. at() throws for a thread that was absent from the earlier snapshot, so both
            // simulators must already be running when a run begins.
            for (const auto& entry : simulatorsAfter)
                std::printf(" %.2f", entry.second - simulatorsBefore.at(entry.first));
            std::printf(" (the link's first)\n");
        }
    }
    // Has to come before quit(): the socket must be deleted on its own thread, and the blocking
    // call needs that thread's event loop.
    QMetaObject::invokeMethod(
        &rawContext, [&] { delete raw; }, Qt::BlockingQueuedConnection);
    rawThread.quit();
    rawThread.wait();

    // Decimal megabytes, unlike the job size in MiB: 64 MiB count as 67.1 MB.
    const double mb = double(size) / 1e6;
    std::printf("%-36s %9s %9s %9s\n", "", "wall s", "MB/s", "cpu s");
    std::printf("%-36s %9.3f %9.1f %9.3f\n", "announcement (MD5 pass)", median(md5Wall), mb / median(md5Wall),
                median(md5Cpu));
    if (!md5sumWall.empty())
        std::printf("%-36s %9.3f %9.1f %9s\n", "md5sum (process, same file)", median(md5sumWall),
                    mb / median(md5sumWall), "-");
    std::printf("%-36s %9.3f %9.1f %9.3f\n", "transfer: worker -> simulator", median(sendWall), mb / median(sendWall),
                median(sendCpu));
    std::printf("%-36s %9.3f %9.1f %9.3f\n", "channel alone, prepared frames", median(channelWall),
                mb / median(channelWall), median(channelCpu));
    std::printf("%-36s %9.3f %9.1f %9.3f\n", "raw socket, same 4000-byte frames", median(rawWall), mb / median(rawWall),
                median(rawCpu));
    // The two ratios can differ. Link times of 1, 2 and 4 s against raw times of 1, 1 and 4 s give
    // 2 / 1 = 2 from the medians, but a median of 1 from the runs' ratios 1, 2 and 1.
    std::printf("transfer / raw socket: %.2fx (median of the runs' own ratios %.2fx, %.2f - %.2f)",
                median(sendWall) / median(rawWall), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    if (!md5sumWall.empty())
        std::printf("   MD5 pass / md5sum: %.2fx", median(md5Wall) / median(md5sumWall));
    std::printf("\n");

    // The objects are deleted on the thread they live in, while its event loop still runs. The
    // command goes after the worker, which was constructed with it.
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
