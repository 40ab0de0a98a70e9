// Double dispatch: every node class reaches the apply of its own class, and each default apply
// falls through to the apply of the base class. Also traversal modes, masks and the node path.
#include "TevkTestEnv.h"

#include "TevkBillBoard.h"
#include "TevkDrawable.h"
#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportData.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportInstance.h"
#include "TevkSupportJoint.h"
#include "TevkTouchSupportInstance.h"
#include "TevkTrackBall.h"
#include "TevkTransform.h"

#include <functional>

namespace {
// Records the chain of applies a node goes through, then lets the base class forward: the scene
// graph's own classes through the base visitor, the application's through TevkVisits.
class ChainRecorder : public TevkNodeVistor,
                      public TevkVisits<TevkModelInstance>,
                      public TevkVisits<TevkModelData>,
                      public TevkVisits<TevkTrackBall>,
                      public TevkVisits<TevkBillBoard>,
                      public TevkVisits<TevkSupportInstance>,
                      public TevkVisits<TevkSupportData>,
                      public TevkVisits<TevkTouchSupportInstance>,
                      public TevkVisits<TevkSupportHead>,
                      public TevkVisits<TevkSupportBody>,
                      public TevkVisits<TevkSupportFoot>,
                      public TevkVisits<TevkSupportBase>,
                      public TevkVisits<TevkSupportJoint>
{
public:
    // Without traversal the chain holds just the applies of the start node, so entries from
    // children cannot mix into it.
    ChainRecorder() : TevkNodeVistor(TRAVERSE_NONE) {}
    // Class names in the order of the calls, from the node's own class down to TevkNode.
    QStringList chain;

// The qualified call skips the override and runs the base visitor's default for this class. That
// default calls the virtual apply of the node's base class, which lands in the recorder again, so
// the chain grows by one entry a level until TevkNode. #Class turns the macro argument into the
// recorded name.
#define TEVK_RECORD(Class)                                                                                             \
    void apply(Class& node) override                                                                                   \
    {                                                                                                                  \
        chain << #Class;                                                                                               \
        TevkNodeVistor::apply(node);                                                                                   \
    }
// For classes that the base visitor has no apply for. tevkApplyBase hands the node on to this
// visitor's apply for the node's base class, so the chain continues just as with the macro above.
#define TEVK_RECORD_APP(Class)                                                                                         \
    void apply(Class& node) override                                                                                   \
    {                                                                                                                  \
        chain << #Class;                                                                                               \
        tevkApplyBase(*this, node);                                                                                    \
    }
    // A class recorded with TEVK_RECORD_APP needs its TevkVisits entry in the base list above,
    // because override does not compile without a matching virtual function. A new node class
    // therefore takes two additions here, plus one in makeNode.
    TEVK_RECORD(TevkNode)
    TEVK_RECORD(TevkGroup)
    TEVK_RECORD(TevkTransform)
    TEVK_RECORD_APP(TevkModelInstance)
    TEVK_RECORD(TevkDrawable)
    TEVK_RECORD_APP(TevkModelData)
    TEVK_RECORD_APP(TevkTrackBall)
    TEVK_RECORD_APP(TevkBillBoard)
    TEVK_RECORD_APP(TevkSupportInstance)
    TEVK_RECORD_APP(TevkSupportData)
    TEVK_RECORD_APP(TevkTouchSupportInstance)
    TEVK_RECORD_APP(TevkSupportHead)
    TEVK_RECORD_APP(TevkSupportBody)
    TEVK_RECORD_APP(TevkSupportFoot)
    TEVK_RECORD_APP(TevkSupportBase)
    TEVK_RECORD_APP(TevkSupportJoint)
#undef TEVK_RECORD_APP
#undef TEVK_RECORD
};

// Overrides only the support column: every other support part goes the way of a transform.
class BodyOnly : public TevkNodeVistor, public TevkVisits<TevkSupportBody>
{
public:
    using TevkNodeVistor::apply;
    // Words and not node pointers, because the test passes in temporary nodes that are destroyed
    // before the list is compared.
    QStringList seen;
    void apply(TevkSupportBody&) override { seen << "body"; }
    void apply(TevkTransform&) override { seen << "transform"; }
};

// Overrides a class in the middle of the hierarchy. Groups still take the default apply, which
// walks into their children, and classes derived from TevkTransform arrive here by falling
// through.
class TransformOnly : public TevkNodeVistor
{
public:
    // Raw pointers without ownership: the test keeps the root, and with it the children, until the
    // comparison is done.
    QList<TevkNode*> seen;
    void apply(TevkTransform& node) override
    {
        seen << &node;
        // An override replaces the default apply and with it the walk into the children. Without
        // this call, transforms nested below another transform would be missed.
        traverse(node);
    }
};

class DrawableOnly : public TevkNodeVistor
{
public:
    QList<TevkNode*> seen;
    // Does not traverse, so the walk turns back at each drawable.
    void apply(TevkDrawable& node) override { seen << &node; }
};

// Records every node it enters and the node path at that moment.
class PathRecorder : public TevkNodeVistor
{
public:
    explicit PathRecorder(TraversalMode mode) : TevkNodeVistor(mode) {}
    // Runs parallel to paths: paths[i] is the path at the moment visited[i] was entered.
    QList<TevkNode*> visited;
    QList<TevkNodePath> paths;
    // One override is enough to catch the node classes used with it, since their default applies
    // fall through to that of TevkNode.
    void apply(TevkNode& node) override
    {
        visited << &node;
        // Stores a copy before going deeper. The visitor changes its single path as it moves on,
        // so a reference would show a later state.
        paths << m_nodePath;
        // Whether this goes to the children, to the parents or nowhere is decided by the mode
        // given to the constructor.
        traverse(node);
    }
};

// Turns a class name from a test table into a new node of that class, held as its base type. The
// accept call on the result then has to find the real class through virtual dispatch, which is
// what the tests are about.
QSharedPointer<TevkNode> makeNode(const QString& name)
{
    // Built at the first call and kept for later ones. The lambdas create a fresh node for each
    // call, so nodes are not shared between tests.
    static const QMap<QString, std::function<QSharedPointer<TevkNode>()>> factories = {
        {"TevkNode", [] { return QSharedPointer<TevkNode>::create(); }},
        {"TevkGroup", [] { return QSharedPointer<TevkGroup>::create(); }},
        {"TevkTransform", [] { return QSharedPointer<TevkTransform>::create(); }},
        {"TevkPositionAttitudeTransfrom", [] { return QSharedPointer<TevkPositionAttitudeTransfrom>::create(); }},
        {"TevkModelInstance", [] { return QSharedPointer<TevkModelInstance>::create(); }},
        {"TevkDrawable", [] { return QSharedPointer<TevkDrawable>::create(); }},
        {"TevkModelData", [] { return QSharedPointer<TevkModelData>::create(); }},
        {"TevkTrackBall", [] { return QSharedPointer<TevkTrackBall>::create(); }},
        {"TevkBillBoard", [] { return QSharedPointer<TevkBillBoard>::create(); }},
        {"TevkSupportInstance", [] { return QSharedPointer<TevkSupportInstance>::create(); }},
        {"TevkSupportData", [] { return QSharedPointer<TevkSupportData>::create(); }},
        {"TevkTouchSupportInstance", [] { return QSharedPointer<TevkTouchSupportInstance>::create(); }},
        {"TevkSupportHead", [] { return QSharedPointer<TevkSupportHead>::create(); }},
        {"TevkSupportBody", [] { return QSharedPointer<TevkSupportBody>::create(); }},
        {"TevkSupportFoot", [] { return QSharedPointer<TevkSupportFoot>::create(); }},
        {"TevkSupportBase", [] { return QSharedPointer<TevkSupportBase>::create(); }},
        {"TevkSupportJoint", [] { return QSharedPointer<TevkSupportJoint>::create(); }},
    };
    // A name missing from the table gives an empty std::function, and calling that throws
    // std::bad_function_call. Add a new node class to the table before using its name in a row.
    return factories.value(name)();
}
} // namespace

// Each slot builds its own tree and visitors. Several end by checking that the visitor's node path
// is empty again, because each step into a node has to be undone when the walk leaves it.
class TestNodeVisitor : public QObject
{
    Q_OBJECT
private slots:
    void dispatchFallsThroughToBaseClass_data();
    void dispatchFallsThroughToBaseClass();
    void transformOverrideReceivesInstancesAndSupportParts();
    void drawableOverrideReceivesEveryDrawable();
    void modeNoneStopsAtStartNode();
    void modeAllChildrenVisitsInOrderWithPath();
    void unknownModeBehavesAsAllChildren();
    void modeParentsGrowsPathAtFront();
    void maskedNodeIsSkippedWithSubtree();
    void meshIsNotOnNodePath();
    void hiddenSupportDoesNotEnterChildren();
    void visitorWithoutTheInterfaceSeesTheBaseClass();
};

void TestNodeVisitor::dispatchFallsThroughToBaseClass_data()
{
    QTest::addColumn<QString>("nodeClass");
    QTest::addColumn<QStringList>("chain");
    // The common tail of the support classes: each part derives from TevkSupportInstance and goes
    // on from there as a transform.
    const QStringList supportBase{"TevkSupportInstance", "TevkTransform", "TevkGroup", "TevkNode"};
    QTest::newRow("node") << "TevkNode" << QStringList{"TevkNode"};
    QTest::newRow("group") << "TevkGroup" << QStringList{"TevkGroup", "TevkNode"};
    QTest::newRow("transform") << "TevkTransform" << QStringList{"TevkTransform", "TevkGroup", "TevkNode"};
    // The chain starts at TevkTransform: this class has no apply of its own and arrives as its
    // base class.
    QTest::newRow("pat") << "TevkPositionAttitudeTransfrom" << QStringList{"TevkTransform", "TevkGroup", "TevkNode"};
    QTest::newRow("model instance") << "TevkModelInstance"
                                    << QStringList{"TevkModelInstance", "TevkTransform", "TevkGroup", "TevkNode"};
    QTest::newRow("drawable") << "TevkDrawable" << QStringList{"TevkDrawable", "TevkNode"};
    QTest::newRow("model data") << "TevkModelData" << QStringList{"TevkModelData", "TevkDrawable", "TevkNode"};
    QTest::newRow("trackball") << "TevkTrackBall" << QStringList{"TevkTrackBall", "TevkDrawable", "TevkNode"};
    QTest::newRow("billboard") << "TevkBillBoard" << QStringList{"TevkBillBoard", "TevkDrawable", "TevkNode"};
    // The support instance itself uses the tail as it is; the parts in the loop below put their
    // own name in front of it. TevkSupportHead, for example, expects five entries.
    QTest::newRow("support instance") << "TevkSupportInstance" << supportBase;
    QTest::newRow("support data") << "TevkSupportData" << QStringList{"TevkSupportData", "TevkDrawable", "TevkNode"};
    for (const char* part : {"TevkTouchSupportInstance", "TevkSupportHead", "TevkSupportBody", "TevkSupportFoot",
                             "TevkSupportBase", "TevkSupportJoint"})
        QTest::newRow(part) << QString(part) << (QStringList{part} + supportBase);
}

void TestNodeVisitor::dispatchFallsThroughToBaseClass()
{
    QFETCH(QString, nodeClass);
    QFETCH(QStringList, chain);
    const QSharedPointer<TevkNode> node = makeNode(nodeClass);
    QVERIFY(node);
    ChainRecorder recorder;
    node->accept(recorder);
    // Compares names, order and number at once, so a level that is skipped, repeated or swapped
    // fails the row.
    QCOMPARE(recorder.chain, chain);
    // The node was put on the path by accept and must be off it again, or a second walk with the
    // same visitor would start with a stale path.
    QVERIFY(recorder.getNodePath().empty());
}

void TestNodeVisitor::transformOverrideReceivesInstancesAndSupportParts()
{
    auto root = QSharedPointer<TevkGroup>::create();
    QList<TevkNode*> expected;
    for (const char* name :
         {"TevkModelInstance", "TevkSupportInstance", "TevkTouchSupportInstance", "TevkSupportHead", "TevkSupportBody",
          "TevkSupportFoot", "TevkSupportBase", "TevkSupportJoint", "TevkPositionAttitudeTransfrom"}) {
        auto node = makeNode(name);
        // The group keeps the node alive after the local pointer ends, so the raw pointer stored
        // in expected stays valid.
        root->addChild(node);
        expected << node.data();
    }
    // The counterexample: mesh data falls through to TevkDrawable and TevkNode and so must not
    // appear among the transforms.
    root->addChild(makeNode("TevkModelData"));
    TransformOnly visitor;
    root->accept(visitor);
    // The lists match in order too, which shows that the children were visited in the order they
    // were added and once each.
    QCOMPARE(visitor.seen, expected);
}

void TestNodeVisitor::drawableOverrideReceivesEveryDrawable()
{
    auto root = QSharedPointer<TevkGroup>::create();
    QList<TevkNode*> expected;
    for (const char* name : {"TevkDrawable", "TevkModelData", "TevkSupportData", "TevkTrackBall", "TevkBillBoard"}) {
        auto node = makeNode(name);
        root->addChild(node);
        expected << node.data();
    }
    // The counterexample: a transform falls through to TevkGroup and must not reach the drawable
    // override.
    root->addChild(makeNode("TevkTransform"));
    DrawableOnly visitor;
    root->accept(visitor);
    QCOMPARE(visitor.seen, expected);
}

void TestNodeVisitor::modeNoneStopsAtStartNode()
{
    auto root = QSharedPointer<TevkGroup>::create();
    // The child is there to be missed. The recorder does call traverse, and with this mode the
    // call goes nowhere.
    root->addChild(QSharedPointer<TevkNode>::create());
    PathRecorder visitor(TevkNodeVistor::TRAVERSE_NONE);
    root->accept(visitor);
    QCOMPARE(visitor.visited, QList<TevkNode*>{root.data()});
}

void TestNodeVisitor::modeAllChildrenVisitsInOrderWithPath()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto a = QSharedPointer<TevkTransform>::create();
    auto a1 = QSharedPointer<TevkNode>::create();
    auto b = QSharedPointer<TevkNode>::create();
    // The tree is root with children a and b, and a1 below a. Adding a1 after a is already in the
    // tree makes no difference to the walk.
    root->addChild(a);
    a->addChild(a1);
    root->addChild(b);
    PathRecorder visitor(TevkNodeVistor::TRAVERSE_ALL_CHILDREN);
    root->accept(visitor);
    // Depth first: the walk finishes everything below a before it goes on to b.
    QCOMPARE(visitor.visited, (QList<TevkNode*>{root.data(), a.data(), a1.data(), b.data()}));
    QCOMPARE(visitor.paths[2], (TevkNodePath{root.data(), a.data(), a1.data()}));
    // a and a1 were taken off the path before b was entered; otherwise b would appear below them.
    QCOMPARE(visitor.paths[3], (TevkNodePath{root.data(), b.data()}));
    QVERIFY(visitor.getNodePath().empty());
}

void TestNodeVisitor::unknownModeBehavesAsAllChildren()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto child = QSharedPointer<TevkNode>::create();
    root->addChild(child);
    // The cast forces a number into the enumeration that the other tests do not use as a mode.
    PathRecorder visitor(static_cast<TevkNodeVistor::TraversalMode>(7));
    root->accept(visitor);
    QCOMPARE(visitor.visited, (QList<TevkNode*>{root.data(), child.data()}));
    // The path also grows at its end, as in a walk downwards. Treated as a walk to the parents,
    // the visitor would not have left the root.
    QCOMPARE(visitor.paths[1], (TevkNodePath{root.data(), child.data()}));
}

void TestNodeVisitor::modeParentsGrowsPathAtFront()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto middle = QSharedPointer<TevkGroup>::create();
    auto leaf = QSharedPointer<TevkNode>::create();
    root->addChild(middle);
    middle->addChild(leaf);
    PathRecorder visitor(TevkNodeVistor::TRAVERSE_PARENTS);
    // The walk starts at the leaf and climbs, so the nodes are visited from the bottom up.
    leaf->accept(visitor);
    QCOMPARE(visitor.visited, (QList<TevkNode*>{leaf.data(), middle.data(), root.data()}));
    // At each node the path runs from that node down to where the walk started.
    QCOMPARE(visitor.paths[0], TevkNodePath{leaf.data()});
    QCOMPARE(visitor.paths[1], (TevkNodePath{middle.data(), leaf.data()}));
    // New nodes go to the front, so the path still reads from the root down although the walk went
    // up. Code that uses a path can rely on the same order in both directions.
    QCOMPARE(visitor.paths[2], (TevkNodePath{root.data(), middle.data(), leaf.data()}));
    QVERIFY(visitor.getNodePath().empty());
}

void TestNodeVisitor::maskedNodeIsSkippedWithSubtree()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto hidden = QSharedPointer<TevkGroup>::create();
    auto below = QSharedPointer<TevkNode>::create();
    auto shown = QSharedPointer<TevkNode>::create();
    root->addChild(hidden);
    hidden->addChild(below);
    root->addChild(shown);
    // A node is entered when its mask and the visitor's traversal mask share a bit. With the
    // visitor at 0x1, 0x2 & 0x1 = 0 skips this group, while 0x3 & 0x1 = 1 lets the other node
    // through.
    hidden->setNodeMask(0x2);
    shown->setNodeMask(0x3);

    PathRecorder visitor(TevkNodeVistor::TRAVERSE_ALL_CHILDREN);
    visitor.setTraversalMask(0x1);
    root->accept(visitor);
    // The node below the skipped group is missing although its own mask was left alone: the walk
    // has no other way to reach it. The root keeps its default mask, which passes in both walks.
    QCOMPARE(visitor.visited, (QList<TevkNode*>{root.data(), shown.data()}));

    PathRecorder second(TevkNodeVistor::TRAVERSE_ALL_CHILDREN);
    second.setTraversalMask(0x2);
    root->accept(second);
    // With 0x2 both masks match, 0x2 & 0x2 and 0x3 & 0x2, so the same unchanged tree is now
    // visited in full. The mask belongs to the walk, not just to the node.
    QCOMPARE(second.visited, (QList<TevkNode*>{root.data(), hidden.data(), below.data(), shown.data()}));
}

void TestNodeVisitor::meshIsNotOnNodePath()
{
    auto instance = QSharedPointer<TevkModelInstance>::create();
    auto mesh = QSharedPointer<TevkModelData>::create();
    instance->addChild(mesh);

    // A struct inherits publicly by default, which lets it be passed as a visitor. It takes the
    // interface for mesh data and leaves the instance to the defaults, which walk down to the
    // mesh.
    struct MeshPath : TevkNodeVistor, TevkVisits<TevkModelData>
    {
        TevkNodePath atMesh;
        int meshes = 0;
        void apply(TevkModelData&) override
        {
            ++meshes;
            // A copy, since the visitor empties its path again on the way back.
            atMesh = m_nodePath;
        }
    } visitor;
    instance->accept(visitor);
    QCOMPARE(visitor.meshes, 1);
    // The path ends at the instance. Code that wants the mesh gets it from the argument of apply
    // and must not take the last node of the path for it.
    QCOMPARE(visitor.atMesh, TevkNodePath{instance.data()});

    // A mask of 0 shares no bit with any traversal mask. The counter stays at 1, so the mesh obeys
    // the mask even though it is not put on the path.
    mesh->setNodeMask(0);
    instance->accept(visitor);
    QCOMPARE(visitor.meshes, 1);
}

void TestNodeVisitor::hiddenSupportDoesNotEnterChildren()
{
    auto support = QSharedPointer<TevkSupportBody>::create();
    auto mesh = QSharedPointer<TevkSupportData>::create();
    support->addChild(mesh);
    PathRecorder visitor(TevkNodeVistor::TRAVERSE_ALL_CHILDREN);
    support->accept(visitor);
    // The support and its mesh: proof that the child is reachable before the state changes.
    QCOMPARE(visitor.visited.size(), 2);

    support->setShowState(TevkSupportInstance::Hidden);
    PathRecorder hidden(TevkNodeVistor::TRAVERSE_ALL_CHILDREN);
    support->accept(hidden);
    // The support itself is still visited and just its children are left out. This differs from a
    // node mask, which skips the node as well.
    QCOMPARE(hidden.visited, QList<TevkNode*>{support.data()});
}

void TestNodeVisitor::visitorWithoutTheInterfaceSeesTheBaseClass()
{
    BodyOnly visitor;
    // The nodes are temporaries that live for one statement. The body comes first and last, so one
    // visitor is seen to dispatch correctly again after other classes went through it.
    for (const char* name : {"TevkSupportBody", "TevkSupportHead", "TevkModelInstance", "TevkSupportBody"})
        makeNode(name)->accept(visitor);
    // The visitor lacks the interfaces for the head and the model instance, so both fall back to
    // the nearest base class it knows, the transform. The body is caught by its own override and
    // does not fall through as well.
    QCOMPARE(visitor.seen, (QStringList{"body", "transform", "transform", "body"}));
    QVERIFY(visitor.getNodePath().empty());
}

TEVK_TEST_MAIN(TestNodeVisitor)
#include "tst_node_visitor.moc"
