// The support manager keeps each model's supports with it when it is moved, turned or mirrored;
// rafts are carried as rigid bodies during a dragged turn and rebuilt once at its end.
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
