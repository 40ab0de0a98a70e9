// A purchased job download from the fake service on 127.0.0.1: a 256 MiB job fetched fresh and
// resumed from its middle by TevkJobDownload, beside `curl -s -o` and `curl -s -C - -o` fetching
// the same file from the same fake. The fake runs on a thread of its own and serves ranges. Prints
// the times, their ratios and how far the resident memory rose during each download of ours.
//
//   bench_job_download [--mib N] [--runs R] [--no-curl]
#include "BenchHelpers.h"
#include "TevkFakeHttpService.h"
#include "TevkJobDownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

// Takes a copy, so sorting leaves the caller's run order alone. An even count gives the upper of
// the two middle values, an empty list 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The fake on its own thread, so that serving does not share the event loop being measured.
class FakeThread : public QThread
{
public:
    // QByteArray shares its data between copies, so the body held here, in main and in the answer
    // is one block of memory as long as none of them is changed.
    explicit FakeThread(QByteArray body) : m_body(std::move(body)) {}
    // Written before ready is released and read by main after acquiring it; 0 means that the
    // service did not start.
    quint16 port = 0;
    QSemaphore ready;

protected:
    void run() override
    {
        // Created inside run() so that it belongs to this thread, whose exec() below serves its
        // events. It is destroyed here too, once quit() ends that loop.
        TevkFakeHttpService fake;
        fake.setKeepRequests(false);
        TevkFakeHttpService::Answer answer;
        answer.body = m_body;
        answer.contentType = "application/octet-stream";
        answer.servesRanges = true;
        fake.setAnswer("GET", "/jobs/bench_1_x", answer);
        if (fake.start())
            port = fake.port();
        // Released even when the start failed; otherwise main would wait forever in acquire()
        // instead of seeing port 0.
        ready.release();
        exec();
    }

private:
    QByteArray m_body;
};

// An unreadable or missing file gives an empty hash, which never equals the expected one, so
// callers need no separate check.
QByteArray hashOf(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// Leaves the first bytes of the body on disk, the state of a transfer that broke off there.
bool writePart(const QString& path, const QByteArray& body, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(body.constData(), bytes) == bytes;
}

struct Ours
{
    double seconds = 0;
    double memoryRiseMb = 0;
    bool ok = false;
};

Ours ours(const QUrl& url, const QString& finalPath)
{
    TevkJobDownload download;
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&download, &TevkJobDownload::finished, &loop,
                     [&](TevkJobDownload::Outcome outcome, const QString& error) {
                         ok = outcome == TevkJobDownload::Outcome::Finished;
                         if (!ok)
                             std::fprintf(stderr, "download failed: %s\n", qPrintable(error));
                         loop.quit();
                     });
    // The body already sits in memory at this point, so it does not count as a rise.
    const double before = residentMb();
    double peak = before;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] { peak = std::max(peak, residentMb()); });
    // Samples every 10 ms on the same event loop as the download; a shorter peak between two ticks
    // can be missed. The reading after the loop covers the time since the last tick.
    sample.start(10);
    QElapsedTimer clock;
    clock.start();
    download.start(url, finalPath);
    loop.exec();
    Ours result;
    result.seconds = clock.nsecsElapsed() / 1e9;
    result.memoryRiseMb = std::max(peak, residentMb()) - before;
    result.ok = ok;
    return result;
}

// Times the whole process, its launch included. A failed exit or more than 10 minutes gives -1.
double curl(const QStringList& arguments)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start("curl", arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int mib = 256;
    int runs = 3;
    bool withCurl = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--mib" && i + 1 < args.size())
            mib = args[++i].toInt();
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == "--no-curl")
            withCurl = false;
    }
    withCurl = withCurl && !QStandardPaths::findExecutable("curl").isEmpty();

    // A job-like body: random bytes, one mebibyte repeated.
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The fixed seed makes the same body on every start of the benchmark, so runs can be compared.
    std::mt19937 random(7);
    for (char& c : block)
        c = char(random());
    QByteArray body;
    body.reserve(qsizetype(mib) << 20);
    for (int i = 0; i < mib; ++i)
        body += block;
    // Taken from memory, before the transfers, so every file is checked against the source.
    const QByteArray expected = QCryptographicHash::hash(body, QCryptographicHash::Sha1);

    FakeThread fake(body);
    fake.start();
    fake.ready.acquire();
    if (fake.port == 0)
        return 1;
    const QUrl url(QString("http://127.0.0.1:%1/jobs/bench_1_x").arg(fake.port));
    QTemporaryDir dir;
    const QString job = dir.filePath("job.kstl");
    // Asked of TevkJobDownload itself, so that the half file written below carries the name the
    // class uses.
    const QString partial = TevkJobDownload::partialPath(job);
    const QString curlFile = dir.filePath("curl.kstl");
    // 256 MiB gives an offset of 134,217,728 bytes.
    const qint64 half = body.size() / 2;

    std::vector<double> fresh, resumed, curlFresh, curlResumed, rise;
    for (int run = 0; run < runs; ++run) {
        // Both files have to go, or a leftover of the previous run could turn the fresh download
        // into a resumed one.
        QFile::remove(job);
        QFile::remove(partial);
        Ours a = ours(url, job);
        if (!a.ok || hashOf(job) != expected)
            return std::fprintf(stderr, "fresh download wrong\n"), 1;
        fresh.push_back(a.seconds);
        rise.push_back(a.memoryRiseMb);

        // The finished job is removed and half of the body put at the partial path, so the next
        // call has something to resume. The hash afterwards covers the joined file, both the old
        // half and the new.
        QFile::remove(job);
        if (!writePart(partial, body, half))
            return 1;
        Ours b = ours(url, job);
        if (!b.ok || hashOf(job) != expected)
            return std::fprintf(stderr, "resumed download wrong\n"), 1;
        resumed.push_back(b.seconds);
        rise.push_back(b.memoryRiseMb);

        if (withCurl) {
            QFile::remove(curlFile);
            curlFresh.push_back(curl({"-s", "-o", curlFile, url.toString()}));
            // Opening for writing truncates, so the full file that curl just fetched becomes the
            // first half again; "-C -" makes curl take its offset from that length.
            if (!writePart(curlFile, body, half))
                return 1;
            curlResumed.push_back(curl({"-s", "-C", "-", "-o", curlFile, url.toString()}));
            if (hashOf(curlFile) != expected)
                return std::fprintf(stderr, "curl's resumed file wrong\n"), 1;
        }
        std::printf("run %d: fresh %.3f s, resumed %.3f s", run + 1, a.seconds, b.seconds);
        if (withCurl)
            std::printf("; curl %.3f s, curl -C - %.3f s", curlFresh.back(), curlResumed.back());
        std::printf("; memory rise %.1f / %.1f MB\n", a.memoryRiseMb, b.memoryRiseMb);
    }
    // MiB per second from the median time: 256 MiB in 0.5 s prints 512.
    std::printf("%d MiB job: fresh median %.3f s (%.0f MiB/s), resumed from the middle median %.3f s\n", mib,
                median(fresh), mib / median(fresh), median(resumed));
    // The ratios are our time over curl's: 0.6 s against 0.5 s prints 1.20, and below 1 ours is
    // faster.
    if (withCurl)
        std::printf("curl -s -o median %.3f s, curl -s -C - -o median %.3f s; ratio fresh %.2f, resumed %.2f\n",
                    median(curlFresh), median(curlResumed), median(fresh) / median(curlFresh),
                    median(resumed) / median(curlResumed));
    // The list holds two values per run, fresh and resumed, so this is the worst of both kinds.
    std::printf("largest rise of resident memory during a download: %.1f MB\n",
                *std::max_element(rise.begin(), rise.end()));
    // Ends the thread's event loop, then waits for run() to return: a QThread must not be
    // destroyed while it is still running.
    fake.quit();
    fake.wait();
    return 0;
}
