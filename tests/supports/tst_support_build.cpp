// Building support nodes from records: the last step of generation and the whole of rebuilding
// the supports stored in a project, which runs without any OpenGL context.
#include "TevkCreateSupportStrategy.h"
#include "TevkCreateSupports.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkSupportBase.h"
#include "TevkSupportInstance.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"

#include <QtTest>

namespace {

using Record = TevkSupportTreeData;
using RecordList = QList<QSharedPointer<Record>>;

// Builds the real nodes and remembers what the base and the touch points were asked for.
class SpyFactory : public TevkGeneralSupportFactory1
{
public:
    QSharedPointer<TevkTouchSupportInstance> createSupportTouchPointInstance(QVector3D center, float radius) override
    {
        // Radii are kept in call order, so a test can check how many nodes were asked for as well
        // as their sizes.
        touchRadii.append(radius);
        return TevkGeneralSupportFactory1::createSupportTouchPointInstance(center, radius);
    }
    QSharedPointer<TevkSupportBody> createSupportBodyInstance(TevkSupportParam::SupportShape shape,
                                                              QVector3D startPoint, QVector3D endPoint,
                                                              float radius) override
    {
        bodyRadii.append(radius);
        return TevkGeneralSupportFactory1::createSupportBodyInstance(shape, startPoint, endPoint, radius);
    }
    QSharedPointer<TevkSupportBase> createSupportBaseInstance(QVector<QVector3D> points, QVector3D center,
                                                              TevkSupportParam::BaseStyle style, float thickness,
                                                              float radius) override
    {
        // The count grows with each call while the fields below hold only the latest arguments, so
        // they describe the one base only when the count is 1.
        ++bases;
        basePoints = points;
        baseCenter = center;
        baseStyle = style;
        baseThickness = thickness;
        baseRadius = radius;
        return TevkGeneralSupportFactory1::createSupportBaseInstance(points, center, style, thickness, radius);
    }

    QVector<float> touchRadii, bodyRadii;
    int bases = 0;
    QVector<QVector3D> basePoints;
    QVector3D baseCenter;
    // These stay at -1 until a base is asked for.
    int baseStyle = -1;
    float baseThickness = -1, baseRadius = -1;
};

// Fills in type and geometry only; links, shape and base style are left to the caller. The length
// is derived from the two ends, so a head from z 10 to z 8 gets 2 and a touch point whose ends
// coincide gets 0.
QSharedPointer<Record> record(int type, QVector3D start, QVector3D end, float up, float down)
{
    auto r = QSharedPointer<Record>::create();
    r->type = type;
    r->startPoint = start;
    r->endPoint = end;
    r->upRadius = up;
    r->downRadius = down;
    r->length = start.distanceToPoint(end);
    return r;
}

// One stored support standing at (x, y): touch point at z 10, foot on the plate.
RecordList storedSupport(float x, float y)
{
    auto touch = record(Record::TopTouch, {x, y, 10}, {x, y, 10}, 0.3f, 0.3f);
    auto head = record(Record::TopHead, {x, y, 10}, {x, y, 8}, 0.15f, 1.0f);
    auto joint = record(Record::TopJoint, {x, y, 8}, {x, y, 8}, 1.0f, 1.0f);
    // The body stops at 1.001 and the foot starts at 1.002, so the two ends are close but not
    // equal, and the foot is 1.002 long.
    auto body = record(Record::Body, {x, y, 8}, {x, y, 1.001f}, 1.0f, 1.0f);
    auto foot = record(Record::Foot, {x, y, 1.002f}, {x, y, 0}, 1.0f, 1.0f);
    // The reload test relies on these two values: a raft must overwrite both, and without a raft
    // both must survive.
    foot->shape = TevkSupportParam::Octagon;
    foot->baseStyle = TevkSupportParam::Point;
    // Each link is set in both directions: next names a single record, while previous is a list.
    touch->next = head;
    head->previous = {touch};
    head->next = joint;
    joint->previous = {head};
    joint->next = body;
    body->previous = {joint};
    body->next = foot;
    foot->previous = {body};
    // The order matters to the tests, which take the foot as index 4 or as the last record and
    // expect the touch point's node first.
    return {touch, head, joint, body, foot};
}

void setSettings(TevkSupportParam::BaseStyle style, float bodyRadius, float footHeight)
{
    // The parameters are one shared instance, so values set here remain for the tests that run
    // later. A test that depends on them has to set them itself before generating.
    TevkSupportParam* p = TevkSupportParam::Instance();
    p->setBaseStyle(style);
    p->setSupportBodyRadius(bodyRadius, false);
    p->setFootHeight(footHeight, false);
}

} // namespace

class TestSupportBuild : public QObject
{
    Q_OBJECT
private slots:
    void reloadUsesStoredBase_data();
    void reloadUsesStoredBase();
    void freshBaseFromSettings_data();
    void freshBaseFromSettings();
    void littleRecordGetsTouchPointsOfItsOwn();
    void recordsWithoutNodeAreMarkedVisited();
    void cancelStopsAfterTheCurrentRecord();
};

void TestSupportBuild::reloadUsesStoredBase_data()
{
    QTest::addColumn<bool>("withBase");
    QTest::newRow("stored Linear base") << true;
    QTest::newRow("no stored base") << false;
}

void TestSupportBuild::reloadUsesStoredBase()
{
    QFETCH(bool, withBase);
    // Settings that differ in everything the stored base fixes.
    setSettings(TevkSupportParam::Full, 2.0f, 3.0f);

    TevkModelInstance model;
    // The position differs from the support's (3, 4), which lets the checks tell the base's
    // centre, taken from the model, from its points, taken from the feet.
    model.setPosition({7, 8, 0});
    RecordList records = storedSupport(3, 4);
    // The stored base carries style, radius and thickness but no points, so the points seen by the
    // factory must have been gathered from the feet.
    auto stored = QSharedPointer<Record>::create();
    stored->type = Record::Base;
    stored->baseStyle = TevkSupportParam::Linear;
    stored->upRadius = 1.2f;
    stored->length = 0.8f;
    if (withBase)
        records.append(stored);

    SpyFactory factory;
    {
        // The reload path: no context, no sampling.
        TevkCreateSupportStrategy strategy;
        strategy.setCurrentModel(&model);
        strategy.setTreeDataList(records);
        strategy.setTaskCanceled(false);
        // False takes the base from the stored record; freshBaseFromSettings passes true to have
        // it made from the settings.
        strategy.GenerateSupportsFromTreeData(&factory, false);

        const spSupportInstanceList list = strategy.supportInstanceList();
        // Five records give five nodes, and the stored base adds one more.
        QCOMPARE(list->size(), withBase ? 6 : 5);
        for (int i = 0; i < list->size(); ++i) {
            QCOMPARE(list->at(i)->index(), i);
            QCOMPARE(list->at(i)->instance(), &model);
            QVERIFY(list->at(i)->treeRelation());
            // Node and record must point at each other, whichever of the two a caller starts from.
            QCOMPARE(list->at(i)->treeRelation()->getSupportInstance(), list->at(i));
        }
        for (int i = 0; i < 5; ++i) {
            // The support's nodes keep the very records passed in, not copies, in the same order.
            QCOMPARE(list->at(i)->treeRelation(), records.at(i));
            QVERIFY(records.at(i)->visited);
        }
        // The touch point goes first among the group's children.
        QCOMPARE(strategy.supportContainer()->getChildren().size(), list->size());
        QCOMPARE(strategy.supportContainer()->getChildren().first(), list->first().staticCast<TevkNode>());

        if (withBase) {
            QCOMPARE(factory.bases, 1);
            QCOMPARE(factory.baseStyle, int(TevkSupportParam::Linear));
            QCOMPARE(factory.baseRadius, 1.2f);
            QCOMPARE(factory.baseThickness, 0.8f);
            // The base point is the lower end of the foot, (3, 4, 0).
            QCOMPARE(factory.basePoints, QVector<QVector3D>{QVector3D(3, 4, 0)});
            QCOMPARE(factory.baseCenter, QVector3D(7, 8, 0));
            // The base node has a new record, filled from the stored one and completed with the
            // collected points.
            const QSharedPointer<Record> made = list->last()->treeRelation();
            QCOMPARE(made->type, int(Record::Base));
            QCOMPARE(made->baseStyle, int(TevkSupportParam::Linear));
            QCOMPARE(made->upRadius, 1.2f);
            QCOMPARE(made->length, 0.8f);
            QCOMPARE(made->basePoints, factory.basePoints);
            // On a raft the foot is a plain column and carries the raft's style.
            QCOMPARE(records.at(4)->shape, 0);
            QCOMPARE(records.at(4)->baseStyle, int(TevkSupportParam::Linear));
            // The stored record stays in the list; the new one is held by its node only.
            QCOMPARE(strategy.treeData().size(), 6);
            QVERIFY(!strategy.treeData().contains(made));
        } else {
            // The settings ask for a Full raft, but a reload without a stored base must not invent
            // one, and the foot keeps its stored shape and style.
            QCOMPARE(factory.bases, 0);
            QCOMPARE(records.at(4)->shape, int(TevkSupportParam::Octagon));
            QCOMPARE(records.at(4)->baseStyle, int(TevkSupportParam::Point));
        }
    }
}

void TestSupportBuild::freshBaseFromSettings_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("withFoot");
    QTest::addColumn<int>("expectedBases");
    QTest::newRow("Linear on a foot") << int(TevkSupportParam::Linear) << true << 1;
    QTest::newRow("Full on a foot") << int(TevkSupportParam::Full) << true << 1;
    // Style Point makes no shared base even though there is a foot to stand it on.
    QTest::newRow("Point") << int(TevkSupportParam::Point) << true << 0;
    // Without a foot there is nothing for a raft to join, so even Full gives no base.
    QTest::newRow("standing on the model") << int(TevkSupportParam::Full) << false << 0;
}

void TestSupportBuild::freshBaseFromSettings()
{
    QFETCH(int, style);
    QFETCH(bool, withFoot);
    QFETCH(int, expectedBases);
    // The radius of 0.9 differs from the 1.0 in the records, so the check below shows that the
    // base takes its radius from the settings.
    setSettings(TevkSupportParam::BaseStyle(style), 0.9f, 1.5f);
    TevkSupportParam::Instance()->setSupportShape(TevkSupportParam::Octagon);

    RecordList records = storedSupport(1, 2);
    if (!withFoot)
        records.removeLast();
    TevkModelInstance model;
    SpyFactory factory;
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(&model);
    strategy.setTreeDataList(records);
    strategy.GenerateSupportsFromTreeData(&factory, true);

    QCOMPARE(factory.bases, expectedBases);
    // One node for each record, plus the base if one is expected: 6 with a raft, 5 on points, 4
    // without a foot.
    QCOMPARE(strategy.supportInstanceList()->size(), records.size() + expectedBases);
    if (expectedBases) {
        QCOMPARE(factory.baseStyle, style);
        QCOMPARE(factory.baseRadius, 0.9f);
        // The thickness is the foot height of 1.5 plus 0.001.
        QCOMPARE(factory.baseThickness, 1.501f);
        // The base is built after the records, so its index equals their number.
        QCOMPARE(strategy.supportInstanceList()->last()->index(), records.size());
    }
    // The foot starts out as Point and has to take over the style from the settings.
    if (withFoot)
        QCOMPARE(records.last()->baseStyle, style);
}

void TestSupportBuild::littleRecordGetsTouchPointsOfItsOwn()
{
    auto little = record(Record::Little, {0, 0, 10}, {0, 0, 6}, 1.0f, 1.0f);
    SpyFactory factory;
    TevkCreateSupportStrategy strategy;
    // No model is set here; generation has to work without one.
    strategy.setTreeDataList({little});
    strategy.GenerateSupportsFromTreeData(&factory, true);

    const spSupportInstanceList list = strategy.supportInstanceList();
    // One Little record becomes three nodes in the order top touch, body, bottom touch.
    QCOMPARE(list->size(), 3);
    // The nodes are asked for at 0.25 although the record says 1.0, and the new touch records
    // below still carry 1.0. The outer parentheses keep the macro from splitting its argument at
    // the comma inside the braces.
    QCOMPARE(factory.touchRadii, (QVector<float>{0.25f, 0.25f}));
    QCOMPARE(factory.bodyRadii, QVector<float>{0.25f});
    const QSharedPointer<Record> top = list->at(0)->treeRelation();
    const QSharedPointer<Record> bottom = list->at(2)->treeRelation();
    QCOMPARE(list->at(1)->treeRelation(), little);
    QCOMPARE(top->type, int(Record::TopTouch));
    QCOMPARE(bottom->type, int(Record::BottomTouch));
    QCOMPARE(top->upRadius, 1.0f);
    QCOMPARE(bottom->upRadius, 1.0f);
    // The touch points sit at the two ends of the record, z 10 and z 6.
    QCOMPARE(top->startPoint, QVector3D(0, 0, 10));
    QCOMPARE(bottom->startPoint, QVector3D(0, 0, 6));
    // The new records are linked in around the existing one, so the chain can be followed both
    // ways from top to bottom.
    QCOMPARE(top->getNext(), little);
    QCOMPARE(little->getNext(), bottom);
    QVERIFY(little->previous.contains(top));
    QVERIFY(bottom->previous.contains(little));
    QCOMPARE(factory.bases, 0);
}

void TestSupportBuild::recordsWithoutNodeAreMarkedVisited()
{
    // Neither record leads to a node, but both must still be marked as handled.
    auto unset = record(Record::Unset, {}, {}, 1, 1);
    auto base = QSharedPointer<Record>::create();
    base->type = Record::Base;
    base->baseStyle = TevkSupportParam::Full;
    TevkCreateSupportStrategy strategy;
    strategy.setTreeDataList({unset, base});
    TevkGeneralSupportFactory1 factory;
    strategy.GenerateSupportsFromTreeData(&factory, false);
    QVERIFY(unset->visited);
    QVERIFY(base->visited);
    // A stored base without feet under it builds nothing.
    QVERIFY(strategy.supportInstanceList()->isEmpty());
}

void TestSupportBuild::cancelStopsAfterTheCurrentRecord()
{
    RecordList records = storedSupport(0, 0);
    TevkCreateSupportStrategy strategy;
    strategy.setTreeDataList(records);
    // The flag is raised before the run starts, yet one record is still built, because cancelling
    // takes effect only after a record is finished.
    strategy.setTaskCanceled(true);
    TevkGeneralSupportFactory1 factory;
    bool thrown = false;
    try {
        strategy.GenerateSupportsFromTreeData(&factory, true);
    } catch (TevkCreateSupports::WorkStatus status) {
        // Cancelling is reported by throwing a status value. Another status would leave the flag
        // false and fail the check below.
        thrown = status == TevkCreateSupports::Canceled;
    }
    QVERIFY(thrown);
    // The node already built stays in the list, and the second record is left unvisited.
    QCOMPARE(strategy.supportInstanceList()->size(), 1);
    QVERIFY(!records.at(1)->visited);
}

TEVK_TEST_MAIN(TestSupportBuild)
#include "tst_support_build.moc"
