/*
 * Shows the entries on redo and hides the same ones on undo; the manager does the work on scene
 * and supports.
 */
#include "ShowInstanceCommand.h"

ShowInstanceCommand::ShowInstanceCommand(TevkModelInstanceManager* manager,
                                         const TevkModelInstanceManager::EntryList& entries)
    : manager(manager), entries(entries)
{
}

ShowInstanceCommand::~ShowInstanceCommand() = default;

void ShowInstanceCommand::undo()
{
    manager->internalHideInstanceList(entries);
}

void ShowInstanceCommand::redo()
{
    manager->internalShowInstanceList(entries);
}
