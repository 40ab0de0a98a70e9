#include "TevkModelInstanceManager.h"

#include "AddInstanceCommand.h"
#include "ArrangeInstancesCommand.h"
#include "DeleteInstanceCommand.h"
#include "DeselectInstanceCommand.h"
#include "HideInstanceCommand.h"
#include "IModelListView.h"
#include "InstancesArrangeInfo.h"
#include "MirrorInstanceCommand.h"
#include "MoveInstancesCommand.h"
#include "RotateInstancesCommand.h"
#include "ScaleInstancesCommand.h"
#include "SelectInstanceCommand.h"
#include "ShowInstanceCommand.h"
#include "TevkColorSetting.h"
#include "TevkFloorInstanceVistor.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkPlaneConstraint.h"
#include "TevkPrinterProperty.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkStateSet.h"
#include "TevkSupportCopier.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkUnitNames.h"
#include "Uniform.h"

#include "TevkUndoStack.h"
#include <QDebug>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
template <typename T> void appendOnce(std::vector<T*>& list, T* item)
{
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

template <typename T> bool removeFirst(std::vector<T*>& list, T* item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

QVector3D selectionPoint(const TevkBoundingBoxf& box)
{
    const QVector3D centre = box.center();
    return QVector3D(centre.x(), centre.y(), box.zMin);
}

// First 11 characters, "..." and the last 6 of a name that is too long for its label.
QString shortened(const QString& name, int limit)
{
    if (name.size() < limit)
        return name;
    return name.left(11) + QStringLiteral("...") + name.right(6);
}

// The slice name ends in a job file's path: nothing in it may leave the folder or hide the file.
QString safeJobName(QString name)
{
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("job");
    return name;
}

bool overlaps(const TevkBoundingBoxf& a, const TevkBoundingBoxf& b)
{
    // Touching counts: a model placed flush against another would print fused to it.
    return std::max(a.xMin, b.xMin) <= std::min(a.xMax, b.xMax) &&
           std::max(a.yMin, b.yMin) <= std::min(a.yMax, b.yMax) && std::max(a.zMin, b.zMin) <= std::min(a.zMax, b.zMax);
}

enum class Place
{
    Inside,  // free and inside the build area
    Outside, // free, but (partly) outside the build area
    None     // no free side at all: the caller uses the plate centre
};

// The free-place search over plain boxes. `box` is the model's box as it stands at the plate
// centre; a candidate is that box moved by (x, y). Sides are tried model by model in the order
// -X, +X, +Y, -Y: first inside the build area, then, when nothing there is free, anywhere.
Place searchFreePlace(const TevkBoundingBoxf& box, const QVector<TevkBoundingBoxf>& others, double gapMm,
                      const QVector3D& area, bool ignoreArea, double& x, double& y)
{
    const double w = double(box.xMax) - box.xMin;
    const double d = double(box.yMax) - box.yMin;
    const double halfX = area.x() / 2.0, halfY = area.y() / 2.0;
    auto insideArea = [&](const TevkBoundingBoxf& c) {
        return c.xMin >= -halfX && c.xMax <= halfX && c.yMin >= -halfY && c.yMax <= halfY && box.zMin >= 0.0f &&
               box.zMax <= area.z();
    };
    x = 0.0;
    y = 0.0;
    if (w >= area.x() || d >= area.y())
        return Place::None;
    if (others.isEmpty())
        return insideArea(box) ? Place::Inside : Place::Outside;
    for (const bool areaOff : {ignoreArea, true}) {
        for (const TevkBoundingBoxf& ob : others) {
            const double candidates[4][2] = {
                {ob.xMin - (w / 2 + gapMm), (double(ob.yMin) + ob.yMax) / 2},
                {ob.xMax + (w / 2 + gapMm), (double(ob.yMin) + ob.yMax) / 2},
                {(double(ob.xMin) + ob.xMax) / 2, ob.yMax + (d / 2 + gapMm)},
                {(double(ob.xMin) + ob.xMax) / 2, ob.yMin - (d / 2 + gapMm)},
            };
            for (const auto& candidate : candidates) {
                const float cx = float(candidate[0]), cy = float(candidate[1]);
                const TevkBoundingBoxf c(box.xMin + cx, box.yMin + cy, box.zMin, box.xMax + cx, box.yMax + cy,
                                         box.zMax);
                const bool inside = insideArea(c);
                if (!inside && !areaOff)
                    continue;
                if (std::any_of(others.begin(), others.end(),
                                [&](const TevkBoundingBoxf& p) { return overlaps(c, p); }))
                    continue;
                x = cx;
                y = cy;
                return inside ? Place::Inside : Place::Outside;
            }
        }
        if (areaOff)
            break; // the pass without the area test is the last one
    }
    return Place::None;
}

QVector<TevkBoundingBoxf> boxesOf(const QVector<QSharedPointer<TevkModelInstance>>& instances)
{
    QVector<TevkBoundingBoxf> boxes;
    boxes.reserve(instances.size());
    for (const auto& instance : instances) {
        if (instance)
            boxes.append(instance->getBoundingBox());
    }
    return boxes;
}
} // namespace

TevkModelInstanceManager::TevkModelInstanceManager() = default;

TevkModelInstanceManager::~TevkModelInstanceManager() = default;

void TevkModelInstanceManager::setInstanceContainerNode(QSharedPointer<TevkGroup> node)
{
    instanceContainerNode = node;
}

void TevkModelInstanceManager::setSelectedModelChangedDelegate(SelectedModelSupportChangedDelegate* delegate)
{
    selectedModelChangedDelegate = delegate;
}

void TevkModelInstanceManager::registerUIDelegate(TevkUIDelegate* delegate)
{
    appendOnce(uiDelegates, delegate);
}

void TevkModelInstanceManager::unregisterUIDelegate(TevkUIDelegate* delegate)
{
    removeFirst(uiDelegates, delegate);
}

void TevkModelInstanceManager::registerAllBoundingBoxChangedListener(OnBoundingBoxChangedListener* listener)
{
    appendOnce(allBoundingBoxListeners, listener);
}

bool TevkModelInstanceManager::unregisterAllBoundingBoxChangedListener(OnBoundingBoxChangedListener* listener)
{
    return removeFirst(allBoundingBoxListeners, listener);
}

void TevkModelInstanceManager::registerSelectedBoundingBoxChangedListener(OnBoundingBoxChangedListener* listener)
{
    appendOnce(selectedBoundingBoxListeners, listener);
}

bool TevkModelInstanceManager::unregisterSelectedBoundingBoxChangedListener(OnBoundingBoxChangedListener* listener)
{
    return removeFirst(selectedBoundingBoxListeners, listener);
}

void TevkModelInstanceManager::registerSceneDirtyListener(SceneDirtyListener* listener)
{
    appendOnce(sceneDirtyListeners, listener);
}

void TevkModelInstanceManager::unRegisterSceneDirtyListener(SceneDirtyListener* listener)
{
    removeFirst(sceneDirtyListeners, listener);
}

void TevkModelInstanceManager::registerSliceNameListener(NameChangedListener* listener)
{
    appendOnce(sliceNameListeners, listener);
}

void TevkModelInstanceManager::unRegisterSliceNameListener(NameChangedListener* listener)
{
    removeFirst(sliceNameListeners, listener);
}

// ---- queries

QVector<QSharedPointer<TevkModelInstance>> TevkModelInstanceManager::getAllInstance() const
{
    QVector<QSharedPointer<TevkModelInstance>> instances;
    instances.reserve(instanceEntryList.size());
    for (const auto& entry : instanceEntryList)
        instances.append(entry->instance);
    return instances;
}

QVector<TevkModelInstance*> TevkModelInstanceManager::getAllInstances() const
{
    return instancesOf(instanceEntryList);
}

QVector<TevkModelInstance*> TevkModelInstanceManager::getSelectedInstance() const
{
    QVector<TevkModelInstance*> instances;
    for (const auto& entry : instanceEntryList) {
        if (entry->selected)
            instances.append(entry->instance.data());
    }
    return instances;
}

bool TevkModelInstanceManager::hasInstance(QSharedPointer<TevkModelInstance> instance) const
{
    return !entriesOf(instance.data()).isEmpty();
}

QString TevkModelInstanceManager::getInstanceNameByInstance(TevkModelInstance* instance) const
{
    const EntryList entries = entriesOf(instance);
    return entries.isEmpty() ? QString() : entries.first()->name;
}

bool TevkModelInstanceManager::isShown(const TevkModelInstance* instance) const
{
    if (!instanceContainerNode)
        return true;
    const auto& children = instanceContainerNode->getChildren();
    return std::any_of(children.begin(), children.end(),
                       [instance](const QSharedPointer<TevkNode>& child) { return child.data() == instance; });
}

TevkBoundingBoxf TevkModelInstanceManager::boxOfShown(const EntryList& entries) const
{
    TevkBoundingBoxf box;
    for (const auto& entry : entries) {
        if (isShown(entry->instance.data()))
            box.expandBy(entry->instance->getBoundingBox());
    }
    return box;
}

TevkBoundingBoxf TevkModelInstanceManager::getSelectedInstancesBoundingBox() const
{
    return boxOfShown(selectedEntryList);
}

TevkBoundingBoxf TevkModelInstanceManager::getAllInstancesBoundingBox() const
{
    return boxOfShown(instanceEntryList);
}

TevkModelInstanceManager::EntryList TevkModelInstanceManager::entriesOf(const TevkModelInstance* instance) const
{
    EntryList entries;
    if (!instance)
        return entries;
    for (const auto& entry : instanceEntryList) {
        if (entry->instance.data() == instance)
            entries.append(entry);
    }
    return entries;
}

TevkModelInstanceManager::EntryList
TevkModelInstanceManager::entriesOf(const QVector<TevkModelInstance*>& instances) const
{
    EntryList entries;
    for (TevkModelInstance* instance : instances)
        entries += entriesOf(instance);
    return entries;
}

QVector<TevkModelInstance*> TevkModelInstanceManager::instancesOf(const EntryList& entries) const
{
    QVector<TevkModelInstance*> instances;
    instances.reserve(entries.size());
    for (const auto& entry : entries)
        instances.append(entry->instance.data());
    return instances;
}

// ---- pushing steps

void TevkModelInstanceManager::push(TevkUndoCommand* command)
{
    if (undoRedoStack) {
        undoRedoStack->push(command);
        return;
    }
    // Without a history the change still happens; it just cannot be undone.
    command->redo();
    delete command;
}

void TevkModelInstanceManager::pushSelection(const EntryList& newSelection)
{
    if (isInstanceEntryListEqual(selectedEntryList, newSelection))
        return; // a step that changes nothing would push a real edit out of the short history
    push(new SelectInstanceCommand(this, InstancesSelectedInfo{selectedEntryList, newSelection}));
}

void TevkModelInstanceManager::pushDeletion(const EntryList& entries)
{
    if (entries.isEmpty())
        return;
    push(new DeleteInstanceCommand(this, entries));
}

void TevkModelInstanceManager::pushAddition(const EntryList& entries)
{
    for (const auto& entry : entries)
        entry->selected = false;
    const InstancesSelectedInfo info{selectedEntryList, entries};
    if (undoRedoStack) {
        undoRedoStack->beginMacro(QString());
        undoRedoStack->push(new AddInstanceCommand(this, entries));
        undoRedoStack->push(new SelectInstanceCommand(this, info));
        undoRedoStack->endMacro();
        return;
    }
    push(new AddInstanceCommand(this, entries));
    push(new SelectInstanceCommand(this, info));
}

// ---- adding and removing

bool TevkModelInstanceManager::addInstanceEntryList(const EntryList& entries)
{
    QVector<QSharedPointer<TevkModelInstance>> others = getAllInstance();
    bool allInside = true;
    for (const auto& entry : entries) {
        if (!findInstanceLocation(entry->instance.data(), others, 2.0, false))
            allInside = false;
        others.append(entry->instance);
    }
    pushAddition(entries);
    return allInside;
}

bool TevkModelInstanceManager::addInstanceEntry(QSharedPointer<InstanceEntry> entry)
{
    return addInstanceEntryList(EntryList{entry});
}

bool TevkModelInstanceManager::addInstanceEntry(QSharedPointer<TevkModelInstance> instance)
{
    auto entry = QSharedPointer<InstanceEntry>::create();
    entry->instance = instance;
    return addInstanceEntry(entry);
}

void TevkModelInstanceManager::addInstanceEntryListWithoutLocation(const EntryList& entries)
{
    pushAddition(entries);
}

void TevkModelInstanceManager::removeInstanceEntry(QSharedPointer<InstanceEntry> entry)
{
    if (entry && instanceEntryList.contains(entry))
        pushDeletion(EntryList{entry});
}

void TevkModelInstanceManager::removeInstanceEntry(QSharedPointer<TevkModelInstance> instance)
{
    const EntryList entries = entriesOf(instance.data());
    if (!entries.isEmpty())
        pushDeletion(EntryList{entries.first()});
}

void TevkModelInstanceManager::removeInstanceEntryList(const EntryList& entries)
{
    EntryList onPlate;
    for (const auto& entry : entries) {
        if (instanceEntryList.contains(entry) && !onPlate.contains(entry))
            onPlate.append(entry);
    }
    pushDeletion(onPlate);
}

void TevkModelInstanceManager::removeInstanceEntryList(const QVector<QSharedPointer<TevkModelInstance>>& instances)
{
    EntryList entries;
    for (const auto& instance : instances)
        entries += entriesOf(instance.data());
    removeInstanceEntryList(entries);
}

void TevkModelInstanceManager::removeSelectedInstanceEntryList()
{
    pushDeletion(selectedEntryList);
}

void TevkModelInstanceManager::removeAllInstanceEntryList()
{
    pushDeletion(instanceEntryList);
}

void TevkModelInstanceManager::removeSupportGroupsFromAllInstances()
{
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onRemoveSupportsFromInstance(getAllInstances());
}

void TevkModelInstanceManager::removeSupportGroupsFromSelectedInstances()
{
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onRemoveSupportsFromInstance(instancesOf(selectedEntryList));
}

void TevkModelInstanceManager::removeDetachSupport()
{
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onRemoveSupportsDetached();
}

void TevkModelInstanceManager::setSceneName(const QString& name)
{
    sceneName = name;
    spawnViewerShowName();
    spawnSliceFileName();
}

// ---- selection

void TevkModelInstanceManager::selectInstanceWithClear(TevkModelInstance* instance)
{
    pushSelection(entriesOf(instance));
}

void TevkModelInstanceManager::appendSelectInstance(TevkModelInstance* instance)
{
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
    beginSelectedEntryList = selectedEntryList;
}

void TevkModelInstanceManager::onSelecting(const QVector<TevkModelInstance*>& instances)
{
    internalSelectInstanceList(entriesOf(instances));
}

void TevkModelInstanceManager::onEndSelecting()
{
    if (!isInstanceEntryListEqual(selectedEntryList, beginSelectedEntryList))
        push(new SelectInstanceCommand(this, InstancesSelectedInfo{beginSelectedEntryList, selectedEntryList}));
    beginSelectedEntryList.clear();
}

bool TevkModelInstanceManager::isInstanceEntryListEqual(const EntryList& first, const EntryList& second)
{
    const QSet<QSharedPointer<InstanceEntry>> a(first.begin(), first.end());
    const QSet<QSharedPointer<InstanceEntry>> b(second.begin(), second.end());
    return a == b;
}

// ---- showing and hiding

void TevkModelInstanceManager::showInstances(QVector<TevkModelInstance*> instances)
{
    EntryList entries;
    for (const auto& entry : entriesOf(instances)) {
        if (!isShown(entry->instance.data()) && !entries.contains(entry))
            entries.append(entry);
    }
    if (!entries.isEmpty())
        push(new ShowInstanceCommand(this, entries));
}

void TevkModelInstanceManager::hideInstances(QVector<TevkModelInstance*> instances)
{
    EntryList entries;
    for (const auto& entry : entriesOf(instances)) {
        if (isShown(entry->instance.data()) && !entries.contains(entry))
            entries.append(entry);
    }
    if (!entries.isEmpty())
        push(new HideInstanceCommand(this, entries));
}

void TevkModelInstanceManager::internalShowInstanceList(const EntryList& entries)
{
    if (selectedModelChangedDelegate) {
        for (const auto& entry : entries) {
            if (entry->supportGroup) {
                selectedModelChangedDelegate->onAddSupportToTheInstance(entry->instance.data(), entry->supportGroup,
                                                                        entry->supportList);
                entry->supportGroup.reset();
                entry->supportList.reset();
            }
        }
    }
    for (const auto& entry : entries) {
        // Undoing a deletion already put the node back; a second child would draw and slice it twice.
        if (instanceContainerNode && !isShown(entry->instance.data()))
            instanceContainerNode->addChild(entry->instance);
    }
    if (modelManagerWid)
        modelManagerWid->changeItemsWidgetState(instancesOf(entries), 2);
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onHaveModel();
    updateAllBoundingBox();
    updateSelectBoundingBox();
    spawnViewerShowName();
    spawnSliceFileName();
    notifySceneDirty();
    requestDraw();
}

void TevkModelInstanceManager::internalHideInstanceList(const EntryList& entries)
{
    for (const auto& entry : entries) {
        if (!selectedModelChangedDelegate)
            break;
        spTevkGroup group;
        spSupportInstanceList list;
        selectedModelChangedDelegate->onGetInstanceSupportInfo(entry->instance.data(), group, list);
        if (group) {
            entry->supportGroup = group;
            entry->supportList = list;
        }
    }
    if (modelManagerWid)
        modelManagerWid->changeItemsWidgetState(instancesOf(entries), 0);
    for (const auto& entry : entries) {
        if (instanceContainerNode)
            instanceContainerNode->removeChild(entry->instance);
        if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onRemoveSupportFromInstance(entry->instance.data());
    }
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    const bool noneShown =
        std::none_of(instanceEntryList.begin(), instanceEntryList.end(),
                     [this](const QSharedPointer<InstanceEntry>& e) { return isShown(e->instance.data()); });
    if (noneShown) {
        for (TevkUIDelegate* delegate : uiDelegates)
            delegate->onNotHaveModel();
    }
    updateAllBoundingBox();
    updateSelectBoundingBox();
    spawnViewerShowName();
    spawnSliceFileName();
    notifySceneDirty();
    requestDraw();
}

// ---- the list changes of the commands

void TevkModelInstanceManager::internalAddInstanceList(const EntryList& entries)
{
    if (instanceEntryList.isEmpty()) {
        for (TevkUIDelegate* delegate : uiDelegates)
            delegate->onHaveModel();
    }
    instanceEntryList += entries;
    for (const auto& entry : entries) {
        if (entry->selected)
            selectedEntryList.append(entry);
    }
    for (const auto& entry : entries) {
        if (modelManagerWid) {
            modelManagerWid->addModelItem(QFileInfo(entry->name).completeBaseName(), entry->instance.data());
            // An undone deletion brings selected entries back: their rows must show it too.
            if (entry->selected)
                modelManagerWid->setSelectStateModelItem(entry->instance.data(), true);
        }
        if (instanceContainerNode && !isShown(entry->instance.data()))
            instanceContainerNode->addChild(entry->instance);
    }
    if (selectedModelChangedDelegate) {
        for (const auto& entry : entries) {
            if (entry->supportGroup) {
                selectedModelChangedDelegate->onAddSupportToTheInstance(entry->instance.data(), entry->supportGroup,
                                                                        entry->supportList);
                entry->supportGroup.reset();
                entry->supportList.reset();
            }
        }
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    }
    updateForSelectInstance();
    updateAllBoundingBox();
    spawnViewerShowName();
    spawnSliceFileName();
    notifySceneDirty();
    requestDraw();
}

void TevkModelInstanceManager::internalRemoveInstanceList(const EntryList& entries)
{
    if (selectedModelChangedDelegate) {
        for (const auto& entry : entries) {
            spTevkGroup group;
            spSupportInstanceList list;
            selectedModelChangedDelegate->onGetInstanceSupportInfo(entry->instance.data(), group, list);
            if (group) {
                entry->supportGroup = group;
                entry->supportList = list;
            }
        }
    }
    for (const auto& entry : entries) {
        instanceEntryList.removeOne(entry);
        selectedEntryList.removeOne(entry); // the entry keeps its selected flag off the plate
        if (instanceContainerNode)
            instanceContainerNode->removeChild(entry->instance);
        if (modelManagerWid)
            modelManagerWid->deleteModelItem(QFileInfo(entry->name).completeBaseName(), entry->instance.data());
        if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onRemoveSupportFromInstance(entry->instance.data());
    }
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    if (instanceEntryList.isEmpty()) {
        for (TevkUIDelegate* delegate : uiDelegates)
            delegate->onNotHaveModel();
    }
    updateForSelectInstance();
    updateAllBoundingBox();
    spawnViewerShowName();
    spawnSliceFileName();
    notifySceneDirty();
    requestDraw();
}

void TevkModelInstanceManager::internalSelectInstanceList(const EntryList& entries)
{
    // A copy: the caller may pass the selection itself.
    const EntryList list = entries;
    for (const auto& entry : selectedEntryList) {
        entry->selected = false;
        colourInstance(entry->instance.data(), false);
        if (modelManagerWid)
            modelManagerWid->setSelectStateModelItem(entry->instance.data(), false);
    }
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
    for (const auto& entry : entries) {
        selectedEntryList.removeOne(entry);
        colourInstance(entry->instance.data(), false);
        if (modelManagerWid)
            modelManagerWid->setSelectStateModelItem(entry->instance.data(), false);
        entry->selected = false;
    }
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    updateForSelectInstance();
    requestDraw();
}

void TevkModelInstanceManager::colourInstance(TevkModelInstance* instance, bool selected)
{
    if (!instance)
        return;
    const QColor colour = selected ? TevkColorSetting::SELECTED_COLOR : TevkColorSetting::UNSELECTED_COLOR;
    const QVector3D rgb(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
    const auto stateSet = instance->getOrCreateStateSet();
    stateSet->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.ambient"), rgb), 1);
    stateSet->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.diffuse"), rgb), 1);
}

// ---- supports that follow their model

void TevkModelInstanceManager::internalMoveSupportByInstance(TevkModelInstance* instance, const QVector3D& delta)
{
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedMoving(instance, delta);
    notifySceneDirty();
}

void TevkModelInstanceManager::internalMoveSupportByInstance(TevkModelInstance* instance, const QVector3D& delta,
                                                             spTevkGroup group, spSupportInstanceList list)
{
    if (!selectedModelChangedDelegate)
        return;
    selectedModelChangedDelegate->onRemoveSupportFromInstance(instance);
    selectedModelChangedDelegate->onAddSupportToTheInstance(instance, group, list);
    selectedModelChangedDelegate->onSelectedMoving(instance, delta);
}

void TevkModelInstanceManager::internalRotateSupportByInstance(TevkModelInstance* instance, const QQuaternion& rotation)
{
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedBeginRotate(instance, rotation);
    notifySceneDirty();
}

void TevkModelInstanceManager::internalRemoveMoveSupportByInstance(TevkModelInstance* instance)
{
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onRemoveSupportFromInstance(instance);
}

void TevkModelInstanceManager::internalAddMoveSupportByInstance(TevkModelInstance* instance, spTevkGroup group,
                                                                spSupportInstanceList list)
{
    if (selectedModelChangedDelegate) {
        selectedModelChangedDelegate->onAddSupportToTheInstance(instance, group, list);
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    }
    notifySceneDirty();
}

QQuaternion TevkModelInstanceManager::inverted(const QQuaternion& q)
{
    const float lengthSquared = q.lengthSquared();
    if (lengthSquared <= 1e-12f)
        return QQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
    return q.conjugated() / lengthSquared;
}

void TevkModelInstanceManager::layOnPlate(TevkModelInstance* instance)
{
    TevkFloorInstanceVistor floor;
    instance->accept(floor);
}

QVector3D TevkModelInstanceManager::currentBuildArea()
{
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    return TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type).computeBuildArea();
}

// ---- boxes, notices and names

void TevkModelInstanceManager::updateSelectBoundingBox()
{
    selectedBox = boxOfShown(selectedEntryList);
    selectedBoxWithSupports = selectedBox;
    if (selectedModelChangedDelegate)
        selectedBoxWithSupports.expandBy(selectedModelChangedDelegate->onGetSelectedBoundingBox());
    if (onSelectedListener)
        onSelectedListener->onSelected(this);
    for (OnBoundingBoxChangedListener* listener : selectedBoundingBoxListeners)
        listener->onChanged(selectedBoxWithSupports);
}

void TevkModelInstanceManager::updateAllBoundingBox()
{
    sceneBox = boxOfShown(instanceEntryList);
    if (selectedModelChangedDelegate)
        sceneBox.expandBy(selectedModelChangedDelegate->onGetAllBoundingBox());
    for (OnBoundingBoxChangedListener* listener : allBoundingBoxListeners)
        listener->onChanged(sceneBox);
}

void TevkModelInstanceManager::updateForSelectInstance()
{
    int unitCode = 2;
    if (!selectedEntryList.isEmpty()) {
        const QString unit = selectedEntryList.first()->instance->getValueUnit();
        unitCode = unit == QLatin1String("millimeter") ? 1 : unit == QLatin1String("inch") ? 0 : 2;
        for (const auto& entry : selectedEntryList) {
            if (entry->instance->getValueUnit() != unit)
                unitCode = 2;
        }
    }
    updateSelectBoundingBox();
    if (selectedEntryList.isEmpty()) {
        for (TevkUIDelegate* delegate : uiDelegates)
            delegate->onDeselectedModel();
        return;
    }
    scaleValue = selectedEntryList.size() == 1 ? selectedEntryList.first()->instance->getScale().x() : 1.0f;
    NotifySelectModelArgs args;
    args.position = selectionPoint(selectedBox);
    args.boundingBox = selectedBoxWithSupports;
    args.scale = scaleValue;
    args.unitCode = unitCode;
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onSelectedModel(args);
}

void TevkModelInstanceManager::updateUIForMove()
{
    updateSelectBoundingBox();
    updateAllBoundingBox();
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onMovedModel(selectionPoint(selectedBox));
    notifySceneDirty();
    requestDraw();
}

void TevkModelInstanceManager::updateUIForRotate()
{
    updateUIForMove();
}

void TevkModelInstanceManager::updateUIForScale(float value)
{
    updateSelectBoundingBox();
    updateAllBoundingBox();
    scaleValue = value;
    NotifyScaleArgs args;
    args.size = selectedBoxWithSupports.maximum() - selectedBoxWithSupports.minimum();
    args.scale = scaleValue;
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onScaledModel(args);
    notifySceneDirty();
    requestDraw();
}

void TevkModelInstanceManager::spawnViewerShowName()
{
    QString text;
    if (!sceneName.isEmpty()) {
        text = shortened(QFileInfo(sceneName).fileName(), 21);
    } else {
        QSet<QString> names;
        for (const auto& entry : instanceEntryList)
            names.insert(entry->name);
        int count = 0;
        for (const QString& name : qAsConst(names)) {
            const QString file = QFileInfo(name).fileName();
            if (text.isEmpty()) {
                text = shortened(file, 21);
            } else if (text.size() + file.size() <= 19) {
                text += QStringLiteral(", ") + file;
                ++count;
            } else {
                text += QStringLiteral(", and %1 more").arg(names.size() - 1 - count);
                break;
            }
        }
    }
    if (viewerNameListener)
        viewerNameListener->nameChanged(text);
}

void TevkModelInstanceManager::spawnSliceFileName()
{
    QString text;
    if (!sceneName.isEmpty()) {
        text = shortened(QFileInfo(sceneName).completeBaseName(), 41);
    } else {
        QSet<QString> names;
        for (const auto& entry : instanceEntryList)
            names.insert(entry->name);
        int count = 0;
        for (const QString& name : qAsConst(names)) {
            const QString base = shortened(QFileInfo(name).completeBaseName(), 41);
            if (text.size() + base.size() < 41) {
                text += (text.isEmpty() ? QString() : QStringLiteral("_")) + base;
                ++count;
            } else {
                text += QStringLiteral("_and_%1_more").arg(names.size() - count);
                break;
            }
        }
    }
    const QString jobName = safeJobName(text);
    for (NameChangedListener* listener : sliceNameListeners)
        listener->nameChanged(jobName);
}

void TevkModelInstanceManager::onSupportChanged()
{
    updateSelectBoundingBox();
    updateAllBoundingBox();
    notifySceneDirty();
    requestDraw();
}

void TevkModelInstanceManager::notifySceneDirty()
{
    for (SceneDirtyListener* listener : sceneDirtyListeners)
        listener->sceneDirtied();
}

void TevkModelInstanceManager::requestDraw()
{
    if (requestDrawCallBack)
        requestDrawCallBack->requestDraw();
}

// ---- free places

bool TevkModelInstanceManager::findInstanceLocation(TevkModelInstance* instance,
                                                    const QVector<QSharedPointer<TevkModelInstance>>& others,
                                                    double gapMm, bool ignoreArea)
{
    if (!instance)
        return false;
    const float z = instance->getPosition().z();
    instance->setPosition(QVector3D(0.0f, 0.0f, z));
    double x = 0.0, y = 0.0;
    const Place place =
        searchFreePlace(instance->getBoundingBox(), boxesOf(others), gapMm, currentBuildArea(), ignoreArea, x, y);
    if (place != Place::None)
        instance->setPosition(QVector3D(float(x), float(y), z));
    return place == Place::Inside;
}

QVector3D TevkModelInstanceManager::findBoxLocation(TevkBoundingBoxf box,
                                                    const QVector<QSharedPointer<TevkModelInstance>>& others,
                                                    double gapMm, bool ignoreArea, bool* inside)
{
    // The candidate box is centred on the candidate point.
    const QVector3D centre = box.center();
    const TevkBoundingBoxf centred(box.xMin - centre.x(), box.yMin - centre.y(), box.zMin, box.xMax - centre.x(),
                                   box.yMax - centre.y(), box.zMax);
    double x = 0.0, y = 0.0;
    const Place place = searchFreePlace(centred, boxesOf(others), gapMm, currentBuildArea(), ignoreArea, x, y);
    if (inside)
        *inside = place == Place::Inside;
    if (place == Place::None)
        return QVector3D();
    qDebug() << "free place for box:" << x << "," << y;
    return QVector3D(float(x), float(y), 0.0f);
}

// ---- drags of the 3D view

void TevkModelInstanceManager::recordBeginSupports(TevkModelInstance* instance)
{
    spTevkGroup group;
    spSupportInstanceList list;
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onGetInstanceSupportInfo(instance, group, list);
    beginSupportGroups.insert(instance, group);
    beginSupportLists.insert(instance, list);
}

void TevkModelInstanceManager::onBeginMoving()
{
    moved = false;
    beginPositions.clear();
    beginSupportGroups.clear();
    beginSupportLists.clear();
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        beginPositions.insert(instance, instance->getPosition());
        recordBeginSupports(instance);
    }
}

void TevkModelInstanceManager::onMoving(const QVector3D& delta)
{
    moved = true;
    // The rectangle reaches the full build width and depth on each side of the origin.
    const QVector3D area = currentBuildArea();
    TevkPlaneConstraint constraint;
    constraint.setConstraintArea(QVector2D(area.x(), area.y()), QVector2D(-area.x(), -area.y()));
    QVector2D planar(delta.x(), delta.y());
    constraint.constrain(QVector2D(selectedBoxWithSupports.xMax, selectedBoxWithSupports.yMax),
                         QVector2D(selectedBoxWithSupports.xMin, selectedBoxWithSupports.yMin), planar);
    const QVector3D step(planar.x(), planar.y(), delta.z());
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        instance->setPosition(instance->getPosition() + step);
        if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onSelectedMoving(instance, step);
    }
    updateSelectBoundingBox();
    updateAllBoundingBox();
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onMovedModel(selectionPoint(selectedBox));
}

void TevkModelInstanceManager::onEndMoving()
{
    if (!moved)
        return;    // a click without a drag leaves no step
    moved = false; // arrow-key nudges after this drag do not make it end twice
    InstancesPositionInfo info;
    info.oldPositions = beginPositions;
    info.oldSupportInfo = beginSupportGroups;
    info.oldSupportInstanceListInfo = beginSupportLists;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.newPositions.insert(instance, instance->getPosition());
        spTevkGroup group;
        spSupportInstanceList list;
        if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onGetInstanceSupportInfo(instance, group, list);
        info.newSupportInfo.insert(instance, group);
        info.newSupportInstanceListInfo.insert(instance, list);
    }
    push(new MoveInstancesCommand(this, info));
}

void TevkModelInstanceManager::onBeginRotating()
{
    rotated = false;
    supportsDropped = false;
    beginAttitudes.clear();
    beginSupportGroups.clear();
    beginSupportLists.clear();
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        beginAttitudes.insert(instance, instance->getAttitude());
        recordBeginSupports(instance);
    }
}

void TevkModelInstanceManager::onRotating(const QQuaternion& rotation, bool keepSupports)
{
    if (!rotated) {
        if (!keepSupports) {
            for (const auto& entry : selectedEntryList) {
                if (selectedModelChangedDelegate)
                    selectedModelChangedDelegate->onRemoveSupportFromInstance(entry->instance.data());
            }
            supportsDropped = true;
        }
        rotated = true;
    }
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        const QQuaternion target = rotation * beginAttitudes.value(instance, QQuaternion());
        if (keepSupports && selectedModelChangedDelegate)
            selectedModelChangedDelegate->onSelectedRotating(instance, target * inverted(instance->getAttitude()));
        instance->setAttitude(target);
    }
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onRotatedModel();
}

void TevkModelInstanceManager::onEndRotating()
{
    if (!rotated)
        return;
    rotated = false;
    InstancesRotateInfo info;
    info.oldAttitudes = beginAttitudes;
    info.oldSupportInfo = beginSupportGroups;
    info.oldSupportInstanceListInfo = beginSupportLists;
    QMap<TevkModelInstance*, spTevkGroup> nullGroups;
    QMap<TevkModelInstance*, spSupportInstanceList> nullLists;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.newAttitudes.insert(instance, instance->getAttitude());
        info.positions.insert(instance, instance->getPosition());
        nullGroups.insert(instance, spTevkGroup());
        nullLists.insert(instance, spSupportInstanceList());
    }
    info.newSupportInfo = supportsDropped ? nullGroups : beginSupportGroups;
    info.newSupportInstanceListInfo = supportsDropped ? nullLists : beginSupportLists;
    push(new RotateInstancesCommand(this, info));
    // After the step: its first redo turns kept supports by what is left of the turn (nothing, up to
    // rounding), which is where the support manager rebuilds what the drag only carried along, as
    // every step of the drag used to. Told afterwards, it finds nothing left to rebuild.
    if (selectedModelChangedDelegate && !supportsDropped) {
        for (const auto& entry : selectedEntryList)
            selectedModelChangedDelegate->onSelectedEndRotating(entry->instance.data());
    }
    updateForSelectInstance();
}

void TevkModelInstanceManager::onBeginScaling()
{
    scaled = false;
    beginScaleValue = scaleValue;
    beginScales.clear();
    beginSupportGroups.clear();
    beginSupportLists.clear();
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        beginScales.insert(instance, instance->getScale());
        recordBeginSupports(instance);
    }
}

void TevkModelInstanceManager::onScaling(const QVector3D& factor)
{
    if (!scaled) {
        for (const auto& entry : selectedEntryList) {
            if (selectedModelChangedDelegate) {
                selectedModelChangedDelegate->onRemoveSupportFromInstance(entry->instance.data());
                selectedModelChangedDelegate->onSelectedBeginScale(entry->instance.data());
            }
        }
        scaled = true;
    }
    for (const auto& entry : selectedEntryList)
        entry->instance->setScale(entry->instance->getScale() * factor);
    scaleValue *= factor.x();
    NotifyScaleArgs args;
    args.size = selectedBoxWithSupports.maximum() - selectedBoxWithSupports.minimum();
    args.scale = scaleValue;
    for (TevkUIDelegate* delegate : uiDelegates)
        delegate->onScaledModel(args);
}

void TevkModelInstanceManager::onEndScaling()
{
    if (!scaled)
        return;
    scaled = false;
    InstancesScaleInfo info;
    info.oldScales = beginScales;
    info.oldSupportInfo = beginSupportGroups;
    info.oldSupportInstanceListInfo = beginSupportLists;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        instance->setUnitScale(1.0f);
        info.newScales.insert(instance, instance->getScale());
        info.positions.insert(instance, instance->getPosition());
        info.newSupportInfo.insert(instance, spTevkGroup());
        info.newSupportInstanceListInfo.insert(instance, spSupportInstanceList());
    }
    info.oldScaleValue = beginScaleValue;
    info.newScaleValue = scaleValue;
    push(new ScaleInstancesCommand(this, info));
}

void TevkModelInstanceManager::rotateInstance(TevkModelInstance* instance, const QQuaternion& rotation)
{
    if (!instance)
        return;
    spTevkGroup group;
    spSupportInstanceList list;
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onGetInstanceSupportInfo(instance, group, list);
    InstancesRotateInfo info;
    info.oldAttitudes.insert(instance, instance->getAttitude());
    info.newAttitudes.insert(instance, rotation * instance->getAttitude());
    info.positions.insert(instance, instance->getPosition());
    info.oldSupportInfo.insert(instance, group);
    info.newSupportInfo.insert(instance, spTevkGroup());
    info.oldSupportInstanceListInfo.insert(instance, list);
    info.newSupportInstanceListInfo.insert(instance, spSupportInstanceList());
    push(new RotateInstancesCommand(this, info));
}

// ---- typed edits of the panels

namespace {
// Records the instance's supports as they are; keep decides whether they follow the edit or
// leave the scene with it (and come back on undo). newEntry false leaves no new entry at all.
template <typename Info>
void recordSupports(const TevkModelInstanceManager& manager, Info& info, TevkModelInstance* instance, bool keep,
                    bool newEntry = true)
{
    spTevkGroup group;
    spSupportInstanceList list;
    manager.supportsOf(instance, group, list);
    info.oldSupportInfo.insert(instance, group);
    info.oldSupportInstanceListInfo.insert(instance, list);
    if (!newEntry)
        return;
    info.newSupportInfo.insert(instance, keep ? group : spTevkGroup());
    info.newSupportInstanceListInfo.insert(instance, keep ? list : spSupportInstanceList());
}
} // namespace

void TevkModelInstanceManager::supportsOf(TevkModelInstance* instance, spTevkGroup& group,
                                          spSupportInstanceList& list) const
{
    group.reset();
    list.reset();
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onGetInstanceSupportInfo(instance, group, list);
}

void TevkModelInstanceManager::updateMove(const MoveCommand& command)
{
    if (selectedEntryList.isEmpty() || !selectedBox.valid())
        return;
    const QVector3D area = currentBuildArea();
    // Twice the build area: typed places may lie beside the plate, but not far away.
    TevkPlaneConstraint constraint;
    constraint.setConstraintArea(QVector2D(area.x(), area.y()), QVector2D(-area.x(), -area.y()));
    const QVector3D centre = selectedBox.center();
    QVector2D planar(command.x - centre.x(), command.y - centre.y());
    constraint.constrain(QVector2D(selectedBoxWithSupports.xMax, selectedBoxWithSupports.yMax),
                         QVector2D(selectedBoxWithSupports.xMin, selectedBoxWithSupports.yMin), planar);
    // A model pushed into the plate cannot be printed; the lowest point stops at the plate.
    const float targetZ = std::isfinite(command.z) ? std::max(command.z, 0.0f) : selectedBox.zMin;
    const QVector3D delta(planar.x(), planar.y(), targetZ - selectedBox.zMin);
    if (!std::isfinite(delta.x()) || !std::isfinite(delta.y()) || !std::isfinite(delta.z()))
        return;
    const bool keepSupports = std::fabs(double(delta.z())) < 0.01;

    InstancesPositionInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.oldPositions.insert(instance, instance->getPosition());
        info.newPositions.insert(instance, instance->getPosition() + delta);
        recordSupports(*this, info, instance, true, keepSupports);
    }
    push(new MoveInstancesCommand(this, info));
}

void TevkModelInstanceManager::floor()
{
    if (selectedEntryList.isEmpty())
        return;
    InstancesPositionInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        const TevkBoundingBoxf box = instance->getBoundingBox();
        QVector3D position = instance->getPosition();
        info.oldPositions.insert(instance, position);
        if (box.valid())
            position.setZ(position.z() - box.zMin);
        info.newPositions.insert(instance, position);
        recordSupports(*this, info, instance, false, false);
    }
    push(new MoveInstancesCommand(this, info));
}

void TevkModelInstanceManager::updateModelHeight(const float& heightMm)
{
    const QVector3D centre = selectedBox.center();
    MoveCommand command;
    command.x = centre.x();
    command.y = centre.y();
    command.z = heightMm;
    updateMove(command);
}

void TevkModelInstanceManager::updateRotate(const RotateCommand& command)
{
    static const QVector3D axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (selectedEntryList.isEmpty() || command.axis < 0 || command.axis > 2 || !std::isfinite(command.angle))
        return; // no turn: a step would only push a real edit out of the short history
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(axes[command.axis], command.angle);
    const bool keepSupports = command.axis == 2;
    InstancesRotateInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.oldAttitudes.insert(instance, instance->getAttitude());
        // On the left: the turn is about the world axis, not the model's own.
        info.newAttitudes.insert(instance, turn * instance->getAttitude());
        info.positions.insert(instance, instance->getPosition());
        recordSupports(*this, info, instance, keepSupports);
    }
    push(new RotateInstancesCommand(this, info));
}

void TevkModelInstanceManager::resetRotate()
{
    if (selectedEntryList.isEmpty())
        return;
    InstancesRotateInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.oldAttitudes.insert(instance, instance->getAttitude());
        info.newAttitudes.insert(instance, QQuaternion());
        info.positions.insert(instance, instance->getPosition());
        recordSupports(*this, info, instance, false);
    }
    push(new RotateInstancesCommand(this, info));
}

void TevkModelInstanceManager::updateScale(const ScaleCommand& command)
{
    if (selectedEntryList.isEmpty())
        return;
    const QVector3D size = selectedBoxWithSupports.maximum() - selectedBoxWithSupports.minimum();
    double divisor = 1.0;
    double wanted = 1.0;
    if (command.axis >= 0 && command.axis <= 2) {
        divisor = size[command.axis];
        wanted = command.value;
    } else if (command.axis == 3) {
        divisor = scaleValue;
        wanted = command.value;
    }
    // A flat selection or a zero scale value has no factor; nothing is scaled then.
    if (!(divisor > 1e-6))
        return;
    const double factor = wanted / divisor * double(command.unitFactor);
    if (!std::isfinite(factor) || !(factor > 0.0))
        return;
    qDebug() << "-------------------------" << command.unit;

    InstancesScaleInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.oldUnits.insert(instance, qMakePair(instance->getValueUnit(), instance->getUnitScale()));
        // The unit settles before the step: its redo multiplies by the unit scale.
        if (command.unit == 0) {
            if (instance->getValueUnit() == TevkUnitNames::INCH) {
                instance->setUnitScale(1.0f);
            } else {
                instance->setValueUnit(TevkUnitNames::INCH);
                instance->setUnitScale(25.4f);
            }
        } else if (command.unit == 1) {
            if (instance->getValueUnit() == TevkUnitNames::MILLIMETER) {
                instance->setUnitScale(1.0f);
            } else {
                instance->setValueUnit(TevkUnitNames::MILLIMETER);
                instance->setUnitScale(1.0f / 25.4f);
            }
        } else {
            instance->setUnitScale(1.0f);
        }
        info.newUnits.insert(instance, qMakePair(instance->getValueUnit(), instance->getUnitScale()));
        recordSupports(*this, info, instance, false);
        info.oldScales.insert(instance, instance->getScale());
        info.newScales.insert(instance, instance->getScale() * float(factor));
        info.positions.insert(instance, instance->getPosition());
    }
    info.oldScaleValue = scaleValue;
    info.newScaleValue = float(factor * double(scaleValue));
    push(new ScaleInstancesCommand(this, info));
}

void TevkModelInstanceManager::resetScale()
{
    if (selectedEntryList.isEmpty() || !(scaleValue > 1e-6f) || !std::isfinite(scaleValue))
        return;
    InstancesScaleInfo info;
    for (const auto& entry : selectedEntryList) {
        TevkModelInstance* instance = entry->instance.data();
        info.oldUnits.insert(instance, qMakePair(instance->getValueUnit(), instance->getUnitScale()));
        instance->setUnitScale(1.0f);
        info.newUnits.insert(instance, qMakePair(instance->getValueUnit(), 1.0f));
        recordSupports(*this, info, instance, false);
        info.oldScales.insert(instance, instance->getScale());
        info.newScales.insert(instance, instance->getScale() / scaleValue);
        info.positions.insert(instance, instance->getPosition());
    }
    info.oldScaleValue = scaleValue;
    info.newScaleValue = 1.0f;
    push(new ScaleInstancesCommand(this, info));
}

void TevkModelInstanceManager::onRemoveAllSupports()
{
    if (!selectedModelChangedDelegate)
        return;
    selectedModelChangedDelegate->onRemoveSupportsFromInstance(getAllInstances());
    selectedModelChangedDelegate->onRemoveSupportsDetached();
}

void TevkModelInstanceManager::onRemoveAllSupportsOnSelectedModel()
{
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onRemoveSupportsFromInstance(instancesOf(selectedEntryList));
}

// ---- mirroring and arrangement results

void TevkModelInstanceManager::mirror(int axis)
{
    if ((axis != 1 && axis != 2 && axis != 4) || selectedEntryList.isEmpty())
        return;
    push(new MirrorInstanceCommand(this, selectedEntryList, axis));
}

void TevkModelInstanceManager::mirrorInstances(QVector<TevkModelInstance*> instances, int axis)
{
    if (axis != 1 && axis != 2 && axis != 4)
        return;
    EntryList entries;
    for (TevkModelInstance* instance : instances) {
        for (const auto& entry : instanceEntryList) {
            if (entry->instance.data() == instance)
                entries.append(entry);
        }
    }
    if (!entries.isEmpty())
        push(new MirrorInstanceCommand(this, entries, axis));
}

void TevkModelInstanceManager::internalMirrorInstanceList(const EntryList& entries, int axis)
{
    if (axis != 1 && axis != 2 && axis != 4)
        return;
    for (const auto& entry : entries) {
        TevkModelInstance* instance = entry->instance.data();
        instance->setMirrorFlag(instance->getMirrorFlag() ^ axis);
        // Supports cannot stand upside down under their model: a Z mirror takes them away.
        if (axis != 4)
            mirrorSupportByModel(instance, axis);
        else if (selectedModelChangedDelegate)
            selectedModelChangedDelegate->onRemoveSupportFromInstance(instance);
    }
    updateSelectBoundingBox();
    updateAllBoundingBox();
    notifySceneDirty(); // the project stores the mirror flag
    requestDraw();
}

void TevkModelInstanceManager::mirrorSupportByModel(TevkModelInstance* instance, int axis)
{
    if (!supportManager || (axis != 1 && axis != 2))
        return;
    spTevkGroup group;
    spSupportInstanceList list;
    supportsOf(instance, group, list);
    if (!list)
        return;
    // Supports are drawn in plate coordinates, not under the model's transform, so they are
    // reflected here, once per mirror step; the support manager does not follow mirror flags.
    const QVector3D p = instance->getPosition();
    const QList<QSharedPointer<TevkSupportInstance>> nodes = *list;
    for (const QSharedPointer<TevkSupportInstance>& node : nodes) {
        if (!node)
            continue;
        if (axis == 1)
            supportManager->updateSupportInstanceByX(node->treeRelation(), p.x());
        else
            supportManager->updateSupportInstanceByY(node->treeRelation(), p.y());
    }
}

void TevkModelInstanceManager::updateArrange(QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>>& result)
{
    InstancesArrangeInfo info;
    bool changed = false;
    for (auto it = result.constBegin(); it != result.constEnd(); ++it) {
        TevkModelInstance* instance = it.key();
        const QVector3D position = instance->getPosition();
        const QQuaternion attitude = instance->getAttitude();
        const QVector3D& p = it.value().first;
        const QQuaternion& q = it.value().second;
        // Exact: a result that moves a model by a hair is still a change the user can undo.
        if (position.x() != p.x() || position.y() != p.y() || position.z() != p.z() ||
            attitude.scalar() != q.scalar() || attitude.x() != q.x() || attitude.y() != q.y() || attitude.z() != q.z())
            changed = true;
        info.oldPostures.insert(instance, qMakePair(position, attitude));
        info.newPostures.insert(instance, it.value());
        recordSupports(*this, info, instance, true); // supports always follow their instance
    }
    if (changed)
        push(new ArrangeInstancesCommand(this, info));
}

// ---- duplicating

void TevkModelInstanceManager::duplicate(bool relative, double gapMm)
{
    QVector<QSharedPointer<TevkModelInstance>> all = getAllInstance();
    EntryList copies;
    const auto makeCopy = [](const QSharedPointer<InstanceEntry>& source) {
        auto copy = QSharedPointer<InstanceEntry>::create();
        copy->instance = QSharedPointer<TevkModelInstance>::create(*source->instance);
        copy->name = source->name; // listed under the source's name
        return copy;
    };
    // Once the copy stands where it goes: its supports are the source's moved by the same offset.
    const auto copySupports = [this](const QSharedPointer<InstanceEntry>& source,
                                     const QSharedPointer<InstanceEntry>& copy) {
        spTevkGroup group;
        spSupportInstanceList list;
        supportsOf(source->instance.data(), group, list);
        if (!list)
            return;
        const QVector3D offset = copy->instance->getPosition() - source->instance->getPosition();
        const TevkSupportCopier::Result supports = TevkSupportCopier::copy(list, copy->instance.data(), offset);
        copy->supportGroup = supports.group;
        copy->supportList = supports.list;
    };
    if (!relative) {
        for (const auto& entry : selectedEntryList) {
            auto copy = makeCopy(entry);
            findInstanceLocation(copy->instance.data(), all, gapMm, false);
            copySupports(entry, copy);
            copies.append(copy);
            all.append(copy->instance); // the next copy keeps clear of this one too
        }
    } else {
        TevkBoundingBoxf block;
        for (const auto& entry : selectedEntryList) {
            const TevkBoundingBoxf box = entry->instance->getBoundingBox();
            if (box.valid())
                block.expandBy(box);
        }
        if (block.valid()) {
            const QVector3D place = findBoxLocation(block, all, gapMm, false);
            const QVector3D shift(place.x() - block.center().x(), place.y() - block.center().y(), 0.0f);
            for (int i = 0; i < selectedEntryList.size(); ++i) {
                auto copy = makeCopy(selectedEntryList[i]);
                // Each copy keeps its place in the block: its origin moves by the block's shift,
                // whether or not the origin is the centre of its box.
                copy->instance->setPosition(selectedEntryList[i]->instance->getPosition() + shift);
                copySupports(selectedEntryList[i], copy);
                copies.append(copy);
            }
        }
    }
    // One step: adding the copies with their supports and selecting them.
    if (!copies.isEmpty())
        addInstanceEntryListWithoutLocation(copies);
}
