/*
 * Hands the command's own drag record to the manager in both directions; the moving itself is done
 * there, not here.
 */
#include "EditDragSupportCommand.h"

#include "TevkSupportManager.h"

EditDragSupportCommand::EditDragSupportCommand(TevkSupportManager* manager, const EditDragCommandInfo& payload)
    : m_manager(manager), m_payload(payload)
{
}

void EditDragSupportCommand::undo()
{
    m_manager->onInternalUndoRecoverDragSupport(m_payload);
}

void EditDragSupportCommand::redo()
{
    m_manager->onInternalRedoRecoverDragSupport(m_payload);
}
