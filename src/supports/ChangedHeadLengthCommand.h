#pragma once

#include <QMap>

class TevkSupportInstance;
#include "TevkUndoCommand.h"

class TevkSupportManager;

// An edit of the head lengths of some supports: the values before and after, per support.
class ChangedHeadLengthCommand : public TevkUndoCommand
{
public:
    ChangedHeadLengthCommand(TevkSupportManager* manager, const QMap<TevkSupportInstance*, float>& oldValues,
                             const QMap<TevkSupportInstance*, float>& newValues);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    QMap<TevkSupportInstance*, float> m_oldValues;
    QMap<TevkSupportInstance*, float> m_newValues;
};
