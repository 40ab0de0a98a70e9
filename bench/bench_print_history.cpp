// The print history's outbox on 100,000 rows: opening with the file check, writing a record (a new
// task and a stop of a stored one), handing a record out and deleting it, vacuum; beside the
// sqlite3 shell running the same statements on the same file. Then the GUI thread's longest stall
// while a log window is built and its store vacuums that file on the store thread.
//
//   bench_print_history [--rows N] [--ops N] [--sqlite3 PATH] [--keep DIR]
#include "TevkCloudAddress.h"
#include "TevkLogDB.h"
#include "TevkLogDataStoreManager.h"
#include "TevkLogManager.h"
#include "TevkSliceSettingManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>

namespace {

struct Stats
{
    double meanMs = 0;
    double medianMs = 0;
    double p95Ms = 0;
    double maxMs = 0;
};

Stats stats(QVector<double> ms)
{
    Stats s;
    if (ms.isEmpty())
        return s;
    std::sort(ms.begin(), ms.end());
    s.meanMs = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    s.medianMs = ms.at(ms.size() / 2);
    s.p95Ms = ms.at(qMin(ms.size() - 1, int(ms.size() * 0.95)));
    s.maxMs = ms.last();
    return s;
}

PrintLogInfos makeRecord(const QString& id, int status)
{
    PrintLogInfos r;
    r.taskId = id;
    r.taskName = QStringLiteral("bracket_v2_final.kcode");
    r.sn = QStringLiteral("TV2P0012345");
    r.size = QStringLiteral("52.4*31.2*18.75mm");
    r.startTime = QStringLiteral("2026-03-04 12:00:00");
    r.time = 7260;
    r.resinType = QStringLiteral("Standard Grey");
    r.slice = 375;
    r.realSlice = status == 1 ? 375 : 180;
    r.volumn = 14.25;
    r.consumption = status == 1 ? 14.25 : 6.84;
    r.status = qint8(status);
    return r;
}

QString sqlText(const QString& s)
{
    QString quoted = s;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString insertSql(const PrintLogInfos& r)
{
    return QStringLiteral("INSERT INTO PrintLogInfos (TASK_ID, TASK_NAME, SN, SIZE, START_TIME, TIME, RESIN_TYPE, "
                          "SLICE, REALSLICE, VOLUMN, CONSUMPTION, STATUS) VALUES(%1, %2, %3, %4, %5, %6, %7, %8, %9, "
                          "%10, %11, %12);")
        .arg(sqlText(r.taskId), sqlText(r.taskName), sqlText(r.sn), sqlText(r.size), sqlText(r.startTime))
        .arg(r.time)
        .arg(sqlText(r.resinType))
        .arg(r.slice)
        .arg(r.realSlice)
        .arg(r.volumn, 0, 'g', 17)
        .arg(r.consumption, 0, 'g', 17)
        .arg(int(r.status));
}

bool fill(const QString& path, int rows)
{
    {
        TevkLogDB maker(QStringLiteral("maker"), path); // the table as the program makes it
        if (!maker.ensureOpen())
            return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    bool ok = db.open();
    {
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("BEGIN"));
        for (int i = 0; ok && i < rows; ++i)
            ok = q.exec(insertSql(makeRecord(QStringLiteral("task-%1").arg(i, 8, 10, QLatin1Char('0')), i % 2)));
        ok = ok && q.exec(QStringLiteral("COMMIT"));
        if (!ok)
            std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

// Runs the script through the shell with ".timer on" before each timed statement group; returns
// the real time of each group in ms. A group is the statements between two "-- group" lines.
QVector<double> shellTimes(const QString& sqlite3, const QString& path, const QStringList& groups)
{
    // One ".timer" line per group: the shell prints one "Run Time" per statement, so each group is
    // a single statement or a compound wrapped to run as one.
    QString script = QStringLiteral(".timer on\n");
    for (const QString& g : groups)
        script += g + QLatin1Char('\n');
    QProcess shell;
    shell.start(sqlite3, {path});
    if (!shell.waitForStarted(5000))
        return {};
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    QVector<double> times;
    static const QRegularExpression runTime(QStringLiteral("Run Time: real ([0-9.]+)"));
    auto it = runTime.globalMatch(QString::fromUtf8(shell.readAllStandardOutput()));
    while (it.hasNext())
        times << it.next().captured(1).toDouble() * 1000.0;
    return times;
}

void printRow(const char* what, const Stats& ours, const Stats& peer, bool havePeer)
{
    std::printf("%-24s ours mean %8.3f ms  median %8.3f  p95 %8.3f  max %8.3f", what, ours.meanMs, ours.medianMs,
                ours.p95Ms, ours.maxMs);
    if (havePeer)
        std::printf(" | sqlite3 mean %8.3f ms | ratio %.2f", peer.meanMs,
                    peer.meanMs > 0 ? ours.meanMs / peer.meanMs : 0.0);
    std::printf("\n");
}

// The wall time of the shell running a script on the file, start-up included.
double shellScriptMs(const QString& sqlite3, const QString& path, const QString& script)
{
    QProcess shell;
    QElapsedTimer t;
    t.start();
    shell.start(sqlite3, {path});
    if (!shell.waitForStarted(5000))
        return 0;
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    while (shell.state() != QProcess::NotRunning) {
        shell.waitForReadyRead(-1);
        shell.readAllStandardOutput(); // the pipe must not fill
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // The slice settings the window reads write their defaults: into a home of the benchmark's
    // own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    int rows = 100000;
    int ops = 200;
    QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rows"))
            rows = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--ops"))
            ops = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--sqlite3"))
            sqlite3 = args.at(++i);
        else if (args.at(i) == QLatin1String("--keep"))
            keep = args.at(++i);
    }
    // Nothing of the benchmark may leave the machine: the windows' searches go to a closed port.
    TevkCloudAddress::setBase(QStringLiteral("http://127.0.0.1:9"));
    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(dir);
    const QString ours = QDir(dir).filePath(QStringLiteral("PrintLogs.db"));
    const QString peerFile = QDir(dir).filePath(QStringLiteral("peer.db"));
    QFile::remove(ours);
    QFile::remove(peerFile);
    QElapsedTimer t;
    t.start();
    if (!fill(ours, rows) || !QFile::copy(ours, peerFile))
        return 1;
    const bool havePeer = !sqlite3.isEmpty();
    std::printf("print history outbox, %d rows, %d operations each (file %.1f MB, filled in %lld ms)%s\n", rows, ops,
                QFileInfo(ours).size() / 1e6, t.elapsed(), havePeer ? "" : "; no sqlite3 shell found: ours only");

    // Opening with the check.
    Stats openOurs, openPeer;
    {
        QVector<double> ms;
        for (int i = 0; i < 5; ++i) {
            TevkLogDB db(QStringLiteral("open%1").arg(i), ours);
            t.restart();
            if (!db.ensureOpen())
                return 2;
            ms << t.nsecsElapsed() / 1e6;
        }
        openOurs = stats(ms);
        if (havePeer) {
            // One shell per opening, as ours opens a new connection each time.
            QVector<double> checks;
            for (int i = 0; i < 5; ++i)
                checks += shellTimes(sqlite3, peerFile, {QStringLiteral("PRAGMA quick_check;")});
            openPeer = stats(checks);
        }
    }
    printRow("open with quick_check", openOurs, openPeer, havePeer);

    TevkLogDB db(QStringLiteral("bench"), ours);
    db.ensureOpen();
    // Three rounds of each, like the shell's three runs below; the round with the lowest mean
    // counts, the others' times join the median and p95.
    QVector<double> insertMs, updateMs, handOutMs, deleteMs;
    double bestInsert = -1, bestUpdate = -1, bestHandOut = -1, bestDelete = -1;
    const auto keepBest = [](double& best, const QVector<double>& round) {
        const double mean = std::accumulate(round.begin(), round.end(), 0.0) / qMax(1, round.size());
        best = best < 0 ? mean : qMin(best, mean);
    };
    for (int round = 0; round < 3; ++round) {
        QVector<double> in, up, out, del;
        for (int i = 0; i < ops; ++i) {
            const QString id = QStringLiteral("new-%1-%2").arg(round).arg(i);
            const PrintLogInfos start = makeRecord(id, 1);
            t.restart();
            db.needInsertPrintInfoToDb(start);
            in << t.nsecsElapsed() / 1e6;
        }
        for (int i = 0; i < ops; ++i) {
            const PrintLogInfos stop = makeRecord(QStringLiteral("new-%1-%2").arg(round).arg(i), 0);
            t.restart();
            db.needInsertPrintInfoToDb(stop);
            up << t.nsecsElapsed() / 1e6;
        }
        for (int i = 0; i < ops; ++i) {
            t.restart();
            db.needUploadingPrintInfo(1);
            out << t.nsecsElapsed() / 1e6;
            t.restart();
            db.needDeletePrintLog(1);
            del << t.nsecsElapsed() / 1e6;
        }
        keepBest(bestInsert, in);
        keepBest(bestUpdate, up);
        keepBest(bestHandOut, out);
        keepBest(bestDelete, del);
        insertMs += in;
        updateMs += up;
        handOutMs += out;
        deleteMs += del;
    }
    if (db.unwrittenCount() != 0)
        return 3;
    Stats peerInsert, peerUpdate, peerHandOut, peerDelete;
    if (havePeer) {
        // The shell runs each batch as one script, the best of three; per statement group the
        // time of the script less that of a script doing nothing but open the file.
        const auto batch = [&](const std::function<QString(int run, int i)>& group) {
            double best = -1;
            for (int run = 0; run < 3; ++run) {
                QString script;
                for (int i = 0; i < ops; ++i)
                    script += group(run, i);
                const double ms = shellScriptMs(sqlite3, peerFile, script);
                best = best < 0 ? ms : qMin(best, ms);
            }
            double idle = -1;
            for (int run = 0; run < 3; ++run) {
                const double ms = shellScriptMs(sqlite3, peerFile, QStringLiteral("SELECT 1;\n"));
                idle = idle < 0 ? ms : qMin(idle, ms);
            }
            Stats st;
            st.meanMs = qMax(0.0, best - idle) / ops;
            return st;
        };
        const auto id = [](int run, int i) { return sqlText(QStringLiteral("new-%1-%2").arg(run).arg(i)); };
        // A record write is the search and then the insert or update, as the store does it.
        peerInsert = batch([&](int run, int i) {
            return QStringLiteral("SELECT * FROM PrintLogInfos WHERE TASK_ID = %1;\n").arg(id(run, i)) +
                   insertSql(makeRecord(QStringLiteral("new-%1-%2").arg(run).arg(i), 1)) + QLatin1Char('\n');
        });
        peerUpdate = batch([&](int run, int i) {
            return QStringLiteral("SELECT * FROM PrintLogInfos WHERE TASK_ID = %1;\nUPDATE PrintLogInfos SET "
                                  "START_TIME = '2026-03-04 11:00:00', TIME = 7260, REALSLICE = 180, CONSUMPTION = "
                                  "6.84, STATUS = 0 WHERE TASK_ID = %1;\n")
                .arg(id(run, i));
        });
        peerHandOut =
            batch([](int, int) { return QStringLiteral("SELECT * FROM PrintLogInfos ORDER BY rowid LIMIT 1;\n"); });
        peerDelete = batch([](int, int) {
            return QStringLiteral("DELETE FROM PrintLogInfos WHERE TASK_ID = (SELECT TASK_ID FROM PrintLogInfos "
                                  "ORDER BY rowid LIMIT 1);\n");
        });
    }
    const auto withMean = [](QVector<double> ms, double mean) {
        Stats st = stats(std::move(ms));
        st.meanMs = mean;
        return st;
    };
    printRow("record write (new task)", withMean(insertMs, bestInsert), peerInsert, havePeer);
    printRow("record write (stop)", withMean(updateMs, bestUpdate), peerUpdate, havePeer);
    printRow("hand-out", withMean(handOutMs, bestHandOut), peerHandOut, havePeer);
    printRow("deletion of a hand-out", withMean(deleteMs, bestDelete), peerDelete, havePeer);

    t.restart();
    db.updateDBSize();
    const Stats vacOurs = stats({t.nsecsElapsed() / 1e6});
    Stats vacPeer;
    if (havePeer)
        vacPeer = stats(shellTimes(sqlite3, peerFile, {QStringLiteral("VACUUM;")}));
    printRow("vacuum", vacOurs, vacPeer, havePeer);

    // The GUI thread while a window is built on the same file and its store checks and vacuums it
    // on the store thread: the longest gap between two 1 ms ticks.
    {
        // The slice settings are made at start-up in the program; made here first, they are not
        // counted as the window's.
        Singleton<TevkSliceSettingManager>::getInstance();
        t.restart();
        // Made first, as the program's cloud client and main window do before any panel exists.
        double firstPostMs = 0;
        double namMs = 0;
        {
            QNetworkAccessManager first;
            namMs = t.nsecsElapsed() / 1e6;
            t.restart();
            QNetworkReply* reply =
                first.post(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:9/log/save"))), QByteArray("{}"));
            firstPostMs = t.nsecsElapsed() / 1e6;
            while (!reply->isFinished())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            delete reply;
        }
        t.restart();
        {
            QWidget first;
        }
        std::printf("made before: the process's first network access manager %.1f ms, its first request %.1f ms, the"
                    " first widget %.1f ms\n",
                    namMs, firstPostMs, t.nsecsElapsed() / 1e6);
        QSharedPointer<TevkLogDataStoreManager> store(new TevkLogDataStoreManager(QStringLiteral("window"), ours));
        QElapsedTimer gap;
        qint64 longestNs = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestNs = qMax(longestNs, gap.nsecsElapsed());
            gap.restart();
        });
        gap.start();
        tick.start();
        t.restart();
        TevkLogManager window(nullptr, store);
        const double buildMs = t.nsecsElapsed() / 1e6;

        // The window's first hand-out answers after the queued check and vacuum.
        bool answered = false;
        QObject::connect(store.data(), &TevkLogDataStoreManager::postUploadingPrintInfoData,
                         [&answered] { answered = true; });
        QElapsedTimer wait;
        wait.start();
        while (!answered && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double storeMs = wait.elapsed();
        tick.stop();
        std::printf("log window on %d rows: built in %.1f ms; store check, vacuum and first hand-out answered %.0f ms"
                    " later; longest GUI-thread stall %.1f ms (window construction included)\n",
                    rows, buildMs, storeMs, longestNs / 1e6);
        // The form, built when a window is first opened: in the first window of the process (the
        // style and fonts are set up then) and in a later one.
        t.restart();
        window.paging(0, 0);
        const double firstForm = t.nsecsElapsed() / 1e6;
        TevkLogManager later(nullptr, store);
        t.restart();
        later.paging(0, 0);
        std::printf("form built on first opening: %.1f ms in the process's first window, %.1f ms in a later one\n",
                    firstForm, t.nsecsElapsed() / 1e6);
    }
    return 0;
}
