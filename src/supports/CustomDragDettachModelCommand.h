#pragma once

#include "TevkSceneHandles.h"
#include "TevkUndoCommand.h"

class TevkSupportManager;

// Drawn supports that stand on no model: redo puts them among the free-standing supports, undo takes
// them out of the scene.
class CustomDragDettachModelCommand : public TevkUndoCommand
{
public:
    CustomDragDettachModelCommand(TevkSupportManager* manager, const spSupportInstanceList& payload);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    spSupportInstanceList m_payload;
};
