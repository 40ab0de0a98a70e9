// Mirroring and duplicating models that carry supports, with the real support manager wired to
// the instance manager as in the workspace: the supports go where the model goes, once, and the
// copied supports are the same trees as the source's.
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSupportBase.h"
#include "TevkSupportData.h"
#include "TevkSupportHead.h"
#include "TevkSupportManager.h"
#include "TevkSupportTreeData.h"
#include "TevkTestEnv.h"
#include "helper_instances.h"
#include "helper_supports.h"

#include "TevkUndoStack.h"
#include <QHash>
#include <QtTest>

#include <typeinfo>

using namespace InstanceTesting;

namespace {
using Record = TevkSupportTreeData;
using NodeList = QList<QSharedPointer<TevkSupportInstance>>;

// The managers and the stack know each other by address, so the members live and die together.
// They are destroyed in reverse order, the stack before the two managers wired to it.
struct Workspace
{
    Workspace()
    {
        instances.setInstanceContainerNode(container);
        // Models and supports share one container, which is why the tests look for support groups
        // among its children.
        supports.setPSupportContainerNode(container);
        instances.setSelectedModelChangedDelegate(&supports);
        instances.setSupportManager(&supports);
        // Every path by which the support manager hears of a change is open, so a second
        // reflection of the supports anywhere would show.
        QObject::connect(&supports, &TevkSupportManager::sig_supportChanged, &instances,
                         &TevkModelInstanceManager::onSupportChanged);
        // One stack for both managers: a model change that carries supports must still count as a
        // single step.
        instances.setUndoRedoStack(&stack);
        supports.setUndoRedoStack(&stack);
    }
    // A 10 mm box standing at (x, y), selected alone afterwards.
    QSharedPointer<Entry> add(float x, float y, const QString& name)
    {
        auto entry = QSharedPointer<Entry>::create();
        entry->instance = boxInstance(10, 10, 10, x, y);
        entry->name = name;
        instances.addInstanceEntryListWithoutLocation({entry});
        return entry;
    }
    // Two supports joined by a brace, and a raft under them when withBase, as one generation.
    TestSupports generate(TevkModelInstance* instance, const QVector<QVector3D>& tops, bool withBase)
    {
        // The brace has to enter both the group and the list, since the group holds what is in the
        // scene and the list what the manager counts; the duplication test compares the two sizes.
        // It is appended last, after the chains and the raft.
        TestSupports s = makeSupports(instance, tops, withBase);
        const QSharedPointer<TevkSupportInstance> rod = brace(s.chains[0], s.chains[1], instance);
        s.group->addChild(rod);
        s.list->append(rod);
        // The supports are handed over before the generate command and its finish. Any undo steps
        // this pushes lie below the count a test takes afterwards.
        supports.onAddSupportsToInstance(instance, s.group, s.list);
        supports.onGenerateSupportCommand();
        supports.onGenerateSupportFinish();
        return s;
    }

    spTevkGroup container = spTevkGroup::create();
    TevkModelInstanceManager instances;
    TevkSupportManager supports;
    TevkUndoStack stack;
};

// The distance is measured along the straight line, not per axis: with the default tolerance, an
// error of 0.0001 on both x and y is about 0.00014 long and fails.
bool near(const QVector3D& a, const QVector3D& b, float tolerance = 1e-4f)
{
    return (a - b).length() <= tolerance;
}

QString text(const QVector3D& v)
{
    return QStringLiteral("(%1, %2, %3)").arg(v.x()).arg(v.y()).arg(v.z());
}

// Where each part stands and where its record says it does.
struct Pose
{
    QVector<QVector3D> positions, starts, ends;
    QVector<QVector<QVector3D>> basePoints;
};

// Copies the values out, because the nodes and records are later moved in place. Entry i of each
// vector belongs to node i, so the same list in the same order must be given to poseDifferences.
Pose poseOf(const NodeList& nodes)
{
    Pose pose;
    for (const auto& node : nodes) {
        pose.positions << node->getPosition();
        pose.starts << node->treeRelation()->startPoint;
        pose.ends << node->treeRelation()->endPoint;
        pose.basePoints << node->treeRelation()->basePoints;
    }
    return pose;
}

// Says for which record types the endPoint is compared with the pose. Touches and joints are
// judged by startPoint alone, and Base by neither end but by its basePoints.
bool hasEnds(int type)
{
    return type != Record::TopTouch && type != Record::BottomTouch && type != Record::TopJoint &&
           type != Record::BottomJoint && type != Record::Base;
}

// Empty when every part of the nodes stands where the pose, reflected by the function, puts it.
template <typename Map> QString poseDifferences(const NodeList& nodes, const Pose& pose, Map map)
{
    // The map takes a point of the old pose to where it should be now: a reflection after a
    // mirror, the identity after it is undone. All deviations are collected, so a failing
    // comparison prints every part that is off.
    QStringList out;
    for (int i = 0; i < nodes.size(); ++i) {
        const QSharedPointer<Record> r = nodes[i]->treeRelation();
        // Node and record are checked apart, since either could be moved without the other, or
        // moved twice.
        if (!near(nodes[i]->getPosition(), map(pose.positions[i])))
            out << QStringLiteral("node %1 at %2").arg(i).arg(text(nodes[i]->getPosition()));
        if (r->type != Record::Base && !near(r->startPoint, map(pose.starts[i])))
            out << QStringLiteral("record %1 starts at %2").arg(i).arg(text(r->startPoint));
        if (hasEnds(r->type) && !near(r->endPoint, map(pose.ends[i])))
            out << QStringLiteral("record %1 ends at %2").arg(i).arg(text(r->endPoint));
        for (int k = 0; k < r->basePoints.size(); ++k)
            if (!near(r->basePoints[k], map(pose.basePoints[i][k])))
                out << QStringLiteral("base point %1 at %2").arg(k).arg(text(r->basePoints[k]));
    }
    return out.join(QStringLiteral("; "));
}

// The links of each record as places in the list of nodes whose records they are; -1 for an
// empty link, -2 for a link to a record outside the list.
QStringList linkMap(const NodeList& nodes)
{
    // Addresses become places in the list, so two separate sets of supports give equal text when
    // they are linked alike. Both tables must be filled before the first link is written, as links
    // point forwards as well as back.
    QHash<const Record*, int> places;
    QHash<const TevkSupportInstance*, int> nodePlaces;
    for (int i = 0; i < nodes.size(); ++i) {
        places.insert(nodes[i]->treeRelation().data(), i);
        nodePlaces.insert(nodes[i].data(), i);
    }
    const auto place = [&places](const Record* r) { return r ? places.value(r, -2) : -1; };
    QStringList out;
    for (const auto& node : nodes) {
        const QSharedPointer<Record> r = node->treeRelation();
        // One line per record. With place 0 as its only previous, place 2 next, its own node at
        // place 1 and no other links, a record reads "p0 n2 s1". Order within previous,
        // connections and connectedParts counts too.
        QStringList line;
        for (const auto& above : r->previous)
            line << QStringLiteral("p%1").arg(place(above.data()));
        line << QStringLiteral("n%1").arg(place(r->getNext().data()));
        // The link back from the record to its node: in a copied list, a record still naming the
        // source's node would read s-2.
        const QSharedPointer<TevkSupportInstance> own = r->getSupportInstance();
        line << QStringLiteral("s%1").arg(own ? nodePlaces.value(own.data(), -2) : -1);
        for (const auto& rod : r->connections)
            line << QStringLiteral("c%1").arg(place(rod.data()));
        for (const Record* part : r->connectedParts)
            line << QStringLiteral("j%1").arg(place(part));
        out << line.join(QLatin1Char(' '));
    }
    return out;
}

// Empty when the copy is the source part moved by the offset: same class, same record values.
QString copyDifferences(const TevkSupportInstance& source, const TevkSupportInstance& copy, const QVector3D& offset)
{
    QStringList out;
    // Both nodes need a record, as the references are taken without a check for null.
    const Record& a = *source.treeRelation();
    const Record& b = *copy.treeRelation();
    // Compares the classes the objects really have, not the declared base class, so a copy made as
    // a plain TevkSupportInstance would be reported.
    if (typeid(source) != typeid(copy))
        out << QStringLiteral("class");
    // With one shared record, the fields compared without the offset below would match themselves
    // and prove nothing.
    if (&a == &b)
        out << QStringLiteral("shares the source's record");
    if (!near(copy.getPosition(), source.getPosition() + offset))
        out << QStringLiteral("position %1").arg(text(copy.getPosition()));
    // Compared without a tolerance: moving a part leaves its scale and attitude as they were, and
    // only shifted points can pick up rounding.
    if (copy.getScale() != source.getScale() || copy.getAttitude() != source.getAttitude())
        out << QStringLiteral("size or attitude");
    if (copy.index() != source.index() || copy.showState() != source.showState())
        out << QStringLiteral("index or show state");
    // Both ends have to shift for every type here, even those for which hasEnds is false.
    if (!near(b.startPoint, a.startPoint + offset) || !near(b.endPoint, a.endPoint + offset))
        out << QStringLiteral("end points");
    if (b.direction != a.direction || b.upRadius != a.upRadius || b.downRadius != a.downRadius ||
        b.length != a.length || b.visited != a.visited)
        out << QStringLiteral("direction, radii, length or flag");
    if (b.type != a.type || b.shape != a.shape || b.baseStyle != a.baseStyle)
        out << QStringLiteral("type, shape or base style");
    if (b.basePoints.size() != a.basePoints.size())
        out << QStringLiteral("outline size");
    // The shorter outline sets the limit, so a difference in size, already reported above, does
    // not lead to reading past the end.
    for (int k = 0; k < qMin(a.basePoints.size(), b.basePoints.size()); ++k)
        if (!near(b.basePoints[k], a.basePoints[k] + offset))
            out << QStringLiteral("outline point %1").arg(k);
    return out.join(QStringLiteral(", "));
}

// Finds a copy by the name it takes over from its source, so the tests need not rely on the order
// of the selection. The first match wins, and null means no match.
QSharedPointer<Entry> entryNamed(const TevkModelInstanceManager::EntryList& entries, const QString& name)
{
    for (const auto& entry : entries)
        if (entry->name == name)
            return entry;
    return nullptr;
}
} // namespace

class TestInstanceSupports : public QObject
{
    Q_OBJECT
private slots:
    void mirrorCarriesSupportsOnce_data();
    void mirrorCarriesSupportsOnce();
    void duplicateCopiesSupportTrees_data();
    void duplicateCopiesSupportTrees();
    void duplicateLeavesOutUnknownParts();
};

void TestInstanceSupports::mirrorCarriesSupportsOnce_data()
{
    // The number given to mirror is also the mirror flag expected after it.
    QTest::addColumn<int>("axis");
    QTest::addColumn<QVector3D>("touch"); // where the first support's touch point lands
    // The model's centre is (30, 4) and the touch point starts at (35, 2, 10): across X it lands
    // at 2 * 30 - 35 = 25, across Y at 2 * 4 - 2 = 6.
    QTest::newRow("X") << 1 << QVector3D(25, 2, 10);
    QTest::newRow("Y") << 2 << QVector3D(35, 6, 10);
}

void TestInstanceSupports::mirrorCarriesSupportsOnce()
{
    QFETCH(int, axis);
    QFETCH(QVector3D, touch);
    Workspace w;
    auto a = w.add(30, 4, QStringLiteral("a.stl"));
    TestSupports s = w.generate(a->instance.data(), {{35, 2, 10}, {28, 7, 10}}, true);
    const NodeList nodes = *s.list;
    const Pose before = poseOf(nodes);
    // Reflection about the model's centre (30, 4), hence 60 - x or 8 - y; z is left alone.
    const auto reflect = [axis](const QVector3D& p) {
        return axis == 1 ? QVector3D(60 - p.x(), p.y(), p.z()) : QVector3D(p.x(), 8 - p.y(), p.z());
    };
    const auto same = [](const QVector3D& p) { return p; };
    // Counted after the set-up, so only the step pushed by the mirror is measured.
    const int steps = w.stack.count();

    // Acts on the selection, which add left at this one model. Supports reflected twice would go
    // from x = 35 to 25 and back to 35, so the checks after this single mirror are the ones that
    // reveal a second reflection.
    w.instances.mirror(axis);
    QCOMPARE(a->instance->getMirrorFlag(), axis);
    QCOMPARE(w.stack.count(), steps + 1);
    // Checked against the figure from the data row, independently of the reflect function used for
    // the remaining parts.
    QVERIFY(near(s.chains[0].nodes[0]->getPosition(), touch));
    QVERIFY(near(s.chains[0].touch->startPoint, touch));
    QCOMPARE(poseDifferences(nodes, before, reflect), QString());
    // The supports stay the instance's, in its group under the container.
    QCOMPARE(w.supports.getSupportsByInstance(a->instance.data()), s.list);
    QVERIFY(w.container->getChildren().contains(s.group.staticCast<TevkNode>()));

    // A second mirror across the same axis cancels the first: the flag returns to 0 and every part
    // to its old place.
    w.instances.mirror(axis);
    QCOMPARE(a->instance->getMirrorFlag(), 0);
    QCOMPARE(poseDifferences(nodes, before, same), QString());

    // Undoing the second mirror brings the reflected state back, and undoing the first restores
    // the start. The supports must follow the flag at each step.
    w.stack.undo();
    QCOMPARE(a->instance->getMirrorFlag(), axis);
    QCOMPARE(poseDifferences(nodes, before, reflect), QString());
    w.stack.undo();
    QCOMPARE(a->instance->getMirrorFlag(), 0);
    QCOMPARE(poseDifferences(nodes, before, same), QString());
}

void TestInstanceSupports::duplicateCopiesSupportTrees_data()
{
    // The value is passed straight to duplicate: false places each copy by itself, true moves the
    // copies as one block. The support trees must come out the same either way.
    QTest::addColumn<bool>("relative");
    QTest::newRow("separate") << false;
    QTest::newRow("block") << true;
}

void TestInstanceSupports::duplicateCopiesSupportTrees()
{
    QFETCH(bool, relative);
    Workspace w;
    auto plain = w.add(-20, 0, QStringLiteral("plain.stl"));
    auto a = w.add(20, 0, QStringLiteral("a.stl"));
    TestSupports s = w.generate(a->instance.data(), {{23, 2, 10}, {17, -3, 10}}, true);
    const NodeList sources = *s.list;
    for (int i = 0; i < sources.size(); ++i)
        sources[i]->setIndex(100 + i);
    // Distinct indices and one hidden part give copyDifferences something to find: with defaults
    // everywhere, a copy that ignored these values would still look right.
    sources[2]->setShowState(TevkSupportInstance::Hidden);
    const Pose before = poseOf(sources);
    const QStringList sourceLinks = linkMap(sources);
    // The model added last is the only one selected until now. Both are needed, to show that
    // supports go to the copy of their own model and not to the other one.
    w.instances.selectInstances({a->instance.data(), plain->instance.data()});
    const int steps = w.stack.count();

    w.instances.duplicate(relative, 2.0);
    QCOMPARE(w.stack.count(), steps + 1);
    // The copies, not the sources, are selected once the duplication is done.
    const auto copies = w.instances.getSelectedEntryList();
    QCOMPARE(copies.size(), 2);
    const auto copy = entryNamed(copies, a->name);
    const auto plainCopy = entryNamed(copies, plain->name);
    QVERIFY(copy && plainCopy);
    // Taken from where the copy really went, so the test holds for both ways of placing. More than
    // 10 mm, the side of the box, rules out a copy left on its source, for which the offset checks
    // would say little.
    const QVector3D offset = copy->instance->getPosition() - a->instance->getPosition();
    QVERIFY2(offset.length() > 10.0f, qPrintable(text(offset)));

    const spSupportInstanceList copied = w.supports.getSupportsByInstance(copy->instance.data());
    QCOMPARE(copied->size(), sources.size());
    QCOMPARE(w.supports.getSupportsByInstance(plainCopy->instance.data())->size(), 0);
    spTevkGroup group, none;
    spSupportInstanceList list;
    w.supports.onGetInstanceSupportInfo(copy->instance.data(), group, list);
    QVERIFY(group && group != s.group);
    // Equal sizes here, and each copied part found in the group below, tie the scene and the list
    // together.
    QCOMPARE(group->getChildren().size(), sources.size());
    QVERIFY(w.container->getChildren().contains(group.staticCast<TevkNode>()));
    // Copied part i answers to source part i: the duplication has to keep the order of the list,
    // on which linkMap depends as well.
    for (int i = 0; i < sources.size(); ++i) {
        QCOMPARE(copied->at(i)->instance(), copy->instance.data());
        QVERIFY(group->getChildren().contains(copied->at(i).staticCast<TevkNode>()));
        QCOMPARE(copyDifferences(*sources[i], *copied->at(i), offset), QString());
    }
    // Same trunks, braces and raft, every link to the copies, none back to the source.
    QCOMPARE(linkMap(*copied), sourceLinks);
    const auto* base = dynamic_cast<TevkSupportBase*>(copied->at(10).data()); // after the two chains
    QVERIFY(base);
    QCOMPARE(base->getThickness(), 1.001f);
    QCOMPARE(base->getRadius(), 1.0f);
    QCOMPARE(base->getBaseType(), TevkSupportParam::Full);
    QVERIFY(base->getData() && base->getData()->hasMesh());
    const auto* head = dynamic_cast<TevkSupportHead*>(copied->at(1).data());
    // The head's data must be an object of its own, or a later change to one head would reach the
    // other.
    QVERIFY(head && head->getData() != static_cast<TevkSupportHead*>(sources[1].data())->getData());
    // The source keeps its supports where they were.
    QCOMPARE(poseDifferences(sources, before, [](const QVector3D& p) { return p; }), QString());

    // One undo removes both copies, leaving the two sources.
    w.stack.undo();
    QCOMPARE(w.instances.getAllInstanceEntryList().size(), 2);
    // The variable none has been null since its declaration and must stay so, as the removed copy
    // has no group any more.
    w.supports.onGetInstanceSupportInfo(copy->instance.data(), none, list);
    QVERIFY(!none);
    QCOMPARE(w.supports.getSupportsByInstance(a->instance.data()), s.list);
    QVERIFY(!w.container->getChildren().contains(group.staticCast<TevkNode>()));
    w.stack.redo();
    // Redo brings back the same list and group objects, not newly made ones; the test has kept
    // both alive through copied and group.
    QCOMPARE(w.supports.getSupportsByInstance(copy->instance.data()), copied);
    QVERIFY(w.container->getChildren().contains(group.staticCast<TevkNode>()));
}

void TestInstanceSupports::duplicateLeavesOutUnknownParts()
{
    Workspace w;
    auto a = w.add(20, 0, QStringLiteral("a.stl"));
    TestSupports s = w.generate(a->instance.data(), {{23, 2, 10}, {17, -3, 10}}, false);
    // A record never typed, and a touch point whose record names another kind of part.
    s.chains[0].joint->type = Record::Unset;
    s.chains[1].touch->type = Record::Body;
    // Announced before the duplication because the messages come during it. Each call accounts for
    // one warning, and QtTest fails the test if one of them does not appear, so exactly one is
    // expected per part left out.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not copied")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not copied")));
    w.instances.duplicate(false, 2.0);
    // Gives null instead of reading past the end if nothing is selected, so the next check fails
    // cleanly.
    const auto copy = w.instances.getSelectedEntryList().value(0);
    QVERIFY(copy && copy != a);
    const spSupportInstanceList copied = w.supports.getSupportsByInstance(copy->instance.data());
    QCOMPARE(copied->size(), s.list->size() - 2);

    // Links to a part left out stay where they were as empty links.
    NodeList kept = *s.list;
    // Index 2 of a chain is its joint and index 0 its touch point, the same two parts whose
    // records were altered above.
    kept.removeOne(s.chains[0].nodes[2]);
    kept.removeOne(s.chains[1].nodes[0]);
    // With the two parts out of the list, linkMap writes links to them as -2, while the copies
    // hold empty links, written -1. So the head's "n-2" becomes "n-1". Real places are never
    // negative, so the replacement touches nothing else.
    QStringList expected = linkMap(kept);
    expected.replaceInStrings(QStringLiteral("-2"), QStringLiteral("-1"));
    QCOMPARE(linkMap(*copied), expected);
    QVERIFY(copied->at(1)->treeRelation()->getNext().isNull());  // the first head, above the joint
    // The body, fourth in its chain, moves up to place 2 once the joint is gone. Its previous list
    // keeps one entry, which is null, so code walking these links has to expect empty ones.
    QCOMPARE(copied->at(2)->treeRelation()->previous.size(), 1); // the first body, below it
    QVERIFY(copied->at(2)->treeRelation()->previous.first().isNull());
}

TEVK_TEST_MAIN(TestInstanceSupports)
#include "tst_instance_supports.moc"
