// The support editor's share of the view's input in the support edit mode: the arrow keys turn
// the selected heads, Esc drops a drawing in progress, and in the Advanced edit mode a press on a
// support's body starts a drawing from it, a press on a little support does nothing, one on empty
// space starts a box selection, a release without a drag ends the press, and a drawn support that
// snapped onto another one stays there until the cursor clearly leaves.
#include "TevkWorldView.h"

#include "TevkOperationMode.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkWorldViewPrivate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdlib>

namespace {
// Pixels the cursor may wander on each axis from where a drawn support snapped onto another one
// before the drawing follows it again.
constexpr int kSnapHoldPixels = 9;

int supportType(TevkSupportInstance* support)
{
    const QSharedPointer<TevkSupportTreeData> record = support ? support->treeRelation() : nullptr;
    return record ? record->type : TevkSupportTreeData::Unset;
}
} // namespace

bool TevkWorldView::turnSupportHeads(int key)
{
    if (d->operationMode != TevkOperationMode::SupportEditMode)
        return false;
    TevkSupportManager* supports = d->supportManager.data();
    switch (key) {
    case Qt::Key_Left:
        supports->onHeadToLeft();
        break;
    case Qt::Key_Up:
        supports->onHeadToUp();
        break;
    case Qt::Key_Right:
        supports->onHeadToRigth();
        break;
    case Qt::Key_Down:
        supports->onHeadToDown();
        break;
    default:
        break;
    }
    return true;
}

void TevkWorldView::cancelSupportDrawing()
{
    if (d->operationMode != TevkOperationMode::SupportEditMode)
        return;
    d->supportManager->onCancelDragingGenerateSupport();
    clearSupportSnap();
}

bool TevkWorldView::isSupportEditorAdvanced() const
{
    return d->operationMode == TevkOperationMode::SupportEditMode &&
           TevkSupportParam::Instance()->editModeStyle() == TevkSupportParam::Advanced;
}

bool TevkWorldView::onSupportEditorAdvancedPressed(QMouseEvent* event)
{
    if (!isSupportEditorAdvanced())
        return false;
    // Whatever the last drawing snapped to belongs to that drawing.
    clearSupportSnap();
    TevkSupportManager* supports = d->supportManager.data();
    if (d->supportHit && d->hoveredSupport) {
        const int type = supportType(d->hoveredSupport);
        if (type == TevkSupportTreeData::Little)
            return true;
        if (type == TevkSupportTreeData::Body) {
            TevkSupportInstance* hit = nullptr;
            QVector3D point, normal;
            getLineSupportIntersection(event->pos(), hit, point, normal, false);
            if (hit == d->hoveredSupport)
                supports->onDragingStart_GenSup_fromSupport(hit, point);
            return true;
        }
        // Any other part starts an edit drag of it; the drag itself is the drag code's.
        d->editedSupport = d->hoveredSupport;
        beginSupportDrag(d->hoveredSupport);
        return true;
    }
    if (d->modelHit && d->hoveredNode) {
        d->editedSupport = nullptr;
        supports->onInternalDeselectSupport();
        startSupportDrawingOnModel();
        return true;
    }
    if (!supports->getSupportGrowVertical()) {
        supports->onDragingStart_Select_fromTray();
        supports->beginBoxSelecteSupports();
    }
    startSupportDrawingOnPlate(event);
    return true;
}

bool TevkWorldView::supportSnapHolds(const QPoint& pos) const
{
    return supportSnapStored && std::abs(pos.x() - supportSnapPosition.x()) <= kSnapHoldPixels &&
           std::abs(pos.y() - supportSnapPosition.y()) <= kSnapHoldPixels;
}

void TevkWorldView::clearSupportSnap()
{
    supportSnapStored = false;
    supportSnapPosition = QPoint();
}

bool TevkWorldView::onSupportEditorAdvancedDragging(QMouseEvent* event)
{
    if (!isSupportEditorAdvanced())
        return false;
    TevkSupportManager* supports = d->supportManager.data();
    const bool drawing = d->supportHit || d->modelHit || supports->isGeneratingSupportByMouse();
    if (!drawing || d->rubberBanding)
        return false; // the box selection
    if (dragSupportEnd(event))
        return true;
    if (supportSnapHolds(event->pos()))
        return true;
    supports->setScreenPosition(QPoint(event->pos().x(), height() - event->pos().y()));
    // The drawing moves reshape the support here and may rest its lower end on another support.
    moveSupportDrawing(event);
    if (supports->getMagneticSupportInstance()) {
        supportSnapStored = true;
        supportSnapPosition = event->pos();
    } else {
        clearSupportSnap();
    }
    return true;
}

bool TevkWorldView::onSupportEditorAdvancedReleased(QMouseEvent* event)
{
    if (!isSupportEditorAdvanced())
        return false;
    if (d->leftDragged && d->rubberBanding)
        return false; // the box selection ends as in the Normal mode
    // A drawing that did not become a support leaves the scene: a click makes and drops the parts
    // of a support, and a drawing that was dragged ends here until its end operations file it.
    releaseSupportDragAdvanced();
    endSupportDrawing(event);
    clearSupportSnap();
    if (d->leftDragged) {
        d->editedSupport = nullptr;
        d->supportManager->onInternalDeselectSupport();
    }
    return true;
}
