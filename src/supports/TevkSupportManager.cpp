#include "TevkSupportManager.h"

#include "TevkGroup.h"
#include "TevkSupportInstance.h"

TevkSupportManager::TevkSupportManager() = default;

TevkSupportManager::~TevkSupportManager() = default;

void TevkSupportManager::setSupportContainerNode(spTevkGroup node)
{
    supportContainerNode = node;
}

spSupportInstanceList TevkSupportManager::getSupportsByInstance(TevkModelInstance* instance) const
{
    return instanceSupportLists.value(instance);
}

bool TevkSupportManager::onAddSupportToTheInstance(TevkModelInstance* instance, spTevkGroup& group,
                                                   spSupportInstanceList& list)
{
    if (instanceSupportGroups.contains(instance))
        return false;
    instanceSupportGroups.insert(instance, group);
    instanceSupportLists.insert(instance, list);
    if (supportContainerNode && group)
        supportContainerNode->addChild(group);
    return true;
}

void TevkSupportManager::onRemoveSupportFromInstance(TevkModelInstance* instance)
{
    const spTevkGroup group = instanceSupportGroups.take(instance);
    instanceSupportLists.remove(instance);
    if (supportContainerNode && group)
        supportContainerNode->removeChild(group);
}

void TevkSupportManager::onGetInstanceSupportInfo(TevkModelInstance* instance, spTevkGroup& group,
                                                  spSupportInstanceList& list) const
{
    group = instanceSupportGroups.value(instance);
    list = instanceSupportLists.value(instance);
}
