#pragma once

#include "InstancesSelectedInfo.h"

#include "TevkUndoCommand.h"

// Replaces the selection; undo brings the earlier one back.
class SelectInstanceCommand : public TevkUndoCommand
{
public:
    SelectInstanceCommand(TevkModelInstanceManager* manager, const InstancesSelectedInfo& info);
    ~SelectInstanceCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    InstancesSelectedInfo info;
};
