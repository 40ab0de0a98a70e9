// The record stages of automatic generation without a model in the way: the upper part of each
// support, merging into trees, feet or ends on the model, bracing. What the model would answer
// to the look-down test is given by the test where a row needs it.
#include "DelaunayTriangle.h"
#include "TevkCreateSupportStrategy.h"
#include "TevkCreateSupports.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Record = TevkSupportTreeData;
// NaN serves as the wildcard because no expected coordinate can be confused with it, as could
// happen with 0 or a large number. It has to be found with isnan, since NaN compares unequal even
// to itself.
constexpr float kAny = std::numeric_limits<float>::quiet_NaN();

// An expected record: its type and ends; a NaN coordinate matches anything.
struct Seg
{
    int type;
    QVector3D start;
    QVector3D end;
    // A count of 0 turns the entry into a ban: with open ends it states that no record of this
    // type may exist.
    int times = 1; // how many records must match
};

// The scripted answer to the look-down test. Left at its defaults it reports nothing beneath, so
// the support goes down to the plate. The point and normal are passed on only when hit is set.
struct Below
{
    bool hit = false;
    QVector3D point;
    QVector3D normal;
};

// Compares each axis on its own with a tolerance of 0.002, so the rounded figures in the tables
// match: 16.536 stands for 20 - 2√3 = 16.5359. Only the first argument is checked for wildcards,
// so the expected value has to come first.
bool near(const QVector3D& expected, const QVector3D& actual)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isnan(expected[i]) && std::fabs(expected[i] - actual[i]) > 2e-3f)
            return false;
    return true;
}

// The settings live in one shared instance, so a value changed by one test would reach the next.
// The expected figures in this file are worked out from these numbers, and changing one here means
// recalculating them.
void defaults()
{
    TevkSupportParam* p = TevkSupportParam::Instance();
    p->setSupportTouchPointRadius(0.3f, false);
    // With this head length the joint lies 1.8 below a touch point on a flat face: 10 becomes 8.2.
    p->setSupportHeadLength(1.8f, false);
    p->setSupportBodyRadius(1.0f, false);
    p->setCurrentTouchHeadRate(0.5f, false);
    p->setSupportShape(TevkSupportParam::Plus);
    // Limits given in spacings follow from this value; three spacings are 14.4.
    p->setSupportPointSpace(4.8f, false);
    p->setFootHeight(1.0f, false);
    p->setTiltAngle(0.0f, false);
    p->setBaseStyle(TevkSupportParam::Linear);
    p->setInternalSupport(true);
    p->setSupportStyle(TevkSupportParam::Single, false);
    p->setHasConn(false);
}

// Stands in for a body from the upper stage, so that merging and feet can be tested without touch
// points. Only the start is set, as finding the lower end is the work of the later stages.
QSharedPointer<Record> openBody(const QVector3D& top)
{
    auto body = QSharedPointer<Record>::create();
    body->type = Record::Body;
    body->startPoint = top;
    body->upRadius = body->downRadius = 1.0f;
    return body;
}

QSharedPointer<TouchPoint> touch(const QVector3D& at, const QVector3D& normal)
{
    auto t = QSharedPointer<TouchPoint>::create();
    t->touchPoint = at;
    t->normal = normal;
    return t;
}

} // namespace

// Qt Test carries column values in QVariant, so both types must be known to the meta-type system.
// The macro has to stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Seg)
Q_DECLARE_METATYPE(Below)

class TestSupportRecords : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so rows may
    // change the shared settings freely.
    void init() { defaults(); }
    void stages_data();
    void stages();
    void upperChainFields();
    void collisionTestRunsAtTheLowestPoint();
    void removingAnOpenTrunkRemovesBothBranches();
    void bracingSkipsThinAngles();
    void coneMeetingPoint();
    void spacingIsKeptUsable_data();
    void spacingIsKeptUsable();
    void upwardDirectionFilter();
};

void TestSupportRecords::stages_data()
{
    QTest::addColumn<QString>("stages");             // tree, merge, feet, brace, in this order
    QTest::addColumn<QVector<QVector4D>>("touches"); // touch point xyz, w: normal (0,0,w) or sideways when 0
    QTest::addColumn<QVector<QVector3D>>("bodies");  // open bodies starting there
    QTest::addColumn<float>("tilt");
    QTest::addColumn<bool>("internal");
    QTest::addColumn<Below>("below");
    QTest::addColumn<QVector<Seg>>("expected");
    QTest::addColumn<int>("recordCount");

    const QVector3D any(kAny, kAny, kAny);
    // Follows one support from top to bottom: the touch point at 10, the head down to 8.2, the
    // joint there, the body down to just above the foot height of 1, and the foot to the plate.
    QTest::newRow("touch point under a flat face")
        << "tree,feet" << QVector<QVector4D>{{0, 0, 10, -1}} << QVector<QVector3D>{} << 0.0f << true << Below{}
        << QVector<Seg>{{Record::TopTouch, {0, 0, 10}, any},
                        {Record::TopHead, {0, 0, 10}, {0, 0, 8.2f}},
                        {Record::TopJoint, {0, 0, 8.2f}, any},
                        {Record::Body, {0, 0, 8.2f}, {0, 0, 1.001f}},
                        {Record::Foot, {0, 0, 1.002f}, {0, 0, 0}}}
        << 5;
    // The joint would be at 2.5 - 1.8 = 0.7, lower than the foot height of 1. The support is
    // refused as a whole, leaving no touch point or head behind.
    QTest::newRow("joint 0.7 above the plate") << "tree" << QVector<QVector4D>{{0, 0, 2.5f, -1}} << QVector<QVector3D>{}
                                               << 0.0f << true << Below{} << QVector<Seg>{} << 0;
    // Here the joint is at 3.0 - 1.8 = 1.2 and the support is kept. Four records, because the foot
    // stage does not run.
    QTest::newRow("joint 1.2 above the plate")
        << "tree" << QVector<QVector4D>{{0, 0, 3.0f, -1}} << QVector<QVector3D>{} << 0.0f << true << Below{}
        << QVector<Seg>{{Record::Body, {0, 0, 1.2f}, any}} << 4;
    QTest::newRow("surface facing sideways") << "tree" << QVector<QVector4D>{{0, 0, 10, 0}} << QVector<QVector3D>{}
                                             << 0.0f << true << Below{} << QVector<Seg>{} << 0;
    QTest::newRow("surface facing up") << "tree" << QVector<QVector4D>{{0, 0, 10, 1}} << QVector<QVector3D>{} << 0.0f
                                       << true << Below{} << QVector<Seg>{} << 0;

    // Branches lean 30 degrees from the vertical. Half the distance is 2, so they meet 2√3 = 3.464
    // lower, at 16.536. Each branch runs on 0.3 along its line, to 0.15 past the middle and 0.26
    // below it, and so overlaps the trunk.
    QTest::newRow("two free bodies meet")
        << "merge" << QVector<QVector4D>{} << QVector<QVector3D>{{0, 0, 20}, {4, 0, 20}} << 0.0f << true << Below{}
        << QVector<Seg>{{Record::Body, {0, 0, 20}, {2.15f, 0, 16.276f}},
                        {Record::Body, {4, 0, 20}, {1.85f, 0, 16.276f}},
                        {Record::Body, {2, 0, 16.536f}, {2, 0, 0}}}
        << 3;
    // Distance alone keeps these apart. At 30 degrees they would meet at about 30 - 5.52 · √3 =
    // 20.4, which is high enough for a trunk.
    QTest::newRow("bodies 11.04 apart stay apart")
        << "merge" << QVector<QVector4D>{} << QVector<QVector3D>{{0, 0, 30}, {11.04f, 0, 30}} << 0.0f << true << Below{}
        << QVector<Seg>{} << 2;
    // The meeting point would be at 5 - 3.464 = 1.536, under the limit of 3 for a foot height of
    // 1, so both bodies stay as they were.
    QTest::newRow("meeting point below three foot heights")
        << "merge" << QVector<QVector4D>{} << QVector<QVector3D>{{0, 0, 5}, {4, 0, 5}} << 0.0f << true << Below{}
        << QVector<Seg>{} << 2;
    // One body starts at only 4.9, yet the merge goes ahead since the meeting point at 3.2953 is
    // still above 3. Its x is left open and only the height is checked.
    QTest::newRow("a low body is taken as partner")
        << "merge" << QVector<QVector4D>{} << QVector<QVector3D>{{1, 0, 9}, {0, 0, 4.9f}} << 0.0f << true << Below{}
        << QVector<Seg>{{Record::Body, {kAny, 0, 3.2953f}, {kAny, 0, 0}}} << 3;
    // Bodies that share a top have no horizontal distance between them and so no direction to lean
    // in. They must come through unmerged.
    QTest::newRow("two bodies from one point")
        << "merge" << QVector<QVector4D>{} << QVector<QVector3D>{{0, 0, 20}, {0, 0, 20}} << 0.0f << true << Below{}
        << QVector<Seg>{} << 2;

    QTest::newRow("foot under a body") << "feet" << QVector<QVector4D>{} << QVector<QVector3D>{{5, 5, 20}} << 0.0f
                                       << true << Below{}
                                       << QVector<Seg>{{Record::Body, {5, 5, 20}, {5, 5, 1.001f}},
                                                       {Record::Foot, {5, 5, 1.002f}, {5, 5, 0}}}
                                       << 2;
    // No model: the lean goes away from the origin; tan 10 degrees x 20 = 3.527.
    QTest::newRow("tilted foot") << "feet" << QVector<QVector4D>{} << QVector<QVector3D>{{5, 0, 20}} << 10.0f << true
                                 << Below{}
                                 << QVector<Seg>{{Record::Body, {5, 0, 20}, {8.5265f, 0, 1.001f}},
                                                 {Record::Foot, {8.5265f, 0, 1.002f}, {8.5265f, 0, 0}}}
                                 << 2;
    // The support stands on the model: the lower head rises 1.8 from the face at 5, so the body
    // ends at 6.8. Four records and no foot, as nothing reaches the plate.
    QTest::newRow("face below facing up") << "feet" << QVector<QVector4D>{} << QVector<QVector3D>{{1, 1, 20}} << 0.0f
                                          << true << Below{true, {1, 1, 5}, {0, 0, 1}}
                                          << QVector<Seg>{{Record::Body, {1, 1, 20}, {1, 1, 6.8f}},
                                                          {Record::BottomJoint, {1, 1, 6.8f}, any},
                                                          {Record::BottomHead, {1, 1, 5}, {1, 1, 6.8f}},
                                                          {Record::BottomTouch, {1, 1, 5}, any}}
                                          << 4;
    // With internal supports off, a body that would land on the model is removed from the list,
    // not left without an end.
    QTest::newRow("face below, internal supports off")
        << "feet" << QVector<QVector4D>{} << QVector<QVector3D>{{1, 1, 20}} << 0.0f << false
        << Below{true, {1, 1, 5}, {0, 0, 1}} << QVector<Seg>{} << 0;
    QTest::newRow("face below facing down") << "feet" << QVector<QVector4D>{} << QVector<QVector3D>{{1, 1, 20}} << 0.0f
                                            << true << Below{true, {1, 1, 5}, {0, 0, -1}} << QVector<Seg>{} << 0;
    // The hit at 0.3 equals the touch radius and counts as the plate, so an ordinary foot is made
    // in place of a lower head.
    QTest::newRow("face no higher than the touch radius")
        << "feet" << QVector<QVector4D>{} << QVector<QVector3D>{{1, 1, 20}} << 0.0f << true
        << Below{true, {1, 1, 0.3f}, {0, 0, 1}} << QVector<Seg>{{Record::Foot, {1, 1, 1.002f}, {1, 1, 0}}} << 2;

    // Three bodies, tops pairwise 4 apart: each pair gets the same three rods, 45 degrees each.
    const QVector<QVector3D> three{{0, 0, 30}, {4, 0, 30}, {2, 3.4641016f, 30}};
    // At 45 degrees a rod climbs as far as the bodies are apart, here 4, and the next starts 4
    // higher. A fourth rod would end at 30.101, above the tops at 30. Three pairs with three rods,
    // plus three bodies and three feet, make 15 records.
    QTest::newRow("three bodies braced")
        << "feet,brace" << QVector<QVector4D>{} << three << 0.0f << true << Below{}
        << QVector<Seg>{{Record::Connection, {kAny, kAny, 2.101f}, {kAny, kAny, 6.101f}, 3},
                        {Record::Connection, {kAny, kAny, 10.101f}, {kAny, kAny, 14.101f}, 3},
                        {Record::Connection, {kAny, kAny, 18.101f}, {kAny, kAny, 22.101f}, 3},
                        {Record::Connection, any, any, 9}}
        << 15;
    // Bracing works on triangles between the tops, and two supports form none. The four records
    // are two bodies and two feet.
    QTest::newRow("two supports alone") << "feet,brace" << QVector<QVector4D>{} << three.mid(0, 2) << 0.0f << true
                                        << Below{} << QVector<Seg>{{Record::Connection, any, any, 0}} << 4;
    // All three sides are about 15, just over three spacings of 4.8, which is 14.4.
    QTest::newRow("tops farther apart than three spacings")
        << "feet,brace" << QVector<QVector4D>{} << QVector<QVector3D>{{0, 0, 30}, {15, 0, 30}, {7.5f, 13, 30}} << 0.0f
        << true << Below{} << QVector<Seg>{{Record::Connection, any, any, 0}} << 6;
    // The tops are close enough to brace, but each body is only 6 - 1.001 = 4.999 long.
    QTest::newRow("bodies shorter than 6 mm")
        << "feet,brace" << QVector<QVector4D>{} << QVector<QVector3D>{{0, 0, 6}, {4, 0, 6}, {2, 3.46f, 6}} << 0.0f
        << true << Below{} << QVector<Seg>{{Record::Connection, any, any, 0}} << 6;
}

// Runs the stages named in the row on a strategy without a model, then looks for each expected
// record. A record is found by type and ends, not by its place in the list, so a stage may reorder
// its output.
void TestSupportRecords::stages()
{
    QFETCH(QString, stages);
    QFETCH(QVector<QVector4D>, touches);
    QFETCH(QVector<QVector3D>, bodies);
    QFETCH(float, tilt);
    QFETCH(bool, internal);
    QFETCH(Below, below);
    QFETCH(QVector<Seg>, expected);
    QFETCH(int, recordCount);
    TevkSupportParam::Instance()->setTiltAngle(tilt, false);
    TevkSupportParam::Instance()->setInternalSupport(internal);

    TevkCreateSupportStrategy strategy;
    // Answers each look-down query with the row's values, whatever ray is asked for. It captures
    // the row by reference, which holds because the strategy does not outlive this function.
    strategy.setIntersectTest(
        [&](const QVector3D&, const QVector3D&, float, bool& invalid, bool& hit, QVector3D& point, QVector3D& normal) {
            invalid = false;
            hit = below.hit;
            if (hit) {
                point = below.point;
                normal = below.normal;
            }
        });
    // A w of 0 cannot be used as a normal, since (0,0,0) has no direction, so it stands for a face
    // looking along x.
    for (const QVector4D& t : touches)
        strategy.touchPointList().append(
            touch(t.toVector3D(), t.w() == 0.0f ? QVector3D(1, 0, 0) : QVector3D(0, 0, t.w())));
    QList<QSharedPointer<Record>> records;
    for (const QVector3D& top : bodies)
        records.append(openBody(top));
    strategy.setTreeDataList(records);

    // The stages run in the fixed order below, however the row lists them: each works on the
    // records that the one before it left. Names are matched whole, so a blank after a comma would
    // silently skip a stage.
    const QStringList run = stages.split(',');
    if (run.contains("tree"))
        strategy.generateSupportTreeDatas();
    if (run.contains("merge"))
        strategy.makeTree();
    if (run.contains("feet"))
        strategy.generateSupportFootTreeData();
    if (run.contains("brace"))
        strategy.generateSupportConnectionTreeData();

    const QList<QSharedPointer<Record>>& out = strategy.treeData();
    // Entries are counted independently, so one record can satisfy both an exact entry and a
    // wildcard entry.
    for (const Seg& seg : expected) {
        int matches = 0;
        for (const auto& r : out)
            if (r->type == seg.type && near(seg.start, r->startPoint) && near(seg.end, r->endPoint))
                ++matches;
        QVERIFY2(matches == seg.times, qPrintable(QString("type %1 from (%2, %3, %4): %5 matches")
                                                      .arg(seg.type)
                                                      .arg(seg.start.x())
                                                      .arg(seg.start.y())
                                                      .arg(seg.start.z())
                                                      .arg(matches)));
    }
    // Catches records that no entry mentions, and is the main check in rows whose list of entries
    // is empty.
    QCOMPARE(out.size(), recordCount);
}

// Checks the fields that the table leaves out: radii, shape, direction and links. The four records
// are read by index, so their order from touch point to body is part of what is tested.
void TestSupportRecords::upperChainFields()
{
    TevkCreateSupportStrategy strategy;
    strategy.touchPointList().append(touch({0, 0, 10}, {0, 0, -1}));
    strategy.generateSupportTreeDatas();
    const auto& out = strategy.treeData();
    QCOMPARE(out.size(), 4);
    const auto& t = out.at(0);
    const auto& h = out.at(1);
    const auto& j = out.at(2);
    const auto& b = out.at(3);
    QCOMPARE(t->type, int(Record::TopTouch));
    QCOMPARE(t->upRadius, 0.3f);
    // The direction is the reverse of the surface normal: (0,0,-1) gives (0,0,1).
    QCOMPARE(t->direction, QVector3D(0, 0, 1));
    // The head starts at half the touch radius, 0.3 · 0.5 = 0.15, and widens to the body radius of
    // 1.
    QCOMPARE(h->upRadius, 0.15f);
    QCOMPARE(h->downRadius, 1.0f);
    QVERIFY(qFuzzyCompare(h->length, 1.8f));
    QCOMPARE(j->upRadius, 1.0f);
    QCOMPARE(b->upRadius, 1.0f);
    QCOMPARE(b->shape, int(TevkSupportParam::Plus));
    // Linked top to bottom; each record owns the one above it.
    QCOMPARE(t->getNext(), h);
    QCOMPARE(h->getNext(), j);
    QCOMPARE(j->getNext(), b);
    // The links upward make it possible to walk from a body back to its touch point, as is needed
    // when a support is removed from below.
    QCOMPARE(b->previous, QVector<QSharedPointer<Record>>{j});
    QCOMPARE(j->previous, QVector<QSharedPointer<Record>>{h});
    QCOMPARE(h->previous, QVector<QSharedPointer<Record>>{t});

    // Head length not above 1.99 touch radii is too short for a support.
    TevkSupportParam::Instance()->setSupportTouchPointRadius(0.5f, false);
    // The limit is 1.99 · 0.5 = 0.995, so 0.9 yields nothing and 1.0 yields the full chain of
    // four. A fresh strategy for each length keeps the records apart.
    for (float length : {0.9f, 1.0f}) {
        TevkSupportParam::Instance()->setSupportHeadLength(length, false);
        TevkCreateSupportStrategy s;
        s.touchPointList().append(touch({0, 0, 10}, {0, 0, -1}));
        s.generateSupportTreeDatas();
        QCOMPARE(s.treeData().size(), length > 0.95f ? 4 : 0);
    }
}

void TestSupportRecords::collisionTestRunsAtTheLowestPoint()
{
    // A head that would run through the model at the model's very bottom is refused like any other.
    TevkModelInstance* none = nullptr;
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(none);
    int tests = 0;
    // Receives the ends of the head, from the touch point at 10 to the joint at 8.2, so the
    // collision is tested before any record is stored.
    strategy.setConflictTest([&](const QVector3D& start, const QVector3D& end, float width) {
        ++tests;
        // QCOMPARE returns without a value when it fails, which a lambda returning bool does not
        // allow. The inner lambda returns void and takes that return; the failure is still
        // recorded.
        [&] {
            QCOMPARE(start, QVector3D(0, 0, 10));
            QCOMPARE(end, QVector3D(0, 0, 8.2f));
            QCOMPARE(width, 1.8f);
        }();
        // Reports a collision, which must refuse the support.
        return true;
    });
    strategy.touchPointList().append(touch({0, 0, 10}, {0, 0, -1}));
    strategy.generateSupportTreeDatas();
    // Without this count, an empty result could also come from a support refused before the
    // collision test was reached.
    QCOMPARE(tests, 1);
    QVERIFY(strategy.treeData().isEmpty());
}

void TestSupportRecords::removingAnOpenTrunkRemovesBothBranches()
{
    // Two supports merged into a trunk that then finds no place to stand: all of it goes.
    TevkCreateSupportStrategy strategy;
    // The joints are at 20.2 and 4 apart, so the branches meet at about 16.74, well above the
    // height limit, and do merge.
    strategy.touchPointList() << touch({0, 0, 22}, {0, 0, -1}) << touch({4, 0, 22}, {0, 0, -1});
    strategy.generateSupportTreeDatas();
    strategy.makeTree();
    // Two chains of four records and the shared trunk.
    QCOMPARE(strategy.treeData().size(), 9);
    // Marks each look-down query as invalid, so the trunk finds neither the plate nor the model to
    // stand on.
    strategy.setIntersectTest(
        [](const QVector3D&, const QVector3D&, float, bool& invalid, bool& hit, QVector3D&, QVector3D&) {
            invalid = true;
            hit = false;
        });
    strategy.generateSupportFootTreeData();
    // Removal has to follow the links from the trunk up through both branches. Stopping at the
    // trunk, or after the first branch, would leave heads and touch points with nothing under
    // them.
    QVERIFY(strategy.treeData().isEmpty());
}

void TestSupportRecords::bracingSkipsThinAngles()
{
    // A long thin triangle: its two long edges meet at about 11 degrees, so the longer of them
    // is not braced; the shorter one and the short base are.
    using Edge = TevkCreateSupportStrategy::BraceEdge;
    using Triangle = TevkCreateSupportStrategy::BraceTriangle;
    using V = TevkCreateSupportStrategy::BraceVertex;
    // The null last member is enough here because only the positions take part. The sides are ab =
    // 10, bc = 2.06 and ca = 10.69, and the angle at a is atan(2 / 10.5), about 10.8 degrees.
    const V a{0, 0, nullptr}, b{10, 0, nullptr}, c{10.5f, 2, nullptr};
    std::vector<Triangle> triangles{Triangle(a, b, c)};
    std::vector<Edge> edges{triangles[0].e1, triangles[0].e2, triangles[0].e3};
    // Filters the edge list in place. All three lengths lie between 2.0 and 14.4, so the thin
    // angle is the only reason left to drop an edge.
    TevkCreateSupportStrategy::filterConnectionEdges(2.0f, 14.4f, edges, triangles);
    QCOMPARE(int(edges.size()), 2);
    // An edge may be stored in either direction, so both are tried. Exact comparison works because
    // the coordinates are passed through unchanged and not calculated.
    auto has = [&](const V& p, const V& q) {
        return std::any_of(edges.begin(), edges.end(), [&](const Edge& e) {
            return (e.p1.x == p.x && e.p1.y == p.y && e.p2.x == q.x && e.p2.y == q.y) ||
                   (e.p1.x == q.x && e.p1.y == q.y && e.p2.x == p.x && e.p2.y == p.y);
        });
    };
    QVERIFY(has(a, b));
    QVERIFY(has(b, c));
    QVERIFY(!has(c, a));
}

void TestSupportRecords::coneMeetingPoint()
{
    // Both cones open at 30 degrees from the vertical, so equal apexes 4 apart meet in the middle,
    // 2√3 = 3.464 below them.
    const QVector3D m = TevkCreateSupportStrategy::InterSectionOfDoubleCone({0, 0, 20}, {4, 0, 20});
    QVERIFY(near({2, 0, 16.536f}, m));
    // Apexes at different heights: the meeting point lies nearer the lower one.
    const QVector3D n = TevkCreateSupportStrategy::InterSectionOfDoubleCone({0, 0, 20}, {4, 0, 16});
    // The second apex is the lower one, at x = 4 and z = 16. The point must lie on its side of the
    // middle and below both apexes.
    QVERIFY(n.x() > 2.0f && n.z() < 16.0f);
}

void TestSupportRecords::spacingIsKeptUsable_data()
{
    QTest::addColumn<float>("setting");
    QTest::addColumn<float>("used");
    QTest::newRow("default") << 4.8f << 4.8f;
    QTest::newRow("small") << 0.1f << 0.5f;
    QTest::newRow("zero") << 0.0f << 0.5f;
    QTest::newRow("negative") << -3.0f << 0.5f;
    // Comparisons with NaN are false, so a plain "less than 0.5" check would let it through; it
    // has to be dealt with on its own.
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0.5f;
    // Infinity is above any lower limit, yet it must fall back to 0.5 as well.
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0.5f;
}

void TestSupportRecords::spacingIsKeptUsable()
{
    QFETCH(float, setting);
    QFETCH(float, used);
    TevkSupportParam::Instance()->setSupportPointSpace(setting, false);
    // Reads the spacing through the strategy, which is the figure the stages work with, and not
    // back from the settings.
    QCOMPARE(TevkCreateSupportStrategy::supportSpacing(), used);
}

void TestSupportRecords::upwardDirectionFilter()
{
    // A short vector is enough: the sign of z decides, and the input need not have unit length. A
    // horizontal direction does not count as upward.
    QVERIFY(TevkCreateSupportStrategy::filter_UpDirection_Support({0, 0, 0.1f}));
    QVERIFY(!TevkCreateSupportStrategy::filter_UpDirection_Support({1, 0, 0}));
    QVERIFY(!TevkCreateSupportStrategy::filter_UpDirection_Support({0, 0, -1}));
}

TEVK_TEST_MAIN(TestSupportRecords)
#include "tst_support_records.moc"
