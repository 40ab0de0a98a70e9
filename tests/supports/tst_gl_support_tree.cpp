// The support manager builds supports from tree records (a click, drawing by hand), braces a new
// support to its nearest neighbour on the plate without cutting the model, and tells the slicer
// the rectangle of the bases. The bracing asks the off-screen segment test, hence OpenGL.
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkSupportFoot.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTestEnv.h"
#include "helper_supports.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtTest>

namespace {

using Record = TevkSupportTreeData;
using RecordVector = TevkSupportManager::RecordVector;

// Returned as a shared pointer: the tests hand model.data() on as a raw pointer, so they must hold
// this result for as long as the supports built on it are used.
QSharedPointer<TevkModelInstance> boxModel(const QVector3D& lo, const QVector3D& hi)
{
    return pickableInstance(boxMesh(lo, hi));
}

// The link between a brace and its two bodies is kept on both sides: the brace lists the bodies in
// connectedParts, and each body lists the brace in connections. The const_cast is there because
// connectedParts holds pointers to non-const records. A failed check returns from this helper
// only, so the caller's loop goes on to the next brace while the test is already marked as failed.
void verifyBrace(const QSharedPointer<Record>& brace, const Record* a, const Record* b, bool at45)
{
    QCOMPARE(brace->type, int(Record::Connection));
    QVERIFY(brace->connectedParts.contains(const_cast<Record*>(a)));
    QVERIFY(brace->connectedParts.contains(const_cast<Record*>(b)));
    QVERIFY(a->connections.contains(brace));
    QVERIFY(b->connections.contains(brace));
    // length is stored beside the two end points, so code that moves an end must update it too.
    QVERIFY(qFuzzyCompare(brace->length, brace->startPoint.distanceToPoint(brace->endPoint)));
    // Vertical bodies with feet at one height: rods not moved by the model rise at 45 degrees.
    if (!at45)
        return;
    // At 45 degrees the climb equals the horizontal distance. From (0, 0, 1.5) to (4, 0, 5.5) the
    // span is (4, 0, 4), and 4 - 4 = 0. The inner qAbs lets a rod run either way, up or down.
    const QVector3D span = brace->endPoint - brace->startPoint;
    QVERIFY(qAbs(qAbs(span.z()) - QVector2D(span.x(), span.y()).length()) < 1e-4f);
}

} // namespace

// Tests that need a manager make their own, so supports registered in one test are not seen by the
// next. What they do share is the OpenGL context, made current once for the whole run, and the
// TevkSupportParam singleton, whose settings outlive a test.
class TestGlSupportTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void chainRecordsToNodes();
    void littleRecordNumbered();
    void trayRect();
    void rebuildBases();
    void bracing_data();
    void bracing();
    void bracingEndsOnDegenerateBodies();
    void cutAndRestoreBracing();
    void rayHelper();
    void leaningFoot();

private:
    // Declared before the context, so it is destroyed after it.
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
};

// The surface has to exist before the context can be made current on it. If a check fails here,
// QtTest runs none of the test functions.
void TestGlSupportTree::initTestCase()
{
    m_surface.create();
    QVERIFY(m_context.create());
    QVERIFY(m_context.makeCurrent(&m_surface));
}

void TestGlSupportTree::cleanupTestCase()
{
    m_context.doneCurrent();
}

// Runs before each test function and each data row, so the singleton starts with the same head
// rate and visibility. The base style is not set here, which is why rebuildBases() saves it and
// puts it back.
void TestGlSupportTree::init()
{
    TevkSupportParam::Instance()->setCurrentTouchHeadRate(0.5f, false);
    TevkSupportParam::Instance()->setShowAllSupport(true);
}

// Runs the same five records through both overloads of generateSupportInstance(). List order,
// group child order and record order must agree, since the checks pair them by the same i.
void TestGlSupportTree::chainRecordsToNodes()
{
    TevkSupportManager manager;
    TevkModelInstance model;
    TestChain chain = makeChain(&model, {0, 0, 10});
    RecordVector records{chain.touch, chain.head, chain.joint, chain.body, chain.foot};
    for (const bool withInstance : {true, false}) {
        // The generator leaves visited set. Clearing it gives both rounds the same start and lets
        // the check on visited below prove something in the second round as well.
        for (auto& r : records)
            r->visited = false;
        auto group = spTevkGroup::create();
        // With a model the nodes carry that model and are numbered from 0 to 4; without one the
        // instance is null and the index stays -1.
        const spSupportInstanceList list = withInstance ? manager.generateSupportInstance(&model, group, records)
                                                        : manager.generateSupportInstance(group, records);
        QCOMPARE(list->size(), 5);
        QCOMPARE(int(group->getNumChildren()), 5);
        for (int i = 0; i < 5; ++i) {
            const auto& node = list->at(i);
            QCOMPARE(node->treeRelation(), records[i]);
            // In the second round the record must answer with that round's node, so the link set
            // in the first round has to be replaced.
            QCOMPARE(records[i]->getSupportInstance(), node);
            QVERIFY(records[i]->visited);
            QCOMPARE(group->getChild(unsigned(i)), node.staticCast<TevkNode>());
            QCOMPARE(node->instance(), withInstance ? &model : nullptr);
            QCOMPARE(node->index(), withInstance ? i : -1);
        }
    }
}

// One Little record becomes three nodes, while the Base record and the record with no type set
// become none, though they are marked visited too.
void TestGlSupportTree::littleRecordNumbered()
{
    TevkSupportManager manager;
    TevkModelInstance model;
    spTevkGroup group = spTevkGroup::create();
    spSupportInstanceList existing = spSupportInstanceList::create();
    // Twelve nodes already registered for the model push the numbering on: the new nodes must get
    // 12, 13 and 14 rather than start again at 0.
    for (int i = 0; i < 12; ++i)
        existing->append(QSharedPointer<TevkSupportInstance>::create());
    QVERIFY(manager.onAddSupportToTheInstance(&model, group, existing));

    auto little = QSharedPointer<Record>::create();
    little->type = Record::Little;
    little->startPoint = {0, 0, 8};
    little->endPoint = {0, 0, 5};
    little->downRadius = 0.25f;
    auto base = QSharedPointer<Record>::create();
    base->type = Record::Base;
    auto unset = QSharedPointer<Record>::create();
    RecordVector records{little, base, unset};
    const spSupportInstanceList made = manager.generateSupportInstance(&model, group, records);

    QCOMPARE(made->size(), 3);
    QCOMPARE(existing->size(), 12); // merged by the caller, not here
    QCOMPARE(made->at(0)->index(), 12);
    QCOMPARE(made->at(1)->index(), 13);
    QCOMPARE(made->at(2)->index(), 14);
    QVERIFY(base->visited && unset->visited && little->visited);
    // Marked visited but without a node: visited alone does not tell that a record was built.
    QVERIFY(!base->getSupportInstance());

    // Touch above and below the body, each with a record of its own linked to the body's.
    const QSharedPointer<Record> top = made->at(0)->treeRelation();
    const QSharedPointer<Record> bottom = made->at(2)->treeRelation();
    QCOMPARE(top->type, int(Record::TopTouch));
    QCOMPARE(made->at(1)->treeRelation(), little);
    QCOMPARE(bottom->type, int(Record::BottomTouch));
    // The three records form a chain that can be walked both ways: top, little, bottom by
    // getNext(), and back again by previous.
    QCOMPARE(top->getNext(), little);
    QCOMPARE(little->getNext(), bottom);
    QCOMPARE(little->previous, RecordVector{top});
    QCOMPARE(bottom->previous, RecordVector{little});
    QCOMPARE(top->startPoint, little->startPoint);
    QCOMPARE(bottom->startPoint, little->endPoint);
    // The radius of 0.25 set as downRadius on the little record is expected as upRadius on the
    // touch above it.
    QCOMPARE(top->upRadius, 0.25f);
    QCOMPARE(little->getSupportInstance(), made->at(1));
}

void TestGlSupportTree::trayRect()
{
    TevkSupportManager manager;
    const float foot = TevkSupportParam::Instance()->footHeight();
    QVector3D min, max;
    manager.getFullTrayRect(min, max);
    // With no base the rectangle comes back inside out, min at 9999 and max at -9999. A caller has
    // to check for min above max before using it as an area.
    QCOMPARE(min, QVector3D(9999, 9999, 0));
    QCOMPARE(max, QVector3D(-9999, -9999, foot));

    TevkModelInstance a, b;
    // Supports without a raft do not count, even when they are registered, so the rectangle stays
    // inside out.
    TestSupports noBase = makeSupports(&a, {{0, 0, 10}}, false);
    QVERIFY(manager.onAddSupportToTheInstance(&a, noBase.group, noBase.list));
    manager.getFullTrayRect(min, max);
    QCOMPARE(min, QVector3D(9999, 9999, 0));

    TestSupports withBase = makeSupports(&b, {{-3, 2, 10}, {10, 5, 10}, {4, -1, 10}}, true);
    QVERIFY(manager.onAddSupportToTheInstance(&b, withBase.group, withBase.list));
    manager.getFullTrayRect(min, max);
    // Taken per axis over the three supports: x is -3, 10 and 4, y is 2, 5 and -1, which gives
    // (-3, -1) to (10, 5). The corners lie on the support positions themselves, with no margin
    // added around them.
    QCOMPARE(min, QVector3D(-3, -1, 0));
    QCOMPARE(max, QVector3D(10, 5, foot));
}

// Three instances cover the cases: rafted has feet and a raft, plain has a foot but no raft, and
// onModel has a raft but no foot. generateAllSupportsBase() reads the style from the singleton, so
// the style is set before each call.
void TestGlSupportTree::rebuildBases()
{
    TevkSupportParam* param = TevkSupportParam::Instance();
    const TevkSupportParam::BaseStyle saved = param->baseStyle();
    TevkSupportManager manager;
    TevkModelInstance rafted, plain, onModel;
    // The instance is moved on purpose: the base points and the rectangle checked below come out
    // without this offset.
    rafted.setPosition({1, 2, 0});
    TestSupports a = makeSupports(&rafted, {{0, 0, 10}, {6, 0, 10}}, true);
    TestSupports b = makeSupports(&plain, {{20, 0, 10}}, false);
    TestSupports c = makeSupports(&onModel, {{40, 0, 10}}, true);
    // c's support stands on the model: no foot, only its old raft.
    c.group->removeChild(c.chains[0].nodes[4]);
    // Group and list are separate containers, so a node has to be taken out of both.
    c.list->removeOne(c.chains[0].nodes[4]);
    QVERIFY(manager.onAddSupportToTheInstance(&rafted, a.group, a.list));
    QVERIFY(manager.onAddSupportToTheInstance(&plain, b.group, b.list));
    QVERIFY(manager.onAddSupportToTheInstance(&onModel, c.group, c.list));
    auto footMesh = [](const QSharedPointer<TevkSupportInstance>& node) { return node->getChild(0); };
    // Kept to compare identity: the same pointer after the rebuild means that this foot's mesh was
    // left alone.
    const auto plainFootMesh = footMesh(b.chains[0].nodes[4]);

    // Point: rafts go, feet take their shaped mesh; an instance without a raft stays as it is.
    param->setBaseStyle(TevkSupportParam::Point);
    manager.generateAllSupportsBase();
    QVERIFY(!a.list->contains(a.baseNode));
    QVERIFY(!a.group->getChildren().contains(a.baseNode.staticCast<TevkNode>()));
    // Two supports of five nodes each; the raft was the eleventh.
    QCOMPARE(a.list->size(), 10);
    QVERIFY(footMesh(a.chains[0].nodes[4]));
    QCOMPARE(a.chains[0].foot->baseStyle, int(TevkSupportParam::Point));
    QCOMPARE(footMesh(b.chains[0].nodes[4]), plainFootMesh);
    QCOMPARE(b.list->size(), 5);

    // Full: one new raft under the feet that stand on the plate, none where no foot stands.
    param->setBaseStyle(TevkSupportParam::Full);
    manager.generateAllSupportsBase();
    for (const TestSupports* s : {&a, &b}) {
        // The new raft is appended, so it is the last entry and its index is the old size: 10 for
        // a, 5 for b. Unlike Point, Full also acts on b, which had no raft before.
        const auto base = s->list->last();
        QCOMPARE(base->treeRelation()->type, int(TevkSupportTreeData::Base));
        QCOMPARE(base->treeRelation()->baseStyle, int(TevkSupportParam::Full));
        QCOMPARE(base->treeRelation()->length, param->footHeight() + 0.001f);
        QCOMPARE(base->index(), s->list->size() - 1);
        QCOMPARE(base->treeRelation()->getSupportInstance(), base);
        QVERIFY(s->group->getChildren().contains(base.staticCast<TevkNode>()));
    }
    QCOMPARE(a.list->last()->treeRelation()->basePoints, (QVector<QVector3D>{{0, 0, 0}, {6, 0, 0}}));
    QCOMPARE(a.chains[1].foot->baseStyle, int(TevkSupportParam::Full));
    // The touch, head, joint and body are left: the foot was removed above, the old raft is gone
    // and no new one was made.
    QCOMPARE(c.list->size(), 4);
    QVERIFY(std::none_of(c.list->cbegin(), c.list->cend(), [](const QSharedPointer<TevkSupportInstance>& n) {
        return n->treeRelation()->type == TevkSupportTreeData::Base;
    }));
    QVector3D min, max;
    manager.getFullTrayRect(min, max);
    // The feet of a at x 0 and 6 and of b at 20 set the rectangle. The support at x 40 no longer
    // counts, as it has lost its raft.
    QCOMPARE(min, QVector3D(0, 0, 0));
    QCOMPARE(max, QVector3D(20, 0, param->footHeight()));
    param->setBaseStyle(saved);
}

void TestGlSupportTree::bracing_data()
{
    // The rows without an obstacle put the box at 100 to 110, so there is still a model to test
    // against, but far from the rods. In the blocked row the first rod would run from (0, 0, 1.5)
    // to (4, 0, 5.5); at x 2 it is at z 3.5, inside the block's 2.5 to 4.5. The next try starts at
    // 5.5 + 0.5 = 6.
    QTest::addColumn<QVector3D>("obstacleLo");
    QTest::addColumn<QVector3D>("obstacleHi");
    QTest::addColumn<QVector3D>("partnerTop");
    QTest::addColumn<QVector<QVector3D>>("starts"); // of the braces, in order

    // Bodies from z 18 down to 1, 4 apart: rods from 1.5 to 5.5, then from 9.5 to 13.5; the next
    // would end above the bodies.
    QTest::newRow("free") << QVector3D(100, 100, 0) << QVector3D(110, 110, 10) << QVector3D(0, 0, 20)
                          << QVector<QVector3D>{{0, 0, 1.5f}, {4, 0, 9.5f}};
    // A block between the bodies at the first rod's middle: the first rod is skipped and the
    // zig-zag goes on half a unit higher on the new support.
    QTest::newRow("model in the way") << QVector3D(1.5f, -1, 2.5f) << QVector3D(2.5f, 1, 4.5f) << QVector3D(0, 0, 20)
                                      << QVector<QVector3D>{{4, 0, 6}};
    // That rod from (4, 0, 6) to (0, 0, 10.5) passes the block's middle at 8.25, above it.
    QTest::newRow("no neighbour near enough")
        << QVector3D(100, 100, 0) << QVector3D(110, 110, 10) << QVector3D(-30, 0, 20) << QVector<QVector3D>{};
}

void TestGlSupportTree::bracing()
{
    QFETCH(QVector3D, obstacleLo);
    QFETCH(QVector3D, obstacleHi);
    QFETCH(QVector3D, partnerTop);
    QFETCH(QVector<QVector3D>, starts);

    TevkSupportManager manager;
    auto model = boxModel(obstacleLo, obstacleHi);
    TestSupports standing = makeSupports(model.data(), {partnerTop}, false);
    // Only the standing support is registered with the manager, which is how the bracing finds it.
    // The added one is passed in by its body record alone.
    QVERIFY(manager.onAddSupportToTheInstance(model.data(), standing.group, standing.list));
    // This stands 4 from a partner at the origin and 34 from the one at x -30, which is too far to
    // brace.
    TestChain added = makeChain(model.data(), {4, 0, 20});

    const RecordVector braces = manager.generateSupportsConn(model.data(), added.body);
    // Also guards the loop: on a mismatch the test returns before starts is indexed past its end.
    QCOMPARE(braces.size(), starts.size());
    for (int i = 0; i < braces.size(); ++i) {
        QVERIFY2(braces[i]->startPoint.distanceToPoint(starts[i]) < 1e-4f, qPrintable(QString::number(i)));
        verifyBrace(braces[i], standing.chains[0].body.data(), added.body.data(),
                    QTest::currentDataTag() == QByteArray("free"));
    }
}

// Calls the rod builder directly with bodies it cannot brace. Each call has to return without
// adding a rod; out is shared by the three calls, so one stray rod would show in the later checks
// too.
void TestGlSupportTree::bracingEndsOnDegenerateBodies()
{
    TevkSupportManager manager;
    auto model = boxModel({100, 100, 0}, {110, 110, 10});
    TestChain a = makeChain(model.data(), {0, 0, 20});
    TestChain b = makeChain(model.data(), {4, 0, 20});
    // Stands exactly where a does. A 45 degree rod climbs by the horizontal distance, which is 0
    // here, so stepping upwards would make no progress.
    TestChain over = makeChain(model.data(), {0, 0, 20});
    RecordVector out;

    // Same horizontal place: the rods would never climb.
    QVector3D p(0, 0, 2), q(0, 0, 3);
    manager.generateSupportConnection(model.data(), p, q, a.body.data(), over.body.data(), out);
    QVERIFY(out.isEmpty());
    // A body lying flat.
    b.body->direction = QVector3D(1, 0, 0);
    // The ends are now 4 apart, so the distance no longer stops the rods and only the direction of
    // b's body can.
    p = QVector3D(0, 0, 2), q = QVector3D(4, 0, 3);
    manager.generateSupportConnection(model.data(), p, q, a.body.data(), b.body.data(), out);
    QVERIFY(out.isEmpty());
    // A body pointing up.
    b.body->direction = QVector3D(0, 0, 1);
    manager.generateSupportConnection(model.data(), p, q, a.body.data(), b.body.data(), out);
    QVERIFY(out.isEmpty());
    // A refused rod must not leave a link behind on the body either.
    QVERIFY(a.body->connections.isEmpty());
}

void TestGlSupportTree::cutAndRestoreBracing()
{
    TevkSupportManager manager;
    TevkModelInstance model;
    TestSupports s = makeSupports(&model, {{0, 0, 10}, {5, 0, 10}, {10, 0, 10}}, false);
    const auto braceAB = brace(s.chains[0], s.chains[1], &model);
    const auto braceBC = brace(s.chains[1], s.chains[2], &model);
    for (const auto& b : {braceAB, braceBC}) {
        // As with other nodes, a brace has to be in both the group and the list. The list then
        // holds 3 * 5 + 2 = 17 nodes.
        s.group->addChild(b);
        s.list->append(b);
    }
    QVERIFY(manager.onAddSupportToTheInstance(&model, s.group, s.list));
    const auto bodyA = s.chains[0].body, bodyB = s.chains[1].body, bodyC = s.chains[2].body;
    const auto nodeB = s.chains[1].nodes[3];
    const auto nodeA = s.chains[0].nodes[3];
    // Captures by reference, so each call counts afresh. One comparison with start then covers the
    // scene, the list and the links on both sides.
    const auto before = [&] {
        return QVector<int>{int(s.group->getNumChildren()), s.list->size(),
                            bodyA->connections.size(),      bodyB->connections.size(),
                            bodyC->connections.size(),      braceAB->treeRelation()->connectedParts.size()};
    };
    const QVector<int> start = before();

    // Support B is dragged: its braces leave the scene; A keeps its node but loses the link.
    TevkSupportManager::ConnectionMap one, another;
    // The first map goes from the dragged body to its braces, the second from a neighbour to the
    // braces it shares with that body. C is left out on purpose, to show that only bodies named in
    // a map lose their links.
    one.insert(nodeB, spSupportInstanceList::create(QList<QSharedPointer<TevkSupportInstance>>{braceAB, braceBC}));
    another.insert(nodeA, spSupportInstanceList::create(QList<QSharedPointer<TevkSupportInstance>>{braceAB}));
    manager.deleteSupportConnectionWhenBeginDrag(one, another);
    // braceAB is in both maps but is one node, so two children leave and not three.
    QCOMPARE(int(s.group->getNumChildren()), start[0] - 2);
    QVERIFY(!s.list->contains(braceAB) && !s.list->contains(braceBC));
    QVERIFY(bodyB->connections.isEmpty());
    QVERIFY(bodyA->connections.isEmpty());
    QCOMPARE(bodyC->connections.size(), 1); // not in either map
    QVERIFY(braceAB->treeRelation()->connectedParts.isEmpty());

    // Takes the same maps as the cut. They name the braces and the bodies to link again, and their
    // shared pointers keep the braces alive while these are out of the scene.
    manager.recoverSupportConnectionWhenEndDrag(one, another);
    QCOMPARE(before(), start);
    QVERIFY(s.list->contains(braceAB) && s.list->contains(braceBC));
    QVERIFY(braceAB->treeRelation()->connectedParts.contains(bodyA.data()));
    QVERIFY(braceAB->treeRelation()->connectedParts.contains(bodyB.data()));
    // Restoring twice adds nothing twice.
    manager.recoverSupportConnectionWhenEndDrag(one, another);
    QCOMPARE(before(), start);
}

void TestGlSupportTree::rayHelper()
{
    auto model = boxModel({-5, -5, 0}, {5, 5, 10});
    // The flags start at the opposite of what the first call should give, so the checks pass only
    // if the call writes both.
    bool invalid = true, hit = false;
    QVector3D point(7, 7, 7), normal;
    // Looking straight down from z 30 at x 1, y 2, the ray meets the top face at z 10, whose
    // normal points up.
    TevkSupportManager::calcPositionByPtAndDire(model.data(), {1, 2, 30}, {0, 0, -1}, 2, 40, invalid, hit, point,
                                                normal, TevkFaceHitVisitor::ORTHOGRAPHIC);
    QVERIFY(hit && !invalid);
    QVERIFY(point.distanceToPoint(QVector3D(1, 2, 10)) < 1e-4f);
    QCOMPARE(normal, QVector3D(0, 0, 1));

    // From inside the point becomes the eye; a miss keeps the caller's point.
    TevkSupportManager::calcPositionByPtAndDire(model.data(), {1, 2, 5}, {0, 0, -1}, 2, 40, invalid, hit, point, normal,
                                                TevkFaceHitVisitor::ORTHOGRAPHIC);
    QVERIFY(invalid);
    QCOMPARE(point, QVector3D(1, 2, 5));
    // Set again because the call from inside wrote the eye into it.
    point = QVector3D(7, 7, 7);
    // x 20 lies outside the box's -5 to 5. A miss leaves both flags false, so invalid tells of a
    // start inside the model and not of a miss.
    TevkSupportManager::calcPositionByPtAndDire(model.data(), {20, 2, 30}, {0, 0, -1}, 2, 40, invalid, hit, point,
                                                normal, TevkFaceHitVisitor::ORTHOGRAPHIC);
    QVERIFY(!hit && !invalid);
    QCOMPARE(point, QVector3D(7, 7, 7));

    bool cuts = false;
    // The first segment crosses the box at half its height; the second runs at z 15, 5 above the
    // top. Before each call cuts holds the wrong answer, so an untouched flag would fail the
    // check.
    TevkSupportManager::calcIsInersectByTwoPts(model.data(), {-10, 0, 5}, {10, 0, 5}, 1, cuts,
                                               TevkFaceHitVisitor::ORTHOGRAPHIC);
    QVERIFY(cuts);
    cuts = true;
    TevkSupportManager::calcIsInersectByTwoPts(model.data(), {-10, 0, 15}, {10, 0, 15}, 1, cuts,
                                               TevkFaceHitVisitor::ORTHOGRAPHIC);
    QVERIFY(!cuts);
}

void TestGlSupportTree::leaningFoot()
{
    auto model = boxModel({-5, -5, 0}, {5, 5, 10});
    QVector3D foot;
    // The foot leans away from the model. From z 10 at 45 degrees it moves out by 10 * tan(45) =
    // 10, so x goes from 10 to 20 on the plate.
    TevkSupportManager::rotateSupport(model.data(), {10, 0, 10}, foot, 45);
    QVERIFY2(foot.distanceToPoint(QVector3D(20, 0, 0)) < 1e-3f,
             qPrintable(QString("%1 %2 %3").arg(foot.x()).arg(foot.y()).arg(foot.z())));
    // The same on the -y side: 10 * tan(30) is about 5.77, so y ends near -15.77.
    TevkSupportManager::rotateSupport(model.data(), {0, -10, 10}, foot, 30);
    QVERIFY(foot.distanceToPoint(QVector3D(0, -10 - 10 * std::tan(qDegreesToRadians(30.0f)), 0)) < 1e-3f);
    // Lying flat it never reaches the plate: the foot keeps its value.
    foot = QVector3D(1, 2, 3);
    // The foot is not written in this case, so a caller has to give it a usable value beforehand.
    TevkSupportManager::rotateSupport(model.data(), {10, 0, 10}, foot, 90);
    QCOMPARE(foot, QVector3D(1, 2, 3));
}

TEVK_TEST_MAIN(TestGlSupportTree)
#include "tst_gl_support_tree.moc"
