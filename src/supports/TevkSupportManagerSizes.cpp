// The support manager's selection of supports as an undo target and the sizes the panels edit:
// touch points, head lengths, body radii and the touch-to-head rate.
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
#include "TevkSupportManagerHelpers.h"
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

// The record below a touch or joint that is its head, by the kind of the touch point.
Record* headOfTouch(Record* touch)
{
    // Null comes back for a null record, for any type other than the two touch types, and for a
    // bottom touch with nothing above it. The callers test only the result, so this one check
    // covers them all.
    if (!touch)
        return nullptr;
    // The chain is linked downwards through getNext, so the head of a top touch is the next
    // record. The plain pointer returned does not own the record; the tree has to keep it alive
    // while the caller uses it.
    if (touch->type == Record::TopTouch)
        return touch->getNext().data();
    // A bottom touch is the lower end of its chain, so its head lies above it, in previous.
    if (touch->type == Record::BottomTouch && !touch->previous.isEmpty())
        return touch->previous.first().data();
    return nullptr;
}

} // namespace

// ---- selection and sizes ----------------------------------------------------------------------

float TevkSupportManager::rateOf(float tipRadius, float touchRadius)
{
    // A touch point of radius 0 has no rate; the panel keeps its own.
    if (!(touchRadius > 0.0f))
        return TevkSupportParam::Instance()->currentTouchHeadRate();
    // A tip radius of 0.6 on a touch radius of 0.4 gives 1.5. A very small touch radius can
    // overflow the division and a bad tip radius can give NaN; both fall back to the current rate.
    const float rate = tipRadius / touchRadius;
    return std::isfinite(rate) ? rate : TevkSupportParam::Instance()->currentTouchHeadRate();
}

// Callers pass -1 for a size they could not find, so a delegate has to expect negative values.
void TevkSupportManager::notifyPanels(float touchRadius, float headLength, float bodyRadius, float rate)
{
    NotifySelectedSupportArgs args;
    args.touchPointRadius = touchRadius;
    args.headLength = headLength;
    args.bodyRadius = bodyRadius;
    args.touchHeadRate = rate;
    // The loop runs over a copy, so a delegate that adds or removes itself during the call does
    // not disturb the iteration.
    const QVector<TevkUIDelegate*> delegates = uiDelegates;
    for (TevkUIDelegate* delegate : delegates)
        delegate->onSelectedOneWholeSupports(args);
}

// Replaces the selection of one model instance and leaves the other instances' selections alone.
// It pushes no undo step itself; onSelectedSupport does that for a click. The list may be null, in
// which case the panel sizes stay at -1.
void TevkSupportManager::onInternalSelectedSupport(TevkModelInstance* instance, const spSupportInstanceList& list)
{
    // The old parts are reset before their entry is removed and before the new list is
    // highlighted, so a part in both lists ends up highlighted.
    if (selectedSupports.contains(instance)) {
        resetSelectedAttribute(instance);
        selectedSupports.remove(instance);
    }
    selectedSupports.insert(instance, list);
    changeSelectedAttribute(list);

    TevkSupportParam* param = TevkSupportParam::Instance();
    float touch = -1.0f, head = -1.0f, body = -1.0f, tip = -1.0f;
    // With whole supports selected, the sizes are gathered from different records of the list, and
    // the search ends once touch, head and body are all positive.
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
                    // Head length and tip radius are read together, so whenever head is positive
                    // the rate below has a tip radius from the same record.
                    head = record->length;
                    tip = record->upRadius;
                } else if (record->type == Record::Little) {
                    // A record of this type supplies no sizes of its own here: all three and the
                    // rate come from the parameters, replacing anything read so far, and the
                    // search stops.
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
        // Unless all three sizes were found, the panels are not told anything.
        if (touch > 0.0f && head > 0.0f && body > 0.0f)
            notifyPanels(touch, head, body, little ? rate : rateOf(tip, touch));
    } else {
        // With single parts selected, only a selection of exactly one part with a record gives
        // sizes. Otherwise the panels get -1 for all three sizes together with the current rate.
        float rate = param->currentTouchHeadRate();
        if (list && list->size() == 1 && list->first() && list->first()->treeRelation()) {
            const QSharedPointer<Record> record = list->first()->treeRelation();
            touch = record->upRadius;
            head = param->supportHeadLength();
            body = param->supportBodyRadius();
            // The rate compares the upper radius of the record below with that of the selected
            // part: 0.6 below 0.4 gives 1.5. A part with nothing below keeps the current rate.
            if (const QSharedPointer<Record> below = record->getNext())
                rate = rateOf(below->upRadius, touch);
        }
        notifyPanels(touch, head, body, rate);
    }
    requestDraw();
}

void TevkSupportManager::onInternalResetAndClearSelectedSupport()
{
    // Sets the unselected state on the nodes directly from the lists, where
    // onInternalDeselectSupport goes through resetSelectedAttribute for each instance.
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
    // keys() returns a separate list, so the loop does not depend on the map staying unchanged
    // during the resets.
    for (TevkModelInstance* instance : selectedSupports.keys())
        resetSelectedAttribute(instance);
    selectedSupports.clear();
    requestDraw();
}

void TevkSupportManager::onInternalBoxSeleteSupport(SupportMap map)
{
    // Every old part is reset before the new map is highlighted. In the other order, a part that
    // stays in the selection would lose its highlight.
    for (TevkModelInstance* instance : selectedSupports.keys())
        resetSelectedAttribute(instance);
    // The map's values are shared pointers, so the selection now uses the same list objects as the
    // caller's map. Changing a list in place would show in both.
    selectedSupports = map;
    for (const spSupportInstanceList& list : qAsConst(selectedSupports))
        changeSelectedAttribute(list);
    requestDraw();
}

// Brings the drawn head in line with its record. The record is the source, so callers must write
// the new points and radii into it before calling.
void TevkSupportManager::rebuildHead(Record* headRecord)
{
    if (!headRecord)
        return;
    // This shared pointer keeps the node alive until the function ends, as head is only a plain
    // pointer into it.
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
    // If the visitor produced no new data, the head keeps the data it had.
    if (visitor.newSupportData())
        head->setData(visitor.newSupportData());
}

void TevkSupportManager::updateTouchPointSize(float size, TevkSupportInstance* node)
{
    auto* touch = dynamic_cast<TevkTouchSupportInstance*>(node);
    Record* record = touch ? touch->treeRelation().data() : nullptr;
    // The head is looked up before anything is written, so a touch point without one keeps both
    // its old size and its old record.
    Record* head = headOfTouch(record);
    if (!head)
        return;
    TevkTouchPointRadiusChangedVistor visitor(size);
    touch->accept(visitor);
    record->upRadius = size;
    // The tip follows the touch point at the current rate, not at the rate this support had
    // before: size 0.4 at rate 1.5 gives 0.6. It must be set before rebuildHead, which reads it
    // from the record.
    head->upRadius = TevkSupportParam::Instance()->currentTouchHeadRate() * size;
    rebuildHead(head);
}

// Changes the length of one head, keeping its start at the touch point, and moves the joint and
// the near end of the body along with it.
void TevkSupportManager::updateHeadLength(float length, TevkSupportInstance* node)
{
    Record* head = node ? node->treeRelation().data() : nullptr;
    if (!head || (head->type != Record::TopHead && head->type != Record::BottomHead))
        return;
    const bool top = head->type == Record::TopHead;
    // From a top head, joint and body follow downwards through getNext; from a bottom head they
    // follow upwards through the first entry of previous. Either may be missing, and the rest is
    // still updated.
    Record* joint = top ? head->getNext().data() : (head->previous.isEmpty() ? nullptr : head->previous.first().data());
    Record* body = nullptr;
    if (joint)
        body = top ? joint->getNext().data() : (joint->previous.isEmpty() ? nullptr : joint->previous.first().data());
    // The direction points from the end back to the start. With start z 10, direction (0, 0, 1)
    // and length 3, the end lands at z 7.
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
    // Only the end at the head moves; the far end stays, so the body takes up the difference. If
    // its start drops from z 7 to z 5 over an end at z 0, its length goes from 7 to 5.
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

// Resizes a single record and its node by type, without following the chain. The overload taking a
// node does the walking.
void TevkSupportManager::updateBodyRadius(float radius, TevkSupportTreeData* record)
{
    if (!record)
        return;
    const QSharedPointer<TevkSupportInstance> node = record->getSupportInstance();
    switch (record->type) {
    case Record::TopHead:
    case Record::BottomHead:
        // Only the end towards the body changes. The upper radius is the tip at the touch point
        // and depends on the touch-to-head rate.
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
        // The record is already updated here, so its sizes are right even when there is no node to
        // redraw.
        if (node) {
            TevkBodyRadiusChangedVistor visitor(radius, record->startPoint, record->endPoint);
            node->accept(visitor);
        }
        break;
    // Touch points are among the types left alone, so a new body radius does not alter the contact
    // size.
    default:
        break;
    }
}

// Applies the radius to this part and to what lies above it; records below are not touched.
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
        // The pointer type picks the overload: a node carries the walk further up, while a record
        // without one is resized by itself.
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
    // The touch radius stays and the tip is derived from it: rate 1.5 on radius 0.4 gives 0.6.
    head->upRadius = rate * record->upRadius;
    rebuildHead(head);
}

// The old rate passed in is ignored. Each touch point's own rate is measured from its record,
// since the selected supports may differ, and undo needs the value of each.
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
            // A null touch gives a null head, so the test of head below must come first, before
            // touch is dereferenced.
            const Record* head = headOfTouch(node->treeRelation().data());
            // A touch point of radius 0 has no rate to go back to.
            if (!head || !(touch->upRadius > 0.0f))
                continue;
            // With a tip of 0.6 on a touch of 0.4 the stored old rate is 1.5, which
            // updateTouchHeadRate turns back into 0.6 as long as the touch radius is unchanged.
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
    // The panels show one support, so only the first key is reported. Keys are pointers, so which
    // of several parts comes first has no meaning.
    if (!values.isEmpty()) {
        Record* touch = values.firstKey() ? values.firstKey()->treeRelation().data() : nullptr;
        if (touch) {
            float head = -1.0f, body = -1.0f, rate = TevkSupportParam::Instance()->currentTouchHeadRate();
            Record* headRecord = nullptr;
            bool down = true;
            // A touch with a record below is taken as the top of its chain and the walk goes down.
            // Otherwise it needs exactly one record above, and the walk goes up.
            if (const QSharedPointer<Record> below = touch->getNext()) {
                headRecord = below.data();
            } else if (touch->previous.size() == 1) {
                headRecord = touch->previous.first().data();
                down = false;
            }
            if (headRecord) {
                head = headRecord->length;
                // Measured after the update, so the panels get the rate the records now hold.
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
            // Above a top head is the touch point and below it the joint, whose radius
            // updateBodyRadius keeps equal to the body's. For a bottom head the two sides swap.
            if (head->type == Record::TopHead) {
                touch = above ? above->upRadius : -1.0f;
                body = below ? below->upRadius : -1.0f;
            } else {
                touch = below ? below->upRadius : -1.0f;
                body = above ? above->upRadius : -1.0f;
            }
            // If no touch was found, touch is -1 and rateOf returns the current rate instead of
            // dividing.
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
        // Climbs through the first branch at each join to the topmost record. Each body passed
        // overwrites the last, so the highest one on that path is reported.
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
            // The record under the topmost one is taken as the head, giving the length and the tip
            // radius for the rate.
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
        // The lower radius of the head stands in for the body radius, as updateBodyRadius sets
        // both to the same value.
        if (head)
            notifyPanels(touch->upRadius, head->length, head->downRadius, rateOf(head->upRadius, touch->upRadius));
    }
    emit sig_supportChanged();
    requestDraw();
}
