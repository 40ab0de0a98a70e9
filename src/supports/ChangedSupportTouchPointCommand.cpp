/*
 * Switches touch point values between two sets with one manager call, the old map on undo and the
 * new one on redo. The values are absolute, not differences, so neither direction depends on the
 * current value.
 */
#include "ChangedSupportTouchPointCommand.h"

#include "TevkSupportManager.h"

ChangedSupportTouchPointCommand::ChangedSupportTouchPointCommand(TevkSupportManager* manager,
                                                                 const QMap<TevkSupportInstance*, float>& oldValues,
                                                                 const QMap<TevkSupportInstance*, float>& newValues)
    : m_manager(manager), m_oldValues(oldValues), m_newValues(newValues)
{
}

void ChangedSupportTouchPointCommand::undo()
{
    m_manager->onInternalChangedSupportTouchPoint(m_oldValues);
}

void ChangedSupportTouchPointCommand::redo()
{
    m_manager->onInternalChangedSupportTouchPoint(m_newValues);
}
