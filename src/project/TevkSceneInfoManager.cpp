#include "TevkSceneInfoManager.h"

TevkSceneInfoManager::TevkSceneInfoManager() = default;

// The instance manager may be gone by the time the program ends; it is not touched here.
TevkSceneInfoManager::~TevkSceneInfoManager() = default;

void TevkSceneInfoManager::setModelInstanceManager(TevkModelInstanceManager* manager)
{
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

void TevkSceneInfoManager::doSaveStuff()
{
    m_saveRequested = true;
    emit saveScene();
}

void TevkSceneInfoManager::doSaveStuffFinished()
{
    m_dirty = false;
    if (m_saveRequested) {
        m_saveRequested = false;
        emit saveSceneFinished();
    }
}

void TevkSceneInfoManager::doSaveStuffFailed()
{
    if (m_saveRequested) {
        m_saveRequested = false;
        emit saveSceneFailed();
    }
}

void TevkSceneInfoManager::doLoadSceneFinished()
{
    m_dirty = false;
}
