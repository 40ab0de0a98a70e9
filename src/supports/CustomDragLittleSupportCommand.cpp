/*
 * Files hand-drawn secondary supports or takes them out through the manager.
 */
#include "CustomDragLittleSupportCommand.h"

#include "TevkSupportManager.h"

// Asks the manager for the model at once, so manager must not be null even here.
CustomDragLittleSupportCommand::CustomDragLittleSupportCommand(TevkSupportManager* manager,
                                                               const spSupportInstanceList& payload)
    : m_manager(manager), m_payload(payload), m_model(manager->littleSupportModel(payload))
{
}

void CustomDragLittleSupportCommand::undo()
{
    m_manager->onInternalUndoCustomDragSingle(m_payload);
}

// Only redo needs the stored model; undo passes just the parts.
void CustomDragLittleSupportCommand::redo()
{
    m_manager->onInternalRedoCustomDragSingle(m_payload, m_model);
}
