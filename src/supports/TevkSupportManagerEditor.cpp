// The support manager's targets of the support editor: the undo and redo of drags in edit mode and
// of supports drawn by hand, and the moves of a support's ends that they replay. Kept apart from
// the manager's state handling in TevkSupportManager.cpp.
#include "CustomDragAttachSupportCommandInfo.h"
#include "CustomDragConnectionCommandInfo.h"
#include "EditDragCommandInfo.h"
#include "TevkBodyPositionChangedVistor.h"
#include "TevkFootPositionChangedVistor.h"
#include "TevkGroup.h"
#include "TevkJointPositionChangedVistor.h"
#include "TevkModelInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportManagerDrawShared.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTouchPointPositionChangedVistor.h"

#include <QQuaternion>
#include <algorithm>
#include <cmath>

namespace {

using Record = TevkSupportTreeData;

using TevkSupportDraw::elevation;
using TevkSupportDraw::hasChild;
using TevkSupportDraw::kDegreesPerRadian;
using TevkSupportDraw::kHalfPi;
using TevkSupportDraw::kThirtyDegrees;
using TevkSupportDraw::tilted;
// Radians by which a surface may face up and still count as a vertical wall for a touch point.
// Rounding can turn a true 0 into something like -0.000004, and that must not make moveTouchPoint
// refuse the wall.
constexpr float kSidewaysTolerance = 1e-5f;
using TevkSupportDraw::kFootGap;
// A chain longer than this is broken (a loop); walking it must not hang the GUI.
constexpr int kMaxChain = 100000;

// The parts between a touch point and its body. A drag may be recorded under one of these types
// while the parts in hand begin with another, so the replay compares groups and not single types.
bool isUpperEnd(int type)
{
    return type == Record::TopTouch || type == Record::TopHead || type == Record::TopJoint;
}

// The parts of a lower end that rests on a model. The foot is left out on purpose: the replay
// tells a lower end that changed its kind by one type being in this group and the other being
// Foot.
bool isInternalEnd(int type)
{
    return type == Record::BottomJoint || type == Record::BottomHead || type == Record::BottomTouch;
}

// Tells fileUnder which nodes go to the front of a group. A null node or a node without a record
// counts as no touch point.
bool isTouchKind(const QSharedPointer<TevkSupportInstance>& node)
{
    const QSharedPointer<Record> record = node ? node->treeRelation() : QSharedPointer<Record>();
    return record && (record->type == Record::TopTouch || record->type == Record::BottomTouch);
}


// Climbs along the first entry of previous, so where several records rest on one, the one linked
// first is followed. A record with nothing above it is returned as it is, and null stays null.
Record* upToTouch(Record* record)
{
    for (int steps = 0; record && !record->previous.isEmpty() && record->previous.first() && steps < kMaxChain; ++steps)
        record = record->previous.first().data();
    return record;
}

// The counterpart of upToTouch: it follows next until nothing is below. Given a bottom joint it
// passes the bottom head and arrives at the touch point, which is the record that the movers of a
// lower end expect.
Record* downToEnd(Record* record)
{
    for (int steps = 0; record && steps < kMaxChain; ++steps) {
        const QSharedPointer<Record> below = record->getNext();
        if (!below)
            break;
        record = below.data();
    }
    return record;
}

// Returns the shared pointer because swapDraggedParts stores the body in another record's previous
// list, which a raw pointer could not join.
QSharedPointer<Record> sharedAbove(Record* record)
{
    return record && !record->previous.isEmpty() ? record->previous.first() : QSharedPointer<Record>();
}

Record* firstAbove(Record* record)
{
    return record && !record->previous.isEmpty() ? record->previous.first().data() : nullptr;
}

// Hands the record's radius and ends to the node, so the record must be complete before the call.
// A change made to the record afterwards is not shown until the next visit.
void visitBody(Record* body)
{
    if (!body)
        return;
    if (const QSharedPointer<TevkSupportInstance> node = body->getSupportInstance()) {
        TevkBodyPositionChangedVistor visitor(body->upRadius, body->startPoint, body->endPoint);
        node->accept(visitor);
    }
}

void visitFoot(Record* foot)
{
    if (const QSharedPointer<TevkSupportInstance> node = foot ? foot->getSupportInstance() : nullptr) {
        TevkFootPositionChangedVistor visitor(foot->startPoint, foot->endPoint);
        node->accept(visitor);
    }
}

void visitJoint(Record* joint)
{
    if (const QSharedPointer<TevkSupportInstance> node = joint ? joint->getSupportInstance() : nullptr) {
        TevkJointPositionChangedVistor visitor(joint->startPoint);
        node->accept(visitor);
    }
}

void visitTouch(Record* touch)
{
    if (const QSharedPointer<TevkSupportInstance> node = touch ? touch->getSupportInstance() : nullptr) {
        TevkTouchPointPositionChangedVistor visitor(touch->startPoint);
        node->accept(visitor);
    }
}

// Has to run after each change of an end and before the body is visited or saved. If both ends
// coincide, the length becomes 0 and the direction the null vector, as normalized() yields for a
// zero vector.
void refreshLength(Record* r)
{
    r->length = r->startPoint.distanceToPoint(r->endPoint);
    r->direction = (r->endPoint - r->startPoint).normalized();
}

// Stands the foot under the body at (x, y) of footTop, the body ending just above it.
void standFootAt(Record* touch, const QVector3D& footTop)
{
    // Steps over head and joint to the first body of the chain. Without a body, or with something
    // other than a foot below it, nothing is moved.
    Record* body = touch;
    for (int steps = 0; body && body->type != Record::Body && steps < kMaxChain; ++steps)
        body = body->getNext().data();
    const QSharedPointer<Record> foot = body ? body->getNext() : QSharedPointer<Record>();
    if (!foot || foot->type != Record::Foot)
        return;
    foot->startPoint.setX(footTop.x());
    foot->startPoint.setY(footTop.y());
    foot->endPoint.setX(footTop.x());
    foot->endPoint.setY(footTop.y());
    // The foot keeps its height and gives the body its lower end: a foot whose start is at z = 1
    // puts the body's end at z = 0.999.
    body->endPoint = QVector3D(footTop.x(), footTop.y(), foot->startPoint.z() - kFootGap);
    refreshLength(body);
    visitFoot(foot.data());
    visitBody(body);
}

// The first part decides which case a replay takes, so the order of a recorded list matters. An
// empty list or a null first entry gives null.
Record* recordOfFirst(const spSupportInstanceList& list)
{
    if (!list || list->isEmpty() || !list->first())
        return nullptr;
    return list->first()->treeRelation().data();
}

// Looks past null and free parts to the first one that has a model. Null means that the whole list
// is free, and the undo of a drawn support then clears it from the free supports and not from a
// model.
TevkModelInstance* modelOfFirstWithOne(const spSupportInstanceList& list)
{
    if (!list)
        return nullptr;
    for (const QSharedPointer<TevkSupportInstance>& node : *list)
        if (node && node->instance())
            return node->instance();
    return nullptr;
}

} // namespace

// ---- shared filing ------------------------------------------------------------------------------

void TevkSupportManager::announceSupportChange()
{
    emit sig_supportChanged();
    requestDraw();
}

// Must come before fileUnder, which passes over a missing group or list without creating it. Group
// and list are checked separately, so a model that has just one of them gets the other and keeps
// what it had.
void TevkSupportManager::ensureGroupFor(TevkModelInstance* model)
{
    if (!instanceSupportGroups.value(model)) {
        auto group = spTevkGroup::create();
        if (supportContainerNode)
            supportContainerNode->addChild(group);
        instanceSupportGroups.insert(model, group);
        rebuildSelectedGroups();
    }
    if (!instanceSupportLists.value(model))
        instanceSupportLists.insert(model, spSupportInstanceList::create());
}

void TevkSupportManager::fileUnder(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node,
                                   bool touchFirst)
{
    if (!node)
        return;
    // The node leaves the container before it enters the model's group; otherwise it would hang in
    // the scene twice, once directly and once through the group.
    if (hasChild(supportContainerNode, node))
        supportContainerNode->removeChild(node);
    const spTevkGroup group = instanceSupportGroups.value(model);
    const spSupportInstanceList list = instanceSupportLists.value(model);
    // The checks for the group and for the list make filing repeatable. A redo may meet parts that
    // the drawing has already filed, and they must not be entered a second time.
    if (group && !hasChild(group, node)) {
        // The front position concerns the group's children alone; the model's list takes the node
        // at its end in either case.
        if (touchFirst && isTouchKind(node))
            group->addChildAtFront(node);
        else
            group->addChild(node);
    }
    if (list && !list->contains(node))
        list->append(node);
    // Set even when the node was already filed, so that the node's own model agrees with the group
    // and list it is in.
    node->setInstance(model);
}

// Takes the node out of group and list but leaves its instance() as it was. Callers that want a
// part without a model reset that themselves, as setFree does.
void TevkSupportManager::unfileFrom(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node,
                                    bool everyOccurrence)
{
    if (!node)
        return;
    if (const spTevkGroup group = instanceSupportGroups.value(model))
        group->removeChild(node);
    if (const spSupportInstanceList list = instanceSupportLists.value(model)) {
        if (everyOccurrence)
            list->removeAll(node);
        else
            list->removeOne(node);
    }
}

void TevkSupportManager::setFree(TevkModelInstance* model, const QSharedPointer<TevkSupportInstance>& node)
{
    // The node is taken from the model first and loses its model next, and putBack with a null
    // model comes last, when the node no longer belongs to the old owner.
    unfileFrom(model, node, true);
    node->setInstance(nullptr);
    putBack(nullptr, node);
}

void TevkSupportManager::dropWhenEmpty(TevkModelInstance* model)
{
    // A missing list counts as empty, so a group that has no list is cleared away as well. Callers
    // unfile all their parts first and call this last, because the lists they still work with are
    // removed here.
    const spSupportInstanceList list = instanceSupportLists.value(model);
    if (list && !list->isEmpty())
        return;
    // The group leaves the scene with its entry; an empty group left under the container would be
    // a node that no map knows.
    const spTevkGroup group = instanceSupportGroups.value(model);
    if (group && supportContainerNode)
        supportContainerNode->removeChild(group);
    // List, group and selection go together, and the selected groups are rebuilt after that, so
    // that they are not built from an entry about to vanish.
    instanceSupportLists.remove(model);
    instanceSupportGroups.remove(model);
    selectedSupports.remove(model);
    rebuildSelectedGroups();
}

// ---- moving the ends of a support ----------------------------------------------------------------

void TevkSupportManager::editOnUpdateTouchPosOnModel(TevkSupportTreeData* touch, QVector3D& point, QVector3D& normal)
{
    // The live drag lets Shift decide whether the foot follows. Undo and redo call moveTouchPoint
    // themselves with false, which keeps the keyboard out of a replay.
    moveTouchPoint(touch, point, normal, shiftKeyDown);
}

// Moves the upper end of a support and passes the change down the chain: touch point, head, joint,
// start of the body and, if footFollows is set, the foot. Head length and foot height are kept,
// and the body takes up the difference. point and normal are also results: after the call they
// hold the position and direction used, which can differ from those passed in. A chain that ends
// early is moved as far as it goes.
void TevkSupportManager::moveTouchPoint(TevkSupportTreeData* touch, QVector3D& point, QVector3D& normal,
                                        bool footFollows)
{
    const QSharedPointer<Record> below = touch ? touch->getNext() : QSharedPointer<Record>();
    if (!below)
        return;
    // A little support has neither head nor joint, so its body starts right at the touch point.
    // The normal plays no part here and is handed back unchanged.
    if (below->type == Record::Little) {
        touch->startPoint = point;
        if (const QSharedPointer<TevkSupportInstance> node = touch->getSupportInstance())
            node->setPosition(point);
        below->startPoint = point;
        refreshLength(below.data());
        visitBody(below.data());
        return;
    }
    if (below->type != Record::TopHead)
        return;
    Record* head = below.data();
    const QVector3D down(0, 0, -1);
    // Measured against straight down: a ceiling gives 90 degrees, a vertical wall 0, and a surface
    // that faces up a negative angle.
    const float a = elevation(normal, down);
    if (a < 0.0f && std::fabs(a) > kSidewaysTolerance) {
        // A touch point cannot hang from a surface that faces upwards: it stays where it is.
        point = touch->startPoint;
        // The head's direction points from its far end to the touch point, so its reverse is the
        // normal the head was built with. The steps below then rebuild the support where it stood.
        normal = -head->direction;
    } else if (a < kThirtyDegrees) {
        // A wall overhanging by 10 degrees has its normal turned by 20 more, so the head leaves it
        // at 30 degrees below the horizontal. Steeper overhangs keep their own normal.
        normal = tilted(normal, down, a);
    }
    touch->startPoint = point;
    visitTouch(touch);

    // The head runs from the touch point along m while its direction points back. With the touch
    // point at z = 10, m = (0, 0, -1) and a head length of 2, the head ends at z = 8 and its
    // direction is (0, 0, 1).
    const QVector3D m = normal.normalized();
    head->direction = -m;
    head->startPoint = touch->startPoint;
    head->endPoint = touch->startPoint + head->length * m;
    rebuildHead(head);

    const QSharedPointer<Record> joint = head->getNext();
    if (!joint)
        return;
    // The joint sits where the head ends, and the body starts at that same point. All three take
    // it from head->endPoint, so no gap can open between them.
    joint->startPoint = head->endPoint;
    visitJoint(joint.data());
    const QSharedPointer<Record> body = joint->getNext();
    if (!body)
        return;
    body->startPoint = head->endPoint;
    refreshLength(body.data());
    const QSharedPointer<Record> foot = body->getNext();
    // A record with something below it is no foot on the plate but, for example, the joint of a
    // lower end on a model. That end stays where it is and the body slants.
    if (footFollows && foot && !foot->getNext()) {
        // With Shift the support stands vertical under its touch point.
        foot->startPoint.setX(body->startPoint.x());
        foot->startPoint.setY(body->startPoint.y());
        foot->endPoint.setX(body->startPoint.x());
        foot->endPoint.setY(body->startPoint.y());
        body->endPoint = QVector3D(body->startPoint.x(), body->startPoint.y(), foot->startPoint.z() - kFootGap);
        // The upright body is longer or shorter than the slanted one it replaced.
        refreshLength(body.data());
        visitFoot(foot.data());
    }
    // Visited last, because with Shift the body's lower end has changed once more since its start
    // was set.
    visitBody(body.data());
}

// The mirror image of moveTouchPoint for a lower end on a model: it starts at the touch point and
// works upwards through head and joint to the end of the body. The start of the body and
// everything above it stay in place. A null touch point, or one with nothing above it, is left
// alone.
void TevkSupportManager::editOnUpdateIntTouchPosOnModel(TevkSupportTreeData* touch, QVector3D point, QVector3D normal)
{
    Record* above = firstAbove(touch);
    if (!above)
        return;
    if (above->type == Record::Little) {
        touch->startPoint = point;
        if (const QSharedPointer<TevkSupportInstance> node = touch->getSupportInstance())
            node->setPosition(point);
        // Here the touch point is the lower one, so the end of the stick moves and its start
        // stays.
        above->endPoint = point;
        refreshLength(above);
        visitBody(above);
        return;
    }
    if (above->type != Record::BottomHead)
        return;
    Record* head = above;
    Record* joint = firstAbove(head);
    Record* body = firstAbove(joint);
    // Joint and body are both required before anything is written, so an incomplete chain is not
    // left half moved.
    if (!joint || !body)
        return;
    const QVector3D up(0, 0, 1);
    const float a = elevation(normal, up);
    // A landing that rises 10 degrees above the horizontal is treated as 30, so that the head does
    // not lie almost flat. Normals that are level or point down pass unchanged.
    if (a > 0.0f && a < kThirtyDegrees)
        normal = tilted(normal, up, a);

    const QSharedPointer<TevkSupportInstance> touchNode = touch->getSupportInstance();
    TevkModelInstance* model = touchNode ? touchNode->instance() : nullptr;
    // Parts taken out while the end was away from the models come back this way.
    auto keepFiled = [this, model](Record* r) {
        // A free support has no model to go back to, and its parts are then moved without being
        // filed.
        if (model)
            putBack(model, r->getSupportInstance());
    };

    // Each part is moved and visited before it is filed again, so it returns to the scene at its
    // new place.
    touch->startPoint = point;
    visitTouch(touch);
    keepFiled(touch);

    const QVector3D m = normal.normalized();
    head->direction = -m;
    head->startPoint = touch->startPoint;
    head->endPoint = touch->startPoint + head->length * m;
    rebuildHead(head);
    keepFiled(head);

    joint->startPoint = head->endPoint;
    visitJoint(joint);
    keepFiled(joint);

    // The body ends where the head ends, at the joint. Length and direction follow from that
    // before the node is reshaped.
    body->endPoint = head->endPoint;
    refreshLength(body);
    visitBody(body);
    // This mover reports the change itself, whereas moveTouchPoint leaves that to its caller.
    announceSupportChange();
}

// Uses x and y of the point and ignores its z, since the foot keeps its own height. A foot without
// a body above it is not moved.
void TevkSupportManager::editOnUpdateFootPosOnPlate(TevkSupportTreeData* foot, QVector3D point)
{
    Record* body = firstAbove(foot);
    if (!body)
        return;
    foot->startPoint.setX(point.x());
    foot->startPoint.setY(point.y());
    foot->endPoint.setX(point.x());
    foot->endPoint.setY(point.y());
    // A vertical body that hangs from nothing moves along with its foot.
    if (body->previous.isEmpty() && body->startPoint.x() == body->endPoint.x() &&
        body->startPoint.y() == body->endPoint.y()) {
        body->startPoint.setX(point.x());
        body->startPoint.setY(point.y());
    }
    // Written after the test for a vertical body, which needs the old end. A body from (5, 5, 20)
    // down to (5, 5, 1) with nothing above it follows a foot dragged to (8, 6) and remains
    // vertical; one that hangs from a joint keeps its start and slants.
    body->endPoint = QVector3D(point.x(), point.y(), foot->startPoint.z() - kFootGap);
    // Length as well as direction: saved and sliced records read the length.
    refreshLength(body);
    visitFoot(foot);
    visitBody(body);

    const QSharedPointer<TevkSupportInstance> node = foot->getSupportInstance();
    // A foot that belongs to a model is filed with it again, in case it was taken out during the
    // drag.
    TevkModelInstance* model = node ? node->instance() : nullptr;
    if (model)
        putBack(model, node);
}

// ---- a lower end turned between foot and internal touch point ----------------------------------

void TevkSupportManager::swapDraggedParts(TevkModelInstance* model, const spSupportInstanceList& removed,
                                          const spSupportInstanceList& added, int linkedType,
                                          const QSharedPointer<TevkSupportTreeData>& body)
{
    // A model without a group, list or selection is allowed: the exchange then leaves out that
    // step and still links the records below.
    const spTevkGroup group = instanceSupportGroups.value(model);
    const spSupportInstanceList list = instanceSupportLists.value(model);
    // Parts enter a selection only where the model has one.
    const spSupportInstanceList selection = selectedSupports.value(model);
    // The old parts go first and the new ones follow. The records of the removed parts are not
    // touched and still name the body as the one above them, and the reverse exchange finds the
    // body that way.
    if (removed) {
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*removed)) {
            if (group)
                group->removeChild(node);
            if (list)
                list->removeOne(node);
            if (selection)
                selection->removeOne(node);
        }
    }
    if (!added)
        return;
    for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*added)) {
        if (!node)
            continue;
        // The checks let a replay run on parts that are already filed, without entering them
        // twice.
        if (group && !hasChild(group, node))
            group->addChild(node);
        if (list && !list->contains(node))
            list->append(node);
        if (selection && !selection->contains(node))
            selection->append(node);
        const QSharedPointer<Record> record = node->treeRelation();
        // Just one of the new parts hangs directly from the body: the foot, or the joint of an end
        // on a model. Its previous list is replaced, not extended, so the body is the single
        // record above it.
        if (record && record->type == linkedType) {
            body->next = record;
            record->previous = {body};
        }
    }
}

// Exchanges joint, head and touch point for a foot below the same body. Redo calls it with the
// pressed parts as the removed ones, and undo uses it to reverse the opposite change.
void TevkSupportManager::onInternalTouchPointToFoot(TevkModelInstance* model, spSupportInstanceList removed,
                                                    spSupportInstanceList added, QVector3D position)
{
    Record* foot = recordOfFirst(added);
    if (!foot)
        return;
    // A foot that has been linked before knows its body. One that has not gets it from the joint
    // it replaces, whose previous list still names the body.
    QSharedPointer<Record> body = sharedAbove(foot);
    if (!body && removed) {
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*removed)) {
            const QSharedPointer<Record> r = node ? node->treeRelation() : QSharedPointer<Record>();
            if (r && r->type == Record::BottomJoint && sharedAbove(r.data()))
                body = sharedAbove(r.data());
        }
    }
    // Checked before the exchange, so that parts are not taken away without a body to hang the new
    // ones from.
    if (!body)
        return;
    swapDraggedParts(model, removed, added, Record::Foot, body);
    foot->startPoint.setX(position.x());
    foot->startPoint.setY(position.y());
    foot->endPoint.setX(position.x());
    foot->endPoint.setY(position.y());
    body->endPoint = QVector3D(position.x(), position.y(), foot->startPoint.z() - kFootGap);
    // The length follows the ends too: the conversion the other way refreshed it, and a stale one
    // would outlive an undo.
    refreshLength(body.data());
    visitFoot(foot);
    visitBody(body.data());
}

// The way back from a foot to a landing. position is where the touch point rests and headEnd is
// where the head meets the joint, so the head's length is the distance between the two.
void TevkSupportManager::onFootToInternalTouchPoint(TevkModelInstance* model, spSupportInstanceList removed,
                                                    spSupportInstanceList added, QVector3D position, QVector3D headEnd)
{
    Record* foot = recordOfFirst(removed);
    if (!foot)
        return;
    QSharedPointer<Record> body = sharedAbove(foot);
    // New parts not yet found through the foot are searched for a joint that already has a body
    // above it.
    if (!body && added) {
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*added)) {
            const QSharedPointer<Record> r = node ? node->treeRelation() : QSharedPointer<Record>();
            if (r && r->type == Record::BottomJoint && sharedAbove(r.data()))
                body = sharedAbove(r.data());
        }
    }
    if (!body)
        return;
    // Has to come before the lookups that follow, because it makes the body's next point to the
    // new joint; until then it still leads to the foot.
    swapDraggedParts(model, removed, added, Record::BottomJoint, body);
    const QSharedPointer<Record> joint = body->getNext();
    const QSharedPointer<Record> head = joint ? joint->getNext() : QSharedPointer<Record>();
    const QSharedPointer<Record> touch = head ? head->getNext() : QSharedPointer<Record>();
    if (!touch)
        return;
    touch->startPoint = position;
    visitTouch(touch.data());
    // From the head's far end to the touch point, the same sense that the drag gives it. With
    // position z = 5 and headEnd z = 7 the direction is (0, 0, -1).
    head->direction = (position - headEnd).normalized();
    head->startPoint = position;
    head->endPoint = headEnd;
    rebuildHead(head.data());
    joint->startPoint = head->endPoint;
    visitJoint(joint.data());
    // The body is shortened or extended to the joint, and its start is not touched.
    body->endPoint = head->endPoint;
    refreshLength(body.data());
    visitBody(body.data());
}

// ---- a drag in edit mode ----------------------------------------------------------------------

void TevkSupportManager::onInternalRedoRecoverDragSupport(EditDragCommandInfo& info)
{
    // The recorded type is the kind of end that was pressed, while the first of the recorded parts
    // shows the kind it has after the drag. Comparing the two picks the case: equal kinds are
    // moved, and a foot that became a landing, or the reverse, has its parts exchanged.
    const int type = info.type();
    EditDragCommandInfo::ConnectionMap own = info.oneSupportConnectionMap();
    EditDragCommandInfo::ConnectionMap far = info.anotherSupportConnectionMap();
    const SupportMap dragged = info.instanceSupportMap();
    // One support is dragged at a time, so the first entry of the map gives both the model and the
    // parts.
    TevkModelInstance* model = dragged.isEmpty() ? nullptr : dragged.firstKey();
    const spSupportInstanceList parts = dragged.isEmpty() ? spSupportInstanceList() : dragged.first();
    Record* first = recordOfFirst(parts);
    const int current = first ? first->type : int(Record::Unset);

    if (isUpperEnd(type) && isUpperEnd(current)) {
        QVector3D point = info.lastPosition();
        QVector3D normal = info.lastNormal();
        // A replay moves what the drag recorded; Shift held over Redo must not move the foot too.
        Record* touch = upToTouch(first);
        moveTouchPoint(touch, point, normal, false);
        if (info.footCarried())
            standFootAt(touch, info.footEndPoint());
        // moveTouchPoint may have tilted the normal or refused the point. Storing what was used
        // makes the next redo start from those values.
        info.setLastPosition(point);
        info.setLastNormal(normal);
    } else if (type == Record::Little && first) {
        // The grabbed end of a little support goes where the drag left it; nothing else moves.
        QVector3D point = info.lastPosition();
        QVector3D normal = info.lastNormal();
        if (first->type == Record::TopTouch)
            moveTouchPoint(first, point, normal, false);
        else if (first->type == Record::BottomTouch)
            editOnUpdateIntTouchPosOnModel(first, point, normal);
    } else if (type == Record::Foot || isInternalEnd(type)) {
        if (isInternalEnd(current) && isInternalEnd(type)) {
            // The first part may be a joint or a head, but the mover starts at the touch point,
            // hence the walk to the end of the chain.
            editOnUpdateIntTouchPosOnModel(downToEnd(first), info.lastPosition(), info.lastNormal());
        } else if (isInternalEnd(current) && type == Record::Foot) {
            // The length of the recorded head wins over the present setting, which may have
            // changed since the drag. The setting serves when no head is among the parts.
            float headLength = TevkSupportParam::Instance()->supportHeadLength();
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts)) {
                const QSharedPointer<Record> r = node ? node->treeRelation() : QSharedPointer<Record>();
                if (r && r->type == Record::BottomHead) {
                    headLength = r->length;
                    break;
                }
            }
            const SupportMap firstSelection = info.instanceFirstSelectSupportMap();
            // The model and the pressed parts come from the first selection, and without it there
            // is nothing to exchange. The head end is derived: with the touch point at z = 5,
            // normal (0, 0, 1) and length 2 it lies at z = 7.
            if (!firstSelection.isEmpty())
                onFootToInternalTouchPoint(firstSelection.firstKey(), firstSelection.first(), parts,
                                           info.lastPosition(), info.lastPosition() + headLength * info.lastNormal());
        } else if (current == Record::Foot && type == Record::Foot) {
            // The end stayed a foot, so the parts remain and just the position is replayed.
            editOnUpdateFootPosOnPlate(first, info.lastPosition());
        } else if (current == Record::Foot && isInternalEnd(type)) {
            const SupportMap firstSelection = info.instanceFirstSelectSupportMap();
            onInternalTouchPointToFoot(model,
                                       firstSelection.isEmpty() ? spSupportInstanceList() : firstSelection.first(),
                                       parts, info.lastPosition());
        }
    }
    // Connections are dealt with in each case, also when no part was moved, and after the ends
    // have reached their place.
    deleteSupportConnectionWhenBeginDrag(own, far);
    announceSupportChange();
}

void TevkSupportManager::onInternalUndoRecoverDragSupport(EditDragCommandInfo& info)
{
    const int type = info.type();
    EditDragCommandInfo::ConnectionMap own = info.oneSupportConnectionMap();
    EditDragCommandInfo::ConnectionMap far = info.anotherSupportConnectionMap();
    const SupportMap dragged = info.instanceSupportMap();
    TevkModelInstance* model = dragged.isEmpty() ? nullptr : dragged.firstKey();
    const spSupportInstanceList parts = dragged.isEmpty() ? spSupportInstanceList() : dragged.first();
    Record* first = recordOfFirst(parts);
    const int current = first ? first->type : int(Record::Unset);
    QVector3D start = info.startPoint();
    // The normal is not recorded for the start of a drag but follows from the pressed part's ends.
    // A head from (0, 0, 10) to (0, 0, 8) gives (0, 0, -1), the direction away from the model.
    QVector3D normal = (info.endPoint() - info.startPoint()).normalized();
    const SupportMap firstSelection = info.instanceFirstSelectSupportMap();
    // The parts as they were at the press. They differ from the dragged ones when the end changed
    // its kind, and they are what the undo brings back.
    const spSupportInstanceList pressed = firstSelection.isEmpty() ? spSupportInstanceList() : firstSelection.first();

    if (isUpperEnd(type) && isUpperEnd(current)) {
        Record* touch = upToTouch(first);
        // The adjusted point and normal stay in local variables here; unlike redo, undo writes
        // nothing back into the command.
        moveTouchPoint(touch, start, normal, false);
        // Shift carried the foot along: it goes back under the support as it stood.
        if (info.footCarried())
            standFootAt(touch, info.footStartPoint());
    } else if (type == Record::Little && first) {
        // The stick's recorded ends: its top at the start point, its lower end at the end point.
        if (first->type == Record::TopTouch)
            moveTouchPoint(first, start, normal, false);
        else if (first->type == Record::BottomTouch)
            editOnUpdateIntTouchPosOnModel(first, info.endPoint(), normal);
    } else if (type == Record::Foot || isInternalEnd(type)) {
        // The four cases mirror those of redo, with the lists in reverse: the parts from after the
        // drag are removed and the pressed ones added. A landing that began as a foot therefore
        // goes through the exchange to a foot.
        if (isInternalEnd(current) && isInternalEnd(type))
            editOnUpdateIntTouchPosOnModel(downToEnd(first), start, normal);
        else if (isInternalEnd(current) && type == Record::Foot)
            onInternalTouchPointToFoot(model, parts, pressed, start);
        else if (current == Record::Foot && type == Record::Foot)
            editOnUpdateFootPosOnPlate(first, start);
        else if (current == Record::Foot && isInternalEnd(type))
            onFootToInternalTouchPoint(model, parts, pressed, start, info.endPoint());
    }
    // Called once the ends are back at their recorded place, at the same point where redo calls
    // its counterpart.
    recoverSupportConnectionWhenEndDrag(own, far);
    announceSupportChange();
}

// ---- supports drawn by hand -------------------------------------------------------------------

void TevkSupportManager::onInternalRedoCustomDragSingle(SupportMap map)
{
    if (map.isEmpty())
        return;
    TevkModelInstance* model = map.firstKey();
    const spSupportInstanceList drawn = map.first();
    // Group and list must exist before the loop, because fileUnder does not create them. Parts
    // filed earlier are skipped there, so the first run after a drawing and a later redo end
    // alike.
    ensureGroupFor(model);
    if (drawn)
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*drawn))
            fileUnder(model, node, true);
    resetSelectedAttribute(instanceSupportLists.value(model));
    announceSupportChange();
}

void TevkSupportManager::onInternalUndoCustomDragSingle(SupportMap map)
{
    if (map.isEmpty())
        return;
    TevkModelInstance* model = map.firstKey();
    // Without a group there is nothing to take back, and the undo ends without announcing a
    // change.
    if (!instanceSupportGroups.contains(model))
        return;
    const spSupportInstanceList drawn = map.first();
    if (drawn)
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*drawn)) {
            // A part must also leave the selection, or the selection would go on holding a node
            // that is no longer in the scene.
            unfileFrom(model, node, false);
            if (selectedSupports.value(model))
                selectedSupports.value(model)->removeAll(node);
        }
    resetSelectedAttribute(instanceSupportLists.value(model));
    // Follows the reset of the attributes, which still needs the model's list; this call may
    // remove it.
    dropWhenEmpty(model);
    announceSupportChange();
}

void TevkSupportManager::onInternalRedoCustomDragSingle(spSupportInstanceList list)
{
    // This form gets no model from its caller, so the model is looked up from the list; a null
    // result leads to the branch for free supports.
    onInternalRedoCustomDragSingle(list, littleSupportModel(list));
}

void TevkSupportManager::onInternalRedoCustomDragSingle(spSupportInstanceList list, TevkModelInstance* model)
{
    if (!model) {
        // Free-standing, and listed as such: saving and slicing know the free supports by that list.
        if (list)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*list))
                if (node)
                    putBack(nullptr, node);
    } else {
        // With a model the parts take the same path as in the map form, touch points first in the
        // group.
        ensureGroupFor(model);
        if (list)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*list))
                fileUnder(model, node, true);
    }
    resetSelectedAttribute(list);
    announceSupportChange();
}

void TevkSupportManager::onInternalUndoCustomDragSingle(spSupportInstanceList list)
{
    // The model is read from the parts, where fileUnder put it during redo. Unfiling does not
    // clear it, so it is still known while the loop below runs.
    TevkModelInstance* model = modelOfFirstWithOne(list);
    if (!list) {
        announceSupportChange();
        return;
    }
    if (!model) {
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*list)) {
            if (hasChild(supportContainerNode, node))
                supportContainerNode->removeChild(node);
            // A free part is held by the container and by the list of free supports, and it has to
            // leave both.
            detachedSupports->removeAll(node);
        }
    } else {
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*list)) {
            unfileFrom(model, node, false);
            if (selectedSupports.value(model))
                selectedSupports.value(model)->removeAll(node);
        }
        // Attributes first and the removal of an empty model entry second, since the second step
        // may drop the list used by the first.
        resetSelectedAttribute(instanceSupportLists.value(model));
        dropWhenEmpty(model);
    }
    announceSupportChange();
}

void TevkSupportManager::onInternalRedoCustomDetachModelSupport(spSupportInstanceList list)
{
    if (list) {
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*list)) {
            if (!node)
                continue;
            // Entered once, even if the drawing or an earlier redo has already listed the part.
            if (!detachedSupports->contains(node))
                detachedSupports->append(node);
            if (TevkModelInstance* model = node->instance()) {
                // Only where missing: the push runs this redo on parts the drawing may have filed.
                const spTevkGroup group = instanceSupportGroups.value(model);
                const spSupportInstanceList own = instanceSupportLists.value(model);
                if (group && !hasChild(group, node))
                    group->addChild(node);
                // The model's list is extended just where the model has a group too. Neither is
                // created here, in contrast to ensureGroupFor.
                if (group && own && !own->contains(node))
                    own->append(node);
            } else if (supportContainerNode) {
                // Taking the node out before adding it keeps it from hanging in the container
                // twice when the drawing left it there.
                supportContainerNode->removeChild(node);
                supportContainerNode->addChild(node);
            }
        }
    }
    resetSelectedAttribute(list);
    announceSupportChange();
}

void TevkSupportManager::onInternalUndoCustomDetachModelSupport(spSupportInstanceList list)
{
    if (list) {
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*list)) {
            if (!node)
                continue;
            // Clears each place where redo or a later selection may have put the part: free list,
            // container, the selection kept under the null model, and the model's own group and
            // list. The part keeps its instance(), so a redo takes the same branch again.
            detachedSupports->removeOne(node);
            if (hasChild(supportContainerNode, node))
                supportContainerNode->removeChild(node);
            if (selectedSupports.value(nullptr))
                selectedSupports.value(nullptr)->removeAll(node);
            if (TevkModelInstance* model = node->instance())
                unfileFrom(model, node, false);
        }
    }
    announceSupportChange();
}

void TevkSupportManager::onInternalRedoCustomDragAttachSupport(const CustomDragAttachSupportCommandInfo& info)
{
    // Links the drawn support to the one it was drawn onto and then files the parts. Who owns them
    // depends on the two models: the same one, none, just the dragged support's, or any other
    // pairing. Undo repeats this choice, so a change to one needs the same change in the other.
    TevkModelInstance* dragging = info.getDragingModelInstance();
    TevkModelInstance* attach = info.getAttachModelInstance();
    const QSharedPointer<Record> draggingTree = info.getDragingSupportTree();
    QSharedPointer<Record> attachTree = info.getAttachSupportTree();
    const spSupportInstanceList parts = info.getSpSupportList();

    // The link is made here, not only by the drawing, so a redo after an undo joins them again; a
    // drawn support that stands on its own lower end (a foot, a landing) keeps it.
    if (draggingTree && attachTree && (!draggingTree->getNext() || draggingTree->getNext() == attachTree)) {
        draggingTree->next = attachTree;
        // The drawing may have made this link already, and a second entry would survive the single
        // removal in undo.
        if (!attachTree->previous.contains(draggingTree))
            attachTree->previous.append(draggingTree);
    }
    if (draggingTree) {
        const QSharedPointer<Record> below = draggingTree->getNext();
        // A drawn support that stands on its own foot gets its end set just above that foot: a
        // foot start at z = 1 gives 0.999.
        if (below && below->type == Record::Foot)
            draggingTree->endPoint = below->startPoint - QVector3D(0, 0, kFootGap);
    }

    if (dragging && dragging == attach) {
        if (parts)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts))
                fileUnder(dragging, node, false);
        resetSelectedAttribute(instanceSupportLists.value(dragging));
    } else if (!dragging && !attach) {
        // Neither side has a model, so the drawn parts become free supports like the one they
        // join.
        if (parts)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts))
                putBack(nullptr, node);
        resetSelectedAttribute(detachedSupports);
    } else if (dragging && !attach) {
        // The free support joined to becomes the dragging model's, whole: it leaves the
        // free-standing supports so that it is owned once.
        QList<QSharedPointer<TevkSupportInstance>> joined;
        // Collected after the link was made, so the result can contain the drawn parts as well.
        // The loop below skips those, as they have been filed by then.
        findAllNextAndPresSupports(attachTree, joined);
        ensureGroupFor(dragging);
        if (parts)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts))
                fileUnder(dragging, node, false);
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(joined)) {
            if (parts && parts->contains(node))
                continue;
            // Leaving the free list is needed here because fileUnder does not touch it, and the
            // part would otherwise be listed as free and as the model's.
            detachedSupports->removeAll(node);
            fileUnder(dragging, node, false);
        }
        resetSelectedAttribute(instanceSupportLists.value(dragging));
    } else {
        // A drawn support of no model joined to a model's support goes with that model; one that
        // stands on another model than the support it started from goes with the model it stands
        // on. Either way it is filed, so that nothing drawn is shown unknown to saving and undo.
        TevkModelInstance* owner = dragging ? dragging : attach;
        ensureGroupFor(owner);
        if (parts)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts)) {
                // A step of the drawing may have listed these parts as free, and that entry must
                // go before they count as the owner's.
                detachedSupports->removeAll(node);
                fileUnder(owner, node, false);
            }
        resetSelectedAttribute(instanceSupportLists.value(owner));
    }
    announceSupportChange();
}

void TevkSupportManager::onInternalUndoCustomDragAttachSupport(const CustomDragAttachSupportCommandInfo& info)
{
    TevkModelInstance* dragging = info.getDragingModelInstance();
    TevkModelInstance* attach = info.getAttachModelInstance();
    const QSharedPointer<Record> draggingTree = info.getDragingSupportTree();
    const QSharedPointer<Record> attachTree = info.getAttachSupportTree();
    const spSupportInstanceList parts = info.getSpSupportList();

    // The joined support is collected while still linked, so the drawn parts can be told apart.
    QList<QSharedPointer<TevkSupportInstance>> joined;
    if (dragging && !attach)
        findAllNextAndPresSupports(attachTree, joined);
    // Both directions of the link are cut. The joined support would otherwise still name a drawn
    // record that has been taken away.
    if (attachTree && draggingTree)
        attachTree->previous.removeOne(draggingTree);
    // next is cleared just when it leads to the joined support. A drawn support with its own foot
    // or landing keeps that connection.
    if (draggingTree && draggingTree->getNext() == attachTree)
        draggingTree->next.clear();

    if (dragging && dragging == attach) {
        if (parts)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts))
                unfileFrom(dragging, node, true);
        resetSelectedAttribute(instanceSupportLists.value(dragging));
    } else if (!dragging && !attach) {
        if (parts)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts)) {
                // Free parts are not in a model's group, so they are taken from the container and
                // from the list of free supports.
                if (hasChild(supportContainerNode, node))
                    supportContainerNode->removeChild(node);
                detachedSupports->removeAll(node);
            }
        resetSelectedAttribute(detachedSupports);
    } else if (dragging && !attach) {
        if (parts)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts))
                unfileFrom(dragging, node, true);
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(joined)) {
            // The drawn parts were collected along with the joined support. Setting them free
            // would bring back what this undo removes, so they are passed over.
            if (!node || (parts && parts->contains(node)))
                continue;
            // The joined support was free before redo gave it to the dragging model, and it
            // returns to that state part by part.
            setFree(dragging, node);
        }
        dropWhenEmpty(dragging);
    } else {
        TevkModelInstance* owner = dragging ? dragging : attach;
        if (parts)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts)) {
                unfileFrom(owner, node, true);
                // Parts drawn without a model got one from the support they joined, and lose it
                // again. Parts drawn from a model keep theirs.
                if (!dragging)
                    node->setInstance(nullptr);
            }
        // Comes after the loop, when the owner's list shows whether any other support is left.
        dropWhenEmpty(owner);
    }
    announceSupportChange();
}

void TevkSupportManager::onInternalRedoCustomDragConnection(const CustomDragConnectionCommandInfo& info)
{
    const QSharedPointer<Record> brace = info.connTree();
    const QSharedPointer<Record> start = info.startSupportTree();
    const QSharedPointer<Record> end = info.endSupportTree();
    TevkModelInstance* startModel = info.startAttachModel();
    TevkModelInstance* endModel = info.endAttachModel();
    if (!brace)
        return;
    // The brace and each support name each other, and the checks keep a repeated redo from
    // doubling an entry. A brace may lack one of the supports, and that side is skipped.
    for (const QSharedPointer<Record>& support : {start, end}) {
        if (!support)
            continue;
        if (!brace->connectedParts.contains(support.data()))
            brace->connectedParts.append(support.data());
        if (!support->connections.contains(brace))
            support->connections.append(brace);
    }
    const QSharedPointer<TevkSupportInstance> node = brace->getSupportInstance();

    // The models of the two supports decide who owns the brace. Its links have been made by now
    // and do not depend on this choice.
    if (!startModel && !endModel) {
        if (node) {
            node->setInstance(nullptr);
            putBack(nullptr, node);
        }
        resetSelectedAttribute(detachedSupports);
    } else if (startModel && !endModel) {
        // The free support at the far end becomes the start model's, whole, with the brace.
        QList<QSharedPointer<TevkSupportInstance>> joined;
        findAllNextAndPresSupports(end, joined);
        // The brace is filed by the same loop as the support, so it is added unless the search has
        // already found it.
        if (node && !joined.contains(node))
            joined.append(node);
        ensureGroupFor(startModel);
        for (const QSharedPointer<TevkSupportInstance>& part : qAsConst(joined)) {
            // The far support was free until now; it is struck from that list before it is filed,
            // so that it has one owner.
            detachedSupports->removeAll(part);
            fileUnder(startModel, part, false);
        }
        resetSelectedAttribute(instanceSupportLists.value(startModel));
    } else if (startModel) {
        // The same model, or a brace between the supports of two models: it goes with the
        // support it was drawn from.
        ensureGroupFor(startModel);
        // Just the brace is filed. Both supports stay with the models they already have.
        if (node)
            fileUnder(startModel, node, false);
        resetSelectedAttribute(instanceSupportLists.value(startModel));
    }
    announceSupportChange();
}

void TevkSupportManager::onInternalUndoCustomDragConnection(const CustomDragConnectionCommandInfo& info)
{
    const QSharedPointer<Record> brace = info.connTree();
    const QSharedPointer<Record> start = info.startSupportTree();
    const QSharedPointer<Record> end = info.endSupportTree();
    TevkModelInstance* startModel = info.startAttachModel();
    TevkModelInstance* endModel = info.endAttachModel();
    if (!brace)
        return;
    // Reverses the links for both supports before any part changes its owner. A removed brace must
    // not stay in a support's connections, as the support remains in the scene.
    for (const QSharedPointer<Record>& support : {start, end}) {
        if (!support)
            continue;
        brace->connectedParts.removeAll(support.data());
        support->connections.removeAll(brace);
    }
    const QSharedPointer<TevkSupportInstance> node = brace->getSupportInstance();

    if (!startModel && !endModel) {
        if (node) {
            // A free brace leaves the list of free supports and the container, and the supports it
            // joined stay as they are.
            detachedSupports->removeAll(node);
            if (hasChild(supportContainerNode, node))
                supportContainerNode->removeChild(node);
        }
    } else if (startModel && !endModel) {
        QList<QSharedPointer<TevkSupportInstance>> joined;
        findAllNextAndPresSupports(end, joined);
        for (const QSharedPointer<TevkSupportInstance>& part : qAsConst(joined)) {
            // The far support becomes free again, but not the brace: if the search returned it,
            // setFree would put it back in the scene.
            if (part && part != node)
                setFree(startModel, part);
        }
        if (node) {
            unfileFrom(startModel, node, false);
            // The brace had no model of its own before redo filed it, so that is undone too.
            node->setInstance(nullptr);
        }
        // The start model may have held nothing but these parts, so its entry is checked once they
        // have all left.
        dropWhenEmpty(startModel);
    } else if (startModel) {
        if (node) {
            if (hasChild(supportContainerNode, node))
                supportContainerNode->removeChild(node);
            // Takes the brace from the start model, the one redo filed it with. The supports at
            // both ends keep their models.
            unfileFrom(startModel, node, false);
        }
        dropWhenEmpty(startModel);
    }
    announceSupportChange();
}
