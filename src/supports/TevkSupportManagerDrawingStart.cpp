// The support editor's state around a drawing by hand: a drawing started on another support's
// body, a press that starts a box selection instead, a press released without a drag, Esc, and
// the support the drawn lower end rests on. The moves and the releases that turn a drawing into a
// support live beside the drags in TevkSupportManagerEditor.cpp.
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"

namespace {

using Record = TevkSupportTreeData;

// The stub a drawing starts with; the first move reshapes it. Not a unit vector on purpose: the
// stub leans a little so that its end never coincides with its start seen from above.
const QVector3D kStubDirection(0.1f, 0.1f, 1.0f);
constexpr float kStubLength = 0.5f; // mm

} // namespace

TevkSupportInstance* TevkSupportManager::getMagneticSupportInstance() const
{
    const QSharedPointer<TevkSupportInstance> node = magneticSupportInstance.toStrongRef();
    if (!node)
        return nullptr;
    // Alive but no longer part of the scene (its deletion sits on the undo stack): no target.
    return isInScene(node->instance(), node) ? node.data() : nullptr;
}

void TevkSupportManager::setMagneticSupportInstance(TevkSupportInstance* node)
{
    magneticSupportInstance.clear();
    const QSharedPointer<Record> record = node ? node->treeRelation() : QSharedPointer<Record>();
    if (!record)
        return;
    const QSharedPointer<TevkSupportInstance> shared = record->getSupportInstance();
    if (shared.data() == node)
        magneticSupportInstance = shared;
}

void TevkSupportManager::onDragingStart_GenSup_fromSupport(TevkSupportInstance* support, QVector3D hitPoint)
{
    if (!support)
        return;
    // Whatever the last drawing rested on belongs to that drawing.
    magneticSupportInstance.clear();
    TevkModelInstance* model = support->instance();
    instanceSupportMap.remove(model);
    const TevkSupportParam* param = TevkSupportParam::Instance();
    const float radius = param->supportBodyRadius();
    const QSharedPointer<Record> pressed = support->treeRelation();
    if (!pressed)
        return;
    startSupportTree = pressed;
    // The point of the pressed part's axis as far from its start as the hit point.
    const float along = pressed->startPoint.distanceToPoint(hitPoint);
    const QVector3D onAxis = pressed->startPoint + along * pressed->direction;

    auto stub = QSharedPointer<Record>::create();
    stub->type = Record::Body;
    stub->direction = kStubDirection;
    stub->length = kStubLength;
    stub->upRadius = radius;
    stub->downRadius = radius;
    stub->startPoint = pressed->getSupportInstance().data() == support ? onAxis : pressed->startPoint;
    if (param->generateLittleSupport()) {
        stub->type = Record::Little;
        stub->startPoint = onAxis;
    }
    stub->endPoint = stub->startPoint + stub->length * stub->direction;
    stub->shape = param->supportShape();

    spTevkGroup scratch = spTevkGroup::create();
    RecordVector records{stub};
    dropDrawing();
    genSupSupportList = generateSupportInstance(scratch, records);
    for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*genSupSupportList)) {
        node->setInstance(model);
        if (supportContainerNode)
            supportContainerNode->addChild(node);
    }
    resetSelectedAttribute(genSupSupportList);
    generatingSupportByMouse = !genSupSupportList->isEmpty();
}

void TevkSupportManager::onDragingStart_Select_fromTray()
{
    generatingSupportByMouse = false;
}

void TevkSupportManager::dropDrawing()
{
    auto drop = [this](const spSupportInstanceList& list) {
        if (!list || !supportContainerNode)
            return;
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*list))
            if (!detachedSupports->contains(node)) // a free support a step filed stays
                supportContainerNode->removeChild(node);
    };
    // One holder holds the drawing; all three are emptied so that no stray part outlives it. Parts
    // that a step already filed with a model are no children of the container and stay.
    for (const spSupportInstanceList& list : qAsConst(genSupModelMap))
        drop(list);
    drop(genSupTrayList);
    drop(genSupSupportList);
    genSupModelMap.clear();
    genSupTrayList.reset();
    genSupSupportList.reset();
}

void TevkSupportManager::onEndNoDragMouse()
{
    releaseAdoptedSupport(); // a support taken over by a snap that no step recorded is given back
    drawingSteps.clear();
    dropDrawing();
    magneticSupportInstance.clear();
}

void TevkSupportManager::onCancelDragingGenerateSupport()
{
    generatingSupportByMouse = false;
    releaseAdoptedSupport();
    drawingSteps.clear();
    dropDrawing();
    magneticSupportInstance.clear();
}
