#pragma once

#include "CustomDragConnectionCommandInfo.h"
#include "TevkUndoCommand.h"

class TevkSupportManager;

// A brace drawn between two supports: redo links it to both and files its node, undo unlinks and
// removes it.
class CustomDragConnectionCommand : public TevkUndoCommand
{
public:
    CustomDragConnectionCommand(TevkSupportManager* manager, const CustomDragConnectionCommandInfo& payload);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    CustomDragConnectionCommandInfo m_payload;
};
