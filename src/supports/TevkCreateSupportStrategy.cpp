// Set-up, the shared geometric services and the building of nodes from the records. The sampling
// stages are in TevkCreateSupportStrategyPoints.cpp, the record stages in
// TevkCreateSupportStrategyTree.cpp.
#include "TevkCreateSupportStrategy.h"

#include "TevkCreateSupports.h"
#include "TevkGeometryUtils.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkSupportBase.h"
#include "TevkSupportBody.h"
#include "TevkSupportFactory.h"
#include "TevkSupportFoot.h"
#include "TevkSupportHead.h"
#include "TevkSupportInstance.h"
#include "TevkSupportJoint.h"
#include "TevkSupportParam.h"
#include "TevkTouchSupportInstance.h"

#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector4D>

#include <cmath>

using Record = TevkSupportTreeData;

// Both are shared pointers, so a caller that fetched them keeps the group and the list after the
// strategy is gone.
TevkCreateSupportStrategy::TevkCreateSupportStrategy()
    : container(QSharedPointer<TevkGroup>::create()), instanceList(spSupportInstanceList::create())
{
}

TevkCreateSupportStrategy::~TevkCreateSupportStrategy() = default;

void TevkCreateSupportStrategy::setCurrentModel(TevkModelInstance* instance)
{
    currentModel = instance;
    if (!instance)
        return;
    const TevkBoundingBoxf box = instance->computeBoundingBox(QMatrix4x4());
    // With a null instance or an invalid box the corners keep their former values.
    if (box.valid()) {
        boxMin = box.minimum();
        boxMax = box.maximum();
    }
}

float TevkCreateSupportStrategy::supportSpacing()
{
    const float spacing = TevkSupportParam::Instance()->supportPointSpace();
    // NaN < 0.5f is false, so NaN needs the finite test. A setting of 0.2 gives 0.5, infinity
    // gives 0.5, and 3 stays 3.
    if (!std::isfinite(spacing) || spacing < 0.5f)
        return 0.5f;
    return spacing;
}

void TevkCreateSupportStrategy::checkCanceled() const
{
    // Cancelling leaves by exception, so a stage can stop midway with its lists partly changed.
    // Relaxed order is enough because only the flag's own value is read.
    if (taskCanceled || (cancelFlag && cancelFlag->load(std::memory_order_relaxed)))
        throw TevkCreateSupports::WorkStatus(0);
}

void TevkCreateSupportStrategy::isConflict(QVector3D start, QVector3D end, float viewWidth, bool& conflict,
                                           TevkConflictVisitor::OBSERVATION_MODE mode)
{
    if (conflictTest) {
        conflict = conflictTest(start, end, viewWidth);
        return;
    }
    // Without a model, conflict keeps the value the caller put in.
    if (!currentModel)
        return;
    // Each test needs a fresh visitor, because a visitor's conflict flag never goes back to false.
    TevkConflictVisitor visitor;
    // With culling off, a segment that meets the model only from behind, such as one starting
    // inside it, counts as well.
    visitor.setGlCullFace(false);
    visitor.setViewPort(viewWidth);
    visitor.setProjectMode(mode);
    visitor.setEyesAndDirectionAndLength(start, (end - start).normalized(), end.distanceToPoint(start), 0.1f);
    currentModel->accept(visitor);
    ++renderCount;
    conflict = visitor.getConflict();
}

void TevkCreateSupportStrategy::getIntersection(QVector3D eye, QVector3D direction, float viewWidth, float length,
                                                bool& invalidPoint, bool& intersected, QVector3D& point,
                                                QVector3D& normal, TevkIntersectFaceVisitor::OBSERVATION_MODE mode)
{
    if (intersectTest) {
        intersectTest(eye, direction, length, invalidPoint, intersected, point, normal);
    } else if (currentModel) {
        TevkIntersectFaceVisitor visitor;
        visitor.setViewPort(viewWidth);
        visitor.setProjectMode(mode);
        visitor.setEyesAndDirectionAndLength(eye, direction, length, 0.1f);
        currentModel->accept(visitor);
        ++renderCount;
        intersected = visitor.Intersection();
        invalidPoint = visitor.getBInvalidPoint();
        normal = visitor.getIntersectFaceNormal();
        // Written only for a valid hit. After a miss, point still holds the caller's value, and
        // the height test below compares that value.
        if (!invalidPoint && intersected)
            point = visitor.getIntersectPoint();
    } else {
        intersected = false;
        invalidPoint = false;
    }
    // An invalid answer hands back the eye itself as the point and skips the height test;
    // invalidPoint stays true for the caller.
    if (invalidPoint) {
        point = eye;
        return;
    }
    if (point.z() > eye.z()) {
        // A face above the eye is not below the support.
        intersected = false;
        invalidPoint = false;
    }
}

// Tilts the downward direction by angle degrees away from the middle of the model's box and
// follows it to the plane z = 0. With the box centre at x = 0, y = 0, a point at (10, 0, 20) and
// 45 degrees, the lean is (0.707, 0, -0.707) and the landing is (30, 0, 0). If the line does not
// meet the plane, landing is left unchanged.
void TevkCreateSupportStrategy::rotateSupport(QVector3D point, QVector3D& landing, float angle)
{
    const QVector3D centre = (boxMin + boxMax) * 0.5f;
    // For a point straight above or below the centre this is the zero vector; the rotation axis is
    // then zero too, the turn becomes the identity and the line goes straight down.
    const QVector3D away = QVector3D(point.x() - centre.x(), point.y() - centre.y(), 0).normalized();
    const QVector3D down(0, 0, -1);
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(QVector3D::crossProduct(down, away), angle);
    QMatrix4x4 rotation;
    rotation.rotate(turn);
    const QVector3D lean = rotation.map(down);
    QVector3D met;
    if (TevkGeometryUtils::getPlaneLineIntersection(QVector4D(0, 0, 1, 0), point, point + 1000.0f * lean, met))
        landing = met;
}

// Picks the record where the removal starts, then queues it with everything above it. A record
// below that carries only this one would be left without a load, so it becomes the start; this
// goes one step down, not further. If it carries two, this one is unlinked and the other branch
// stays. The caller's pointer is moved to the chosen start.
void TevkCreateSupportStrategy::removeInvalidSupport(QSharedPointer<TevkSupportTreeData>& record)
{
    QSharedPointer<Record> current = record;
    if (const QSharedPointer<Record> below = current->getNext()) {
        if (below->previous.size() == 1) {
            current = below;
        } else if (below->previous.size() == 2) {
            const int at = below->previous.indexOf(current);
            if (at >= 0)
                below->previous.removeAt(at);
        }
    }
    record = current;
    removeInvalidSupport(treeDataList, record);
}

void TevkCreateSupportStrategy::removeInvalidSupport(QList<QSharedPointer<TevkSupportTreeData>>& list,
                                                     QSharedPointer<TevkSupportTreeData>& record)
{
    // Iterative with an explicit stack, so that a deep chain cannot exhaust the worker's stack; the
    // order of the queue is that of the recursive description: each record above, then what is
    // above it, then the record itself.
    struct Frame
    {
        QSharedPointer<Record> record;
        int next = 0;
    };
    QVector<Frame> stack{{record, 0}};
    while (!stack.isEmpty()) {
        // This reference is dead once the stack grows, since append may move the frames. That is
        // why the record above is copied out first and the loop continues right after the append.
        Frame& top = stack.last();
        if (top.next < top.record->previous.size()) {
            QSharedPointer<Record> above = top.record->previous.at(top.next++);
            // A record above is queued here and again when its own frame is popped: with A above B
            // the queue becomes A, A, B. purgeInvalid copes with the repeats.
            invalidTreeDataList.append(above);
            stack.append({above, 0});
            continue;
        }
        invalidTreeDataList.append(top.record);
        stack.removeLast();
    }
    Q_UNUSED(list);
}

// The removal functions only fill the queue; records leave treeDataList here, so a loop over that
// list can mark records without changing it underfoot.
void TevkCreateSupportStrategy::purgeInvalid()
{
    for (const QSharedPointer<Record>& record : qAsConst(invalidTreeDataList)) {
        // The comparison is by pointer. A repeated entry whose record is already gone gives -1 and
        // is passed over.
        const int at = treeDataList.indexOf(record);
        if (at >= 0)
            treeDataList.removeAt(at);
    }
    invalidTreeDataList.clear();
}

void TevkCreateSupportStrategy::GenerateSupportsFromTreeData(TevkSupportFactory* factory, bool fresh)
{
    if (!factory)
        return;
    // Records between two progress reports.
    constexpr int kRecordsPerReport = 1024;
    // Decided once, before any node is built, because registerNode goes by this flag for the whole
    // run.
    deferAdding = container->getNumChildren() == 0;
    addedAtFront.clear();
    addedAtBack.clear();
    const int total = treeDataList.size();
    int done = 0;
    for (const QSharedPointer<Record>& record : qAsConst(treeDataList)) {
        strategyGenerateSupport(record, factory);
        // While additions are deferred, a cancel thrown here skips them: the container gets none
        // of the nodes, though instanceList already holds those built so far.
        checkCanceled();
        // With 5000 records there are four reports, the last at 4096 / 5000, about 0.82. The value
        // 1 is reported only when the total is a multiple of 1024.
        if (buildProgress && ++done % kRecordsPerReport == 0)
            buildProgress(float(done) / float(total));
    }
    // Comes after the loop because it gathers the feet of all records, and before the deferred
    // additions so that the base node is among them, as the last child.
    generateSupportBase(factory, fresh);
    if (deferAdding) {
        // Read backwards, since putting nodes at the front one by one reverses them: touch points
        // T1, T2 and bodies B1, B2 end up as T2, T1, B1, B2.
        for (auto it = addedAtFront.crbegin(); it != addedAtFront.crend(); ++it)
            container->addChild(*it);
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(addedAtBack))
            container->addChild(node);
    }
    deferAdding = false;
    addedAtFront.clear();
    addedAtBack.clear();
}

// Enters a node in the container and in instanceList and ties node and record to each other. A
// null node from the factory changes nothing, so its record stays without a node.
void TevkCreateSupportStrategy::registerNode(const QSharedPointer<TevkSupportInstance>& node,
                                             const QSharedPointer<TevkSupportTreeData>& record, bool atFront)
{
    if (!node)
        return;
    if (deferAdding)
        (atFront ? addedAtFront : addedAtBack).append(node);
    else if (atFront)
        container->addChildAtFront(node);
    else
        container->addChild(node);
    record->supportInstance = node;
    node->setInstance(currentModel);
    node->setTreeRelation(record);
    // Taken before the append, so the index equals the node's place in instanceList, starting at
    // 0. The place in the container differs, as touch points go to the front there.
    node->setIndex(instanceList->size());
    instanceList->append(node);
}

void TevkCreateSupportStrategy::strategyGenerateSupport(QSharedPointer<TevkSupportTreeData> r,
                                                        TevkSupportFactory* factory)
{
    if (!r)
        return;
    // Set for every record that gets here, even one whose type makes no node.
    r->visited = true;
    const auto shape = TevkSupportParam::SupportShape(r->shape);
    switch (r->type) {
    case Record::TopTouch:
    case Record::BottomTouch:
        registerNode(factory->createSupportTouchPointInstance(r->startPoint, r->upRadius), r, true);
        break;
    case Record::TopHead:
    case Record::BottomHead:
        registerNode(factory->createSupportHeadInstance(r->startPoint, r->endPoint, r->upRadius, r->downRadius), r,
                     false);
        break;
    case Record::TopJoint:
    case Record::BottomJoint:
        registerNode(factory->createSupportJointInstance(r->startPoint, r->upRadius), r, false);
        break;
    case Record::Body:
        registerNode(factory->createSupportBodyInstance(shape, r->startPoint, r->endPoint, r->upRadius), r, false);
        break;
    case Record::Foot:
        registerNode(factory->createSupportFootInstance(shape, r->startPoint, r->endPoint, r->upRadius), r, false);
        break;
    case Record::Connection:
        registerNode(
            factory->createSupportConnectionInstance(shape, r->startPoint, r->endPoint, r->upRadius, r->downRadius), r,
            false);
        break;
    case Record::Little: {
        // Its two touch points get records of their own, linked above and below the body.
        const float quarter = r->upRadius * 0.25f;
        // The end records are not added to treeDataList, which the caller is iterating over at
        // this moment. All three nodes go to the back, so they stay together as top, body, bottom.
        const auto ends = linkLittleEnds(r);
        const QSharedPointer<Record>& top = ends.first;
        const QSharedPointer<Record>& bottom = ends.second;
        registerNode(factory->createSupportTouchPointInstance(r->startPoint, quarter), top, false);
        registerNode(factory->createSupportBodyInstance(shape, r->startPoint, r->endPoint, quarter), r, false);
        registerNode(factory->createSupportTouchPointInstance(r->endPoint, quarter), bottom, false);
        break;
    }
    default: // Unset and Base records make no node
        break;
    }
}

// Call it once for a Little record: it replaces what was linked below, and a second call would
// append another touch point above.
QPair<QSharedPointer<TevkSupportTreeData>, QSharedPointer<TevkSupportTreeData>>
TevkCreateSupportStrategy::linkLittleEnds(const QSharedPointer<TevkSupportTreeData>& little)
{
    auto top = QSharedPointer<Record>::create();
    top->type = Record::TopTouch;
    top->startPoint = top->endPoint = little->startPoint;
    top->upRadius = top->downRadius = little->downRadius;
    auto bottom = QSharedPointer<Record>::create();
    bottom->type = Record::BottomTouch;
    bottom->startPoint = bottom->endPoint = little->endPoint;
    bottom->upRadius = bottom->downRadius = little->downRadius;
    top->next = little;
    little->previous.append(top);
    little->next = bottom;
    bottom->previous.append(little);
    return {top, bottom};
}

// Joins all feet into one base node. A fresh run takes style, radius and thickness from the
// settings; a rebuild takes them from the first stored Base record and makes no base if there is
// none. Needs the complete record list.
void TevkCreateSupportStrategy::generateSupportBase(TevkSupportFactory* factory, bool fresh)
{
    const TevkSupportParam* param = TevkSupportParam::Instance();
    int style;
    float radius;
    float thickness;
    if (fresh) {
        style = param->baseStyle();
        radius = param->supportBodyRadius();
        thickness = float(double(param->footHeight()) + 0.001);
    } else {
        QSharedPointer<Record> stored;
        for (const QSharedPointer<Record>& r : qAsConst(treeDataList)) {
            if (r && r->type == Record::Base) {
                stored = r;
                break;
            }
        }
        if (!stored)
            return;
        style = stored->baseStyle;
        radius = stored->upRadius;
        thickness = stored->length;
    }
    // In this style no common base is made; the feet are only marked with it.
    if (style == TevkSupportParam::Point) {
        for (const QSharedPointer<Record>& r : qAsConst(treeDataList))
            if (r && r->type == Record::Foot)
                r->baseStyle = TevkSupportParam::Point;
        return;
    }
    QVector<QVector3D> points;
    for (const QSharedPointer<Record>& r : qAsConst(treeDataList)) {
        if (!r || r->type != Record::Foot)
            continue;
        r->baseStyle = style;
        // When called from GenerateSupportsFromTreeData, the foot nodes exist already, so this
        // changes the record and not the shape its node was made with.
        r->shape = 0;
        points.append(r->endPoint);
    }
    if (points.isEmpty())
        return;
    // Without a model the base is placed relative to the origin.
    const QVector3D position = currentModel ? currentModel->getPosition() : QVector3D();
    const QSharedPointer<TevkSupportBase> node =
        factory->createSupportBaseInstance(points, position, TevkSupportParam::BaseStyle(style), thickness, radius);
    if (!node)
        return;
    // Radius and thickness go into upRadius and length, the same fields the rebuild branch above
    // reads, so the two must change together. The record is not put into treeDataList; it is
    // handed on through the node.
    auto record = QSharedPointer<Record>::create();
    record->type = Record::Base;
    record->baseStyle = style;
    record->basePoints = points;
    record->upRadius = radius;
    record->length = thickness;
    registerNode(node, record, false);
}
