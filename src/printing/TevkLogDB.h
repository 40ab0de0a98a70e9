#pragma once

#include "PrintLogInfos.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <map>
#include <memory>

class QSqlDatabase;
class QSqlQuery;
class QTimer;

// The outbox of print records whose post has not been answered: table "PrintLogInfos" of the
// SQLite file "PrintLogs.db" in the settings folder. Lives on the store thread of
// TevkLogDataStoreManager; the connection is made there, on the first request.
//
// Nothing is lost to a bad file or a lock. A file that is not a database or fails
// "PRAGMA quick_check" is set aside as "PrintLogs.db.bad" and a fresh table is made. Statements
// wait for a lock up to the busy timeout; a record that still could not be written stays queued
// here and is written again every retry interval (and before each request), in arrival order.
//
// Records are handed out per requester (one per print log window). A row handed out to one
// requester is not handed to another while its post is outstanding, and a deletion removes a
// handed-out row only while it is still the version that was handed out: a record updated in the
// meantime (a print stopped after its start was handed out) stays to be posted again.
class TevkLogDB : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    static constexpr int kDefaultRetryIntervalMs = 5000;

    explicit TevkLogDB(QString connectionName, QString filePath = defaultFilePath());
    ~TevkLogDB() override;

    // "PrintLogs.db" in the settings folder (an installed program's own folder is read-only).
    static QString defaultFilePath();

    // Take effect at the next opening and the next retry; set them before the first request.
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }
    void setRetryInterval(int ms);

    QString filePath() const { return m_filePath; }
    bool isReady() const { return m_ready; }
    // Records waiting in memory for the database to take them.
    int unwrittenCount() const { return m_unwritten.size(); }
    // Entries handed out to the requester since its last deletion (duplicates included).
    int pendingUploadCount(quint64 requester) const { return m_pendingUploads.value(requester).size(); }

    // Opens the file (setting a damaged one aside) and makes the table when it is missing. False
    // while the file cannot be used, for instance while another program holds a lock on it.
    bool ensureOpen();

    bool createPrintLogTable();
    bool insertPrintLogData(PrintLogInfos& record);
    // True when a row of that task was found; it then overwrites out (clientType excepted).
    bool searchPrintLogDataByLogId(QString taskId, PrintLogInfos& out);
    // Replaces START_TIME, TIME, REALSLICE, CONSUMPTION (6 significant digits) and STATUS.
    bool updatePrintLogData(PrintLogInfos& record);
    bool deletePrintLogDataByLogId(QString taskId);
    // The records of printer `sn` this machine keeps until the service takes them, started from
    // `from` to `to` (both "yyyy-MM-dd hh:mm:ss", inclusive), newest first, at most `limit` of
    // them; *total counts all that match. Those still waiting in memory for the file count too.
    QVector<PrintLogInfos> keptRecords(const QString& sn, const QString& from, const QString& to, int limit,
                                       int* total);
    bool updateDBSize();

public slots:
    // Inserts a new task; a stored task takes a status-0 record's values and ignores any other.
    // A record with a null text is refused.
    void needInsertPrintInfoToDb(PrintLogInfos record);
    // Answers with postUploadingPrintInfoData: {"exist":0}, or "exist":1 and one stored record.
    void needUploadingPrintInfo(quint64 requester);
    // Deletes what was handed out to the requester since its last deletion.
    void needDeletePrintLog(quint64 requester);
    // Answers with keptRecordsFound; `search` is handed back so the window can tell which search
    // the answer belongs to.
    void needKeptRecords(quint64 requester, quint64 search, QString sn, QString from, QString to, int limit);
    // Forgets the requester's hand-outs (its window is gone); the rows stay.
    void releaseRequester(quint64 requester);
    void vacuum() { updateDBSize(); }
    // One last attempt at the records still in memory, before the store thread ends.
    void drain();

signals:
    void postUploadingPrintInfoData(QJsonObject object, quint64 requester);
    void keptRecordsFound(QVector<PrintLogInfos> records, int total, quint64 requester, quint64 search);

private:
    enum class Store
    {
        Written,
        Refused,
        Unwritten
    };
    struct HandedOut
    {
        QString taskId;
        QVariant startTime;
        QVariant status;
    };

    QSqlDatabase database() const;
    // The statement prepared on the open connection, made on first use; null when it cannot be.
    QSqlQuery* statement(const QString& sql);
    bool findRow(const QString& taskId, PrintLogInfos& out, bool* failed);
    Store storeRecord(PrintLogInfos record);
    void flushUnwritten();
    void closeConnection();
    bool setAside();

    QString m_connectionName;
    QString m_filePath;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
    int m_retryIntervalMs = kDefaultRetryIntervalMs;
    bool m_connectionAdded = false;
    bool m_ready = false;
    int m_lastErrorCode = 0; // of the last insert
    QHash<quint64, QVector<HandedOut>> m_pendingUploads;
    QVector<PrintLogInfos> m_unwritten;
    QTimer* m_retryTimer = nullptr;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_statements;
};
