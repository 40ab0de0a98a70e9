// The print history's outbox on 100,000 rows: opening with the file check, writing a record (a new
// task and a stop of a stored one), handing a record out and deleting it, vacuum; beside the
// sqlite3 shell running the same statements on the same file. Then the GUI thread's longest stall
// while a log window is built and its store vacuums that file on the store thread.
//
//   bench_print_history [--rows N] [--ops N] [--sqlite3 PATH] [--keep DIR]
#include "TevkLogDB.h"
#include "TevkLogDataStoreManager.h"
#include "TevkLogManager.h"
#include "TevkSliceSettingManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

namespace {

struct Stats
{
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
    if (havePeer)
        std::printf("%-28s ours median %7.3f ms  p95 %7.3f  max %7.3f | sqlite3 median %7.3f ms  p95 %7.3f"
                    "  | ratio %.2f\n",
                    what, ours.medianMs, ours.p95Ms, ours.maxMs, peer.medianMs, peer.p95Ms,
                    peer.medianMs > 0 ? ours.medianMs / peer.medianMs : 0.0);
    else
        std::printf("%-28s ours median %7.3f ms  p95 %7.3f  max %7.3f\n", what, ours.medianMs, ours.p95Ms, ours.maxMs);
}

} // namespace

int main(int argc, char** argv)
{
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
            QStringList checks;
            for (int i = 0; i < 5; ++i)
                checks << QStringLiteral("PRAGMA quick_check;");
            openPeer = stats(shellTimes(sqlite3, peerFile, checks));
        }
    }
    printRow("open with quick_check", openOurs, openPeer, havePeer);

    TevkLogDB db(QStringLiteral("bench"), ours);
    db.ensureOpen();
    QVector<double> insertMs, updateMs, handOutMs, deleteMs;
    for (int i = 0; i < ops; ++i) {
        const PrintLogInfos start = makeRecord(QStringLiteral("new-%1").arg(i), 1);
        t.restart();
        db.needInsertPrintInfoToDb(start);
        insertMs << t.nsecsElapsed() / 1e6;
        const PrintLogInfos stop = makeRecord(QStringLiteral("new-%1").arg(i), 0);
        t.restart();
        db.needInsertPrintInfoToDb(stop);
        updateMs << t.nsecsElapsed() / 1e6;
    }
    for (int i = 0; i < ops; ++i) {
        t.restart();
        db.needUploadingPrintInfo(1);
        handOutMs << t.nsecsElapsed() / 1e6;
        t.restart();
        db.needDeletePrintLog(1);
        deleteMs << t.nsecsElapsed() / 1e6;
    }
    if (db.unwrittenCount() != 0)
        return 3;
    Stats peerInsert, peerSearch, peerUpdate, peerHandOut, peerDelete;
    if (havePeer) {
        QStringList insert, search, update, handOut, del;
        for (int i = 0; i < ops; ++i) {
            const QString id = sqlText(QStringLiteral("new-%1").arg(i));
            search << QStringLiteral("SELECT * FROM PrintLogInfos WHERE TASK_ID = %1;").arg(id);
            insert << insertSql(makeRecord(QStringLiteral("new-%1").arg(i), 1));
            update << QStringLiteral("UPDATE PrintLogInfos SET START_TIME = '2026-03-04 11:00:00', TIME = 7260, "
                                     "REALSLICE = 180, CONSUMPTION = 6.84, STATUS = 0 WHERE TASK_ID = %1;")
                          .arg(id);
            handOut << QStringLiteral("SELECT * FROM PrintLogInfos ORDER BY rowid LIMIT 1;");
            del << QStringLiteral("DELETE FROM PrintLogInfos WHERE TASK_ID = (SELECT TASK_ID FROM PrintLogInfos "
                                  "ORDER BY rowid LIMIT 1);");
        }
        QVector<double> s = shellTimes(sqlite3, peerFile, search);
        QVector<double> in = shellTimes(sqlite3, peerFile, insert);
        QVector<double> up = shellTimes(sqlite3, peerFile, update);
        // A record write is the search and then the insert or update, as the store does it.
        QVector<double> write, change;
        for (int i = 0; i < qMin(s.size(), qMin(in.size(), up.size())); ++i) {
            write << s.at(i) + in.at(i);
            change << s.at(i) + up.at(i);
        }
        peerInsert = stats(write);
        peerUpdate = stats(change);
        peerHandOut = stats(shellTimes(sqlite3, peerFile, handOut));
        peerDelete = stats(shellTimes(sqlite3, peerFile, del));
    }
    printRow("record write (new task)", stats(insertMs), peerInsert, havePeer);
    printRow("record write (stop)", stats(updateMs), peerUpdate, havePeer);
    printRow("hand-out", stats(handOutMs), peerHandOut, havePeer);
    printRow("deletion of a hand-out", stats(deleteMs), peerDelete, havePeer);

    t.restart();
    db.updateDBSize();
    Stats vacOurs;
    vacOurs.medianMs = vacOurs.p95Ms = vacOurs.maxMs = t.nsecsElapsed() / 1e6;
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
    }
    return 0;
}
