#pragma once

#include "TevkSceneHandles.h"

#include "TevkUndoCommand.h"
#include <QMap>

class TevkModelInstance;
class TevkSupportManager;

// One generation run: its redo installs the supports of every instance of the run, its undo takes them all away.
class AddSupportGroupsCommand : public TevkUndoCommand
{
public:
    AddSupportGroupsCommand(TevkSupportManager* manager, const QMap<TevkModelInstance*, spTevkGroup>& groups,
                            const QMap<TevkModelInstance*, spSupportInstanceList>& lists);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    QMap<TevkModelInstance*, spTevkGroup> m_groups;
    QMap<TevkModelInstance*, spSupportInstanceList> m_lists;
};
