// Drawing supports by hand away from the models: a column stood on the plate with Alt held, the
// lower end of a support drawn from a model or from another support as it follows the cursor over
// the plate, into the air or onto another support's body, the same drawings over a model, and the
// releases there and on another support.
#include "CustomDragAttachSupportCommand.h"
#include "CustomDragAttachSupportCommandInfo.h"
#include "CustomDragConnectionCommand.h"
#include "CustomDragConnectionCommandInfo.h"
#include "CustomDragDettachModelCommand.h"
#include "CustomDragLittleSupportCommand.h"
#include "CustomDragSingleSupportCommand.h"
#include "TevkModelInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportManagerDrawShared.h"
#include "TevkSupportParam.h"

#include <algorithm>
#include <cmath>

using namespace TevkSupportDraw;

namespace {

using NodeList = QList<QSharedPointer<TevkSupportInstance>>;

// Membership is by pointer identity. A null list or a null node counts as not held, so callers can
// pass the hovered support without checking it first.
bool listHolds(const spSupportInstanceList& list, const TevkSupportInstance* node)
{
    if (!list || !node)
        return false;
    for (const QSharedPointer<TevkSupportInstance>& n : *list)
        if (n.data() == node)
            return true;
    return false;
}

// Where the cursor's hit lies on the target's axis: as far from its upper end as the hit.
QVector3D snapPoint(const Record& target, const QVector3D& hit)
{
    // The distance is measured to the hit on the surface, not to its projection on the axis, and
    // the direction must be a unit vector. With the upper end at (0,0,50), direction (0,0,-1) and
    // a hit at (3,0,46), the distance is 5 and the snap is (0,0,45).
    return target.startPoint + target.startPoint.distanceToPoint(hit) * target.direction;
}

} // namespace

// ---- a column from the plate -------------------------------------------------------------------

void TevkSupportManager::onDragingStart_GenSup_fromTray(QVector3D platePoint, TevkSupportInstance*)
{
    qCDebug(lcSupportDraw) << "onDragingStart_GenSup_fromTray";
    // Checked before anything is cleared, so a point that is not finite leaves the current drawing
    // state untouched.
    if (!isFinite(platePoint))
        return;
    // The remains of an earlier drawing go before the new parts exist. Emptying the step list here
    // means that a later withdrawal concerns this column alone.
    dropDrawing();
    releaseAdoptedSupport();
    drawingSteps.clear();
    // A column rests on nothing: no snap of an earlier drawing may decide its release.
    magneticSupportInstance.clear();
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float r = param->supportBodyRadius();
    const float h = param->footHeight();
    const float x = platePoint.x(), y = platePoint.y();

    auto body = QSharedPointer<Record>::create();
    body->type = Record::Body;
    // Only x and y of the plate point are used. The body starts at a fixed height, and growColumn
    // later moves this upper end alone, while the lower end and the foot stay where they are set
    // here.
    body->startPoint = QVector3D(x, y, kColumnTop);
    body->endPoint = QVector3D(x, y, h);
    body->upRadius = body->downRadius = r;
    refreshAxis(body.data());
    body->shape = param->supportShape();
    auto foot = QSharedPointer<Record>::create();
    foot->type = Record::Foot;
    // The foot's upper end is offset by the gap from the body's lower end at h. The sum is made in
    // double and rounded to float once.
    foot->startPoint = QVector3D(x, y, float(double(h) + double(kFootGap)));
    foot->endPoint = QVector3D(x, y, 0);
    foot->upRadius = foot->downRadius = r;
    refreshAxis(foot.data());
    foot->baseStyle = param->baseStyle();
    // Only the Point base style takes the shape setting; with another style the foot's shape is 0.
    foot->shape = foot->baseStyle == TevkSupportParam::Point ? param->supportShape() : 0;
    // The body ends up with a foot below and nothing above, and growColumn recognises it by that
    // empty list of previous parts.
    link(body, foot);

    RecordVector records{body, foot};
    spTevkGroup scratch = spTevkGroup::create();
    genSupTrayList = generateSupportInstance(scratch, records);
    // The nodes are hung in the scene for display while the drag lasts; the step that records the
    // column is pushed at its release.
    if (supportContainerNode)
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*genSupTrayList))
            supportContainerNode->addChild(node);
    resetSelectedAttribute(genSupTrayList);
    // If no node was generated the flag stays false, and the drag and release handlers then return
    // at once.
    generatingSupportByMouse = !genSupTrayList->isEmpty();
}

// Stretches the plate column to the height the cursor gives. It finds the part with nothing above
// it, moves that part's upper end and rebuilds its shape; the foot needs no change because the
// lower end does not move.
void TevkSupportManager::growColumn()
{
    if (!genSupTrayList)
        return;
    QSharedPointer<Record> body;
    for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*genSupTrayList))
        if (node && node->treeRelation() && node->treeRelation()->previous.isEmpty()) {
            body = node->treeRelation();
            break;
        }
    if (!body)
        return;
    // The intersection is asked for at the column's position on the plate, z 0, and not at the
    // body's lower end, which lies higher by the foot height.
    const QVector3D at(body->endPoint.x(), body->endPoint.y(), 0.0f);
    const float z = computeLineAndPlaneIntersection(at).z();
    if (!std::isfinite(z))
        return; // looking straight down the height is not defined: the column stays as it is
    const float footHeight = TevkSupportParam::Instance()->footHeight();
    // The top must stay above the foot, or the body would shrink to nothing or turn over. With a
    // foot height of 3, z of 5 is kept, while z of 3 or less gives 3 plus the minimum. A height
    // equal to the foot's already counts as too low.
    body->startPoint = QVector3D(at.x(), at.y(), z > footHeight ? z : footHeight + kColumnMinAboveFoot);
    refreshAxis(body.data());
    reshapeBody(body.data());
}

// ---- feet of drawn supports ---------------------------------------------------------------------

void TevkSupportManager::makeFoot(TevkSupportTreeData* body, QVector3D platePoint, const spSupportInstanceList& drawing)
{
    // Linking needs a shared pointer, and only a raw one is passed, so it is recovered through the
    // record's node. A record whose node refers to a different record is refused, and all these
    // checks come before the body is changed.
    const QSharedPointer<TevkSupportInstance> bodyNode = body ? body->getSupportInstance() : nullptr;
    const QSharedPointer<Record> shared = bodyNode ? bodyNode->treeRelation() : QSharedPointer<Record>();
    if (!shared || shared.data() != body || !drawing)
        return;
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float h = param->footHeight();
    const float x = platePoint.x(), y = platePoint.y(), z = platePoint.z();
    // The height of the point lifts the joint between body and foot, but not the foot's base at 0.
    // With a foot height of 3 and z of 0.2 the body ends at 3.2, and the foot is longer by 0.2.
    body->endPoint = QVector3D(x, y, h + z);
    refreshAxis(body);
    reshapeBody(body);
    auto foot = QSharedPointer<Record>::create();
    foot->type = Record::Foot;
    foot->startPoint = QVector3D(x, y, float(double(h) + double(kFootGap)) + z);
    // The radius comes from the body and not from the current settings, so the two fit even when
    // the settings give another radius.
    foot->upRadius = foot->downRadius = body->upRadius;
    foot->endPoint = QVector3D(x, y, 0);
    refreshAxis(foot.data());
    foot->baseStyle = param->baseStyle();
    foot->shape = foot->baseStyle == TevkSupportParam::Point ? param->supportShape() : 0;
    // This makes the foot the body's next part, which pushFootOfSupportDrawing requires before it
    // records a step. The body's next must have been unlinked from its former lower end by then.
    link(shared, foot);
    RecordVector records{foot};
    spTevkGroup scratch = spTevkGroup::create();
    const spSupportInstanceList added = generateSupportInstance(scratch, records);
    for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*added)) {
        if (supportContainerNode)
            supportContainerNode->addChild(node); // shown until the step files it
        // The growth of this list is also how onAddFootOnModel_draggingGen learns that a foot was
        // made.
        drawing->append(node);
    }
}

// Gives a support drawn from a model its foot on the plate and records the result as a step. It
// expects a body whose lower end is free.
void TevkSupportManager::onAddFootOnModel_draggingGen(TevkSupportTreeData* body, QVector3D platePoint)
{
    if (genSupModelMap.isEmpty() || !isFinite(platePoint))
        return;
    const spSupportInstanceList drawing = genSupModelMap.first();
    // makeFoot returns nothing and may refuse the body, so the list's size before and after is
    // compared. Without that, a refused foot would still leave a step in the history.
    const int before = drawing ? drawing->size() : 0;
    makeFoot(body, platePoint, drawing);
    if (drawing && drawing->size() > before)
        pushDrawingStep(new CustomDragSingleSupportCommand(this, genSupModelMap));
}

// Turns a lower end resting on the model into one standing on the plate: joint, head and touch
// point are removed, then the foot is added, which also pushes the step.
void TevkSupportManager::onUpdateChangeIntTouchToFoot_draggingGen(TevkSupportTreeData* record, QVector3D platePoint)
{
    if (!record || genSupModelMap.isEmpty())
        return;
    // Any part below the body can be passed, since the walk goes upwards until it meets the body.
    // If there is none, the method returns before taking anything out.
    Record* body = record;
    while (body && body->type != Record::Body)
        body = firstAbove(body).data();
    if (!body)
        return;
    TevkModelInstance* model = genSupModelMap.firstKey();
    const spSupportInstanceList drawing = genSupModelMap.first();
    // The three parts are held before the first one is removed, so the chain is not walked while
    // it is being taken apart. A missing part makes those below it null, and the loop skips them.
    const QSharedPointer<Record> joint = body->getNext();
    const QSharedPointer<Record> head = joint ? joint->getNext() : QSharedPointer<Record>();
    const QSharedPointer<Record> touch = head ? head->getNext() : QSharedPointer<Record>();
    for (const QSharedPointer<Record>& r : {joint, head, touch})
        if (r)
            takeOutDrawnPart(drawing, model, r->getSupportInstance());
    // The body's lower end must be free before the foot is linked to it, otherwise it would lead
    // to both the old joint and the foot.
    unlink(body, joint.data());
    onAddFootOnModel_draggingGen(body, platePoint);
}

// ---- the lower end away from the model -------------------------------------------------------------

void TevkSupportManager::onDraging_GenSup_OnTray(QVector3D platePoint, bool onPlate, TevkSupportInstance* hoverSupport,
                                                 QVector3D hoverPoint)
{
    qCDebug(lcSupportDraw) << "onDraging_GenSup_OnTray";
    if (!generatingSupportByMouse)
        return;
    // A column started on the plate only changes its height, so the plate point, the plate flag
    // and the hovered support play no part in it.
    if (genSupModelMap.isEmpty() && genSupTrayList) {
        growColumn();
        return;
    }
    drawAwayFromModel(platePoint, onPlate, hoverSupport, hoverPoint);
}

// Puts the lower end into one of three states: on a hovered support, on a foot on the plate, or
// hanging in the air. The type of the lowest part tells which state the last call left, so a
// change of state first strips what that state had added below the body.
void TevkSupportManager::drawAwayFromModel(QVector3D platePoint, bool onPlate, TevkSupportInstance* hoverSupport,
                                           QVector3D hoverPoint)
{
    const bool fromModel = !genSupModelMap.isEmpty();
    const spSupportInstanceList drawing = fromModel ? genSupModelMap.first() : genSupSupportList;
    if (!drawing || !isFinite(platePoint))
        return;
    const QSharedPointer<Record> lowest = drawingEnd(drawing);
    if (!lowest)
        return;
    const QSharedPointer<TevkSupportInstance> lowestNode = lowest->getSupportInstance();
    // The owner is read from the lowest part itself, because in a drawing from a support it need
    // not be the start support's model. It is passed on when parts are taken out.
    TevkModelInstance* drawingModel = lowestNode ? lowestNode->instance() : nullptr;
    TevkModelInstance* startModel = fromModel ? genSupModelMap.firstKey() : nullptr;
    const bool little = TevkSupportParam::Instance()->generateLittleSupport();
    const float footHeight = TevkSupportParam::Instance()->footHeight();

    // The cursor can lie over the support being drawn; its own parts count as no hover, so that it
    // never snaps to itself.
    if (listHolds(drawing, hoverSupport))
        hoverSupport = nullptr;
    // Set on each move, also to null, because the release on a support takes its target from here
    // and must not find one the cursor has already left.
    setMagneticSupportInstance(hoverSupport);
    const QSharedPointer<Record> target = hoverSupport ? hoverSupport->treeRelation() : QSharedPointer<Record>();
    // A free support taken over during this drag stays so only while the cursor is over a body
    // that has no model or belongs to the start model. Anything else gives it back.
    if (fromModel && (!target || target->type != Record::Body ||
                      (hoverSupport->instance() && hoverSupport->instance() != startModel)))
        releaseAdoptedSupport();

    // Strips the lower end (internal touch point, head, joint) or the foot; the body above, or null.
    auto stripToBody = [&](const QSharedPointer<Record>& end) -> QSharedPointer<Record> {
        if (end->type == Record::Foot) {
            const QSharedPointer<Record> body = firstAbove(end.data());
            takeOutDrawnPart(drawing, drawingModel, end->getSupportInstance());
            if (body)
                unlink(body.data(), end.data());
            return body;
        }
        // The chain runs body, joint, head, touch point, and is climbed from the bottom. It is
        // checked as a whole before anything is removed, so an incomplete chain is left as it was.
        if (end->type == Record::BottomTouch) {
            const QSharedPointer<Record> head = firstAbove(end.data());
            const QSharedPointer<Record> joint = firstAbove(head.data());
            const QSharedPointer<Record> body = firstAbove(joint.data());
            if (!head || !joint || !body)
                return {};
            for (const QSharedPointer<Record>& r : {end, head, joint})
                takeOutDrawnPart(drawing, drawingModel, r->getSupportInstance());
            unlink(body.data(), joint.data());
            return body;
        }
        // Other types come back unchanged, which is why callers that may pass them test for a body
        // afterwards.
        return end;
    };

    if (target && isFinite(hoverPoint)) {
        QVector3D snap = snapPoint(*target, hoverPoint);
        bool snapped = true;
        if (!fromModel) {
            // The support the drawing starts from cannot also be its end, so hovering over it
            // falls through to the plate and air cases below.
            if (target == startSupportTree) {
                snapped = false;
            } else if (little) {
                lowest->endPoint = snap;
                moveLittleEnd(lowest.data(), snap, nullptr);
                return;
            } else if (lowest->type == Record::Foot || lowest->type == Record::Body) {
                const QSharedPointer<Record> body = stripToBody(lowest);
                if (!body)
                    return;
                body->endPoint = snap;
                refreshAxis(body.data());
                reshapeBody(body.data());
                return;
            } else {
                return;
            }
        } else {
            if (little) {
                moveLittleEnd(lowest.data(), snap, nullptr);
                return;
            }
            // A support drawn from a model can rest on a body only. Over a head, joint or foot it
            // behaves as if nothing were hovered.
            if (target->type != Record::Body) {
                snapped = false;
            } else if (hoverSupport->instance() && hoverSupport->instance() != startModel) {
                return; // another model's support: the drawn support keeps its last shape
            } else {
                // The end may not land lower than the foot height: with a foot height of 3, a snap
                // at z 1.2 is raised to 3.
                snap.setZ(std::max(snap.z(), footHeight));
                const QSharedPointer<Record> body = stripToBody(lowest);
                if (!body || body->type != Record::Body)
                    return;
                // The release on a support looks for the part without a next one to find the
                // resting end, so the body must lead to nothing here.
                body->next.clear();
                body->endPoint = snap;
                refreshAxis(body.data());
                // The takeover is provisional: it happens while hovering and is undone by the
                // release near the top of this method once the cursor moves off.
                if (!hoverSupport->instance())
                    adoptFreeSupport(startModel, target);
                reshapeBody(body.data());
                return;
            }
        }
        Q_UNUSED(snapped)
    }

    // A little support has no separate foot, so on the plate and in the air its end simply follows
    // the point and no step is pushed here.
    if (little) {
        moveLittleEnd(lowest.data(), platePoint, nullptr);
        return;
    }
    if (onPlate) {
        // A landing with a new foot is recorded once, on the change from a model contact or a free
        // body. While the foot is already there, further moves only shift it.
        switch (lowest->type) {
        case Record::BottomTouch:
            if (fromModel) {
                onUpdateChangeIntTouchToFoot_draggingGen(lowest.data(), platePoint);
            } else if (drawingModel) {
                const QSharedPointer<Record> body = stripToBody(lowest);
                if (!body)
                    return;
                if (startSupportTree)
                    startSupportTree->previous.removeAll(body);
                makeFoot(body.data(), platePoint, drawing);
                pushFootOfSupportDrawing(body);
            }
            return;
        case Record::Foot:
            editOnUpdateFootPosOnPlate(lowest.data(), platePoint);
            return;
        case Record::Body:
            if (fromModel) {
                onAddFootOnModel_draggingGen(lowest.data(), platePoint);
            } else {
                makeFoot(lowest.data(), platePoint, drawing);
                pushFootOfSupportDrawing(lowest);
            }
            return;
        default:
            return;
        }
    }
    // In the air: the body hangs towards the cursor's ray, short of it by its radius. It stands on
    // nothing a step could keep, so the steps of its landings are taken back.
    withdrawDrawingSteps();
    // The foot or the model contact is removed only now, after the steps that refer to it have
    // been withdrawn.
    const QSharedPointer<Record> body = stripToBody(lowest);
    if (!body || body->type != Record::Body)
        return;
    body->next.clear();
    const float distance = body->startPoint.distanceToPoint(platePoint);
    // Closer than the radius the length would be zero or negative, and at distance zero the
    // division below has no direction. The body then keeps its last ends.
    if (distance <= body->upRadius)
        return;
    const QVector3D direction = (platePoint - body->startPoint) / distance;
    body->direction = direction;
    // With the start at (0,0,20), the point at (0,0,10) and a radius of 1, the distance is 10, the
    // end is (0,0,11) and the length 9.
    body->endPoint = body->startPoint + direction * (distance - body->upRadius);
    body->length = body->startPoint.distanceToPoint(body->endPoint);
    reshapeBody(body.data());
}

// Records that a support drawn from another one now stands on the plate. The step ties the drawn
// body to the start support, each with its model, which may be null.
void TevkSupportManager::pushFootOfSupportDrawing(const QSharedPointer<TevkSupportTreeData>& body)
{
    // This check lets callers run it straight after makeFoot: if the foot was refused, the body
    // has none below it and no step is made.
    if (!body || !body->getNext() || body->getNext()->type != Record::Foot)
        return;
    const QSharedPointer<TevkSupportInstance> bodyNode = body->getSupportInstance();
    const QSharedPointer<TevkSupportInstance> startNode =
        startSupportTree ? startSupportTree->getSupportInstance() : QSharedPointer<TevkSupportInstance>();
    CustomDragAttachSupportCommandInfo info;
    info.setDragingSupportTree(body);
    info.setDragingModelInstance(bodyNode ? bodyNode->instance() : nullptr);
    info.setAttachSupportTree(startSupportTree);
    info.setNextSupportAttachModelInstance(startNode ? startNode->instance() : nullptr);
    info.setSpSupportList(genSupSupportList);
    pushDrawingStep(new CustomDragAttachSupportCommand(this, info));
}

// ---- a drawing from a support over a model ----------------------------------------------------------

void TevkSupportManager::drawOverModelFromSupport(TevkModelInstance* model, QVector3D point, QVector3D normal,
                                                  TevkSupportInstance* support, QVector3D supportPoint)
{
    const spSupportInstanceList drawing = genSupSupportList;
    if (!drawing || !model || !isFinite(point) || !isFinite(normal))
        return;
    // The lowest part decides what happens over the model: a touch point is moved along, while a
    // body or a foot gets a new head and lands.
    const QSharedPointer<Record> end = drawingEnd(drawing);
    if (!end)
        return;
    const bool little = TevkSupportParam::Instance()->generateLittleSupport();
    if (listHolds(drawing, support))
        support = nullptr;
    setMagneticSupportInstance(support);
    const QSharedPointer<Record> target = support ? support->treeRelation() : QSharedPointer<Record>();
    // A hovered support takes precedence over the model beneath it, and a part of any type will do
    // here. The start support is excluded, so over it the drawing still lands on the model.
    if (target && target != startSupportTree && isFinite(supportPoint)) {
        const QVector3D snap = snapPoint(*target, supportPoint);
        if (little) {
            moveLittleEnd(end.data(), snap, model);
            return;
        }
        // The lower end goes whoever owns it: a foot left standing under a body that moved away
        // would be a part of no support.
        QSharedPointer<Record> e = end;
        if (end->type == Record::Foot) {
            const QSharedPointer<Record> body = firstAbove(end.data());
            const QSharedPointer<TevkSupportInstance> footNode = end->getSupportInstance();
            takeOutDrawnPart(drawing, footNode ? footNode->instance() : nullptr, footNode);
            if (body)
                unlink(body.data(), end.data());
            e = body;
        } else if (end->type == Record::BottomTouch) {
            const QSharedPointer<TevkSupportInstance> touchNode = end->getSupportInstance();
            const QSharedPointer<Record> head = firstAbove(end.data());
            const QSharedPointer<Record> joint = firstAbove(head.data());
            const QSharedPointer<Record> body = firstAbove(joint.data());
            if (!head || !joint || !body)
                return;
            for (const QSharedPointer<Record>& r : {end, head, joint})
                takeOutDrawnPart(drawing, touchNode ? touchNode->instance() : nullptr, r->getSupportInstance());
            unlink(body.data(), joint.data());
            e = body;
        }
        if (!e)
            return;
        e->endPoint = snap;
        refreshAxis(e.data());
        if (e->type == Record::Body || e->type == Record::Little)
            reshapeBody(e.data());
        return;
    }
    if (little) {
        moveLittleEnd(end.data(), point, model);
        return;
    }
    // Already resting on a model, so the contact is moved in place and no further step is pushed
    // here.
    if (end->type == Record::BottomTouch) {
        editOnUpdateIntTouchPosOnModel(end.data(), point, normal);
        return;
    }
    if (end->type != Record::Body && end->type != Record::Foot)
        return;

    // It lands on the model.
    const TevkSupportParam* param = TevkSupportParam::Instance();
    // The head stands off the surface along this direction, and the body ends at its top. With the
    // point at (0,0,10), direction (0,0,1) and a head length of 2, the body ends at (0,0,12) and
    // the head fills the last 2.
    const QVector3D d = landingNormal(normal).normalized();
    const float headLength = param->supportHeadLength();
    const QVector3D headTop = point + headLength * d;
    QSharedPointer<Record> body = end;
    if (end->type == Record::Foot) {
        // The body is looked up through the foot, so this has to happen before the two are
        // unlinked.
        body = firstAbove(end.data());
        if (!body)
            return;
        const QSharedPointer<TevkSupportInstance> bodyNode = body->getSupportInstance();
        takeOutDrawnPart(drawing, bodyNode ? bodyNode->instance() : nullptr, end->getSupportInstance());
        unlink(body.data(), end.data());
    }
    body->endPoint = headTop;
    // Kept in step with the ends at once, so that saving never meets a stale axis.
    refreshAxis(body.data());
    reshapeBody(body.data());

    const float touch = param->supportTouchPointRadius();
    auto head = QSharedPointer<Record>::create();
    head->type = Record::BottomHead;
    head->startPoint = point;
    // The head widens from the scaled touch radius at the surface to the body's radius at the
    // joint.
    head->upRadius = touch * param->currentTouchHeadRate();
    // The head's ends run from the surface up to the body, but its direction points down to the
    // surface, so it is set by hand against the order of the ends.
    head->direction = -d;
    head->endPoint = headTop;
    head->downRadius = param->supportBodyRadius();
    head->length = headLength;
    auto lowTouch = QSharedPointer<Record>::create();
    lowTouch->type = Record::BottomTouch;
    // Touch point and joint have no extent along an axis: both ends coincide and the length holds
    // the radius.
    lowTouch->startPoint = lowTouch->endPoint = point;
    lowTouch->upRadius = touch;
    lowTouch->length = touch;
    auto joint = QSharedPointer<Record>::create();
    joint->type = Record::BottomJoint;
    joint->startPoint = joint->endPoint = headTop;
    joint->upRadius = param->supportBodyRadius();
    joint->length = joint->upRadius;
    // This order from body to touch point is what the stripping code climbs again when the cursor
    // leaves the model. A part left out would make it give up and leave the contact in place.
    link(body, joint);
    link(joint, head);
    link(head, lowTouch);
    RecordVector records{lowTouch, head, joint};
    spTevkGroup scratch = spTevkGroup::create();
    const spSupportInstanceList added = generateSupportInstance(scratch, records);
    // New parts go to the end of the list. The release on a support takes the first entry as the
    // brace, so nothing may be put in front of it.
    for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*added))
        drawing->append(node);

    // A free-standing start support is not handed over here: the step's redo takes it over with
    // the landing, and its undo gives it back.
    const QSharedPointer<TevkSupportInstance> startNode =
        startSupportTree ? startSupportTree->getSupportInstance() : QSharedPointer<TevkSupportInstance>();
    CustomDragAttachSupportCommandInfo info;
    info.setDragingSupportTree(body);
    // The model under the cursor is passed, not the body's present owner, since that is where the
    // drawing now lands.
    info.setDragingModelInstance(model);
    info.setAttachSupportTree(startSupportTree);
    info.setNextSupportAttachModelInstance(startNode ? startNode->instance() : nullptr);
    info.setSpSupportList(drawing);
    pushDrawingStep(new CustomDragAttachSupportCommand(this, info));
}

// ---- releases away from the model and on another support -------------------------------------------

void TevkSupportManager::endDrawing()
{
    // Lets go of the drawing without removing its parts. Callers must have pushed their step or
    // discarded the drawing before this, because the lists are dropped here.
    releaseAdoptedSupport();
    genSupModelMap.clear();
    genSupTrayList.reset();
    genSupSupportList.reset();
    drawingSteps.clear();
}

// Removes a drawing completely: its steps, a support taken over for it, and each part from its
// owner and from the scene. A null list still has its steps and takeover cleared.
void TevkSupportManager::discardDrawing(const spSupportInstanceList& drawing)
{
    // The steps it pushed go first: none may bring its parts back later.
    withdrawDrawingSteps();
    releaseAdoptedSupport();
    // The loop runs over a copy, so unfiling a part cannot disturb it by changing the list.
    if (drawing)
        for (const QSharedPointer<TevkSupportInstance>& node : NodeList(*drawing)) {
            if (!node)
                continue;
            // A part is filed either under a model or among the detached supports, and must leave
            // the place that holds it. A model left without supports by this is dropped as well.
            if (TevkModelInstance* model = node->instance()) {
                unfileFrom(model, node, false);
                dropWhenEmpty(model);
            } else {
                detachedSupports->removeOne(node);
            }
            if (supportContainerNode)
                supportContainerNode->removeChild(node);
        }
    announceSupportChange();
}

// Settles a release away from models and supports. A plate column is recorded, a drawing standing
// on its foot is kept through the step already pushed, and a full-size drawing left in the air is
// discarded.
void TevkSupportManager::onDragingEnd_GenSup_OnTray(QVector3D, bool onPlate)
{
    qCDebug(lcSupportDraw) << "onDragingEnd_GenSup_OnTray";
    if (!generatingSupportByMouse)
        return;
    const bool little = TevkSupportParam::Instance()->generateLittleSupport();
    const bool fromModel = !genSupModelMap.isEmpty();
    const spSupportInstanceList drawing = fromModel ? genSupModelMap.first() : genSupSupportList;
    if (!fromModel && genSupTrayList) {
        // The step receives the list before endDrawing resets the member at the end.
        pushDrawingStep(new CustomDragDettachModelCommand(this, genSupTrayList));
    } else if (drawing) {
        const QSharedPointer<Record> lowest = drawingEnd(drawing);
        if (little) {
            if (supportContainerNode)
                for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*drawing))
                    supportContainerNode->removeChild(node);
        } else if (!onPlate || !lowest || lowest->type != Record::Foot) {
            // Released in the air (or standing on nothing its steps know): gone, steps and all.
            discardDrawing(drawing);
        }
        // On the plate with its foot: the foot's step filed it already.
    }
    endDrawing();
}

// Settles a release over another support. Both arguments are ignored: the target is the support
// stored by the last drag move, so the result matches the shape last shown.
void TevkSupportManager::onDragingEnd_GenSup_onSupport(TevkSupportInstance*, QVector3D)
{
    qCDebug(lcSupportDraw) << "onDragingEnd_GenSup_onSupport";
    if (!generatingSupportByMouse)
        return;
    const bool little = TevkSupportParam::Instance()->generateLittleSupport();
    TevkSupportInstance* magnet = getMagneticSupportInstance();
    const QSharedPointer<Record> target = magnet ? magnet->treeRelation() : QSharedPointer<Record>();
    if (genSupModelMap.isEmpty() && genSupTrayList) {
        pushDrawingStep(new CustomDragDettachModelCommand(this, genSupTrayList));
    } else if (genSupModelMap.isEmpty() && genSupSupportList) {
        const QSharedPointer<TevkSupportInstance> startNode =
            startSupportTree ? startSupportTree->getSupportInstance() : QSharedPointer<TevkSupportInstance>();
        TevkModelInstance* startModel = startNode ? startNode->instance() : nullptr;
        if (little) {
            pushDrawingStep(new CustomDragLittleSupportCommand(this, genSupSupportList));
        } else if (target && !genSupSupportList->isEmpty() && genSupSupportList->first()->treeRelation()) {
            // A brace is one part: whatever the drawing grew below it (a foot, a landing) goes, with
            // the steps that filed it.
            withdrawDrawingSteps();
            const QSharedPointer<Record> brace = genSupSupportList->first()->treeRelation();
            // A copy is walked because takeOutDrawnPart is handed the same list and may shorten
            // it.
            for (const QSharedPointer<TevkSupportInstance>& node : NodeList(*genSupSupportList))
                if (node->treeRelation() != brace)
                    takeOutDrawnPart(genSupSupportList, node->instance(), node);
            unlink(brace.data(), brace->getNext().data());
            // The drawn body itself becomes the brace. From here on, searches for a body no longer
            // stop at it.
            brace->type = Record::Connection;
            CustomDragConnectionCommandInfo info;
            info.setConnTree(brace);
            // The side with a model leads, so that a free support met by the brace is taken over by
            // the step (and given back by its undo) rather than handed a model outside the history.
            if (!startModel && magnet->instance()) {
                info.setStartSupportTree(target);
                info.setStartAttachModelInstance(magnet->instance());
                info.setEndSupportTree(startSupportTree);
                info.setEndAttachModelInstance(nullptr);
            } else {
                info.setStartSupportTree(startSupportTree);
                info.setStartAttachModelInstance(startModel);
                info.setEndSupportTree(target);
                info.setEndAttachModelInstance(magnet->instance());
            }
            pushDrawingStep(new CustomDragConnectionCommand(this, info));
        } else {
            // With no support to connect to, the drawing is dropped instead of being kept as a
            // loose part.
            discardDrawing(genSupSupportList);
        }
    } else if (!genSupModelMap.isEmpty()) {
        TevkModelInstance* model = genSupModelMap.firstKey();
        const spSupportInstanceList drawing = genSupModelMap.first();
        if (little) {
            if (magnet && !magnet->instance() && target)
                adoptFreeSupport(model, target);
            // The takeover above must precede this test, which chooses how the drawing is filed:
            // with a support taken over for it, or as a single support of its own.
            if (adoptedBy)
                fileRestingDrawing();
            else
                pushDrawingStep(new CustomDragSingleSupportCommand(this, genSupModelMap));
        } else {
            QSharedPointer<Record> end;
            // The resting end is the first part that leads to nothing, which holds because
            // snapping cleared the body's next part.
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*drawing))
                if (node && node->treeRelation() && !node->treeRelation()->getNext()) {
                    end = node->treeRelation();
                    break;
                }
            bool offAxis = false;
            if (end && target && end != target && end->type == Record::Body) {
                // Compares the unit direction from the target's upper end to the drawn end with
                // the target's axis. From (0,0,50) pointing down, an end at (0,0,40) differs by 0
                // and is filed; one at (0.1,0,40) differs by about 0.01 and is discarded. An end
                // exactly on the upper end normalizes to zero and counts as off the axis.
                const QVector3D a = (end->endPoint - target->startPoint).normalized();
                offAxis = (a - target->direction.normalized()).length() > 0.0001f;
            }
            if (!target || offAxis)
                discardDrawing(drawing);
            else
                fileRestingDrawing();
        }
    }
    endDrawing();
}
