// The instances' supports as the instance manager sees them: held and changed by the support
// manager, which the manager asks to drop, move, turn and mirror them with their model.
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"

// ---- removing supports

void TevkModelInstanceManager::removeSupportGroupsFromAllInstances()
{
    // The request goes straight to the delegate and this method pushes no undo step itself. As in
    // the other methods here, nothing is removed while no delegate is set.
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

void TevkModelInstanceManager::onRemoveAllSupports()
{
    if (!selectedModelChangedDelegate)
        return;
    // Two requests, because the first names the instances whose supports go and so does not cover
    // the detached ones. removeDetachSupport makes the second request alone.
    selectedModelChangedDelegate->onRemoveSupportsFromInstance(getAllInstances());
    selectedModelChangedDelegate->onRemoveSupportsDetached();
}

void TevkModelInstanceManager::onRemoveAllSupportsOnSelectedModel()
{
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onRemoveSupportsFromInstance(instancesOf(selectedEntryList));
}

// ---- supports that follow their model

void TevkModelInstanceManager::internalMoveSupportByInstance(TevkModelInstance* instance, const QVector3D& delta)
{
    // delta is a shift relative to where the supports stand, not a target position, so calling
    // this twice moves them twice.
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onSelectedMoving(instance, delta);
    notifySceneDirty();
}

void TevkModelInstanceManager::internalMoveSupportByInstance(TevkModelInstance* instance, const QVector3D& delta,
                                                             spTevkGroup group, spSupportInstanceList list)
{
    if (!selectedModelChangedDelegate)
        return;
    // The order matters. The present supports go first so that the given ones do not stand beside
    // them, and the given ones are attached before the move, because delta is what brings them
    // from their recorded place to the model's new one.
    selectedModelChangedDelegate->onRemoveSupportFromInstance(instance);
    selectedModelChangedDelegate->onAddSupportToTheInstance(instance, group, list);
    selectedModelChangedDelegate->onSelectedMoving(instance, delta);
}

void TevkModelInstanceManager::internalRotateSupportByInstance(TevkModelInstance* instance, const QQuaternion& rotation)
{
    // A step turns the supports through onSelectedBeginRotate, whereas the drag in onRotating uses
    // onSelectedRotating.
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
        // The selection itself is unchanged; it is announced again after the supports are back, so
        // the delegate handles it with them present.
        selectedModelChangedDelegate->onSelectedChanged(instancesOf(selectedEntryList));
    }
    notifySceneDirty();
}

void TevkModelInstanceManager::supportsOf(TevkModelInstance* instance, spTevkGroup& group,
                                          spSupportInstanceList& list) const
{
    // Emptied first, so that without a delegate the caller sees null and not what its variables
    // held before. Callers test the results for null to learn whether there are supports.
    group.reset();
    list.reset();
    if (selectedModelChangedDelegate)
        selectedModelChangedDelegate->onGetInstanceSupportInfo(instance, group, list);
}

void TevkModelInstanceManager::mirrorSupportByModel(TevkModelInstance* instance, int axis)
{
    // Only X (1) and Y (2) have a reflection here; for Z (4) internalMirrorInstanceList removes
    // the supports instead. Reading the supports goes through the delegate, but changing them
    // needs the support manager itself.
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
    // The loop runs over its own copy of the list, so it is not disturbed if the list changes
    // while the support manager updates its supports.
    const QList<QSharedPointer<TevkSupportInstance>> nodes = *list;
    for (const QSharedPointer<TevkSupportInstance>& node : nodes) {
        if (!node)
            continue;
        // The mirror plane goes through the model's position: with the model at x 10, a support at
        // x 12 is reflected to x 8. Doing it a second time brings it back to 12, which is what
        // undoing a mirror needs.
        if (axis == 1)
            supportManager->updateSupportInstanceByX(node->treeRelation(), p.x());
        else
            supportManager->updateSupportInstanceByY(node->treeRelation(), p.y());
    }
}

// ---- changes made by the support manager

void TevkModelInstanceManager::onSupportChanged()
{
    // The selection's box with its supports limits how far a drag or a typed move may go, so the
    // boxes must follow each change of the supports and not only changes of the models.
    updateSelectBoundingBox();
    updateAllBoundingBox();
    notifySceneDirty();
    requestDraw();
}
