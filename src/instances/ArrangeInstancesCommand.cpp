/*
 * Redo and undo share one routine and differ only in the posture map they pass to it, the new one
 * or the old one.
 */
#include "ArrangeInstancesCommand.h"

#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"

ArrangeInstancesCommand::ArrangeInstancesCommand(TevkModelInstanceManager* manager, const InstancesArrangeInfo& info)
    : manager(manager), info(info)
{
}

ArrangeInstancesCommand::~ArrangeInstancesCommand() = default;

void ArrangeInstancesCommand::redo()
{
    apply(info.newPostures);
}

void ArrangeInstancesCommand::undo()
{
    apply(info.oldPostures);
}

void ArrangeInstancesCommand::apply(const QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>>& postures)
{
    for (auto it = postures.constBegin(); it != postures.constEnd(); ++it) {
        TevkModelInstance* instance = it.key();
        // The rotation from the current attitude to the target one, so it must be taken before
        // setAttitude: from 30 to 90 degrees about one axis it is 60.
        const QQuaternion turn = it.value().second * TevkModelInstanceManager::inverted(instance->getAttitude());
        instance->setAttitude(it.value().second);
        const spTevkGroup group = info.oldSupportInfo.value(instance);
        // Supports follow only if the same non-null group belongs to the instance before and after
        // arranging.
        const bool supportsFollow = group && group == info.newSupportInfo.value(instance);
        // Turned about the instance's old position first, then moved with it.
        if (supportsFollow)
            manager->internalRotateSupportByInstance(instance, turn);
        // Read before setPosition, since afterwards the difference would be zero and the supports
        // would stay behind.
        const QVector3D shift = it.value().first - instance->getPosition();
        instance->setPosition(it.value().first);
        if (supportsFollow)
            manager->internalMoveSupportByInstance(instance, shift);
    }
    manager->updateUIForRotate();
}
