#pragma once

#include "EditInstanceAddedSupportInfo.h"
#include "TevkUndoCommand.h"

class TevkSupportManager;

// Supports added by a click: redo adds the nodes to their instances, undo takes exactly those nodes out again.
class EditAddSupportsCommand : public TevkUndoCommand
{
public:
    EditAddSupportsCommand(TevkSupportManager* manager, const EditInstanceAddedSupportInfo& info);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    EditInstanceAddedSupportInfo m_info;
};
