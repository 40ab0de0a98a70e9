/*
 * Replays recorded positions and brings each instance's supports to the matching state. Comparing
 * the support group before with the one after picks the case: same group, another group, or none
 * left. The maps are keyed by raw pointers, so the instances must outlive the command.
 */
#include "MoveInstancesCommand.h"

#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"

MoveInstancesCommand::MoveInstancesCommand(TevkModelInstanceManager* manager, const InstancesPositionInfo& info)
    : manager(manager), info(info)
{
}

MoveInstancesCommand::~MoveInstancesCommand() = default;

void MoveInstancesCommand::redo()
{
    for (auto it = info.newPositions.constBegin(); it != info.newPositions.constEnd(); ++it) {
        TevkModelInstance* instance = it.key();
        // Taken before setPosition, because afterwards the difference would be zero: from X 10 to
        // X 25 the supports shift by 15.
        QVector3D delta = it.value() - instance->getPosition();
        instance->setPosition(it.value());
        // A missing key yields a null group, the same as no supports.
        spTevkGroup oldGroup = info.oldSupportInfo.value(instance);
        spTevkGroup newGroup = info.newSupportInfo.value(instance);
        if (oldGroup.isNull())
            continue; // none or gained: the supports are where the move found them
        if (newGroup == oldGroup)
            manager->internalMoveSupportByInstance(instance, delta);
        else if (newGroup)
            manager->internalMoveSupportByInstance(instance, delta, newGroup,
                                                   info.newSupportInstanceListInfo.value(instance));
        else
            manager->internalRemoveMoveSupportByInstance(instance);
    }
    manager->updateUIForMove();
}

void MoveInstancesCommand::undo()
{
    for (auto it = info.oldPositions.constBegin(); it != info.oldPositions.constEnd(); ++it) {
        TevkModelInstance* instance = it.key();
        QVector3D delta = it.value() - instance->getPosition();
        instance->setPosition(it.value());
        spTevkGroup oldGroup = info.oldSupportInfo.value(instance);
        spTevkGroup newGroup = info.newSupportInfo.value(instance);
        if (oldGroup.isNull())
            continue;
        // The same three cases as redo, with the old group as target. A dropped group returns
        // without a delta, since redo took it out unshifted.
        if (newGroup == oldGroup)
            manager->internalMoveSupportByInstance(instance, delta);
        else if (newGroup)
            manager->internalMoveSupportByInstance(instance, delta, oldGroup,
                                                   info.oldSupportInstanceListInfo.value(instance));
        else
            manager->internalAddMoveSupportByInstance(instance, oldGroup,
                                                      info.oldSupportInstanceListInfo.value(instance));
    }
    // Runs once after the loop, so the boxes see all instances in place.
    manager->updateUIForMove();
}
