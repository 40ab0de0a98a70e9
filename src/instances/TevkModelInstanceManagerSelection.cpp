// Selecting model instances: by a click, by a rubber band and from the model list, each change
// one step of the undo history; and the selection changes that the steps carry out.
#include "DeselectInstanceCommand.h"
#include "IModelListView.h"
#include "SelectInstanceCommand.h"
#include "TevkColorSetting.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkStateSet.h"
#include "Uniform.h"

#include <QSet>

// ---- selection

void TevkModelInstanceManager::pushSelection(const EntryList& newSelection)
{
    // Compared as sets, so the same models picked in another order count as no change.
    if (isInstanceEntryListEqual(selectedEntryList, newSelection))
        return; // a step that changes nothing would push a real edit out of the short history
    push(new SelectInstanceCommand(this, InstancesSelectedInfo{selectedEntryList, newSelection}));
}

void TevkModelInstanceManager::selectInstanceWithClear(TevkModelInstance* instance)
{
    // The new selection replaces the old one. deselectAllInstances passes null here to ask for an
    // empty selection.
    pushSelection(entriesOf(instance));
}

void TevkModelInstanceManager::appendSelectInstance(TevkModelInstance* instance)
{
    // Adding a model that is already selected repeats its entry in the sum, but the comparison in
    // pushSelection ignores repeats, so a second click leaves no step.
    pushSelection(selectedEntryList + entriesOf(instance));
}

void TevkModelInstanceManager::selectInstances(QVector<TevkModelInstance*> instances)
{
    pushSelection(entriesOf(instances));
}

void TevkModelInstanceManager::selectAllInstances()
{
    selectInstances(getAllInstances());
}

void TevkModelInstanceManager::deselectAllInstances()
{
    selectInstanceWithClear(nullptr);
}

void TevkModelInstanceManager::deselectInstances(QVector<TevkModelInstance*> instances)
{
    EntryList entries;
    for (const auto& entry : entriesOf(instances)) {
        // Only entries that are selected now enter the step, so undoing it does not select models
        // that were not selected before.
        if (selectedEntryList.contains(entry))
            entries.append(entry);
    }
    if (entries.isEmpty())
        return; // deselecting what is not selected changes nothing
    push(new DeselectInstanceCommand(this, entries));
}

void TevkModelInstanceManager::deselectInstances(const QVector<QSharedPointer<TevkModelInstance>>& instances)
{
    QVector<TevkModelInstance*> plain;
    for (const auto& instance : instances)
        plain.append(instance.data());
    deselectInstances(plain);
}

void TevkModelInstanceManager::deSelectInstance(QSharedPointer<TevkModelInstance> instance)
{
    deselectInstances(QVector<TevkModelInstance*>{instance.data()});
}

void TevkModelInstanceManager::onBeginSelecting()
{
    // The selection from before the band is kept until onEndSelecting. The three calls belong
    // together in the order begin, selecting as often as needed, end.
    beginSelectedEntryList = selectedEntryList;
}

void TevkModelInstanceManager::onSelecting(const QVector<TevkModelInstance*>& instances)
{
    // Applied directly, without a step, because this runs again and again while the band is
    // dragged. Each call replaces the selection with what the band holds at that moment.
    internalSelectInstanceList(entriesOf(instances));
}

void TevkModelInstanceManager::onEndSelecting()
{
    // One step for the whole drag, from the snapshot to the final selection. When the step selects
    // what is already selected, internalSelectInstanceList simply clears and rebuilds the same
    // state. A band that ends where it began leaves no step.
    if (!isInstanceEntryListEqual(selectedEntryList, beginSelectedEntryList))
        push(new SelectInstanceCommand(this, InstancesSelectedInfo{beginSelectedEntryList, selectedEntryList}));
    // The snapshot holds shared pointers and would keep deleted entries alive until the next band.
    beginSelectedEntryList.clear();
}

bool TevkModelInstanceManager::isInstanceEntryListEqual(const EntryList& first, const EntryList& second)
{
    // Sets drop order and repeats: a, b equals b, a, a. The elements are compared as pointers, so
    // two entries for copies of one model remain different.
    const QSet<QSharedPointer<InstanceEntry>> a(first.begin(), first.end());
    const QSet<QSharedPointer<InstanceEntry>> b(second.begin(), second.end());
    return a == b;
}

// ---- the selection changes of the commands

void TevkModelInstanceManager::internalSelectInstanceList(const EntryList& entries)
{
    // A copy: the caller may pass the selection itself.
    const EntryList list = entries;
    // All flags are cleared before any is set, because the second loop uses them to spot repeats.
    // This relies on flag and list agreeing: an entry flagged as selected but missing from the
    // list would be skipped below and never join the selection.
    for (const auto& entry : selectedEntryList) {
        entry->selected = false;
        colourInstance(entry->instance.data(), false);
        if (modelManagerWid)
            modelManagerWid->setSelectStateModelItem(entry->instance.data(), false);
    }
    // Cleared only after the loop, which still needs the old entries to reset their colours and
    // rows.
    selectedEntryList.clear();
    for (const auto& entry : list) {
        if (entry->selected)
            continue; // named twice: selected once, or a move would move it twice
        selectedEntryList.append(entry);
        entry->selected = true;
        colourInstance(entry->instance.data(), true);
        if (modelManagerWid)
            modelManagerWid->setSelectStateModelItem(entry->instance.data(), true);
    }
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(list));
    updateForSelectInstance();
    requestDraw();
}

void TevkModelInstanceManager::internalDeselectInstanceList(const EntryList& entries)
{
    // Touches just the given entries and leaves the rest of the selection in its order. removeOne
    // does nothing for an entry that is not selected, so repeating one does no harm.
    for (const auto& entry : entries) {
        selectedEntryList.removeOne(entry);
        colourInstance(entry->instance.data(), false);
        if (modelManagerWid)
            modelManagerWid->setSelectStateModelItem(entry->instance.data(), false);
        entry->selected = false;
    }
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    // Comes after the list has changed, since what depends on the selection has to be worked out
    // from the entries that remain.
    updateForSelectInstance();
    requestDraw();
}

void TevkModelInstanceManager::colourInstance(TevkModelInstance* instance, bool selected)
{
    if (!instance)
        return;
    const QColor colour = selected ? TevkColorSetting::SELECTED_COLOR : TevkColorSetting::UNSELECTED_COLOR;
    // QColor gives its parts as 0 to 1, so a channel of 255 becomes 1.0.
    const QVector3D rgb(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
    const auto stateSet = instance->getOrCreateStateSet();
    // Ambient and diffuse get the same colour, so lit and unlit sides of the model both show
    // whether it is selected.
    stateSet->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.ambient"), rgb), 1);
    stateSet->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.diffuse"), rgb), 1);
}
