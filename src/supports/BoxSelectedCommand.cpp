/*
 * Replays a box selection through a single manager call: undo passes the selection from before the
 * step, redo the one after it, and neither works out a difference.
 */
#include "BoxSelectedCommand.h"

#include "TevkSupportManager.h"

BoxSelectedCommand::BoxSelectedCommand(TevkSupportManager* manager,
                                       const QMap<TevkModelInstance*, spSupportInstanceList>& oldSelection,
                                       const QMap<TevkModelInstance*, spSupportInstanceList>& newSelection)
    : m_manager(manager), m_oldSelection(oldSelection), m_newSelection(newSelection)
{
}

void BoxSelectedCommand::undo()
{
    m_manager->onInternalBoxSeleteSupport(m_oldSelection);
}

void BoxSelectedCommand::redo()
{
    m_manager->onInternalBoxSeleteSupport(m_newSelection);
}
