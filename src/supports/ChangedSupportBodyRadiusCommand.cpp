/*
 * Switches support body radii between two sets of values with one manager call. Undo passes the
 * old map and redo the new one, so a support found in only one map is named in only one direction.
 */
#include "ChangedSupportBodyRadiusCommand.h"

#include "TevkSupportManager.h"

ChangedSupportBodyRadiusCommand::ChangedSupportBodyRadiusCommand(TevkSupportManager* manager,
                                                                 const QMap<TevkSupportInstance*, float>& oldValues,
                                                                 const QMap<TevkSupportInstance*, float>& newValues)
    : m_manager(manager), m_oldValues(oldValues), m_newValues(newValues)
{
}

void ChangedSupportBodyRadiusCommand::undo()
{
    m_manager->onInternalChangedSupportBodyRadius(m_oldValues);
}

void ChangedSupportBodyRadiusCommand::redo()
{
    m_manager->onInternalChangedSupportBodyRadius(m_newValues);
}
