// Turning the selected heads with the arrow keys: each press turns every selected top head 5
// degrees about its touch point, the joint and the body follow, the turned body's braces go, the
// scene counts as changed and no undo step is recorded.
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkSupportBody.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "helper_supports.h"

#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace {

using Record = TevkSupportTreeData;
using Node = QSharedPointer<TevkSupportInstance>;
using Nodes = QList<Node>;

constexpr float kTol = 1e-4f;

struct CountingDraw : TevkModelInstanceManager::RequestDrawCallBack
{
    int count = 0;
    void requestDraw() override { ++count; }
};

QVector3D lean(float degrees, const QVector3D& towards)
{
    const float r = degrees * float(M_PI) / 180.0f;
    return std::sin(r) * towards + std::cos(r) * QVector3D(0, 0, 1);
}

bool near(const QVector3D& a, const QVector3D& b, float tol = kTol)
{
    return (a - b).length() <= tol;
}

// Puts a chain's head at the given direction, with the joint and the body's upper end at its new
// end, as a support leaning that way would have been generated.
void pointHead(TestChain& c, const QVector3D& direction)
{
    c.head->direction = direction.normalized();
    c.head->endPoint = c.head->startPoint - c.head->length * c.head->direction;
    c.joint->startPoint = c.joint->endPoint = c.head->endPoint;
    c.body->startPoint = c.head->endPoint;
}

// The manager as the workspace wires it, with two models: on the first a plain support, three
// supports braced x to y and y to z, and a support standing on the model (its lower head an
// internal one); on the second one plain support.
struct Turning
{
    Turning()
    {
        stack.setUndoLimit(8);
        supports.setPSupportContainerNode(container);
        supports.setUndoRedoStack(&stack);
        supports.setRequestDrawCallBack(&draw);
        TevkSupportParam::Instance()->setShowAllSupport(true);
        plain = makeChain(first.data(), {0, 0, 10});
        x = makeChain(first.data(), {20, 0, 10});
        y = makeChain(first.data(), {26, 0, 10});
        z = makeChain(first.data(), {32, 0, 10});
        braceNode = brace(x, y, first.data());
        keptBrace = brace(y, z, first.data());
        onModel = makeChain(first.data(), {40, 0, 10});
        // Its foot becomes an internal head standing on the model below.
        onModel.foot->type = Record::BottomHead;
        other = makeChain(second.data(), {0, 30, 10});
        Nodes firstNodes;
        firstNodes << plain.nodes << x.nodes << y.nodes << z.nodes << braceNode << keptBrace << onModel.nodes;
        add(first.data(), firstNodes);
        add(second.data(), other.nodes);
        stack.clear();
    }
    void add(TevkModelInstance* model, const Nodes& nodes)
    {
        auto group = spTevkGroup::create();
        for (const Node& n : nodes)
            group->addChild(n);
        supports.onAddSupportsToInstance(model, group, spSupportInstanceList::create(nodes));
        supports.onGenerateSupportCommand();
        supports.onGenerateSupportFinish();
    }
    void select(const QMap<TevkModelInstance*, Nodes>& parts)
    {
        TevkSupportManager::SupportMap map;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            map.insert(it.key(), spSupportInstanceList::create(it.value()));
        supports.onInternalBoxSeleteSupport(map);
    }
    void press(TevkSupportManager::Direction d)
    {
        switch (d) {
        case TevkSupportManager::Up:
            supports.onHeadToUp();
            break;
        case TevkSupportManager::Down:
            supports.onHeadToDown();
            break;
        case TevkSupportManager::Left:
            supports.onHeadToLeft();
            break;
        case TevkSupportManager::Right:
            supports.onHeadToRigth();
            break;
        }
    }

    TevkUndoStack stack;
    CountingDraw draw;
    TevkSupportManager supports;
    QSharedPointer<TevkModelInstance> first = QSharedPointer<TevkModelInstance>::create();
    QSharedPointer<TevkModelInstance> second = QSharedPointer<TevkModelInstance>::create();
    spTevkGroup container = spTevkGroup::create();
    TestChain plain, x, y, z, onModel, other;
    Node braceNode, keptBrace;
};

// The head keeps its touch point and length; the joint sits at its end; the body runs from there
// to its old lower end; the nodes show the records.
void verifyChain(const TestChain& c, const QVector3D& touch, const QVector3D& bodyEnd)
{
    QVERIFY(near(c.head->startPoint, touch));
    QCOMPARE(c.head->length, 2.0f);
    QVERIFY(std::fabs(c.head->startPoint.distanceToPoint(c.head->endPoint) - 2.0f) < kTol);
    QVERIFY(near(c.head->direction, (c.head->startPoint - c.head->endPoint).normalized()));
    QVERIFY(near(c.joint->startPoint, c.head->endPoint));
    QVERIFY(near(c.body->startPoint, c.head->endPoint));
    QVERIFY(near(c.body->endPoint, bodyEnd));
    QVERIFY(std::fabs(c.body->length - c.body->startPoint.distanceToPoint(bodyEnd)) < kTol);
    QVERIFY(near(c.body->direction, (bodyEnd - c.body->startPoint).normalized()));
    const auto* head = dynamic_cast<TevkSupportHead*>(c.nodes[1].data());
    const auto* joint = dynamic_cast<TevkSupportJoint*>(c.nodes[2].data());
    const auto* body = dynamic_cast<TevkSupportBody*>(c.nodes[3].data());
    QVERIFY(head && joint && body);
    QVERIFY(near(head->getStartCenter(), c.head->startPoint));
    QVERIFY(near(head->getEndCenter(), c.head->endPoint));
    QVERIFY(near(joint->getCenter(), c.head->endPoint));
    QVERIFY(near(body->startPoint(), c.head->endPoint));
    QVERIFY(near(body->endPoint(), bodyEnd));
}

} // namespace

Q_DECLARE_METATYPE(TevkSupportManager::Direction)

class TestSupportHeadTurn : public QObject
{
    Q_OBJECT

private slots:
    void aVerticalHeadLeansFiveDegrees_data()
    {
        QTest::addColumn<TevkSupportManager::Direction>("key");
        QTest::addColumn<QVector3D>("towards");
        QTest::newRow("Up leans to +y") << TevkSupportManager::Up << QVector3D(0, 1, 0);
        QTest::newRow("Down leans to -y") << TevkSupportManager::Down << QVector3D(0, -1, 0);
        QTest::newRow("Left leans to +x") << TevkSupportManager::Left << QVector3D(1, 0, 0);
        QTest::newRow("Right leans to -x") << TevkSupportManager::Right << QVector3D(-1, 0, 0);
    }
    void aVerticalHeadLeansFiveDegrees()
    {
        QFETCH(TevkSupportManager::Direction, key);
        QFETCH(QVector3D, towards);
        Turning t;
        t.select({{t.first.data(), {t.plain.nodes[1]}}});
        t.press(key);
        QVERIFY2(near(t.plain.head->direction, lean(5, towards)),
                 qPrintable(QStringLiteral("direction (%1, %2, %3)")
                                .arg(double(t.plain.head->direction.x()))
                                .arg(double(t.plain.head->direction.y()))
                                .arg(double(t.plain.head->direction.z()))));
        verifyChain(t.plain, {0, 0, 10}, {0, 0, 1});
    }

    // Up reduces a lean by 5 degrees; under 5 it swings across the vertical and back.
    void upSwingsASmallLeanAcrossTheVertical()
    {
        Turning t;
        pointHead(t.plain, lean(3, {1, 0, 0}));
        t.select({{t.first.data(), {t.plain.nodes[1]}}});
        t.supports.onHeadToUp();
        QVERIFY(near(t.plain.head->direction, lean(2, {-1, 0, 0})));
        t.supports.onHeadToUp();
        QVERIFY(near(t.plain.head->direction, lean(3, {1, 0, 0})));
        verifyChain(t.plain, {0, 0, 10}, {0, 0, 1});
    }

    // Left and Right turn the lean towards the neighbouring axis (clockwise and counterclockwise
    // seen from above) and away from the vertical: the new direction lies 5 degrees nearer to
    // that axis, in the plane of the old direction and the axis.
    void leftAndRightTurnTowardsTheNeighbouringAxis_data()
    {
        QTest::addColumn<QVector3D>("horizontal");
        QTest::addColumn<QVector3D>("leftTowards");
        QTest::addColumn<QVector3D>("rightTowards");
        QTest::newRow("+x +y") << QVector3D(1, 1, 0) << QVector3D(1, 0, 0) << QVector3D(0, 1, 0);
        QTest::newRow("+x -y") << QVector3D(1, -1, 0) << QVector3D(0, -1, 0) << QVector3D(1, 0, 0);
        QTest::newRow("-x -y") << QVector3D(-1, -1, 0) << QVector3D(-1, 0, 0) << QVector3D(0, -1, 0);
        QTest::newRow("-x +y") << QVector3D(-1, 1, 0) << QVector3D(0, 1, 0) << QVector3D(-1, 0, 0);
        QTest::newRow("on +y") << QVector3D(0, 1, 0) << QVector3D(1, 0, 0) << QVector3D(-1, 0, 0);
        QTest::newRow("on -y") << QVector3D(0, -1, 0) << QVector3D(-1, 0, 0) << QVector3D(1, 0, 0);
        QTest::newRow("on +x") << QVector3D(1, 0, 0) << QVector3D(0, -1, 0) << QVector3D(0, 1, 0);
        QTest::newRow("on -x") << QVector3D(-1, 0, 0) << QVector3D(0, 1, 0) << QVector3D(0, -1, 0);
    }
    void leftAndRightTurnTowardsTheNeighbouringAxis()
    {
        QFETCH(QVector3D, horizontal);
        QFETCH(QVector3D, leftTowards);
        QFETCH(QVector3D, rightTowards);
        for (const bool left : {true, false}) {
            Turning t;
            const QVector3D start = lean(30, horizontal.normalized());
            pointHead(t.plain, start);
            t.select({{t.first.data(), {t.plain.nodes[1]}}});
            left ? t.supports.onHeadToLeft() : t.supports.onHeadToRigth();
            const QVector3D w = left ? leftTowards : rightTowards;
            const QVector3D now = t.plain.head->direction;
            const auto degrees = [](const QVector3D& a, const QVector3D& b) {
                return std::acos(std::max(-1.0f, std::min(1.0f, QVector3D::dotProduct(a, b)))) * 180.0f / float(M_PI);
            };
            QVERIFY2(std::fabs(degrees(now, w) - (degrees(start, w) - 5.0f)) < 1e-2f, left ? "Left" : "Right");
            QVERIFY2(std::fabs(degrees(start, now) - 5.0f) < 1e-2f, left ? "Left" : "Right");
            // In the plane of the old direction and the axis.
            QVERIFY(std::fabs(QVector3D::dotProduct(now, QVector3D::normal(start, w))) < 1e-4f);
            verifyChain(t.plain, {0, 0, 10}, {0, 0, 1});
        }
    }

    void anUnknownDirectionLeavesTheAxisAlone()
    {
        QVector3D axis(1, 2, 3);
        TevkSupportManager::getRotateAxis(TevkSupportManager::Direction(7), axis, {0, 0, 1});
        QCOMPARE(axis, QVector3D(1, 2, 3));
    }

    // No limit: Down leans a head further each press, past the horizontal, and the touch point
    // never moves.
    void downHasNoLimit()
    {
        Turning t;
        t.select({{t.first.data(), {t.plain.nodes[1]}}});
        for (int i = 0; i < 18; ++i)
            t.supports.onHeadToDown();
        QVERIFY(near(t.plain.head->direction, {0, -1, 0}, 1e-3f));
        for (int i = 0; i < 6; ++i)
            t.supports.onHeadToDown();
        QVERIFY(near(t.plain.head->direction, lean(120, {0, -1, 0}), 1e-3f));
        verifyChain(t.plain, {0, 0, 10}, {0, 0, 1});
    }

    // Every selected top head of every model turns once per press, also when the selection lists
    // it twice; internal heads, unselected heads and the other parts stay.
    void onlySelectedTopHeadsTurnOncePerPress()
    {
        Turning t;
        const QVector3D internalStart = t.onModel.foot->startPoint, internalEnd = t.onModel.foot->endPoint;
        t.select({{t.first.data(), {t.plain.nodes[1], t.plain.nodes[1], t.onModel.nodes[4], t.plain.nodes[0]}},
                  {t.second.data(), t.other.nodes}});
        t.supports.onHeadToLeft();
        QVERIFY(near(t.plain.head->direction, lean(5, {1, 0, 0})));
        QVERIFY(near(t.other.head->direction, lean(5, {1, 0, 0})));
        verifyChain(t.other, {0, 30, 10}, {0, 30, 1});
        QCOMPARE(t.onModel.foot->startPoint, internalStart);
        QCOMPARE(t.onModel.foot->endPoint, internalEnd);
        QCOMPARE(t.onModel.head->direction, QVector3D(0, 0, 1));
        QCOMPARE(t.x.head->direction, QVector3D(0, 0, 1));
    }

    // A press that turned something marks the scene changed (so the boxes refresh and the project
    // asks to be saved), repaints and records no step; one that turned nothing only repaints, and
    // nothing at all happens while the supports are hidden.
    void aTurnIsAChangeWithoutAnUndoStep_data()
    {
        QTest::addColumn<bool>("selectHead");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("draws");
        QTest::newRow("a head selected") << true << true << 1 << 1;
        QTest::newRow("no head selected") << false << true << 0 << 1;
        QTest::newRow("supports hidden") << true << false << 0 << 0;
    }
    void aTurnIsAChangeWithoutAnUndoStep()
    {
        QFETCH(bool, selectHead);
        QFETCH(bool, shown);
        QFETCH(int, changes);
        QFETCH(int, draws);
        Turning t;
        t.select({{t.first.data(), selectHead ? Nodes{t.plain.nodes[1]} : Nodes{t.plain.nodes[3]}}});
        t.stack.clear();
        t.draw.count = 0;
        TevkSupportParam::Instance()->setShowAllSupport(shown);
        QSignalSpy changed(&t.supports, &TevkSupportManager::sig_supportChanged);
        t.supports.onHeadToUp();
        TevkSupportParam::Instance()->setShowAllSupport(true);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(t.draw.count, draws);
        QCOMPARE(t.stack.count(), 0);
        QCOMPARE(t.plain.head->direction == QVector3D(0, 0, 1), !(selectHead && shown));
    }

    // The turned body's braces leave the scene, the selection and both bodies' links; the other
    // supports keep theirs.
    void theTurnedBodyLosesItsBraces()
    {
        Turning t;
        t.select({{t.first.data(), {t.x.nodes[1], t.braceNode}}});
        QWeakPointer<TevkSupportInstance> gone = t.braceNode;
        t.braceNode.reset();
        t.supports.onHeadToRigth();
        const Nodes scene = *t.supports.getSupportsByInstance(t.first.data());
        QVERIFY(t.x.body->connections.isEmpty());
        QCOMPARE(t.y.body->connections.size(), 1);
        QCOMPARE(t.y.body->connections.first(), t.keptBrace->treeRelation());
        QVERIFY(scene.contains(t.keptBrace));
        QVERIFY(!gone); // nothing holds the brace any more: not the scene, the group nor the selection
        verifyChain(t.x, {20, 0, 10}, {20, 0, 1});
    }

    void detachingARecordWithoutBracesChangesNothing()
    {
        Turning t;
        const int before = t.supports.getSupportsByInstance(t.first.data())->size();
        t.supports.onRemoveBodySupportConntions(t.plain.body);
        t.supports.onRemoveBodySupportConntions({});
        QCOMPARE(t.supports.getSupportsByInstance(t.first.data())->size(), before);
        QCOMPARE(t.y.body->connections.size(), 2);
    }

    // Detaching from either end takes the brace from both.
    void detachingFromEitherEndUnlinksBoth()
    {
        Turning t;
        t.supports.onRemoveBodySupportConntions(t.y.body);
        QVERIFY(t.x.body->connections.isEmpty());
        QVERIFY(t.y.body->connections.isEmpty());
        QVERIFY(t.z.body->connections.isEmpty());
        QVERIFY(!t.supports.getSupportsByInstance(t.first.data())->contains(t.braceNode));
        QVERIFY(t.braceNode->treeRelation()->connectedParts.isEmpty());
        QCOMPARE(t.braceNode->getNumParents(), 0u);
    }
};

TEVK_TEST_MAIN(TestSupportHeadTurn)
#include "tst_support_head_turn.moc"
