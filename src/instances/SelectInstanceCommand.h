#pragma once

#include "InstancesSelectedInfo.h"

#include <QUndoCommand>

// Replaces the selection; undo brings the earlier one back.
class SelectInstanceCommand : public QUndoCommand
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
