/*
 * Switches head lengths between two sets of values with one manager call; undo passes the old map
 * and redo the new one, so both should cover the same supports.
 */
#include "ChangedHeadLengthCommand.h"

#include "TevkSupportManager.h"

ChangedHeadLengthCommand::ChangedHeadLengthCommand(TevkSupportManager* manager,
                                                   const QMap<TevkSupportInstance*, float>& oldValues,
                                                   const QMap<TevkSupportInstance*, float>& newValues)
    : m_manager(manager), m_oldValues(oldValues), m_newValues(newValues)
{
}

void ChangedHeadLengthCommand::undo()
{
    m_manager->onInternalChangedHeadLength(m_oldValues);
}

void ChangedHeadLengthCommand::redo()
{
    m_manager->onInternalChangedHeadLength(m_newValues);
}
