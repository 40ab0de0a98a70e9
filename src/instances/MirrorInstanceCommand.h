#pragma once

#include "TevkModelInstanceManager.h"

#include "TevkUndoCommand.h"
#include <QMap>
#include <QPair>

// Mirrors instances along one world axis; redo and undo both toggle the flag. Supports a Z
// mirror takes out of the scene are kept here and come back on undo.
class MirrorInstanceCommand : public TevkUndoCommand
{
public:
    MirrorInstanceCommand(TevkModelInstanceManager* manager, const TevkModelInstanceManager::EntryList& entries,
                          int axis);
    ~MirrorInstanceCommand() override;

    void undo() override;
    void redo() override;

private:
    TevkModelInstanceManager* manager;
    TevkModelInstanceManager::EntryList entries;
    int axis;
    QMap<TevkModelInstance*, QPair<spTevkGroup, spSupportInstanceList>> removedSupports;
};
