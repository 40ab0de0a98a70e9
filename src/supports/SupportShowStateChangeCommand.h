#pragma once

#include "TevkSupportInstance.h"
#include "TevkUndoCommand.h"

class TevkSupportManager;

// Records that the show state of supports changed; both directions clear the support selection.
class SupportShowStateChangeCommand : public TevkUndoCommand
{
public:
    SupportShowStateChangeCommand(TevkSupportManager* manager, const TevkSupportInstance::SupportShowState& before,
                                  const TevkSupportInstance::SupportShowState& after);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    TevkSupportInstance::SupportShowState m_after;
    TevkSupportInstance::SupportShowState m_before;
};
