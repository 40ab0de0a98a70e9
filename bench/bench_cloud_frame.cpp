// The cloud request frame under load: 10,000 tagged requests, 64 in flight, to the fake service on
// 127.0.0.1, each result handed to 10 delegates; beside a bare QNetworkAccessManager loop that
// posts the same bodies to the same fake. Prints both times, their ratio, and the resident memory
// after 100 and after 10,000 requests of the frame.
//
//   bench_cloud_frame [--requests N] [--inflight K] [--runs R]
#include "BenchHelpers.h"
#include "TevkCloudAddress.h"
#include "TevkCloudForm.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreHttpOper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {
using Op = TevkStore::HttpOper;

// Compares the cloud request layer with a plain network manager by keeping a fixed number of
// requests in flight until a total is reached. Delegates count the results that the shared
// HttpOper hands out, and the first one also drives the run: each result it hears sends the next
// request or ends the event loop. The bare loop does the same from each reply's finished signal.
// Fake service and clients share one process and thread of control in main, which sets the address
// and the answer before the first run.
class Counter : public Op::HttpDelegate
{
public:
    int results = 0;
    std::function<void()> onResult;
    void httpRequireResult(Op::OperType, const QByteArray& data) override
    {
        ++results;
        bytes += data.size();
        if (onResult)
            onResult();
    }
    qint64 bytes = 0;
};

struct FrameRun
{
    double seconds = 0;
    double rssAfter100 = 0;
    double rssAfterAll = 0;
};

FrameRun runFrame(int requests, int inflight)
{
    // The vector never grows after this, so the registered pointers stay valid until they are
    // unregistered below.
    std::vector<Counter> delegates(10);
    for (Counter& d : delegates)
        Op::getInstance()->registerHttpDelegate(&d);
    int sent = 0;
    FrameRun run;
    QEventLoop loop;
    // Does nothing once the total is sent. With 100 requests and 64 in flight, results 1 to 36
    // send the remainder, 37 to 99 find nothing left, and result 100 ends the loop.
    auto sendOne = [&] {
        if (sent < requests) {
            ++sent;
            Op::getInstance()->requireAllModelList(0, 1);
        }
    };
    delegates[0].onResult = [&] {
        // main() raises the request count to at least 100, so this sample is always reached in a
        // complete run.
        if (delegates[0].results == 100)
            run.rssAfter100 = residentMb();
        if (delegates[0].results == requests)
            loop.quit();
        else
            sendOne();
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < inflight; ++i)
        sendOne();
    loop.exec();
    run.seconds = timer.elapsed() / 1000.0;
    // Objects passed to deleteLater() may still be waiting when the loop ends. Deleting them first
    // keeps them out of the final memory figure, and the clock has already been read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run.rssAfterAll = residentMb();
    for (Counter& d : delegates) {
        if (d.results != requests)
            std::fprintf(stderr, "a delegate heard %d results, not %d\n", d.results, requests);
        // The operator is shared between runs and holds pointers into this local vector, so each
        // delegate must leave before the function returns.
        Op::getInstance()->unRegisterHttpDelegate(&d);
    }
    return run;
}

double runBare(const QUrl& url, int requests, int inflight)
{
    QNetworkAccessManager manager;
    const QByteArray body = TevkCloudForm().add("start", 0).add("num", 1).body();
    int sent = 0;
    int done = 0;
    QEventLoop loop;
    // A std::function rather than auto, because the reply handler inside has to call sendOne
    // again.
    std::function<void()> sendOne = [&] {
        if (sent >= requests)
            return;
        ++sent;
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = manager.post(request, body);
        // The reply pointer is captured by value since it is gone when sendOne returns; the rest
        // is captured by reference and lives until exec() ends. The signal also fires for failed
        // requests, so they count as done.
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
            reply->readAll();
            reply->deleteLater();
            if (++done == requests)
                loop.quit();
            else
                sendOne();
        });
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < inflight; ++i)
        sendOne();
    loop.exec();
    return timer.elapsed() / 1000.0;
}
} // namespace

int main(int argc, char** argv)
{
    // The base address is a setting: keep it out of the user's own settings.
    QTemporaryDir config;
    // Must precede anything that reads settings, because Qt takes its configuration directory from
    // this variable.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    int requests = 10000;
    int inflight = 64;
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--requests")
            requests = std::max(100, args[i + 1].toInt());
        else if (args[i] == "--inflight")
            inflight = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    // Drops Qt's own messages so that logging adds neither time nor output. The results use printf
    // and are unaffected.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    TevkFakeHttpService fake;
    if (!fake.start())
        return 1;
    // The fake runs in this process, so requests it kept would show up in the resident memory
    // measured here.
    fake.setKeepRequests(false);
    TevkFakeHttpService::Answer answer;
    answer.body = R"({"code":1,"msg":"","total":1,"data":[{"entity_id":1,"name":"n","sku":"s","img":"i","price":1}]})";
    fake.setAnswer("POST", "/product/total", answer);
    TevkCloudAddress::setBase(fake.baseAddress());
    const QUrl url(fake.baseAddress() + "/product/total");

    std::vector<double> frame, bare;
    FrameRun last;
    for (int r = 0; r < runs; ++r) {
        // Memory is read for the whole process, so from the second run on it includes what earlier
        // runs left behind.
        last = runFrame(requests, inflight);
        frame.push_back(last.seconds);
        fake.clearRequests();
        bare.push_back(runBare(url, requests, inflight));
        fake.clearRequests();
        std::printf("run %d: frame %.3f s, bare %.3f s, resident %.1f MB after 100, %.1f MB after %d\n", r + 1,
                    last.seconds, bare.back(), last.rssAfter100, last.rssAfterAll, requests);
        std::fflush(stdout);
    }
    std::sort(frame.begin(), frame.end());
    std::sort(bare.begin(), bare.end());
    // The upper middle value is used when the number of runs is even.
    const double f = frame[frame.size() / 2];
    const double b = bare[bare.size() / 2];
    std::printf("%d requests, %d in flight, 10 delegates: frame median %.3f s (%.0f/s), bare median %.3f s "
                "(%.0f/s), ratio %.2f\n",
                requests, inflight, f, requests / f, b, requests / b, f / b);
    return 0;
}
