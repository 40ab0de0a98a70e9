// The support manager's colours: the look of the supports by workspace mode, selection and
// transparency in support editing.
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

// ---- colours --------------------------------------------------------------------------------

bool TevkSupportManager::isTouchPart(const TevkSupportInstance* node) const
{
    // A null node, or a node without a record, counts as no touch part, so callers may pass
    // either.
    const QSharedPointer<TevkSupportTreeData> record = node ? node->treeRelation() : nullptr;
    return record && (record->type == Record::TopTouch || record->type == Record::BottomTouch);
}

// The value sits in two state sets shared by the nodes, not in the nodes themselves, so parts
// using the same set cannot differ in transparency. Call this before giving a node one of these
// sets, or it may be drawn with an outdated value.
void TevkSupportManager::renewTransparency()
{
    for (const auto& set : {editSelectedTransparentStateSet, editUnselectedTransparentStateSet})
        set->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.transparent"), transparency),
                        TevkStateSet::PROTECTED);
}

void TevkSupportManager::onGeneralModelChangeColor()
{
    for (const spTevkGroup& group : qAsConst(generatedSupportGroups))
        if (group)
            group->setStateSet(generalUnselectedStateSet);
    for (const spTevkGroup& group : qAsConst(instanceSupportGroups))
        if (group)
            group->setStateSet(generalUnselectedStateSet);
    // Selected groups come last, so a group that is also in one of the other two maps ends with
    // the selected look.
    for (const spTevkGroup& group : qAsConst(selectedInstanceSupportGroups))
        if (group)
            group->setStateSet(generalSelectedStateSet);
}

void TevkSupportManager::onGeneralModelChangeColor(const QVector<TevkModelInstance*>& selected)
{
    // Repaints everything first, which already gives the groups in selectedInstanceSupportGroups
    // the selected look; the loop then adds the instances passed in. An instance without a group
    // yields a null pointer and is skipped.
    onGeneralModelChangeColor();
    for (TevkModelInstance* instance : selected)
        if (const spTevkGroup group = instanceSupportGroups.value(instance))
            group->setStateSet(generalSelectedStateSet);
}

// Unlike the general look, this one gives the groups in selectedInstanceSupportGroups the
// unselected set too; only the overload taking a list marks groups as selected.
void TevkSupportManager::onAutoSupportChangeColor()
{
    for (const GroupMap* map : {&generatedSupportGroups, &instanceSupportGroups, &selectedInstanceSupportGroups})
        for (const spTevkGroup& group : *map)
            if (group)
                group->setStateSet(editUnselectedStateSet);
}

void TevkSupportManager::onAutoSupportChangeColor(const QVector<TevkModelInstance*>& selected)
{
    onAutoSupportChangeColor();
    for (TevkModelInstance* instance : selected)
        if (const spTevkGroup group = instanceSupportGroups.value(instance))
            group->setStateSet(editSelectedStateSet);
}

void TevkSupportManager::changeSupportTransparentValue()
{
    auto colourList = [this](const spSupportInstanceList& list, const spSupportInstanceList& selection) {
        if (!list)
            return;
        for (const QSharedPointer<TevkSupportInstance>& node : *list) {
            // Touch parts are passed over and keep the state set they have, so fading the supports
            // does not hide where they meet the model.
            if (!node || isTouchPart(node.data()))
                continue;
            renewTransparency();
            // Below the threshold a selected part gets the unselected set as well. A missing
            // selection list counts as nothing selected.
            const bool selected = selection && transparency >= transparencyThreshold && selection->contains(node);
            node->setStateSet(selected ? editSelectedTransparentStateSet : editUnselectedTransparentStateSet);
        }
    };
    // Looking up the selection with value returns a null list for an instance without an entry and
    // does not insert one.
    for (auto it = instanceSupportLists.cbegin(); it != instanceSupportLists.cend(); ++it)
        colourList(it.value(), selectedSupports.value(it.key()));
    // Supports that belong to no instance have their selection stored under the null key.
    colourList(detachedSupports, selectedSupports.value(nullptr));
}

void TevkSupportManager::applyUnselectedLook(TevkSupportInstance* node)
{
    if (!node)
        return;
    // Touch parts get the plain set in either mode; the other parts get the transparent one only
    // while supports are being edited.
    if (isTouchPart(node)) {
        node->setStateSet(editUnselectedStateSet);
        return;
    }
    renewTransparency();
    node->setStateSet(currentOperationMode == TevkOperationMode::SupportEditMode ? editUnselectedTransparentStateSet
                                                                                 : editUnselectedStateSet);
}

void TevkSupportManager::changeSelectedAttribute(const spSupportInstanceList& list)
{
    if (!list)
        return;
    for (const QSharedPointer<TevkSupportInstance>& node : *list) {
        if (!node)
            continue;
        // Uses the same threshold as changeSupportTransparentValue: under it only touch parts show
        // the selection, and the remaining parts keep their present look.
        if (transparency >= transparencyThreshold || isTouchPart(node.data()))
            node->setStateSet(editSelectedStateSet);
    }
}

void TevkSupportManager::resetSelectedAttribute(TevkModelInstance* instance)
{
    // A null instance is a valid key here and resets the selected detached supports.
    if (selectedSupports.contains(instance))
        resetSelectedAttribute(selectedSupports.value(instance));
}

void TevkSupportManager::resetSelectedAttribute(const spSupportInstanceList& list)
{
    if (!list)
        return;
    for (const QSharedPointer<TevkSupportInstance>& node : *list)
        applyUnselectedLook(node.data());
}

// Differs from the list overload: it ignores the operation mode and does not use the transparent
// sets. At a transparency of 0.5, for example, only touch parts are reset and the other parts stay
// as they are; from 0.999 upwards all parts in the map are.
void TevkSupportManager::resetSelectedAttribute(const SupportMap& map)
{
    for (const spSupportInstanceList& list : map) {
        if (!list)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *list)
            if (node && (transparency >= 0.999f || isTouchPart(node.data())))
                node->setStateSet(editUnselectedStateSet);
    }
}

void TevkSupportManager::changeUnselecteAttribute(const spSupportInstanceList& list)
{
    resetSelectedAttribute(list);
}

void TevkSupportManager::resetAllSelectedAttribute()
{
    // Changes the look only; the selection itself stays, including the entry for detached
    // supports.
    for (const spSupportInstanceList& list : qAsConst(selectedSupports))
        resetSelectedAttribute(list);
    requestDraw();
}

void TevkSupportManager::resetAllSupportAttribute()
{
    // Goes through the supports of the instances, touch parts included, whatever the mode or
    // transparency. Detached supports are not in this map and keep their look.
    for (const spSupportInstanceList& list : qAsConst(instanceSupportLists)) {
        if (!list)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *list)
            if (node)
                node->setStateSet(editUnselectedOverrideStateSet);
    }
    requestDraw();
}

void TevkSupportManager::changeSupportState()
{
    // The look must be reset before the selection is cleared, because the reset finds its nodes
    // through selectedSupports; in the other order they would stay coloured as selected.
    resetAllSelectedAttribute();
    selectedSupports.clear();
    requestDraw();
}
