/*
 * Switches touch-to-head rates between two sets of values. The command changes no support itself:
 * undo hands the manager the old map, redo the new one, and both go through the same call.
 */
#include "ChangedTouchHeadRateCommand.h"

#include "TevkSupportManager.h"

ChangedTouchHeadRateCommand::ChangedTouchHeadRateCommand(TevkSupportManager* manager,
                                                         const QMap<TevkSupportInstance*, float>& oldValues,
                                                         const QMap<TevkSupportInstance*, float>& newValues)
    : m_manager(manager), m_oldValues(oldValues), m_newValues(newValues)
{
}

void ChangedTouchHeadRateCommand::undo()
{
    m_manager->onInternalChangedSupportTouchHeadRate(m_oldValues);
}

void ChangedTouchHeadRateCommand::redo()
{
    m_manager->onInternalChangedSupportTouchHeadRate(m_newValues);
}
