// Drawing supports by hand in the Advanced edit mode: the presses on a model and, with Alt held,
// on the plate, the moves that pass the support part in front of the cursor's hit to the editor,
// and the release that ends the drawing over a model, on the support it rests on, or elsewhere.
#include "TevkWorldView.h"

#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkWorldViewPrivate.h"

#include <QMouseEvent>
#include <QtGlobal>

namespace {
constexpr float kPressOnPlate = 0.0001f; // mm above the plate a press may project and still stand there
constexpr float kOnPlate = 0.00001f;     // mm a moving cursor's ray may miss the plate plane by
} // namespace

void TevkWorldView::startSupportDrawingOnModel()
{
    d->supportManager->onDragingStart_GenSup_fromModel(d->hoveredNode, d->hoverPoint, d->hoverNormal);
}

void TevkWorldView::startSupportDrawingOnPlate(QMouseEvent* event)
{
    if (!d->supportManager->getSupportGrowVertical())
        return; // without Alt the press is a box selection
    const QVector3D p = computeLineAndPlaneIntersectionSupport(event);
    if (p.z() > kPressOnPlate || qAbs(p.x()) > d->buildArea.x() / 2 || qAbs(p.y()) > d->buildArea.y() / 2)
        return;
    supportDrawPlatePoint = p;
    d->supportManager->onDragingStart_GenSup_fromTray(p, nullptr);
}

void TevkWorldView::moveSupportDrawing(QMouseEvent* event)
{
    TevkSupportManager* supports = d->supportManager.data();
    // A pressed part other than a body is an edit drag, not a drawing.
    if (d->editedSupport || !supports->isGeneratingSupportByMouse())
        return;
    const QPoint pos = event->pos();
    makeCurrent();
    TevkModelInstance* model = nullptr;
    QVector3D point, normal;
    const bool overModel = getLineModelIntersection(pos, model, point, normal) && model;
    TevkSupportInstance* support = nullptr;
    QVector3D supportPoint, supportNormal;
    const bool overSupport = getLineSupportIntersection(pos, support, supportPoint, supportNormal, false) && support;
    if (overModel) {
        const bool inFront = overSupport && !isModelHitNearer(point, supportPoint);
        supports->onDraging_GenSup_OnModel(model, point, normal, inFront ? support : nullptr,
                                           inFront ? supportPoint : QVector3D());
        return;
    }
    const QVector3D plate = computeLineAndPlaneIntersectionSupport(event);
    const bool onPlate = qAbs(plate.z()) <= kOnPlate;
    if (onPlate)
        supportDrawPlatePoint = plate;
    const bool inFront = overSupport && !isModelHitNearer(plate, supportPoint);
    supports->onDraging_GenSup_OnTray(plate, onPlate, inFront ? support : nullptr,
                                      inFront ? supportPoint : QVector3D());
}

void TevkWorldView::endSupportDrawing(QMouseEvent* event)
{
    TevkSupportManager* supports = d->supportManager.data();
    if (!d->leftDragged || !supports->isGeneratingSupportByMouse() || d->editedSupport) {
        supports->onEndNoDragMouse();
        return;
    }
    const QPoint pos = event->pos();
    makeCurrent();
    TevkModelInstance* model = nullptr;
    QVector3D point, normal;
    const bool overModel = getLineModelIntersection(pos, model, point, normal) && model;
    TevkSupportInstance* support = nullptr;
    QVector3D supportPoint, supportNormal;
    const bool overSupport = getLineSupportIntersection(pos, support, supportPoint, supportNormal, false) && support;
    if (overModel) {
        supports->onDragingEnd_GenSup_OnModel(model);
    } else if (overSupport && supports->getMagneticSupportInstance()) {
        supports->onDragingEnd_GenSup_onSupport(support, supportPoint);
    } else {
        const QVector3D plate = computeLineAndPlaneIntersectionSupport(event);
        supports->onDragingEnd_GenSup_OnTray(supportDrawPlatePoint, qAbs(plate.z()) <= kOnPlate);
    }
    // Whatever the release left open (over another model) is not shown past the gesture.
    supports->onEndNoDragMouse();
}
