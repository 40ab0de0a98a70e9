/*
 * Passes one run's groups and support lists to the manager, which does the work in both
 * directions; undo and redo send the same two maps, so the step can be repeated.
 */
#include "AddSupportGroupsCommand.h"

#include "TevkSupportManager.h"

AddSupportGroupsCommand::AddSupportGroupsCommand(TevkSupportManager* manager,
                                                 const QMap<TevkModelInstance*, spTevkGroup>& groups,
                                                 const QMap<TevkModelInstance*, spSupportInstanceList>& lists)
    : m_manager(manager), m_groups(groups), m_lists(lists)
{
}

void AddSupportGroupsCommand::undo()
{
    m_manager->internalRemoveSupportGroupsList(m_groups, m_lists);
}

void AddSupportGroupsCommand::redo()
{
    m_manager->internalAddSupportByInstance(m_groups, m_lists);
}
