#pragma once

#include "TevkModelInstanceManager.h"

#include "TevkUndoCommand.h"

// Puts hidden instances back into the scene with their parked supports.
class ShowInstanceCommand : public TevkUndoCommand
{
public:
    ShowInstanceCommand(TevkModelInstanceManager* manager, const TevkModelInstanceManager::EntryList& entries);
    ~ShowInstanceCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    TevkModelInstanceManager::EntryList entries;
};
