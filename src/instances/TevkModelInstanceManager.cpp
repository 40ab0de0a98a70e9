// The instance manager's core: wiring, listeners, queries, pushing steps, the free-place search,
// and the boxes and notices every change ends with. Selection, transforms, supports, and the list
// with its names each have a source file of their own (TevkModelInstanceManager*.cpp).
#include "TevkModelInstanceManager.h"

#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkPrinterProperty.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkUndoCommand.h"
#include "TevkUndoStack.h"

#include <QDebug>

#include <algorithm>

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

// Every place inside the area where the box lines up with a wall of the area or stands the gap
// away from a model, in X and in Y; the one nearest the plate centre that touches nothing wins.
// Any free place can slide towards -X and -Y until it meets such an edge, so when this finds
// nothing the area has no room for the box.
bool scanInsideArea(const TevkBoundingBoxf& box, const QVector<TevkBoundingBoxf>& others, double gapMm,
                    const QVector3D& area, double& x, double& y)
{
    // The offsets are rounded to float, and so is the moved box: the edge of a box put on a wall
    // may land a rounding step (7.6e-6 mm at 96 mm) beyond it, which refused the place flush with
    // a wall for about one box in fifty. The walls are met with this slack, far below anything a
    // printer resolves and far above that rounding.
    constexpr double kWallSlackMm = 1e-4;
    const double wallX = area.x() / 2.0, wallY = area.y() / 2.0;
    const double limitX = wallX + kWallSlackMm, limitY = wallY + kWallSlackMm;
    if (box.zMin < 0.0f || box.zMax > area.z())
        return false;
    // Offsets of the box that put its edges on each wall and each model's gap line.
    QVector<double> xs{0.0, -wallX - box.xMin, wallX - box.xMax};
    QVector<double> ys{0.0, -wallY - box.yMin, wallY - box.yMax};
    for (const TevkBoundingBoxf& ob : others) {
        xs << ob.xMax + gapMm - box.xMin << ob.xMin - gapMm - box.xMax;
        ys << ob.yMax + gapMm - box.yMin << ob.yMin - gapMm - box.yMax;
    }
    bool found = false;
    double best = 0.0;
    for (const double cx : xs) {
        for (const double cy : ys) {
            const float fx = float(cx), fy = float(cy);
            const TevkBoundingBoxf c(box.xMin + fx, box.yMin + fy, box.zMin, box.xMax + fx, box.yMax + fy, box.zMax);
            if (c.xMin < -limitX || c.xMax > limitX || c.yMin < -limitY || c.yMax > limitY)
                continue;
            if (std::any_of(others.begin(), others.end(), [&](const TevkBoundingBoxf& p) { return overlaps(c, p); }))
                continue;
            const double distance = double(fx) * fx + double(fy) * fy;
            if (!found || distance < best) {
                found = true;
                best = distance;
                x = fx;
                y = fy;
            }
        }
    }
    return found;
}

// The free-place search over plain boxes. `box` is the model's box as it stands at the plate
// centre; a candidate is that box moved by (x, y). Sides are tried model by model in the order
// -X, +X, +Y, -Y: first inside the build area, then anywhere else inside it, and only when the
// area has no room at all, beside a model wherever it lies.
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
        // No side of a model is free inside the area, yet a place inside may still exist (a
        // corner, or a gap between models that no single side lines up with). Only when the
        // plate truly has no room does the model go beyond its edge.
        if (scanInsideArea(box, others, gapMm, area, x, y))
            return Place::Inside;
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
    return holdsInstance(instance.data());
}

bool TevkModelInstanceManager::holdsInstance(const TevkModelInstance* instance) const
{
    return instance && !entriesOf(instance).isEmpty();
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

// ---- free places

QVector3D TevkModelInstanceManager::currentBuildArea()
{
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    return TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type).computeBuildArea();
}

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

// ---- boxes and notices

QVector3D TevkModelInstanceManager::selectionPoint(const TevkBoundingBoxf& box)
{
    const QVector3D centre = box.center();
    return QVector3D(centre.x(), centre.y(), box.zMin);
}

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
