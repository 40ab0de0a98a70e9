/*
 * Joins or separates a drawn support by handing the same stored record to the manager's redo or
 * undo call; the command itself touches neither support.
 */
#include "CustomDragAttachSupportCommand.h"

#include "TevkSupportManager.h"

CustomDragAttachSupportCommand::CustomDragAttachSupportCommand(TevkSupportManager* manager,
                                                               const CustomDragAttachSupportCommandInfo& payload)
    : m_manager(manager), m_payload(payload)
{
}

void CustomDragAttachSupportCommand::undo()
{
    m_manager->onInternalUndoCustomDragAttachSupport(m_payload);
}

void CustomDragAttachSupportCommand::redo()
{
    m_manager->onInternalRedoCustomDragAttachSupport(m_payload);
}
