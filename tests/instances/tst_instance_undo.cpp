/*
 * Checks what the model manager does to its instances, selection, supports and names when models
 * are added, removed, selected, hidden and shown, and how undo and redo reverse it. Most tests
 * build a fresh Scene, call the manager, walk the undo stack, and compare the manager's lists with
 * the scene container and with what the recording delegates and listeners heard. Many checks look
 * at the step count, because a call that changes nothing must not push a step. The later tests
 * cover unit codes, the names made from files and scene, and looking up the manager's interfaces.
 */
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkStateSet.h"
#include "TevkTestEnv.h"
#include "Uniform.h"
#include "helper_instances.h"

#include "TevkUndoStack.h"
#include <QtTest>

using namespace InstanceTesting;

namespace {
// A manager wired as the 3D view and the workspace wire it, with recording stand-ins.
struct Scene
{
    Scene()
    {
        // The small limit matters to the test of calls without effect, which repeats them often
        // enough to push a deletion off the stack if each one made a step.
        stack.setUndoLimit(8);
        container = QSharedPointer<TevkGroup>::create();
        manager.setInstanceContainerNode(container);
        manager.setUndoRedoStack(&stack);
        manager.setSelectedModelChangedDelegate(&supports);
        manager.registerUIDelegate(&panel);
    }

    // Keeps the order of the manager's selected entry list, so comparing the result checks the
    // order of the selection as well as its members.
    QVector<TevkModelInstance*> selectedInOrder() const
    {
        QVector<TevkModelInstance*> out;
        for (const auto& entry : manager.getSelectedEntryList())
            out << entry->instance.data();
        return out;
    }

    TevkUndoStack stack;
    // Kept here so that tests can count its children: a model on show is a child of this node, and
    // a hidden or deleted one is not.
    QSharedPointer<TevkGroup> container;
    RecordingSupportDelegate supports;
    RecordingUIDelegate panel;
    // Declared last so that it is destroyed first, while the stack and the delegates it was given
    // by pointer still exist.
    TevkModelInstanceManager manager;
};

// Returns -1 in each component when the uniform is missing. No real colour has negative parts, so
// a missing uniform fails the comparison instead of passing as black.
QVector3D colourOf(TevkModelInstance* instance, const char* uniform)
{
    const auto value = instance->getOrCreateStateSet()->getUniform(QString::fromLatin1(uniform));
    return value ? value->getValue().value<QVector3D>() : QVector3D(-1, -1, -1);
}

// Keeps just the latest name, so a test sees the final result however many notices came before it.
struct NameRecorder : TevkModelInstanceManager::NameChangedListener
{
    QString last;
    void nameChanged(const QString& name) override { last = name; }
};

// Several recorders write their tags into one shared list, which shows the order in which they
// were called. The list pointer is used without a check, so it must be set before the first
// notice.
struct BoxRecorder : TevkModelInstanceManager::OnBoundingBoxChangedListener
{
    QString tag;
    QStringList* order = nullptr;
    void onChanged(const TevkBoundingBoxf&) override { *order << tag; }
};
} // namespace

class TestInstanceUndo : public QObject
{
    Q_OBJECT
private slots:
    void addingTwoModelsIsOneStep();
    void haveModelNoticesAroundTheLists();
    void deletionKeepsSupportsAndSelection();
    void selectionSteps();
    void selectionColours();
    void rectangleSelection();
    void noOpStepsKeepADeletionUndoable_data();
    void noOpStepsKeepADeletionUndoable();
    void hidingAndShowing();
    void hiddenInstancesLeaveTheBoxes();
    void showAfterUndoneDeletionAddsNoSecondChild();
    void listenersOnceAndInOrder();
    void unitCodeAndScaleValue();
    void names_data();
    void names();
    void sliceNameIsSafeAsAFileName_data();
    void sliceNameIsSafeAsAFileName();
    void interfacesByName();
};

// Adding models makes them the new selection, so the step has to carry the earlier selection too:
// undo must bring back a as selected, not just take b and c away.
void TestInstanceUndo::addingTwoModelsIsOneStep()
{
    Scene s;
    auto a = boxEntry("a.stl");
    s.manager.addInstanceEntryListWithoutLocation({a});
    QCOMPARE(s.manager.getSelectedInstance(), (QVector<TevkModelInstance*>{a->instance.data()}));
    const int before = s.stack.count();

    auto b = boxEntry("b.stl"), c = boxEntry("c.stl");
    s.manager.addInstanceEntryListWithoutLocation({b, c});
    // Two models added in one call give one step, not two.
    QCOMPARE(s.stack.count(), before + 1);
    QCOMPARE(s.container->getNumChildren(), 3u);
    QCOMPARE(s.selectedInOrder(), (QVector<TevkModelInstance*>{b->instance.data(), c->instance.data()}));

    s.stack.undo();
    QCOMPARE(s.manager.getAllInstances(), (QVector<TevkModelInstance*>{a->instance.data()}));
    QCOMPARE(s.container->getNumChildren(), 1u);
    QCOMPARE(s.selectedInOrder(), (QVector<TevkModelInstance*>{a->instance.data()}));
    // The flag on each entry must agree with the selection list, even for entries that are off the
    // plate.
    QVERIFY(!b->selected && !c->selected);

    s.stack.redo();
    QCOMPARE(s.selectedInOrder(), (QVector<TevkModelInstance*>{b->instance.data(), c->instance.data()}));
    QVERIFY(!a->selected);
}

void TestInstanceUndo::haveModelNoticesAroundTheLists()
{
    Scene s;
    // Asks the manager from inside the notice, because the state at that very moment is what
    // counts and a check after the call could not show it.
    struct Asking : TevkUIDelegate
    {
        TevkModelInstanceManager* manager = nullptr;
        QList<bool> answers;
        void onHaveModel() override { answers << manager->hasInstance(); }
        void onNotHaveModel() override { answers << manager->hasInstance(); }
    } asking;
    // The pointer must be set before the delegate is registered and called, since both notices use
    // it unchecked.
    asking.manager = &s.manager;
    s.manager.registerUIDelegate(&asking);
    auto a = boxEntry("a.stl");
    s.manager.addInstanceEntryListWithoutLocation({a});
    s.manager.removeInstanceEntry(a);
    // Told before the first instance arrives and after the last has left.
    QCOMPARE(asking.answers, (QList<bool>{false, false}));
    QCOMPARE(s.panel.calls.count("onHaveModel"), 1);
    QCOMPARE(s.panel.calls.count("onNotHaveModel"), 1);
}

// Follows a support group through a deletion and its undo. While the model is on the plate the
// support manager holds the group; while it is deleted the entry holds it, and the other place is
// empty.
void TestInstanceUndo::deletionKeepsSupportsAndSelection()
{
    Scene s;
    auto a = boxEntry("a.stl"), b = boxEntry("b.stl");
    s.manager.addInstanceEntryListWithoutLocation({a, b});
    const spTevkGroup group = s.supports.giveSupports(a->instance.data());
    // Adding had already selected both models, so this call changes nothing and the adding stays
    // the only step.
    s.manager.selectInstances({a->instance.data(), b->instance.data()});
    QCOMPARE(s.stack.count(), 1); // the same set again is no step

    s.manager.removeInstanceEntry(a->instance);
    QVERIFY(!s.supports.groups.contains(a->instance.data()));
    QCOMPARE(a->supportGroup, group);
    QCOMPARE(s.selectedInOrder(), (QVector<TevkModelInstance*>{b->instance.data()}));
    // A deleted instance has no name to look up, and undo makes the name available again.
    QVERIFY(s.manager.getInstanceNameByInstance(a->instance.data()).isNull());

    s.stack.undo();
    QCOMPARE(s.supports.groups.value(a->instance.data()), group);
    QVERIFY(a->supportGroup.isNull());
    // The returning entry rejoins the selection at its end.
    QCOMPARE(s.selectedInOrder(), (QVector<TevkModelInstance*>{b->instance.data(), a->instance.data()}));
    QCOMPARE(s.manager.getSelectedInstance(), (QVector<TevkModelInstance*>{b->instance.data(), a->instance.data()}));
    QCOMPARE(s.manager.getInstanceNameByInstance(a->instance.data()), QStringLiteral("a.stl"));

    // An instance the manager does not hold removes nothing and pushes nothing.
    const int steps = s.stack.count();
    // This box was never added to the manager.
    s.manager.removeInstanceEntry(boxInstance(1, 1, 1));
    s.manager.removeInstanceEntryList(TevkModelInstanceManager::EntryList{});
    QCOMPARE(s.stack.count(), steps);
    QCOMPARE(s.manager.getAllInstances().size(), 2);
}

// Walks through clicks, ctrl-clicks and the select-all calls. The variable steps holds the
// expected count: it is raised where a step is due and left alone where the call should have no
// effect.
void TestInstanceUndo::selectionSteps()
{
    Scene s;
    auto a = boxEntry("a.stl"), b = boxEntry("b.stl");
    s.manager.addInstanceEntryListWithoutLocation({a, b});
    TevkModelInstance* ia = a->instance.data();
    TevkModelInstance* ib = b->instance.data();

    // Click, then ctrl-click.
    int steps = s.stack.count();
    s.manager.selectInstanceWithClear(ia);
    QCOMPARE(s.stack.count(), ++steps);
    s.manager.appendSelectInstance(ib);
    QCOMPARE(s.stack.count(), ++steps);
    QCOMPARE(s.selectedInOrder(), (QVector<TevkModelInstance*>{ia, ib}));

    // A ctrl-click on a selected one deselects it; undo selects it again behind the others.
    s.manager.deselectInstances(QVector<TevkModelInstance*>{ia});
    QCOMPARE(s.selectedInOrder(), (QVector<TevkModelInstance*>{ib}));
    s.stack.undo();
    QCOMPARE(s.selectedInOrder(), (QVector<TevkModelInstance*>{ib, ia}));
    s.stack.redo();
    QCOMPARE(s.selectedInOrder(), (QVector<TevkModelInstance*>{ib}));
    // Read afresh because the deselection above pushed a step that was not counted.
    steps = s.stack.count();

    // Steps that change nothing are not pushed.
    s.manager.selectInstanceWithClear(ib);
    // The first model is no longer selected at this point, so there is nothing to deselect.
    s.manager.deselectInstances(QVector<TevkModelInstance*>{ia});
    QCOMPARE(s.stack.count(), steps);

    s.manager.selectAllInstances();
    QCOMPARE(s.stack.count(), ++steps);
    s.manager.selectAllInstances();
    QCOMPARE(s.stack.count(), steps);
    s.manager.deselectAllInstances();
    QCOMPARE(s.stack.count(), ++steps);
    QVERIFY(!s.manager.hasSelectedInstance());
    QCOMPARE(s.panel.calls.last(), QStringLiteral("onDeselectedModel"));
    s.manager.deselectAllInstances();
    QCOMPARE(s.stack.count(), steps);
    // Takes back the deselection of both models in one go, as it was one step.
    s.stack.undo();
    QCOMPARE(s.manager.getSelectedInstance(), (QVector<TevkModelInstance*>{ia, ib}));
    // The support manager hears the selection in selection order.
    QVERIFY(!s.supports.selections.isEmpty());
    QCOMPARE(s.supports.selections.last().size(), 2);
}

// Checks that the selection shows in the material colours, and that undo repaints the models along
// with restoring the list.
void TestInstanceUndo::selectionColours()
{
    Scene s;
    auto a = boxEntry("a.stl"), b = boxEntry("b.stl");
    s.manager.addInstanceEntryListWithoutLocation({a, b});
    s.manager.selectInstanceWithClear(a->instance.data());
    // The colours are given as 0 to 255 per channel and divided down to the range 0 to 1 that the
    // uniforms hold.
    const QVector3D selected(71 / 255.0f, 140 / 255.0f, 187 / 255.0f);
    const QVector3D unselected(163 / 255.0f, 163 / 255.0f, 164 / 255.0f);
    for (const char* uniform : {"material.ambient", "material.diffuse"}) {
        // Compared with a tolerance because the channels are floats that come from divisions.
        QVERIFY(qFuzzyCompare(colourOf(a->instance.data(), uniform), selected));
        QVERIFY(qFuzzyCompare(colourOf(b->instance.data(), uniform), unselected));
    }
    s.stack.undo(); // back to both selected
    QVERIFY(qFuzzyCompare(colourOf(b->instance.data(), "material.diffuse"), selected));
}

// Each selecting call passes the complete set under the rectangle, not additions to it. The set
// from before the drag is compared with the one at its end, so what was covered in between does
// not matter.
void TestInstanceUndo::rectangleSelection()
{
    Scene s;
    auto a = boxEntry("a.stl"), b = boxEntry("b.stl"), c = boxEntry("c.stl");
    s.manager.addInstanceEntryListWithoutLocation({a, b, c});
    // Adding selected all three models; this narrows the selection to a and b before the drags
    // begin.
    s.manager.selectInstances({a->instance.data(), b->instance.data()});
    const int steps = s.stack.count();

    // The same set in another order: no step.
    s.manager.onBeginSelecting();
    // The selection passes through c alone and then returns to a and b. If the calls added up, c
    // would still be selected at the end and a step would be due.
    s.manager.onSelecting({c->instance.data()});
    s.manager.onSelecting({b->instance.data(), a->instance.data()});
    s.manager.onEndSelecting();
    QCOMPARE(s.stack.count(), steps);

    // Live while dragging, one step at the end; undo restores the set before the drag.
    s.manager.onBeginSelecting();
    s.manager.onSelecting({a->instance.data()});
    QCOMPARE(s.manager.getSelectedInstance(), (QVector<TevkModelInstance*>{a->instance.data()}));
    // The selection has already changed, but the stack must stay untouched until the drag ends.
    QCOMPARE(s.stack.count(), steps);
    s.manager.onSelecting({a->instance.data(), c->instance.data()});
    s.manager.onEndSelecting();
    QCOMPARE(s.stack.count(), steps + 1);
    QCOMPARE(s.manager.getSelectedInstance(), (QVector<TevkModelInstance*>{a->instance.data(), c->instance.data()}));
    s.stack.undo();
    QCOMPARE(s.manager.getSelectedInstance(), (QVector<TevkModelInstance*>{a->instance.data(), b->instance.data()}));
}

// The number in each row picks the case of the switch in the test below.
void TestInstanceUndo::noOpStepsKeepADeletionUndoable_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("select the same set") << 0;
    QTest::newRow("deselect all with nothing selected") << 1;
    QTest::newRow("hide and show nothing") << 2;
    QTest::newRow("drags without a step") << 3;
    QTest::newRow("arrow-key moves") << 4;
    QTest::newRow("show what is shown") << 5;
}

// Deletes a model, repeats a call that should have no effect, and then checks that undo can still
// reach the deletion.
void TestInstanceUndo::noOpStepsKeepADeletionUndoable()
{
    QFETCH(int, kind);
    Scene s;
    auto a = boxEntry("a.stl"), b = boxEntry("b.stl");
    s.manager.addInstanceEntryListWithoutLocation({a, b});
    s.manager.selectInstanceWithClear(a->instance.data());
    // Only a was selected, so the deletion leaves an empty selection, which row 1 needs. The other
    // rows select b next.
    s.manager.removeSelectedInstanceEntryList();
    if (kind != 1)
        s.manager.selectInstanceWithClear(b->instance.data());
    const int steps = s.stack.count();
    // Twenty repeats against a limit of 8: if each pushed a step, the deletion would fall off the
    // bottom of the stack and a could not come back.
    for (int i = 0; i < 20; ++i) {
        switch (kind) {
        case 0:
            s.manager.selectInstances({b->instance.data()});
            break;
        case 1:
            s.manager.deselectAllInstances();
            break;
        case 2:
            // A null pointer and an instance that is not on the plate must both be passed over
            // without a step.
            s.manager.hideInstances({nullptr, a->instance.data()}); // a is off the plate
            s.manager.showInstances({});
            break;
        case 3:
            // Each drag ends without a step in between, so its start and end states are the same.
            s.manager.onBeginMoving();
            s.manager.onEndMoving();
            s.manager.onBeginRotating();
            s.manager.onEndRotating();
            s.manager.onBeginScaling();
            s.manager.onEndScaling();
            break;
        case 4:
            // A move outside begin and end does change the position, but it records no step.
            s.manager.onMoving(QVector3D(1, 0, 0));
            break;
        case 5:
            s.manager.showInstances({b->instance.data()});
            break;
        }
    }
    QCOMPARE(s.stack.count(), steps);
    // Stops when the stack runs out as well, so a lost deletion shows up as a failed check and not
    // as an endless loop.
    while (s.stack.canUndo() && !s.manager.hasInstance(a->instance))
        s.stack.undo();
    QVERIFY(s.manager.hasInstance(a->instance));
}

// Hiding takes the model out of the container and parks its supports on the entry, but the manager
// still holds the instance. Showing or undoing reverses both.
void TestInstanceUndo::hidingAndShowing()
{
    Scene s;
    auto a = boxEntry("a.stl");
    s.manager.addInstanceEntryListWithoutLocation({a});
    TevkModelInstance* ia = a->instance.data();
    const spTevkGroup group = s.supports.giveSupports(ia);
    s.panel.calls.clear();

    s.manager.hideInstances({ia});
    QCOMPARE(s.container->getNumChildren(), 0u);
    QVERIFY(!s.supports.groups.contains(ia));
    QCOMPARE(a->supportGroup, group);
    // The panel is told there is no model as soon as none is on show, although hasInstance() still
    // counts the hidden one.
    QVERIFY(s.panel.calls.contains("onNotHaveModel"));
    QVERIFY(s.manager.hasInstance()); // hidden, not removed

    s.panel.calls.clear();
    s.stack.undo();
    QCOMPARE(s.container->getNumChildren(), 1u);
    QCOMPARE(s.supports.groups.value(ia), group);
    QVERIFY(a->supportGroup.isNull());
    QVERIFY(s.panel.calls.contains("onHaveModel"));

    s.stack.redo();
    QCOMPARE(s.container->getNumChildren(), 0u);
    const int steps = s.stack.count();
    s.manager.hideInstances({ia}); // hidden already
    QCOMPARE(s.stack.count(), steps);
    // Showing is a step of its own and hands back the same support group, not a new one.
    s.manager.showInstances({ia});
    QCOMPARE(s.stack.count(), steps + 1);
    QCOMPARE(s.supports.groups.value(ia), group);
}

// Box b sits at 50 and reaches 10 further, which gives 60. Once it is hidden the boxes must shrink
// to the edge of a, at 10.
void TestInstanceUndo::hiddenInstancesLeaveTheBoxes()
{
    Scene s;
    auto a = boxEntry("a.stl");
    auto b = boxEntry("b.stl");
    b->instance->setPosition(QVector3D(50, 0, 0));
    s.manager.addInstanceEntryListWithoutLocation({a, b});
    QCOMPARE(s.manager.getAllInstancesBoundingBox().xMax, 60.0f);
    QCOMPARE(s.manager.getSelectedBoundingBoxWithSupports().xMax, 60.0f);
    s.manager.hideInstances({b->instance.data()});
    QCOMPARE(s.manager.getAllInstancesBoundingBox().xMax, 10.0f);
    QCOMPARE(s.manager.getSceneBoundingBox().xMax, 10.0f);
    QCOMPARE(s.manager.getSelectedBoundingBox().xMax, 10.0f);
    QCOMPARE(s.manager.getSelectedInstancesBoundingBox().xMax, 10.0f);
    s.manager.deselectAllInstances();
    // With nothing selected the result is an invalid box, which callers can tell apart from a real
    // one by asking valid().
    QVERIFY(!s.manager.getSelectedInstancesBoundingBox().valid());
}

// Hiding and deleting both take the node out of the container, so undoing both could put it back
// twice. The child count must still be 1.
void TestInstanceUndo::showAfterUndoneDeletionAddsNoSecondChild()
{
    Scene s;
    auto a = boxEntry("a.stl");
    s.manager.addInstanceEntryListWithoutLocation({a});
    s.manager.hideInstances({a->instance.data()});
    s.manager.removeInstanceEntry(a);
    s.stack.undo(); // the deletion: the node comes back
    s.stack.undo(); // the hide: showing must not add it twice
    QCOMPARE(s.container->getNumChildren(), 1u);
    QCOMPARE(s.manager.getAllInstancesBoundingBox().xMax, 10.0f);
}

// Registers one listener twice, and the panel a second time after the Scene did so, to show that
// repeats are ignored and that notices go out in the order of registration.
void TestInstanceUndo::listenersOnceAndInOrder()
{
    Scene s;
    QStringList order;
    BoxRecorder first, second;
    first.tag = "first";
    second.tag = "second";
    first.order = second.order = &order;
    s.manager.registerSelectedBoundingBoxChangedListener(&first);
    s.manager.registerSelectedBoundingBoxChangedListener(&second);
    s.manager.registerSelectedBoundingBoxChangedListener(&first);
    s.manager.registerUIDelegate(&s.panel);
    s.manager.addInstanceEntryListWithoutLocation({boxEntry("a.stl")});
    // Clears what the adding caused, so that the lists hold the notices of the deselection alone.
    order.clear();
    s.panel.calls.clear();
    s.manager.deselectAllInstances();
    QCOMPARE(order, (QStringList{"first", "second"}));
    QCOMPARE(s.panel.calls, (QStringList{"onDeselectedModel"}));
    QVERIFY(s.manager.unregisterSelectedBoundingBoxChangedListener(&first));
    // The second attempt must fail: it shows that the repeated registration left no extra entry
    // behind.
    QVERIFY(!s.manager.unregisterSelectedBoundingBoxChangedListener(&first));
}

void TestInstanceUndo::unitCodeAndScaleValue()
{
    Scene s;
    auto a = boxEntry("a.stl"), b = boxEntry("b.stl");
    a->instance->setValueUnit("millimeter");
    b->instance->setValueUnit("inch");
    b->instance->setScale(QVector3D(3, 3, 3));
    s.manager.addInstanceEntryListWithoutLocation({a, b});
    // A selection with different units reports 2; below, inch alone gives 0 and millimeter alone
    // gives 1.
    QCOMPARE(s.panel.lastSelect.unitCode, 2);
    // The scales are 1 and 3, and the panel gets 1: neither their average of 2 nor the larger one.
    QCOMPARE(s.panel.lastSelect.scale, 1.0f);
    s.manager.selectInstanceWithClear(b->instance.data());
    QCOMPARE(s.panel.lastSelect.unitCode, 0);
    QCOMPARE(s.panel.lastSelect.scale, 3.0f);
    s.manager.selectInstanceWithClear(a->instance.data());
    QCOMPARE(s.panel.lastSelect.unitCode, 1);
    // Position: centre X and Y, lowest Z of the models alone.
    QCOMPARE(s.panel.lastSelect.position, QVector3D(0, 0, 0));
    s.manager.deselectAllInstances();
    QCOMPARE(s.manager.getScaleValue(), 1.0f); // left as it was
}

// The viewer name keeps the extension and is shortened for display, while the slice name drops it.
// In the last row e.stl comes twice, which leaves five different files: three are written out and
// the other two become "and 2 more".
void TestInstanceUndo::names_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<QString>("slice");
    // The 25 characters are cut in the middle to 20: the first 11, three dots and the last 6. The
    // slice name keeps its 21 letters.
    QTest::newRow("long single name") << QStringList{"/m/abcdefghijklmnopqrstu.stl"} << QString()
                                      << "abcdefghijk...tu.stl"
                                      << "abcdefghijklmnopqrstu";
    QTest::newRow("same file twice") << QStringList{"/m/a.stl", "/m/a.stl"} << QString() << "a.stl"
                                     << "a";
    // A scene name takes the place of the model names in both results.
    QTest::newRow("project") << QStringList{"/m/a.stl"} << "/p/plate.tevk"
                             << "plate.tevk"
                             << "plate";
    // Without models or a scene name the viewer name is empty, but the slice name falls back to a
    // fixed word so that it is never blank here.
    QTest::newRow("empty scene") << QStringList{} << QString() << QString() << "job";
    // In the order the models came, whatever the names' hashes: the same plate, the same names.
    QTest::newRow("several files, plate order")
        << QStringList{"/m/e.stl", "/m/b.stl", "/m/d.stl", "/m/a.stl", "/m/e.stl", "/m/c.stl"} << QString()
        << "e.stl, b.stl, d.stl, and 2 more"
        << "e_b_d_a_c";
}

void TestInstanceUndo::names()
{
    QFETCH(QStringList, files);
    QFETCH(QString, scene);
    QFETCH(QString, viewer);
    QFETCH(QString, slice);
    Scene s;
    NameRecorder viewerName, sliceName;
    // Both listeners are in place before the models arrive, and the names are compared after the
    // last change, so notices in between do not affect the result.
    s.manager.setViewerNameListener(&viewerName);
    s.manager.registerSliceNameListener(&sliceName);
    TevkModelInstanceManager::EntryList entries;
    for (const QString& file : files)
        entries << boxEntry(file);
    s.manager.addInstanceEntryListWithoutLocation(entries);
    // A null scene name leaves the names to be made from the models.
    s.manager.setSceneName(scene);
    QCOMPARE(viewerName.last, viewer);
    QCOMPARE(sliceName.last, slice);
}

void TestInstanceUndo::sliceNameIsSafeAsAFileName_data()
{
    QTest::addColumn<QString>("scene");
    QTest::newRow("parent folders") << "../../x";
    QTest::newRow("backslashes") << "..\\..\\x";
    // The null character is added separately because it would end the string literal if written
    // inside it.
    QTest::newRow("control characters") << QString("a\nb\tc") + QChar(0) + "d.tevk";
    // Taking off the extension leaves ".tevk", which still starts with a dot.
    QTest::newRow("hidden file") << ".tevk.tevk";
}

// Checks what the slice name must not contain rather than its exact text, so the way characters
// are replaced can change without breaking the test. No models are added at first, so the name
// comes from the scene name alone.
void TestInstanceUndo::sliceNameIsSafeAsAFileName()
{
    QFETCH(QString, scene);
    Scene s;
    NameRecorder sliceName;
    s.manager.registerSliceNameListener(&sliceName);
    s.manager.setSceneName(scene);
    QVERIFY(!sliceName.last.isEmpty());
    QVERIFY(!sliceName.last.contains('/'));
    QVERIFY(!sliceName.last.contains('\\'));
    QVERIFY(!sliceName.last.startsWith('.'));
    // Characters below 0x20 are control characters; the space at 0x20 is the first one allowed.
    for (const QChar c : sliceName.last)
        QVERIFY(c.unicode() >= 0x20);

    // Three short models: the names joined in the plate's order.
    s.manager.setSceneName(QString());
    NameRecorder viewerName;
    s.manager.setViewerNameListener(&viewerName);
    s.manager.addInstanceEntryListWithoutLocation({boxEntry("/m/a.stl"), boxEntry("/m/b.stl"), boxEntry("/m/c.stl")});
    QCOMPARE(viewerName.last, QString("a.stl, b.stl, c.stl"));
    QCOMPARE(sliceName.last, QString("a_b_c"));
}

// Casts through the meta-object system. A class can inherit an interface and still compile without
// listing it in Q_INTERFACES, but then qobject_cast returns null, and that is what this test would
// catch.
void TestInstanceUndo::interfacesByName()
{
    TevkModelInstanceManager manager;
    QObject* object = &manager;
    QVERIFY(qobject_cast<IMoveModifyObserver*>(object));
    QVERIFY(qobject_cast<IRotateModifyObserver*>(object));
    QVERIFY(qobject_cast<IScaleModifyObserver*>(object));
    QVERIFY(qobject_cast<ISupportModifyObserver*>(object));
}

TEVK_TEST_MAIN(TestInstanceUndo)
#include "tst_instance_undo.moc"
