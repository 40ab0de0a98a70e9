/*
 * Runs a command's children as one step, first to last on redo and last to first on undo, so each
 * child undoes against the state it left behind.
 */
#include "TevkUndoCommand.h"

TevkUndoCommand::TevkUndoCommand(TevkUndoCommand* parent)
{
    if (parent)
        parent->m_children.append(this);
}

TevkUndoCommand::TevkUndoCommand(const QString& text, TevkUndoCommand* parent) : TevkUndoCommand(parent)
{
    m_text = text;
}

TevkUndoCommand::~TevkUndoCommand()
{
    qDeleteAll(m_children);
}

void TevkUndoCommand::undo()
{
    for (int i = m_children.size() - 1; i >= 0; --i)
        m_children.at(i)->undo();
}

void TevkUndoCommand::redo()
{
    for (TevkUndoCommand* child : qAsConst(m_children))
        child->redo();
}

bool TevkUndoCommand::mergeWith(const TevkUndoCommand*)
{
    // Refusing by default makes the stack keep both commands as separate steps.
    return false;
}

const TevkUndoCommand* TevkUndoCommand::child(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}
