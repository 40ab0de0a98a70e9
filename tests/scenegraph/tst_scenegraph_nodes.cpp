// Groups own their children and keep parent links; bounds are cached and dirtied upwards.
#include "TevkTestEnv.h"

#include "TevkGroup.h"
#include "TevkNode.h"
#include "TevkNodeCallBack.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkStateSet.h"

#include <QMatrix4x4>
#include <QMultiHash>
#include <QQuaternion>
#include <QThread>
#include <cfloat>

namespace {
// A leaf whose content is one box, counting how often its bound is computed.
class BoxNode : public TevkNode
{
public:
    explicit BoxNode(const TevkBoundingBoxf& box) : m_box(box) {}
    // Two opposite corners are enough for moves and scales, the transforms whose bounds the tests
    // compare. Expanding by both points also sorts them if a transform swaps minimum and maximum.
    TevkBoundingBoxf computeBoundingBox(const QMatrix4x4& matrix) override
    {
        // Counts direct calls from a group as well as those made by the node's own getBoundingBox,
        // so a rising count does not prove that the node's cache was filled.
        ++computeCount;
        TevkBoundingBoxf result;
        result.expandBy(matrix.map(m_box.minimum()));
        result.expandBy(matrix.map(m_box.maximum()));
        return result;
    }
    int computeCount = 0;

private:
    TevkBoundingBoxf m_box;
};

// Does nothing when called and keeps no count: the tests only check which callback object a node
// holds.
class CountingCallback : public TevkNodeCallBack
{
public:
    void operator()(TevkNode*, TevkNodeVistor*) override {}
};

// Nodes are made behind a shared pointer because groups take and own their children that way.
QSharedPointer<BoxNode> boxNode(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return QSharedPointer<BoxNode>::create(TevkBoundingBoxf(x0, y0, z0, x1, y1, z1));
}
} // namespace

// The tests watch three things a node keeps about its surroundings: its parent links, the cached
// bound with its validity flag, and the render revision. Many read a bound first, since only a
// valid one can be seen to become dirty.
class TestSceneGraphNodes : public QObject
{
    Q_OBJECT
private slots:
    void boundingBoxExpandAndValidity();
    void emptyBoundsAreCachedUntilDirtied();
    void groupBoundIsUnionOfChildren();
    void dirtyingStopsAtDirtyNode();
    void dirtyParentBoundKeepsOwnBound();
    void addingSameChildTwice();
    void nullChildIsRefused();
    // Qt Test calls the function with the _data suffix first and then runs the test of the same
    // name once for each row it added.
    void removeChildren_data();
    void removeChildren();
    void removeChildrenOverflowingCountIsTrimmed();
    void removeChildNodesAsOneByOne_data();
    void removeChildNodesAsOneByOne();
    void groupDestructorDropsParentLinks();
    void freeingParentsOfASharedChildIsLinear_data();
    void freeingParentsOfASharedChildIsLinear();
    void copiedGroupSharesChildrenWithoutParentLinks();
    void sharedImmutableNodeIsNeverWritten();
    void sharedImmutableNodeLinkedFromTwoThreads();
    void sharedImmutableNodeKeepsItsState_data();
    void sharedImmutableNodeKeepsItsState();
    void parentalNodePaths();
    void parentalNodePathsSkipMaskedRoutes();
    void stateSetAndCallbackHolders();
    void renderRevisionReachesEveryNodeAbove_data();
    void renderRevisionReachesEveryNodeAbove();
};

void TestSceneGraphNodes::boundingBoxExpandAndValidity()
{
    TevkBoundingBoxf empty;
    // The empty box has its limits inverted, minimum at the largest float and maximum at the
    // smallest, so the first box added replaces them without a special case.
    QCOMPARE(empty.xMin, FLT_MAX);
    QCOMPARE(empty.zMax, -FLT_MAX);
    QVERIFY(!empty.valid());

    TevkBoundingBoxf box;
    box.expandBy(TevkBoundingBoxf(0, 1, 2, 3, 4, 5));
    QCOMPARE(box, TevkBoundingBoxf(0, 1, 2, 3, 4, 5));
    // The union is taken side by side: x runs from -1 to 3, y from 1 to 10, z from 2 to 5, so
    // either box supplies some of the limits.
    box.expandBy(TevkBoundingBoxf(-1, 2, 2, 1, 10, 4));
    QCOMPARE(box, TevkBoundingBoxf(-1, 1, 2, 3, 10, 5));

    // Invalid arguments (inverted or NaN) leave the box as it is.
    box.expandBy(TevkBoundingBoxf(5, 5, 5, 4, 6, 6));
    // Only one limit is NaN here. Comparisons with NaN are false, so a check that looks for
    // minimum > maximum would miss it; validity has to demand minimum <= maximum.
    box.expandBy(TevkBoundingBoxf(0, 0, qQNaN(), 1, 1, 1));
    QCOMPARE(box, TevkBoundingBoxf(-1, 1, 2, 3, 10, 5));
    QVERIFY(!TevkBoundingBoxf(0, 0, 0, 1, qQNaN(), 1).valid());
    // A box of a single point has equal limits and counts as valid, so flat or point-like content
    // still adds to a bound.
    QVERIFY(TevkBoundingBoxf(1, 1, 1, 1, 1, 1).valid());
}

void TestSceneGraphNodes::emptyBoundsAreCachedUntilDirtied()
{
    TevkNode node;
    QVERIFY(!node.isBoundValid());
    QCOMPARE(node.getBoundingBox(), TevkBoundingBoxf());
    // The flag says that the bound was computed, not that the box holds anything: an empty box is
    // cached too, otherwise a node without content would be computed again at every read.
    QVERIFY(node.isBoundValid());

    TevkGroup group;
    QCOMPARE(group.getBoundingBox(), TevkBoundingBoxf());
    QVERIFY(group.isBoundValid());

    BoxNode leaf(TevkBoundingBoxf(0, 0, 0, 1, 1, 1));
    leaf.getBoundingBox();
    leaf.getBoundingBox();
    // The second read comes from the cache; only dirtyBound makes the next one compute again.
    QCOMPARE(leaf.computeCount, 1);
    leaf.dirtyBound();
    QVERIFY(!leaf.isBoundValid());
    leaf.getBoundingBox();
    QCOMPARE(leaf.computeCount, 2);
}

void TestSceneGraphNodes::groupBoundIsUnionOfChildren()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto a = boxNode(0, 0, 0, 1, 1, 1);
    auto b = boxNode(-2, 3, 0, -1, 4, 7);
    root->addChild(a);
    root->addChild(b);
    // x comes from both children (-2 and 1), y from 0 of the first to 4 of the second, and the
    // second sets z up to 7.
    QCOMPARE(root->getBoundingBox(), TevkBoundingBoxf(-2, 0, 0, 1, 4, 7));
    // The group asks its children's content, not their caches.
    QCOMPARE(a->computeCount, 1);
    // The child's own flag stays unset, so code that needs a child's cached bound must read it
    // from the child, even just after reading the group's.
    QVERIFY(!a->isBoundValid());

    auto c = boxNode(10, 10, 10, 11, 11, 11);
    root->addChild(c);
    QVERIFY(!root->isBoundValid());
    QCOMPARE(root->getBoundingBox().xMax, 11.0f);
    QVERIFY(root->removeChild(c));
    // The bound shrinks again after the removal. Expanding the cached box would not be enough for
    // this; it has to be built anew from the children left.
    QCOMPARE(root->getBoundingBox(), TevkBoundingBoxf(-2, 0, 0, 1, 4, 7));
}

void TestSceneGraphNodes::dirtyingStopsAtDirtyNode()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto middle = QSharedPointer<TevkGroup>::create();
    auto leaf = boxNode(0, 0, 0, 1, 1, 1);
    root->addChild(middle);
    middle->addChild(leaf);
    root->getBoundingBox();
    // Reading the root's bound does not fill the caches below it, so each node is read by itself.
    // Otherwise middle and leaf would be dirty from the start and the checks below would prove
    // nothing.
    middle->getBoundingBox();
    leaf->getBoundingBox();

    leaf->dirtyBound();
    QVERIFY(!leaf->isBoundValid());
    QVERIFY(!middle->isBoundValid());
    QVERIFY(!root->isBoundValid());

    // The root became valid again, but the leaf is still dirty: the walk stops at once.
    root->getBoundingBox();
    leaf->dirtyBound();
    // For a change to reach the root again, the leaf's own bound has to be read in between; until
    // then a further dirtyBound on the leaf ends at the leaf.
    QVERIFY(root->isBoundValid());
}

void TestSceneGraphNodes::dirtyParentBoundKeepsOwnBound()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto leaf = boxNode(0, 0, 0, 1, 1, 1);
    root->addChild(leaf);
    root->getBoundingBox();
    leaf->getBoundingBox();
    // Meant for changes which leave the node's own bound as it is but alter what its parents see;
    // the walk therefore starts one level higher than that of dirtyBound.
    leaf->dirtyParentBound();
    QVERIFY(leaf->isBoundValid());
    QVERIFY(!root->isBoundValid());
}

void TestSceneGraphNodes::addingSameChildTwice()
{
    auto group = QSharedPointer<TevkGroup>::create();
    auto child = QSharedPointer<TevkNode>::create();
    // A group may hold the same node more than once. Each entry counts as a child and has a parent
    // link of its own, so the two numbers rise and fall together.
    QVERIFY(group->addChild(child));
    QVERIFY(group->addChildAtFront(child));
    QCOMPARE(group->getNumChildren(), 2u);
    QCOMPARE(child->getNumParents(), 2u);
    // One call takes away one entry, not all entries of that node.
    QVERIFY(group->removeChild(child));
    QCOMPARE(group->getNumChildren(), 1u);
    QCOMPARE(child->getNumParents(), 1u);
    QVERIFY(group->removeChild(child));
    QCOMPARE(child->getNumParents(), 0u);
    // With no entry left the removal reports false, which callers can use to tell whether anything
    // changed.
    QVERIFY(!group->removeChild(child));

    // addChildAtFront really puts the child first.
    auto first = QSharedPointer<TevkNode>::create();
    group->addChild(child);
    group->addChildAtFront(first);
    QCOMPARE(group->getChild(0), first.staticCast<TevkNode>());
}

void TestSceneGraphNodes::nullChildIsRefused()
{
    TevkGroup group;
    // The bound is made valid first, so that the last check can show that refused calls do not
    // dirty it.
    group.getBoundingBox();
    QVERIFY(!group.addChild(QSharedPointer<TevkNode>()));
    QVERIFY(!group.addChildAtFront(QSharedPointer<TevkNode>()));
    QVERIFY(!group.removeChild(QSharedPointer<TevkNode>()));
    QCOMPARE(group.getNumChildren(), 0u);
    QVERIFY(group.isBoundValid());
}

void TestSceneGraphNodes::removeChildren_data()
{
    QTest::addColumn<int>("children");
    // Qt Test compares the type of a streamed value with that of its column at run time, which is
    // why the numbers carry the suffix u.
    QTest::addColumn<uint>("position");
    QTest::addColumn<uint>("count");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("remaining"); // indices of the original children left

    QTest::newRow("all") << 4 << 0u << 4u << true << QList<int>{};
    QTest::newRow("middle") << 4 << 1u << 2u << true << QList<int>{0, 3};
    // Asking for nothing is reported as false, like a wrong position, because nothing was removed.
    QTest::newRow("zero count") << 4 << 1u << 0u << false << QList<int>{0, 1, 2, 3};
    // With four children the last position is 3; position 4 is already past the end and is refused
    // instead of being trimmed to nothing.
    QTest::newRow("start at end") << 4 << 4u << 1u << false << QList<int>{0, 1, 2, 3};
    QTest::newRow("empty group") << 0 << 0u << 0u << false << QList<int>{};
}

void TestSceneGraphNodes::removeChildren()
{
    QFETCH(int, children);
    QFETCH(uint, position);
    QFETCH(uint, count);
    QFETCH(bool, result);
    QFETCH(QList<int>, remaining);

    auto group = QSharedPointer<TevkGroup>::create();
    QVector<QSharedPointer<TevkNode>> nodes;
    for (int i = 0; i < children; ++i) {
        // The list keeps its own reference to each node, so removed ones stay alive and their
        // parent counts can still be read.
        nodes.append(QSharedPointer<TevkNode>::create());
        group->addChild(nodes.last());
    }
    group->getBoundingBox();
    QCOMPARE(group->removeChildren(position, count), result);
    // The bound becomes dirty exactly when children were removed; a refused call leaves the cache
    // usable.
    QCOMPARE(group->isBoundValid(), !result);
    QCOMPARE(int(group->getNumChildren()), remaining.size());
    for (int i = 0; i < remaining.size(); ++i)
        QCOMPARE(group->getChild(uint(i)), nodes[remaining[i]]);
    // Nodes that were removed must have lost their parent link, and those that stayed must have
    // kept exactly one.
    for (int i = 0; i < children; ++i)
        QCOMPARE(nodes[i]->getNumParents(), remaining.contains(i) ? 1u : 0u);
}

void TestSceneGraphNodes::removeChildNodesAsOneByOne_data()
{
    // Children 0..3 as entries a b a c (node 0 twice); what is named, what must stay.
    QTest::addColumn<QList<int>>("named"); // node numbers; 4 is a node that is no child
    QTest::addColumn<QList<int>>("left");  // entries left, as node numbers
    // The first matching entry goes: 0 1 0 2 becomes 1 0 2, not 0 1 2.
    QTest::newRow("one entry of a node given twice") << QList<int>{0} << QList<int>{1, 0, 2};
    QTest::newRow("both entries") << QList<int>{0, 0} << QList<int>{1, 2};
    // Node 0 is named three times but held twice, so the surplus name is ignored; with node 2 that
    // makes 3 removals and leaves node 1.
    QTest::newRow("named more often than it is there") << QList<int>{0, 0, 0, 2} << QList<int>{1};
    QTest::newRow("not a child") << QList<int>{4} << QList<int>{0, 1, 0, 2};
    QTest::newRow("nothing") << QList<int>{} << QList<int>{0, 1, 0, 2};
}

void TestSceneGraphNodes::removeChildNodesAsOneByOne()
{
    QFETCH(QList<int>, named);
    QFETCH(QList<int>, left);
    QVector<QSharedPointer<TevkNode>> nodes;
    for (int i = 0; i < 5; ++i)
        nodes.append(QSharedPointer<TevkNode>::create());
    // The batch and removeChild one after the other end the same: entries, parent links, bound.
    auto batch = QSharedPointer<TevkGroup>::create();
    auto single = QSharedPointer<TevkGroup>::create();
    for (int i : {0, 1, 0, 2}) {
        batch->addChild(nodes[i]);
        single->addChild(nodes[i]);
    }
    // Only the batch group's bound is read, because its flag is what the test checks afterwards.
    batch->getBoundingBox();
    QVector<TevkNode*> pointers;
    int removedOneByOne = 0;
    for (int i : named) {
        pointers.append(nodes[i].data());
        removedOneByOne += single->removeChild(nodes[i]) ? 1 : 0;
    }
    // The batch call takes plain pointers and returns the number of entries removed, which has to
    // equal the number of successful single calls.
    QCOMPARE(batch->removeChildNodes(pointers), removedOneByOne);
    // The bound stays valid if none of the names matched; a batch without effect must not dirty
    // it.
    QCOMPARE(batch->isBoundValid(), removedOneByOne == 0);
    QVector<QSharedPointer<TevkNode>> expected;
    for (int i : left)
        expected.append(nodes[i]);
    QCOMPARE(batch->getChildren(), expected);
    QCOMPARE(single->getChildren(), expected);
    // Both groups hold the same nodes, so each entry left counts twice: with 1 0 2 left, node 0
    // has 2 parent links and node 3, never added, has none.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(nodes[i]->getNumParents(), uint(2 * left.count(i)));
}

void TestSceneGraphNodes::removeChildrenOverflowingCountIsTrimmed()
{
    auto group = QSharedPointer<TevkGroup>::create();
    // Weak pointers watch the nodes without owning them, so they turn null once the group lets go.
    QVector<QWeakPointer<TevkNode>> watched;
    for (int i = 0; i < 4; ++i) {
        auto node = QSharedPointer<TevkNode>::create();
        watched.append(node);
        group->addChild(node);
    }
    // The expected message must be announced before the call. The test also fails if it does not
    // appear, so this proves that the trimming branch was taken.
    QTest::ignoreMessage(QtDebugMsg, "More children to remove, trimming just to end of child list.");
    // Position 2 with count 10 would end at 12, but there are 4 children, so the last two are
    // removed.
    QVERIFY(group->removeChildren(2, 10));
    QCOMPARE(group->getNumChildren(), 2u);
    // The group was their only owner.
    QVERIFY(watched[2].isNull());
    QVERIFY(watched[3].isNull());
    QVERIFY(!watched[1].isNull());

    // A count so large that position + count does not fit in 32 bits is trimmed the same way.
    QTest::ignoreMessage(QtDebugMsg, "More children to remove, trimming just to end of child list.");
    // 1 + 0xFFFFFFFF wraps round to 0 in 32 bits, so comparing that sum with the number of
    // children would find nothing to trim. Comparing the count with what remains after the
    // position avoids the overflow.
    QVERIFY(group->removeChildren(1, 0xFFFFFFFFu));
    QCOMPARE(group->getNumChildren(), 1u);
    QVERIFY(watched[1].isNull());
    QVERIFY(!watched[0].isNull());
}

void TestSceneGraphNodes::groupDestructorDropsParentLinks()
{
    auto shared = QSharedPointer<TevkNode>::create();
    QWeakPointer<TevkNode> onlyChild;
    auto keeper = QSharedPointer<TevkGroup>::create();
    keeper->addChild(shared);
    {
        auto group = QSharedPointer<TevkGroup>::create();
        auto own = QSharedPointer<TevkNode>::create();
        onlyChild = own;
        group->addChild(own);
        group->addChild(shared);
        QCOMPARE(shared->getNumParents(), 2u);
    }
    // At the end of the block the local pointers and the group are gone. The child held by nothing
    // else is freed, while the shared one lives on through keeper.
    QVERIFY(onlyChild.isNull());
    QCOMPARE(shared->getNumParents(), 1u);
    // Parent links are plain pointers that do not keep a group alive, so a group has to take back
    // its links when it is destroyed; a leftover one would dangle.
    QCOMPARE(shared->getParents().first(), keeper.data());
}

void TestSceneGraphNodes::freeingParentsOfASharedChildIsLinear_data()
{
    // The order in which the groups are freed, and how often each holds the child.
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("entries");
    // The order decides where in the child's parent list the freed group stands: at the front, at
    // the back or in between. A removal that is cheap at one end only would pass some rows and not
    // others.
    QTest::newRow("oldest first") << "forward" << 1;
    QTest::newRow("newest first") << "backward" << 1;
    QTest::newRow("every other, then the rest") << "interleaved" << 1;
    QTest::newRow("each group holds it twice") << "forward" << 2;
}

void TestSceneGraphNodes::freeingParentsOfASharedChildIsLinear()
{
    // A support's template mesh is a child of every support node of the plate; freeing a plate of
    // 200 000 supports looked through (or moved) the whole parent list at each node, for tens of
    // seconds. The work per freed parent must not grow with their number.
    QFETCH(QString, order);
    QFETCH(int, entries);
    constexpr int kept = 20; // below the indexed size again at the end
    // The result goes out through a reference because QCOMPARE returns without a value when it
    // fails, which needs a function returning void.
    auto freeAllBut = [&](int groups, double& workPerParent) {
        auto shared = QSharedPointer<TevkNode>::create();
        QVector<QSharedPointer<TevkGroup>> parents;
        for (int i = 0; i < groups; ++i) {
            parents.append(QSharedPointer<TevkGroup>::create());
            for (int e = 0; e < entries; ++e)
                parents.last()->addChild(shared);
        }
        QVector<int> sequence;
        if (order == QLatin1String("interleaved")) {
            // First the groups with even numbers, then those with odd ones; for 1000 groups the 20
            // kept are the odd numbers from 961 to 999.
            for (int start : {0, 1})
                for (int i = start; i < groups; i += 2)
                    sequence.append(i);
        } else {
            for (int i = 0; i < groups; ++i)
                sequence.append(order == QLatin1String("backward") ? groups - 1 - i : i);
        }
        // The counter is shared by all nodes and keeps running, so only the difference counts.
        // Counting steps instead of time makes the outcome independent of the machine's speed and
        // load.
        const quint64 before = TevkNode::parentRemovalWork();
        // The list holds the only reference to each group, so resetting it runs the group's
        // destructor, which removes the links from the shared child.
        for (int i = 0; i < groups - kept; ++i)
            parents[sequence.at(i)].reset();
        const quint64 work = TevkNode::parentRemovalWork() - before;
        // What is left is exactly the groups not freed, each as often as it holds the child.
        QMultiHash<TevkGroup*, int> expected, actual;
        for (int i = groups - kept; i < groups; ++i)
            expected.insert(parents.at(sequence.at(i)).data(), entries);
        for (TevkGroup* parent : shared->getParents())
            actual.insert(parent, 0);
        // The total together with the count for each kept group rules out strangers: 20 groups
        // with 2 entries make 40 links, which leaves no room for a link to a freed group.
        QCOMPARE(int(shared->getNumParents()), kept * entries);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(actual.count(it.key()), entries);
        parents.clear();
        QCOMPARE(shared->getNumParents(), 0u);
        // Work is divided by the number of links removed, not of groups, so rows with one and two
        // entries are measured alike.
        workPerParent = double(work) / double((groups - kept) * entries);
    };
    double small = 0, large = 0;
    freeAllBut(1000, small);
    freeAllBut(8000, large);
    // A failed check inside the lambda leaves only the lambda, so the failure has to be looked up
    // here before the two numbers are compared.
    if (QTest::currentTestFailed())
        return;
    // Steps that grow with the number of parents would be about eight times as many at 8000 as at
    // 1000. At 2 steps for the small run the limit is 4; the added 1 gives room when the counts
    // are tiny.
    QVERIFY2(large <= 1.5 * small + 1.0,
             qPrintable(QStringLiteral("work per parent %1 at 1000, %2 at 8000").arg(small).arg(large)));
}

void TestSceneGraphNodes::sharedImmutableNodeIsNeverWritten()
{
    // A support template: made shared before anyone else sees it, then the child of many parts.
    auto shared = boxNode(-1, -1, -1, 1, 1, 1);
    auto earlier = QSharedPointer<TevkGroup>::create();
    earlier->addChild(shared);
    shared->makeSharedImmutable();
    QVERIFY(shared->isSharedImmutable());
    // The bound is computed while the node is still private to its maker, so later reads find it
    // cached and need not write to the node.
    QVERIFY(shared->isBoundValid());
    QCOMPARE(shared->computeCount, 1);
    QCOMPARE(shared->getNumParents(), 0u); // the link made before is not kept either
    const quint64 revision = shared->getRenderRevision();

    auto part = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    part->addChild(shared);
    part->addChild(shared);
    part->setPosition(QVector3D(10, 0, 0));
    part->setScale(QVector3D(2, 2, 2));
    QCOMPARE(shared->getNumParents(), 0u);
    // Without parent links the walk upwards ends at the node itself, so its one path does not show
    // the parts that hold it.
    QVERIFY(shared->getParentalNodePaths().size() == 1);
    // The part's bound still comes from the shared node; what stamps or dirties the part stops
    // there.
    const TevkBoundingBoxf bound = part->getBoundingBox();
    // The scale applies before the position: -1 * 2 + 10 = 8 and 1 * 2 + 10 = 12 in x, and -2 to 2
    // in y and z.
    QCOMPARE(bound.minimum(), QVector3D(8, -2, -2));
    QCOMPARE(bound.maximum(), QVector3D(12, 2, 2));
    QCOMPARE(shared->getRenderRevision(), revision);
    part->removeChild(shared);
    // The part held the node twice, and one entry was removed. Entries in a group work as usual;
    // only the link back from the child is left out.
    QCOMPARE(part->getNumChildren(), 1u);
    // Destroying groups that hold the node must not touch it either, so the part and the earlier
    // group both go before the checks.
    part.reset();
    earlier.reset();
    QCOMPARE(shared->getNumParents(), 0u);
    QCOMPARE(shared->getRenderRevision(), revision);
    QVERIFY(shared->isBoundValid());
    // Taken anew rather than expected to be 1, because the part's bound asks the node's content
    // directly and so raises the count.
    const int computed = shared->computeCount;
    QCOMPARE(shared->getBoundingBox().maximum(), QVector3D(1, 1, 1)); // the bound made at the start
    QCOMPARE(shared->computeCount, computed);

    // A copy is a node of its own, not shared.
    BoxNode copy(*shared);
    // The mark belongs to the one object; copying a template is a way to get a node that can be
    // changed again.
    QVERIFY(!copy.isSharedImmutable());
}

void TestSceneGraphNodes::sharedImmutableNodeLinkedFromTwoThreads()
{
    // The support worker and the GUI thread make and free parts on one template at the same
    // moment. With a shared immutable node nothing of it is written: no list to lose or double
    // an entry, no index to corrupt (under ThreadSanitizer nothing is reported).
    auto shared = boxNode(0, 0, 0, 1, 1, 1);
    shared->makeSharedImmutable();
    const quint64 revision = shared->getRenderRevision();
    constexpr int kParts = 20000;
    // Runs on both threads at once. Each has its own list of groups, and the template is the only
    // thing they share.
    auto churn = [&shared] {
        std::vector<QSharedPointer<TevkGroup>> alive;
        for (int i = 0; i < kParts; ++i) {
            alive.push_back(QSharedPointer<TevkGroup>::create());
            alive.back()->addChild(shared);
            if (alive.size() > 40) // past the size at which a parent list is indexed
                alive.erase(alive.begin() + (i * 7) % 40);
        }
    };
    QThread* worker = QThread::create(churn);
    worker->start();
    churn();
    // The worker uses the lambda and the template by reference, so it must have finished before
    // they are read or go out of scope, and before the thread object is deleted.
    worker->wait();
    delete worker;
    QCOMPARE(shared->getNumParents(), 0u);
    QCOMPARE(shared->getRenderRevision(), revision);
    // No thread reads a group's bound, so the one computation is that of makeSharedImmutable.
    // Reading bounds here would raise this plain counter from both threads.
    QCOMPARE(shared->computeCount, 1);
}

void TestSceneGraphNodes::sharedImmutableNodeKeepsItsState_data()
{
    QTest::addColumn<QString>("write");
    // Without a set the node must still have none afterwards, which is a different case from
    // keeping the set it had.
    QTest::addColumn<bool>("withStateSet"); // the node had a state set before it was shared
    QTest::newRow("name") << "name" << true;
    QTest::newRow("node mask") << "mask" << true;
    QTest::newRow("another state set") << "state set" << true;
    QTest::newRow("state set removed") << "no state set" << true;
    QTest::newRow("state set made") << "create state set" << false;
    QTest::newRow("uniform into its state set") << "write state set" << true;
    QTest::newRow("uniforms taken over") << "take uniforms" << true;
    QTest::newRow("uniforms taken over, no set") << "take uniforms" << false;
    QTest::newRow("update callback") << "callback" << true;
}

// A template mesh is read by the worker's walks and the GUI thread's at once; whatever a caller
// on either thread sets on it must leave it as it was made. Debug builds stop at the write instead.
void TestSceneGraphNodes::sharedImmutableNodeKeepsItsState()
{
#ifndef QT_NO_DEBUG
    QSKIP("a write to a shared immutable node asserts in a debug build");
#endif
    QFETCH(QString, write);
    QFETCH(bool, withStateSet);
    auto shared = boxNode(0, 0, 0, 1, 1, 1);
    shared->setName(QStringLiteral("template"));
    shared->setNodeMask(0x6u);
    QSharedPointer<TevkStateSet> set;
    // All of the node's state is set up before it is shared, the last moment at which these calls
    // still take effect.
    if (withStateSet) {
        set = shared->getOrCreateStateSet();
        set->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("u_colour"), 1.0f));
    }
    auto callback = QSharedPointer<CountingCallback>::create();
    shared->setUpdateCallback(callback);
    shared->makeSharedImmutable();
    const quint64 revision = shared->getRenderRevision();
    // The state set has a revision of its own, so a write into the set is noticed even though the
    // node would still hold the same pointer.
    const quint64 setRevision = set ? set->getRevision() : 0;

    auto other = QSharedPointer<TevkStateSet>::create();
    other->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("u_other"), 2.0f));
    if (write == "name") {
        shared->setName(QStringLiteral("changed"));
    } else if (write == "mask") {
        shared->setNodeMask(0x1u);
    } else if (write == "state set") {
        shared->setStateSet(other);
    } else if (write == "no state set") {
        shared->setStateSet({});
    } else if (write == "create state set" || write == "write state set") {
        const QSharedPointer<TevkStateSet> handed = shared->getOrCreateStateSet();
        QVERIFY(handed);
        // The caller gets a usable set that is not the node's own. What is written to it below
        // therefore never reaches the node, and callers need no null check.
        QVERIFY(handed != set);
        handed->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("u_written"), 3.0f));
        handed->setMode(0x0B71u, TevkStateSet::OFF); // GL_DEPTH_TEST
    } else if (write == "take uniforms") {
        // The set given here is not the one the node holds, so both have to be checked: the node
        // must not take the uniforms, and the source must not be changed.
        shared->changeStateSetUniform(other);
    } else if (write == "callback") {
        shared->setUpdateCallback(QSharedPointer<CountingCallback>::create());
    } else {
        // A row whose name matches no branch would otherwise write nothing and pass.
        QFAIL(qPrintable(write));
    }

    QCOMPARE(shared->getName(), QStringLiteral("template"));
    QCOMPARE(shared->getNodeMask(), 0x6u);
    // For the rows without a state set this compares with null: the set handed out on request must
    // not have been stored in the node.
    QCOMPARE(shared->getStateSet(), set);
    if (set) {
        QCOMPARE(set->getRevision(), setRevision);
        QCOMPARE(set->getUniformList().keys(), QStringList{QStringLiteral("u_colour")});
        QVERIFY(set->getModeList().isEmpty());
    }
    QCOMPARE(shared->getUpdateCallback(), callback.staticCast<TevkNodeCallBack>());
    QCOMPARE(shared->getRenderRevision(), revision);
    QCOMPARE(other->getUniformList().keys(), QStringList{QStringLiteral("u_other")});
}

void TestSceneGraphNodes::copiedGroupSharesChildrenWithoutParentLinks()
{
    TevkPositionAttitudeTransfrom source;
    source.setName("source");
    source.setNodeMask(0x4);
    source.setPosition(QVector3D(1, 2, 3));
    auto child = QSharedPointer<TevkNode>::create();
    source.addChild(child);
    source.setStateSet(QSharedPointer<TevkStateSet>::create());

    TevkPositionAttitudeTransfrom copy(source);
    QCOMPARE(copy.getNumChildren(), 1u);
    QCOMPARE(copy.getChild(0), child.staticCast<TevkNode>());
    // The child knows the source as its only parent. Whatever walks up from the child, such as a
    // search for its paths, meets the source but not the copy.
    QCOMPARE(child->getNumParents(), 1u);
    QCOMPARE(child->getParents().first(), static_cast<TevkGroup*>(&source));
    QCOMPARE(copy.getName(), QString("source"));
    QCOMPARE(copy.getNodeMask(), 0x4u);
    QCOMPARE(copy.getPosition(), QVector3D(1, 2, 3));
    // Name, mask, position and children are taken over, but the state set is not; a copy that
    // needs one has to be given it.
    QVERIFY(copy.getStateSet().isNull());
    QCOMPARE(copy.getNumParents(), 0u);
}

void TestSceneGraphNodes::parentalNodePaths()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto left = QSharedPointer<TevkGroup>::create();
    auto right = QSharedPointer<TevkGroup>::create();
    auto leaf = QSharedPointer<TevkNode>::create();
    root->addChild(left);
    root->addChild(right);
    left->addChild(leaf);
    right->addChild(leaf);

    const TevkNodePathList rootPaths = root->getParentalNodePaths(nullptr);
    QCOMPARE(rootPaths.size(), size_t(1));
    QCOMPARE(rootPaths[0], TevkNodePath{root.data()});

    const TevkNodePathList paths = leaf->getParentalNodePaths();
    QCOMPARE(paths.size(), size_t(2));
    // The inner parentheses are needed because the preprocessor would take the commas between the
    // braces for further macro arguments. Paths run from the root down to the node, in the order
    // in which its parents were added.
    QCOMPARE(paths[0], (TevkNodePath{root.data(), left.data(), leaf.data()}));
    QCOMPARE(paths[1], (TevkNodePath{root.data(), right.data(), leaf.data()}));

    // If the node to halt at is the node itself, the walk ends before any parent is looked at, so
    // two routes upwards still give one path.
    const TevkNodePathList self = leaf->getParentalNodePaths(leaf.data());
    QCOMPARE(self.size(), size_t(1));
    QCOMPARE(self[0], TevkNodePath{leaf.data()});

    const TevkNodePathList halted = leaf->getParentalNodePaths(right.data());
    QCOMPARE(halted.size(), size_t(2));
    QCOMPARE(halted[0], (TevkNodePath{root.data(), left.data(), leaf.data()}));
    // The halting node is part of its path and becomes its start. The route through left does not
    // meet it and goes on to the root.
    QCOMPARE(halted[1], (TevkNodePath{right.data(), leaf.data()}));
}

void TestSceneGraphNodes::parentalNodePathsSkipMaskedRoutes()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto left = QSharedPointer<TevkGroup>::create();
    auto right = QSharedPointer<TevkGroup>::create();
    auto leaf = QSharedPointer<TevkNode>::create();
    root->addChild(left);
    root->addChild(right);
    left->addChild(leaf);
    right->addChild(leaf);
    // A mask of 0 on a group in between removes the routes through it, while the other route to
    // the same leaf stays.
    left->setNodeMask(0);

    const TevkNodePathList paths = leaf->getParentalNodePaths();
    QCOMPARE(paths.size(), size_t(1));
    QCOMPARE(paths[0], (TevkNodePath{root.data(), right.data(), leaf.data()}));

    leaf->setNodeMask(0);
    // The node's own mask counts as well: with 0 on the leaf no path is left, not even one holding
    // just the leaf.
    QVERIFY(leaf->getParentalNodePaths().empty());
}

void TestSceneGraphNodes::stateSetAndCallbackHolders()
{
    TevkNode node;
    QVERIFY(node.getStateSet().isNull());
    const QSharedPointer<TevkStateSet> created = node.getOrCreateStateSet();
    QVERIFY(created);
    // The set is made on the first call and kept, so later calls return the same object and writes
    // to it add up.
    QCOMPARE(node.getOrCreateStateSet(), created);

    TevkNode other;
    other.changeStateSetUniform(created);
    // A node without a state set takes over the given object itself instead of copying its
    // uniforms, so both nodes now share one set.
    QCOMPARE(other.getStateSet(), created);

    auto callback = QSharedPointer<CountingCallback>::create();
    node.setUpdateCallback(callback);
    QCOMPARE(node.getUpdateCallback(), callback.staticCast<TevkNodeCallBack>());
}

void TestSceneGraphNodes::renderRevisionReachesEveryNodeAbove_data()
{
    QTest::addColumn<QString>("change");
    // The flag covers the part and the two groups above it. Setting an equal mask or the same
    // state set must change none of them, or what is recorded for these nodes would be discarded
    // for nothing.
    QTest::addColumn<bool>("changes"); // the revisions above the part change
    QTest::newRow("moved") << "position" << true;
    QTest::newRow("turned") << "attitude" << true;
    QTest::newRow("scaled") << "scale" << true;
    QTest::newRow("moved twice, bound already dirty") << "position twice" << true;
    QTest::newRow("masked") << "mask" << true;
    QTest::newRow("same mask again") << "same mask" << false;
    QTest::newRow("another state set") << "state set" << true;
    QTest::newRow("same state set again") << "same state set" << false;
    QTest::newRow("state set made") << "create state set" << true;
    QTest::newRow("child added") << "add child" << true;
    QTest::newRow("child removed") << "remove child" << true;
    QTest::newRow("bound read") << "bound" << false;
}

// root -> left -> part -> mesh, and the mesh shared under a second part on another branch.
void TestSceneGraphNodes::renderRevisionReachesEveryNodeAbove()
{
    QFETCH(QString, change);
    QFETCH(bool, changes);
    auto root = QSharedPointer<TevkGroup>::create();
    auto left = QSharedPointer<TevkGroup>::create();
    auto right = QSharedPointer<TevkGroup>::create();
    auto part = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    auto other = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    auto mesh = boxNode(0, 0, 0, 1, 1, 1);
    root->addChild(left);
    root->addChild(right);
    left->addChild(part);
    right->addChild(other);
    part->addChild(mesh);
    other->addChild(mesh);
    // Given to the part before the revisions are noted, so that setting this same object again can
    // serve as the case without a change.
    auto set = QSharedPointer<TevkStateSet>::create();
    part->setStateSet(set);
    root->getBoundingBox();
    part->setPosition(QVector3D(1, 0, 0)); // the bound of the part stays valid, its parents' not

    const quint64 rootBefore = root->getRenderRevision();
    const quint64 leftBefore = left->getRenderRevision();
    const quint64 partBefore = part->getRenderRevision();
    const quint64 rightBefore = right->getRenderRevision();
    if (change == "position") {
        part->setPosition(QVector3D(2, 0, 0));
    } else if (change == "attitude") {
        part->setAttitude(QQuaternion::fromAxisAndAngle(0, 0, 1, 10));
    } else if (change == "scale") {
        part->setScale(QVector3D(2, 2, 2));
    } else if (change == "position twice") {
        part->setPosition(QVector3D(2, 0, 0));
        // No bound is read between the two moves. The walk that dirties bounds may stop at a node
        // already dirty, but the revision has to climb to the root each time.
        const quint64 between = root->getRenderRevision();
        part->setPosition(QVector3D(3, 0, 0));
        QVERIFY(root->getRenderRevision() != between);
    } else if (change == "mask") {
        part->setNodeMask(0);
    } else if (change == "same mask") {
        part->setNodeMask(part->getNodeMask());
    } else if (change == "state set") {
        part->setStateSet(QSharedPointer<TevkStateSet>::create());
    } else if (change == "same state set") {
        part->setStateSet(set);
    } else if (change == "create state set") {
        // This change is made on left, not on the part. Revisions climb and do not descend, so the
        // part keeps its own; the common checks below do not fit, hence the early return.
        left->getOrCreateStateSet();
        QCOMPARE(part->getRenderRevision(), partBefore);
        QVERIFY(left->getRenderRevision() != leftBefore);
        QVERIFY(root->getRenderRevision() != rootBefore);
        return;
    } else if (change == "add child") {
        part->addChild(boxNode(0, 0, 0, 2, 2, 2));
    } else if (change == "remove child") {
        part->removeChild(mesh);
    } else if (change == "bound") {
        // Reading may compute and store a bound, but that is not a change of what is drawn and
        // must not give new revisions.
        root->getBoundingBox();
    }
    QCOMPARE(part->getRenderRevision() != partBefore, changes);
    QCOMPARE(left->getRenderRevision() != leftBefore, changes);
    QCOMPARE(root->getRenderRevision() != rootBefore, changes);
    // The other branch keeps its revision, and so what was recorded of it.
    QCOMPARE(right->getRenderRevision(), rightBefore);

    // A change of the shared mesh reaches both branches (the first only while it holds it).
    const quint64 partBetween = part->getRenderRevision();
    // The mesh's own bound was never read and so is already dirty, yet the new revision still has
    // to reach its parents on both branches.
    mesh->dirtyBound();
    QVERIFY(right->getRenderRevision() != rightBefore);
    // After the row that removes the child the part is no longer a parent of the mesh, so its
    // revision stays as it was.
    QCOMPARE(part->getRenderRevision() != partBetween, change != "remove child");
    // No two nodes share a revision, not even a new one at a freed one's address.
    QVERIFY(TevkGroup().getRenderRevision() != TevkGroup().getRenderRevision());
}

TEVK_TEST_MAIN(TestSceneGraphNodes)
#include "tst_scenegraph_nodes.moc"
