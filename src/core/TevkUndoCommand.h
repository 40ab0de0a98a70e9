#pragma once

#include <QString>
#include <QVector>

// One step of the undo history. The engines keep their history without the widget kit, where
// Qt 5 keeps TevkUndoCommand; this class follows its contract so that a step behaves the same:
// a command made with a parent is that parent's child and is deleted with it, the default
// redo() and undo() run the children (undo in reverse order), and an obsolete command is
// dropped by the stack instead of being kept or run.
class TevkUndoCommand
{
public:
    explicit TevkUndoCommand(TevkUndoCommand* parent = nullptr);
    explicit TevkUndoCommand(const QString& text, TevkUndoCommand* parent = nullptr);
    virtual ~TevkUndoCommand();

    TevkUndoCommand(const TevkUndoCommand&) = delete;
    TevkUndoCommand& operator=(const TevkUndoCommand&) = delete;

    virtual void undo();
    virtual void redo();

    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    // Commands with the same id other than -1 may be merged into the one below them.
    virtual int id() const { return -1; }
    virtual bool mergeWith(const TevkUndoCommand* other);

    int childCount() const { return m_children.size(); }
    const TevkUndoCommand* child(int index) const;

    bool isObsolete() const { return m_obsolete; }
    void setObsolete(bool obsolete) { m_obsolete = obsolete; }

private:
    friend class TevkUndoStack;

    QString m_text;
    QVector<TevkUndoCommand*> m_children; // owned
    bool m_obsolete = false;
};
