/*
 * Keeps the workspace's unsaved mark and the list of saves still to end. Change notices set the
 * mark, and a save that wrote the file or a finished load clears it. A requested save enters the
 * list with a new ticket, and its end takes it out again before the matching signal goes out.
 */
#include "TevkSceneInfoManager.h"

#include <utility>

TevkSceneInfoManager::TevkSceneInfoManager() = default;

// The instance manager may be gone by the time the program ends; it is not touched here.
TevkSceneInfoManager::~TevkSceneInfoManager() = default;

void TevkSceneInfoManager::setModelInstanceManager(TevkModelInstanceManager* manager)
{
    // Setting the same manager again must not register this listener twice.
    if (m_instanceManager == manager)
        return;
    if (m_instanceManager)
        m_instanceManager->unRegisterSceneDirtyListener(this);
    m_instanceManager = manager;
    if (m_instanceManager)
        m_instanceManager->registerSceneDirtyListener(this);
}

void TevkSceneInfoManager::sceneDirtied()
{
    m_dirty = true;
}

void TevkSceneInfoManager::onSliceInfoDirty()
{
    m_dirty = true;
}

bool TevkSceneInfoManager::needSave() const
{
    return m_dirty && m_instanceManager && m_instanceManager->hasInstance();
}

quint64 TevkSceneInfoManager::doSaveStuff()
{
    const quint64 ticket = noteSaveRequested();
    emit saveScene(ticket);
    return ticket;
}

quint64 TevkSceneInfoManager::noteSaveRequested()
{
    m_asked << ++m_lastTicket;
    return m_lastTicket;
}

void TevkSceneInfoManager::endSave(quint64 ticket, bool written)
{
    if (written)
        m_dirty = false;
    // A ticket leaves the list at its first end, so a repeated end announces nothing, though a
    // written one still clears the mark.
    if (ticket == 0 || !m_asked.removeOne(ticket))
        return;
    if (written)
        emit saveSceneFinished(ticket);
    else
        emit saveSceneFailed(ticket);
}

void TevkSceneInfoManager::doSaveStuffFinished()
{
    // Taken before anyone is told: a save asked for from inside the announcement is a new one.
    const QList<quint64> asked = std::exchange(m_asked, {});
    // Cleared before the signal, so a slot that calls needSave() already sees a clean workspace.
    m_dirty = false;
    if (!asked.isEmpty())
        emit saveSceneFinished(asked.last());
}

void TevkSceneInfoManager::doSaveStuffFailed()
{
    const QList<quint64> asked = std::exchange(m_asked, {});
    if (!asked.isEmpty())
        emit saveSceneFailed(asked.last());
}

void TevkSceneInfoManager::doLoadSceneFinished()
{
    m_dirty = false;
}
