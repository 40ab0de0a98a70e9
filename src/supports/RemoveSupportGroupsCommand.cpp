/*
 * Takes the supports of a set of model instances out of the manager and puts them back, handing
 * over in both directions the same two maps, keyed by instance, that the constructor copied.
 */
#include "RemoveSupportGroupsCommand.h"

#include "TevkSupportManager.h"

RemoveSupportGroupsCommand::RemoveSupportGroupsCommand(TevkSupportManager* manager,
                                                       const QMap<TevkModelInstance*, spTevkGroup>& groups,
                                                       const QMap<TevkModelInstance*, spSupportInstanceList>& lists)
    : m_manager(manager), m_groups(groups), m_lists(lists)
{
}

void RemoveSupportGroupsCommand::undo()
{
    m_manager->internalAddSupportByInstance(m_groups, m_lists);
}

void RemoveSupportGroupsCommand::redo()
{
    m_manager->internalRemoveSupportGroupsList(m_groups, m_lists);
}
