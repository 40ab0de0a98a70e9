#pragma once

#include "TevkSceneHandles.h"
#include "TevkUndoCommand.h"

class TevkModelInstance;
class TevkSupportManager;

// Secondary supports drawn by hand. The drawing already filed them, so the first redo finds them in
// place; undo takes them out. The model they belong to is taken when the step is made: a later
// drawing changes the editor's start support and snap target, and must not change where a redo
// files these parts.
class CustomDragLittleSupportCommand : public TevkUndoCommand
{
public:
    CustomDragLittleSupportCommand(TevkSupportManager* manager, const spSupportInstanceList& payload);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    spSupportInstanceList m_payload;
    TevkModelInstance* m_model = nullptr; // not owned; null: the parts belong to no model
};
