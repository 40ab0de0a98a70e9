/*
 * Drives the instance manager and the support manager directly, with no undo stack set, and checks
 * the bookkeeping after each change. Entries hold default-made instances, so pointers alone tell
 * them apart. The selection is read as a filter over the instance list: the flag lives in the
 * entry, the order comes from the list. The support test needs no instance manager, since the
 * support manager finds its groups and lists by the instance's address.
 */
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSupportManager.h"
#include "TevkTestEnv.h"

#include <QtTest>

namespace {
using Entry = TevkModelInstanceManager::InstanceEntry;

QSharedPointer<Entry> newEntry()
{
    auto entry = QSharedPointer<Entry>::create();
    entry->instance = QSharedPointer<TevkModelInstance>::create();
    return entry;
}

// Registered by address, so a counter must outlive the calls that change the scene while it is
// registered.
struct DirtyCounter : TevkModelInstanceManager::SceneDirtyListener
{
    int count = 0;
    void sceneDirtied() override { ++count; }
};
} // namespace

class TestInstanceManager : public QObject
{
    Q_OBJECT
private slots:
    void selectionFollowsTheInstanceList();
    void sceneDirtyListeners();
    void supportsByInstance();
};

void TestInstanceManager::selectionFollowsTheInstanceList()
{
    TevkModelInstanceManager manager;
    auto container = QSharedPointer<TevkGroup>::create();
    manager.setInstanceContainerNode(container);
    QVERIFY(!manager.hasInstance());
    auto a = newEntry(), b = newEntry(), c = newEntry();
    manager.internalAddInstanceList({a, b, c});
    QVERIFY(manager.hasInstance());
    QCOMPARE(container->getNumChildren(), 3u);
    QVERIFY(manager.getSelectedInstance().isEmpty());

    // B selected before A: the answer keeps the order of the instance list.
    manager.internalSelectInstanceList({b, a});
    QCOMPARE(manager.getSelectedInstance(), (QVector<TevkModelInstance*>{a->instance.data(), b->instance.data()}));
    // Deselecting takes only the named entry out: b stays selected without being selected again.
    manager.internalDeselectInstanceList({a});
    QCOMPARE(manager.getSelectedInstance(), (QVector<TevkModelInstance*>{b->instance.data()}));

    // Off the plate an entry keeps its flag, and comes back selected.
    manager.internalRemoveInstanceList({b});
    QVERIFY(manager.getSelectedInstance().isEmpty());
    QVERIFY(b->selected);
    QCOMPARE(container->getNumChildren(), 2u);
    manager.internalAddInstanceList({b});
    QCOMPARE(manager.getSelectedInstance(), (QVector<TevkModelInstance*>{b->instance.data()}));
    // An entry that comes back goes to the end of the list: a, b, c without b is a, c, and then a,
    // c, b.
    QCOMPARE(manager.getAllInstances(),
             (QVector<TevkModelInstance*>{a->instance.data(), c->instance.data(), b->instance.data()}));
}

void TestInstanceManager::sceneDirtyListeners()
{
    TevkModelInstanceManager manager;
    DirtyCounter first, second;
    manager.registerSceneDirtyListener(&first);
    manager.registerSceneDirtyListener(&first); // registered once only
    manager.registerSceneDirtyListener(&second);
    auto a = newEntry();
    manager.internalAddInstanceList({a});
    // One change gives one call, although first was registered twice; a doubled registration would
    // count 2 here.
    QCOMPARE(first.count, 1);
    QCOMPARE(second.count, 1);
    manager.internalSelectInstanceList({a}); // a selection leaves the scene as it was
    QCOMPARE(first.count, 1);
    manager.unRegisterSceneDirtyListener(&second);
    manager.internalRemoveInstanceList({a});
    QCOMPARE(first.count, 2);
    // Still 1 from the first addition, as second was taken off before the removal that raised
    // first to 2.
    QCOMPARE(second.count, 1);
}

void TestInstanceManager::supportsByInstance()
{
    TevkSupportManager supports;
    auto container = spTevkGroup::create();
    supports.setPSupportContainerNode(container);
    // Only the addresses serve as keys here, so plain instances on the stack are enough.
    TevkModelInstance instance, other;
    // An instance without supports has an empty list, never a null one.
    QVERIFY(supports.getSupportsByInstance(&instance));
    QVERIFY(supports.getSupportsByInstance(&instance)->isEmpty());

    spTevkGroup group = spTevkGroup::create();
    spSupportInstanceList list = spSupportInstanceList::create();
    QVERIFY(supports.onAddSupportToTheInstance(&instance, group, list));
    // The very list handed in comes back, not a copy with equal contents.
    QCOMPARE(supports.getSupportsByInstance(&instance), list);
    QCOMPARE(container->getNumChildren(), 1u);
    // A second group for the same instance is refused.
    spTevkGroup another = spTevkGroup::create();
    QVERIFY(!supports.onAddSupportToTheInstance(&instance, another, list));
    QVERIFY(supports.getSupportsByInstance(&other)->isEmpty());

    supports.onRemoveSupportFromInstance(&instance);
    QVERIFY(supports.getSupportsByInstance(&instance)->isEmpty());
    // The emptiness above must not come from clearing the caller's list: the manager answers with
    // a different list object once the instance is forgotten.
    QVERIFY(supports.getSupportsByInstance(&instance) != list);
    QCOMPARE(container->getNumChildren(), 0u);
    QVERIFY(!list.isNull()); // whoever shares the list keeps it
}

TEVK_TEST_MAIN(TestInstanceManager)
#include "tst_instance_manager.moc"
