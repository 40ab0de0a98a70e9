// The store page against the fake service on 127.0.0.1, in an offscreen window.
//
// Grid: 1,000 models with 300 x 300 JPEG thumbnails; the grid at 1200 x 830 (8 tiles) and at
// 3840 x 2160 (66 tiles) is paged from the first page to the last. Per page: the time from the
// page's request to its last thumbnail shown, the longest stretch the GUI thread did not answer a
// 1 ms timer probe, the connections the fake accepted, the resident memory; beside it curl
// --parallel fetching the same page's thumbnails from the same fake, and one bare list round trip.
//
// Detail page: a model with 9 pictures of 1920 x 1080 and 25 reviews with pictures, opened
// through the real dispatcher: the time to the last picture, the peak thread count of the
// process (against the count before) and the longest GUI stall.
//
// The window is shown first and the store page opened in it, as the program's main window is shown
// before the store is opened; with --with-window the window and the store page are shown at once
// (the first page then includes the window's first expose, as in the earlier figures).
//
//   bench_store_grid [--pages N] [--no-curl] [--events] [--with-window]
#include "BenchEventLog.h"
#include "BenchHelpers.h"
#include "CommentWidget.h"
#include "DownloadImg.h"
#include "ModelDetailWidget.h"
#include "ModelView.h"
#include "PageWidget.h"
#include "ShowModelDetailUI.h"
#include "StoreWidget.h"
#include "StoreWindowHost.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreUser.h"
#include "WaitWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>

namespace {
constexpr int kModels = 1000;

QByteArray jpeg(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    // A gradient with some detail, so the JPEG is of an honest size.
    for (int y = 0; y < size.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 255 / size.width() + seed * 37) & 255, (y * 255 / size.height() + seed * 11) & 255,
                           ((x ^ y) + seed) & 255);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

long procStatus(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return 0;
}

QString threadNames()
{
    QMap<QString, int> names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        if (comm.open(QIODevice::ReadOnly))
            ++names[QString::fromUtf8(comm.readAll().trimmed())];
    }
    QStringList out;
    for (auto it = names.begin(); it != names.end(); ++it)
        out << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    return out.join(", ");
}

double rssMb()
{
    return procStatus("VmRSS:") / 1024.0;
}

// The longest gap between two ticks of a 1 ms timer on the GUI thread, and the peak thread count.
class Probe : public QObject
{
public:
    Probe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
            if (++m_ticks % 5 == 0) {
                const long threads = procStatus("Threads:");
                if (threads > m_threads)
                    m_names = threadNames();
                m_threads = std::max(m_threads, threads);
            }
        });
    }
    void start()
    {
        m_longestNs = 0;
        m_threads = procStatus("Threads:");
        m_clock.start();
        m_lastNs = 0;
        m_timer.start(1);
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return m_longestNs / 1e6; }
    long threads() const { return m_threads; }
    // The threads by name at the peak, "name x count".
    QString namesAtPeak() const { return m_names; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    long m_threads = 0;
    int m_ticks = 0;
    QString m_names;
};


class Host : public StoreWindowHost
{
public:
    QSize size;
    QWidget* window = nullptr;
    QSize mainWindowSize() const override { return size; }
    QWidget* mainWindow() const override { return window; }
    void registerSizeDelegate(SizeDelegate*) override {}
    void unRegisterSizeDelegate(SizeDelegate*) override {}
};

// The fake service on a thread of its own: serving the pictures is not the GUI thread's work, so
// the stall probe measures the store page alone. Every call waits for the service's thread.
class ThreadedFake
{
public:
    ThreadedFake() { m_thread.start(); }
    ~ThreadedFake()
    {
        QMetaObject::invokeMethod(
            m_fake, [this] { delete m_fake; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool start()
    {
        m_fake = new TevkFakeHttpService;
        m_fake->moveToThread(&m_thread);
        bool ok = false;
        onThread([&] {
            ok = m_fake->start();
            m_base = m_fake->baseAddress();
        });
        return ok;
    }
    QString baseAddress() const { return m_base; }
    void setKeepRequests(bool keep)
    {
        onThread([&] { m_fake->setKeepRequests(keep); });
    }
    void setAnswer(const QByteArray& method, const QByteArray& path, const TevkFakeHttpService::Answer& answer)
    {
        onThread([&] { m_fake->setAnswer(method, path, answer); });
    }
    int connectionCount()
    {
        int count = 0;
        onThread([&] { count = m_fake->connectionCount(); });
        return count;
    }

private:
    void onThread(const std::function<void()>& call)
    {
        QMetaObject::invokeMethod(m_fake, call, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    TevkFakeHttpService* m_fake = nullptr;
    QString m_base;
};

QString thumbPath(int i)
{
    return QStringLiteral("/thumb/%1.jpg").arg(i);
}

QByteArray listing(ThreadedFake& fake, int start, int num)
{
    QJsonArray data;
    for (int i = start; i < std::min(kModels, start + num); ++i)
        data.append(QJsonObject{{"entity_id", i + 1},
                                {"name", QStringLiteral("Model %1").arg(i + 1)},
                                {"sku", QStringLiteral("SKU-%1").arg(i + 1)},
                                {"img", fake.baseAddress() + thumbPath(i)},
                                {"price", (i % 7) * 1.5}});
    return QJsonDocument(QJsonObject{{"code", 1}, {"msg", ""}, {"total", kModels}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

double listRoundTripMs(const QString& base)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(base + "/product/category"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = manager.post(request, QByteArray("start=0&num=8"));
    waitFor([reply] { return reply->isFinished(); }, 10000);
    const double ms = clock.nsecsElapsed() / 1e6;
    delete reply;
    return ms;
}

// curl is run by a shell started before any window exists. Started from the benchmark itself
// (QProcess forks it), every fork left the benchmark's memory copy-on-write, and the next repaint
// of a 4K window then took a page fault for each of the 8,100 pages of its 33 MB backing store:
// 160 to 400 ms the probe booked as the grid's stall, which the program never meets.
class CurlShell
{
public:
    bool start()
    {
        m_shell.start(QStringLiteral("sh"), QStringList());
        return m_shell.waitForStarted();
    }
    ~CurlShell()
    {
        m_shell.closeWriteChannel();
        m_shell.waitForFinished(5000);
    }
    double fetch(const QStringList& urls)
    {
        if (urls.isEmpty())
            return 0;
        QByteArray command = "curl --parallel --parallel-max 64 -s";
        for (const QString& url : urls)
            command += " -o /dev/null '" + url.toUtf8() + "'";
        command += "; echo curl-done\n";
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        m_shell.write(command);
        waitFor(
            [&] {
                output += m_shell.readAllStandardOutput();
                return output.contains("curl-done");
            },
            60000);
        return clock.nsecsElapsed() / 1e6;
    }

private:
    QProcess m_shell;
};

void gridScenario(ThreadedFake& fake, Host& host, QSize size, int maxPages, CurlShell* curlShell, bool logEvents,
                  bool storeWithWindow)
{
    host.size = size;
    QWidget window;
    host.window = &window;
    window.resize(size);
    auto* page = new StoreWidget(&window);
    page->resize(size);
    ModelView* grid = page->modelView();
    if (!storeWithWindow) {
        // As in the program: the main window has been shown (on another of its pages) before the
        // store is opened, so its backing store exists and the store's first page is the page's
        // own work. The window's first show is measured apart.
        page->hide();
        Probe windowProbe;
        windowProbe.start();
        window.show();
        // A second: nobody opens the store sooner after the window appears.
        waitFor([] { return false; }, 1000);
        windowProbe.stop();
        std::printf("window shown without the store: longest stall %.1f ms (the window's first expose)\n",
                    windowProbe.longestMs());
    }
    QList<ShowModelDetailUI*> tiles;
    int settled = 0;
    auto connectTiles = [&] {
        tiles = grid->findChildren<ShowModelDetailUI*>();
        for (ShowModelDetailUI* tile : tiles)
            QObject::connect(
                tile, &ShowModelDetailUI::pictureSettled, &window, [&settled] { ++settled; }, Qt::UniqueConnection);
    };
    Probe probe;
    int pageSize = 0;
    std::printf("-- grid at %d x %d\n", size.width(), size.height());
    std::printf("%5s %10s %10s %12s %8s %8s %9s\n", "page", "complete", "curl", "list trip", "stall", "conns",
                "rss MB");
    double worstRatio = 0, worstStall = 0, worstLaterStall = 0, firstRss = 0, lastRss = 0;
    for (int p = 0;; ++p) {
        settled = 0;
        const int conns = fake.connectionCount();
        probe.start();
        QElapsedTimer clock;
        clock.start();
        static_cast<BenchEventLogApplication*>(qApp)->logging = logEvents && p == 0;
        if (p == 0) {
            // The first page is the one the grid asks for when it is first shown.
            fake.setAnswer("POST", "/product/category", {200, listing(fake, 0, 66)});
            if (storeWithWindow)
                window.show();
            else
                page->show();
            waitFor([&] { return grid->pageSize() > 1 && !grid->findChildren<ShowModelDetailUI*>().isEmpty(); }, 5000);
            pageSize = grid->pageSize();
            fake.setAnswer("POST", "/product/category", {200, listing(fake, 0, pageSize)});
            connectTiles();
        } else {
            fake.setAnswer("POST", "/product/category", {200, listing(fake, p * pageSize, pageSize)});
            grid->pager()->findChild<QPushButton*>("m_pBtnNext")->click();
        }
        const int expected = std::min(pageSize, kModels - p * pageSize);
        if (!waitFor([&] { return settled >= expected; }, 30000)) {
            std::printf("page %d: only %d of %d pictures settled\n", p + 1, settled, expected);
            break;
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        probe.stop();
        static_cast<BenchEventLogApplication*>(qApp)->logging = false;
        // Counted before curl adds its own.
        const int connections = fake.connectionCount() - conns;
        QStringList urls;
        for (int i = p * pageSize; i < p * pageSize + expected; ++i)
            urls << fake.baseAddress() + thumbPath(i);
        const double curl = curlShell ? curlShell->fetch(urls) : 0;
        const double trip = listRoundTripMs(fake.baseAddress());
        lastRss = rssMb();
        if (p == 0)
            firstRss = lastRss;
        if (curlShell && curl > 0)
            worstRatio = std::max(worstRatio, ms / (2 * curl + trip));
        worstStall = std::max(worstStall, probe.longestMs());
        // The first page includes the window's first show (its backing store and first paint).
        if (p > 0)
            worstLaterStall = std::max(worstLaterStall, probe.longestMs());
        const int pages = (kModels + pageSize - 1) / pageSize;
        if (p < 3 || p + 1 == pages || p + 1 == maxPages || p % 25 == 0)
            std::printf("%5d %8.1fms %8.1fms %10.2fms %6.1fms %8d %9.1f\n", p + 1, ms, curl, trip, probe.longestMs(),
                        connections, lastRss);
        if (p + 1 >= pages || p + 1 >= maxPages)
            break;
        // The pager's Next answers only once the reply's page count reached it.
        waitFor([&] { return grid->pager()->findChild<QPushButton*>("m_pBtnNext")->isEnabled(); }, 5000);
    }
    std::printf("page size %d; worst page / (2 x curl + list trip): %.2f (goal <= 1); longest stall %.1f ms, "
                "after the first page %.1f ms (goal <= 50); rss first page %.1f MB, last %.1f MB; peak %.1f MB\n",
                pageSize, worstRatio, worstStall, worstLaterStall, firstRss, lastRss, procStatus("VmHWM:") / 1024.0);
    window.hide();
}

void detailScenario(ThreadedFake& fake, Host& host)
{
    host.size = QSize(1200, 830);
    QWidget window;
    host.window = &window;
    window.resize(host.size);
    auto* page = new StoreWidget(&window);
    page->resize(host.size);
    fake.setAnswer("POST", "/product/category", {200, listing(fake, 0, 8)});
    window.show();
    waitFor([] { return !WaitWidget::getInstance()->isVisible(); }, 5000);
    // The grid behind it settles first (its tiles' pictures), so that what follows is the page's.
    int settled = 0;
    const QList<ShowModelDetailUI*> tiles = page->modelView()->findChildren<ShowModelDetailUI*>();
    for (ShowModelDetailUI* tile : tiles)
        QObject::connect(tile, &ShowModelDetailUI::pictureSettled, &window, [&settled] { ++settled; });
    waitFor([&] { return settled >= std::min(8, int(tiles.size())); }, 10000);
    waitFor([] { return false; }, 300);

    QJsonArray pictures;
    for (int i = 0; i < 9; ++i) {
        const QString path = QStringLiteral("/big/%1.jpg").arg(i);
        fake.setAnswer("GET", path.toLatin1(), {200, jpeg(QSize(1920, 1080), i), "image/jpeg"});
        pictures.append(fake.baseAddress() + path);
    }
    fake.setAnswer("GET", "/author.jpg", {200, jpeg(QSize(200, 200), 3), "image/jpeg"});
    const QJsonObject summary{
        {"lic", 3},           {"printer_type", "TORVU 1"}, {"glue_information", "grey"}, {"glue_quantity", 7.5},
        {"print_time", 3725}, {"author_name", "Ann"}};
    const QJsonObject detail{{"entity_id", 9},
                             {"name", "lamp"},
                             {"sku", "SKU-9"},
                             {"price", 2.5},
                             {"imgs", pictures},
                             {"score", 4},
                             {"author_img", fake.baseAddress() + "/author.jpg"},
                             {"summary", QJsonArray{summary}},
                             {"wish_num", 3},
                             {"download_num", 12}};
    fake.setAnswer("POST", "/product/detail",
                   {200, QJsonDocument(QJsonObject{{"code", 1}, {"msg", ""}, {"data", QJsonArray{detail}}})
                             .toJson(QJsonDocument::Compact)});
    QJsonArray reviews;
    for (int i = 0; i < 10; ++i) {
        const QString path = QStringLiteral("/head/%1.jpg").arg(i);
        fake.setAnswer("GET", path.toLatin1(), {200, jpeg(QSize(120, 120), i), "image/jpeg"});
        reviews.append(QJsonObject{{"review_id", QString::number(i)},
                                   {"title", "t"},
                                   {"detail", "Fine print."},
                                   {"nickname", QStringLiteral("user %1").arg(i)},
                                   {"created_at", "2026-12-01 10:00:00"},
                                   {"pic_path", fake.baseAddress() + path},
                                   {"score", 4}});
    }
    fake.setAnswer("POST", "/review/index",
                   {200, QJsonDocument(QJsonObject{{"code", 1}, {"msg", ""}, {"total", 25}, {"data", reviews}})
                             .toJson(QJsonDocument::Compact)});

    ModelDetailWidget* detailPage = page->modelDetail();
    int shown = 0;
    QObject::connect(detailPage, &ModelDetailWidget::pictureShown, &window, [&shown] { ++shown; });
    int heads = 0;
    Probe probe;
    const long threadsBefore = procStatus("Threads:");
    probe.start();
    QElapsedTimer clock;
    clock.start();
    TevkStore::HttpOper::getInstance()->requireModelDetail(-1, 9, "SKU-9");
    bool rowsConnected = false;
    const bool done = waitFor(
        [&] {
            if (!rowsConnected && detailPage->commentRows().size() >= 10) {
                rowsConnected = true;
                for (CommentWidget* row : detailPage->commentRows())
                    QObject::connect(row, &CommentWidget::headImageShown, &window, [&heads] { ++heads; });
            }
            return shown >= 10 && heads >= 10;
        },
        60000);
    const double ms = clock.nsecsElapsed() / 1e6;
    probe.stop();
    std::printf("-- detail page: 9 pictures of 1920 x 1080, author, 10 of 25 reviews with pictures\n");
    std::printf("%s: last picture after %.1f ms (%d of 10 page pictures, %d of 10 review pictures); threads %ld "
                "before, peak %ld (loaders at most %d); longest stall %.1f ms (goal <= 50)\n",
                done ? "complete" : "INCOMPLETE", ms, shown, heads, threadsBefore, probe.threads(),
                DownloadImg::maxRunning(), probe.longestMs());
    std::printf("threads at the peak: %s\n", qPrintable(probe.namesAtPeak()));
    window.hide();
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    // With --events: every event the GUI thread handled for longer than 2 ms on the 4K grid's
    // first page, with its receiver.
    BenchEventLogApplication app(argc, argv);
    app.thresholdMs = 2;
    const QStringList args = app.arguments();
    const bool logEvents = args.contains("--events");
    int maxPages = 1 << 30;
    if (args.contains("--pages"))
        maxPages = args.value(args.indexOf("--pages") + 1).toInt();
    CurlShell curlShell;
    const bool withCurl = !args.contains("--no-curl") && !QStandardPaths::findExecutable("curl").isEmpty() &&
                          curlShell.start();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type >= QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });

    ThreadedFake fake;
    if (!fake.start())
        return 1;
    fake.setKeepRequests(false);
    TevkCloudAddress::setBase(fake.baseAddress());
    // 16 different pictures behind the 1,000 addresses: every address is a request of its own.
    QVector<QByteArray> thumbs;
    for (int i = 0; i < 16; ++i)
        thumbs << jpeg(QSize(300, 300), i);
    for (int i = 0; i < kModels; ++i)
        fake.setAnswer("GET", thumbPath(i).toLatin1(), {200, thumbs[i % 16], "image/jpeg"});
    Host host;
    StoreWindowHost::install(&host);
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return 1; });
    std::printf(
        "bench_store_grid: %d models, thumbnails of %d bytes on average; curl %s; load average %s\n", kModels,
        int(std::accumulate(thumbs.begin(), thumbs.end(), 0, [](int a, const QByteArray& b) { return a + b.size(); }) /
            thumbs.size()),
        withCurl ? "beside" : "not run",
        qPrintable(QString::fromLatin1([] {
                       QFile f("/proc/loadavg");
                       return f.open(QIODevice::ReadOnly) ? f.readAll().left(14) : QByteArray();
                   }())
                       .trimmed()));

    const bool storeWithWindow = args.contains("--with-window");
    gridScenario(fake, host, QSize(1200, 830), maxPages, withCurl ? &curlShell : nullptr, false, storeWithWindow);
    gridScenario(fake, host, QSize(3840, 2160), maxPages, withCurl ? &curlShell : nullptr, logEvents,
                 storeWithWindow);
    detailScenario(fake, host);
    StoreWindowHost::install(nullptr);
    return 0;
}
