/*
 * Adds or removes free-standing drawn supports; the same stored list goes to the manager's redo
 * and undo calls, so both act on the same supports.
 */
#include "CustomDragDettachModelCommand.h"

#include "TevkSupportManager.h"

CustomDragDettachModelCommand::CustomDragDettachModelCommand(TevkSupportManager* manager,
                                                             const spSupportInstanceList& payload)
    : m_manager(manager), m_payload(payload)
{
}

void CustomDragDettachModelCommand::undo()
{
    m_manager->onInternalUndoCustomDetachModelSupport(m_payload);
}

void CustomDragDettachModelCommand::redo()
{
    m_manager->onInternalRedoCustomDetachModelSupport(m_payload);
}
