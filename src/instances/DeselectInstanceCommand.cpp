#include "DeselectInstanceCommand.h"

DeselectInstanceCommand::DeselectInstanceCommand(TevkModelInstanceManager* manager,
                                                 const TevkModelInstanceManager::EntryList& entries)
    : manager(manager), entries(entries)
{
}

DeselectInstanceCommand::~DeselectInstanceCommand() = default;

void DeselectInstanceCommand::undo()
{
    // The deselected entries join the selection at its end; the others stay selected.
    manager->internalSelectInstanceList(manager->getSelectedEntryList() + entries);
}

void DeselectInstanceCommand::redo()
{
    manager->internalDeselectInstanceList(entries);
}
