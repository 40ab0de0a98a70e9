/*
 * Forwards undo and redo of a drawn support to the manager with the same stored payload, and does
 * no scene work of its own.
 */
#include "CustomDragSingleSupportCommand.h"

#include "TevkSupportManager.h"

CustomDragSingleSupportCommand::CustomDragSingleSupportCommand(
    TevkSupportManager* manager, const QMap<TevkModelInstance*, spSupportInstanceList>& payload)
    : m_manager(manager), m_payload(payload)
{
}

void CustomDragSingleSupportCommand::undo()
{
    m_manager->onInternalUndoCustomDragSingle(m_payload);
}

void CustomDragSingleSupportCommand::redo()
{
    m_manager->onInternalRedoCustomDragSingle(m_payload);
}
