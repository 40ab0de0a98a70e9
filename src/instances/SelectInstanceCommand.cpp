/*
 * Hands the recorded selections to the manager, which replaces the whole list each way, so no
 * difference is worked out here.
 */
#include "SelectInstanceCommand.h"

SelectInstanceCommand::SelectInstanceCommand(TevkModelInstanceManager* manager, const InstancesSelectedInfo& info)
    : manager(manager), info(info)
{
}

SelectInstanceCommand::~SelectInstanceCommand() = default;

void SelectInstanceCommand::undo()
{
    manager->internalSelectInstanceList(info.oldSelection);
}

void SelectInstanceCommand::redo()
{
    manager->internalSelectInstanceList(info.newSelection);
}
