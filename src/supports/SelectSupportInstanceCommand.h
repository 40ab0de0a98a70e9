#pragma once

#include "SupportInstanceSelectedInfo.h"
#include "TevkUndoCommand.h"

class TevkSupportManager;

// A click that selects the supports of one instance. Undo restores the first entry of the earlier selection, or clears
// the selection when there was none.
class SelectSupportInstanceCommand : public TevkUndoCommand
{
public:
    SelectSupportInstanceCommand(TevkSupportManager* manager, const SupportInstanceSelectedInfo& info);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    SupportInstanceSelectedInfo m_info;
};
