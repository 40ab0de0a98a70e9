/*
 * Redo adds the stored entries through the manager and undo removes that same list, so both
 * directions act on one fixed set.
 */
#include "AddInstanceCommand.h"

AddInstanceCommand::AddInstanceCommand(TevkModelInstanceManager* manager,
                                       const TevkModelInstanceManager::EntryList& entries)
    : manager(manager), entries(entries)
{
}

AddInstanceCommand::~AddInstanceCommand() = default;

void AddInstanceCommand::undo()
{
    manager->internalRemoveInstanceList(entries);
}

void AddInstanceCommand::redo()
{
    manager->internalAddInstanceList(entries);
}
