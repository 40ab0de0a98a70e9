// Editing supports in the view and from the panels: a click or a rubber band selects parts or
// whole supports, Delete removes them with their braces and links as one undo step that brings
// everything back, the panels' resizing drags are one step each, and the view angle fades the
// supports while they are edited.
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkStateSet.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTestEnv.h"
#include "Uniform.h"
#include "helper_supports.h"

#include "TevkUndoStack.h"
#include <QSignalSpy>
#include <QtTest>

namespace {

using Record = TevkSupportTreeData;
using Node = QSharedPointer<TevkSupportInstance>;
using Nodes = QList<Node>;

// Two branches joined into one trunk: a's and b's touch point, head, joint and body, then the
// trunk's body (the join) and foot.
struct TestTree
{
    // Both chains are built in full, so each still holds its own foot here, although no foot of
    // theirs belongs to the tree.
    TestChain a, b;
    QSharedPointer<Record> join, foot;
    // Ten nodes in a fixed order the index tables below rely on: a's four parts, b's four parts,
    // then the trunk's body and foot.
    Nodes nodes;
};

TestTree makeTree(TevkModelInstance* instance, const QVector3D& topA, const QVector3D& topB)
{
    TestTree t;
    t.a = makeChain(instance, topA);
    t.b = makeChain(instance, topB);
    // The trunk's chain starts midway between the two tops and 2 lower: tops at (10, 0, 12) and
    // (14, 0, 12) give (12, 0, 10). Only its body and foot are used; its touch point, head and
    // joint stay out of the tree.
    TestChain trunk = makeChain(instance, (topA + topB) / 2 - QVector3D(0, 0, 2));
    t.join = trunk.body;
    t.foot = trunk.foot;
    // The links are set in both directions, because walks go down through next and up through
    // previous. The assignments replace the links each chain had: the join no longer lists its own
    // joint above it, and each branch's body no longer leads to its own foot.
    t.join->previous = {t.a.body, t.b.body};
    t.a.body->next = t.join;
    t.b.body->next = t.join;
    t.nodes << t.a.nodes.mid(0, 4) << t.b.nodes.mid(0, 4) << trunk.nodes[3] << trunk.nodes[4];
    return t;
}

// The manager as the workspace wires it, with one model holding a plain support (nodes 0 to 4),
// a two-branch tree (5 to 14) and, braced together, two more plain supports (15 to 19, 20 to 24)
// and their brace (25).
struct Editing
{
    Editing()
    {
        // The longest test, the rubber band, records three steps, so the limit of 8 never drops
        // one that a test still wants to undo.
        stack.setUndoLimit(8);
        supports.setPSupportContainerNode(container);
        supports.setUndoRedoStack(&stack);
        plain = makeChain(model.data(), {0, 0, 10});
        tree = makeTree(model.data(), {10, 0, 12}, {14, 0, 12});
        x = makeChain(model.data(), {30, 0, 10});
        y = makeChain(model.data(), {36, 0, 10});
        braceNode = brace(x, y, model.data());
        // The order of these appends fixes the indices of every data table: changing it, or the
        // number of parts in a chain, shifts the expected results of all rows.
        all << plain.nodes << tree.nodes << x.nodes << y.nodes << braceNode;
        auto group = spTevkGroup::create();
        for (const Node& n : all)
            group->addChild(n);
        supports.onAddSupportsToInstance(model.data(), group, spSupportInstanceList::create(all));
        supports.onGenerateSupportCommand();
        supports.onGenerateSupportFinish();
        // Clearing after the set-up makes each test count its own steps from zero and keeps undo
        // from reaching back into the building of the scene.
        stack.clear();
    }
    Nodes pick(const QVector<int>& indices) const
    {
        Nodes out;
        for (int i : indices)
            out << all[i];
        return out;
    }
    // Sets the selection exactly as given, without widening it to whole supports, and records no
    // step: deleteAndUndo() selects and deletes and then expects a count of one.
    void select(const QVector<int>& indices)
    {
        TevkSupportManager::SupportMap map;
        map.insert(model.data(), spSupportInstanceList::create(pick(indices)));
        supports.onInternalBoxSeleteSupport(map);
    }
    Nodes selected() const
    {
        // value() gives a null list when the model has no entry in the selection, which is turned
        // into an empty list so that callers need no check.
        const spSupportInstanceList list = supports.getSelectedSupports().value(model.data());
        return list ? *list : Nodes();
    }
    // Dereferences the list without a check, so the manager must have an entry for the model; the
    // constructor sees to that by adding the supports.
    Nodes inScene() const { return *supports.getSupportsByInstance(model.data()); }

    // Every link of every record, to compare the state before a step with the state after its undo.
    struct Links
    {
        // One entry per node, in the order of all, so equal positions in two snapshots mean the
        // same node.
        QVector<Record*> next;
        QVector<QVector<Record*>> previous, connections, connected;
        bool operator==(const Links& o) const
        {
            // Compares addresses, so an undo has to bring back the very same records; equal copies
            // would not pass.
            return next == o.next && previous == o.previous && connections == o.connections && connected == o.connected;
        }
    };
    Links links() const
    {
        Links l;
        auto raw = [](const QVector<QSharedPointer<Record>>& v) {
            QVector<Record*> out;
            for (const auto& r : v)
                out << r.data();
            // Sorted because only membership counts: an undo may put a brace back at another place
            // in the list and still be right.
            std::sort(out.begin(), out.end());
            return out;
        };
        // Walks all rather than inScene(), so the records of deleted parts are compared too, and
        // both snapshots have the same length.
        for (const Node& n : all) {
            const QSharedPointer<Record> r = n->treeRelation();
            l.next << r->getNext().data();
            l.previous << raw(r->previous);
            l.connections << raw(r->connections);
            // Sorts a copy; sorting the record's own list would change the state being measured.
            QVector<Record*> parts = r->connectedParts;
            std::sort(parts.begin(), parts.end());
            l.connected << parts;
        }
        return l;
    }

    // Members are destroyed in reverse order, so the undo stack goes before the manager, and the
    // manager before the container and the model it works on.
    QSharedPointer<TevkModelInstance> model = QSharedPointer<TevkModelInstance>::create();
    spTevkGroup container = spTevkGroup::create();
    TevkSupportManager supports;
    TevkUndoStack stack;
    TestChain plain, x, y;
    TestTree tree;
    Node braceNode;
    Nodes all;
};

// Needed beside asSet(), which hides duplicates. indexOf() returns the first match, so in A, B, A
// the last entry yields 0 instead of 2 and gives the repeat away.
bool noRepeats(const Nodes& nodes)
{
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.indexOf(nodes[i]) != i)
            return false;
    return true;
}

// Lets two lists be compared without regard to order, by the identity of the nodes. It holds plain
// pointers, so the lists must outlive the set.
QSet<TevkSupportInstance*> asSet(const Nodes& nodes)
{
    QSet<TevkSupportInstance*> out;
    for (const Node& n : nodes)
        out.insert(n.data());
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, apart from cleanup() and the _data slots, which supply
// the rows for the slot of the same name.
class TestSupportEditing : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void clickSelects_data();
    void clickSelects();
    void rubberBand();
    void deleteAndUndo_data();
    void deleteAndUndo();
    void deleteNothing();
    void bodyRadiusOncePerSupport();
    void dragIsOneStep_data();
    void dragIsOneStep();
    void showStateAndCustomGeneration();
    void angleValue_data();
    void angleValue();
};

// Qt Test calls this after every test and every data row, even a failed one. The parameters are a
// single shared object, so a radius or selection mode left changed would leak into the next row;
// bodyRadiusOncePerSupport(), for one, expects bodies of radius 1.0.
void TestSupportEditing::cleanup()
{
    TevkSupportParam* p = TevkSupportParam::Instance();
    p->setShowAllSupport(true);
    p->setCurrentTouchHeadRate(0.5f, false);
    p->setSupportTouchPointRadius(0.3f, false);
    p->setSupportHeadLength(1.8f, false);
    p->setSupportBodyRadius(1.0f, false);
}

// The numbers are positions in Editing::all. In whole mode a click takes in what stands above the
// clicked part: head 6 gives its branch, 5 to 8, without the trunk, while trunk body 13 gives both
// branches as well. A brace is selected by itself.
void TestSupportEditing::clickSelects_data()
{
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("head, whole support") << true << 1 << QVector<int>{0, 1, 2, 3, 4};
    QTest::newRow("head, part only") << false << 1 << QVector<int>{1};
    QTest::newRow("branch above the join") << true << 6 << QVector<int>{5, 6, 7, 8};
    QTest::newRow("trunk") << true << 13 << QVector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    QTest::newRow("brace") << true << 25 << QVector<int>{25};
}

void TestSupportEditing::clickSelects()
{
    QFETCH(bool, whole);
    QFETCH(int, clicked);
    QFETCH(QVector<int>, expected);
    TevkSupportParam::Instance()->setShowAllSupport(whole);
    Editing e;
    e.supports.onSelectedSupport(e.all[clicked].data());
    QCOMPARE(e.stack.count(), 1);
    // Checked first, since the set comparison that follows would accept a part selected twice.
    QVERIFY(noRepeats(e.selected()));
    QCOMPARE(asSet(e.selected()), asSet(e.pick(expected)));
    // The query for a single part must agree with the list for all 26 nodes, including those that
    // must not be selected.
    for (int i = 0; i < e.all.size(); ++i)
        QCOMPARE(e.supports.hasSelectedThisSupport(e.all[i].data()), expected.contains(i));
    // A click on what is already selected is no step.
    e.supports.onSelectedSupport(e.all[expected.last()].data());
    QCOMPARE(e.stack.count(), 1);
    e.stack.undo();
    // Undo has to leave no entry for the model at all; an entry with an empty list would fail
    // here.
    QVERIFY(e.supports.getSelectedSupports().isEmpty());
}

void TestSupportEditing::rubberBand()
{
    Editing e;
    e.supports.onSelectedSupport(e.all[15].data()); // support x, by a click
    // Kept as a list, not a set: the comparison after undo also checks the order.
    const Nodes before = e.selected();
    QCOMPARE(before.size(), 5);

    e.supports.beginBoxSelecteSupports();
    // Two parts of the plain support, and one part of each branch of the tree.
    e.supports.boxSelectingSupports({e.all[1].data(), e.all[4].data()});
    // Parts 1 and 4 belong to the same support, which must appear once. Support x is gone from the
    // selection, because a band replaces what was selected before instead of adding to it.
    QCOMPARE(asSet(e.selected()), asSet(e.pick({0, 1, 2, 3, 4})));
    QVERIFY(noRepeats(e.selected()));
    e.supports.boxSelectingSupports({e.all[4].data(), e.all[1].data(), e.all[5].data(), e.all[10].data()});
    // The plain support gives 5 parts and each branch 4, so 13 in all. The trunk, 13 and 14, is
    // not among them, since neither touched part lies in it.
    QCOMPARE(e.selected().size(), 5 + 4 + 4);
    QVERIFY(noRepeats(e.selected()));
    QCOMPARE(e.stack.count(), 1); // moving the band is no step
    e.supports.endBoxSelecteSupports();
    QCOMPARE(e.stack.count(), 2);
    const Nodes band = e.selected();

    e.stack.undo();
    // One undo goes back to the selection from before the band began, not to the one its first
    // move showed.
    QCOMPARE(e.selected(), before);
    e.stack.redo();
    QCOMPARE(e.selected(), band);

    // An empty band empties the selection.
    e.supports.beginBoxSelecteSupports();
    e.supports.boxSelectingSupports({});
    e.supports.endBoxSelecteSupports();
    QVERIFY(e.selected().isEmpty());
    // The emptying band is a step of its own, so undoing it gives back the band's selection rather
    // than the click's.
    e.stack.undo();
    QCOMPARE(e.selected(), band);
}

void TestSupportEditing::deleteAndUndo_data()
{
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QVector<int>>("selection");
    QTest::addColumn<QVector<int>>("deleted");
    // A part takes the parts below it, not those above.
    QTest::newRow("part: touch point takes its support") << false << QVector<int>{0} << QVector<int>{0, 1, 2, 3, 4};
    // Branch b still stands on the trunk, so the deletion stops above the join and 13 and 14 stay.
    QTest::newRow("part: one branch down to the join") << false << QVector<int>{5} << QVector<int>{5, 6, 7, 8};
    // With 6 and 9 selected nothing is left above the join, so the trunk goes too. Touch point 5
    // stays, as it lies above the selected head 6.
    QTest::newRow("part: both branches take the trunk")
        << false << QVector<int>{6, 9} << QVector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14};
    // Brace 25 cannot stay with one end gone, but the support at its other end, 20 to 24, does.
    QTest::newRow("part: braced support") << false << QVector<int>{15} << QVector<int>{15, 16, 17, 18, 19, 25};
    QTest::newRow("part: brace alone") << false << QVector<int>{25} << QVector<int>{25};
    // The brace is reached from both of its supports and must still be removed, and brought back,
    // only once.
    QTest::newRow("part: both braced supports")
        << false << QVector<int>{15, 20} << QVector<int>{15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    QTest::newRow("whole: branch") << true << QVector<int>{5, 6, 7, 8} << QVector<int>{5, 6, 7, 8};
    QTest::newRow("whole: braced support")
        << true << QVector<int>{15, 16, 17, 18, 19} << QVector<int>{15, 16, 17, 18, 19, 25};
    QTest::newRow("whole: brace alone") << true << QVector<int>{25} << QVector<int>{25};
    // The brace is both selected itself and attached to the deleted support; support 15 to 19 is
    // kept.
    QTest::newRow("whole: brace and one of its supports")
        << true << QVector<int>{25, 20, 21, 22, 23, 24} << QVector<int>{20, 21, 22, 23, 24, 25};
    QTest::newRow("whole: both braced supports") << true << QVector<int>{15, 16, 17, 18, 19, 20, 21, 22, 23, 24}
                                                 << QVector<int>{15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
}

void TestSupportEditing::deleteAndUndo()
{
    QFETCH(bool, whole);
    QFETCH(QVector<int>, selection);
    QFETCH(QVector<int>, deleted);
    TevkSupportParam::Instance()->setShowAllSupport(whole);
    Editing e;
    e.select(selection);
    const Editing::Links before = e.links();
    const int count = e.all.size();

    e.supports.onDeletedSelectedSupportInstance();
    QCOMPARE(e.stack.count(), 1);
    // Run after the delete and again after the redo, so both must leave the same scene.
    auto verifyDeleted = [&] {
        QCOMPARE(asSet(e.inScene()), asSet(e.all) - asSet(e.pick(deleted)));
        // The scene graph's group and the manager's list are separate records of what exists, and
        // a part must leave both.
        const spTevkGroup group = e.supports.getInstanceSupportGroups().value(e.model.data());
        for (const Node& n : e.all)
            QCOMPARE(group->getChildren().contains(n.staticCast<TevkNode>()), !deleted.contains(e.all.indexOf(n)));
        // Nothing that stays points at what went.
        const QSet<TevkSupportInstance*> gone = asSet(e.pick(deleted));
        for (const Node& n : e.inScene()) {
            const QSharedPointer<Record> r = n->treeRelation();
            for (const auto& c : r->connections)
                QVERIFY2(!gone.contains(c->getSupportInstance().data()), "a kept body lists a deleted brace");
            for (const auto& above : r->previous)
                QVERIFY2(!gone.contains(above->getSupportInstance().data()), "a kept record lists a deleted one");
        }
    };
    verifyDeleted();
    // Taken so that the redo can be held to the same links as the first delete, not just to the
    // same set of parts.
    const Editing::Links afterDelete = e.links();

    e.stack.undo();
    // The count is checked beside the set because a part put back twice would vanish in the set.
    QCOMPARE(e.inScene().size(), count);
    QCOMPARE(asSet(e.inScene()), asSet(e.all));
    QVERIFY(e.links() == before);
    e.stack.redo();
    verifyDeleted();
    QVERIFY(e.links() == afterDelete);
    // A second undo shows that the redo kept what is needed to restore the links once more.
    e.stack.undo();
    QVERIFY(e.links() == before);
}

void TestSupportEditing::deleteNothing()
{
    Editing e;
    e.supports.onDeletedSelectedSupportInstance();
    // With nothing selected, Delete must not leave an empty step on the stack.
    QCOMPARE(e.stack.count(), 0);

    // The deleted parts stay selected; a second Delete has nothing in the scene to take.
    e.select({0, 1, 2, 3, 4});
    e.supports.onDeletedSelectedSupportInstance();
    e.supports.onDeletedSelectedSupportInstance();
    QCOMPARE(e.stack.count(), 1);
    e.stack.undo();
    QCOMPARE(e.inScene().size(), e.all.size());
}

void TestSupportEditing::bodyRadiusOncePerSupport()
{
    TevkSupportParam::Instance()->setShowAllSupport(false);
    Editing e;
    // Head and body of the plain support; a part of each branch of the tree.
    e.select({1, 3, 6, 10});
    // The parameter is set before the change is sent, the same order the panel uses.
    TevkSupportParam::Instance()->setSupportBodyRadius(1.5f, false);
    e.supports.editSupportBodyRadiusChanging(1.5f);
    e.supports.endEditSupportBodyRadius();
    QCOMPARE(e.stack.count(), 1);
    // The edit spreads from the selected parts to the whole support. The tree's join and foot are
    // reached through both branches, and the undo below shows they are handled once: a second pass
    // would record 1.5 as the old radius.
    for (const auto& r : {e.plain.body, e.plain.foot, e.tree.join, e.tree.foot, e.tree.a.body, e.tree.b.body})
        QCOMPARE(r->upRadius, 1.5f);
    // The head's lower end meets the body, so it follows the body's radius; its upper end does
    // not.
    QCOMPARE(e.plain.head->downRadius, 1.5f);
    // Supports not selected keep theirs.
    QCOMPARE(e.x.body->upRadius, 1.0f);

    // The step goes back from the foot up: one old value per support, the foot's.
    e.stack.undo();
    for (const auto& r : {e.plain.body, e.plain.foot, e.tree.join, e.tree.foot, e.tree.a.body, e.tree.b.body})
        QCOMPARE(r->upRadius, 1.0f);
    QCOMPARE(e.plain.head->downRadius, 1.0f);
    // The undo must not write the body's old radius into the head's upper end.
    QCOMPARE(e.plain.head->upRadius, 0.15f);
}

void TestSupportEditing::dragIsOneStep_data()
{
    QTest::addColumn<int>("edit");
    QTest::newRow("touch point size") << 0;
    QTest::newRow("head length") << 1;
    QTest::newRow("body radius") << 2;
}

void TestSupportEditing::dragIsOneStep()
{
    QFETCH(int, edit);
    TevkSupportParam* p = TevkSupportParam::Instance();
    Editing e;
    e.select({0, 1, 2, 3, 4});
    // Picks the record on which each edit shows: the touch point, the head or the body.
    const QSharedPointer<Record> record = edit == 0 ? e.plain.touch : edit == 1 ? e.plain.head : e.plain.body;
    // Only the head edit changes a length; the other two change a radius.
    auto value = [&] { return edit == 1 ? record->length : record->upRadius; };
    // As the panel does: the parameter set, then the change sent, on every move of the slider.
    auto change = [&](float v) {
        if (edit == 0) {
            p->setSupportTouchPointRadius(v, false);
            e.supports.editTouchPointSizeChanging(v);
        } else if (edit == 1) {
            p->setSupportHeadLength(v, false);
            e.supports.editSupportHeadLengthChanging(v);
        } else {
            p->setSupportBodyRadius(v, false);
            e.supports.editSupportBodyRadiusChanging(v);
        }
    };
    auto end = [&] {
        if (edit == 0)
            e.supports.endEditTouchPointSize();
        else if (edit == 1)
            e.supports.endEditSupportHeadLength();
        else
            e.supports.endEditSupportBodyRadius();
    };
    // The drags are multiples of the starting value, so the same moves suit all three edits. For a
    // body radius of 1.0 the second drag goes through 1.2 and 1.4 to 1.6.
    const float original = value();

    // A drag back to where it began, or an end alone, changes nothing and is no step.
    change(original * 1.5f);
    QCOMPARE(value(), original * 1.5f);
    change(original);
    end();
    // The second end has no drag open and must do nothing.
    end();
    QCOMPARE(e.stack.count(), 0);
    QCOMPARE(value(), original);

    // A drag is shown as it goes and is one step from its start to its end.
    change(original * 1.2f);
    QCOMPARE(value(), original * 1.2f);
    change(original * 1.4f);
    change(original * 1.6f);
    // The moves are already visible in the record but stay off the stack until the end is sent.
    QCOMPARE(e.stack.count(), 0);
    end();
    QCOMPARE(e.stack.count(), 1);
    QCOMPARE(value(), original * 1.6f);
    // A single undo skips the values in between, 1.4 and 1.2 times the original, and lands on the
    // start.
    e.stack.undo();
    QCOMPARE(value(), original);
    e.stack.redo();
    QCOMPARE(value(), original * 1.6f);
}

void TestSupportEditing::showStateAndCustomGeneration()
{
    Editing e;
    e.select({0, 1});
    // Applying a show state empties the selection without a step, whereas
    // editSupportShowStateChanged() below empties it with one. The selection is therefore made
    // anew before each call.
    e.supports.onChangeSupportShowState(TevkSupportInstance::Hidden);
    QVERIFY(e.supports.getSelectedSupports().isEmpty());
    QCOMPARE(e.stack.count(), 0);

    e.select({0, 1});
    e.supports.editSupportShowStateChanged();
    QVERIFY(e.supports.getSelectedSupports().isEmpty());
    QCOMPARE(e.stack.count(), 1);

    e.select({0, 1});
    e.supports.editCustomerGenerateChanged();
    QVERIFY(e.supports.getSelectedSupports().isEmpty());
    // A part that was selected must also lose its selected look, not just its place in the list.
    QCOMPARE(e.all[1]->getStateSet(), e.supports.editUnselectedStateSet);
    // Still the one step from before: this change clears the selection without adding another.
    QCOMPARE(e.stack.count(), 1);

    // The spy has to exist before the mode changes, since it records only signals sent after it is
    // connected.
    QSignalSpy modes(&e.supports, &TevkSupportManager::sig_supportEditModeChanged);
    e.supports.changeEditMode("Advanced");
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes.first().first().toString(), QString("Advanced"));
}

void TestSupportEditing::angleValue_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<float>("transparency");
    QTest::newRow("0.5") << 0.5f << 0.30103f;
    QTest::newRow("0.95: fades below 0.05 to none") << 0.95f << 0.0f;
    QTest::newRow("1") << 1.0f << 0.0f;
    QTest::newRow("0") << 0.0f << 1.0f;
    QTest::newRow("negative") << -0.3f << 1.0f;
    QTest::newRow("0.01: capped at 1") << 0.01f << 1.0f;
    QTest::newRow("0.2") << 0.2f << 0.69897f;
}

void TestSupportEditing::angleValue()
{
    QFETCH(float, angle);
    QFETCH(float, transparency);
    Editing e;
    // Reads the value from the state set itself, to show that it reaches the drawing and not just
    // the manager's own field.
    auto transparentUniform = [&] {
        return e.supports.editUnselectedTransparentStateSet->getUniform("material.transparent")->getValue().toFloat();
    };
    // Outside support editing only the value is kept.
    e.supports.setCurrentOperationMode(5);
    e.supports.setAngleValue(0.6f);
    // Applied, 0.6 would give about 0.22, so a uniform still at 1 shows that the value was not
    // passed on.
    QCOMPARE(transparentUniform(), 1.0f);

    e.supports.setCurrentOperationMode(6);
    e.supports.setAngleValue(angle);
    // An absolute tolerance, because the expected values are rounded to five decimals and some are
    // zero, where a relative comparison leaves no room.
    QVERIFY2(qAbs(e.supports.getTransparency() - transparency) < 1e-5f,
             qPrintable(QString::number(e.supports.getTransparency())));
    QVERIFY(qAbs(transparentUniform() - transparency) < 1e-5f);
    // Nothing is selected here, so the plain support's body must carry the faded state set for
    // unselected parts.
    QCOMPARE(e.all[3]->getStateSet(), e.supports.editUnselectedTransparentStateSet);
}

TEVK_TEST_MAIN(TestSupportEditing)
#include "tst_support_editing.moc"
