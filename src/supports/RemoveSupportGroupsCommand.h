#pragma once

#include "TevkSceneHandles.h"

#include "TevkUndoCommand.h"
#include <QMap>

class TevkModelInstance;
class TevkSupportManager;

// Removes the supports of some instances as one step; its undo brings them back.
class RemoveSupportGroupsCommand : public TevkUndoCommand
{
public:
    RemoveSupportGroupsCommand(TevkSupportManager* manager, const QMap<TevkModelInstance*, spTevkGroup>& groups,
                               const QMap<TevkModelInstance*, spSupportInstanceList>& lists);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    QMap<TevkModelInstance*, spTevkGroup> m_groups;
    QMap<TevkModelInstance*, spSupportInstanceList> m_lists;
};
