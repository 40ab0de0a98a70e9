#include "TevkPrinterTypeMgr.h"

#include "TevkPrinterType.h"
#include "TevkPrinterTypeUpdater.h"

TevkPrinterTypeMgr* TevkPrinterTypeMgr::getInstance()
{
    // Made on first use (start-up, on the GUI thread); a function-local static is also safe
    // should a worker thread ask first.
    static TevkPrinterTypeMgr* instance = new TevkPrinterTypeMgr;
    return instance;
}

QString TevkPrinterTypeMgr::getPrinterType() const
{
    QReadLocker locker(&m_lock);
    return m_printerType;
}

void TevkPrinterTypeMgr::updatePrinterType(const QString& type)
{
    QString stored;
    {
        QWriteLocker locker(&m_lock);
        m_printerType = type;
        stored = m_printerType;
    }
    // Updaters get the manager's own copy, never the caller's string. The lock is not held
    // while they run: an updater may read getPrinterType() itself.
    QMutexLocker notifying(&m_updaterLock);
    const QList<TevkPrinterTypeUpdater*> updaters = m_updaters;
    for (TevkPrinterTypeUpdater* u : updaters) {
        // One updater may have unregistered another meanwhile.
        if (m_updaters.contains(u))
            u->updateType(stored);
    }
}

void TevkPrinterTypeMgr::registerUpdater(TevkPrinterTypeUpdater* updater)
{
    QMutexLocker locker(&m_updaterLock);
    if (!m_updaters.contains(updater))
        m_updaters.append(updater);
}

void TevkPrinterTypeMgr::unRegisterUpdater(TevkPrinterTypeUpdater* updater)
{
    QMutexLocker locker(&m_updaterLock);
    m_updaters.removeOne(updater);
}

bool TevkPrinterTypeMgr::isSeriesOne(const QString& type)
{
    using namespace TevkPrinterType;
    for (const QString* name : {&VK5, &TORVU, &TORVU_PLUSSIGN, &TORVU_PIRL, &TORVU_PIRL2, &TORVU_J, &TORVU_J_JVX,
                                &TORVU_KIRN, &TORVU_BRAX, &TORVU_PLUS, &TORVU_PLUS_JVX, &TORVU_PRO, &TORVU_PRO_BRAX,
                                &TORVU_PRO_JVX, &KDUNL_13_WENO, &KDUNL_15, &KDUNL_23}) {
        if (type == *name)
            return true;
    }
    return false;
}

bool TevkPrinterTypeMgr::isSeriesTORVUC(const QString& type)
{
    return type == TevkPrinterType::TORVU_C || type == TevkPrinterType::TORVU_B;
}
