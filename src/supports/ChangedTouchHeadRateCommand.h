#pragma once

#include <QMap>

class TevkSupportInstance;
#include "TevkUndoCommand.h"

class TevkSupportManager;

// An edit of the touch-to-head rates of some supports: the values before and after, per support.
class ChangedTouchHeadRateCommand : public TevkUndoCommand
{
public:
    ChangedTouchHeadRateCommand(TevkSupportManager* manager, const QMap<TevkSupportInstance*, float>& oldValues,
                                const QMap<TevkSupportInstance*, float>& newValues);

    void undo() override;
    void redo() override;

private:
    TevkSupportManager* m_manager; // not owned
    QMap<TevkSupportInstance*, float> m_oldValues;
    QMap<TevkSupportInstance*, float> m_newValues;
};
