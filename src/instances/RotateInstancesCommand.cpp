/*
 * Replays recorded attitudes, turns kept supports by the same increment and removes dropped ones.
 * Redo may change an instance's height by laying it on the plate, so undo also needs the recorded
 * positions.
 */
#include "RotateInstancesCommand.h"

#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"

RotateInstancesCommand::RotateInstancesCommand(TevkModelInstanceManager* manager, const InstancesRotateInfo& info)
    : manager(manager), info(info)
{
}

RotateInstancesCommand::~RotateInstancesCommand() = default;

void RotateInstancesCommand::redo()
{
    for (auto it = info.newAttitudes.constBegin(); it != info.newAttitudes.constEnd(); ++it) {
        TevkModelInstance* instance = it.key();
        // The world turn from the present attitude to the new one, read before setAttitude
        // overwrites it: from 30 to 75 degrees about Z it is 45.
        const QQuaternion increment = it.value() * TevkModelInstanceManager::inverted(instance->getAttitude());
        instance->setAttitude(it.value());
        spTevkGroup oldGroup = info.oldSupportInfo.value(instance);
        spTevkGroup newGroup = info.newSupportInfo.value(instance);
        if (oldGroup.isNull()) {
            // Supports gained with the turn are already in place, so laying the instance down
            // would part it from them.
            if (newGroup.isNull())
                TevkModelInstanceManager::layOnPlate(instance);
        } else if (newGroup.isNull()) {
            manager->internalRemoveMoveSupportByInstance(instance);
            TevkModelInstanceManager::layOnPlate(instance);
        } else if (newGroup == oldGroup) {
            // It keeps standing on its supports, so its height stays.
            manager->internalRotateSupportByInstance(instance, increment);
        }
    }
    manager->updateUIForRotate();
}

void RotateInstancesCommand::undo()
{
    for (auto it = info.oldAttitudes.constBegin(); it != info.oldAttitudes.constEnd(); ++it) {
        TevkModelInstance* instance = it.key();
        const QQuaternion increment = it.value() * TevkModelInstanceManager::inverted(instance->getAttitude());
        instance->setAttitude(it.value());
        spTevkGroup oldGroup = info.oldSupportInfo.value(instance);
        spTevkGroup newGroup = info.newSupportInfo.value(instance);
        // Only dropped or kept supports need work here; for an instance that had none, attitude
        // and position suffice.
        if (oldGroup && newGroup.isNull())
            manager->internalAddMoveSupportByInstance(instance, oldGroup,
                                                      info.oldSupportInstanceListInfo.value(instance));
        else if (oldGroup && newGroup == oldGroup)
            manager->internalRotateSupportByInstance(instance, increment);
    }
    // Comes last and sets absolute positions, which reverts the height change redo made.
    for (auto it = info.positions.constBegin(); it != info.positions.constEnd(); ++it)
        it.key()->setPosition(it.value());
    manager->updateUIForRotate();
}
