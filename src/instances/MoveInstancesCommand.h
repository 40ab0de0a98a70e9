#pragma once

#include "InstancesPositionInfo.h"

#include "TevkUndoCommand.h"

class TevkModelInstanceManager;

// Moves instances; kept supports move with them, swapped ones are exchanged, dropped ones leave
// the scene and come back on undo.
class MoveInstancesCommand : public TevkUndoCommand
{
public:
    MoveInstancesCommand(TevkModelInstanceManager* manager, const InstancesPositionInfo& info);
    ~MoveInstancesCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    InstancesPositionInfo info;
};
