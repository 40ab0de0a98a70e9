#pragma once

#include "EditDragCommandInfo.h"
#include "TevkUndoCommand.h"

class TevkSupportManager;

// A support part dragged in edit mode. Redo places it again where the drag ended (and may keep a
// corrected end in the record for later redos); undo puts it back where the drag began. Both act on
// the command's own record.
class EditDragSupportCommand : public TevkUndoCommand
{
public:
    EditDragSupportCommand(TevkSupportManager* manager, const EditDragCommandInfo& payload);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    EditDragCommandInfo m_payload;
};
