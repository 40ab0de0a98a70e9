#pragma once

#include "TevkModelInstanceManager.h"

#include "TevkUndoCommand.h"

// Puts instances on the plate; undo takes them off again.
class AddInstanceCommand : public TevkUndoCommand
{
public:
    AddInstanceCommand(TevkModelInstanceManager* manager, const TevkModelInstanceManager::EntryList& entries);
    ~AddInstanceCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    TevkModelInstanceManager::EntryList entries;
};
