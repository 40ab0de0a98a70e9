#pragma once

#include "TevkModelInstanceManager.h"

#include "TevkUndoCommand.h"

// Takes instances out of the scene without removing them; their supports wait in their entries.
class HideInstanceCommand : public TevkUndoCommand
{
public:
    HideInstanceCommand(TevkModelInstanceManager* manager, const TevkModelInstanceManager::EntryList& entries);
    ~HideInstanceCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    TevkModelInstanceManager::EntryList entries;
};
