// The print history's outbox: the table as other tools see it, storing, handing out and deleting
// records, task ids that try to change a statement, damaged files and a lock held by another
// program.
#include "TevkLogCapture.h"
#include "TevkLogDB.h"
#include "TevkLogDataStoreManager.h"
#include "TevkTestEnv.h"
#include "helper_print_history.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

using PrintHistoryTest::Peer;
using PrintHistoryTest::record;

namespace {

// The hand-out's answer, read synchronously on the test thread.
QJsonObject handOut(TevkLogDB& db, quint64 requester = 1)
{
    // QSignalSpy counts emissions as they happen, and no event loop runs between the request and
    // the check below. The helper therefore only works on a store that lives on the test thread
    // and answers before the call returns.
    QSignalSpy spy(&db, &TevkLogDB::postUploadingPrintInfoData);
    db.needUploadingPrintInfo(requester);
    // A missing or doubled answer comes back as an object holding just the count, e.g. {"spy": 0}.
    // That equals no answer a test expects, so the caller's comparison fails.
    if (spy.count() != 1)
        return QJsonObject{{"spy", spy.count()}};
    return spy.at(0).at(0).toJsonObject();
}

// Gives store1, store2 and so on, one number per call for the whole run, so no two stores share a
// name even when they open the same file.
QString connectionName()
{
    static int counter = 0;
    return QStringLiteral("store%1").arg(++counter);
}

} // namespace

// Most tests drive a TevkLogDB directly on the test thread and read the file through a Peer, a
// second connection that sees only what was really written. The last two use
// TevkLogDataStoreManager, whose store works on its own thread, so they wait for signals instead.
// A record's life is insert, hand-out to a numbered requester, then deletion by that requester
// once its post is answered.
class TestPrintHistoryStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void tableColumnsAndReopen();
    void emptyTableHandsOutNothing();
    void storedTaskTakesOnlyStops_data();
    void storedTaskTakesOnlyStops();
    void handOutCarriesTheRow();
    void handedOutTwiceDeletedOnce();
    void updatedAfterHandOutIsKept();
    void requestersShareNoRow();
    void quotesInTaskIds_data();
    void quotesInTaskIds();
    void nullTextRefused_data();
    void nullTextRefused();
    void damagedFileSetAside_data();
    void damagedFileSetAside();
    void lockedFileKeepsRecords();
    void vacuumLeavesTheCallerFree();

private:
    // Owns the directory for one test run; the database and its .bad copy both live in it and go
    // with it.
    QScopedPointer<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath("PrintLogs.db"); }
};

void TestPrintHistoryStore::init()
{
    // Qt Test calls init() before each test function and again before each data row, so every run
    // starts without a database file. The previous directory is removed here, after the last run's
    // stores and peers have left scope.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestPrintHistoryStore::tableColumnsAndReopen()
{
    {
        // The inner scope closes this store before the file is inspected and opened again, so the
        // second half of the test depends on what reached the disk.
        TevkLogDB db(connectionName(), path());
        QVERIFY(db.ensureOpen());
        PrintLogInfos r = record("T1");
        QVERIFY(db.insertPrintLogData(r));
    }
    Peer peer(path());
    // Each row reads number|name|type|not null|default|key. "5|TIME|INTEGER|0||0" is thus a column
    // that may be null, while TASK_ID has no declared type, refuses null and is the key. Other
    // tools read this table, so a changed name, order or type must fail here.
    QCOMPARE(peer.rows("PRAGMA table_info(PrintLogInfos)"),
             (QStringList{"0|TASK_ID||1||1", "1|TASK_NAME|TEXT|1||0", "2|SN|TEXT|1||0", "3|SIZE|TEXT|1||0",
                          "4|START_TIME|TEXT|1||0", "5|TIME|INTEGER|0||0", "6|RESIN_TYPE|TEXT|1||0",
                          "7|SLICE|INTEGER|0||0", "8|REALSLICE|INTEGER|0||0", "9|VOLUMN|REAL|0||0",
                          "10|CONSUMPTION|REAL|0||0", "11|STATUS|INTEGER|0||0"}));
    // Opening an existing file keeps its rows and makes no second table.
    TevkLogDB again(connectionName(), path());
    QVERIFY(again.ensureOpen());
    PrintLogInfos found;
    QVERIFY(again.searchPrintLogDataByLogId("T1", found));
    QCOMPARE(found.taskName, QString("Bracket"));
    QCOMPARE(peer.rows("SELECT count(*) FROM sqlite_master"), QStringList{"2"}); // table and its key index
}

void TestPrintHistoryStore::emptyTableHandsOutNothing()
{
    TevkLogDB db(connectionName(), path());
    // An empty table still gives an answer, with exist 0 and no other field; a requester is not
    // left waiting.
    QCOMPARE(handOut(db), (QJsonObject{{"exist", 0}}));
    QCOMPARE(db.pendingUploadCount(1), 0);
    // A deletion with nothing handed out touches nothing.
    db.needInsertPrintInfoToDb(record("T1"));
    // T1 is in the table, but requester 1 was never given it. Deletion goes by what was handed out
    // to the requester, so the row stays.
    db.needDeletePrintLog(1);
    Peer peer(path());
    QCOMPARE(peer.rows("SELECT TASK_ID FROM PrintLogInfos"), QStringList{"T1"});
}

// Only an incoming status of 0 (stopped) changes a stored task. A second "printed" record is
// ignored, and one arriving after a stop cannot turn the stop back into a print.
void TestPrintHistoryStore::storedTaskTakesOnlyStops_data()
{
    QTest::addColumn<int>("storedStatus");
    QTest::addColumn<int>("incomingStatus");
    QTest::addColumn<QString>("expected");
    const QString original = "2026-01-02 03:04:05|3600|240|12.5|%1|Bracket|SN01|10*20*30mm|Clear|240|12.5";
    // A stop replaces start time, time, real slice, consumption and status; the name, serial
    // number, size, resin, slice and volumn stay as first stored. Consumption 1.23456789 comes out
    // as 1.23457 because an update keeps six significant digits, whereas an insert keeps them all.
    const QString replaced = "2026-01-02 04:00:00|7200|120|1.23457|0|Bracket|SN01|10*20*30mm|Clear|240|12.5";
    QTest::newRow("printed, printed again") << 1 << 1 << original.arg(1);
    QTest::newRow("stopped, then printed") << 0 << 1 << original.arg(0);
    QTest::newRow("printed, then stopped") << 1 << 0 << replaced;
    QTest::newRow("stopped, stopped again") << 0 << 0 << replaced;
}

void TestPrintHistoryStore::storedTaskTakesOnlyStops()
{
    QFETCH(int, storedStatus);
    QFETCH(int, incomingStatus);
    QFETCH(QString, expected);
    TevkLogDB db(connectionName(), path());
    db.needInsertPrintInfoToDb(record("T1", storedStatus));
    PrintLogInfos incoming = record("T1", incomingStatus);
    // Fields an update must leave alone differ too, so that a wrong update shows.
    incoming.taskName = "Other";
    incoming.sn = "SN99";
    incoming.size = "1*1*1mm";
    incoming.resinType = "Grey";
    incoming.slice = 480;
    incoming.volumn = 99.0;
    incoming.startTime = "2026-01-02 04:00:00";
    incoming.time = 7200;
    incoming.realSlice = 120;
    incoming.consumption = 1.23456789;
    // The same task id as the row already stored, so this takes the update path rather than adding
    // a second row.
    db.needInsertPrintInfoToDb(incoming);
    // An ignored record counts as dealt with: it must not wait in the queue to be written later.
    QCOMPARE(db.unwrittenCount(), 0);
    Peer peer(path());
    QCOMPARE(peer.rows("SELECT START_TIME, TIME, REALSLICE, CONSUMPTION, STATUS, TASK_NAME, SN, SIZE, RESIN_TYPE, "
                       "SLICE, VOLUMN FROM PrintLogInfos"),
             QStringList{expected});
}

void TestPrintHistoryStore::handOutCarriesTheRow()
{
    TevkLogDB db(connectionName(), path());
    PrintLogInfos r = record("T1", 0);
    r.consumption = 1.23456789; // an insert keeps the whole double
    r.volumn = 0.1;
    db.needInsertPrintInfoToDb(r);
    // Measured values travel as text ("3600", "0.1"), while exist, clientType and status are
    // numbers. QJsonObject comparison tells "1" from 1 and also fails on an extra key, so this
    // pins the whole form of the answer.
    const QJsonObject expected{{"exist", 1},
                               {"taskId", "T1"},
                               {"taskName", "Bracket"},
                               {"printerSn", "SN01"},
                               {"modelSize", "10*20*30mm"},
                               {"startTime", "2026-01-02 03:04:05"},
                               {"elapsedTime", "3600"},
                               {"resinType", "Clear"},
                               {"slice", "240"},
                               {"realSlice", "240"},
                               {"volumn", "0.1"},
                               {"consumption", "1.23456789"},
                               {"clientType", 0},
                               {"status", 0}};
    QCOMPARE(handOut(db), expected);
    QCOMPARE(db.pendingUploadCount(1), 1);
}

void TestPrintHistoryStore::handedOutTwiceDeletedOnce()
{
    TevkLogDB db(connectionName(), path());
    db.needInsertPrintInfoToDb(record("T1"));
    db.needInsertPrintInfoToDb(record("T2"));
    QCOMPARE(handOut(db).value("taskId").toString(), QString("T1"));
    // Until it is deleted, a row is offered to the same requester again; T2 does not overtake it.
    QCOMPARE(handOut(db).value("taskId").toString(), QString("T1"));
    // The count is of hand-outs, not rows: T1 given twice makes 2. One deletion settles both and
    // must not take T2 for the second.
    QCOMPARE(db.pendingUploadCount(1), 2);
    db.needDeletePrintLog(1);
    QCOMPARE(db.pendingUploadCount(1), 0);
    Peer peer(path());
    QCOMPARE(peer.rows("SELECT TASK_ID FROM PrintLogInfos"), QStringList{"T2"});
    QCOMPARE(handOut(db).value("taskId").toString(), QString("T2"));
}

void TestPrintHistoryStore::updatedAfterHandOutIsKept()
{
    // The start was handed out; while its post is out the print stops and the stop is stored.
    // The start's answered post must not delete the stop, which the service has not seen.
    TevkLogDB db(connectionName(), path());
    db.needInsertPrintInfoToDb(record("T1", 1));
    QCOMPARE(handOut(db).value("status").toInt(), 1);
    PrintLogInfos stop = record("T1", 0);
    stop.realSlice = 10;
    // This changes the row after it was handed out, so the copy that requester 1 holds is out of
    // date and the deletion below has to pass the row over.
    db.needInsertPrintInfoToDb(stop);
    db.needDeletePrintLog(1);
    const QJsonObject again = handOut(db);
    QCOMPARE(again.value("status").toInt(), 0);
    QCOMPARE(again.value("realSlice").toString(), QString("10"));
    // The stop itself has now been handed out and nothing changed since, so this deletion does
    // remove the row.
    db.needDeletePrintLog(1);
    QCOMPARE(handOut(db), (QJsonObject{{"exist", 0}}));
}

// A row handed to one requester is withheld from the others. With two rows, requester 3 gets exist
// 0 although both are still in the table.
void TestPrintHistoryStore::requestersShareNoRow()
{
    TevkLogDB db(connectionName(), path());
    db.needInsertPrintInfoToDb(record("T1"));
    db.needInsertPrintInfoToDb(record("T2"));
    QCOMPARE(handOut(db, 1).value("taskId").toString(), QString("T1"));
    QCOMPARE(handOut(db, 2).value("taskId").toString(), QString("T2"));
    QCOMPARE(handOut(db, 3), (QJsonObject{{"exist", 0}}));
    // Requester 2 deletes only its own; a released requester's row is free again.
    db.needDeletePrintLog(2);
    // Releasing gives the row back without deleting it, so requester 3 can now receive T1.
    db.releaseRequester(1);
    QCOMPARE(handOut(db, 3).value("taskId").toString(), QString("T1"));
}

void TestPrintHistoryStore::quotesInTaskIds_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::newRow("quote") << "A'7";
    // Pasted between quotes in a condition, this would read 'x' OR '1'='1' and match every row.
    // The rows "x" and "T2" stored by the test would then be changed or deleted along with it.
    QTest::newRow("always true") << "x' OR '1'='1";
    QTest::newRow("statement end") << "x'; DROP TABLE PrintLogInfos; --";
}

void TestPrintHistoryStore::quotesInTaskIds()
{
    QFETCH(QString, taskId);
    TevkLogDB db(connectionName(), path());
    db.needInsertPrintInfoToDb(record("x"));
    db.needInsertPrintInfoToDb(record("T2"));
    db.needInsertPrintInfoToDb(record(taskId));
    QCOMPARE(db.unwrittenCount(), 0);
    PrintLogInfos found;
    QVERIFY(db.searchPrintLogDataByLogId(taskId, found));
    QCOMPARE(found.taskId, taskId);
    // Sends the id through the update path. Only its own row may go to 0; x and T2 must still show
    // 1.
    db.needInsertPrintInfoToDb(record(taskId, 0));
    Peer peer(path());
    QCOMPARE(peer.rows("SELECT TASK_ID, STATUS FROM PrintLogInfos ORDER BY rowid"),
             (QStringList{"x|1", "T2|1", taskId + "|0"}));
    QVERIFY(db.deletePrintLogDataByLogId(taskId));
    QCOMPARE(peer.rows("SELECT TASK_ID FROM PrintLogInfos ORDER BY rowid"), (QStringList{"x", "T2"}));
    // The same through a hand-out and its deletion.
    db.needInsertPrintInfoToDb(record(taskId));
    // Nothing has been handed out yet, so this deletes nothing, and the next hand-out starts with
    // x, the oldest row.
    db.needDeletePrintLog(1);
    QCOMPARE(handOut(db).value("taskId").toString(), QString("x"));
    db.releaseRequester(1);
    // The two plain rows are removed directly so that the quoted id is the next to be handed out.
    QVERIFY(db.deletePrintLogDataByLogId("x"));
    QVERIFY(db.deletePrintLogDataByLogId("T2"));
    QCOMPARE(handOut(db, 2).value("taskId").toString(), taskId);
    db.needDeletePrintLog(2);
    // The count also shows that the table still exists, which a run of the DROP statement would
    // have ended.
    QCOMPARE(peer.rows("SELECT count(*) FROM PrintLogInfos"), QStringList{"0"});
}

void TestPrintHistoryStore::nullTextRefused_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("task id") << 0;
    QTest::newRow("task name") << 1;
    QTest::newRow("serial number") << 2;
    QTest::newRow("size") << 3;
    QTest::newRow("start time") << 4;
    QTest::newRow("resin") << 5;
}

void TestPrintHistoryStore::nullTextRefused()
{
    QFETCH(int, field);
    PrintLogInfos r = record("T1");
    // The order must match the numbers in the data rows: field 3 is the size. A default QString is
    // null, not merely empty, and reaches the database as NULL, which these columns refuse.
    QString* fields[] = {&r.taskId, &r.taskName, &r.sn, &r.size, &r.startTime, &r.resinType};
    *fields[field] = QString();
    TevkLogDB db(connectionName(), path());
    PrintLogInfos direct = r;
    QVERIFY(!db.insertPrintLogData(direct)); // the table itself refuses it
    db.needInsertPrintInfoToDb(r);
    // Refused for good: not kept for another try, and the next record goes in.
    QCOMPARE(db.unwrittenCount(), 0);
    db.needInsertPrintInfoToDb(record("T2"));
    Peer peer(path());
    QCOMPARE(peer.rows("SELECT TASK_ID FROM PrintLogInfos"), QStringList{"T2"});
}

void TestPrintHistoryStore::damagedFileSetAside_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: half of a real database
    QTest::newRow("text file") << QByteArray("These are not the rows you are looking for.\n");
    QTest::newRow("half a database") << QByteArray();
}

void TestPrintHistoryStore::damagedFileSetAside()
{
    QFETCH(QByteArray, content);
    if (content.isEmpty()) {
        {
            TevkLogDB db(connectionName(), path());
            // 200 names of 200 characters make at least 40,000 bytes, so the file spans many pages
            // and half of it is a broken database rather than a short whole one.
            for (int i = 0; i < 200; ++i) {
                PrintLogInfos r = record(QStringLiteral("T%1").arg(i));
                r.taskName = QString(200, QLatin1Char('n'));
                QVERIFY(db.insertPrintLogData(r));
            }
        }
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first half keeps the SQLite header, so the file still looks like a database at its
        // start; the text file in the other row fails at once.
        content = file.readAll().left(int(file.size() / 2));
    }
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // An older set-aside file is replaced by this one.
    QFile old(path() + ".bad");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();

    TevkLogCapture log;
    TevkLogDB db(connectionName(), path());
    // The first use opens the file, finds the damage, moves the file aside and starts a new one.
    // The record that set this off must not be lost on the way.
    db.needInsertPrintInfoToDb(record("NEW"));
    QCOMPARE(db.unwrittenCount(), 0);
    QCOMPARE(log.lines(QtWarningMsg).filter("damaged").size(), 1);
    QFile bad(path() + ".bad");
    QVERIFY(bad.open(QIODevice::ReadOnly));
    // The set-aside file holds the damaged bytes unchanged, not the "older" text that was there
    // before.
    QCOMPARE(bad.readAll(), content);
    Peer peer(path());
    QCOMPARE(peer.rows("SELECT TASK_ID FROM PrintLogInfos"), QStringList{"NEW"});
    QCOMPARE(peer.rows("PRAGMA quick_check"), QStringList{"ok"});
}

void TestPrintHistoryStore::lockedFileKeepsRecords()
{
    {
        // Creates the file and its table beforehand, so that under the lock the store meets a
        // sound database it merely cannot use yet.
        TevkLogDB db(connectionName(), path());
        QVERIFY(db.ensureOpen());
    }
    Peer other(path());
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));

    // The store's thread opens the file under the lock: it must neither set the file aside nor
    // lose what it is given.
    TevkLogCapture log;
    TevkLogDataStoreManager manager(connectionName(), path(), 100, 100);
    QSignalSpy answers(&manager, &TevkLogDataStoreManager::postUploadingPrintInfoData);
    // Emitting only hands the work to the store's thread; results are waited for with
    // QTRY_COMPARE.
    emit manager.needInsertPrintInfoToDb(record("T1"));
    emit manager.needUploadingPrintInfo(7);
    // The answer comes while the lock is still held. It says exist 0, since T1 is not in the file
    // yet, and carries the requester's number 7 back.
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toJsonObject(), (QJsonObject{{"exist", 0}}));
    QCOMPARE(answers.at(0).at(1).toULongLong(), quint64(7));
    QTest::qWait(300); // a few retries under the lock
    QVERIFY(!QFile::exists(path() + ".bad"));
    QVERIFY(log.lines(QtWarningMsg).filter("damaged").isEmpty());

    QVERIFY(other.exec("ROLLBACK"));
    // No further call is made after the rollback: the store has to write the kept record by its
    // own retry.
    QTRY_COMPARE(other.rows("SELECT TASK_ID FROM PrintLogInfos"), QStringList{"T1"});
    emit manager.needUploadingPrintInfo(7);
    QTRY_COMPARE(answers.count(), 2);
    QCOMPARE(answers.at(1).at(0).toJsonObject().value("taskId").toString(), QString("T1"));
}

void TestPrintHistoryStore::vacuumLeavesTheCallerFree()
{
    {
        TevkLogDB db(connectionName(), path());
        QVERIFY(db.ensureOpen());
    }
    // Under another program's lock a vacuum waits out the busy timeout: on the store's thread,
    // never on the caller's (the GUI thread, when a window is built).
    TevkLogDataStoreManager manager(connectionName(), path(), 1500, 100);
    QSignalSpy answers(&manager, &TevkLogDataStoreManager::postUploadingPrintInfoData);
    emit manager.needUploadingPrintInfo(1);
    // Without this wait the store might first open the file under the lock below, and the test
    // would no longer be about the vacuum alone.
    QTRY_COMPARE(answers.count(), 1); // the store has opened the file
    Peer other(path());
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    QElapsedTimer clock;
    clock.start();
    manager.updateDBSize();
    // The lock is still held here, so a vacuum run on this thread would have to wait. Returning
    // within 200 ms shows that the work was passed on.
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(other.exec("ROLLBACK"));
}

TEVK_TEST_MAIN(TestPrintHistoryStore)
#include "tst_print_history_store.moc"
