/*
 * Redo hides the stored entries and undo shows the whole list again, so the entries are expected
 * to be visible beforehand.
 */
#include "HideInstanceCommand.h"

HideInstanceCommand::HideInstanceCommand(TevkModelInstanceManager* manager,
                                         const TevkModelInstanceManager::EntryList& entries)
    : manager(manager), entries(entries)
{
}

HideInstanceCommand::~HideInstanceCommand() = default;

void HideInstanceCommand::undo()
{
    manager->internalShowInstanceList(entries);
}

void HideInstanceCommand::redo()
{
    manager->internalHideInstanceList(entries);
}
