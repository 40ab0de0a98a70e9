#pragma once

#include "TevkSceneHandles.h"
#include "TevkUndoCommand.h"

class TevkSupportManager;

// Secondary supports drawn by hand. The drawing already filed them, so the first redo finds them in
// place; undo takes them out.
class CustomDragLittleSupportCommand : public TevkUndoCommand
{
public:
    CustomDragLittleSupportCommand(TevkSupportManager* manager, const spSupportInstanceList& payload);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    spSupportInstanceList m_payload;
};
