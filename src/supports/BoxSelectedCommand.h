/*
 * Declares the undo step that swaps between two complete support selections, keyed by model
 * instance.
 */
#pragma once

#include "TevkSceneHandles.h"

#include "TevkUndoCommand.h"
#include <QMap>

class TevkModelInstance;
class TevkSupportManager;

// A rubber-band selection of supports: each direction sets the whole selection.
class BoxSelectedCommand : public TevkUndoCommand
{
public:
    BoxSelectedCommand(TevkSupportManager* manager, const QMap<TevkModelInstance*, spSupportInstanceList>& oldSelection,
                       const QMap<TevkModelInstance*, spSupportInstanceList>& newSelection);

    void undo() override;
    void redo() override;

private:
    // Used unchecked by undo and redo, so it must outlive the command.
    TevkSupportManager* m_manager; // not owned
    // Held as a copy, though the instance pointers used as keys keep no model alive.
    QMap<TevkModelInstance*, spSupportInstanceList> m_oldSelection;
    QMap<TevkModelInstance*, spSupportInstanceList> m_newSelection;
};
