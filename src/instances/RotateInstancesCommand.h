#pragma once

#include "InstancesRotateInfo.h"

#include "TevkUndoCommand.h"

class TevkModelInstanceManager;

// Turns instances. Kept supports (a turn about Z) turn with them; an instance without kept
// supports is laid on the plate, and undo restores the height it had.
class RotateInstancesCommand : public TevkUndoCommand
{
public:
    RotateInstancesCommand(TevkModelInstanceManager* manager, const InstancesRotateInfo& info);
    ~RotateInstancesCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    InstancesRotateInfo info;
};
