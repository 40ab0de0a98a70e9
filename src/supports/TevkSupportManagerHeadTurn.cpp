// The arrow keys of the support editor: every selected top head turns a few degrees about its touch
// point on the model. Kept apart from the drags and drawings in TevkSupportManagerEditor.cpp.
#include "TevkModelInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"

#include <QMatrix4x4>
#include <QQuaternion>
#include <QSet>
#include <cmath>

namespace {

using Record = TevkSupportTreeData;

constexpr float kTurnStepDegrees = 5.0f;
// Below this on both x and y a head counts as vertical: it has no lean that Up or Down could
// reduce or increase, so they lean it along y instead.
constexpr float kVerticalTolerance = 1e-6f;

} // namespace

void TevkSupportManager::getRotateAxis(Direction d, QVector3D& axis, QVector3D v)
{
    const bool vertical = std::fabs(v.x()) < kVerticalTolerance && std::fabs(v.y()) < kVerticalTolerance;
    const float x = v.x(), y = v.y();
    // The head turns from v towards w, in their common plane.
    QVector3D w;
    switch (d) {
    case Up:
        w = vertical ? QVector3D(0, 1, 0) : QVector3D(0, 0, 1);
        break;
    case Down:
        w = vertical ? QVector3D(0, -1, 0) : QVector3D(0, 0, -1);
        break;
    case Left:
    case Right: {
        // Seen from above, Left moves the lean to the neighbouring axis clockwise, Right
        // counterclockwise; both lean the head further from the vertical.
        const bool left = d == Left;
        if (x > 0 && y > 0)
            w = left ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0);
        else if (x > 0 && y < 0)
            w = left ? QVector3D(0, -1, 0) : QVector3D(1, 0, 0);
        else if (x < 0 && y < 0)
            w = left ? QVector3D(-1, 0, 0) : QVector3D(0, -1, 0);
        else if (x < 0 && y > 0)
            w = left ? QVector3D(0, 1, 0) : QVector3D(-1, 0, 0);
        else if (x == 0 && y > 0)
            w = left ? QVector3D(1, 0, 0) : QVector3D(-1, 0, 0);
        else if (x == 0 && y < 0)
            w = left ? QVector3D(-1, 0, 0) : QVector3D(1, 0, 0);
        else if (x > 0 && y == 0)
            w = left ? QVector3D(0, -1, 0) : QVector3D(0, 1, 0);
        else if (x < 0 && y == 0)
            w = left ? QVector3D(0, 1, 0) : QVector3D(0, -1, 0);
        else
            w = left ? QVector3D(1, 0, 0) : QVector3D(-1, 0, 0);
        break;
    }
    default:
        return;
    }
    axis = QVector3D::crossProduct(v, w);
}

void TevkSupportManager::onHeadToUp()
{
    turnSelectedHeads(Up);
}

void TevkSupportManager::onHeadToDown()
{
    turnSelectedHeads(Down);
}

void TevkSupportManager::onHeadToLeft()
{
    turnSelectedHeads(Left);
}

void TevkSupportManager::onHeadToRigth()
{
    turnSelectedHeads(Right);
}

void TevkSupportManager::turnSelectedHeads(Direction d)
{
    if (!TevkSupportParam::Instance()->showAllSupport())
        return;
    // A head listed twice (by two models' lists or twice in one) still turns once per press.
    QVector<QSharedPointer<Record>> heads;
    QSet<Record*> seen;
    for (auto it = selectedSupports.cbegin(); it != selectedSupports.cend(); ++it) {
        if (!it.value())
            continue;
        for (const QSharedPointer<TevkSupportInstance>& node : qAsConst(*it.value())) {
            const QSharedPointer<Record> record = node ? node->treeRelation() : QSharedPointer<Record>();
            if (record && record->type == Record::TopHead && !seen.contains(record.data())) {
                seen.insert(record.data());
                heads.append(record);
            }
        }
    }
    for (const QSharedPointer<Record>& head : qAsConst(heads)) {
        QVector3D axis;
        getRotateAxis(d, axis, head->direction);
        const QQuaternion q = QQuaternion::fromAxisAndAngle(axis, kTurnStepDegrees);
        QMatrix4x4 turn;
        turn.translate(head->startPoint);
        turn.rotate(q);
        turn.translate(-head->startPoint);
        head->endPoint = turn.map(head->endPoint);
        head->direction = (head->startPoint - head->endPoint).normalized();
        const QSharedPointer<TevkSupportInstance> headNode = head->getSupportInstance();
        updateHeadLength(head->length, headNode.data());
        // The body's upper end moved, so braces fixed to its old line would hang in the air or cut
        // through it; they go, as they do when a support is dragged.
        const QSharedPointer<Record> joint = head->getNext();
        if (joint) {
            onRemoveBodySupportConntions(joint);
            if (const QSharedPointer<Record> body = joint->getNext())
                onRemoveBodySupportConntions(body);
        }
    }
    if (!heads.isEmpty())
        announceSupportChange(); // repaints too
    else
        requestDraw();
}

void TevkSupportManager::onRemoveBodySupportConntions(QSharedPointer<TevkSupportTreeData> record)
{
    if (!record || record->connections.isEmpty())
        return;
    const QVector<QSharedPointer<Record>> braces = record->connections;
    for (const QSharedPointer<Record>& brace : braces) {
        const QSharedPointer<TevkSupportInstance> node = brace ? brace->getSupportInstance() : nullptr;
        if (!node)
            continue;
        TevkModelInstance* model = node->instance();
        removeFromScene(model, node);
        // A selected brace would otherwise be kept alive, and acted on, by the selection.
        if (const spSupportInstanceList selected = selectedSupports.value(model))
            selected->removeAll(node);
    }
    for (const QSharedPointer<Record>& brace : braces) {
        if (!brace)
            continue;
        const QVector<Record*> ends = brace->connectedParts;
        for (Record* end : ends)
            if (end && end != record.data())
                end->connections.removeAll(brace);
        record->connections.removeAll(brace);
        brace->connectedParts.clear();
    }
}
