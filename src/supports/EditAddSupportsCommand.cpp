/*
 * Passes the stored groups and node lists to the manager, for removal in undo and for adding in
 * redo, so both name the same nodes.
 */
#include "EditAddSupportsCommand.h"

#include "TevkSupportManager.h"

EditAddSupportsCommand::EditAddSupportsCommand(TevkSupportManager* manager, const EditInstanceAddedSupportInfo& info)
    : m_manager(manager), m_info(info)
{
}

void EditAddSupportsCommand::undo()
{
    m_manager->onInternalEditRemoveSupports(m_info.instanceGroup(), m_info.instanceSupportList());
}

void EditAddSupportsCommand::redo()
{
    m_manager->onInternalEditAddSupports(m_info.instanceGroup(), m_info.instanceSupportList());
}
