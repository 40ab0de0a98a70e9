/*
 * Runs one mirror step through the manager, recording supports beforehand only for a Z mirror.
 */
#include "MirrorInstanceCommand.h"

#include "TevkModelInstance.h"

MirrorInstanceCommand::MirrorInstanceCommand(TevkModelInstanceManager* manager,
                                             const TevkModelInstanceManager::EntryList& entries, int axis)
    : manager(manager), entries(entries), axis(axis)
{
}

MirrorInstanceCommand::~MirrorInstanceCommand() = default;

void MirrorInstanceCommand::redo()
{
    if (axis == TevkModelInstance::MirrorZ) {
        // Redo can run again after an undo, so the record starts empty and holds only what stands
        // in the scene now.
        removedSupports.clear();
        for (const auto& entry : entries) {
            spTevkGroup group;
            spSupportInstanceList list;
            manager->supportsOf(entry->instance.data(), group, list);
            if (group)
                removedSupports.insert(entry->instance.data(), qMakePair(group, list));
        }
    }
    manager->internalMirrorInstanceList(entries, axis);
}

void MirrorInstanceCommand::undo()
{
    // Mirroring twice along one axis cancels out, so the same call reverts it.
    manager->internalMirrorInstanceList(entries, axis);
    for (auto it = removedSupports.constBegin(); it != removedSupports.constEnd(); ++it)
        manager->internalAddMoveSupportByInstance(it.key(), it.value().first, it.value().second);
    // These supports came back after the mirror call, so the boxes must be computed again.
    if (!removedSupports.isEmpty())
        manager->updateUIForMove();
}
