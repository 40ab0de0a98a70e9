#include "TevkModelInstanceManager.h"

#include "TevkGroup.h"
#include "TevkModelInstance.h"

#include <algorithm>

TevkModelInstanceManager::TevkModelInstanceManager() = default;

TevkModelInstanceManager::~TevkModelInstanceManager() = default;

void TevkModelInstanceManager::registerSceneDirtyListener(SceneDirtyListener* listener)
{
    if (std::find(sceneDirtyListeners.begin(), sceneDirtyListeners.end(), listener) == sceneDirtyListeners.end())
        sceneDirtyListeners.push_back(listener);
}

void TevkModelInstanceManager::unRegisterSceneDirtyListener(SceneDirtyListener* listener)
{
    const auto found = std::find(sceneDirtyListeners.begin(), sceneDirtyListeners.end(), listener);
    if (found != sceneDirtyListeners.end())
        sceneDirtyListeners.erase(found);
}

void TevkModelInstanceManager::setInstanceContainerNode(QSharedPointer<TevkGroup> node)
{
    instanceContainerNode = node;
}

QVector<TevkModelInstance*> TevkModelInstanceManager::getAllInstances() const
{
    QVector<TevkModelInstance*> instances;
    instances.reserve(instanceEntryList.size());
    for (const auto& entry : instanceEntryList)
        instances.append(entry->instance.data());
    return instances;
}

QVector<TevkModelInstance*> TevkModelInstanceManager::getSelectedInstance() const
{
    QVector<TevkModelInstance*> instances;
    for (const auto& entry : instanceEntryList) {
        if (entry->selected)
            instances.append(entry->instance.data());
    }
    return instances;
}

void TevkModelInstanceManager::internalAddInstanceList(const EntryList& entries)
{
    instanceEntryList += entries;
    for (const auto& entry : entries) {
        if (entry->selected)
            selectedEntryList.append(entry);
    }
    if (instanceContainerNode) {
        for (const auto& entry : entries)
            instanceContainerNode->addChild(entry->instance);
    }
    notifySceneDirty();
}

void TevkModelInstanceManager::internalRemoveInstanceList(const EntryList& entries)
{
    for (const auto& entry : entries) {
        instanceEntryList.removeOne(entry);
        selectedEntryList.removeOne(entry); // the entry keeps its selected flag off the plate
        if (instanceContainerNode)
            instanceContainerNode->removeChild(entry->instance);
    }
    notifySceneDirty();
}

void TevkModelInstanceManager::internalSelectInstanceList(const EntryList& entries)
{
    // A copy: the caller may pass the selection itself.
    const EntryList list = entries;
    for (const auto& entry : selectedEntryList)
        entry->selected = false;
    selectedEntryList.clear();
    for (const auto& entry : list) {
        selectedEntryList.append(entry);
        entry->selected = true;
    }
}

void TevkModelInstanceManager::internalDeselectInstanceList(const EntryList& entries)
{
    for (const auto& entry : entries) {
        selectedEntryList.removeOne(entry);
        entry->selected = false;
    }
}

void TevkModelInstanceManager::notifySceneDirty()
{
    for (SceneDirtyListener* listener : sceneDirtyListeners)
        listener->sceneDirtied();
}
