#pragma once

#include <QMap>

class TevkSupportInstance;
#include "TevkUndoCommand.h"

class TevkSupportManager;

// An edit of the touch point radii of some supports: the values before and after, per support.
class ChangedSupportTouchPointCommand : public TevkUndoCommand
{
public:
    ChangedSupportTouchPointCommand(TevkSupportManager* manager, const QMap<TevkSupportInstance*, float>& oldValues,
                                    const QMap<TevkSupportInstance*, float>& newValues);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    QMap<TevkSupportInstance*, float> m_oldValues;
    QMap<TevkSupportInstance*, float> m_newValues;
};
