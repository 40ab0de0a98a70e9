#pragma once

#include "TevkModelInstanceManager.h"

#include <QUndoCommand>

// Takes entries out of the selection.
class DeselectInstanceCommand : public QUndoCommand
{
public:
    DeselectInstanceCommand(TevkModelInstanceManager* manager, const TevkModelInstanceManager::EntryList& entries);
    ~DeselectInstanceCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    TevkModelInstanceManager::EntryList entries;
};
