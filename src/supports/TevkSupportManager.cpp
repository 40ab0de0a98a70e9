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
#include "TevkStateSet.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportData.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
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

namespace {

using Record = TevkSupportTreeData;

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

bool hasChild(const spTevkGroup& group, const QSharedPointer<TevkNode>& child)
{
    return group && child && group->getChildren().contains(child);
}

template <typename T> QSharedPointer<TevkNode> asNode(const QSharedPointer<T>& p)
{
    return p.template staticCast<TevkNode>();
}

QVector3D safeNormalized(const QVector3D& v)
{
    return v.normalized();
}

// The record below a touch or joint that is its head, by the kind of the touch point.
Record* headOfTouch(Record* touch)
{
    if (!touch)
        return nullptr;
    if (touch->type == Record::TopTouch)
        return touch->getNext().data();
    if (touch->type == Record::BottomTouch && !touch->previous.isEmpty())
        return touch->previous.first().data();
    return nullptr;
}

} // namespace

TevkSupportManager::TevkSupportManager(QObject* parent) : QObject(parent)
{
    detachedSupports = spSupportInstanceList::create();
    qRegisterMetaType<spTevkGroup>("spTevkGroup");
    qRegisterMetaType<spSupportInstanceList>("spSupportInstanceList");
    initStateSet();
    connect(this, &TevkSupportManager::sig_startGenerateSupport, this, [this] {
        generationCommitted = false;
        const bool onTop = undoRedoStack && undoRedoStack->index() > 0 &&
                           undoRedoStack->command(undoRedoStack->index() - 1) == lastRemoval;
        removalBeforeGeneration = onTop ? lastRemoval : nullptr;
    });
}

TevkSupportManager::~TevkSupportManager() = default;

void TevkSupportManager::initStateSet()
{
    using namespace TevkColorSetting;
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
    if (requestDrawCallBack)
        requestDrawCallBack->requestDraw();
}

void TevkSupportManager::push(TevkUndoCommand* command)
{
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
    transparency = value;
    if (currentOperationMode == 6)
        changeSupportTransparentValue();
    requestDraw();
}

void TevkSupportManager::recolourForMode(int mode)
{
    switch (mode) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 10:
        onGeneralModelChangeColor();
        break;
    case 5:
        onAutoSupportChangeColor();
        break;
    case 6:
        changeSupportTransparentValue();
        break;
    default:
        break;
    }
}

void TevkSupportManager::onUpdateSupportColorByOperateMode(int mode)
{
    recolourForMode(mode);
    requestDraw();
}

// ---- supports of instances ----------------------------------------------------------------

void TevkSupportManager::rebuildSelectedGroups()
{
    selectedInstanceSupportGroups.clear();
    for (TevkModelInstance* instance : qAsConst(selectedInstances))
        if (instanceSupportGroups.contains(instance))
            selectedInstanceSupportGroups.insert(instance, instanceSupportGroups.value(instance));
}

void TevkSupportManager::onSelectedChanged(QVector<TevkModelInstance*> instances)
{
    selectedInstances = instances;
    rebuildSelectedGroups();
    recolourForMode(currentOperationMode);
    requestDraw();
}

bool TevkSupportManager::onAddSupportToTheInstance(TevkModelInstance* instance, spTevkGroup& group,
                                                   spSupportInstanceList& list)
{
    if (instanceSupportGroups.contains(instance))
        return false;
    instanceSupportGroups.insert(instance, group);
    if (!instanceSupportLists.contains(instance))
        instanceSupportLists.insert(instance, list);
    if (supportContainerNode && group && !hasChild(supportContainerNode, asNode(group)))
        supportContainerNode->addChild(group);
    return true;
}

void TevkSupportManager::onRemoveSupportFromInstance(TevkModelInstance* instance)
{
    if (!instanceSupportGroups.contains(instance))
        return;
    const spTevkGroup group = instanceSupportGroups.take(instance);
    if (supportContainerNode && group && hasChild(supportContainerNode, asNode(group)))
        supportContainerNode->removeChild(group);
    instanceSupportLists.remove(instance);
    selectedSupports.remove(instance);
    selectedInstanceSupportGroups.remove(instance);
}

void TevkSupportManager::onRemoveSupportsFromInstance(QVector<TevkModelInstance*> instances)
{
    GroupMap groups;
    SupportMap lists;
    for (TevkModelInstance* instance : qAsConst(instances)) {
        if (!instanceSupportGroups.contains(instance))
            continue;
        groups.insert(instance, instanceSupportGroups.value(instance));
        lists.insert(instance, instanceSupportLists.value(instance));
    }
    lastRemoval = nullptr;
    if (!groups.isEmpty()) {
        auto* removal = new RemoveSupportGroupsCommand(this, groups, lists);
        push(removal);
        lastRemoval = removal;
    }
}

void TevkSupportManager::onRemoveSupportsDetached()
{
    // An empty removal would be an undo step that does nothing.
    if (!detachedSupports || detachedSupports->isEmpty())
        return;
    SupportMap selected;
    selected.insert(nullptr, detachedSupports);
    DeleteSupportInfo info;
    info.setSelectedSupInfo(selected);
    push(new DeleteSupportInstanceCommand(this, info));
}

void TevkSupportManager::onGetInstanceSupportInfo(TevkModelInstance* instance, spTevkGroup& group,
                                                  spSupportInstanceList& list)
{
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
    const spSupportInstanceList list = instanceSupportLists.value(instance);
    return list ? list : spSupportInstanceList::create();
}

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
    generationCommitted = true;
    if (generatedSupportGroups.isEmpty())
        return;
    push(new AddSupportGroupsCommand(this, generatedSupportGroups, generatedSupportLists));
}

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
    removalBeforeGeneration = nullptr;
    generationCommitted = true;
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

void TevkSupportManager::internalAddSupportByInstance(const GroupMap& groups, const SupportMap& lists)
{
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        instanceSupportGroups.insert(it.key(), it.value());
        instanceSupportLists.insert(it.key(), lists.value(it.key()));
        if (supportContainerNode && it.value() && !hasChild(supportContainerNode, asNode(it.value())))
            supportContainerNode->addChild(it.value());
    }
    // The selected groups follow the instance selection, not the groups just added.
    rebuildSelectedGroups();
    resetAllSupportAttribute();
    emit sig_supportChanged();
    requestDraw();
}

void TevkSupportManager::internalRemoveSupportGroupsList(const GroupMap& groups, const SupportMap&)
{
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (supportContainerNode && it.value() && hasChild(supportContainerNode, asNode(it.value())))
            supportContainerNode->removeChild(it.value());
        instanceSupportGroups.remove(it.key());
        instanceSupportLists.remove(it.key());
        selectedSupports.remove(it.key());
    }
    rebuildSelectedGroups();
    emit sig_supportChanged();
    requestDraw();
}

// ---- colours --------------------------------------------------------------------------------

bool TevkSupportManager::isTouchPart(const TevkSupportInstance* node) const
{
    const QSharedPointer<TevkSupportTreeData> record = node ? node->treeRelation() : nullptr;
    return record && (record->type == Record::TopTouch || record->type == Record::BottomTouch);
}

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
    for (const spTevkGroup& group : qAsConst(selectedInstanceSupportGroups))
        if (group)
            group->setStateSet(generalSelectedStateSet);
}

void TevkSupportManager::onGeneralModelChangeColor(const QVector<TevkModelInstance*>& selected)
{
    onGeneralModelChangeColor();
    for (TevkModelInstance* instance : selected)
        if (const spTevkGroup group = instanceSupportGroups.value(instance))
            group->setStateSet(generalSelectedStateSet);
}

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
            if (!node || isTouchPart(node.data()))
                continue;
            renewTransparency();
            const bool selected = selection && transparency >= transparencyThreshold && selection->contains(node);
            node->setStateSet(selected ? editSelectedTransparentStateSet : editUnselectedTransparentStateSet);
        }
    };
    for (auto it = instanceSupportLists.cbegin(); it != instanceSupportLists.cend(); ++it)
        colourList(it.value(), selectedSupports.value(it.key()));
    colourList(detachedSupports, selectedSupports.value(nullptr));
}

void TevkSupportManager::applyUnselectedLook(TevkSupportInstance* node)
{
    if (!node)
        return;
    if (isTouchPart(node)) {
        node->setStateSet(editUnselectedStateSet);
        return;
    }
    renewTransparency();
    node->setStateSet(currentOperationMode == 6 ? editUnselectedTransparentStateSet : editUnselectedStateSet);
}

void TevkSupportManager::changeSelectedAttribute(const spSupportInstanceList& list)
{
    if (!list)
        return;
    for (const QSharedPointer<TevkSupportInstance>& node : *list) {
        if (!node)
            continue;
        if (transparency >= transparencyThreshold || isTouchPart(node.data()))
            node->setStateSet(editSelectedStateSet);
    }
}

void TevkSupportManager::resetSelectedAttribute(TevkModelInstance* instance)
{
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
    for (const spSupportInstanceList& list : qAsConst(selectedSupports))
        resetSelectedAttribute(list);
    requestDraw();
}

void TevkSupportManager::resetAllSupportAttribute()
{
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
    resetAllSelectedAttribute();
    selectedSupports.clear();
    requestDraw();
}

// ---- selection and sizes ----------------------------------------------------------------------

float TevkSupportManager::rateOf(float tipRadius, float touchRadius)
{
    // A touch point of radius 0 has no rate; the panel keeps its own.
    if (!(touchRadius > 0.0f))
        return TevkSupportParam::Instance()->currentTouchHeadRate();
    const float rate = tipRadius / touchRadius;
    return std::isfinite(rate) ? rate : TevkSupportParam::Instance()->currentTouchHeadRate();
}

void TevkSupportManager::notifyPanels(float touchRadius, float headLength, float bodyRadius, float rate)
{
    NotifySelectedSupportArgs args;
    args.touchPointRadius = touchRadius;
    args.headLength = headLength;
    args.bodyRadius = bodyRadius;
    args.touchHeadRate = rate;
    const QVector<TevkUIDelegate*> delegates = uiDelegates;
    for (TevkUIDelegate* delegate : delegates)
        delegate->onSelectedOneWholeSupports(args);
}

void TevkSupportManager::onInternalSelectedSupport(TevkModelInstance* instance, const spSupportInstanceList& list)
{
    if (selectedSupports.contains(instance)) {
        resetSelectedAttribute(instance);
        selectedSupports.remove(instance);
    }
    selectedSupports.insert(instance, list);
    changeSelectedAttribute(list);

    TevkSupportParam* param = TevkSupportParam::Instance();
    float touch = -1.0f, head = -1.0f, body = -1.0f, tip = -1.0f;
    if (param->showAllSupport()) {
        float rate = -1.0f;
        bool little = false;
        if (list) {
            for (const QSharedPointer<TevkSupportInstance>& node : *list) {
                const QSharedPointer<Record> record = node ? node->treeRelation() : nullptr;
                if (!record)
                    continue;
                if (record->type == Record::TopTouch) {
                    touch = record->upRadius;
                } else if (record->type == Record::Body) {
                    body = record->upRadius;
                } else if (record->type == Record::TopHead) {
                    head = record->length;
                    tip = record->upRadius;
                } else if (record->type == Record::Little) {
                    touch = param->supportTouchPointRadius();
                    head = param->supportHeadLength();
                    body = param->supportBodyRadius();
                    rate = param->currentTouchHeadRate();
                    little = true;
                    break;
                }
                if (touch > 0.0f && head > 0.0f && body > 0.0f)
                    break;
            }
        }
        if (touch > 0.0f && head > 0.0f && body > 0.0f)
            notifyPanels(touch, head, body, little ? rate : rateOf(tip, touch));
    } else {
        float rate = param->currentTouchHeadRate();
        if (list && list->size() == 1 && list->first() && list->first()->treeRelation()) {
            const QSharedPointer<Record> record = list->first()->treeRelation();
            touch = record->upRadius;
            head = param->supportHeadLength();
            body = param->supportBodyRadius();
            if (const QSharedPointer<Record> below = record->getNext())
                rate = rateOf(below->upRadius, touch);
        }
        notifyPanels(touch, head, body, rate);
    }
    requestDraw();
}

void TevkSupportManager::onInternalResetAndClearSelectedSupport()
{
    for (const spSupportInstanceList& list : qAsConst(selectedSupports)) {
        if (!list)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *list)
            if (node)
                node->setStateSet(editUnselectedStateSet);
    }
    selectedSupports.clear();
    requestDraw();
}

void TevkSupportManager::onInternalDeselectSupport()
{
    for (TevkModelInstance* instance : selectedSupports.keys())
        resetSelectedAttribute(instance);
    selectedSupports.clear();
    requestDraw();
}

void TevkSupportManager::onInternalBoxSeleteSupport(SupportMap map)
{
    for (TevkModelInstance* instance : selectedSupports.keys())
        resetSelectedAttribute(instance);
    selectedSupports = map;
    for (const spSupportInstanceList& list : qAsConst(selectedSupports))
        changeSelectedAttribute(list);
    requestDraw();
}

void TevkSupportManager::rebuildHead(Record* headRecord)
{
    if (!headRecord)
        return;
    const QSharedPointer<TevkSupportInstance> node = headRecord->getSupportInstance();
    auto* head = dynamic_cast<TevkSupportHead*>(node.data());
    if (!head)
        return;
    TevkHeadChangedVistor visitor(headRecord->startPoint, headRecord->endPoint, headRecord->upRadius,
                                  headRecord->downRadius);
    head->accept(visitor);
    head->setStartCenter(headRecord->startPoint);
    head->setStartRadius(headRecord->upRadius);
    head->setEndCenter(headRecord->endPoint);
    head->setEndRadius(headRecord->downRadius);
    if (visitor.newSupportData())
        head->setData(visitor.newSupportData());
}

void TevkSupportManager::updateTouchPointSize(float size, TevkSupportInstance* node)
{
    auto* touch = dynamic_cast<TevkTouchSupportInstance*>(node);
    Record* record = touch ? touch->treeRelation().data() : nullptr;
    Record* head = headOfTouch(record);
    if (!head)
        return;
    TevkTouchPointRadiusChangedVistor visitor(size);
    touch->accept(visitor);
    record->upRadius = size;
    head->upRadius = TevkSupportParam::Instance()->currentTouchHeadRate() * size;
    rebuildHead(head);
}

void TevkSupportManager::updateHeadLength(float length, TevkSupportInstance* node)
{
    Record* head = node ? node->treeRelation().data() : nullptr;
    if (!head || (head->type != Record::TopHead && head->type != Record::BottomHead))
        return;
    const bool top = head->type == Record::TopHead;
    Record* joint = top ? head->getNext().data() : (head->previous.isEmpty() ? nullptr : head->previous.first().data());
    Record* body = nullptr;
    if (joint)
        body = top ? joint->getNext().data() : (joint->previous.isEmpty() ? nullptr : joint->previous.first().data());
    head->endPoint = head->startPoint - length * head->direction;
    head->length = head->startPoint.distanceToPoint(head->endPoint);
    rebuildHead(head);
    if (joint) {
        joint->startPoint = head->endPoint;
        if (const QSharedPointer<TevkSupportInstance> jointNode = joint->getSupportInstance()) {
            TevkJointPositionChangedVistor visitor(joint->startPoint);
            jointNode->accept(visitor);
        }
    }
    if (body) {
        if (top)
            body->startPoint = head->endPoint;
        else
            body->endPoint = head->endPoint;
        body->length = body->startPoint.distanceToPoint(body->endPoint);
        body->direction = safeNormalized(body->endPoint - body->startPoint);
        if (const QSharedPointer<TevkSupportInstance> bodyNode = body->getSupportInstance()) {
            TevkBodyPositionChangedVistor visitor(body->upRadius, body->startPoint, body->endPoint);
            bodyNode->accept(visitor);
        }
    }
}

void TevkSupportManager::updateBodyRadius(float radius, TevkSupportTreeData* record)
{
    if (!record)
        return;
    const QSharedPointer<TevkSupportInstance> node = record->getSupportInstance();
    switch (record->type) {
    case Record::TopHead:
    case Record::BottomHead:
        record->downRadius = radius;
        rebuildHead(record);
        break;
    case Record::TopJoint:
    case Record::BottomJoint:
        record->upRadius = radius;
        record->downRadius = radius;
        if (node) {
            TevkJointRadiusChangedVistor visitor(radius);
            node->accept(visitor);
        }
        break;
    case Record::Body:
    case Record::Connection:
    case Record::Foot:
        record->upRadius = radius;
        record->downRadius = radius;
        if (node) {
            TevkBodyRadiusChangedVistor visitor(radius, record->startPoint, record->endPoint);
            node->accept(visitor);
        }
        break;
    default:
        break;
    }
}

void TevkSupportManager::updateBodyRadius(float radius, TevkSupportInstance* node)
{
    Record* record = node ? node->treeRelation().data() : nullptr;
    if (!record)
        return;
    updateBodyRadius(radius, record);
    // Every record above, through every merged branch, depth first. A copy: the walk must not
    // depend on the lists it reaches.
    const QVector<QSharedPointer<Record>> above = record->previous;
    for (const QSharedPointer<Record>& upper : above) {
        if (!upper)
            continue;
        if (const QSharedPointer<TevkSupportInstance> upperNode = upper->getSupportInstance())
            updateBodyRadius(radius, upperNode.data());
        else
            updateBodyRadius(radius, upper.data());
    }
}

void TevkSupportManager::updateTouchHeadRate(float rate, TevkSupportInstance* node)
{
    Record* record = node ? node->treeRelation().data() : nullptr;
    Record* head = headOfTouch(record);
    if (!head)
        return;
    head->upRadius = rate * record->upRadius;
    rebuildHead(head);
}

void TevkSupportManager::editSupportTouchAndHeadRate(float, float newRate)
{
    ValueMap oldValues, newValues;
    for (const spSupportInstanceList& list : qAsConst(selectedSupports)) {
        if (!list)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *list) {
            if (!node || !isTouchPart(node.data()))
                continue;
            const Record* touch = node->treeRelation().data();
            const Record* head = headOfTouch(node->treeRelation().data());
            // A touch point of radius 0 has no rate to go back to.
            if (!head || !(touch->upRadius > 0.0f))
                continue;
            oldValues.insert(node.data(), head->upRadius / touch->upRadius);
            newValues.insert(node.data(), newRate);
        }
    }
    push(new ChangedTouchHeadRateCommand(this, oldValues, newValues));
}

void TevkSupportManager::onInternalChangedSupportTouchPoint(ValueMap values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        updateTouchPointSize(it.value(), it.key());
    if (!values.isEmpty()) {
        Record* touch = values.firstKey() ? values.firstKey()->treeRelation().data() : nullptr;
        if (touch) {
            float head = -1.0f, body = -1.0f, rate = TevkSupportParam::Instance()->currentTouchHeadRate();
            Record* headRecord = nullptr;
            bool down = true;
            if (const QSharedPointer<Record> below = touch->getNext()) {
                headRecord = below.data();
            } else if (touch->previous.size() == 1) {
                headRecord = touch->previous.first().data();
                down = false;
            }
            if (headRecord) {
                head = headRecord->length;
                rate = rateOf(headRecord->upRadius, touch->upRadius);
                Record* walk = headRecord;
                while (walk) {
                    if (walk->type == Record::Body) {
                        body = walk->downRadius;
                        break;
                    }
                    walk = down ? walk->getNext().data()
                                : (walk->previous.isEmpty() ? nullptr : walk->previous.first().data());
                }
                notifyPanels(touch->upRadius, head, body, rate);
            } else {
                notifyPanels(touch->upRadius, -1.0f, -1.0f, rate);
            }
        }
    }
    emit sig_supportChanged();
    requestDraw();
}

void TevkSupportManager::onInternalChangedHeadLength(ValueMap values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        updateHeadLength(it.value(), it.key());
    if (!values.isEmpty()) {
        Record* head = values.firstKey() ? values.firstKey()->treeRelation().data() : nullptr;
        if (head && (head->type == Record::TopHead || head->type == Record::BottomHead)) {
            float touch = -1.0f, body = -1.0f;
            const QSharedPointer<Record> below = head->getNext();
            const Record* above = head->previous.isEmpty() ? nullptr : head->previous.first().data();
            if (head->type == Record::TopHead) {
                touch = above ? above->upRadius : -1.0f;
                body = below ? below->upRadius : -1.0f;
            } else {
                touch = below ? below->upRadius : -1.0f;
                body = above ? above->upRadius : -1.0f;
            }
            notifyPanels(touch, head->length, body, rateOf(head->upRadius, touch));
        }
    }
    emit sig_supportChanged();
    requestDraw();
}

void TevkSupportManager::onInternalChangedSupportBodyRadius(ValueMap values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        updateBodyRadius(it.value(), it.key());
    if (!values.isEmpty() && values.firstKey() && values.firstKey()->treeRelation()) {
        Record* walk = values.firstKey()->treeRelation().data();
        float body = -1.0f;
        while (walk) {
            if (walk->type == Record::Body)
                body = walk->upRadius;
            if (walk->previous.isEmpty() || !walk->previous.first())
                break;
            walk = walk->previous.first().data();
        }
        float touch = walk ? walk->upRadius : -1.0f, head = -1.0f;
        float rate = TevkSupportParam::Instance()->currentTouchHeadRate();
        if (walk) {
            if (const QSharedPointer<Record> headRecord = walk->getNext()) {
                head = headRecord->length;
                rate = rateOf(headRecord->upRadius, touch);
            }
        }
        notifyPanels(touch, head, body, rate);
    }
    emit sig_supportChanged();
    requestDraw();
}

void TevkSupportManager::onInternalChangedSupportTouchHeadRate(ValueMap values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        updateTouchHeadRate(it.value(), it.key());
    if (!values.isEmpty() && values.firstKey()) {
        Record* touch = values.firstKey()->treeRelation().data();
        Record* head = headOfTouch(touch);
        if (head)
            notifyPanels(touch->upRadius, head->length, head->downRadius, rateOf(head->upRadius, touch->upRadius));
    }
    emit sig_supportChanged();
    requestDraw();
}

// ---- added and deleted supports ----------------------------------------------------------------

void TevkSupportManager::onInternalEditAddSupports(GroupMap groups, SupportMap lists)
{
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        TevkModelInstance* instance = it.key();
        if (!instanceSupportGroups.contains(instance)) {
            auto group = spTevkGroup::create();
            instanceSupportGroups.insert(instance, group);
            instanceSupportLists.insert(instance, spSupportInstanceList::create());
            if (supportContainerNode)
                supportContainerNode->addChild(group);
        }
        const spTevkGroup group = instanceSupportGroups.value(instance);
        spSupportInstanceList own = instanceSupportLists.value(instance);
        if (!own) {
            own = spSupportInstanceList::create();
            instanceSupportLists.insert(instance, own);
        }
        const spSupportInstanceList added = lists.value(instance);
        if (!added)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *added) {
            if (!node)
                continue;
            own->append(node);
            const QSharedPointer<Record> record = node->treeRelation();
            if (record && record->type == Record::Connection)
                for (Record* body : qAsConst(record->connectedParts))
                    if (body && !body->connections.contains(record))
                        body->connections.append(record);
            if (group) {
                // Touch points are drawn before the other parts of the group.
                if (isTouchPart(node.data()))
                    group->addChildAtFront(node);
                else
                    group->addChild(node);
            }
        }
        changeUnselecteAttribute(added);
    }
    emit sig_supportChanged();
    requestDraw();
}

void TevkSupportManager::onInternalEditRemoveSupports(GroupMap groups, SupportMap lists)
{
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const spSupportInstanceList removed = lists.value(it.key());
        const spTevkGroup group = instanceSupportGroups.value(it.key());
        const spSupportInstanceList own = instanceSupportLists.value(it.key());
        if (!removed)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : *removed) {
            if (own)
                own->removeOne(node);
            if (group)
                group->removeChild(node);
            // A brace that goes leaves its bodies too; it keeps its own list to come back by.
            const QSharedPointer<Record> record = node ? node->treeRelation() : nullptr;
            if (record && record->type == Record::Connection)
                for (Record* body : qAsConst(record->connectedParts))
                    if (body)
                        body->connections.removeAll(record);
        }
    }
    emit sig_supportChanged();
    requestDraw();
}

void TevkSupportManager::removeFromScene(TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node)
{
    if (instance) {
        if (const spTevkGroup group = instanceSupportGroups.value(instance))
            group->removeChild(node);
        if (const spSupportInstanceList list = instanceSupportLists.value(instance))
            list->removeOne(node);
    } else {
        if (supportContainerNode)
            supportContainerNode->removeChild(node);
        detachedSupports->removeOne(node);
    }
}

namespace {

// Links or unlinks a brace and one of the bodies it joins, on both records.
void linkBrace(Record* body, const QSharedPointer<Record>& brace, bool linked)
{
    if (!body || !brace)
        return;
    if (linked) {
        if (!body->connections.contains(brace))
            body->connections.append(brace);
        if (!brace->connectedParts.contains(body))
            brace->connectedParts.append(body);
    } else {
        body->connections.removeAll(brace);
        brace->connectedParts.removeAll(body);
    }
}

// Calls f(body node, body record, brace node, brace record) for every brace of the map.
template <typename F> void forEachBrace(const TevkSupportManager::ConnectionMap& map, F f)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        Record* body = it.key() ? it.key()->treeRelation().data() : nullptr;
        if (!it.value())
            continue;
        for (const QSharedPointer<TevkSupportInstance>& brace : *it.value())
            f(it.key(), body, brace, brace ? brace->treeRelation() : QSharedPointer<Record>());
    }
}

// Calls f(instance, node) for every node of the map. A copy of each list: the detached list may
// be the very list being changed.
template <typename F> void forEachNode(const TevkSupportManager::SupportMap& map, F f)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.value())
            continue;
        const QList<QSharedPointer<TevkSupportInstance>> nodes = *it.value();
        for (const QSharedPointer<TevkSupportInstance>& node : nodes)
            f(it.key(), node);
    }
}

} // namespace

void TevkSupportManager::onInternalEditKeyDeleteSupports(const DeleteSupportInfo& info)
{
    SceneBatch leaving;
    forEachNode(info.selectedSupInfo(),
                [&leaving](TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node) {
                    leaving[instance].append(node);
                });
    forEachBrace(info.getSupportConnMap(), [&leaving](const QSharedPointer<TevkSupportInstance>& bodyNode, Record* body,
                                                      const QSharedPointer<TevkSupportInstance>& brace,
                                                      const QSharedPointer<Record>& braceRecord) {
        linkBrace(body, braceRecord, false);
        leaving[bodyNode ? bodyNode->instance() : nullptr].append(brace);
    });
    forEachBrace(info.getAnotherSupportConnMap(), [&leaving](const QSharedPointer<TevkSupportInstance>&, Record* body,
                                                             const QSharedPointer<TevkSupportInstance>& brace,
                                                             const QSharedPointer<Record>& braceRecord) {
        linkBrace(body, braceRecord, false);
        // Braces of attached supports already left their instance above.
        leaving[nullptr].append(brace);
    });
    removeAllFromScene(leaving);
    const DeleteSupportInfo::RecordMap below = info.getPreNextTreeData();
    for (auto it = below.cbegin(); it != below.cend(); ++it) {
        if (!it.key())
            continue;
        it.key()->next.clear();
        if (it.value())
            it.value()->previous.removeAll(it.key());
    }
    emit sig_supportChanged();
    requestDraw();
}

namespace {

// Removes from the list, for each entry of nodes, the first entry of that node still in it, as
// removeOne one after the other would, in one pass over the list.
void removeEach(QList<QSharedPointer<TevkSupportInstance>>& list,
                const QVector<QSharedPointer<TevkSupportInstance>>& nodes)
{
    QHash<const TevkSupportInstance*, int> wanted;
    for (const QSharedPointer<TevkSupportInstance>& node : nodes)
        ++wanted[node.data()];
    QList<QSharedPointer<TevkSupportInstance>> kept;
    kept.reserve(list.size());
    for (const QSharedPointer<TevkSupportInstance>& entry : qAsConst(list)) {
        const auto it = wanted.find(entry.data());
        if (it != wanted.end() && it.value() > 0) {
            --it.value();
            continue;
        }
        kept.append(entry);
    }
    list.swap(kept);
}

QVector<TevkNode*> nodesOf(const QVector<QSharedPointer<TevkSupportInstance>>& parts)
{
    QVector<TevkNode*> nodes;
    nodes.reserve(parts.size());
    for (const QSharedPointer<TevkSupportInstance>& part : parts)
        nodes.append(part.data());
    return nodes;
}

} // namespace

void TevkSupportManager::removeAllFromScene(const SceneBatch& parts)
{
    // What removeFromScene does part by part, with one pass over each list and group: a delete of
    // every support of a large plate would otherwise search the lists once per part.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        if (it.key()) {
            if (const spTevkGroup group = instanceSupportGroups.value(it.key()))
                group->removeChildNodes(nodesOf(it.value()));
            if (const spSupportInstanceList list = instanceSupportLists.value(it.key()))
                removeEach(*list, it.value());
        } else {
            if (supportContainerNode)
                supportContainerNode->removeChildNodes(nodesOf(it.value()));
            removeEach(*detachedSupports, it.value());
        }
    }
}

void TevkSupportManager::putAllBack(const SceneBatch& parts)
{
    // What putBack does part by part, with what each list and group holds looked up in a set.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const spTevkGroup group = it.key() ? instanceSupportGroups.value(it.key()) : supportContainerNode;
        const spSupportInstanceList list = it.key() ? instanceSupportLists.value(it.key()) : detachedSupports;
        QSet<const TevkNode*> inGroup;
        if (group) {
            for (const QSharedPointer<TevkNode>& child : group->getChildren())
                inGroup.insert(child.data());
        }
        QSet<const TevkSupportInstance*> inList;
        if (list) {
            for (const QSharedPointer<TevkSupportInstance>& entry : qAsConst(*list))
                inList.insert(entry.data());
        }
        for (const QSharedPointer<TevkSupportInstance>& node : it.value()) {
            if (!node)
                continue;
            if (list && !inList.contains(node.data())) {
                list->append(node);
                inList.insert(node.data());
            }
            if (group && !inGroup.contains(node.data())) {
                group->addChild(node);
                inGroup.insert(node.data());
            }
        }
    }
}

void TevkSupportManager::putBack(TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node)
{
    if (!node)
        return;
    if (instance) {
        const spTevkGroup group = instanceSupportGroups.value(instance);
        const spSupportInstanceList list = instanceSupportLists.value(instance);
        if (group && !hasChild(group, asNode(node)))
            group->addChild(node);
        if (list && !list->contains(node))
            list->append(node);
    } else {
        if (!detachedSupports->contains(node))
            detachedSupports->append(node);
        if (supportContainerNode && !hasChild(supportContainerNode, asNode(node)))
            supportContainerNode->addChild(node);
    }
}

void TevkSupportManager::onInternalEditKeyAddSupports(const DeleteSupportInfo& info)
{
    SceneBatch returning;
    forEachNode(info.selectedSupInfo(),
                [&returning](TevkModelInstance* instance, const QSharedPointer<TevkSupportInstance>& node) {
                    returning[instance].append(node);
                });
    forEachBrace(info.getSupportConnMap(), [&returning](const QSharedPointer<TevkSupportInstance>& bodyNode,
                                                        Record* body, const QSharedPointer<TevkSupportInstance>& brace,
                                                        const QSharedPointer<Record>& braceRecord) {
        linkBrace(body, braceRecord, true);
        returning[bodyNode ? bodyNode->instance() : nullptr].append(brace);
    });
    putAllBack(returning);
    forEachBrace(info.getAnotherSupportConnMap(),
                 [](const QSharedPointer<TevkSupportInstance>&, Record* body,
                    const QSharedPointer<TevkSupportInstance>&,
                    const QSharedPointer<Record>& braceRecord) { linkBrace(body, braceRecord, true); });
    const DeleteSupportInfo::RecordMap below = info.getPreNextTreeData();
    for (auto it = below.cbegin(); it != below.cend(); ++it) {
        if (!it.key() || !it.value())
            continue;
        it.key()->next = it.value();
        if (!it.value()->previous.contains(it.key()))
            it.value()->previous.append(it.key());
    }
    emit sig_supportChanged();
    requestDraw();
}

void TevkSupportManager::findAllPresSupport(const QSharedPointer<TevkSupportTreeData>& record,
                                            QList<QSharedPointer<TevkSupportInstance>>& list)
{
    if (!record)
        return;
    if (const QSharedPointer<TevkSupportInstance> node = record->getSupportInstance())
        list.append(node);
    const QVector<QSharedPointer<Record>> above = record->previous;
    for (const QSharedPointer<Record>& upper : above)
        findAllPresSupport(upper, list);
}

void TevkSupportManager::findAllNextAndPresSupports(const QSharedPointer<TevkSupportTreeData>& record,
                                                    QList<QSharedPointer<TevkSupportInstance>>& list)
{
    QSharedPointer<Record> lowest = record;
    // Bounded: a broken chain that loops must not hang the GUI.
    for (int steps = 0; lowest && steps < 100000; ++steps) {
        const QSharedPointer<Record> below = lowest->getNext();
        if (!below)
            break;
        lowest = below;
    }
    findAllPresSupport(lowest, list);
}

void TevkSupportManager::removeConnection()
{
    for (auto it = oneSupportConnectionMap.cbegin(); it != oneSupportConnectionMap.cend(); ++it) {
        Record* body = it.key() ? it.key()->treeRelation().data() : nullptr;
        if (!it.value())
            continue;
        for (const QSharedPointer<TevkSupportInstance>& brace : *it.value()) {
            const QSharedPointer<Record> braceRecord = brace ? brace->treeRelation() : nullptr;
            if (!braceRecord || braceRecord->connectedParts.size() != 2)
                continue;
            Record* far = braceRecord->connectedParts[0] == body ? braceRecord->connectedParts[1]
                                                                 : braceRecord->connectedParts[0];
            const QSharedPointer<TevkSupportInstance> farNode = far ? far->getSupportInstance() : nullptr;
            if (!farNode)
                continue;
            spSupportInstanceList& list = anotherSupportConnectionMap[farNode];
            if (!list)
                list = spSupportInstanceList::create();
            list->append(brace);
        }
    }
}

// ---- supports follow their model --------------------------------------------------------------

void TevkSupportManager::onSelectedMoving(TevkModelInstance* instance, QVector3D offset)
{
    if (!instanceSupportGroups.contains(instance) || !instanceSupportLists.contains(instance))
        return;
    const spSupportInstanceList list = instanceSupportLists.value(instance);
    if (!list)
        return;
    const QList<QSharedPointer<TevkSupportInstance>> nodes = *list;
    for (const QSharedPointer<TevkSupportInstance>& node : nodes)
        updateSupportPosition(node, offset);
}

void TevkSupportManager::onSelectedBeginRotate(TevkModelInstance* instance, const QQuaternion& rotation)
{
    turnSupports(instance, rotation, false);
}

void TevkSupportManager::onSelectedRotating(TevkModelInstance* instance, const QQuaternion& rotation)
{
    // Rebuilding a raft (the offset and union of every strip) takes far longer than a frame with
    // many supports, and only the attitude the drag ends at needs a raft of its own.
    turnSupports(instance, rotation, true);
}

void TevkSupportManager::onSelectedEndRotating(TevkModelInstance* instance)
{
    const spSupportInstanceList list = instanceSupportLists.value(instance);
    if (!list)
        return;
    for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*list)) {
        auto* base = dynamic_cast<TevkSupportBase*>(node.data());
        const QSharedPointer<Record> record = node->treeRelation();
        if (base && record && base->isCarryingTurn())
            settleRaft(base, *record);
    }
}

void TevkSupportManager::turnSupports(TevkModelInstance* instance, const QQuaternion& rotation, bool carryRafts)
{
    if (!instance || !instanceSupportGroups.contains(instance) || !instanceSupportLists.contains(instance))
        return;
    const spSupportInstanceList list = instanceSupportLists.value(instance);
    if (!list)
        return;
    const int flag = instance->getMirrorFlag();
    // An odd number of mirrored axes turns the other way round.
    const bool odd = flag == 1 || flag == 2 || flag == 4 || flag == 7;
    const QQuaternion turn = odd ? TevkModelInstanceManager::inverted(rotation) : rotation;
    const QVector3D centre = instance->getPosition();
    QMatrix4x4 m;
    m.translate(centre);
    m.rotate(turn);
    m.translate(-centre);
    const QList<QSharedPointer<TevkSupportInstance>> nodes = *list;
    for (const QSharedPointer<TevkSupportInstance>& node : nodes)
        followMatrix(node, m, carryRafts ? &turn : nullptr);
}

void TevkSupportManager::updateSupportPosition(QSharedPointer<TevkSupportInstance> node, QVector3D offset)
{
    QMatrix4x4 m;
    m.translate(offset);
    followMatrix(node, m);
}

void TevkSupportManager::updateSupportForRotate(QSharedPointer<TevkSupportInstance> node, const QQuaternion& rotation,
                                                const QVector3D& centre)
{
    QMatrix4x4 m;
    m.translate(centre);
    m.rotate(rotation);
    m.translate(-centre);
    followMatrix(node, m);
}

void TevkSupportManager::followMatrix(const QSharedPointer<TevkSupportInstance>& node, const QMatrix4x4& m,
                                      const QQuaternion* carry)
{
    const QSharedPointer<Record> record = node ? node->treeRelation() : nullptr;
    if (!record)
        return;
    switch (record->type) {
    case Record::TopTouch:
    case Record::BottomTouch:
    case Record::TopJoint:
    case Record::BottomJoint:
        node->setPosition(m.map(node->getPosition()));
        record->startPoint = node->getPosition();
        break;
    case Record::TopHead:
    case Record::BottomHead:
        if (auto* head = dynamic_cast<TevkSupportHead*>(node.data())) {
            const QVector3D s = m.map(record->startPoint);
            const QVector3D e = m.map(record->endPoint);
            head->setStartCenter(s);
            head->setEndCenter(e);
            head->calculateMatrix();
            record->startPoint = s;
            record->endPoint = e;
            record->direction = safeNormalized(s - e);
        }
        break;
    case Record::Body:
    case Record::Connection:
    case Record::Little:
        if (auto* body = dynamic_cast<TevkSupportBody*>(node.data())) {
            const QVector3D s = m.map(record->startPoint);
            const QVector3D e = m.map(record->endPoint);
            body->setStartPoint(s);
            body->setEndPoint(e);
            body->calcMatrix();
            record->startPoint = s;
            record->endPoint = e;
            record->direction = safeNormalized(e - s);
        }
        break;
    case Record::Foot:
        if (auto* foot = dynamic_cast<TevkSupportFoot*>(node.data())) {
            const QVector3D s = m.map(record->startPoint);
            const QVector3D e = m.map(record->endPoint);
            foot->setStartPoint(s);
            foot->setEndPoint(e);
            foot->calcMatrix();
            record->startPoint = s;
            record->endPoint = e;
        }
        break;
    case Record::Base:
        rebuildBase(node, m, carry);
        break;
    default:
        break;
    }
}

namespace {
QVector3D boxCentre(const QVector<QVector3D>& points)
{
    TevkBoundingBoxf box;
    for (const QVector3D& p : points)
        box.expandBy(p);
    return points.isEmpty() ? QVector3D() : box.center();
}

// True when m moves every point's x and y by the same amount, whatever it does to the height: the
// raft lies on the plate, so only its footprint counts.
bool shiftsFootprint(const QMatrix4x4& m)
{
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            if (m(row, column) != (row == column ? 1.0f : 0.0f))
                return false;
    return m(3, 0) == 0.0f && m(3, 1) == 0.0f && m(3, 2) == 0.0f && m(3, 3) == 1.0f;
}
} // namespace

void TevkSupportManager::rebuildBase(const QSharedPointer<TevkSupportInstance>& node, const QMatrix4x4& m,
                                     const QQuaternion* carry)
{
    auto* base = dynamic_cast<TevkSupportBase*>(node.data());
    const QSharedPointer<Record> record = node->treeRelation();
    if (!base || !record)
        return;
    // The points are placed at the node (their box centre at half the raft's height) so that a turn
    // about the model acts on them as on the node. Only their x and y take the result: a point's
    // height tells the builder whether its foot stands on the plate, and a foot standing on the
    // plate before the move still does after it; the raft itself never leaves the plate. Keeping
    // the moved height made every foot count as standing off the plate, and each got a disc of
    // its own from the first move on. The stored points keep plate height too, so a raft rebuilt
    // from a saved project matches the one on screen. A raft carrying a turn stands elsewhere than
    // at rest, so its resting place stands in for its position: the points then take exactly the
    // way they would have taken had every step rebuilt the raft.
    const QVector3D at = base->isCarryingTurn() ? base->restingPosition() : base->getPosition();
    const QVector3D lift = at - boxCentre(record->basePoints);
    QMatrix4x4 placed = m;
    placed.translate(lift);
    QVector<QVector3D> points;
    points.reserve(record->basePoints.size());
    for (const QVector3D& q : qAsConst(record->basePoints)) {
        const QVector3D moved = placed.map(q);
        points.append(QVector3D(moved.x(), moved.y(), q.z()));
    }
    record->basePoints = points;
    if (carry && base->getData()) {
        // A step of a dragged turn: the kept mesh turns about the model with the node. The raft's
        // shape is only rebuilt when the drag ends (onSelectedEndRotating).
        base->setPoints(points);
        base->setPosition(m.map(base->getPosition()));
        base->setAttitude(*carry * base->getAttitude());
        base->setCarryingTurn(true);
        return;
    }
    if (base->getData() && !base->isCarryingTurn() && shiftsFootprint(placed)) {
        // A shift of the footprint does not change the raft's shape, and rebuilding it (Clipper's
        // offset and union of every strip) costs far more than a drag step may take. The mesh is
        // centred on its own box, so it is kept and the node follows its points' new box centre.
        // A rebuild would differ from it at most by the outline's 0.01 mm rounding, whose grid is
        // fixed to the plate.
        base->setPoints(points);
        base->calculateMatrix();
        return;
    }
    base->setPoints(points);
    settleRaft(base, *record);
}

void TevkSupportManager::settleRaft(TevkSupportBase* base, const Record& record)
{
    TevkGeneralSupportFactory1 factory;
    const QSharedPointer<TevkSupportBase> temporary = factory.createSupportBaseInstance(
        record.basePoints, QVector3D(), TevkSupportParam::BaseStyle(record.baseStyle), record.length, record.upRadius);
    base->setPoints(record.basePoints);
    base->setAttitude(QQuaternion());
    base->setCarryingTurn(false);
    base->setData(temporary->getData()); // back at its resting place
}

void TevkSupportManager::updateSupportInstanceByX(QSharedPointer<TevkSupportTreeData> record, float centre)
{
    mirrorRecord(record, centre, 0);
}

void TevkSupportManager::updateSupportInstanceByY(QSharedPointer<TevkSupportTreeData> record, float centre)
{
    mirrorRecord(record, centre, 1);
}

void TevkSupportManager::mirrorRecord(const QSharedPointer<TevkSupportTreeData>& record, float c, int axis)
{
    const QSharedPointer<TevkSupportInstance> node = record ? record->getSupportInstance() : nullptr;
    if (!node)
        return; // a record whose node is gone has nothing drawn to mirror
    // Mirrors one coordinate in the plane and keeps the other from the given value.
    auto mirrored = [axis, c](float x, float y, float z) {
        return axis == 0 ? QVector3D(2.0f * c - x, y, z) : QVector3D(x, 2.0f * c - y, z);
    };
    auto* carrier = dynamic_cast<TevkSupportBase*>(node.data());
    if (carrier && carrier->isCarryingTurn())
        settleRaft(carrier, *record); // the mirror below needs the raft upright at its resting place
    const QVector3D p = node->getPosition();
    auto ends = [&] {
        const QVector3D h = (record->endPoint - record->startPoint) / 2.0f;
        record->startPoint = mirrored(p.x() - h.x(), p.y() - h.y(), record->startPoint.z());
        record->endPoint = mirrored(p.x() + h.x(), p.y() + h.y(), record->endPoint.z());
    };
    auto flipDirection = [&] {
        if (axis == 0)
            record->direction.setX(-record->direction.x());
        else
            record->direction.setY(-record->direction.y());
    };
    switch (record->type) {
    case Record::TopTouch:
    case Record::BottomTouch: {
        record->startPoint = mirrored(p.x(), p.y(), record->startPoint.z());
        TevkTouchPointPositionChangedVistor visitor(record->startPoint);
        node->accept(visitor);
        break;
    }
    case Record::TopJoint:
    case Record::BottomJoint: {
        record->startPoint = mirrored(p.x(), p.y(), record->startPoint.z());
        TevkJointPositionChangedVistor visitor(record->startPoint);
        node->accept(visitor);
        break;
    }
    case Record::TopHead:
    case Record::BottomHead: {
        ends();
        flipDirection();
        TevkHeadChangedVistor visitor(record->startPoint, record->endPoint, record->upRadius, record->downRadius);
        node->accept(visitor);
        if (auto* head = dynamic_cast<TevkSupportHead*>(node.data())) {
            head->setStartCenter(record->startPoint);
            head->setEndCenter(record->endPoint);
            if (visitor.newSupportData())
                head->setData(visitor.newSupportData());
        }
        break;
    }
    case Record::Body:
    case Record::Connection:
    case Record::Little: {
        ends();
        flipDirection();
        TevkBodyPositionChangedVistor visitor(record->upRadius, record->startPoint, record->endPoint);
        node->accept(visitor);
        break;
    }
    case Record::Foot: {
        ends();
        TevkFootPositionChangedVistor visitor(record->startPoint, record->endPoint);
        node->accept(visitor);
        break;
    }
    case Record::Base: {
        auto* base = dynamic_cast<TevkSupportBase*>(node.data());
        if (!base || record->basePoints.isEmpty())
            break;
        const QVector3D centreOfPoints = boxCentre(record->basePoints);
        QVector<QVector3D> points;
        for (const QVector3D& q : qAsConst(record->basePoints))
            points.append(mirrored(q.x() + p.x() - centreOfPoints.x(), q.y() + p.y() - centreOfPoints.y(), q.z()));
        record->basePoints = points;
        base->setPoints(points);
        const QSharedPointer<TevkSupportData> mesh = base->getData();
        if (mesh && mesh->getVertexArray() && !mesh->getVertexArray()->isEmpty()) {
            TevkGeneralSupportFactory1 factory;
            const QSharedPointer<TevkSupportBase> temporary = factory.createSupportBaseInstance(
                points, p, TevkSupportParam::BaseStyle(record->baseStyle), record->length, record->upRadius);
            base->setData(temporary->getData());
        }
        break;
    }
    default:
        break;
    }
}
