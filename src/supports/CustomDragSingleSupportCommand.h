#pragma once

#include "TevkSceneHandles.h"

#include "TevkUndoCommand.h"
#include <QMap>

class TevkModelInstance;
class TevkSupportManager;

// A support drawn on a model: one entry, the model and the drawn nodes. Redo files the nodes under
// the model, undo takes them out of the scene again.
class CustomDragSingleSupportCommand : public TevkUndoCommand
{
public:
    CustomDragSingleSupportCommand(TevkSupportManager* manager,
                                   const QMap<TevkModelInstance*, spSupportInstanceList>& payload);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    QMap<TevkModelInstance*, spSupportInstanceList> m_payload;
};
