#pragma once

#include "TevkModelInstanceManager.h"

#include "TevkUndoCommand.h"

// Takes instances off the plate. The entries keep the instances and their supports alive for as
// long as this step stays in the history.
class DeleteInstanceCommand : public TevkUndoCommand
{
public:
    DeleteInstanceCommand(TevkModelInstanceManager* manager, const TevkModelInstanceManager::EntryList& entries);
    ~DeleteInstanceCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    TevkModelInstanceManager::EntryList entries;
};
