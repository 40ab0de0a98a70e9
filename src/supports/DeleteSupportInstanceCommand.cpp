/*
 * Hands the stored deletion record to the manager: undo has it add the supports back, redo has it
 * delete them.
 */
#include "DeleteSupportInstanceCommand.h"

#include "TevkSupportManager.h"

DeleteSupportInstanceCommand::DeleteSupportInstanceCommand(TevkSupportManager* manager, const DeleteSupportInfo& info)
    : m_manager(manager), m_info(info)
{
}

void DeleteSupportInstanceCommand::undo()
{
    m_manager->onInternalEditKeyAddSupports(m_info);
}

void DeleteSupportInstanceCommand::redo()
{
    m_manager->onInternalEditKeyDeleteSupports(m_info);
}
