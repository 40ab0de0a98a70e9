/*
 * Keeps the supports of each model in two maps with the same key, one for the scene group and one
 * for the node list, and hangs the groups under the container node. Generation results wait in a
 * second pair of maps until onGenerateSupportCommand turns them into one undo step, and
 * onGenerateSupportFinish empties that pair. Requests that should be undoable go through push, and
 * the internal... methods at the end do the actual change to maps and scene. The groups of the
 * selected models are a derived map, rebuilt from the instance selection. Colouring depends on the
 * current operation mode and is repeated when mode, selection or results change.
 */
#include "TevkSupportManager.h"

#include "AddSupportGroupsCommand.h"
#include "ChangedTouchHeadRateCommand.h"
#include "DeleteSupportInfo.h"
#include "DeleteSupportInstanceCommand.h"
#include "RemoveSupportGroupsCommand.h"
#include "SupportShowStateChangeCommand.h"
#include "TevkBodyPositionChangedVistor.h"
#include "TevkBodyRadiusChangedVistor.h"
#include "TevkColorSetting.h"
#include "TevkFootPositionChangedVistor.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkHeadChangedVistor.h"
#include "TevkJointPositionChangedVistor.h"
#include "TevkJointRadiusChangedVistor.h"
#include "TevkModelInstance.h"
#include "TevkOperationMode.h"
#include "TevkStateSet.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportData.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkSupportManagerHelpers.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTouchPointPositionChangedVistor.h"
#include "TevkTouchPointRadiusChangedVistor.h"
#include "TevkTouchSupportInstance.h"
#include "TevkUIDelegate.h"
#include "Uniform.h"

#include "TevkUndoStack.h"
#include <QMetaType>
#include <QSet>
#include <cmath>
#include <limits>

using namespace TevkSupportManagerHelpers;

namespace {

// Scales each 8-bit channel to 0..1, so a red of 51 becomes 0.2. Ambient and diffuse get the same
// colour, and the material.transparent uniform exists only in sets made with transparent on.
QSharedPointer<TevkStateSet> colourSet(const QColor& colour, unsigned int flag, bool transparent)
{
    auto set = QSharedPointer<TevkStateSet>::create();
    const QVector3D rgb(float(colour.red()) / 255.0f, float(colour.green()) / 255.0f, float(colour.blue()) / 255.0f);
    set->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.ambient"), rgb), flag);
    set->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.diffuse"), rgb), flag);
    if (transparent)
        set->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.transparent"), 1.0f), flag);
    return set;
}

} // namespace

TevkSupportManager::TevkSupportManager(QObject* parent) : QObject(parent)
{
    // Created here so that the detached list is not null before the first support is filed in it.
    detachedSupports = spSupportInstanceList::create();
    // Queued signals look their argument types up by name at run time, so both aliases are
    // registered under the spelling the slots use.
    qRegisterMetaType<spTevkGroup>("spTevkGroup");
    qRegisterMetaType<spSupportInstanceList>("spSupportInstanceList");
    initStateSet();
    connect(this, &TevkSupportManager::sig_startGenerateSupport, this, [this] {
        generationCommitted = false;
        // index() counts the steps now in effect, so the newest one sits at index() - 1. With a
        // removal as third step, index() is 3 and command(2) matches; once it is undone, index()
        // is 2, command(1) differs and the generation has no removal to take back.
        const bool onTop = undoRedoStack && undoRedoStack->index() > 0 &&
                           undoRedoStack->command(undoRedoStack->index() - 1) == lastRemoval;
        removalBeforeGeneration = onTop ? lastRemoval : nullptr;
    });
}

TevkSupportManager::~TevkSupportManager() = default;

void TevkSupportManager::initStateSet()
{
    using namespace TevkColorSetting;
    // The colours are read once, here. The transparent edit sets differ from their plain
    // counterparts only by the extra uniform.
    editSelectedTransparentStateSet = colourSet(SUPPORT_MODE_EDIT_SELECTED_COLOR, TevkStateSet::PROTECTED, true);
    editUnselectedTransparentStateSet = colourSet(SUPPORT_MODE_EDIT_UNSELECT_COLOR, TevkStateSet::PROTECTED, true);
    editSelectedStateSet = colourSet(SUPPORT_MODE_EDIT_SELECTED_COLOR, TevkStateSet::PROTECTED, false);
    editUnselectedStateSet = colourSet(SUPPORT_MODE_EDIT_UNSELECT_COLOR, TevkStateSet::PROTECTED, false);
    editUnselectedOverrideStateSet = colourSet(SUPPORT_MODE_EDIT_UNSELECT_COLOR, TevkStateSet::OVERRIDE, false);
    generalSelectedStateSet = colourSet(SUPPORT_GENERAL_SELECTED_COLOR, TevkStateSet::OVERRIDE, false);
    generalUnselectedStateSet = colourSet(SUPPORT_GENERAL_UNSELECT_COLOR, TevkStateSet::OVERRIDE, false);
    sliceModeStateSet = colourSet(SUPPORT_SLICE_MODE_COLOR, TevkStateSet::OVERRIDE, false);
}

void TevkSupportManager::requestDraw()
{
    // The callback is optional; until one is wired, draw requests are dropped.
    if (requestDrawCallBack)
        requestDrawCallBack->requestDraw();
}

void TevkSupportManager::push(TevkUndoCommand* command)
{
    // Any new step ends the claim of an earlier removal to be the newest one. A caller that wants
    // its own command remembered must therefore set lastRemoval after this call.
    lastRemoval = nullptr;
    if (undoRedoStack)
        undoRedoStack->push(command);
    else {
        // Without a history the step still happens, as a push would run it.
        command->redo();
        delete command;
    }
}

void TevkSupportManager::setCurrentOperationMode(int mode)
{
    currentOperationMode = mode;
    recolourForMode(mode);
    requestDraw();
}

void TevkSupportManager::setSupportTransparentValue(float value)
{
    // The value is stored in every mode but applied at once only in support editing; entering that
    // mode later runs the same recolouring through recolourForMode.
    transparency = value;
    if (currentOperationMode == TevkOperationMode::SupportEditMode)
        changeSupportTransparentValue();
    requestDraw();
}

void TevkSupportManager::recolourForMode(int mode)
{
    using namespace TevkOperationMode;
    switch (mode) {
    case DefaultMode:
    case MoveMode:
    case RotateMode:
    case ScaleMode:
    case SelectFaceMode:
        onGeneralModelChangeColor();
        break;
    case SupportAutoMode:
        onAutoSupportChangeColor();
        break;
    case SupportEditMode:
        changeSupportTransparentValue();
        break;
    // Modes not listed keep the colours they find. Redrawing is left to the callers, which may
    // have more to change first.
    default:
        break;
    }
}

// Colours for the given mode without storing it, so the next selection change recolours by
// currentOperationMode again.
void TevkSupportManager::onUpdateSupportColorByOperateMode(int mode)
{
    recolourForMode(mode);
    requestDraw();
}

// ---- supports of instances ----------------------------------------------------------------

void TevkSupportManager::rebuildSelectedGroups()
{
    // Selected models without supports get no entry, so the map can be smaller than the selection.
    selectedInstanceSupportGroups.clear();
    for (TevkModelInstance* instance : qAsConst(selectedInstances))
        if (instanceSupportGroups.contains(instance))
            selectedInstanceSupportGroups.insert(instance, instanceSupportGroups.value(instance));
}

void TevkSupportManager::onSelectedChanged(QVector<TevkModelInstance*> instances)
{
    // The selection has to be stored before the rebuild, which reads it, and the groups rebuilt
    // before the recolouring.
    selectedInstances = instances;
    rebuildSelectedGroups();
    recolourForMode(currentOperationMode);
    requestDraw();
}

// Files supports directly, with no undo step and no redraw. A model that already has a group is
// refused with false and nothing changes.
bool TevkSupportManager::onAddSupportToTheInstance(TevkModelInstance* instance, spTevkGroup& group,
                                                   spSupportInstanceList& list)
{
    if (instanceSupportGroups.contains(instance))
        return false;
    instanceSupportGroups.insert(instance, group);
    // A list already recorded for the model is kept in preference to the one passed in.
    if (!instanceSupportLists.contains(instance))
        instanceSupportLists.insert(instance, list);
    // The check keeps a group that already hangs under the container from being added twice.
    if (supportContainerNode && group && !hasChild(supportContainerNode, asNode(group)))
        supportContainerNode->addChild(group);
    return true;
}

void TevkSupportManager::onRemoveSupportFromInstance(TevkModelInstance* instance)
{
    if (!instanceSupportGroups.contains(instance))
        return;
    // take() drops the map entry but keeps a reference here, so the group stays alive while it is
    // detached from the container.
    const spTevkGroup group = instanceSupportGroups.take(instance);
    if (supportContainerNode && group && hasChild(supportContainerNode, asNode(group)))
        supportContainerNode->removeChild(group);
    instanceSupportLists.remove(instance);
    selectedSupports.remove(instance);
    selectedInstanceSupportGroups.remove(instance);
}

void TevkSupportManager::onRemoveSupportsFromInstance(QVector<TevkModelInstance*> instances)
{
    // Collects the present groups and lists so that all the models share one undo step; models
    // without a group are skipped.
    GroupMap groups;
    SupportMap lists;
    for (TevkModelInstance* instance : qAsConst(instances)) {
        if (!instanceSupportGroups.contains(instance))
            continue;
        groups.insert(instance, instanceSupportGroups.value(instance));
        lists.insert(instance, instanceSupportLists.value(instance));
    }
    // Cleared even when nothing is removed, so that a following generation does not take an older
    // removal for its own.
    lastRemoval = nullptr;
    if (!groups.isEmpty()) {
        auto* removal = new RemoveSupportGroupsCommand(this, groups, lists);
        push(removal);
        // Set after push, which resets it.
        lastRemoval = removal;
    }
}

void TevkSupportManager::onRemoveSupportsDetached()
{
    // An empty removal would be an undo step that does nothing.
    if (!detachedSupports || detachedSupports->isEmpty())
        return;
    // The null key stands for supports that belong to no model.
    SupportMap selected;
    selected.insert(nullptr, detachedSupports);
    DeleteSupportInfo info;
    info.setSelectedSupInfo(selected);
    push(new DeleteSupportInstanceCommand(this, info));
}

void TevkSupportManager::onGetInstanceSupportInfo(TevkModelInstance* instance, spTevkGroup& group,
                                                  spSupportInstanceList& list)
{
    // Without both a group and a list the two output arguments keep the caller's values.
    if (!instanceSupportGroups.contains(instance) || !instanceSupportLists.contains(instance))
        return;
    group = instanceSupportGroups.value(instance);
    list = instanceSupportLists.value(instance);
}

namespace {
TevkBoundingBoxf unionOf(const QMap<TevkModelInstance*, spTevkGroup>& groups)
{
    TevkBoundingBoxf result;
    for (const spTevkGroup& group : groups) {
        if (!group)
            continue;
        const TevkBoundingBoxf box = group->getBoundingBox();
        // Invalid boxes are left out so that their corners cannot stretch the result. When no
        // group has a valid box, the default-constructed box is returned.
        if (box.valid()) {
            result.expandBy(box.maximum());
            result.expandBy(box.minimum());
        }
    }
    return result;
}
} // namespace

TevkBoundingBoxf TevkSupportManager::onGetSelectedBoundingBox()
{
    return unionOf(selectedInstanceSupportGroups);
}

TevkBoundingBoxf TevkSupportManager::onGetAllBoundingBox()
{
    return unionOf(instanceSupportGroups);
}

spSupportInstanceList TevkSupportManager::getSupportsByInstance(TevkModelInstance* instance) const
{
    // value() yields null for an unknown model. The empty list returned instead is not stored, so
    // parts appended to it do not reach the manager.
    const spSupportInstanceList list = instanceSupportLists.value(instance);
    return list ? list : spSupportInstanceList::create();
}

// Holds one model's result back until the whole generation is committed; a second result for the
// same model replaces the first.
void TevkSupportManager::onAddSupportsToInstance(TevkModelInstance* inst, spTevkGroup supports,
                                                 spSupportInstanceList instList)
{
    generatedSupportGroups.insert(inst, supports);
    generatedSupportLists.insert(inst, instList);
    recolourForMode(currentOperationMode);
    requestDraw();
}

void TevkSupportManager::onGenerateSupportCommand()
{
    // Set before the empty check: a generation that finished without producing supports still
    // counts as committed, and the removal before it stays in effect.
    generationCommitted = true;
    if (generatedSupportGroups.isEmpty())
        return;
    push(new AddSupportGroupsCommand(this, generatedSupportGroups, generatedSupportLists));
}

// Ends a generation, committed or cancelled. The removal is taken back only if it is still the
// newest step in effect, which is checked again because the history may have moved since the
// start.
void TevkSupportManager::onGenerateSupportFinish()
{
    generatedSupportGroups.clear();
    generatedSupportLists.clear();
    // A cancelled generation gives the old supports back and leaves no step for them.
    if (!generationCommitted && removalBeforeGeneration && undoRedoStack && undoRedoStack->index() > 0 &&
        undoRedoStack->command(undoRedoStack->index() - 1) == removalBeforeGeneration) {
        // Undone here; the stack then drops an obsolete step without undoing it again.
        removalBeforeGeneration->undo();
        removalBeforeGeneration->setObsolete(true);
        undoRedoStack->undo();
    }
    // Both fields return to their idle values, so a second finish without a new start cannot undo
    // anything.
    removalBeforeGeneration = nullptr;
    generationCommitted = true;
    // Iterates over a copy, so a delegate that registers another one during its callback does not
    // disturb the loop.
    const QVector<TevkUIDelegate*> delegates = uiDelegates;
    for (TevkUIDelegate* delegate : delegates)
        delegate->onFinishGenerateSupport();
}

void TevkSupportManager::onChangeSupportShowState(TevkSupportInstance::SupportShowState state)
{
    // Any show state change leaves nothing selected; only showing is a step of its own.
    changeSupportState();
    if (state != TevkSupportInstance::Shown)
        return;
    push(new SupportShowStateChangeCommand(this, TevkSupportInstance::Hidden, TevkSupportInstance::Shown));
}

// Carries out a group step without pushing one itself. Adding a group that is already recorded and
// in the scene leaves it where it is.
void TevkSupportManager::internalAddSupportByInstance(const GroupMap& groups, const SupportMap& lists)
{
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        // A group that takes another one's place for the same model takes its place in the scene
        // too: left there, the old one hangs under the container with no record of it, and is
        // drawn, sliced and kept by every clear of the plate.
        const spTevkGroup previous = instanceSupportGroups.value(it.key());
        if (previous && previous != it.value() && supportContainerNode &&
            hasChild(supportContainerNode, asNode(previous)))
            supportContainerNode->removeChild(previous);
        instanceSupportGroups.insert(it.key(), it.value());
        // A model missing from lists gets a null entry; getSupportsByInstance turns that into an
        // empty list.
        instanceSupportLists.insert(it.key(), lists.value(it.key()));
        if (supportContainerNode && it.value() && !hasChild(supportContainerNode, asNode(it.value())))
            supportContainerNode->addChild(it.value());
    }
    // The selected groups follow the instance selection, not the groups just added.
    rebuildSelectedGroups();
    resetAllSupportAttribute();
    // Emitted only after maps, scene and attributes are updated, so directly connected slots see
    // the finished state.
    emit sig_supportChanged();
    requestDraw();
}

void TevkSupportManager::internalRemoveSupportGroupsList(const GroupMap& groups, const SupportMap&)
{
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        // The scene loses the group passed in, while the records below are dropped by model.
        if (supportContainerNode && it.value() && hasChild(supportContainerNode, asNode(it.value())))
            supportContainerNode->removeChild(it.value());
        instanceSupportGroups.remove(it.key());
        instanceSupportLists.remove(it.key());
        // Drops the model's selected parts too, so the selection does not refer to supports that
        // have left the scene.
        selectedSupports.remove(it.key());
    }
    // The models may stay selected but lose their entry here; internalAddSupportByInstance brings
    // it back when the groups return.
    rebuildSelectedGroups();
    emit sig_supportChanged();
    requestDraw();
}
