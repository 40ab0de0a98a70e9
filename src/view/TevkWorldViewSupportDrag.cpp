// The view's share of dragging an existing support in the support edit mode: the press grabs the
// pressed end, each move carries it over the model under the cursor or, for a lower end, over the
// plate, and the release hands the last accepted place to the support manager, which makes the
// gesture one undo step.
#include "TevkWorldView.h"

#include "TevkModelInstance.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportTreeData.h"
#include "TevkWorldViewPrivate.h"

#include <QMouseEvent>
#include <QtMath>

namespace {
using Record = TevkSupportTreeData;

constexpr float kOnPlate = 1e-5f; // mm: a cursor point this near z = 0 lies on the plate

int typeOf(TevkSupportInstance* part)
{
    const QSharedPointer<Record> record = part ? part->treeRelation() : QSharedPointer<Record>();
    return record ? record->type : Record::Unset;
}

bool isLowerEnd(int type)
{
    return type == Record::Foot || type == Record::BottomJoint || type == Record::BottomHead ||
           type == Record::BottomTouch;
}
} // namespace

void TevkWorldView::beginSupportDrag(TevkSupportInstance* part)
{
    supportDragPoint = QVector3D();
    supportDragNormal = QVector3D();
    supportDragOverModel = false;
    const int type = typeOf(part);
    // A foot that never reaches the plate during the drag stays where it stands.
    const QSharedPointer<Record> record = part ? part->treeRelation() : QSharedPointer<Record>();
    supportDragPlatePoint = record && type == Record::Foot ? record->endPoint : QVector3D();
    if (type == Record::Body || type == Record::Little)
        return;
    d->supportManager->onBeginSelectedSupportInEditMode(part);
}

bool TevkWorldView::dragSupportEnd(QMouseEvent* event)
{
    if (!d->supportHit || !d->editedSupport || d->editedSupport != d->hoveredSupport)
        return false;
    const int type = typeOf(d->editedSupport);
    if (type == Record::Body || type == Record::Connection)
        return false;
    TevkSupportManager* supports = d->supportManager.data();
    TevkModelInstance* model = nullptr;
    QVector3D point, normal;
    supportDragOverModel = getLineModelIntersection(event->pos(), model, point, normal) && model;
    if (supportDragOverModel) {
        if (supports->modifySelectedSupports_DraggingOnModel(model, point, normal)) {
            supports->removeConnection();
            supportDragPoint = point;
            supportDragNormal = normal;
        }
        return true;
    }
    if (!isLowerEnd(type))
        return true;
    const QVector3D onPlane = computeLineAndPlaneIntersectionSupport(event);
    const bool onPlate = qAbs(onPlane.z()) <= kOnPlate;
    supports->modifySelectedFootSupports_DraggingOnTray(onPlane, onPlate);
    supports->removeConnection();
    if (onPlate)
        supportDragPlatePoint = onPlane;
    supportDragPoint = onPlane;
    supportDragNormal = QVector3D(0, 0, 1);
    return true;
}

void TevkWorldView::releaseSupportDragNormal()
{
    if (supportDragNormal.isNull())
        return; // no accepted move since the press
    if (d->editedSupport != d->hoveredSupport) {
        supportDragNormal = QVector3D();
        return;
    }
    const int type = typeOf(d->editedSupport);
    if (type == Record::Body || type == Record::Connection)
        return;
    d->supportManager->endEditSupport(supportDragPoint, supportDragNormal, supportDragOverModel, supportDragPlatePoint);
    supportDragNormal = QVector3D();
}

void TevkWorldView::releaseSupportDragAdvanced()
{
    if (!d->supportHit || !d->leftDragged || !d->editedSupport || d->supportManager->isGeneratingSupportByMouse())
        return;
    d->supportManager->onEndSelectedSupportCustormerMode(supportDragPoint, supportDragNormal, supportDragOverModel,
                                                         supportDragPlatePoint);
    supportDragNormal = QVector3D();
}
