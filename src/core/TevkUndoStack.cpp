/*
 * Keeps the undo history as one list split by m_index: commands below it are done, those from it
 * on are undone and can be redone. Changes to the index mostly go through moveIndex(), which
 * compares it with the clean index and emits the signals. While a macro is open, new commands go
 * into the innermost macro instead of the list, and undo, redo, setIndex and setClean refuse to
 * work.
 */
#include "TevkUndoStack.h"

#include "TevkUndoCommand.h"

#include <QtDebug>

TevkUndoStack::TevkUndoStack(QObject* parent) : QObject(parent) {}

TevkUndoStack::~TevkUndoStack()
{
    qDeleteAll(m_commands);
}

// Runs the command first, then tries to merge it into the one below, and otherwise keeps it. The
// pointer must not be used after the call, since a merged or obsolete command is deleted here.
void TevkUndoStack::push(TevkUndoCommand* command)
{
    if (!command->isObsolete())
        command->redo();

    const bool inMacro = !m_macros.isEmpty();
    TevkUndoCommand* below = nullptr;
    if (inMacro) {
        if (!m_macros.last()->m_children.isEmpty())
            below = m_macros.last()->m_children.last();
    } else {
        if (m_index > 0)
            below = m_commands.at(m_index - 1);
        // Dropping the undone steps before the merge makes below the last entry of m_commands,
        // which the takeLast() further down relies on.
        dropAboveIndex();
    }

    // A step is not merged into the clean state: saving must stay a point the user can return to.
    const bool tryMerge =
        below && below->id() != -1 && below->id() == command->id() && (inMacro || m_index != m_cleanIndex);
    if (tryMerge && below->mergeWith(command)) {
        delete command;
        if (inMacro) {
            if (below->isObsolete())
                delete m_macros.last()->m_children.takeLast();
        } else if (below->isObsolete()) {
            // The merge cancelled both commands out, so the step below goes too and the index
            // falls by one.
            delete m_commands.takeLast();
            moveIndex(m_index - 1, false);
        } else {
            // A merge leaves the index as it was, so moveIndex() would emit nothing, yet the undo
            // text may have changed.
            emit indexChanged(m_index);
            announceState();
        }
    } else if (command->isObsolete()) {
        delete command;
    } else if (inMacro) {
        m_macros.last()->m_children.append(command);
    } else {
        m_commands.append(command);
        // Must come before the index moves: it lowers m_index by the number of dropped steps, and
        // the new command is then counted on top.
        applyUndoLimit();
        moveIndex(m_index + 1, false);
    }
}

void TevkUndoStack::undo()
{
    if (m_index == 0)
        return;
    if (!m_macros.isEmpty()) {
        qWarning("TevkUndoStack::undo(): cannot undo in the middle of a macro");
        return;
    }
    const int at = m_index - 1;
    TevkUndoCommand* command = m_commands.at(at);
    if (!command->isObsolete())
        command->undo();
    // The command may have made itself obsolete while it undid.
    if (command->isObsolete()) {
        delete m_commands.takeAt(at);
        // The clean state lay after the deleted command and can't be reached again. This runs
        // before the index moves, so resetClean() still sees whether the stack was clean.
        if (m_cleanIndex > at)
            resetClean();
    }
    moveIndex(at, false);
}

void TevkUndoStack::redo()
{
    if (m_index == m_commands.size())
        return;
    if (!m_macros.isEmpty()) {
        qWarning("TevkUndoStack::redo(): cannot redo in the middle of a macro");
        return;
    }
    const int at = m_index;
    TevkUndoCommand* command = m_commands.at(at);
    if (!command->isObsolete())
        command->redo();
    if (command->isObsolete()) {
        delete m_commands.takeAt(at);
        if (m_cleanIndex > at)
            resetClean();
        // The index stays, because the next command has slid into this place; only the texts and
        // flags can differ.
        announceState();
    } else {
        moveIndex(m_index + 1, false);
    }
}

void TevkUndoStack::setIndex(int index)
{
    if (!m_macros.isEmpty()) {
        qWarning("TevkUndoStack::setIndex(): cannot move in the middle of a macro");
        return;
    }
    index = qBound(0, index, m_commands.size());
    int i = m_index;
    while (i < index)
        m_commands.at(i++)->redo();
    // Going from 5 to 2 undoes commands 4, 3 and 2; listeners hear of the jump once, at the end.
    while (i > index)
        m_commands.at(--i)->undo();
    moveIndex(index, false);
}

void TevkUndoStack::clear()
{
    if (m_commands.isEmpty())
        return;
    // Read before the macros are cleared, since isClean() is false while one is open.
    const bool wasClean = isClean();
    // Only the pointers go here; the macros themselves are deleted through m_commands.
    m_macros.clear();
    qDeleteAll(m_commands);
    m_commands.clear();
    m_index = 0;
    m_cleanIndex = 0;
    emit indexChanged(0);
    announceState();
    if (!wasClean)
        emit cleanChanged(true);
}

const TevkUndoCommand* TevkUndoStack::command(int index) const
{
    return index >= 0 && index < m_commands.size() ? m_commands.at(index) : nullptr;
}

bool TevkUndoStack::canUndo() const
{
    return m_macros.isEmpty() && m_index > 0;
}

bool TevkUndoStack::canRedo() const
{
    return m_macros.isEmpty() && m_index < m_commands.size();
}

QString TevkUndoStack::undoText() const
{
    return canUndo() ? m_commands.at(m_index - 1)->text() : QString();
}

QString TevkUndoStack::redoText() const
{
    return canRedo() ? m_commands.at(m_index)->text() : QString();
}

void TevkUndoStack::setUndoLimit(int limit)
{
    if (!m_commands.isEmpty()) {
        qWarning("TevkUndoStack::setUndoLimit(): an undo limit can only be set when the stack is empty");
        return;
    }
    // A negative limit becomes 0, which means no limit.
    m_undoLimit = qMax(0, limit);
}

void TevkUndoStack::beginMacro(const QString& text)
{
    auto* macro = new TevkUndoCommand(text);
    if (m_macros.isEmpty()) {
        dropAboveIndex();
        // The macro enters the list at once, but m_index does not count it until the outermost
        // endMacro().
        m_commands.append(macro);
    } else {
        m_macros.last()->m_children.append(macro);
    }
    m_macros.append(macro);
    if (m_macros.size() == 1) {
        // Sent as fixed values, as nothing can be undone or redone until the macro ends; nested
        // macros change nothing here.
        emit canUndoChanged(false);
        emit undoTextChanged(QString());
        emit canRedoChanged(false);
        emit redoTextChanged(QString());
    }
}

void TevkUndoStack::endMacro()
{
    if (m_macros.isEmpty()) {
        qWarning("TevkUndoStack::endMacro(): no matching beginMacro()");
        return;
    }
    // Closing an inner macro only returns to the outer one; the outermost becomes a single step,
    // subject to the undo limit.
    m_macros.removeLast();
    if (m_macros.isEmpty()) {
        applyUndoLimit();
        moveIndex(m_index + 1, false);
    }
}

void TevkUndoStack::setClean()
{
    if (!m_macros.isEmpty()) {
        qWarning("TevkUndoStack::setClean(): cannot set clean in the middle of a macro");
        return;
    }
    moveIndex(m_index, true);
}

void TevkUndoStack::resetClean()
{
    const bool wasClean = isClean();
    // No index equals -1, so no state counts as clean until setClean() or a clear() that removes
    // commands.
    m_cleanIndex = -1;
    if (wasClean)
        emit cleanChanged(false);
}

void TevkUndoStack::moveIndex(int index, bool clean)
{
    const bool wasClean = m_index == m_cleanIndex;
    if (index != m_index) {
        m_index = index;
        emit indexChanged(m_index);
        announceState();
    }
    if (clean)
        m_cleanIndex = m_index;
    const bool nowClean = m_index == m_cleanIndex;
    if (nowClean != wasClean)
        emit cleanChanged(nowClean);
}

void TevkUndoStack::dropAboveIndex()
{
    while (m_index < m_commands.size())
        delete m_commands.takeLast();
    // The clean state was among the steps dropped: no index can reach it again.
    if (m_cleanIndex > m_index)
        m_cleanIndex = -1;
}

void TevkUndoStack::applyUndoLimit()
{
    if (m_undoLimit <= 0 || !m_macros.isEmpty() || m_undoLimit >= m_commands.size())
        return;
    const int dropped = m_commands.size() - m_undoLimit;
    for (int i = 0; i < dropped; ++i)
        delete m_commands.takeFirst();
    // With a limit of 3 and a fourth command just appended, one step is dropped and m_index goes
    // from 3 to 2. A clean index of 0 is lost and becomes -1, while 2 becomes 1.
    m_index -= dropped;
    if (m_cleanIndex != -1)
        m_cleanIndex = m_cleanIndex < dropped ? -1 : m_cleanIndex - dropped;
}

void TevkUndoStack::announceState()
{
    emit canUndoChanged(canUndo());
    emit undoTextChanged(undoText());
    emit canRedoChanged(canRedo());
    emit redoTextChanged(redoText());
}
