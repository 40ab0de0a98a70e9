// The firmware download of the printer settings: a 64 MiB image from the fake service on
// 127.0.0.1 into the temporary folder with its MD5, from the start of the request to the header
// record handed to the printer link; beside `curl -s -o` and `md5sum` on the same file. Meanwhile
// a 2 ms timer on the GUI thread records the longest stall between its ticks. The fake serves from
// a thread of its own, so that its writes do not count as the updater's stalls. The pause before
// the start (1000 ms) and the transfer's pace are the update's own and are left out.
//
//   bench_firmware_download [--mib N] [--runs R]
#include "PrinterUpdateObject.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkPayload.h"
#include "TevkPrintProcessWid.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Run
{
    double seconds = -1;
    double longestStallMs = 0;
    QString md5;
};

Run runUpdater(TevkPrintProcessWid* panel, const QString& url)
{
    Run run;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    auto header = QObject::connect(
        panel, &TevkPrintProcessWid::sendUpdateCommand, panel,
        [&](UPDATE_COMMAND type, const QByteArray&) {
            if (type == UPDATE_FIRMWARE_HEADER) {
                run.seconds = clock.nsecsElapsed() / 1e9;
                loop.quit();
            }
        },
        Qt::DirectConnection);
    PrinterUpdateObject::setStartPauseMs(0);
    clock.start();
    sinceTick.start();
    ticker.start();
    PrinterUpdateObject object(url, panel);
    QObject::connect(&object, &PrinterUpdateObject::sig_hasError, &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    QObject::disconnect(header);
    run.md5 = object.md5();
    QFile::remove(object.firmwarePath());
    return run;
}

// The same ticker on an idle event loop for as long: what the machine's load alone costs.
double idleStallMs(double seconds)
{
    double longest = 0;
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    sinceTick.start();
    ticker.start();
    loop.exec();
    return longest;
}

Run runPeers(const QString& url, const QString& path)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), path, url});
    QEventLoop loop;
    QObject::connect(&curl, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QObject::connect(&curl, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    loop.exec();
    if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return run;
    QProcess md5;
    md5.start(QStringLiteral("md5sum"), {path});
    md5.waitForFinished(60000);
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.md5 = QString::fromLatin1(md5.readAllStandardOutput().left(32));
    QFile::remove(path);
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temp;
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    QApplication app(argc, argv);
    int mib = 64;
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--mib"))
            mib = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(i + 1).toInt();
    }
    // A failure shows in the output, not in a box nobody answers.
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return 0; });

    QThread serverThread;
    serverThread.start();
    QObject context;
    context.moveToThread(&serverThread);
    TevkFakeHttpService* web = nullptr;
    QString base;
    const qint64 bytes = qint64(mib) * 1024 * 1024;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            web = new TevkFakeHttpService;
            web->setKeepRequests(false);
            web->start();
            TevkFakeHttpService::Answer answer;
            answer.fillBytes = bytes;
            answer.contentType = "application/octet-stream";
            web->setAnswer("GET", "/firmware/image.bin", answer);
            base = web->baseAddress();
        },
        Qt::BlockingQueuedConnection);
    const QString url = base + QStringLiteral("/firmware/image.bin");
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(QByteArray(int(bytes), 'x'), QCryptographicHash::Md5).toHex());

    TevkPrintProcessWid panel(QStringLiteral("BENCH0000000000000001"), QStringLiteral("TORVU 2"), nullptr);
    std::vector<double> ours, peers, stalls, idle;
    bool correct = true;
    for (int i = 0; i < runs; ++i) {
        const Run a = runUpdater(&panel, url);
        const Run b = runPeers(url, temp.filePath(QStringLiteral("curl.bin")));
        correct = correct && a.seconds > 0 && a.md5 == expected;
        if (a.seconds > 0)
            ours.push_back(a.seconds);
        if (b.seconds > 0)
            peers.push_back(b.seconds);
        stalls.push_back(a.longestStallMs);
        idle.push_back(idleStallMs(std::max(a.seconds, 0.5)));
        std::printf("run %d: updater %.3f s (longest GUI stall %.1f ms; idle loop %.1f ms), curl + md5sum %s\n", i + 1,
                    a.seconds, a.longestStallMs, idle.back(),
                    b.seconds > 0 ? qPrintable(QString::number(b.seconds, 'f', 3) + " s") : "n/a");
    }
    std::printf("%d MiB: updater best %.3f s median %.3f s; curl -s -o + md5sum best %.3f s median %.3f s\n", mib,
                ours.empty() ? 0 : *std::min_element(ours.begin(), ours.end()), median(ours),
                peers.empty() ? 0 : *std::min_element(peers.begin(), peers.end()), median(peers));
    if (!ours.empty() && !peers.empty())
        std::printf("updater / peers (best): %.2f (goal at most 1.5)\n",
                    *std::min_element(ours.begin(), ours.end()) / *std::min_element(peers.begin(), peers.end()));
    std::printf("longest GUI stall: %.1f ms, median of the runs %.1f ms (goal at most 50 ms); an idle loop's on this "
                "machine now: %.1f ms; MD5 %s; payload blocks left %d\n",
                *std::max_element(stalls.begin(), stalls.end()), median(stalls),
                *std::max_element(idle.begin(), idle.end()), correct ? "right" : "WRONG", TevkPayload::liveBlocks());

    QMetaObject::invokeMethod(
        &context, [&] { delete web; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return correct ? 0 : 1;
}
