#pragma once

#include "CustomDragAttachSupportCommandInfo.h"
#include "TevkUndoCommand.h"

class TevkSupportManager;

// A drawn support joined onto another support while the mouse still moves: redo links the two and
// files the drawn nodes with the model they now belong to, undo cuts the link and files them back.
class CustomDragAttachSupportCommand : public TevkUndoCommand
{
public:
    CustomDragAttachSupportCommand(TevkSupportManager* manager, const CustomDragAttachSupportCommandInfo& payload);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    CustomDragAttachSupportCommandInfo m_payload;
};
