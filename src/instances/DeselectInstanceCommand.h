/*
 * Redo drops the stored entries from the manager's selection; undo selects them again together
 * with whatever is selected at that moment.
 */
#pragma once

#include "TevkModelInstanceManager.h"

#include "TevkUndoCommand.h"

// Takes entries out of the selection.
class DeselectInstanceCommand : public TevkUndoCommand
{
public:
    DeselectInstanceCommand(TevkModelInstanceManager* manager, const TevkModelInstanceManager::EntryList& entries);
    ~DeselectInstanceCommand() override;

    // With B and C selected and A stored, the list passed on is B, C, A.
    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    TevkModelInstanceManager::EntryList entries;
};
