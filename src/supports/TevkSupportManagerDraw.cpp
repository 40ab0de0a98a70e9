// Drawing a support by hand from a model: the press that hangs a short support from the pressed
// surface, the moves over the model that land it there or rest its lower end on another support's
// body, the release over the model, and the bookkeeping that keeps every drawing either filed by
// its undo steps or gone. Drawings from the plate and the lower end away from the model are in
// TevkSupportManagerDrawPlate.cpp.
#include "CustomDragAttachSupportCommand.h"
#include "CustomDragAttachSupportCommandInfo.h"
#include "CustomDragDettachModelCommand.h"
#include "CustomDragLittleSupportCommand.h"
#include "CustomDragSingleSupportCommand.h"
#include "TevkModelInstance.h"
#include "TevkPlaneProjector.h"
#include "TevkSupportManager.h"
#include "TevkSupportManagerDrawShared.h"
#include "TevkSupportParam.h"
#include "TevkUndoCommand.h"
#include "TevkUndoStack.h"

#include <QVector4D>
#include <cmath>

using namespace TevkSupportDraw;

namespace {
using NodeListCopy = QList<QSharedPointer<TevkSupportInstance>>;
} // namespace

// ---- steps of the drawing in progress -----------------------------------------------------------

void TevkSupportManager::pushDrawingStep(TevkUndoCommand* command)
{
    // One drawing, one step: the holders are shared with every step of the drawing, so the newest
    // step knows the whole support and the earlier ones would only bring back a stale shape.
    withdrawDrawingSteps();
    if (!undoRedoStack) {
        // No history (a headless caller): the step still files the parts.
        command->redo();
        delete command;
        return;
    }
    undoRedoStack->push(command);
    drawingSteps.append(command);
}

void TevkSupportManager::withdrawDrawingSteps()
{
    bool withdrew = false;
    // Only a step that is still the newest one can be ours: anything pushed since, or a step the
    // history already dropped, is left alone.
    while (undoRedoStack && !drawingSteps.isEmpty()) {
        TevkUndoCommand* step = drawingSteps.takeLast();
        const int top = undoRedoStack->index() - 1;
        if (top < 0 || undoRedoStack->command(top) != step || undoRedoStack->count() != top + 1)
            break;
        undoRedoStack->undo();
        // Obsolete and then "redone": the history deletes it without running it again.
        step->setObsolete(true);
        undoRedoStack->redo();
        withdrew = true;
    }
    drawingSteps.clear();
    if (!withdrew || !supportContainerNode)
        return;
    // The undo took the parts out of the scene; the drawing goes on, so they are shown again where
    // a drawing is shown.
    QList<spSupportInstanceList> holders = genSupModelMap.values();
    holders << genSupTrayList << genSupSupportList;
    for (const spSupportInstanceList& list : qAsConst(holders)) {
        if (!list)
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*list)) {
            const spSupportInstanceList own = instanceSupportLists.value(node->instance());
            const bool filed = node->instance() ? (own && own->contains(node)) : detachedSupports->contains(node);
            if (!filed && !hasChild(supportContainerNode, node))
                supportContainerNode->addChild(node);
        }
    }
}

TevkModelInstance* TevkSupportManager::littleSupportModel(const spSupportInstanceList& list) const
{
    if (!list)
        return nullptr;
    TevkModelInstance* model = nullptr;
    for (const QSharedPointer<TevkSupportInstance>& node : *list)
        if (node && node->instance()) {
            model = node->instance();
            break;
        }
    if (model)
        return model;
    const QSharedPointer<TevkSupportInstance> startNode =
        startSupportTree ? startSupportTree->getSupportInstance() : QSharedPointer<TevkSupportInstance>();
    if (startNode && startNode->instance())
        return startNode->instance();
    if (TevkSupportInstance* magnetic = getMagneticSupportInstance())
        return magnetic->instance();
    return nullptr;
}

void TevkSupportManager::adoptFreeSupport(TevkModelInstance* model, const QSharedPointer<Record>& target)
{
    if (!model || !target)
        return;
    if (adoptedTarget == target && adoptedBy == model)
        return;
    releaseAdoptedSupport();
    QList<QSharedPointer<TevkSupportInstance>> parts;
    if (const QSharedPointer<TevkSupportInstance> node = target->getSupportInstance())
        parts.append(node);
    if (const QSharedPointer<Record> below = target->getNext())
        if (const QSharedPointer<TevkSupportInstance> node = below->getSupportInstance())
            parts.append(node);
    ensureGroupFor(model);
    for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(parts)) {
        // Owned once: it leaves the free-standing supports while the model holds it.
        detachedSupports->removeAll(node);
        fileUnder(model, node, false);
    }
    adoptedTarget = target;
    adoptedBy = model;
    adoptedParts = parts;
}

void TevkSupportManager::releaseAdoptedSupport()
{
    if (adoptedBy) {
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(adoptedParts))
            setFree(adoptedBy, node);
        dropWhenEmpty(adoptedBy);
    }
    adoptedTarget.reset();
    adoptedBy = nullptr;
    adoptedParts.clear();
}

void TevkSupportManager::takeOutDrawnPart(const spSupportInstanceList& drawing, TevkModelInstance* model,
                                          const QSharedPointer<TevkSupportInstance>& node)
{
    if (!node)
        return;
    if (drawing)
        drawing->removeOne(node);
    if (model) {
        if (const spTevkGroup group = instanceSupportGroups.value(model))
            group->removeChild(node);
        if (const spSupportInstanceList list = instanceSupportLists.value(model))
            list->removeOne(node);
    } else {
        detachedSupports->removeOne(node);
    }
    if (supportContainerNode)
        supportContainerNode->removeChild(node);
}

QSharedPointer<TevkSupportTreeData> TevkSupportManager::drawingEnd(const spSupportInstanceList& list) const
{
    if (!list)
        return {};
    const bool little = TevkSupportParam::Instance()->generateLittleSupport();
    for (const QSharedPointer<TevkSupportInstance>& node : *list) {
        const QSharedPointer<Record> r = node ? node->treeRelation() : QSharedPointer<Record>();
        if (!r)
            continue;
        if (little) {
            if (r->type == Record::Little)
                return r;
            continue;
        }
        const QSharedPointer<Record> below = r->getNext();
        if (!below || (r->type == Record::Body && below->type == Record::Body))
            return r;
    }
    return {};
}

void TevkSupportManager::moveLittleEnd(TevkSupportTreeData* stick, QVector3D to, TevkModelInstance* model)
{
    if (!stick || !isFinite(to))
        return;
    stick->endPoint = to;
    refreshAxis(stick);
    placeNode(firstAbove(stick).data(), stick->startPoint);
    if (const QSharedPointer<Record> below = stick->getNext()) {
        below->startPoint = below->endPoint = to;
        placeNode(below.data(), to);
    }
    if (model)
        if (const QSharedPointer<TevkSupportInstance> node = stick->getSupportInstance())
            node->setInstance(model);
    reshapeBody(stick);
}

// ---- the projection of the cursor ---------------------------------------------------------------

QVector3D TevkSupportManager::computeLineAndPlaneIntersection(QVector3D point)
{
    const QVector3D n = facingScreenNormal;
    TevkPlaneProjector projector(QVector4D(n, -QVector3D::dotProduct(n, point)));
    projector.setMVPWMatrix(matrix);
    QVector3D result;
    projector.project(screenPosition, result);
    // Straight down onto the plate the sine is 0 and the height has no meaning: the result is not
    // finite then, and every caller leaves its records alone.
    const float a = std::fabs(angleValue);
    result.setZ(result.z() / std::sin(std::acos(a)));
    return result;
}

// ---- a drawing from a model --------------------------------------------------------------------

void TevkSupportManager::onDragingStart_GenSup_fromModel(TevkModelInstance* model, QVector3D point, QVector3D normal)
{
    qCDebug(lcSupportDraw) << "onDragingStart_GenSup_fromModel";
    if (!model || !isFinite(point) || !isFinite(normal) || normal.isNull())
        return;
    instanceSupportMap.remove(model);
    const QVector3D down(0, 0, -1);
    const float e = elevation(normal, down);
    if (e < 0.0f && std::fabs(e) > kFacingUpTolerance)
        return; // the surface faces up: nothing hangs from it
    QVector3D n = normal;
    if (e < kThirtyDegrees)
        n = tilted(normal, down, e);
    const QVector3D d = n.normalized();

    // A new drawing: whatever the last one left behind is its own business no longer.
    dropDrawing();
    releaseAdoptedSupport();
    drawingSteps.clear();
    magneticSupportInstance.clear();

    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float touch = param->supportTouchPointRadius();
    const float headLength = param->supportHeadLength();
    const float r = param->supportBodyRadius();
    RecordVector records;
    if (param->generateLittleSupport()) {
        auto stick = QSharedPointer<Record>::create();
        stick->type = Record::Little;
        stick->startPoint = point;
        stick->upRadius = stick->downRadius = r;
        stick->direction = d;
        stick->endPoint = point + kLittleStub * d;
        stick->length = kLittleStub;
        stick->shape = param->supportShape();
        records << stick;
    } else {
        const QVector3D headEnd = point + headLength * d;
        auto top = QSharedPointer<Record>::create();
        top->type = Record::TopTouch;
        top->startPoint = top->endPoint = point;
        top->upRadius = touch;
        top->length = touch; // a touch point's length is its radius
        auto head = QSharedPointer<Record>::create();
        head->type = Record::TopHead;
        head->startPoint = point;
        head->upRadius = touch * param->currentTouchHeadRate();
        head->direction = -d;
        head->endPoint = headEnd;
        head->downRadius = r;
        head->length = headLength;
        auto joint = QSharedPointer<Record>::create();
        joint->type = Record::TopJoint;
        joint->startPoint = joint->endPoint = headEnd;
        joint->upRadius = r;
        joint->length = r;
        auto body = QSharedPointer<Record>::create();
        body->type = Record::Body;
        body->startPoint = headEnd;
        body->upRadius = body->downRadius = r;
        body->direction = down;
        body->endPoint = headEnd - QVector3D(0, 0, r);
        body->length = r;
        body->shape = param->supportShape();
        link(top, head);
        link(head, joint);
        link(joint, body);
        records << top << head << joint << body;
    }
    spTevkGroup scratch = spTevkGroup::create();
    const spSupportInstanceList parts = generateSupportInstance(model, scratch, records);
    genSupModelMap.insert(model, parts);
    if (supportContainerNode)
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*parts))
            supportContainerNode->addChild(node);
    resetSelectedAttribute(genSupModelMap);
    generatingSupportByMouse = true;
}

void TevkSupportManager::onAddInternalTouchPointOnModel(TevkSupportTreeData* body, QVector3D point, QVector3D normal)
{
    if (!body || genSupModelMap.isEmpty() || !isFinite(point) || !isFinite(normal))
        return;
    const QVector3D d = landingNormal(normal).normalized();
    TevkModelInstance* model = genSupModelMap.firstKey();
    const spSupportInstanceList drawing = genSupModelMap.first();
    for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*drawing))
        node->setInstance(model);
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float touch = param->supportTouchPointRadius();
    // The body's shared pointer: the records own their lower neighbours through previous links.
    QSharedPointer<Record> shared;
    if (const QSharedPointer<TevkSupportInstance> node = body->getSupportInstance())
        shared = node->treeRelation();
    if (!shared || shared.data() != body)
        return;

    auto head = QSharedPointer<Record>::create();
    head->type = Record::BottomHead;
    head->startPoint = point;
    head->upRadius = touch * param->currentTouchHeadRate();
    head->direction = -d;
    head->endPoint = body->endPoint;
    head->downRadius = body->downRadius;
    head->length = param->supportHeadLength();
    auto lowTouch = QSharedPointer<Record>::create();
    lowTouch->type = Record::BottomTouch;
    lowTouch->startPoint = lowTouch->endPoint = point;
    lowTouch->upRadius = touch;
    lowTouch->length = touch;
    auto joint = QSharedPointer<Record>::create();
    joint->type = Record::BottomJoint;
    joint->startPoint = joint->endPoint = body->endPoint;
    joint->upRadius = body->upRadius;
    joint->length = body->upRadius;
    link(shared, joint);
    link(joint, head);
    link(head, lowTouch);
    RecordVector records{head, lowTouch, joint};
    spTevkGroup scratch = spTevkGroup::create();
    const spSupportInstanceList added = generateSupportInstance(scratch, records);
    for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*added)) {
        node->setInstance(model);
        drawing->append(node);
    }
    pushDrawingStep(new CustomDragSingleSupportCommand(this, genSupModelMap));
}

void TevkSupportManager::onUpdateFootPositionOnModel_dragging(TevkSupportTreeData* foot, QVector3D point,
                                                              QVector3D normal)
{
    if (!foot || genSupModelMap.isEmpty())
        return;
    const QSharedPointer<TevkSupportInstance> footNode = foot->getSupportInstance();
    const QSharedPointer<Record> body = firstAbove(foot);
    TevkModelInstance* model = footNode ? footNode->instance() : nullptr;
    if (!model || !body)
        return;
    takeOutDrawnPart(genSupModelMap.first(), model, footNode);
    unlink(body.data(), foot);
    onAddInternalTouchPointOnModel(body.data(), point, normal);
}

void TevkSupportManager::onDraging_GenSup_OnModel(TevkModelInstance* model, QVector3D point, QVector3D normal,
                                                  TevkSupportInstance* support, QVector3D supportPoint)
{
    qCDebug(lcSupportDraw) << "onDraging_GenSup_OnModel";
    if (!generatingSupportByMouse)
        return;
    if (genSupModelMap.isEmpty()) {
        if (genSupTrayList)
            growColumn();
        else if (genSupSupportList)
            drawOverModelFromSupport(model, point, normal, support, supportPoint);
        return;
    }
    if (!genSupModelMap.contains(model) || !isFinite(point) || !isFinite(normal))
        return;
    const spSupportInstanceList drawing = genSupModelMap.value(model);
    const NodeListCopy list = drawing ? *drawing : NodeListCopy();
    const spSupportInstanceList copy = spSupportInstanceList::create(list);
    const QSharedPointer<Record> end = drawingEnd(copy);
    if (!end)
        return;
    const bool little = TevkSupportParam::Instance()->generateLittleSupport();

    if (support) {
        for (const QSharedPointer<TevkSupportInstance>& node : list)
            if (node.data() == support) {
                support = nullptr;
                break;
            }
    }
    setMagneticSupportInstance(support);
    const QSharedPointer<Record> target = support ? support->treeRelation() : QSharedPointer<Record>();
    if (!target || target->type != Record::Body || (support->instance() && support->instance() != model))
        releaseAdoptedSupport(); // the snap left the free support it had taken over
    if (support && target && isFinite(supportPoint)) {
        const float along = target->startPoint.distanceToPoint(supportPoint);
        QVector3D snap = target->startPoint + along * target->direction;
        if (little) {
            moveLittleEnd(end.data(), snap, model);
            return;
        }
        if (target->type == Record::Body) {
            // A body of another model's support is no place for this one: it keeps its last shape.
            if (support->instance() && support->instance() != model)
                return;
            snap.setZ(std::max(snap.z(), TevkSupportParam::Instance()->footHeight()));
            QSharedPointer<Record> body = end;
            if (end->type == Record::Foot) {
                body = firstAbove(end.data());
                takeOutDrawnPart(drawing, model, end->getSupportInstance());
            } else if (end->type == Record::BottomTouch) {
                const QSharedPointer<Record> head = firstAbove(end.data());
                const QSharedPointer<Record> joint = firstAbove(head.data());
                body = firstAbove(joint.data());
                if (!head || !joint || !body)
                    return;
                takeOutDrawnPart(drawing, model, end->getSupportInstance());
                takeOutDrawnPart(drawing, model, head->getSupportInstance());
                takeOutDrawnPart(drawing, model, joint->getSupportInstance());
            }
            if (!body || body->type != Record::Body)
                return;
            unlink(body.data(), body->getNext().data());
            body->endPoint = snap;
            refreshAxis(body.data());
            if (!support->instance())
                adoptFreeSupport(model, target);
            reshapeBody(body.data());
            return;
        }
    }
    if (little) {
        moveLittleEnd(end.data(), point, model);
        return;
    }
    switch (end->type) {
    case Record::Body:
        onAddInternalTouchPointOnModel(end.data(), point, normal);
        break;
    case Record::Foot:
        onUpdateFootPositionOnModel_dragging(end.data(), point, normal);
        break;
    case Record::BottomTouch: {
        Record* last = end.data();
        while (const QSharedPointer<Record> below = last->getNext())
            last = below.data();
        editOnUpdateIntTouchPosOnModel(last, point, normal);
        break;
    }
    case Record::TopTouch: {
        Record* top = end.data();
        while (const QSharedPointer<Record> above = firstAbove(top))
            top = above.data();
        editOnUpdateTouchPosOnModel(top, point, normal);
        break;
    }
    default:
        break;
    }
}

void TevkSupportManager::fileRestingDrawing()
{
    if (genSupModelMap.isEmpty())
        return;
    TevkModelInstance* model = genSupModelMap.firstKey();
    const spSupportInstanceList drawing = genSupModelMap.first();
    if (!drawing || drawing->isEmpty())
        return;
    withdrawDrawingSteps(); // the step below stands for the whole drawing
    if (adoptedBy == model && adoptedTarget) {
        // The free support it rests on becomes the model's together with it, in one step whose
        // undo gives that support back.
        CustomDragAttachSupportCommandInfo info;
        info.setDragingModelInstance(model);
        info.setNextSupportAttachModelInstance(nullptr);
        info.setDragingSupportTree(drawingEnd(drawing));
        info.setAttachSupportTree(adoptedTarget);
        info.setSpSupportList(drawing);
        // The step owns the adoption from here on; its redo files that support again.
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(adoptedParts))
            setFree(adoptedBy, node);
        adoptedTarget.reset();
        adoptedBy = nullptr;
        adoptedParts.clear();
        pushDrawingStep(new CustomDragAttachSupportCommand(this, info));
    } else {
        pushDrawingStep(new CustomDragSingleSupportCommand(this, genSupModelMap));
    }
}

void TevkSupportManager::onDragingEnd_GenSup_OnModel(TevkModelInstance* model)
{
    qCDebug(lcSupportDraw) << "onDragingEnd_GenSup_OnModel";
    if (!generatingSupportByMouse)
        return;
    const bool little = TevkSupportParam::Instance()->generateLittleSupport();
    if (genSupModelMap.isEmpty()) {
        if (genSupTrayList) {
            pushDrawingStep(new CustomDragDettachModelCommand(this, genSupTrayList));
        } else if (genSupSupportList && little) {
            // The stick took the model under the cursor from its moves; the start support keeps
            // its own owner, so that no support changes hands outside the history.
            pushDrawingStep(new CustomDragLittleSupportCommand(this, genSupSupportList));
        } else if (genSupSupportList) {
            if (getMagneticSupportInstance()) {
                onDragingEnd_GenSup_onSupport(nullptr, QVector3D()); // resting on a third support
                return;
            }
            if (drawingSteps.isEmpty())
                discardDrawing(genSupSupportList); // never landed: nothing would know it
        }
        endDrawing();
        return;
    }
    if (!genSupModelMap.contains(model))
        return; // over another model: the drawing stays open
    const spSupportInstanceList drawing = genSupModelMap.value(model);
    if (little) {
        pushDrawingStep(new CustomDragSingleSupportCommand(this, genSupModelMap));
    } else if (getMagneticSupportInstance()) {
        // Resting on a support in front of the model: filed with the model, or gone.
        onDragingEnd_GenSup_onSupport(nullptr, QVector3D());
        return;
    } else {
        const spSupportInstanceList filed = instanceSupportLists.value(model);
        bool unfiled = false;
        if (drawing)
            for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*drawing))
                unfiled = unfiled || !filed || !filed->contains(node);
        if (unfiled)
            discardDrawing(drawing);
    }
    endDrawing();
}
