/*
 * Redo removes the stored entries through the manager; undo hands the same list back, so the very
 * same instances return, not copies.
 */
#include "DeleteInstanceCommand.h"

DeleteInstanceCommand::DeleteInstanceCommand(TevkModelInstanceManager* manager,
                                             const TevkModelInstanceManager::EntryList& entries)
    : manager(manager), entries(entries)
{
}

DeleteInstanceCommand::~DeleteInstanceCommand() = default;

void DeleteInstanceCommand::undo()
{
    manager->internalAddInstanceList(entries);
}

void DeleteInstanceCommand::redo()
{
    manager->internalRemoveInstanceList(entries);
}
