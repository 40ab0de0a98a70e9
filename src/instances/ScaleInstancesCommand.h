#pragma once

#include "InstancesScaleInfo.h"

#include "TevkUndoCommand.h"

class TevkModelInstanceManager;

// Scales instances and lays them on the plate; their supports are dropped and come back on undo.
class ScaleInstancesCommand : public TevkUndoCommand
{
public:
    ScaleInstancesCommand(TevkModelInstanceManager* manager, const InstancesScaleInfo& info);
    ~ScaleInstancesCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    InstancesScaleInfo info;
};
