/*
 * Adds or removes a drawn brace by passing one stored record, with the brace and both its ends, to
 * the manager's redo or undo call.
 */
#include "CustomDragConnectionCommand.h"

#include "TevkSupportManager.h"

CustomDragConnectionCommand::CustomDragConnectionCommand(TevkSupportManager* manager,
                                                         const CustomDragConnectionCommandInfo& payload)
    : m_manager(manager), m_payload(payload)
{
}

void CustomDragConnectionCommand::undo()
{
    m_manager->onInternalUndoCustomDragConnection(m_payload);
}

void CustomDragConnectionCommand::redo()
{
    m_manager->onInternalRedoCustomDragConnection(m_payload);
}
