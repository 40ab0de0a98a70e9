// The support manager's share of dragging an existing support in the edit modes: the press that
// grabs an end, the moves over a model and away from the models, the lower end turning between a
// foot and an internal touch point, and the release that leaves one undo step.
#include "DeleteSupportInfo.h"
#include "DeleteSupportInstanceCommand.h"
#include "EditDragCommandInfo.h"
#include "EditDragSupportCommand.h"
#include "TevkBodyPositionChangedVistor.h"
#include "TevkGeneralSupportFactory1.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportJoint.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTouchSupportInstance.h"

#include <QQuaternion>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

using Record = TevkSupportTreeData;
using Node = QSharedPointer<TevkSupportInstance>;

// Carries one grabbed end of a support through a mouse gesture. The press puts the parts to move
// in instanceSupportMap, a copy of that list in firstSelectSupportMap, and the geometry at the
// press in the drag fields. Each move reads the type of the first part in the live list to decide
// what to reposition, and swaps the lower parts when the cursor changes between model and plate;
// swapped-out parts wait in dragRemovedSupportList. The release packs this state into one command,
// or restores and deletes a support whose lower end was dropped in mid-air. Moves and release rely
// on the press having filled these members.
constexpr float kHalfPi = 1.57079632675f;
// The least elevation, in radians, that a touch normal is tilted to; flatter normals are turned
// until they reach it.
constexpr float kThirtyDegrees = 0.5235987755833333f;
constexpr float kDegreesPerRadian = 180.0f / 3.1415926535f;
// In radians: rounding can make a vertical wall seem to face slightly upwards, and this much is
// still accepted as sideways.
constexpr float kSidewaysTolerance = 1e-5f;
constexpr float kPlateTolerance = 1e-5f; // mm: a release point this near z = 0 lies on the plate
constexpr float kFootGap = 0.001f;       // mm between a body's lower end and the top of its foot
// A chain longer than this is broken (a loop); walking it must not hang the GUI.
constexpr int kMaxChain = 100000;

// Little is not among these types, so a drag whose dragType is Little does not count as an upper
// end and carries no foot along.
bool isUpperEnd(int type)
{
    return type == Record::TopTouch || type == Record::TopHead || type == Record::TopJoint;
}

bool isInternalEnd(int type)
{
    return type == Record::BottomJoint || type == Record::BottomHead || type == Record::BottomTouch;
}

// A record's previous list leads up the support and its next leads down. Of several upper
// neighbours the first is followed; a null record gives null, so calls can be nested without
// checks.
QSharedPointer<Record> above(const QSharedPointer<Record>& r)
{
    return r && !r->previous.isEmpty() ? r->previous.first() : QSharedPointer<Record>();
}

QSharedPointer<Record> below(const QSharedPointer<Record>& r)
{
    return r ? r->getNext() : QSharedPointer<Record>();
}

// Climbs from any record of a chain to the one with nothing above it. In a looped chain it stops
// after kMaxChain steps and returns whichever record it has reached.
QSharedPointer<Record> top(QSharedPointer<Record> r)
{
    for (int steps = 0; above(r) && steps < kMaxChain; ++steps)
        r = above(r);
    return r;
}

QSharedPointer<Record> bottom(QSharedPointer<Record> r)
{
    for (int steps = 0; below(r) && steps < kMaxChain; ++steps)
        r = below(r);
    return r;
}

Node nodeOf(const QSharedPointer<Record>& r)
{
    return r ? r->getSupportInstance() : Node();
}

QSharedPointer<Record> recordOf(const Node& node)
{
    return node ? node->treeRelation() : QSharedPointer<Record>();
}

// Angle in radians between the normal and the plane at right angles to towards. It is π/2 when
// both point the same way, 0 when they are perpendicular and negative when the normal points away.
float elevation(const QVector3D& normal, const QVector3D& towards)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents that.
    const float c = std::max(-1.0f, std::min(1.0f, QVector3D::dotProduct(normal.normalized(), towards)));
    return kHalfPi - std::acos(c);
}

// Turns the normal towards the given direction until its elevation is 30 degrees: at 10 degrees it
// turns by the missing 20. The axis is the cross product of both, so they must not be parallel;
// the callers stay clear of that by tilting only elevations from about 0 to below 30 degrees.
QVector3D tilted(const QVector3D& normal, const QVector3D& towards, float elevationRadians)
{
    const QVector3D axis = QVector3D::normal(normal.normalized(), towards);
    return QQuaternion::fromAxisAndAngle(axis, (kThirtyDegrees - elevationRadians) * kDegreesPerRadian)
        .rotatedVector(normal);
}

// The length and direction of a body always follow its ends: saved and sliced records read them.
void settleBody(Record* body)
{
    body->length = body->startPoint.distanceToPoint(body->endPoint);
    // If both ends coincide, the length is 0 and normalized() gives the null vector, so readers of
    // direction must cope with that.
    body->direction = (body->endPoint - body->startPoint).normalized();
    // The record is settled first and its node is then handed the same ends, so that the drawn
    // body and the stored one agree. A record without a node is still updated.
    if (const Node node = body->getSupportInstance()) {
        TevkBodyPositionChangedVistor visitor(body->upRadius, body->startPoint, body->endPoint);
        node->accept(visitor);
    }
}

// An index no part of the list has: a project names parts by their index, and the list's size
// may be taken already once a part left it.
int freeIndex(const spSupportInstanceList& list)
{
    // Takes the highest index in use plus one. With indexes 0 and 2 the list's size is 2, which is
    // taken, while this gives 3. An empty or null list gives 0.
    int index = 0;
    if (list)
        for (const Node& node : qAsConst(*list))
            if (node)
                index = std::max(index, node->index() + 1);
    return index;
}

} // namespace

// Forgets the gesture without touching any support. dragRemovedSupportList is left alone here; the
// press and endEditSupport reset it themselves.
void TevkSupportManager::clearEditDrag()
{
    dragType = 0;
    instanceSupportMap.clear();
    firstSelectSupportMap.clear();
    oneSupportConnectionMap.clear();
    anotherSupportConnectionMap.clear();
    editDragMoved = false;
    dragFoot.clear();
}

// Works out from the pressed part which neighbours move with it. Whichever of the three parts of
// an end was hit, all three are grabbed and the head's geometry is saved; a foot is grabbed alone.
// Until the checks have passed, the maps stay empty, and with an empty map the moves and the
// release have nothing to work on.
void TevkSupportManager::onBeginSelectedSupportInEditMode(TevkSupportInstance* pressed)
{
    generatingSupportByMouse = false;
    clearEditDrag();
    dragRemovedSupportList.reset();
    const QSharedPointer<Record> r = pressed ? pressed->treeRelation() : QSharedPointer<Record>();
    if (!r)
        return;
    TevkModelInstance* model = pressed->instance();
    if (!model && r->type != Record::Foot)
        return; // of a support of no model only the foot can be carried

    QVector<QSharedPointer<Record>> grabbed;
    QSharedPointer<Record> saved, body;
    switch (r->type) {
    case Record::TopTouch:
        // The order matters for a little support: the pressed touch point comes first, then the
        // stick, then the far touch point. endEditSupport later reads the first entry as the
        // grabbed end.
        grabbed = {r, below(r), below(below(r))};
        saved = below(r);
        // For a little support the record below the touch point is its stick, which has no joint
        // and body under it, so body stays null and neither braces nor a foot are noted.
        if (saved && saved->type != Record::Little)
            body = below(below(saved));
        break;
    case Record::TopHead:
        grabbed = {above(r), r, below(r)};
        saved = r;
        body = below(below(saved));
        break;
    case Record::TopJoint:
        grabbed = {above(above(r)), above(r), r};
        saved = above(r);
        body = below(below(saved));
        break;
    case Record::Foot:
        grabbed = {r};
        saved = r;
        body = above(r);
        break;
    // Here the list starts with the head and not with the joint. The moves accept either, because
    // they walk from the first entry down to the touch point.
    case Record::BottomJoint:
        grabbed = {below(r), r, below(below(r))};
        saved = below(r);
        body = above(r);
        break;
    case Record::BottomHead:
        grabbed = {above(r), r, below(r)};
        saved = r;
        body = above(above(r));
        break;
    case Record::BottomTouch:
        grabbed = {r, above(r), above(above(r))};
        saved = above(r);
        if (saved && saved->type != Record::Little)
            body = above(above(saved));
        break;
    default:
        return; // a body, brace, raft or little support's stick grabs nothing
    }
    auto list = spSupportInstanceList::create();
    for (const QSharedPointer<Record>& g : qAsConst(grabbed)) {
        const Node node = nodeOf(g);
        if (!node)
            return; // a broken chain: nothing to carry
        // The list is complete or not used at all: one part without a node ends the press before
        // any drag state is set.
        list->append(node);
    }
    if (!saved)
        return;
    // The values at the press are copied out because the moves overwrite the record itself;
    // fillDragInfo hands them to the command as the state to go back to.
    dragType = saved->type;
    dragStartPoint = saved->startPoint;
    dragEndPoint = saved->endPoint;
    dragUpRadius = saved->upRadius;
    dragDownRadius = saved->downRadius;

    if (body && body->type == Record::Body) {
        // Braces hang on the body, which is not among the grabbed parts, so they are noted
        // separately under the body's node. The deletion of a dropped support and a release
        // without a move both need them.
        if (!body->connections.isEmpty()) {
            auto braces = spSupportInstanceList::create();
            for (const QSharedPointer<Record>& c : qAsConst(body->connections))
                if (const Node brace = nodeOf(c))
                    braces->append(brace);
            if (const Node bodyNode = nodeOf(body))
                oneSupportConnectionMap.insert(bodyNode, braces);
        }
        // With Shift the foot of a support standing on the plate follows its touch point.
        const QSharedPointer<Record> foot = below(body);
        if (isUpperEnd(dragType) && foot && foot->type == Record::Foot) {
            // The starting point is stored next to the foot, so that fillDragInfo can tell whether
            // the foot was carried along.
            dragFoot = foot;
            dragFootStart = foot->startPoint;
        }
    }
    instanceSupportMap.insert(model, list);
    // A second list with the same nodes: the moves add and remove parts in the live one, and this
    // one has to keep the parts as they were at the press.
    firstSelectSupportMap.insert(model, spSupportInstanceList::create(*list));
    changeSelectedAttribute(list);
}

// Returns false when the surface is refused. The normal is both input and output: if the surface
// is too steep for the end, the caller gets back the tilted normal that was used.
bool TevkSupportManager::modifySelectedSupports_DraggingOnModel(TevkModelInstance* model, QVector3D point,
                                                                QVector3D& normal)
{
    editDragMoved = true;
    if (!instanceSupportMap.contains(model))
        return true; // another model than the support's: an end never jumps over to it
    const spSupportInstanceList list = instanceSupportMap.value(model);
    if (!list || list->isEmpty())
        return false;
    const QSharedPointer<Record> first = recordOf(list->first());
    if (!first)
        return false;
    const QVector3D n = normal.normalized();
    if (isUpperEnd(first->type)) {
        const QVector3D down(0, 0, -1);
        const float a = elevation(n, down);
        if (a < 0.0f && std::fabs(a) > kSidewaysTolerance)
            return false; // a touch point cannot hang from a surface that faces upwards
        // A vertical wall with normal (1, 0, 0) has elevation 0 and is tilted by the full 30
        // degrees, to about (0.87, 0, -0.5).
        if (a < kThirtyDegrees)
            normal = tilted(n, down, a);
        // The first entry need not be the touch point itself, so the chain is climbed to its top
        // before the move is applied.
        if (const QSharedPointer<Record> touch = top(first))
            editOnUpdateTouchPosOnModel(touch.data(), point, normal);
        return true;
    }
    if (isInternalEnd(first->type) || first->type == Record::Foot) {
        const QVector3D up(0, 0, 1);
        // The same measure as for an upper end, but taken against the upward direction. A normal
        // at exactly 0, a vertical wall, is also left as it is.
        const float a = elevation(n, up);
        // A surface that faces downwards is taken as it is.
        if (a > 0.0f && a < kThirtyDegrees)
            normal = tilted(n, up, a);
        // A foot over a model is replaced by a touch point, head and joint. After that the live
        // list starts with one of these, so the next move over the model takes the other branch.
        if (first->type == Record::Foot)
            editOnUpdateFootToIntTouchOnModel(first.data(), point, normal);
        else if (const QSharedPointer<Record> end = bottom(first))
            editOnUpdateIntTouchPosOnModel(end.data(), point, normal);
    }
    return true;
}

// Takes a part out of the scene and out of its owner's list, but leaves it in the gesture's live
// list and leaves its chain links alone. The next move can therefore still find it and turn it
// into something else.
void TevkSupportManager::hideDraggedPart(const Node& node, bool stash)
{
    if (!node)
        return;
    if (TevkModelInstance* model = node->instance()) {
        if (const spTevkGroup group = instanceSupportGroups.value(model))
            group->removeChild(node);
        if (const spSupportInstanceList list = instanceSupportLists.value(model))
            list->removeOne(node);
    } else {
        detachedSupports->removeOne(node);
    }
    if (supportContainerNode)
        supportContainerNode->removeChild(node);
    // With stash set, the part is also kept as one of those the support had at the press; the
    // contains test keeps it from being entered twice.
    if (stash) {
        if (!dragRemovedSupportList)
            dragRemovedSupportList = spSupportInstanceList::create();
        if (!dragRemovedSupportList->contains(node))
            dragRemovedSupportList->append(node);
    }
}

// Handles a cursor that is over no model. On the plate the lower end becomes a foot or the foot
// moves; off the plate the lower parts are hidden and the body hangs to the cursor. An upper end
// does nothing here.
void TevkSupportManager::modifySelectedFootSupports_DraggingOnTray(QVector3D point, bool onPlate)
{
    editDragMoved = true;
    if (instanceSupportMap.isEmpty())
        return;
    const spSupportInstanceList list = instanceSupportMap.first();
    if (!list || list->isEmpty())
        return;
    const QSharedPointer<Record> first = recordOf(list->first());
    if (!first)
        return;
    // Decided once, before the first part is hidden, since hiding that part fills the list.
    // Testing again for each part would store one of the three, and the number stored later tells
    // which lower end the support had.
    const bool stash = !dragRemovedSupportList || dragRemovedSupportList->isEmpty();
    QSharedPointer<Record> body;
    if (isInternalEnd(first->type)) {
        const QSharedPointer<Record> touch = bottom(first);
        if (!touch || touch->type != Record::BottomTouch)
            return;
        // The lower end of a little support has no foot to become and no body to let hang.
        if (above(touch) && above(touch)->type == Record::Little)
            return;
        if (onPlate) {
            editOnUpdateIntTouchToFoot(first.data(), point);
            return;
        }
        // Touch point, head and joint are hidden from the bottom up; after three steps r is the
        // record above the joint, the body that will hang.
        QSharedPointer<Record> r = touch;
        for (int i = 0; i < 3 && r; ++i) {
            hideDraggedPart(nodeOf(r), stash);
            r = above(r);
        }
        body = r;
    } else if (first->type == Record::Foot) {
        if (onPlate) {
            editOnUpdateFootPosOnPlate(first.data(), point);
            return;
        }
        body = above(first);
        if (!body || body->previous.isEmpty())
            return; // a column that hangs from nothing keeps its foot
        hideDraggedPart(list->first(), stash);
    } else {
        return;
    }
    // The body hangs from its joint down to the cursor.
    if (body && body->type == Record::Body) {
        // Only the lower end moves; settleBody then derives length and direction from the new
        // ends.
        body->endPoint = point;
        settleBody(body.data());
    }
}

// Unlike hideDraggedPart, this also removes the part from the live list, because another kind of
// lower end takes its place in the gesture.
void TevkSupportManager::takeOutDraggedPart(TevkModelInstance* model, const Node& node)
{
    if (const spTevkGroup group = instanceSupportGroups.value(model))
        group->removeChild(node);
    if (const spSupportInstanceList list = instanceSupportLists.value(model))
        list->removeOne(node);
    if (const spSupportInstanceList gesture = instanceSupportMap.value(model))
        gesture->removeOne(node);
}

// The counterpart of takeOutDraggedPart: the part goes back to the model and into the live list,
// where it is entered once even if it is still there.
void TevkSupportManager::fileDraggedPart(TevkModelInstance* model, const Node& node)
{
    putBack(model, node);
    const spSupportInstanceList gesture = instanceSupportMap.value(model);
    if (gesture && !gesture->contains(node))
        gesture->append(node);
}

// Swaps the foot for an internal touch point, head and joint under the same body. It does nothing
// unless the foot has a body above it and its model is the one in the gesture.
void TevkSupportManager::editOnUpdateFootToIntTouchOnModel(TevkSupportTreeData* footRecord, QVector3D point,
                                                           QVector3D normal)
{
    const QSharedPointer<Record> body =
        footRecord && !footRecord->previous.isEmpty() ? footRecord->previous.first() : QSharedPointer<Record>();
    const Node footNode = footRecord ? footRecord->getSupportInstance() : Node();
    TevkModelInstance* model = footNode ? footNode->instance() : nullptr;
    if (!body || !model || !instanceSupportMap.contains(model))
        return;
    if (!dragRemovedSupportList)
        dragRemovedSupportList = spSupportInstanceList::create();
    // Read before the foot is appended. If parts are already stored, this foot was made during the
    // drag and must not be mixed with those from the press.
    const bool stash = dragRemovedSupportList->isEmpty();
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float touchRadius = param->supportTouchPointRadius();
    const float bodyRadius = param->supportBodyRadius();
    const float rate = param->currentTouchHeadRate();
    const float headLength = param->supportHeadLength();

    takeOutDraggedPart(model, footNode);
    if (stash)
        dragRemovedSupportList->append(footNode);

    // Three stored parts mean the press grabbed an internal end, and one means it grabbed a foot.
    // Reusing the three brings back the same nodes and not new ones.
    if (dragRemovedSupportList->size() == 3) {
        // Back to the lower end the support had at the press: its own parts return.
        QSharedPointer<Record> touch;
        for (const Node& node : qAsConst(*dragRemovedSupportList)) {
            const QSharedPointer<Record> r = recordOf(node);
            if (r && r->type == Record::BottomJoint) {
                // Only the link between body and joint was replaced by the foot; the links from
                // joint to head to touch point are still in place. Assigning previous, and not
                // appending, keeps the body from being listed twice.
                body->next = r;
                r->previous = {body};
            } else if (r && r->type == Record::BottomTouch) {
                touch = r;
            }
        }
        for (const Node& node : qAsConst(*dragRemovedSupportList))
            fileDraggedPart(model, node);
        if (touch)
            editOnUpdateIntTouchPosOnModel(touch.data(), point, normal);
    } else {
        auto touch = QSharedPointer<Record>::create();
        touch->type = Record::BottomTouch;
        touch->startPoint = point;
        touch->upRadius = touchRadius;
        auto head = QSharedPointer<Record>::create();
        head->type = Record::BottomHead;
        // The head points into the surface, so its end lies outside it. With the point at z = 10,
        // an upward normal and a head length of 2, the direction is (0, 0, -1) and the end, where
        // the joint sits, is at z = 12.
        head->direction = -normal.normalized();
        head->length = headLength;
        head->startPoint = point;
        head->endPoint = point - headLength * head->direction;
        head->upRadius = touchRadius * rate;
        head->downRadius = bodyRadius;
        auto joint = QSharedPointer<Record>::create();
        joint->type = Record::BottomJoint;
        joint->startPoint = head->endPoint;
        joint->upRadius = bodyRadius;
        // Both directions are linked at every step, next downwards and previous upwards, since the
        // walks in this code use one or the other.
        body->next = joint;
        joint->previous.append(body);
        joint->next = head;
        head->previous.append(joint);
        head->next = touch;
        touch->previous.append(head);

        TevkGeneralSupportFactory1 factory;
        const spSupportInstanceList all = instanceSupportLists.value(model);
        // Ties record and node to each other and files the node. The index is asked for anew for
        // each part, after the part before it was filed.
        auto setUp = [&](const Node& node, const QSharedPointer<Record>& r) {
            node->setTreeRelation(r);
            node->setInstance(model);
            node->setShowState(param->showAllSupport());
            node->setIndex(freeIndex(all));
            r->supportInstance = node;
            fileDraggedPart(model, node);
        };
        setUp(factory.createSupportHeadInstance(head->startPoint, head->endPoint, head->upRadius, head->downRadius),
              head);
        setUp(factory.createSupportTouchPointInstance(touch->startPoint, touchRadius), touch);
        setUp(factory.createSupportJointInstance(joint->startPoint, bodyRadius), joint);
        // The body has to end at the joint's centre, otherwise it would still reach to where the
        // foot was.
        body->endPoint = joint->startPoint;
        settleBody(body.data());
    }
    changeSelectedAttribute(instanceSupportMap.value(model));
}

// The reverse swap: joint, head and touch point make way for a foot. It may start from any part of
// the lower end and climbs to the body from there.
void TevkSupportManager::editOnUpdateIntTouchToFoot(TevkSupportTreeData* lowerEnd, QVector3D point)
{
    if (!lowerEnd || lowerEnd->previous.isEmpty())
        return;
    const Node endNode = lowerEnd->getSupportInstance();
    TevkModelInstance* model = endNode ? endNode->instance() : nullptr;
    QSharedPointer<Record> body = lowerEnd->previous.first();
    for (int steps = 0; body && body->type != Record::Body && steps < kMaxChain; ++steps)
        body = above(body);
    if (!body || body->type != Record::Body || !model || !instanceSupportMap.contains(model))
        return;
    const QSharedPointer<Record> joint = below(body);
    const QSharedPointer<Record> head = below(joint);
    const QSharedPointer<Record> touch = below(head);
    // Checked before anything is taken out, so an incomplete lower end leaves the support as it
    // was.
    if (!joint || joint->type != Record::BottomJoint || !head || !touch)
        return;
    if (!dragRemovedSupportList)
        dragRemovedSupportList = spSupportInstanceList::create();
    const bool stash = dragRemovedSupportList->isEmpty();
    for (const QSharedPointer<Record>& r : {joint, head, touch}) {
        const Node node = nodeOf(r);
        takeOutDraggedPart(model, node);
        if (stash && node)
            dragRemovedSupportList->append(node);
    }

    // One stored part is the foot from the press. It is linked under the body again and moved to
    // the cursor, which keeps its own radius and shape; otherwise a new foot is built from the
    // current parameters.
    if (dragRemovedSupportList->size() == 1) {
        // Back to the foot the support had at the press.
        const Node footNode = dragRemovedSupportList->first();
        const QSharedPointer<Record> foot = recordOf(footNode);
        if (foot) {
            fileDraggedPart(model, footNode);
            body->next = foot;
            foot->previous = {body};
            editOnUpdateFootPosOnPlate(foot.data(), point);
        }
    } else {
        const TevkSupportParam* param = TevkSupportParam::Instance();
        auto foot = QSharedPointer<Record>::create();
        foot->type = Record::Foot;
        // With a foot height of 2 and the point at z = 0, the foot's top is at 2.001 and the
        // body's end, set below, at 2.000, so the two overlap by the 0.001.
        foot->startPoint = QVector3D(point.x(), point.y(), point.z() + (param->footHeight() + kFootGap));
        foot->endPoint = point;
        foot->direction = (foot->endPoint - foot->startPoint).normalized();
        // The radius comes from the body and not from the parameters, which may have changed since
        // this support was made.
        foot->upRadius = foot->downRadius = body->upRadius;
        foot->length = foot->startPoint.distanceToPoint(foot->endPoint);
        foot->baseStyle = param->baseStyle();
        foot->shape = param->baseStyle() == TevkSupportParam::Point ? int(param->supportShape()) : 0;
        body->endPoint = QVector3D(foot->startPoint.x(), foot->startPoint.y(), foot->startPoint.z() - kFootGap);
        body->next = foot;
        foot->previous.append(body);
        settleBody(body.data());

        TevkGeneralSupportFactory1 factory;
        // A foot under a raft (shape 0) has no mesh of its own; it is drawn as the Plus one.
        const auto meshShape = foot->shape ? TevkSupportParam::SupportShape(foot->shape) : TevkSupportParam::Plus;
        const Node node =
            factory.createSupportFootInstance(meshShape, foot->startPoint, foot->endPoint, foot->upRadius);
        const spSupportInstanceList all = instanceSupportLists.value(model);
        node->setTreeRelation(foot);
        node->setInstance(model);
        node->setShowState(param->showAllSupport());
        node->setIndex(freeIndex(all));
        foot->supportInstance = node;
        fileDraggedPart(model, node);
    }
    changeSelectedAttribute(instanceSupportMap.value(model));
    announceSupportChange();
}

// Collects what the command needs: the geometry at the press, the last accepted position and
// normal, the live parts and the braces. It changes nothing in the manager.
void TevkSupportManager::fillDragInfo(EditDragCommandInfo& info, const QVector3D& lastPosition,
                                      const QVector3D& lastNormal) const
{
    info.setType(TevkSupportTreeData::SupportDataType(dragType));
    info.setStartPoint(dragStartPoint);
    info.setEndPoint(dragEndPoint);
    info.setUpRadius(dragUpRadius);
    info.setDownRadius(dragDownRadius);
    info.setLastPosition(lastPosition);
    info.setLastNormal(lastNormal);
    info.setInstanceSupportMap(instanceSupportMap);
    // The press-time parts only where the lower end changed its kind; otherwise the same list.
    bool kindKept = false;
    // The kind counts as kept if some live part has the type saved at the press. A foot that
    // became a touch point leaves head, touch point and joint, none of them a foot, so the parts
    // from the press are passed along; if it became a foot again, the live list serves for both.
    for (const spSupportInstanceList& list : instanceSupportMap)
        if (list)
            for (const Node& node : qAsConst(*list))
                if (const QSharedPointer<Record> r = recordOf(node))
                    kindKept = kindKept || r->type == dragType;
    info.setInstanceFirstSelectSupportMap(kindKept ? instanceSupportMap : firstSelectSupportMap);
    info.setOneSupportConnectionMap(oneSupportConnectionMap);
    info.setAnotherSupportConnectionMap(anotherSupportConnectionMap);
    const QSharedPointer<Record> foot = dragFoot.toStrongRef();
    // Height is left out of the test: a foot counts as carried only when its x or y differs from
    // the press.
    if (foot && (foot->startPoint.x() != dragFootStart.x() || foot->startPoint.y() != dragFootStart.y()))
        info.setCarriedFoot(dragFootStart, foot->startPoint);
}

// Builds the deletion of the whole support from one of its lower parts. It reads
// oneSupportConnectionMap, so it has to run before clearEditDrag.
void TevkSupportManager::deleteDroppedSupport(const Node& lowest)
{
    const QSharedPointer<Record> start = recordOf(lowest);
    TevkModelInstance* model = lowest->instance();
    // The whole chain from its lowest part up, so that undo brings the support back complete.
    QSharedPointer<Record> r = bottom(start);
    auto parts = spSupportInstanceList::create();
    if (const Node node = nodeOf(r))
        parts->append(node);
    QSet<Record*> walked;
    QVector<QSharedPointer<Record>> remembered;
    for (int steps = 0; above(r) && steps < kMaxChain; ++steps) {
        remembered.append(r);
        walked.insert(r.data());
        r = above(r);
        if (const Node node = nodeOf(r))
            parts->append(node);
    }
    DeleteSupportInfo::RecordMap preNext;
    // Keeps just the downward links that lead out of the walked records. In a chain from touch
    // point to foot, the foot has no next and is entered with null, while the body's next is the
    // foot, already walked, and is skipped.
    for (const QSharedPointer<Record>& rec : qAsConst(remembered)) {
        const QSharedPointer<Record> next = rec->getNext();
        if (!next || !walked.contains(next.data()))
            preNext.insert(rec, next);
    }
    // Its braces leave with it, linked again by the undo.
    ConnectionMap far;
    for (auto it = oneSupportConnectionMap.cbegin(); it != oneSupportConnectionMap.cend(); ++it) {
        Record* body = recordOf(it.key()).data();
        if (!it.value())
            continue;
        for (const Node& brace : qAsConst(*it.value())) {
            const QSharedPointer<Record> b = recordOf(brace);
            if (!b)
                continue;
            // A brace names the records at its ends; the end that is not the dragged body belongs
            // to the other support. Braces are grouped under that other node, so two braces to the
            // same body share one list.
            for (Record* end : qAsConst(b->connectedParts)) {
                const Node farNode = end && end != body ? end->getSupportInstance() : Node();
                if (!farNode)
                    continue;
                spSupportInstanceList& list = far[farNode];
                if (!list)
                    list = spSupportInstanceList::create();
                if (!list->contains(brace))
                    list->append(brace);
            }
        }
    }
    DeleteSupportInfo info;
    QMap<TevkModelInstance*, spSupportInstanceList> selected;
    selected.insert(model, parts);
    info.setSelectedSupInfo(selected);
    info.setPreNextTreeData(preNext);
    info.setSupportConnMap(oneSupportConnectionMap);
    info.setAnotherSupportConnMap(far);
    push(new DeleteSupportInstanceCommand(this, info));
}

// Decides what the gesture amounts to: nothing, a deletion, or one drag step. The stored lower
// parts can be dropped at once, since the parts from the press are also in firstSelectSupportMap.
void TevkSupportManager::endEditSupport(const QVector3D& point, const QVector3D& normal, bool onModel,
                                        const QVector3D& platePoint)
{
    dragRemovedSupportList.reset();
    const spSupportInstanceList list =
        instanceSupportMap.isEmpty() ? spSupportInstanceList() : instanceSupportMap.first();
    // Nothing grabbed, nothing moved, or no move accepted (every accepted one has a normal): no step.
    if (!list || list->isEmpty() || !editDragMoved || normal.isNull()) {
        clearEditDrag();
        return;
    }
    QVector3D last = point;
    // Released over neither model nor plate. A foot whose column has nothing above it stays on the
    // plate, an upper end stays at its last touch point, and any other lower end means the support
    // is deleted.
    if (!onModel && std::fabs(point.z()) > kPlateTolerance) {
        bool keepFoot = false, keepTop = false;
        QVector3D touchAt;
        for (const Node& node : qAsConst(*list)) {
            const QSharedPointer<Record> r = recordOf(node);
            if (!r)
                continue;
            if (r->type == Record::Foot && above(r) && above(r)->previous.isEmpty())
                keepFoot = true;
            if (r->type == Record::TopTouch) {
                keepTop = true;
                touchAt = r->startPoint;
            }
        }
        // A little support always has its upper touch point in the list, so it is never deleted
        // here; what remains is a lower end left hanging.
        if (!keepFoot && !keepTop) {
            Node lowest;
            for (const Node& node : qAsConst(*list)) {
                const QSharedPointer<Record> r = recordOf(node);
                if (r && (r->type == Record::BottomJoint || r->type == Record::Foot)) {
                    lowest = node;
                    break;
                }
            }
            if (lowest) {
                // The support goes back to how it stood at the press first, so that the deletion's
                // undo gives back that support and not the one hanging in mid-air.
                EditDragCommandInfo info;
                fillDragInfo(info, point, normal);
                onInternalUndoRecoverDragSupport(info);
                TevkModelInstance* model = instanceSupportMap.firstKey();
                // Read from info, because fillDragInfo has already chosen between the live parts
                // and those from the press. They may have been hidden during the move, so they are
                // put back before the deletion collects the chain.
                const spSupportInstanceList pressed = info.instanceFirstSelectSupportMap().value(model);
                if (pressed && !pressed->isEmpty()) {
                    for (const Node& node : qAsConst(*pressed))
                        putBack(model, node);
                    deleteDroppedSupport(pressed->first());
                }
            }
            clearEditDrag();
            return;
        }
        if (keepFoot)
            last = platePoint;
        if (keepTop)
            last = touchAt;
    }
    if (dragType == Record::Little) {
        // The grabbed end of a little support is where its last accepted move left it.
        if (const QSharedPointer<Record> end = recordOf(list->first()))
            last = end->startPoint;
    }
    // The info takes its copy of the drag state here, so the state can be cleared once the command
    // has been pushed.
    EditDragCommandInfo info;
    fillDragInfo(info, last, normal);
    push(new EditDragSupportCommand(this, info));
    clearEditDrag();
}

// Ends the gesture and takes the selection look off the grabbed parts first, while the live list
// still names them.
void TevkSupportManager::onEndSelectedSupportCustormerMode(QVector3D point, QVector3D normal, bool onModel,
                                                           QVector3D platePoint)
{
    if (instanceSupportMap.isEmpty())
        return;
    resetSelectedAttribute(instanceSupportMap);
    if (editDragMoved) {
        endEditSupport(point, normal, onModel, platePoint);
    } else {
        // Without a move no step is pushed, so the braces noted at the press are filed again
        // directly, each under its own model or under none.
        for (const spSupportInstanceList& braces : qAsConst(oneSupportConnectionMap))
            if (braces)
                for (const Node& brace : qAsConst(*braces))
                    putBack(brace ? brace->instance() : nullptr, brace);
    }
    editDragMoved = false;
}

// The pointer is compared and not followed, so it may be asked about a part that no longer exists.
// Null is turned away first, as it would match an empty entry in a list.
bool TevkSupportManager::holdsSupport(const TevkSupportInstance* node) const
{
    if (!node)
        return false;
    auto holds = [node](const spSupportInstanceList& list) {
        if (list)
            for (const Node& part : qAsConst(*list))
                if (part.data() == node)
                    return true;
        return false;
    };
    if (holds(detachedSupports))
        return true;
    for (const spSupportInstanceList& list : instanceSupportLists)
        if (holds(list))
            return true;
    return false;
}
