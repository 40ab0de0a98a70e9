#pragma once

#include "DeleteSupportInfo.h"
#include "TevkUndoCommand.h"

class TevkSupportManager;

// Deleted supports: redo takes them out and cuts their braces and the links to the records that stay; undo puts
// everything back.
class DeleteSupportInstanceCommand : public TevkUndoCommand
{
public:
    DeleteSupportInstanceCommand(TevkSupportManager* manager, const DeleteSupportInfo& info);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    DeleteSupportInfo m_info;
};
