/*
 * Puts a log database object on a thread of its own and passes requests and answers between it and
 * the windows. The store is built and set up on the caller's thread, then moved; from then on it
 * is reached through signals and queued calls, which run on its thread in the order they were
 * sent. Answers come back the same way and are sent on as this object's own signals. The
 * destructor drains that queue before it stops the thread.
 */
#include "TevkLogDataStoreManager.h"

#include <QThread>
#include <QWeakPointer>

TevkLogDataStoreManager::TevkLogDataStoreManager(QString connectionName, QString filePath, int busyTimeoutMs,
                                                 int retryIntervalMs)
{
    // A queued connection copies its arguments by meta type, so the record types are registered
    // before a signal can carry one.
    PrintLogInfos::registerMetaType();
    // Made without a parent, because moveToThread refuses an object that has one. The two setters
    // below may still be called directly, as the move comes after them.
    m_store = new TevkLogDB(std::move(connectionName), std::move(filePath));
    m_store->setBusyTimeout(busyTimeoutMs);
    m_store->setRetryInterval(retryIntervalMs);
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("PrintLogStore"));
    m_store->moveToThread(m_thread);

    connect(m_thread, &QThread::finished, m_store, &QObject::deleteLater);
    connect(this, &TevkLogDataStoreManager::needDeletePrintLog, m_store, &TevkLogDB::needDeletePrintLog);
    connect(this, &TevkLogDataStoreManager::needInsertPrintInfoToDb, m_store, &TevkLogDB::needInsertPrintInfoToDb);
    connect(this, &TevkLogDataStoreManager::needUploadingPrintInfo, m_store, &TevkLogDB::needUploadingPrintInfo);
    connect(this, &TevkLogDataStoreManager::needUpdateDBSize, m_store, &TevkLogDB::vacuum);
    connect(this, &TevkLogDataStoreManager::needReleaseRequester, m_store, &TevkLogDB::releaseRequester);
    connect(m_store, &TevkLogDB::postUploadingPrintInfoData, this,
            &TevkLogDataStoreManager::postUploadingPrintInfoData);
    connect(this, &TevkLogDataStoreManager::needKeptRecords, m_store, &TevkLogDB::needKeptRecords);
    connect(m_store, &TevkLogDB::keptRecordsFound, this, &TevkLogDataStoreManager::keptRecordsFound);
    m_thread->start();
    // The connection is made and the file checked on the store thread, before the first request.
    QMetaObject::invokeMethod(m_store, &TevkLogDB::ensureOpen, Qt::QueuedConnection);
}

// Must not run on the store thread: a blocking queued call to one's own thread deadlocks.
TevkLogDataStoreManager::~TevkLogDataStoreManager()
{
    // Requests queued before this point run first, so that no record sent to the store is dropped
    // by the quit.
    QMetaObject::invokeMethod(m_store, &TevkLogDB::drain, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

QSharedPointer<TevkLogDataStoreManager> TevkLogDataStoreManager::shared()
{
    // A weak pointer, so that this variable does not keep the manager alive; after the last window
    // lets go, the next call makes a new one.
    static QWeakPointer<TevkLogDataStoreManager> instance;
    QSharedPointer<TevkLogDataStoreManager> manager = instance.toStrongRef();
    if (!manager) {
        manager = QSharedPointer<TevkLogDataStoreManager>(new TevkLogDataStoreManager(QStringLiteral("printlog")));
        instance = manager;
    }
    return manager;
}

quint64 TevkLogDataStoreManager::newRequester()
{
    // Numbers start at 1, so the 0 that a window holds before it asks matches no requester.
    return ++m_lastRequester;
}

void TevkLogDataStoreManager::updateDBSize()
{
    emit needUpdateDBSize();
}

void TevkLogDataStoreManager::updateDBSizeOnce()
{
    if (m_sizeUpdated)
        return;
    m_sizeUpdated = true;
    updateDBSize();
}
