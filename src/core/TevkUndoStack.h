#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class TevkUndoCommand;

// The undo history of the plate. It follows TevkUndoStack's contract (Qt 5 keeps that class in the
// widget kit, which the engines do not link): push() runs a command and keeps it above the
// current index, dropping what was undone; a macro gathers the commands pushed between
// beginMacro() and endMacro() into one step; with an undo limit the oldest steps go; an obsolete
// command is deleted instead of being kept or run again.
class TevkUndoStack : public QObject
{
    Q_OBJECT
public:
    explicit TevkUndoStack(QObject* parent = nullptr);
    ~TevkUndoStack() override;

    void push(TevkUndoCommand* command); // takes ownership
    void undo();
    void redo();
    void setIndex(int index); // undoes or redoes up to index
    void clear();

    int count() const { return m_commands.size(); }
    int index() const { return m_index; }
    const TevkUndoCommand* command(int index) const;
    bool canUndo() const;
    bool canRedo() const;
    QString undoText() const;
    QString redoText() const;

    // Only while the stack is empty; 0 means no limit.
    void setUndoLimit(int limit);
    int undoLimit() const { return m_undoLimit; }

    void beginMacro(const QString& text);
    void endMacro();

    bool isClean() const { return m_macros.isEmpty() && m_index == m_cleanIndex; }
    int cleanIndex() const { return m_cleanIndex; }
    void setClean();
    void resetClean();

signals:
    void indexChanged(int index);
    void cleanChanged(bool clean);
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void undoTextChanged(const QString& text);
    void redoTextChanged(const QString& text);

private:
    void moveIndex(int index, bool clean);
    void dropAboveIndex();
    void applyUndoLimit();
    void announceState();

    QVector<TevkUndoCommand*> m_commands; // owned
    QVector<TevkUndoCommand*> m_macros;   // open macros, innermost last; owned through m_commands
    int m_index = 0;
    int m_cleanIndex = 0;
    int m_undoLimit = 0;
};
