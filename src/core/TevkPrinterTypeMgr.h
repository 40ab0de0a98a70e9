#pragma once

#include <QList>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>

class TevkPrinterTypeUpdater;

// Holds the one current printer type and tells every registered updater when it is set.
// The getter is also read from the workspace worker thread, so the name is guarded. Updaters may
// unregister from another thread (the slicer ends on its worker thread): the list is guarded too,
// and unRegisterUpdater waits for a notification under way, so that none reaches an updater
// after it has unregistered.
class TevkPrinterTypeMgr
{
public:
    static TevkPrinterTypeMgr* getInstance();

    TevkPrinterTypeMgr(const TevkPrinterTypeMgr&) = delete;
    TevkPrinterTypeMgr& operator=(const TevkPrinterTypeMgr&) = delete;

    QString getPrinterType() const;
    // Stores the name (no comparison with the previous one) and notifies every updater, in
    // registration order, with the stored copy.
    void updatePrinterType(const QString& type);

    void registerUpdater(TevkPrinterTypeUpdater* updater);
    void unRegisterUpdater(TevkPrinterTypeUpdater* updater);

    // First series: the vector job with one filler byte.
    static bool isSeriesOne(const QString& type);
    // Image-job series: the zipped image job.
    static bool isSeriesTORVUC(const QString& type);

private:
    TevkPrinterTypeMgr() = default;

    QString m_printerType;
    QList<TevkPrinterTypeUpdater*> m_updaters;
    mutable QReadWriteLock m_lock;
    // Held while notifying; recursive, so that an updater may (un)register from its updateType.
    QRecursiveMutex m_updaterLock;
};
