/*
 * Keeps print records in an SQLite table until their post is confirmed, with a queue in memory in
 * front of it. New records enter m_unwritten, and flushUnwritten moves them in order through
 * storeRecord, which inserts a new task or updates a stored one. needUploadingPrintInfo hands out
 * one row and notes its version in m_pendingUploads; needDeletePrintLog later deletes the rows
 * noted there. Each database path passes ensureOpen first, then takes a prepared statement from
 * the cache that closeConnection empties.
 */
#include "TevkLogDB.h"

#include "TevkOSWrapperFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace {

// Used for the existence check in ensureOpen; the SQL texts spell the table name out themselves,
// so a rename has to touch both.
const QString kTable = QStringLiteral("PrintLogInfos");

// SQLite's primary result codes, as the driver reports them in nativeErrorCode().
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteNotADatabase = 26;

// A prepared statement kept for reuse is reset after each use, so that no read stays open on the
// file and holds back another program's writes.
struct FinishOnExit
{
    QSqlQuery& query;
    ~FinishOnExit() { query.finish(); }
};

// SQLite's extended codes carry the primary code in the low byte: 1555, a primary key violation,
// is 6 * 256 + 19 and comes out as 19, which equals kSqliteConstraint.
int sqliteCode(const QSqlError& error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

} // namespace

// Opens nothing. A Qt SQL connection may be used only on the thread that created it, so creating
// it waits for the first ensureOpen.
TevkLogDB::TevkLogDB(QString connectionName, QString filePath)
    : m_connectionName(std::move(connectionName)), m_filePath(std::move(filePath))
{
}

TevkLogDB::~TevkLogDB()
{
    closeConnection();
}

QString TevkLogDB::defaultFilePath()
{
    return QDir(CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("SETTINGS_DIR")))
        .filePath(QStringLiteral("PrintLogs.db"));
}

void TevkLogDB::setRetryInterval(int ms)
{
    m_retryIntervalMs = ms;
    if (m_retryTimer)
        m_retryTimer->setInterval(ms);
}

// The false keeps Qt from opening the connection as a side effect of the lookup; ensureOpen does
// the opening and reports its errors.
QSqlDatabase TevkLogDB::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

// The order matters here. Prepared queries and database handles have to be gone before
// removeDatabase, or Qt warns that the connection is still in use and the queries stop working.
// Pointers obtained from statement() are dead after this call.
void TevkLogDB::closeConnection()
{
    m_ready = false;
    m_statements.clear(); // prepared on the connection that closes now
    if (!m_connectionAdded)
        return;
    {
        // The handle lives in its own block so that it is destroyed before the connection is
        // removed below.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionAdded = false;
}

// Moves a damaged file out of the way so that the next round of ensureOpen starts with none. The
// connection is closed first, because Windows does not rename a file that SQLite still holds open.
bool TevkLogDB::setAside()
{
    closeConnection();
    const QString bad = m_filePath + QStringLiteral(".bad");
    // QFile::rename does not overwrite an existing target, so an earlier set-aside copy has to go
    // first. One damaged file is kept at a time, the latest.
    QFile::remove(bad);
    QFile::remove(bad + QStringLiteral("-journal"));
    if (!QFile::rename(m_filePath, bad)) {
        qWarning("Print history: %s is damaged and could not be set aside", qPrintable(m_filePath));
        return false;
    }
    // A journal left beside the damaged file belongs to it; replayed into a fresh file it would
    // damage that one too.
    const QString journal = m_filePath + QStringLiteral("-journal");
    if (QFile::exists(journal) && !QFile::rename(journal, bad + QStringLiteral("-journal")))
        QFile::remove(journal);
    qWarning("Print history: %s is damaged; kept as %s, a fresh table is made", qPrintable(m_filePath),
             qPrintable(bad));
    return true;
}

// Cheap once m_ready is set: the integrity check and the table lookup run once per connection, not
// per request. On failure m_ready stays false, so the next caller goes through the steps again,
// reusing a connection that was already added.
bool TevkLogDB::ensureOpen()
{
    if (m_ready)
        return true;
    // The second round runs only after a damaged file was set aside.
    for (int round = 0; round < 2; ++round) {
        if (!m_connectionAdded) {
            // SQLite creates a missing file but not a missing folder.
            QDir().mkpath(QFileInfo(m_filePath).absolutePath());
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            db.setDatabaseName(m_filePath);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
            m_connectionAdded = true;
        }
        QSqlDatabase db = database();
        if (!db.isOpen() && !db.open()) {
            qWarning("Print history: %s cannot be opened: %s", qPrintable(m_filePath),
                     qPrintable(db.lastError().text()));
            return false;
        }
        bool damaged = false;
        {
            // The query is confined to this block: setAside closes and removes the connection, and
            // no query on it may be alive by then.
            QSqlQuery check(db);
            if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
                const int code = sqliteCode(check.lastError());
                if (code != kSqliteCorrupt && code != kSqliteNotADatabase)
                    return false; // locked or unreadable for now: the file itself may be sound
                damaged = true;
            } else {
                // A sound file yields a single row reading "ok"; other text describes a defect,
                // and no row at all is counted as damage too.
                damaged = !check.next() || check.value(0).toString() != QLatin1String("ok");
            }
        }
        if (damaged) {
            if (!setAside())
                return false;
            continue;
        }
        bool hasTable = false;
        {
            QSqlQuery tables(db);
            if (!tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
                return false;
            while (tables.next())
                hasTable = hasTable || tables.value(0).toString() == kTable;
        }
        if (!hasTable && !createPrintLogTable())
            return false;
        m_ready = true;
        return true;
    }
    // Reached when the file of the second round was found damaged and set aside as well.
    return false;
}

// Caches by SQL text, so a text must stay constant and take its values through placeholders;
// pasting values in would add an entry for each value. Call it after ensureOpen, since database()
// does not open the connection. The query is held by pointer, which stays valid while other
// entries are added. A failed prepare is not cached and is tried again on the next call.
QSqlQuery* TevkLogDB::statement(const QString& sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second.get();
    auto query = std::make_unique<QSqlQuery>(database());
    if (!query->prepare(sql)) {
        qWarning("Print history: %s", qPrintable(query->lastError().text()));
        return nullptr;
    }
    return (m_statements[sql] = std::move(query)).get();
}

// The column order is relied on elsewhere: findRow, needUploadingPrintInfo and keptRecords use
// SELECT * and read columns 0 to 11 by position. A column inserted in the middle would shift their
// values. The statement fails if the table already exists, which is why ensureOpen looks for it
// first.
bool TevkLogDB::createPrintLogTable()
{
    QSqlQuery query(database());
    return query.exec(QStringLiteral(
        "CREATE TABLE PrintLogInfos (TASK_ID PRIMARY KEY NOT NULL, TASK_NAME TEXT NOT NULL, SN TEXT NOT NULL, "
        "SIZE TEXT NOT NULL, START_TIME TEXT NOT NULL, TIME INTEGER, RESIN_TYPE TEXT NOT NULL, SLICE INTEGER, "
        "REALSLICE INTEGER, VOLUMN REAL, CONSUMPTION REAL, STATUS INTEGER)"));
}

// Plain insert without a prior lookup: a task already stored violates the primary key and gives
// false. A null text is bound as NULL and breaks a NOT NULL column in the same way.
bool TevkLogDB::insertPrintLogData(PrintLogInfos& record)
{
    if (!ensureOpen())
        return false;
    QSqlQuery* prepared =
        statement(QStringLiteral("INSERT INTO PrintLogInfos (TASK_ID, TASK_NAME, SN, SIZE, START_TIME, TIME, "
                                 "RESIN_TYPE, SLICE, REALSLICE, VOLUMN, CONSUMPTION, STATUS) "
                                 "VALUES(:taskid, :taskname, :sn, :size, :starttime, :time, :resintype, "
                                 ":slice, :realslice, :volumn, :consumption, :status)"));
    if (!prepared)
        return false;
    QSqlQuery& query = *prepared;
    const FinishOnExit done{query};
    query.bindValue(QStringLiteral(":taskid"), record.taskId);
    query.bindValue(QStringLiteral(":taskname"), record.taskName);
    query.bindValue(QStringLiteral(":sn"), record.sn);
    query.bindValue(QStringLiteral(":size"), record.size);
    query.bindValue(QStringLiteral(":starttime"), record.startTime);
    query.bindValue(QStringLiteral(":time"), record.time);
    query.bindValue(QStringLiteral(":resintype"), record.resinType);
    query.bindValue(QStringLiteral(":slice"), record.slice);
    query.bindValue(QStringLiteral(":realslice"), record.realSlice);
    query.bindValue(QStringLiteral(":volumn"), record.volumn);
    query.bindValue(QStringLiteral(":consumption"), record.consumption);
    query.bindValue(QStringLiteral(":status"), int(record.status));
    const bool ok = query.exec();
    // storeRecord reads this code to decide whether a failed insert is worth repeating.
    m_lastErrorCode = ok ? 0 : sqliteCode(query.lastError());
    return ok;
}

// Separates "no such row" from "could not look". The flag starts as true, so each early return
// reports a failure; false together with a cleared flag means that the row is really absent.
// storeRecord depends on this, as it would otherwise try to insert a task it merely failed to
// read.
bool TevkLogDB::findRow(const QString& taskId, PrintLogInfos& out, bool* failed)
{
    *failed = true;
    if (!ensureOpen())
        return false;
    QSqlQuery* prepared = statement(QStringLiteral("SELECT * FROM PrintLogInfos WHERE TASK_ID = :taskid"));
    if (!prepared)
        return false;
    QSqlQuery& query = *prepared;
    const FinishOnExit done{query};
    query.bindValue(QStringLiteral(":taskid"), taskId);
    if (!query.exec())
        return false;
    bool found = false;
    // TASK_ID is the primary key, so at most one row arrives. The loop still steps past it, so
    // that an error at the end of the read shows up in lastError.
    while (query.next()) {
        found = true;
        out.taskId = query.value(0).toString();
        out.taskName = query.value(1).toString();
        out.sn = query.value(2).toString();
        out.size = query.value(3).toString();
        out.startTime = query.value(4).toString();
        out.time = query.value(5).toInt();
        out.resinType = query.value(6).toString();
        out.slice = query.value(7).toInt();
        out.realSlice = query.value(8).toInt();
        out.volumn = query.value(9).toDouble();
        out.consumption = query.value(10).toDouble();
        out.status = qint8(query.value(11).toInt());
    }
    // A step that failed part-way leaves the query inactive with an error.
    *failed = query.lastError().isValid();
    return found && !*failed;
}

// Drops the failure flag, so false here does not prove that the task is absent; code that must
// know uses findRow.
bool TevkLogDB::searchPrintLogDataByLogId(QString taskId, PrintLogInfos& out)
{
    bool failed = false;
    return findRow(taskId, out, &failed);
}

// Returns true when the statement ran, even if no row has this task, so storeRecord calls it only
// after findRow has found one. Consumption is rounded on the way in: 1234.5678 is stored as
// 1234.57. Name, printer, size, resin, SLICE and VOLUMN keep their first values.
bool TevkLogDB::updatePrintLogData(PrintLogInfos& record)
{
    if (!ensureOpen())
        return false;
    QSqlQuery* prepared =
        statement(QStringLiteral("UPDATE PrintLogInfos SET START_TIME = :starttime, TIME = :time, "
                                 "REALSLICE = :realslice, CONSUMPTION = :consumption, STATUS = :status "
                                 "WHERE TASK_ID = :taskid"));
    if (!prepared)
        return false;
    QSqlQuery& query = *prepared;
    const FinishOnExit done{query};
    query.bindValue(QStringLiteral(":starttime"), record.startTime);
    query.bindValue(QStringLiteral(":time"), record.time);
    query.bindValue(QStringLiteral(":realslice"), record.realSlice);
    // The service's record of a stopped print carries 6 significant digits; the row says the same.
    query.bindValue(QStringLiteral(":consumption"), QString::number(record.consumption, 'g', 6).toDouble());
    query.bindValue(QStringLiteral(":status"), int(record.status));
    query.bindValue(QStringLiteral(":taskid"), record.taskId);
    return query.exec();
}

// Deletes by task alone, whatever version the row holds, unlike needDeletePrintLog. True means
// that the statement ran, not that a row was there.
bool TevkLogDB::deletePrintLogDataByLogId(QString taskId)
{
    if (!ensureOpen())
        return false;
    QSqlQuery* prepared = statement(QStringLiteral("DELETE FROM PrintLogInfos WHERE TASK_ID = :taskid"));
    if (!prepared)
        return false;
    QSqlQuery& query = *prepared;
    const FinishOnExit done{query};
    query.bindValue(QStringLiteral(":taskid"), taskId);
    return query.exec();
}

// VACUUM rebuilds the file and returns the space of deleted rows. SQLite refuses it while another
// statement on the connection is still active, one more reason to finish cached statements after
// use.
bool TevkLogDB::updateDBSize()
{
    if (!ensureOpen())
        return false;
    QSqlQuery query(database());
    return query.exec(QStringLiteral("vacuum"));
}

// Sorts a record into one of three outcomes for flushUnwritten: Written and Refused both take it
// off the queue, Unwritten keeps it there. A null text is refused before the file is touched, so
// such a record cannot block the queue while the file is locked.
TevkLogDB::Store TevkLogDB::storeRecord(PrintLogInfos record)
{
    if (record.hasNullText())
        return Store::Refused;
    if (!ensureOpen())
        return Store::Unwritten;
    PrintLogInfos stored;
    bool failed = false;
    // A failed lookup must not pass for a missing row, so it ends as Unwritten and the record is
    // tried again.
    const bool found = findRow(record.taskId, stored, &failed);
    if (failed)
        return Store::Unwritten;
    if (found) {
        // A second "printed" record of a task changes nothing, and a stopped print is never turned
        // back into a printed one.
        if (record.status != 0)
            return Store::Written;
        return updatePrintLogData(record) ? Store::Written : Store::Unwritten;
    }
    if (insertPrintLogData(record))
        return Store::Written;
    // A constraint fails the same way every time; anything else (a lock, a full disk) may pass.
    return m_lastErrorCode == kSqliteConstraint ? Store::Refused : Store::Unwritten;
}

// Works from the front and stops at the first record that cannot be written. Going on past it
// could store a task's later record before its first one. For a start followed by a stop of the
// same task, the first inserts the row and the second updates it.
void TevkLogDB::flushUnwritten()
{
    while (!m_unwritten.isEmpty()) {
        const Store result = storeRecord(m_unwritten.first());
        if (result == Store::Unwritten)
            break;
        if (result == Store::Refused)
            qWarning("Print history: a record of task \"%s\" with an empty field is not stored",
                     qPrintable(m_unwritten.first().taskId));
        m_unwritten.removeFirst();
    }
    if (m_unwritten.isEmpty()) {
        if (m_retryTimer)
            m_retryTimer->stop();
        return;
    }
    // Created on first need, so the timer belongs to the thread this code runs on, and its timeout
    // calls this same function until the queue is empty.
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setObjectName(QStringLiteral("retryTimer"));
        connect(m_retryTimer, &QTimer::timeout, this, &TevkLogDB::flushUnwritten);
    }
    m_retryTimer->setInterval(m_retryIntervalMs);
    if (!m_retryTimer->isActive())
        m_retryTimer->start();
}

// Even with a healthy file the record goes through the queue, so it cannot overtake older ones
// still waiting.
void TevkLogDB::needInsertPrintInfoToDb(PrintLogInfos record)
{
    m_unwritten.append(record);
    flushUnwritten();
}

// Sends exactly one answer per call; when the file or the statement fails, it is the prepared
// "exist" 0, the same as for an empty table. The queue is flushed first so that waiting records
// can be picked too.
void TevkLogDB::needUploadingPrintInfo(quint64 requester)
{
    flushUnwritten();
    QJsonObject object{{QStringLiteral("exist"), 0}};
    if (ensureOpen()) {
        // Rows whose post by another window is still outstanding are passed over.
        QSet<QString> taken;
        for (auto it = m_pendingUploads.cbegin(); it != m_pendingUploads.cend(); ++it) {
            // The requester's own outstanding rows are not skipped, so asking again before a
            // deletion hands out the same row again and adds a second entry for it.
            if (it.key() == requester)
                continue;
            for (const HandedOut& h : it.value())
                taken.insert(h.taskId);
        }
        // The oldest row first: rowid grows with each insert.
        QSqlQuery* prepared = statement(QStringLiteral("SELECT * FROM PrintLogInfos ORDER BY rowid LIMIT :count"));
        if (prepared) {
            QSqlQuery& query = *prepared;
            const FinishOnExit done{query};
            // With n tasks taken by others, n + 1 rows are enough to meet a free one if there is
            // any: for 2 taken tasks, 3 rows are read and at most 2 are passed over.
            query.bindValue(QStringLiteral(":count"), taken.size() + 1);
            if (query.exec()) {
                while (query.next()) {
                    const QString taskId = query.value(0).toString();
                    if (taken.contains(taskId))
                        continue;
                    const auto asText = [&query](int column) { return query.value(column).toString(); };
                    const auto realText = [&query](int column) {
                        const QVariant v = query.value(column);
                        // A NULL stays an empty text instead of turning into "0". The shortest
                        // form gives the fewest digits that read back as the same double, so 0.1
                        // is sent as "0.1".
                        return v.isNull() ? QString()
                                          : QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
                    };
                    object.insert(QStringLiteral("exist"), 1);
                    object.insert(QStringLiteral("taskId"), taskId);
                    object.insert(QStringLiteral("taskName"), asText(1));
                    object.insert(QStringLiteral("printerSn"), asText(2));
                    object.insert(QStringLiteral("modelSize"), asText(3));
                    object.insert(QStringLiteral("startTime"), asText(4));
                    object.insert(QStringLiteral("elapsedTime"), asText(5));
                    object.insert(QStringLiteral("resinType"), asText(6));
                    object.insert(QStringLiteral("slice"), asText(7));
                    object.insert(QStringLiteral("realSlice"), asText(8));
                    object.insert(QStringLiteral("volumn"), realText(9));
                    object.insert(QStringLiteral("consumption"), realText(10));
                    object.insert(QStringLiteral("clientType"), 0);
                    object.insert(QStringLiteral("status"), query.value(11).toInt());
                    // Start time and status are kept as the raw column values, NULL included,
                    // because the deletion compares them with the row again.
                    m_pendingUploads[requester].append(HandedOut{taskId, query.value(4), query.value(11)});
                    break;
                }
            }
        }
    }
    emit postUploadingPrintInfoData(object, requester);
}

// Flushing first matters: a stop record still waiting in memory gets the chance to change its row
// before the deletion compares versions. If a row was handed out with status 1 and has since
// become 0, the DELETE matches nothing and the row stays to be posted again.
void TevkLogDB::needDeletePrintLog(quint64 requester)
{
    flushUnwritten();
    auto it = m_pendingUploads.find(requester);
    if (it == m_pendingUploads.end())
        return;
    // The hand-out list is left as it is, so the next deletion request covers these rows as well.
    if (!ensureOpen())
        return;
    QVector<HandedOut> kept;
    // "IS" so that a row holding NULL there still matches what was read from it.
    QSqlQuery* prepared = statement(QStringLiteral(
        "DELETE FROM PrintLogInfos WHERE TASK_ID = :taskid AND START_TIME IS :starttime AND STATUS IS :status"));
    for (const HandedOut& h : it.value()) {
        bool ok = false;
        if (prepared) {
            prepared->bindValue(QStringLiteral(":taskid"), h.taskId);
            prepared->bindValue(QStringLiteral(":starttime"), h.startTime);
            prepared->bindValue(QStringLiteral(":status"), h.status);
            // Success means that the statement ran. A row that has changed or is already gone also
            // counts as done, so its entry is dropped and duplicate entries do no harm.
            ok = prepared->exec();
            prepared->finish();
        }
        if (!ok)
            kept.append(h); // tried again at the next deletion
    }
    // Without an entry the tasks no longer count as taken, so rows that stayed can go to another
    // requester.
    if (kept.isEmpty())
        m_pendingUploads.erase(it);
    else
        it.value() = kept;
}

// Merges the table with the waiting queue, then sorts, counts and cuts. The dates are compared as
// text, which matches time order because "yyyy-MM-dd hh:mm:ss" runs from the largest unit to the
// smallest with fixed widths.
QVector<PrintLogInfos> TevkLogDB::keptRecords(const QString& sn, const QString& from, const QString& to, int limit,
                                              int* total)
{
    flushUnwritten();
    QVector<PrintLogInfos> found;
    if (ensureOpen()) {
        // The printer's number and the dates come from the window: bound, never pasted in.
        QSqlQuery* prepared = statement(
            QStringLiteral("SELECT * FROM PrintLogInfos WHERE SN = :sn AND START_TIME >= :from AND START_TIME <= :to"));
        if (prepared) {
            QSqlQuery& query = *prepared;
            const FinishOnExit done{query};
            query.bindValue(QStringLiteral(":sn"), sn);
            query.bindValue(QStringLiteral(":from"), from);
            query.bindValue(QStringLiteral(":to"), to);
            if (query.exec()) {
                while (query.next()) {
                    PrintLogInfos r;
                    r.taskId = query.value(0).toString();
                    r.taskName = query.value(1).toString();
                    r.sn = query.value(2).toString();
                    r.size = query.value(3).toString();
                    r.startTime = query.value(4).toString();
                    r.time = query.value(5).toInt();
                    r.resinType = query.value(6).toString();
                    r.slice = query.value(7).toInt();
                    r.realSlice = query.value(8).toInt();
                    r.volumn = query.value(9).toDouble();
                    r.consumption = query.value(10).toDouble();
                    r.status = qint8(query.value(11).toInt());
                    found.append(r);
                }
            }
        }
    }
    // A record the file could not take yet is kept here all the same; the newest of a task wins.
    for (const PrintLogInfos& r : qAsConst(m_unwritten)) {
        // Same conditions as the WHERE clause above, both ends included.
        if (r.sn != sn || r.startTime < from || r.startTime > to)
            continue;
        // Mirrors storeRecord: for a task already in the list, a status-0 record replaces the
        // entry and any other is ignored. The queue is walked in arrival order, so the last
        // status-0 record is the one shown.
        const auto same =
            std::find_if(found.begin(), found.end(), [&r](const PrintLogInfos& f) { return f.taskId == r.taskId; });
        if (same == found.end())
            found.append(r);
        else if (r.status == 0)
            *same = r;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const PrintLogInfos& a, const PrintLogInfos& b) { return a.startTime > b.startTime; });
    // Counted before the cut: with 5 matches and a limit of 2 the caller gets 2 records and a
    // total of 5. A negative limit acts as 0 and returns none.
    if (total)
        *total = found.size();
    if (found.size() > qMax(0, limit))
        found.resize(qMax(0, limit));
    return found;
}

// Answers in every case; if the file cannot be used, the list holds just the matching records from
// memory.
void TevkLogDB::needKeptRecords(quint64 requester, quint64 search, QString sn, QString from, QString to, int limit)
{
    int total = 0;
    const QVector<PrintLogInfos> records = keptRecords(sn, from, to, limit, &total);
    emit keptRecordsFound(records, total, requester, search);
}

// Tasks that were held back for this requester become free for the others.
void TevkLogDB::releaseRequester(quint64 requester)
{
    m_pendingUploads.remove(requester);
}

// Makes a single pass without waiting for the retry timer. What is still queued afterwards exists
// in memory alone and goes with this object, hence the warning with the count.
void TevkLogDB::drain()
{
    flushUnwritten();
    if (!m_unwritten.isEmpty())
        qWarning("Print history: %d records could not be written before the program ended", int(m_unwritten.size()));
}
