#pragma once

#include "InstancesArrangeInfo.h"

#include "TevkUndoCommand.h"

class TevkModelInstanceManager;

// Puts every arranged instance at its new position and attitude; its supports turn and move with
// it. Undo does the same with the old postures.
class ArrangeInstancesCommand : public TevkUndoCommand
{
public:
    ArrangeInstancesCommand(TevkModelInstanceManager* manager, const InstancesArrangeInfo& info);
    ~ArrangeInstancesCommand() override;

    void undo() override;
    void redo() override;

private:
    void apply(const QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>>& postures);

    TevkModelInstanceManager* manager;
    InstancesArrangeInfo info;
};
