// The support manager in the workspace's wiring (instance manager, one undo stack of eight steps,
// the container group): generation results as one step, supports that follow their model,
// colours, selection and resizing, deleting and adding supports, and the support undo commands.
#include "BoxSelectedCommand.h"
#include "ChangedHeadLengthCommand.h"
#include "ChangedSupportBodyRadiusCommand.h"
#include "ChangedSupportTouchPointCommand.h"
#include "DeleteSupportInfo.h"
#include "DeleteSupportInstanceCommand.h"
#include "EditAddSupportsCommand.h"
#include "SelectSupportInstanceCommand.h"
#include "SupportShowStateChangeCommand.h"
#include "TevkBodyPositionChangedVistor.h"
#include "TevkBodyRadiusChangedVistor.h"
#include "TevkFootDataChangedVistor.h"
#include "TevkGroup.h"
#include "TevkHeadChangedVistor.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkNode.h"
#include "TevkStateSet.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportData.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"
#include "TevkTouchSupportInstance.h"
#include "TevkUIDelegate.h"
#include "Uniform.h"
#include "helper_supports.h"

#include "TevkUndoStack.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// Records what the manager tells the user interface. Notices are kept in arrival order, so a test
// reads the effect of its latest action from notices.last().
struct Panel : TevkUIDelegate
{
    QVector<NotifySelectedSupportArgs> notices;
    int finished = 0;
    void onSelectedOneWholeSupports(const NotifySelectedSupportArgs& args) override { notices << args; }
    void onFinishGenerateSupport() override { ++finished; }
};

// Members are destroyed in reverse order of declaration, so the undo stack drops its commands,
// which were given a pointer to the support manager, while both managers still exist. Keep the
// stack declared after them.
struct Workspace
{
    Workspace()
    {
        // Set while the stack is still empty. ninthStepFreesSupports counts on exactly eight steps
        // being kept.
        stack.setUndoLimit(8);
        instances.setInstanceContainerNode(container);
        supports.setPSupportContainerNode(container);
        // Makes instance selection reach the support manager.
        // selectedGroupsFollowTheInstanceSelection depends on this link.
        instances.setSelectedModelChangedDelegate(&supports);
        QObject::connect(&supports, &TevkSupportManager::sig_supportChanged, &instances,
                         &TevkModelInstanceManager::onSupportChanged);
        instances.setUndoRedoStack(&stack);
        supports.setUndoRedoStack(&stack);
        supports.addUIDelegate(&panel);
        instances.setSupportManager(&supports);
    }
    // Puts an instance on the plate without an undo step: generationIsOneStep still finds a stack
    // count of 0 after two calls. The caller shares ownership of the entry it gets back.
    QSharedPointer<TevkModelInstanceManager::InstanceEntry> add(const QVector3D& at = QVector3D())
    {
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        entry->instance->setPosition(at);
        instances.internalAddInstanceList({entry});
        return entry;
    }
    // Installs supports as a generation run would.
    TestSupports generate(TevkModelInstance* instance, const QVector<QVector3D>& tops, bool withBase = false)
    {
        TestSupports s = makeSupports(instance, tops, withBase);
        // Three stages whose order matters. This call only delivers the supports, the next one
        // installs them as an undo step, and the last drops whatever still waits. Finishing before
        // the command would discard the delivery, as cancelledGenerationAddsNothing shows.
        supports.onAddSupportsToInstance(instance, s.group, s.list);
        supports.onGenerateSupportCommand();
        supports.onGenerateSupportFinish();
        return s;
    }
    bool inScene(const spTevkGroup& group) const
    {
        // Looks at the container's direct children. They are held as node pointers, hence the cast
        // of the group before the search.
        return container->getChildren().contains(group.staticCast<TevkNode>());
    }

    spTevkGroup container = spTevkGroup::create();
    TevkModelInstanceManager instances;
    TevkSupportManager supports;
    TevkUndoStack stack;
    Panel panel;
};

// A missing set or a missing uniform gives (-1, -1, -1). No expected colour has a negative
// component, so such a gap fails the comparison instead of crashing the test.
QVector3D colourOf(const QSharedPointer<TevkStateSet>& set, const char* name = "material.diffuse")
{
    const QSharedPointer<Uniform> u = set ? set->getUniform(name) : nullptr;
    return u ? u->getValue().value<QVector3D>() : QVector3D(-1, -1, -1);
}

// The list maps a uniform's name to a pair whose second member is the flag. Unlike colourOf, this
// dereferences the set unchecked, so callers must pass one that exists.
unsigned int flagOf(const QSharedPointer<TevkStateSet>& set, const char* name)
{
    return set->getUniformList().value(name).second;
}

// Compares the length of the difference vector, not component by component. Turning and adding
// floats leaves small rounding errors that an exact comparison would reject.
bool near(const QVector3D& a, const QVector3D& b, float eps = 1e-4f)
{
    return (a - b).length() <= eps;
}

} // namespace

// QtTest runs the private slots in the order declared and calls cleanup() after each test and each
// data row. A slot whose name ends in _data supplies the rows for the slot without that ending.
class TestSupportManager : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void freshManager();
    void stateSets_data();
    void stateSets();
    void generationIsOneStep();
    void cancelledGenerationAddsNothing();
    void removalSteps();
    void selectedGroupsFollowTheInstanceSelection();
    void movingFollowsTheModel();
    void turningFollowsTheModel_data();
    void turningFollowsTheModel();
    void mirroringInX();
    void coloursByMode();
    void selectedLookAndThreshold_data();
    void selectedLookAndThreshold();
    void dragReset_data();
    void dragReset();
    void selectionCommand();
    void boxSelectionCommand();
    void touchSizeUsesThePanelRate();
    void rateEditRecordsOldAndNew();
    void zeroTouchRadiusHasNoRate();
    void bodyRadiusPropagatesUpwards();
    void headLengthMovesJointAndBody();
    void sizeCommands_data();
    void sizeCommands();
    void editVisitors();
    void deleteAndRestore();
    void deletingEverySupportOfALargePlate();
    void addAndUndo();
    void showStateSteps();
    void findWholeTree();
    void removeConnectionCollectsFarBraces();
    void ninthStepFreesSupports();
    void clearingThePlateIsLinear();
};

void TestSupportManager::cleanup()
{
    // 0.5 is the rate the other tests start from, for instance the touchHeadRate that
    // selectionCommand expects in its notice.
    TevkSupportParam::Instance()->setCurrentTouchHeadRate(0.5f, false);
    TevkSupportParam::Instance()->setShowAllSupport(true);
}

void TestSupportManager::freshManager()
{
    // A bare manager without container, stack or instance manager. The queries below must cope
    // with having nothing to work on and return empty values.
    TevkSupportManager manager;
    const TevkBoundingBoxf empty;
    QCOMPARE(manager.onGetAllBoundingBox(), empty);
    QCOMPARE(manager.onGetSelectedBoundingBox(), empty);
    QVERIFY(manager.getAllSupports().isEmpty());
    QCOMPARE(manager.getTransparency(), 1.0f);
    // The list itself must exist even when nothing is detached, so that callers can use it without
    // a null check.
    QVERIFY(manager.getDetachedSupports() && manager.getDetachedSupports()->isEmpty());
    // QMetaType::type() looks a type up by its registered name and returns UnknownType for names
    // it does not know. Qt needs the registration to carry these types through queued signals.
    QVERIFY(QMetaType::type("spTevkGroup") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("spSupportInstanceList") != QMetaType::UnknownType);
}

void TestSupportManager::stateSets_data()
{
    // An index into the array in stateSets(). The rows and that array must stay in the same order.
    QTest::addColumn<int>("which");
    QTest::addColumn<QVector3D>("rgb");
    QTest::addColumn<unsigned int>("flag");
    QTest::addColumn<bool>("transparent");
    // The float divisor matters: 178 / 255 in integers would be 0 and turn the expected green into
    // black.
    const QVector3D cyan(0, 1, 1), green(0, 178 / 255.0f, 0);
    QTest::newRow("edit selected transparent") << 0 << cyan << 4u << true;
    QTest::newRow("edit unselected transparent") << 1 << green << 4u << true;
    QTest::newRow("edit selected") << 2 << cyan << 4u << false;
    QTest::newRow("edit unselected") << 3 << green << 4u << false;
    // Same green as the row before and just as opaque. The two sets differ in the flag alone, so
    // this column is what tells them apart.
    QTest::newRow("edit unselected override") << 4 << green << 2u << false;
    QTest::newRow("general selected") << 5 << QVector3D(54 / 255.0f, 99 / 255.0f, 130 / 255.0f) << 2u << false;
    QTest::newRow("general unselected") << 6 << QVector3D(79 / 255.0f, 79 / 255.0f, 79 / 255.0f) << 2u << false;
    QTest::newRow("slice mode") << 7 << QVector3D(71 / 255.0f, 140 / 255.0f, 187 / 255.0f) << 2u << false;
}

void TestSupportManager::stateSets()
{
    QFETCH(int, which);
    QFETCH(QVector3D, rgb);
    QFETCH(unsigned int, flag);
    QFETCH(bool, transparent);
    TevkSupportManager m;
    // Order must match the "which" column of stateSets_data().
    const QSharedPointer<TevkStateSet> sets[] = {m.editSelectedTransparentStateSet,
                                                 m.editUnselectedTransparentStateSet,
                                                 m.editSelectedStateSet,
                                                 m.editUnselectedStateSet,
                                                 m.editUnselectedOverrideStateSet,
                                                 m.generalSelectedStateSet,
                                                 m.generalUnselectedStateSet,
                                                 m.sliceModeStateSet};
    const QSharedPointer<TevkStateSet> set = sets[which];
    QCOMPARE(colourOf(set, "material.ambient"), rgb);
    QCOMPARE(colourOf(set, "material.diffuse"), rgb);
    QCOMPARE(flagOf(set, "material.diffuse"), flag);
    // The opaque sets must lack this uniform altogether; having it at 1.0 is not the same thing.
    // QCOMPARE needs equal types on both sides, hence the conversion to bool.
    QCOMPARE(bool(set->getUniform("material.transparent")), transparent);
    // The transparent sets start at 1.0, the value that getTransparency() returns on a fresh
    // manager.
    if (transparent)
        QCOMPARE(set->getUniform("material.transparent")->getValue().toFloat(), 1.0f);
}

void TestSupportManager::generationIsOneStep()
{
    Workspace w;
    auto a = w.add(), b = w.add(QVector3D(40, 0, 0));
    // Built with makeSupports instead of Workspace::generate, so that the state between delivery
    // and installation can be checked.
    TestSupports sa = makeSupports(a->instance.data(), {{0, 0, 10}}, false);
    TestSupports sb = makeSupports(b->instance.data(), {{40, 0, 10}}, false);
    w.supports.onAddSupportsToInstance(a->instance.data(), sa.group, sa.list);
    w.supports.onAddSupportsToInstance(b->instance.data(), sb.group, sb.list);
    // Delivered, not yet installed.
    QVERIFY(!w.inScene(sa.group) && !w.inScene(sb.group));
    QVERIFY(w.supports.getAllSupports().isEmpty());
    QCOMPARE(w.stack.count(), 0);
    // One call installs everything that was delivered, which is why two instances give a single
    // step below.
    w.supports.onGenerateSupportCommand();
    w.supports.onGenerateSupportFinish();
    QCOMPARE(w.panel.finished, 1);
    QCOMPARE(w.stack.count(), 1);
    QVERIFY(w.inScene(sa.group) && w.inScene(sb.group));
    // Compares shared pointers: the manager must keep the very list that was delivered, not a copy
    // of it.
    QCOMPARE(w.supports.getSupportsByInstance(a->instance.data()), sa.list);
    // Nothing may stay waiting after the finish, or a later command would install the same groups
    // again.
    QVERIFY(w.supports.getGeneratedSupportGroups().isEmpty());
    // One undo has to take out the groups of both instances, and one redo has to bring both back.
    w.stack.undo();
    QVERIFY(!w.inScene(sa.group) && !w.inScene(sb.group));
    QVERIFY(w.supports.getAllSupports().isEmpty());
    w.stack.redo();
    QVERIFY(w.inScene(sa.group) && w.inScene(sb.group));
    QVERIFY(w.supports.onGetAllBoundingBox().valid());
}

void TestSupportManager::cancelledGenerationAddsNothing()
{
    Workspace w;
    auto a = w.add();
    TestSupports s = makeSupports(a->instance.data(), {{0, 0, 10}}, false);
    w.supports.onAddSupportsToInstance(a->instance.data(), s.group, s.list);
    // Finishing without the command before it stands for a cancelled run: the delivered group is
    // dropped from the waiting ones and never enters the scene.
    w.supports.onGenerateSupportFinish();
    QVERIFY(w.supports.getGeneratedSupportGroups().isEmpty());
    w.supports.onGenerateSupportCommand(); // nothing waits any more
    QCOMPARE(w.stack.count(), 0);
    QVERIFY(!w.inScene(s.group));
}

void TestSupportManager::removalSteps()
{
    Workspace w;
    auto a = w.add();
    // Nothing to remove: no step.
    w.supports.onRemoveSupportsFromInstance({a->instance.data()});
    w.supports.onRemoveSupportsDetached();
    QCOMPARE(w.stack.count(), 0);
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}});
    // Goes through the instance manager. The count of 2 below is the generation step plus this
    // removal.
    w.instances.removeSupportGroupsFromAllInstances();
    QCOMPARE(w.stack.count(), 2);
    QVERIFY(!w.inScene(s.group));
    w.stack.undo();
    QVERIFY(w.inScene(s.group));
    // An instance that has supports keeps them when offered others.
    spTevkGroup other = spTevkGroup::create();
    spSupportInstanceList otherList = spSupportInstanceList::create();
    QVERIFY(!w.supports.onAddSupportToTheInstance(a->instance.data(), other, otherList));
    QCOMPARE(w.supports.getSupportsByInstance(a->instance.data()), s.list);
    // Taken out without a step, as a Z mirror does.
    w.supports.onRemoveSupportFromInstance(a->instance.data());
    QVERIFY(!w.inScene(s.group));
    QCOMPARE(w.stack.count(), 2);
}

void TestSupportManager::selectedGroupsFollowTheInstanceSelection()
{
    Workspace w;
    auto a = w.add(), b = w.add(QVector3D(40, 0, 0));
    // Selected before any supports exist, so the generation for this instance has to enter its
    // group in the selected map by itself.
    w.instances.internalSelectInstanceList({a});
    TestSupports sa = w.generate(a->instance.data(), {{0, 0, 10}});
    TestSupports sb = w.generate(b->instance.data(), {{40, 0, 10}});
    // Only the selected instance's group, whatever the generation or the undo brought back.
    QCOMPARE(w.supports.getSelectedInstanceSupportGroups().keys(), QList<TevkModelInstance*>{a->instance.data()});
    // Undoes and redoes the generation for the unselected instance. Its redo must not slip that
    // group into the selected map.
    w.stack.undo();
    w.stack.redo();
    QCOMPARE(w.supports.getSelectedInstanceSupportGroups().keys(), QList<TevkModelInstance*>{a->instance.data()});
    const TevkBoundingBoxf selected = w.supports.onGetSelectedBoundingBox();
    // The supports stand at x = 0 and x = 40. An upper bound below 20, halfway between them, shows
    // that the second group is left out of the box.
    QVERIFY(selected.xMax < 20.0f);
    // Selecting through the instance manager must update the support manager's map without any
    // further call.
    w.instances.internalSelectInstanceList({a, b});
    QCOMPARE(w.supports.getSelectedInstanceSupportGroups().size(), 2);
}

void TestSupportManager::movingFollowsTheModel()
{
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}, {6, 0, 9}, {3, 5, 11}}, true);
    // Positions and points are copied before the move, since the nodes and records are changed in
    // place.
    QList<QVector3D> positions;
    for (const auto& node : *s.list)
        positions << node->getPosition();
    QVector<QVector3D> starts;
    for (const TestChain& c : s.chains)
        for (const auto& r : {c.touch, c.head, c.joint, c.body, c.foot})
            starts << r->startPoint;
    const QVector<QVector3D> basePoints = s.base->basePoints;
    // Holding the old mesh data keeps it alive, so the later pointer comparison cannot be fooled
    // by a new object at the same address.
    const QSharedPointer<TevkSupportData> oldRaft = static_cast<TevkSupportBase*>(s.baseNode.data())->getData();
    const QVector3D step(10, 0, 0);
    // The step has no z part. Heights must therefore come out unchanged, including that of the
    // raft on the plate.
    w.instances.internalMoveSupportByInstance(a->instance.data(), step);
    for (int i = 0; i < s.list->size(); ++i)
        QVERIFY2(near(s.list->at(i)->getPosition(), positions[i] + step), qPrintable(QString::number(i)));
    int k = 0;
    for (const TestChain& c : s.chains)
        for (const auto& r : {c.touch, c.head, c.joint, c.body, c.foot})
            QVERIFY(near(r->startPoint, starts[k++] + step));
    // The raft's points move along the plate and keep their height above it; the shape is the
    // same, so the raft keeps its mesh and its node follows.
    for (int i = 0; i < basePoints.size(); ++i)
        QVERIFY(near(s.base->basePoints[i], basePoints[i] + step));
    auto* base = static_cast<TevkSupportBase*>(s.baseNode.data());
    QCOMPARE(base->getData(), oldRaft);
    QVERIFY(base->getData()->hasMesh());
    // The tops span x from 0 to 6 and y from 0 to 5, so the middle is (3, 2.5). The step adds 10
    // in x, and the height of 1.001 / 2 stays.
    QVERIFY(near(base->getPosition(), QVector3D(3 + 10, 2.5f, 1.001f / 2)));
}

void TestSupportManager::turningFollowsTheModel_data()
{
    // One bit per axis: 1 for X, 2 for Y and 4 for Z. Each mirrored axis reverses the sense of
    // rotation, so one or three axes turn the support the other way while two cancel out. Flag 3
    // is X and Y together and behaves like no mirroring.
    QTest::addColumn<int>("mirrorFlag");
    QTest::addColumn<bool>("inverse");
    QTest::newRow("plain") << 0 << false;
    QTest::newRow("mirrored X") << 1 << true;
    QTest::newRow("mirrored Y") << 2 << true;
    QTest::newRow("mirrored Z") << 4 << true;
    QTest::newRow("mirrored X and Y") << 3 << false;
    QTest::newRow("mirrored on all axes") << 7 << true;
}

void TestSupportManager::turningFollowsTheModel()
{
    QFETCH(int, mirrorFlag);
    QFETCH(bool, inverse);
    Workspace w;
    // The instance stands away from the origin, so a turn about the origin instead of the
    // instance's position would give a different result.
    auto a = w.add(QVector3D(5, 5, 0));
    a->instance->setMirrorFlag(mirrorFlag);
    TestSupports s = w.generate(a->instance.data(), {{10, 5, 10}});
    // The angle is in degrees, about the vertical axis, so the z values of all points stay as they
    // are.
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(0, 0, 1, 90);
    w.supports.onSelectedBeginRotate(a->instance.data(), turn);
    // About the instance's position: (10, 5) turns to (5, 10), or to (5, 0) the other way round.
    const QVector3D expected = inverse ? QVector3D(5, 0, 10) : QVector3D(5, 10, 10);
    // In a chain, nodes holds touch point, head, joint, body and foot at indexes 0 to 4. Node and
    // record store their positions separately, so both are checked.
    QVERIFY(near(s.chains[0].nodes[0]->getPosition(), expected));
    QVERIFY(near(s.chains[0].touch->startPoint, expected));
    // The body's direction follows its new points; a foot keeps its own.
    QVERIFY(near(s.chains[0].body->direction, QVector3D(0, 0, -1)));
}

void TestSupportManager::mirroringInX()
{
    Workspace w;
    auto a = w.add(QVector3D(30, 0, 0));
    TestSupports s = w.generate(a->instance.data(), {{35, 2, 10}}, true);
    const QVector3D headDirection(0.6f, 0, 0.8f);
    // The direction is tilted by hand to give it an x part. A vertical direction would look the
    // same after mirroring and prove nothing.
    s.chains[0].head->direction = headDirection;
    // The chained assignment also keeps a copy, because the foot's direction is expected to
    // survive the mirroring unchanged.
    const QVector3D footDirection = s.chains[0].foot->direction = QVector3D(0.6f, 0, -0.8f);
    // Mirrors at the plane x = 30, one record per call. A point at x goes to 2 * 30 - x, so 35
    // becomes 25, while y and z stay.
    auto mirrorAll = [&] {
        for (const auto& node : *s.list)
            w.supports.updateSupportInstanceByX(node->treeRelation(), 30.0f);
    };
    mirrorAll();
    QVERIFY(near(s.chains[0].nodes[0]->getPosition(), QVector3D(25, 2, 10)));
    QVERIFY(near(s.chains[0].touch->startPoint, QVector3D(25, 2, 10)));
    QVERIFY(near(s.chains[0].body->startPoint, QVector3D(25, 2, 8)));
    QVERIFY(near(s.chains[0].head->direction, QVector3D(-0.6f, 0, 0.8f)));
    QVERIFY(near(s.chains[0].foot->direction, footDirection));
    auto* head = static_cast<TevkSupportHead*>(s.chains[0].nodes[1].data());
    // The head node keeps its own copy of the start point, which must move along with the record.
    QVERIFY(near(head->getStartCenter(), QVector3D(25, 2, 10)));
    // The raft's outline points are mirrored too, in x only.
    QVERIFY(near(s.base->basePoints[0], QVector3D(25, 2, 0)));
    // Mirroring twice at the same plane must give back the starting state. This would reveal a
    // value that is changed in one direction only.
    mirrorAll();
    QVERIFY(near(s.chains[0].nodes[0]->getPosition(), QVector3D(35, 2, 10)));
    QVERIFY(near(s.chains[0].foot->endPoint, QVector3D(35, 2, 0)));
    QVERIFY(near(s.chains[0].head->direction, headDirection));
}

void TestSupportManager::coloursByMode()
{
    Workspace w;
    auto a = w.add(), b = w.add(QVector3D(40, 0, 0));
    TestSupports sa = w.generate(a->instance.data(), {{0, 0, 10}});
    TestSupports sb = w.generate(b->instance.data(), {{40, 0, 10}});
    w.instances.internalSelectInstanceList({a});
    // In mode 2 the colour sits on the whole group and depends on whether its instance is
    // selected.
    w.supports.setCurrentOperationMode(2);
    QCOMPARE(sa.group->getStateSet(), w.supports.generalSelectedStateSet);
    QCOMPARE(sb.group->getStateSet(), w.supports.generalUnselectedStateSet);
    // In mode 5 the selection of the instance no longer matters: both groups get the same
    // unselected look.
    w.supports.setCurrentOperationMode(5);
    QCOMPARE(sa.group->getStateSet(), w.supports.editUnselectedStateSet);
    QCOMPARE(sb.group->getStateSet(), w.supports.editUnselectedStateSet);
    // Modes without a scheme leave every colour as it was.
    for (int mode : {1, 7, 8, 9}) {
        w.supports.setCurrentOperationMode(mode);
        QCOMPARE(sa.group->getStateSet(), w.supports.editUnselectedStateSet);
    }
    // Support editing: every part but the touch points takes the transparent look.
    w.supports.setSupportTransparentValue(0.3f);
    w.supports.setCurrentOperationMode(6);
    // Here the look is set on the single parts and not on the group, since the touch points must
    // be left out of it.
    QCOMPARE(sa.chains[0].nodes[1]->getStateSet(), w.supports.editUnselectedTransparentStateSet);
    QVERIFY(sa.chains[0].nodes[0]->getStateSet() != w.supports.editUnselectedTransparentStateSet);
    QCOMPARE(w.supports.editUnselectedTransparentStateSet->getUniform("material.transparent")->getValue().toFloat(),
             0.3f);
    // The reset uses the override variant, which has the same green but another flag than the
    // plain unselected set.
    w.supports.resetAllSupportAttribute();
    QCOMPARE(sa.chains[0].nodes[1]->getStateSet(), w.supports.editUnselectedOverrideStateSet);
}

void TestSupportManager::selectedLookAndThreshold_data()
{
    QTest::addColumn<float>("transparency");
    QTest::addColumn<bool>("allCyan");
    // The boundary belongs to the opaque side: at 0.5 the whole selected support turns cyan, at
    // 0.4 only its touch point does.
    QTest::newRow("exactly the threshold") << 0.5f << true;
    QTest::newRow("below") << 0.4f << false;
}

void TestSupportManager::selectedLookAndThreshold()
{
    QFETCH(float, transparency);
    QFETCH(bool, allCyan);
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}});
    w.supports.setCurrentOperationMode(6);
    w.supports.setSupportTransparentValue(transparency);
    auto list = spSupportInstanceList::create(s.chains[0].nodes);
    // Selects directly, without an undo step. The touch point is cyan at either transparency,
    // while the body depends on the threshold.
    w.supports.onInternalSelectedSupport(a->instance.data(), list);
    QCOMPARE(s.chains[0].nodes[0]->getStateSet(), w.supports.editSelectedStateSet); // the touch point
    const auto body = s.chains[0].nodes[3]->getStateSet();
    QCOMPARE(body == w.supports.editSelectedStateSet, allCyan);
    if (!allCyan)
        QCOMPARE(body, w.supports.editUnselectedTransparentStateSet);
    // Applies the changed transparency to the selection. The body now takes a transparent set in
    // both cases, and the same threshold decides between the selected and the unselected one.
    w.supports.changeSupportTransparentValue();
    QCOMPARE(s.chains[0].nodes[3]->getStateSet(),
             allCyan ? w.supports.editSelectedTransparentStateSet : w.supports.editUnselectedTransparentStateSet);
}

void TestSupportManager::dragReset_data()
{
    QTest::addColumn<float>("transparency");
    QTest::addColumn<bool>("everyPart");
    // The boundary is inclusive: 0.999 counts as opaque and resets the whole support, while 0.998
    // resets only the touch point.
    QTest::newRow("exactly 0.999") << 0.999f << true;
    QTest::newRow("below") << 0.998f << false;
}

void TestSupportManager::dragReset()
{
    QFETCH(float, transparency);
    QFETCH(bool, everyPart);
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}});
    w.supports.setSupportTransparentValue(transparency);
    // Painted by hand, without selecting, so that a part the reset skips can be recognised by the
    // cyan it keeps.
    for (const auto& node : s.chains[0].nodes)
        node->setStateSet(w.supports.editSelectedStateSet);
    TevkSupportManager::SupportMap map;
    map.insert(a->instance.data(), spSupportInstanceList::create(s.chains[0].nodes));
    // Works on the map passed in. The manager's own selection is still empty at this point.
    w.supports.resetSelectedAttribute(map);
    QCOMPARE(s.chains[0].nodes[0]->getStateSet(), w.supports.editUnselectedStateSet); // touch point
    QCOMPARE(s.chains[0].nodes[3]->getStateSet(),
             everyPart ? w.supports.editUnselectedStateSet : w.supports.editSelectedStateSet);
    // Deselecting gives the unselected look of the mode and empties the selection.
    w.supports.onInternalSelectedSupport(a->instance.data(), map.first());
    // Unlike the drag reset, this brings the body back to the unselected look in both rows, at
    // 0.998 as well.
    w.supports.onInternalDeselectSupport();
    QVERIFY(w.supports.getSelectedSupports().isEmpty());
    QCOMPARE(s.chains[0].nodes[3]->getStateSet(), w.supports.editUnselectedStateSet);
}

void TestSupportManager::selectionCommand()
{
    Workspace w;
    auto a = w.add(), b = w.add(QVector3D(40, 0, 0));
    TestSupports sa = w.generate(a->instance.data(), {{0, 0, 10}});
    TestSupports sb = w.generate(b->instance.data(), {{40, 0, 10}});
    // The two generations have already made steps, so later counts are taken relative to this
    // number.
    const int base = w.stack.count();
    auto first = spSupportInstanceList::create(sa.chains[0].nodes);
    // The old selection is left empty, which is what undoing this step has to return to.
    SupportInstanceSelectedInfo click;
    click.newSelectedSupInfo.insert(a->instance.data(), first);
    // Pushing runs the command at once, so the new selection is already in place on the next line.
    w.stack.push(new SelectSupportInstanceCommand(&w.supports, click));
    QCOMPARE(w.supports.getSelectedSupports().value(a->instance.data()), first);
    // The panel hears the support's sizes.
    QVERIFY(!w.panel.notices.isEmpty());
    QCOMPARE(w.panel.notices.last().touchPointRadius, 0.3f);
    QCOMPARE(w.panel.notices.last().headLength, 2.0f);
    QCOMPARE(w.panel.notices.last().bodyRadius, 1.0f);
    QCOMPARE(w.panel.notices.last().touchHeadRate, 0.5f);

    // A second instance's supports keep the first's.
    SupportInstanceSelectedInfo second;
    // Must be read before the push, because the command needs the earlier selection for its undo.
    second.oldSelectedSupInfo = w.supports.getSelectedSupports();
    auto other = spSupportInstanceList::create(sb.chains[0].nodes);
    second.newSelectedSupInfo.insert(b->instance.data(), other);
    w.stack.push(new SelectSupportInstanceCommand(&w.supports, second));
    QCOMPARE(w.supports.getSelectedSupports().size(), 2);
    // Undo re-selects the first entry of the earlier selection only.
    w.stack.undo();
    QCOMPARE(w.supports.getSelectedSupports().value(a->instance.data()), first);
    w.stack.undo();
    QVERIFY(w.supports.getSelectedSupports().isEmpty());
    QCOMPARE(sa.chains[0].nodes[0]->getStateSet(), w.supports.editUnselectedStateSet);
    // Undone steps stay on the stack for a redo, so both are still counted.
    QCOMPARE(w.stack.count(), base + 2);
}

void TestSupportManager::boxSelectionCommand()
{
    Workspace w;
    auto a = w.add(), b = w.add(QVector3D(40, 0, 0));
    TestSupports sa = w.generate(a->instance.data(), {{0, 0, 10}});
    TestSupports sb = w.generate(b->instance.data(), {{40, 0, 10}});
    TevkSupportManager::SupportMap before;
    before.insert(a->instance.data(), spSupportInstanceList::create(sa.chains[0].nodes));
    before.insert(b->instance.data(), spSupportInstanceList::create(sb.chains[0].nodes));
    // Sets the starting selection directly, without a step, so the command below is the only thing
    // to undo.
    w.supports.onInternalBoxSeleteSupport(before);
    TevkSupportManager::SupportMap after;
    // Leaves out the first instance and keeps just one touch point of the second. A box selection
    // must replace the old selection, where a click in selectionCommand adds to it.
    after.insert(b->instance.data(),
                 spSupportInstanceList::create(QList<QSharedPointer<TevkSupportInstance>>{sb.chains[0].nodes[0]}));
    w.stack.push(new BoxSelectedCommand(&w.supports, before, after));
    // The maps are equal only if they hold the same list objects under the same instances, since
    // the lists are compared as shared pointers.
    QCOMPARE(w.supports.getSelectedSupports(), after);
    w.stack.undo();
    QCOMPARE(w.supports.getSelectedSupports(), before);
}

void TestSupportManager::touchSizeUsesThePanelRate()
{
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}});
    TestChain& c = s.chains[0];
    // With the touch radius at 0.3 this is a ratio of 0.9. Keeping that ratio would make the head
    // 0.45 wide at a touch radius of 0.5; the panel's rate of 0.6 gives the expected 0.3.
    c.head->upRadius = 0.27f; // a rate changed before
    TevkSupportParam::Instance()->setCurrentTouchHeadRate(0.6f, false);
    auto* head = static_cast<TevkSupportHead*>(c.nodes[1].data());
    const QSharedPointer<TevkSupportData> oldMesh = head->getData();
    w.supports.updateTouchPointSize(0.5f, c.nodes[0].data());
    QCOMPARE(c.touch->upRadius, 0.5f);
    QCOMPARE(static_cast<TevkTouchSupportInstance*>(c.nodes[0].data())->getRadius(), 0.5f);
    QCOMPARE(c.head->upRadius, 0.3f);
    QCOMPARE(head->getStartRadius(), 0.3f);
    QVERIFY(head->getData() != oldMesh);
    // The new mesh must replace the old one below the head node; a second child would mean both
    // are drawn.
    QCOMPARE(head->getNumChildren(), 1u);
    const TevkBoundingBoxf box = head->getData()->computeBoundingBox(QMatrix4x4());
    // The head's mesh is centred on its own origin, so a head of length 2 reaches up to 1.
    // Changing the radius must not change the length.
    QVERIFY(qAbs(box.zMax - 1.0f) < 1e-4f);
}

void TestSupportManager::rateEditRecordsOldAndNew()
{
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}});
    TestChain& c = s.chains[0];
    // The rate edit works on the selected supports, so something has to be selected first.
    w.supports.onInternalSelectedSupport(a->instance.data(), spSupportInstanceList::create(c.nodes));
    const int before = w.stack.count();
    // Takes the old rate, then the new one. With a touch radius of 0.3 the head's upper radius
    // becomes 0.3 * 0.8 = 0.24, and undo gives 0.3 * 0.5 = 0.15.
    w.supports.editSupportTouchAndHeadRate(0.5f, 0.8f);
    QCOMPARE(w.stack.count(), before + 1);
    QVERIFY(qAbs(c.head->upRadius - 0.24f) < 1e-6f);
    QVERIFY(qAbs(w.panel.notices.last().touchHeadRate - 0.8f) < 1e-6f);
    w.stack.undo();
    QVERIFY(qAbs(c.head->upRadius - 0.15f) < 1e-6f);
    QVERIFY(qAbs(w.panel.notices.last().touchHeadRate - 0.5f) < 1e-6f);
}

void TestSupportManager::zeroTouchRadiusHasNoRate()
{
    Workspace w;
    auto a = w.add();
    // Different from the usual 0.5, so the value in the notice can be traced back to the panel's
    // setting.
    TevkSupportParam::Instance()->setCurrentTouchHeadRate(0.7f, false);
    // Without tops this gives just the empty group and list, to be filled with the special chain
    // below.
    TestSupports s = makeSupports(a->instance.data(), {}, false);
    // With a touch radius of zero, the head's radius divided by it is not a finite number. The
    // notice has to fall back on the panel's rate instead.
    TestChain c = makeChain(a->instance.data(), QVector3D(0, 0, 10), 0.0f, 0.0f);
    for (const auto& node : c.nodes) {
        s.group->addChild(node);
        s.list->append(node);
    }
    w.supports.onAddSupportsToInstance(a->instance.data(), s.group, s.list);
    w.supports.onGenerateSupportCommand();
    TevkSupportManager::ValueMap sizes;
    sizes.insert(c.nodes[0].data(), 0.0f);
    w.supports.onInternalChangedSupportTouchPoint(sizes);
    QVERIFY(!w.panel.notices.isEmpty());
    QVERIFY(std::isfinite(w.panel.notices.last().touchHeadRate));
    QCOMPARE(w.panel.notices.last().touchHeadRate, 0.7f);
    w.supports.onInternalSelectedSupport(a->instance.data(), spSupportInstanceList::create(c.nodes));
    // Covers the notices from the selection as well as those from the size change, as either could
    // compute the rate.
    for (const auto& notice : w.panel.notices)
        QVERIFY(std::isfinite(notice.touchHeadRate));
    // No rate to restore: the rate edit records nothing for this support.
    const int before = w.stack.count();
    w.supports.editSupportTouchAndHeadRate(0.5f, 0.8f);
    // The step is pushed all the same; it just holds no value for this support, whose head keeps
    // its radius of 0.
    QCOMPARE(w.stack.count(), before + 1);
    QCOMPARE(c.head->upRadius, 0.0f);
}

void TestSupportManager::bodyRadiusPropagatesUpwards()
{
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}});
    TestChain& c = s.chains[0];
    // The new radius travels up from the body to the joint and to the lower end of the head, and
    // stops there. Record and node are checked in pairs, because each stores its own radius.
    w.supports.updateBodyRadius(0.6f, c.nodes[3].data()); // the body
    QCOMPARE(c.body->upRadius, 0.6f);
    QCOMPARE(static_cast<TevkSupportBody*>(c.nodes[3].data())->radius(), 0.6f);
    QCOMPARE(c.joint->upRadius, 0.6f);
    QCOMPARE(static_cast<TevkSupportJoint*>(c.nodes[2].data())->getRadius(), 0.6f);
    QCOMPARE(c.head->downRadius, 0.6f);
    QCOMPARE(static_cast<TevkSupportHead*>(c.nodes[1].data())->getEndRadius(), 0.6f);
    QCOMPARE(c.touch->upRadius, 0.3f);
    QCOMPARE(c.foot->upRadius, 1.0f); // below: unchanged
    QCOMPARE(static_cast<TevkSupportFoot*>(c.nodes[4].data())->radius(), 1.0f);
}

void TestSupportManager::headLengthMovesJointAndBody()
{
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}});
    TestChain& c = s.chains[0];
    // The head starts at z = 10 and points down, so a length of 3 puts its end at 7. Joint and
    // body start follow to 7, and the body still ends at the foot's top at z = 1, which leaves it
    // 6 long.
    w.supports.updateHeadLength(3.0f, c.nodes[1].data());
    QVERIFY(near(c.head->endPoint, QVector3D(0, 0, 7)));
    QCOMPARE(c.head->length, 3.0f);
    QVERIFY(near(c.joint->startPoint, QVector3D(0, 0, 7)));
    QVERIFY(near(c.nodes[2]->getPosition(), QVector3D(0, 0, 7)));
    QVERIFY(near(c.body->startPoint, QVector3D(0, 0, 7)));
    QCOMPARE(c.body->length, 6.0f);
    // The body's scale is its diameter in x and y, 2 * 1, and its length in z.
    QVERIFY(near(c.nodes[3]->getScale(), QVector3D(2, 2, 6)));
    QVERIFY(near(c.touch->startPoint, QVector3D(0, 0, 10))); // the tip on the model stays
}

void TestSupportManager::sizeCommands_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("touch point") << 0;
    QTest::newRow("head length") << 1;
    QTest::newRow("body radius") << 2;
}

void TestSupportManager::sizeCommands()
{
    QFETCH(int, kind);
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}, {6, 0, 10}});
    TevkSupportManager::ValueMap before, after;
    // Index of the part each command works on: the touch point at 0, the head at 1 and the body at
    // 3.
    const int part = kind == 0 ? 0 : kind == 1 ? 1 : 3;
    for (const TestChain& c : s.chains) {
        // These must equal the sizes makeSupports builds with, since undo writes them back and the
        // test compares against them.
        before.insert(c.nodes[part].data(), kind == 0 ? 0.3f : kind == 1 ? 2.0f : 1.0f);
        after.insert(c.nodes[part].data(), kind == 0 ? 0.4f : kind == 1 ? 2.5f : 0.8f);
    }
    auto value = [&](const TestChain& c) {
        return kind == 0 ? c.touch->upRadius : kind == 1 ? c.head->length : c.body->upRadius;
    };
    // Created after the generation, so signals from building the supports are not counted.
    QSignalSpy changed(&w.supports, &TevkSupportManager::sig_supportChanged);
    if (kind == 0)
        w.stack.push(new ChangedSupportTouchPointCommand(&w.supports, before, after));
    else if (kind == 1)
        w.stack.push(new ChangedHeadLengthCommand(&w.supports, before, after));
    else
        w.stack.push(new ChangedSupportBodyRadiusCommand(&w.supports, before, after));
    for (const TestChain& c : s.chains)
        QCOMPARE(value(c), after.first());
    // One signal for the whole command, although two supports changed.
    QCOMPARE(changed.count(), 1);
    const NotifySelectedSupportArgs told = w.panel.notices.last();
    // Both supports get the same value, so the first entry of the map can stand for either.
    QCOMPARE(kind == 0 ? told.touchPointRadius : kind == 1 ? told.headLength : told.bodyRadius, after.first());
    w.stack.undo();
    for (const TestChain& c : s.chains)
        QCOMPARE(value(c), before.first());
    const NotifySelectedSupportArgs back = w.panel.notices.last();
    QCOMPARE(kind == 0 ? back.touchPointRadius : kind == 1 ? back.headLength : back.bodyRadius, before.first());
    // An empty step still announces a change.
    w.stack.push(new ChangedHeadLengthCommand(&w.supports, {}, {}));
    // One signal each from the push, the undo and the empty step.
    QCOMPARE(changed.count(), 3);
}

void TestSupportManager::editVisitors()
{
    // The chain has no instance and no manager: visitors must work on the nodes alone.
    TestChain c = makeChain(nullptr, QVector3D(0, 0, 10));
    auto* head = static_cast<TevkSupportHead*>(c.nodes[1].data());
    // A hidden head is still rebuilt and stays hidden, in contrast to the hidden foot at the end
    // of this test.
    head->setShowState(TevkSupportInstance::Hidden);
    TevkHeadChangedVistor headVisitor(QVector3D(0, 0, 10), QVector3D(0, 0, 6), 0.2f, 0.9f);
    head->accept(headVisitor);
    QVERIFY(headVisitor.newSupportData());
    QCOMPARE(head->showState(), TevkSupportInstance::Hidden);
    QCOMPARE(head->getEndCenter(), QVector3D(0, 0, 6));
    QCOMPARE(headVisitor.lastHead(), head);
    const TevkBoundingBoxf box = headVisitor.newSupportData()->computeBoundingBox(QMatrix4x4());
    // From z = 10 to z = 6 the head is 4 long, and its mesh, centred on its origin, reaches up to
    // 2.
    QVERIFY(qAbs(box.zMax - 2.0f) < 1e-4f);

    // A visitor that never reached a mesh has none.
    TevkHeadChangedVistor missed(QVector3D(), QVector3D(0, 0, 1), 1, 1);
    // A head visitor sent to a body finds no head to rebuild, so its result must stay null.
    c.nodes[3]->setShowState(TevkSupportInstance::Hidden);
    c.nodes[3]->accept(missed);
    QVERIFY(missed.newSupportData().isNull());

    auto* foot = static_cast<TevkSupportFoot*>(c.nodes[4].data());
    // The two points are deliberately far off. A foot may take the radius from this visitor but
    // must keep its own start point at (0, 0, 1).
    TevkBodyRadiusChangedVistor radius(0.5f, QVector3D(9, 9, 9), QVector3D(8, 8, 8));
    foot->accept(radius);
    QCOMPARE(foot->radius(), 0.5f);
    QCOMPARE(foot->startPoint(), QVector3D(0, 0, 1));
    // The touch point must ignore a body radius entirely, which its unchanged scale shows.
    const QVector3D touchScale = c.nodes[0]->getScale();
    c.nodes[0]->accept(radius);
    QCOMPARE(c.nodes[0]->getScale(), touchScale);

    auto* body = static_cast<TevkSupportBody*>(c.nodes[3].data());
    // Moves the body without resizing it: the radius stays 1 although 5 is passed in. The node
    // sits in the middle of its two ends, so 9 and 1 give z = 5.
    TevkBodyPositionChangedVistor move(5.0f, QVector3D(0, 0, 9), QVector3D(0, 0, 1));
    body->accept(move);
    QCOMPARE(body->radius(), 1.0f);
    QVERIFY(near(body->getPosition(), QVector3D(0, 0, 5)));

    TevkFootDataChangedVistor footData;
    footData.setShape(TevkSupportParam::Octagon);
    foot->accept(footData);
    QVERIFY(footData.newSupportData());
    foot->setShowState(TevkSupportInstance::Hidden);
    // A fresh visitor is needed, because the first one still holds the mesh it built for the
    // visible foot.
    TevkFootDataChangedVistor hiddenFoot;
    foot->accept(hiddenFoot);
    QVERIFY(hiddenFoot.newSupportData().isNull());
}

void TestSupportManager::deletingEverySupportOfALargePlate()
{
    // 200 000 parts deleted in one step and brought back by undo: one part after the other, each
    // searched its group and list, and took minutes. The bound leaves room for a busy machine.
    constexpr int n = 200000;
    Workspace w;
    auto a = w.add();
    auto group = spTevkGroup::create();
    auto list = spSupportInstanceList::create();
    list->reserve(n);
    for (int i = 0; i < n; ++i) {
        // The records carry no links to other parts, so the measured time goes into the group and
        // the list and not into walking trees.
        auto record = QSharedPointer<TevkSupportTreeData>::create();
        record->type = TevkSupportTreeData::Body;
        auto part = QSharedPointer<TevkSupportBody>::create();
        part->setTreeRelation(record);
        part->setInstance(a->instance.data());
        record->supportInstance = part;
        group->addChild(part);
        list->append(part);
    }
    w.supports.onAddSupportsToInstance(a->instance.data(), group, list);
    w.supports.onGenerateSupportCommand();
    w.supports.onGenerateSupportFinish();
    // A snapshot of the children's order, against which the order after the delete and after the
    // undo is checked.
    const QVector<QSharedPointer<TevkNode>> before = group->getChildren();
    // The upper half, last part first.
    QList<QSharedPointer<TevkSupportInstance>> doomed(list->crbegin(), list->crend() - n / 2);
    DeleteSupportInfo info;
    TevkSupportManager::SupportMap selected;
    selected.insert(a->instance.data(), spSupportInstanceList::create(doomed));
    info.setSelectedSupInfo(selected);

    QElapsedTimer timer;
    // Started after the plate is built, so the bound covers the delete, the undo and the checks in
    // between.
    timer.start();
    w.stack.push(new DeleteSupportInstanceCommand(&w.supports, info));
    QCOMPARE(list->size(), n - n / 2);
    QCOMPARE(int(group->getNumChildren()), n - n / 2);
    // The surviving parts keep their order, so the last one is the one just below the cut.
    QCOMPARE(list->last(), (*list)[n / 2 - 1]);
    QCOMPARE(group->getChildren(), before.mid(0, n / 2));
    w.stack.undo();
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(list->size(), n);
    QCOMPARE(int(group->getNumChildren()), n);
    // Back at the end, in the order they were deleted.
    QCOMPARE(group->getChildren().last(), before.at(n / 2));
    // The last part was deleted first, so it comes back first, right behind the survivors. The
    // part at n / 2 was deleted last and ends up at the very end.
    QCOMPARE(group->getChildren().at(n / 2), before.last());
    QVERIFY2(elapsed < 8000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

void TestSupportManager::deleteAndRestore()
{
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}, {6, 0, 10}});
    TestChain& left = s.chains[0];
    TestChain& right = s.chains[1];
    auto braceNode = brace(left, right, a->instance.data());
    // The brace links the two bodies but is not part of either chain, so it is added to group and
    // list by hand.
    s.group->addChild(braceNode);
    s.list->append(braceNode);
    const int partsBefore = s.list->size();

    // Delete the upper part of the left support (touch, head, joint, body); its foot stays.
    DeleteSupportInfo info;
    TevkSupportManager::SupportMap selected;
    selected.insert(a->instance.data(), spSupportInstanceList::create(left.nodes.mid(0, 4)));
    info.setSelectedSupInfo(selected);
    // The brace is listed twice: under the body being deleted, and under the body at its far end.
    // The command needs both to cut the connection on the surviving support as well.
    DeleteSupportInfo::NodeMap own, far;
    own.insert(left.nodes[3], spSupportInstanceList::create(QList<QSharedPointer<TevkSupportInstance>>{braceNode}));
    far.insert(right.nodes[3], spSupportInstanceList::create(QList<QSharedPointer<TevkSupportInstance>>{braceNode}));
    info.setSupportConnMap(own);
    info.setAnotherSupportConnMap(far);
    DeleteSupportInfo::RecordMap below;
    // Names the link between the deleted body and the foot that stays, so the command can cut it
    // and undo can join it again.
    below.insert(left.body, left.foot);
    info.setPreNextTreeData(below);
    w.stack.push(new DeleteSupportInstanceCommand(&w.supports, info));
    // Four parts of the left support and the brace.
    QCOMPARE(s.list->size(), partsBefore - 5);
    QVERIFY(!s.group->getChildren().contains(braceNode.staticCast<TevkNode>()));
    QVERIFY(left.body->connections.isEmpty() && right.body->connections.isEmpty());
    QVERIFY(braceNode->treeRelation()->connectedParts.isEmpty());
    QVERIFY(left.body->getNext().isNull());
    QVERIFY(left.foot->previous.isEmpty());

    w.stack.undo();
    QCOMPARE(s.list->size(), partsBefore);
    QVERIFY(s.group->getChildren().contains(braceNode.staticCast<TevkNode>()));
    // Exactly one connection on each body: the undo must not enter the same brace twice.
    QCOMPARE(left.body->connections.size(), 1);
    QCOMPARE(right.body->connections.size(), 1);
    QCOMPARE(braceNode->treeRelation()->connectedParts.size(), 2);
    QCOMPARE(left.body->getNext(), left.foot);
    QCOMPARE(left.foot->previous, QVector<QSharedPointer<TevkSupportTreeData>>{left.body});
    // Restored nodes come back at the end of the group, touch points too, then the brace.
    const QVector<QSharedPointer<TevkNode>> children = s.group->getChildren();
    QCOMPARE(children.last(), braceNode.staticCast<TevkNode>());
    // The last five children are touch point, head, joint, body and brace, so the touch point is
    // fifth from the end.
    QCOMPARE(children[children.size() - 5], left.nodes[0].staticCast<TevkNode>());
}

void TestSupportManager::addAndUndo()
{
    Workspace w;
    auto a = w.add();
    TestChain c = makeChain(a->instance.data(), QVector3D(0, 0, 10));
    EditInstanceAddedSupportInfo info;
    TevkSupportManager::GroupMap groups;
    // A null group means the instance has none yet. The manager has to create one and put it into
    // the scene.
    groups.insert(a->instance.data(), spTevkGroup());
    TevkSupportManager::SupportMap lists;
    lists.insert(a->instance.data(), spSupportInstanceList::create(c.nodes));
    info.setInstanceGroup(groups);
    info.setInstanceSupportList(lists);
    w.stack.push(new EditAddSupportsCommand(&w.supports, info));
    // Looked up in the manager, because the info given to the command held no group.
    const spTevkGroup group = w.supports.getInstanceSupportGroups().value(a->instance.data());
    QVERIFY(group && w.inScene(group));
    QCOMPARE(w.supports.getSupportsByInstance(a->instance.data())->size(), 5);
    QCOMPARE(group->getChild(0), c.nodes[0].staticCast<TevkNode>()); // touch point first
    QCOMPARE(c.nodes[3]->getStateSet(), w.supports.editUnselectedStateSet);
    w.stack.undo();
    QVERIFY(w.supports.getSupportsByInstance(a->instance.data())->isEmpty());
    QCOMPARE(group->getNumChildren(), 0u);
    QVERIFY(w.inScene(group)); // the empty group and list stay
}

void TestSupportManager::showStateSteps()
{
    Workspace w;
    auto a = w.add();
    TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}});
    w.supports.onInternalSelectedSupport(a->instance.data(), spSupportInstanceList::create(s.chains[0].nodes));
    const int before = w.stack.count();
    w.supports.onChangeSupportShowState(TevkSupportInstance::Shown);
    w.supports.onChangeSupportShowState(TevkSupportInstance::Hidden); // only 1 makes a step
    QCOMPARE(w.stack.count(), before + 1);
    // Changing the state also clears the selection, so the second call above already ran with
    // nothing selected.
    QVERIFY(w.supports.getSelectedSupports().isEmpty());
    // Selected again, so that the empty selection after the undo can only come from the undo
    // itself.
    w.supports.onInternalSelectedSupport(a->instance.data(), spSupportInstanceList::create(s.chains[0].nodes));
    w.stack.undo();
    QVERIFY(w.supports.getSelectedSupports().isEmpty());
}

void TestSupportManager::findWholeTree()
{
    // Two chains merged into one trunk: the second body feeds the first body's record.
    TestChain a = makeChain(nullptr, QVector3D(0, 0, 10));
    TestChain b = makeChain(nullptr, QVector3D(2, 0, 10));
    // This redirects the link from the second body away from its own foot and into the first
    // support.
    b.body->next = a.body;
    a.body->previous.append(b.body);
    TevkSupportManager m;
    QVector<QSet<TevkSupportInstance*>> sets;
    for (const auto& start : {a.touch, a.joint, b.touch, b.body, a.foot}) {
        QList<QSharedPointer<TevkSupportInstance>> list;
        m.findAllNextAndPresSupports(start, list);
        QCOMPARE(list.first(), a.nodes[4]); // the lowest first
        // Collected as sets, because the order behind the lowest part may depend on where the
        // search starts.
        QSet<TevkSupportInstance*> set;
        for (const auto& node : list)
            set.insert(node.data());
        sets << set;
    }
    for (const auto& set : sets)
        QCOMPARE(set, sets.first());
    // All five parts of the first chain and four of the second: its body now leads into the first
    // chain, so its foot is out of reach.
    QCOMPARE(sets.first().size(), 9); // b's foot hangs below nothing of the tree
}

void TestSupportManager::removeConnectionCollectsFarBraces()
{
    TestChain a = makeChain(nullptr, QVector3D(0, 0, 10));
    TestChain b = makeChain(nullptr, QVector3D(6, 0, 10));
    auto braceNode = brace(a, b, nullptr);
    auto lonely = brace(a, b, nullptr);
    // This brace knows only the near body, so it has no far end under which it could be collected.
    lonely->treeRelation()->connectedParts = {a.body.data()};
    TevkSupportManager m;
    // The braces of one support, keyed by the body they hang on, are the input. removeConnection()
    // looks at the other end of each and fills the second map.
    m.getOneSupportConnectionMap().insert(
        a.nodes[3], spSupportInstanceList::create(QList<QSharedPointer<TevkSupportInstance>>{braceNode, lonely}));
    m.removeConnection();
    QCOMPARE(m.getAnotherSupportConnectionMap().size(), 1);
    // The result is keyed by the far body's node and holds the real brace; the lonely one must be
    // missing.
    QCOMPARE(*m.getAnotherSupportConnectionMap().value(b.nodes[3]),
             QList<QSharedPointer<TevkSupportInstance>>{braceNode});
}

void TestSupportManager::ninthStepFreesSupports()
{
    Workspace w;
    auto a = w.add();
    // A weak pointer lets the test see when the support is freed without keeping it alive.
    QWeakPointer<TevkSupportInstance> watch;
    {
        // The inner scope drops the test's own strong pointers, which would otherwise keep the
        // supports alive to the end.
        TestSupports s = w.generate(a->instance.data(), {{0, 0, 10}});
        watch = s.list->first();
    }
    // Removing them leaves the supports held only by the two steps.
    w.instances.removeSupportGroupsFromAllInstances();
    QVERIFY(watch.toStrongRef());
    // Generation and removal are two steps, so six empty ones fill the stack to its limit of eight
    // without pushing anything out.
    for (int i = 0; i < 6; ++i)
        w.stack.push(new ChangedHeadLengthCommand(&w.supports, {}, {}));
    QCOMPARE(w.stack.count(), 8);
    QVERIFY(watch.toStrongRef());
    // The ninth step pushes out the generation. The tenth then pushes out the removal, which was
    // the last to hold the supports.
    w.stack.push(new ChangedHeadLengthCommand(&w.supports, {}, {}));
    QVERIFY(watch.toStrongRef()); // the removal step still holds them
    w.stack.push(new ChangedHeadLengthCommand(&w.supports, {}, {}));
    QVERIFY(watch.toStrongRef().isNull());
}

void TestSupportManager::clearingThePlateIsLinear()
{
    // New Project on a plate of 200 000 supports kept the window frozen for tens of seconds: each
    // part freed searched or moved the parent list of the template mesh that every part shares.
    // The work per support freed must not grow with their number.
    auto clear = [](int supports, double& workPerSupport) {
        Workspace w;
        // Only a raw pointer is kept, so the test does not hold the instance alive. It must not be
        // used after the plate is cleared below.
        TevkModelInstance* model = w.add()->instance.data(); // the entry only on the plate, as there
        QVector<QVector3D> tops;
        // A grid of 50 columns, 5 apart. The integer division gives the row: support 123 is in
        // column 23 of row 2, at (115, 10).
        for (int i = 0; i < supports; ++i)
            tops.append(QVector3D(float(i % 50) * 5.0f, float(i / 50) * 5.0f, 10.0f));
        QWeakPointer<TevkSupportInstance> watch;
        {
            TestSupports s = w.generate(model, tops);
            QCOMPARE(s.chains.size(), supports);
            watch = s.list->last();
        }
        // The counter is shared and keeps growing across the process, so only the difference
        // belongs to this plate.
        const quint64 before = TevkNode::parentRemovalWork();
        w.instances.removeAllInstanceEntryList();
        // Emptying the plate alone does not free the supports, because the undo steps still hold
        // them. Clearing the stack belongs to the measured work.
        w.stack.clear();
        const quint64 work = TevkNode::parentRemovalWork() - before;
        // Proves that the supports were really freed while counting; otherwise a low figure would
        // mean nothing.
        QVERIFY(watch.isNull());
        QVERIFY(w.container->getChildren().isEmpty());
        workPerSupport = double(work) / supports;
    };
    double small = 0, large = 0;
    clear(250, small);
    clear(2000, large);
    // A failed check inside the lambda leaves only the lambda, so the test has to stop here itself
    // before comparing meaningless figures.
    if (QTest::currentTestFailed())
        return;
    // If the work per support grew with their number, 2000 would cost about eight times as much as
    // 250. The factor leaves some slack, and the added 1.0 keeps the bound usable when the small
    // figure is near zero.
    QVERIFY2(large <= 1.5 * small + 1.0,
             qPrintable(QStringLiteral("work per support %1 at 250, %2 at 2000").arg(small).arg(large)));
}

// The generated moc code is included below it because the Q_OBJECT class is declared in this
// source file, and that code needs to see the full class.
TEVK_TEST_MAIN(TestSupportManager)
#include "tst_support_manager.moc"
