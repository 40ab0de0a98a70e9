#pragma once

#include "PrintLogInfos.h"
#include "TevkLogDB.h"

#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class QThread;

// Owns the print history store and the thread it runs on, and carries requests to it as queued
// signals. One manager serves the whole program (shared()): one thread, one connection, however
// many print log windows; each window takes a requester number, and the store's answer to a
// hand-out names the requester it is meant for.
class TevkLogDataStoreManager : public QObject
{
    Q_OBJECT
public:
    explicit TevkLogDataStoreManager(QString connectionName, QString filePath = TevkLogDB::defaultFilePath(),
                                     int busyTimeoutMs = TevkLogDB::kDefaultBusyTimeoutMs,
                                     int retryIntervalMs = TevkLogDB::kDefaultRetryIntervalMs);
    // Lets every request already queued run, then ends the thread; the file keeps its rows.
    ~TevkLogDataStoreManager() override;

    // The program's store on "PrintLogs.db" in the settings folder, connection "printlog"; made by
    // the first window that asks and ended with the last one.
    static QSharedPointer<TevkLogDataStoreManager> shared();

    quint64 newRequester();
    // Gives the file's free pages back; queued to the store thread, never run on the caller's.
    void updateDBSize();
    // The same, once for the life of this manager: every print log window asks when it is made,
    // and one vacuum of the file is all a run needs.
    void updateDBSizeOnce();

signals:
    void needInsertPrintInfoToDb(PrintLogInfos record);
    void needUploadingPrintInfo(quint64 requester);
    void needDeletePrintLog(quint64 requester);
    void postUploadingPrintInfoData(QJsonObject object, quint64 requester);
    void needKeptRecords(quint64 requester, quint64 search, QString sn, QString from, QString to, int limit);
    void keptRecordsFound(QVector<PrintLogInfos> records, int total, quint64 requester, quint64 search);
    void needUpdateDBSize();
    void needReleaseRequester(quint64 requester);

private:
    TevkLogDB* m_store = nullptr;
    QThread* m_thread = nullptr;
    quint64 m_lastRequester = 0;
    bool m_sizeUpdated = false;
};
