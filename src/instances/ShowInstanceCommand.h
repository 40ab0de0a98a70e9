#pragma once

#include "TevkModelInstanceManager.h"

#include <QUndoCommand>

// Puts hidden instances back into the scene with their parked supports.
class ShowInstanceCommand : public QUndoCommand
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
