// The undo history: the order steps run in, what a push drops, macros as one step, the undo
// limit, obsolete steps, merging and the clean state the unsaved-changes tracker reads.
#include "TevkTestEnv.h"
#include "TevkUndoCommand.h"
#include "TevkUndoStack.h"

#include <QSignalSpy>

namespace {

// Appends "+name" when done and "-name" when undone to a shared journal; counts its deletion.
class Step : public TevkUndoCommand
{
public:
    Step(QStringList& journal, QString name, TevkUndoCommand* parent = nullptr, int* deleted = nullptr)
        : TevkUndoCommand(parent), m_journal(journal), m_name(std::move(name)), m_deleted(deleted)
    {
        setText(m_name);
    }
    ~Step() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    void redo() override
    {
        m_journal << "+" + m_name;
        TevkUndoCommand::redo();
    }
    void undo() override
    {
        TevkUndoCommand::undo();
        m_journal << "-" + m_name;
    }

protected:
    QStringList& m_journal;
    QString m_name;
    int* m_deleted;
};

// A value change that merges with the one below it while the user drags.
class SetValue : public TevkUndoCommand
{
public:
    SetValue(int& target, int to) : m_target(target), m_from(target), m_to(to) {}
    int id() const override { return 7; }
    bool mergeWith(const TevkUndoCommand* other) override
    {
        m_to = static_cast<const SetValue*>(other)->m_to;
        // Dragging back to where the gesture began leaves nothing to undo.
        setObsolete(m_to == m_from);
        return true;
    }
    void redo() override { m_target = m_to; }
    void undo() override { m_target = m_from; }

private:
    int& m_target;
    int m_from;
    int m_to;
};

} // namespace

class TestUndoStack : public QObject
{
    Q_OBJECT
private slots:
    void pushRunsAndUndoRedoWalk();
    void pushDropsWhatWasUndone();
    void macroIsOneStep();
    void undoLimitDropsOldest();
    void obsoleteStepsAreDropped();
    void mergingFollowsIdsAndStopsAtClean();
    void cleanStateFollowsIndex();
    void childrenUndoInReverse();
};

void TestUndoStack::pushRunsAndUndoRedoWalk()
{
    QStringList journal;
    TevkUndoStack stack;
    QSignalSpy indexes(&stack, &TevkUndoStack::indexChanged);
    stack.push(new Step(journal, "a"));
    stack.push(new Step(journal, "b"));
    QCOMPARE(stack.count(), 2);
    QCOMPARE(stack.index(), 2);
    QCOMPARE(stack.undoText(), QString("b"));
    stack.undo();
    stack.undo();
    stack.undo(); // nothing left: no effect
    QVERIFY(!stack.canUndo());
    QCOMPARE(stack.redoText(), QString("a"));
    stack.redo();
    QCOMPARE(journal, QStringList({"+a", "+b", "-b", "-a", "+a"}));
    QCOMPARE(stack.index(), 1);
    stack.setIndex(2);
    stack.setIndex(-5); // bounded to the bottom
    QCOMPARE(journal.mid(5), QStringList({"+b", "-b", "-a"}));
    QCOMPARE(stack.index(), 0);
    QCOMPARE(indexes.count(), 7);
}

void TestUndoStack::pushDropsWhatWasUndone()
{
    QStringList journal;
    int deleted = 0;
    {
        TevkUndoStack stack;
        stack.push(new Step(journal, "a", nullptr, &deleted));
        stack.push(new Step(journal, "b", nullptr, &deleted));
        stack.undo();
        stack.push(new Step(journal, "c", nullptr, &deleted));
        QCOMPARE(deleted, 1); // "b" can never be redone
        QCOMPARE(stack.count(), 2);
        QCOMPARE(stack.command(1)->text(), QString("c"));
        QVERIFY(!stack.canRedo());
        QVERIFY(!stack.command(2));
        stack.clear();
        QCOMPARE(deleted, 3);
        QCOMPARE(stack.count(), 0);
    }
    QCOMPARE(deleted, 3);
}

void TestUndoStack::macroIsOneStep()
{
    QStringList journal;
    TevkUndoStack stack;
    stack.push(new Step(journal, "dropped"));
    stack.undo();
    stack.push(new Step(journal, "before"));
    stack.beginMacro("place");
    QVERIFY(!stack.canUndo());
    QVERIFY(!stack.canRedo());
    stack.push(new Step(journal, "add"));
    stack.push(new Step(journal, "select"));
    QTest::ignoreMessage(QtWarningMsg, "TevkUndoStack::undo(): cannot undo in the middle of a macro");
    stack.undo(); // refused inside a macro
    stack.endMacro();
    QCOMPARE(stack.count(), 2);
    QCOMPARE(stack.index(), 2);
    QCOMPARE(stack.undoText(), QString("place"));
    QCOMPARE(stack.command(1)->childCount(), 2);
    stack.undo();
    stack.redo();
    QCOMPARE(journal,
             QStringList({"+dropped", "-dropped", "+before", "+add", "+select", "-select", "-add", "+add", "+select"}));

    // An undone step is dropped by a macro that begins above it, as by a push.
    stack.undo();
    stack.beginMacro("empty");
    stack.endMacro();
    QCOMPARE(stack.count(), 2);
    QCOMPARE(stack.command(1)->text(), QString("empty"));
    QTest::ignoreMessage(QtWarningMsg, "TevkUndoStack::endMacro(): no matching beginMacro()");
    stack.endMacro(); // unmatched: warns, changes nothing
    QCOMPARE(stack.index(), 2);
}

void TestUndoStack::undoLimitDropsOldest()
{
    QStringList journal;
    int deleted = 0;
    TevkUndoStack stack;
    stack.setUndoLimit(3);
    for (const char* name : {"a", "b", "c", "d", "e"})
        stack.push(new Step(journal, name, nullptr, &deleted));
    QCOMPARE(stack.count(), 3);
    QCOMPARE(stack.index(), 3);
    QCOMPARE(deleted, 2);
    QCOMPARE(stack.command(0)->text(), QString("c"));
    QTest::ignoreMessage(QtWarningMsg,
                         "TevkUndoStack::setUndoLimit(): an undo limit can only be set when the stack is empty");
    stack.setUndoLimit(10); // only on an empty stack
    QCOMPARE(stack.undoLimit(), 3);
}

void TestUndoStack::obsoleteStepsAreDropped()
{
    QStringList journal;
    int deleted = 0;
    TevkUndoStack stack;
    auto* obsoleteAtPush = new Step(journal, "never", nullptr, &deleted);
    obsoleteAtPush->setObsolete(true);
    stack.push(obsoleteAtPush);
    QCOMPARE(stack.count(), 0);
    QCOMPARE(deleted, 1);
    QVERIFY(journal.isEmpty()); // neither run nor kept

    // A step made obsolete on the stack is dropped by the next undo without being undone: the
    // support manager undoes a cancelled generation's removal itself and then lets it go.
    auto* removal = new Step(journal, "removal", nullptr, &deleted);
    stack.push(new Step(journal, "keep", nullptr, &deleted));
    stack.push(removal);
    removal->setObsolete(true);
    stack.undo();
    QCOMPARE(deleted, 2);
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.index(), 1);
    QCOMPARE(journal, QStringList({"+keep", "+removal"}));
}

void TestUndoStack::mergingFollowsIdsAndStopsAtClean()
{
    int value = 0;
    TevkUndoStack stack;
    stack.push(new SetValue(value, 1));
    stack.push(new SetValue(value, 2));
    stack.push(new SetValue(value, 3));
    QCOMPARE(stack.count(), 1);
    QCOMPARE(value, 3);
    stack.undo();
    QCOMPARE(value, 0);
    stack.redo();

    // Saved here: the next drag is a step of its own, so undo returns to the saved state.
    stack.setClean();
    stack.push(new SetValue(value, 4));
    QCOMPARE(stack.count(), 2);
    stack.push(new SetValue(value, 5));
    QCOMPARE(stack.count(), 2);
    // Back to where this drag began: the merged step is obsolete and goes.
    stack.push(new SetValue(value, 3));
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.index(), 1);
    QVERIFY(stack.isClean());
    QCOMPARE(value, 3);
}

void TestUndoStack::cleanStateFollowsIndex()
{
    QStringList journal;
    TevkUndoStack stack;
    QSignalSpy clean(&stack, &TevkUndoStack::cleanChanged);
    QVERIFY(stack.isClean());
    stack.push(new Step(journal, "a"));
    QVERIFY(!stack.isClean());
    stack.setClean();
    QCOMPARE(stack.cleanIndex(), 1);
    stack.undo();
    QVERIFY(!stack.isClean());
    stack.redo();
    QVERIFY(stack.isClean());
    // The saved state is dropped by a push after undo: no index reaches it any more.
    stack.undo();
    stack.push(new Step(journal, "b"));
    QCOMPARE(stack.cleanIndex(), -1);
    stack.undo();
    QVERIFY(!stack.isClean());
    stack.clear();
    QVERIFY(stack.isClean());
    QCOMPARE(clean.count(), 6);
    QCOMPARE(clean.last().at(0).toBool(), true);
}

void TestUndoStack::childrenUndoInReverse()
{
    QStringList journal;
    int deleted = 0;
    {
        TevkUndoStack stack;
        auto* parent = new TevkUndoCommand("both");
        new Step(journal, "first", parent, &deleted);
        new Step(journal, "second", parent, &deleted);
        QCOMPARE(parent->childCount(), 2);
        QVERIFY(!parent->child(2));
        stack.push(parent);
        stack.undo();
    }
    QCOMPARE(journal, QStringList({"+first", "+second", "-second", "-first"}));
    QCOMPARE(deleted, 2); // the children go with their parent
}

TEVK_TEST_MAIN(TestUndoStack)
#include "tst_undo_stack.moc"
