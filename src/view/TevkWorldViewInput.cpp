// Mouse, wheel and key input of the 3D view, the gestures of the operation modes and selection by
// click and rubber band: raw events become camera moves, hover feedback and the begin, step and
// end calls of the two managers.
#include "TevkWorldView.h"

#include "BlendFunc.h"
#include "TevkAdvanceSettingModel.h"
#include "TevkBillBoard.h"
#include "TevkBox.h"
#include "TevkColorSetting.h"
#include "TevkCylinderProjector.h"
#include "TevkDragRect.h"
#include "TevkHemispheroidIndicator.h"
#include "TevkMessageCollection.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkNormalIndicator.h"
#include "TevkOperationMode.h"
#include "TevkPickPass.h"
#include "TevkPickSupportsVistor.h"
#include "TevkPickedRenderSceneVistor.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkProgram.h"
#include "TevkSegmentsShowNode.h"
#include "TevkSliceSettingManager.h"
#include "TevkSpherePlaneProjector.h"
#include "TevkStateSet.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportTreeData.h"
#include "TevkTrackBall.h"
#include "TevkViewSetting.h"
#include "TevkWorldViewPrivate.h"
#include "TevkWorldViewTransfrom.h"
#include "TrackBallUpdater.h"
#include "Uniform.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QWheelEvent>
#include <QtMath>

using namespace TevkOperationMode;

namespace {
// The handle that a left press has grabbed. pushBillboard sets it, the drag handlers branch on it,
// and releaseManipulator puts it back to NoBillboard when the gesture ends.
enum PushedBillboard
{
    MoveBillboard = 0,
    ScaleBillboard = 1,
    NoBillboard = 2
};
// Turn of the camera for one pixel of a right drag: 100 pixels give 30 degrees.
constexpr float kDegreesPerPixel = 0.3f;
constexpr float kScalePixels = 70.0f; // a horizontal drag this long doubles the size
// A leftward step of 70 px or more in one event would scale by zero or mirror: it scales down
// this much instead.
constexpr float kSmallestScaleStep = 0.1f;

// The modes that show the trackball, the two handles and the bounding box. handleLBtnPressed uses
// the same test to decide whether a press may grab them, so what is visible and what can be
// grabbed stay in step.
bool isManipulatorMode(int mode)
{
    return mode == MoveMode || mode == RotateMode || mode == ScaleMode;
}

// A null support and one without a tree record both count as Unset, so callers can compare the
// result without a null check of their own.
int supportType(TevkSupportInstance* support)
{
    const QSharedPointer<TevkSupportTreeData> record = support ? support->treeRelation() : nullptr;
    return record ? record->type : TevkSupportTreeData::Unset;
}

bool isTouchPoint(TevkSupportInstance* support)
{
    const int type = supportType(support);
    return type == TevkSupportTreeData::TopTouch || type == TevkSupportTreeData::BottomTouch;
}

// Alpha is dropped, and the channels become floats from 0 to 1: a colour of 255, 128, 0 gives
// about 1, 0.5, 0.
QVector3D rgbOf(const QColor& colour)
{
    return QVector3D(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
}

// The projector onto the trackball ring pressed, around the selection's cylinder.
void aimAtPushedRing(TevkCylinderProjector& projector, const TevkWorldViewPrivate& view, const QMatrix4x4& mvpw)
{
    // The projector is rebuilt for the press and for each drag step. The matrix comes from the
    // caller, while the cylinder comes from values kept in the view, so the start point and the
    // dragged point lie on the same cylinder.
    projector.setMVPWMatrix(mvpw);
    TevkCylinder cylinder;
    cylinder.center = view.trackBallCylinderCenter;
    cylinder.radius = view.trackBallCylinderRadius;
    cylinder.height = view.trackBallCylinderHeight;
    projector.setCylinder(cylinder);
    projector.setCylinderAxis(TevkCylinderAxis::CylinderAxis(view.pushedAxis));
}

// The projector onto the sphere around the selection that a free rotation drags on.
void aimAtSelectionSphere(TevkSpherePlaneProjector& projector, const TevkWorldViewPrivate& view, const QMatrix4x4& mvpw)
{
    projector.setMVPWMatrix(mvpw);
    TevkSphere sphere;
    sphere.center = view.trackBallSphereCenter;
    sphere.radius = view.trackBallSphereRadius;
    projector.setSphere(sphere);
}

// A pass over the whole scene with the picking program and the camera matrices of this moment.
// Both box selections draw through it, so they see the scene from the same camera.
TevkPickPass pickedPass(TevkWorldViewPrivate& view)
{
    return TevkPickPass(view.pickedProgram.data(), *view.sceneRoot, view.projectionMatrix, view.modelViewMatrix);
}

// The rubber band in framebuffer pixels (y up); a band without width or height reads one column
// or row.
QRect bandRect(const TevkWorldViewPrivate& view)
{
    const int w = view.bandRight == view.bandLeft ? 1 : view.bandRight - view.bandLeft;
    const int h = view.bandTop == view.bandBottom ? 1 : view.bandTop - view.bandBottom;
    return QRect(view.bandLeft, view.bandBottom, w, h);
}
} // namespace

// Sets up the parts of the interaction that need no GL calls here: the band node, the two handles,
// the selection listener and the signals. The GL state of the band follows in initInteractionGL,
// which uses the dragRect created here.
void TevkWorldView::initInteraction()
{
    // The rubber band hangs beside the camera: it stays fixed to the screen.
    d->dragRect = QSharedPointer<TevkDragRect>::create();
    d->sceneRoot->addChild(d->dragRect);

    d->translateIndicator->setImage(QImage(QStringLiteral(":/image/move_indicator.png")));
    d->translateIndicator->setHoveredImage(QImage(QStringLiteral(":/image/move_indicator_hovered.png")));
    d->translateIndicator->setRadius(6.0f);
    d->translateIndicator->setDefaultState();
    d->scaleIndicator->setImage(QImage(QStringLiteral(":/image/scale_indicator.png")));
    d->scaleIndicator->setHoveredImage(QImage(QStringLiteral(":/image/scale_indicator_hovered.png")));
    d->scaleIndicator->setRadius(5.5f);
    d->scaleIndicator->setDefaultState();

    // The updater and the instance manager receive plain pointers. The owning shared pointers stay
    // in d, so the trackball, its holder, the handles and the updater have to live as long as
    // these objects may use them.
    d->trackBallUpdater = QSharedPointer<TrackBallUpdater>::create(d->trackBall.data(), d->trackBallHolder.data());
    d->trackBallUpdater->setTranslateIndicator(d->translateIndicator.data());
    d->trackBallUpdater->setScaleIndicator(d->scaleIndicator.data());
    d->instanceManager->setOnSelectedListener(d->trackBallUpdater.data());

    // The setting is read once for the start value, and the connection then follows later changes.
    // This global visibility is separate from setVisible, which setManipulatorsVisible switches
    // with the mode and the gesture.
    if (TevkAdvanceSettingModel* advanced = TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel()) {
        d->translateIndicator->setGloabalVisible(advanced->getTrackBallVisible());
        d->scaleIndicator->setGloabalVisible(advanced->getTrackBallVisible());
        // The trackball follows through the view's own slot; the handles go with it.
        connect(advanced, &TevkAdvanceSettingModel::trackballVisbleChanged, this, [this](bool visible) {
            d->translateIndicator->setGloabalVisible(visible);
            d->scaleIndicator->setGloabalVisible(visible);
            update();
        });
    }

    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    connect(collection, &TevkMessageCollection::collectInfo, this, &TevkWorldView::onCollectInfo);
    connect(collection, &TevkMessageCollection::collectOverview, this, &TevkWorldView::onCollectOverview);
    // This connection is made by name and resolved at run time: renaming the signal or the slot,
    // or changing the QString argument, still compiles but no longer connects.
    connect(d->supportManager.data(), SIGNAL(sig_supportEditModeChanged(QString)), this,
            SLOT(onSupportEditModeChanged(QString)));
}

// Runs after the picking program exists, because the band is drawn with that same program. It
// takes its one flat colour from the uniform named color.
void TevkWorldView::initInteractionGL()
{
    // initDragRectStateSet: translucent light blue over the scene.
    QSharedPointer<TevkStateSet> stateSet = d->dragRect->getOrCreateStateSet();
    stateSet->setMode(GL_BLEND, TevkStateSet::ON);
    auto blend = QSharedPointer<BlendFunc>::create();
    // The usual alpha mix. With the alpha of 0.5 set below, the band over white comes out as 0.6,
    // 0.855, 0.95: half its own colour and half of what lies behind it.
    blend->setFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    stateSet->setAttribute(blend, TevkStateSet::OFF);
    auto program = QSharedPointer<TevkProgram>::create();
    program->setShaderProgram(d->pickedProgram);
    stateSet->setAttribute(program, TevkStateSet::OFF);
    stateSet->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("color"), QVector4D(0.2f, 0.71f, 0.9f, 0.5f)),
                         TevkStateSet::ON);
}

int TevkWorldView::getOperationMode() const
{
    return d->operationMode;
}

// ---- Mouse, wheel and keys

void TevkWorldView::mousePressEvent(QMouseEvent* event)
{
    // Qt makes the context current by itself for painting but not for input events. Picking draws
    // and reads pixels from here, so it has to be done by hand first.
    makeCurrent();
    // Comes before the press is handled, because the handlers dereference the remembered nodes. A
    // support or model deleted since the last mouse move is dropped here.
    forgetFreedPointers();
    d->anyButtonPressed = true;
    d->pressPos = d->lastPos = event->pos();
    if (event->button() == Qt::RightButton) {
        d->rightPressPos = event->pos();
        d->rightButtonPressed = true;
    } else if (event->button() == Qt::LeftButton) {
        handleLBtnPressed(event);
    }
    update();
}

// Routes a move by the buttons held. The branches are ordered: a held right button wins over the
// left one, and Shift turns its rotation into a pan. The middle button pans when it is the one
// button down. The left button reaches its drag handler after these, and a move without buttons is
// hover.
void TevkWorldView::mouseMoveEvent(QMouseEvent* event)
{
    makeCurrent();
    // Not during a gesture: a dragged or drawn support lives outside the scene's lists until
    // the release puts it back.
    if (event->buttons() == Qt::NoButton)
        forgetFreedPointers();
    const QPoint pos = event->pos();
    if (d->anyButtonPressed) {
        d->currentPos = pos;
        // The step is measured from the last event and not from the press, so lastPos has to be
        // advanced after the handlers have used it. handleTranslatePan reads both positions.
        d->step = pos - d->lastPos;
    }
    d->hoverPos = pos;
    const Qt::MouseButtons buttons = event->buttons();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if ((buttons & Qt::RightButton) && !shift) {
        // Vertical movement changes the pitch and horizontal movement the yaw. A step of 10 pixels
        // right and 5 down turns the yaw by 3 degrees and the pitch by 1.5.
        d->camera->rotatePitch(d->step.y() * kDegreesPerPixel);
        d->camera->rotateYaw(d->step.x() * kDegreesPerPixel);
    } else if (buttons == Qt::MiddleButton || ((buttons & Qt::RightButton) && shift)) {
        handleTranslatePan();
    } else if (buttons & Qt::LeftButton) {
        handleLBtnDragged(event);
    } else if (buttons == Qt::NoButton) {
        handleHoverMoved(event);
    }
    if (d->anyButtonPressed)
        d->lastPos = pos;
    update();
}

void TevkWorldView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        handleRBtnReleased(event);
    else if (event->button() == Qt::LeftButton)
        handleLBtnReleased(event);
    update();
}

// Pans by the distance between two unprojected cursor positions. With an identity model-view
// matrix the results are in eye space, which is the space the camera move is given in. Both points
// are taken at depth 0, so their difference has no part from depth.
void TevkWorldView::handleTranslatePan()
{
    const QRect viewport(0, 0, width(), height());
    const QMatrix4x4 identity;
    // Widget y grows downwards, but unproject counts from the bottom of the viewport. In a widget
    // 600 pixels high, a cursor at y 100 is passed as 500.
    const QVector3D last =
        QVector3D(d->lastPos.x(), height() - d->lastPos.y(), 0.0f).unproject(identity, d->projectionMatrix, viewport);
    const QVector3D current = QVector3D(d->currentPos.x(), height() - d->currentPos.y(), 0.0f)
                                  .unproject(identity, d->projectionMatrix, viewport);
    d->camera->move(current - last);
}

// Zooms by changing the camera distance and then shifts the camera, so that the zoom centres on
// the cursor. The cursor position is the one remembered by the last mouse move.
void TevkWorldView::wheelEvent(QWheelEvent* event)
{
    const float delta = float(event->angleDelta().y());
    // A usual wheel notch reports 120, which changes the distance by 15. Turning the wheel forward
    // gives a positive value and brings the camera nearer, until the limits of the view settings
    // stop it.
    const float distance =
        qBound(float(TevkViewSetting::VIEW_MIN), d->cameraDistance - delta / 8.0f, float(TevkViewSetting::VIEW_MAX));
    // Has to come before the shift below, which takes frustumWidth and frustumHeight as the new
    // size and works out the old size from previousDistance.
    setCameraDistance(distance);
    // Keep the scene point under the cursor: the eye axis crosses the viewport at half the
    // width and a quarter of the height, where the projection is centred.
    const float oldHeight = cameraDistanceGammaFilter(d->previousDistance);
    const float oldWidth = d->aspectRatio * oldHeight;
    const float w = float(qMax(width(), 1));
    const float h = float(qMax(height(), 1));
    const QPointF cursor = d->hoverPos;
    // The shift is the change in size times the cursor's offset from the axis. If the width goes
    // from 200 to 160 with the cursor at three quarters, the point under it lay 50 right of the
    // axis and would land at 40 units, so the camera moves by 40 * (0.5 - 0.75) = -10. At the axis
    // itself the shift is zero.
    d->camera->move(QVector3D((oldWidth - d->frustumWidth) * (0.5f - float(cursor.x()) / w),
                              (oldHeight - d->frustumHeight) * (0.25f - (h - float(cursor.y())) / h), 0.0f));
    // Updated last, because the old size above is derived from it. The next wheel step starts from
    // this distance.
    d->previousDistance = distance;
    update();
}

// Handles the keys of the view and then passes them to the base class as well. Delete outside
// support editing and a repeated Alt skip the view's own action and go straight to the base class.
void TevkWorldView::keyPressEvent(QKeyEvent* event)
{
    // Deleting supports and turning support heads work on remembered nodes, and keys can arrive
    // after an undo without a mouse move in between.
    forgetFreedPointers();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        onKeyPressDirectionKey(event->key());
        break;
    case Qt::Key_Shift:
        d->supportManager->onShiftKeyStatusChanged(true);
        break;
    case Qt::Key_Alt:
        // A held key sends repeated press events. altHeld lets the first one through, so vertical
        // growing is switched on once per press and keyReleaseEvent can pair it with one switch
        // off.
        if (event->isAutoRepeat() || d->altHeld) {
            QOpenGLWidget::keyPressEvent(event);
            return;
        }
        d->altHeld = true;
        onKeyPressAlt_Growing();
        break;
    case Qt::Key_Delete:
        if (d->operationMode != SupportEditMode) {
            QOpenGLWidget::keyPressEvent(event);
            return;
        }
        d->supportManager->onDeletedSelectedSupportInstance();
        break;
    case Qt::Key_Escape:
        cancelSupportDrawing();
        update();
        break;
    default:
        break;
    }
    QOpenGLWidget::keyPressEvent(event);
}

void TevkWorldView::keyReleaseEvent(QKeyEvent* event)
{
    // Shift is passed on without a held flag, while Alt ends vertical growing for a real release
    // of a press that this view has seen. The release events that auto-repeat sends in between are
    // ignored.
    if (event->key() == Qt::Key_Shift) {
        d->supportManager->onShiftKeyStatusChanged(false);
    } else if (event->key() == Qt::Key_Alt && d->altHeld && !event->isAutoRepeat()) {
        d->altHeld = false;
        onKeyReleaseAlt_Growing();
    }
    QOpenGLWidget::keyReleaseEvent(event);
}

void TevkWorldView::onKeyPressDirectionKey(int key)
{
    // Support heads have the first claim on the arrow keys. The selected models are nudged when
    // turnSupportHeads declines the key and the view is in MoveMode with something selected.
    if (turnSupportHeads(key))
        return;
    if (d->operationMode != MoveMode || !d->instanceManager->hasSelectedInstance())
        return;
    QVector3D direction;
    switch (key) {
    case Qt::Key_Left:
        direction = QVector3D(-1, 0, 0);
        break;
    case Qt::Key_Up:
        direction = QVector3D(0, 1, 0);
        break;
    case Qt::Key_Right:
        direction = QVector3D(1, 0, 0);
        break;
    default:
        direction = QVector3D(0, -1, 0);
        break;
    }
    // Takes the screen direction into the world by undoing the camera rotation. Dropping z then
    // keeps the models at their height, whatever the tilt of the camera.
    direction = d->inverseCameraRotation.rotatedVector(direction);
    direction.setZ(0.0f);
    // The screen direction laid on the plate is shorter under a tilted camera: one press is still
    // one millimetre. Looking along the plate, a key with no direction on it moves nothing.
    if (direction.length() < 1e-4f)
        return;
    // Normalizing restores the length lost to the tilt: a direction shortened to 0, 0.5, 0 is
    // passed as 0, 1, 0.
    d->instanceManager->onMoving(direction.normalized());
}

void TevkWorldView::onKeyPressAlt_Growing()
{
    qDebug() << "onKeyPressAlt_Growing";
    d->supportManager->setSupportGrowVertical(true);
}

void TevkWorldView::onKeyReleaseAlt_Growing()
{
    qDebug() << "onKeyReleaseAlt_Growing";
    d->supportManager->setSupportGrowVertical(false);
}

// ---- Left button

void TevkWorldView::handleLBtnPressed(QMouseEvent* event)
{
    // The left button keeps its own press position, last position and step, apart from those
    // shared by the other buttons. The rubber band is drawn from leftPressPos, and scaling uses
    // leftStep.
    d->leftPressPos = d->leftLastPos = event->pos();
    d->leftButtonPressed = true;
    d->leftDragged = false;
    d->rubberBanding = false;
    // The release ends what this press began, even if the mode changes in between.
    d->gestureMode = d->operationMode;
    switch (d->operationMode) {
    case DefaultMode:
    case OnePrintMode:
    case SupportAutoMode:
    case MoveMode:
    case RotateMode:
    case ScaleMode:
        // The manipulators lie in front of the models; a press on neither begins a box selection.
        if (isManipulatorMode(d->operationMode) && (pushTrackballCylinder(event) || pushBillboard(event)))
            break;
        // Picks the model and updates the selection before the mode's begin call, so the gesture
        // starts with the selection that this click has produced.
        dotSelectInstance(event);
        if (!d->pickedInstance)
            d->instanceManager->onBeginSelecting();
        else if (d->operationMode == MoveMode)
            onMoveModePushed(event);
        else if (d->operationMode == RotateMode)
            onRotateModePushed(event);
        else if (d->operationMode == ScaleMode)
            onScaleModePushed(event);
        break;
    case SupportEditMode:
        onSupportEditModePressed(event);
        break;
    case SelectFaceMode:
        selectFace(event);
        break;
    default:
        break;
    }
}

// Decides between a gesture on something grabbed and a box selection. In the modes without
// manipulators a drag that began on a model counts as grabbed but does nothing, so it never turns
// into a rubber band.
void TevkWorldView::handleLBtnDragged(QMouseEvent* event)
{
    if (!d->leftButtonPressed)
        return; // the press went elsewhere: nothing of ours to drag
    d->leftDragged = true;
    d->leftStep = event->pos() - d->leftLastPos;
    d->leftLastPos = event->pos();
    const int mode = d->gestureMode;
    // The last test depends on the numeric order of the modes: SupportEditMode and the modes
    // numbered above it do not select models with a band. Support editing draws its own band in
    // its drag handler.
    const bool grabbed =
        d->pickedInstance || d->pushedAxis != AxisNone || d->pushedBillboard != NoBillboard || mode >= SupportEditMode;
    if (grabbed) {
        switch (mode) {
        case MoveMode:
            onMoveModeDragged(event);
            break;
        case RotateMode:
            onRotateModeDragged(event);
            break;
        case ScaleMode:
            onScaleModeDragged(event);
            break;
        case SupportEditMode:
            onSupportEditModeDragging(event);
            break;
        default:
            break;
        }
        return;
    }
    // Has to come before the selection, which reads the band edges stored here and takes nothing
    // from the event.
    updateRubberBand(event);
    d->instanceManager->onSelecting(boxSelectInstances(event));
}

// Ends the gesture in the mode it began in and then clears its state. The mode handlers read the
// pushed axis, the picked model and the drag flags, so the clearing has to follow them.
// pushedBillboard is not cleared here: releaseManipulator does that.
void TevkWorldView::handleLBtnReleased(QMouseEvent* event)
{
    if (!d->leftButtonPressed)
        return; // a release without our press ends nothing
    const int mode = d->gestureMode;
    switch (mode) {
    case MoveMode:
        onMoveModeReleased(event);
        break;
    case RotateMode:
        onRotateModeReleased(event);
        break;
    case ScaleMode:
        onScaleModeReleased(event);
        break;
    case SupportEditMode:
        onSupportEditModeReleased(event);
        break;
    case DefaultMode:
    case OnePrintMode:
    case SupportAutoMode:
        if (!d->pickedInstance) {
            // On empty space a drag ends the box selection, while a click without movement clears
            // the selection. A press on a model needs nothing more here, since dotSelectInstance
            // has already selected it.
            if (d->leftDragged) {
                d->instanceManager->onEndSelecting();
                hideRubberBand();
            } else {
                d->instanceManager->deselectAllInstances();
            }
        }
        break;
    default:
        break;
    }
    d->pushedAxis = AxisNone;
    d->leftDragged = false;
    d->rubberBanding = false;
    d->pickedInstance = nullptr;
    d->leftButtonPressed = false;
}

// Offers the context menu for a right click, as opposed to a right drag that turned the camera.
// The two are told apart by the release position: it has to equal the press position exactly.
void TevkWorldView::handleRBtnReleased(QMouseEvent* event)
{
    const bool still = d->rightButtonPressed && event->pos() == d->rightPressPos;
    d->rightButtonPressed = false;
    if (!still)
        return;
    makeCurrent();
    d->pickedInstance = getInstanceByScreen(event->pos());
    TevkModelInstance* picked = d->pickedInstance;
    d->pickedInstance = nullptr; // a right click grabs nothing for a later left drag
    const int mode = d->operationMode;
    if (!picked || mode == SupportAutoMode || mode == SupportEditMode || mode == SliceMode)
        return;
    // The menu is requested just for a model that is already selected. A right click on another
    // model leaves the selection as it is and emits nothing.
    if (d->instanceManager->getSelectedInstance().contains(picked))
        emit rightBtnClicked(mapToGlobal(event->pos()));
}

// ---- Hover

// The hovered, edited and picked nodes are remembered between events as plain pointers, while
// a New Project, a deletion or an undo step frees models and supports without telling the view.
// Whatever the scene no longer holds is forgotten before it can be used: a click must not add a
// support to, select, or recolour a node that is gone.
void TevkWorldView::forgetFreedPointers()
{
    // The hit flag goes with the pointer, because onSupportEditModeReleased reads supportHit on
    // its own to choose between clearing the selection and ending a support drag.
    if (d->hoveredSupport && !d->supportManager->holdsSupport(d->hoveredSupport)) {
        d->hoveredSupport = nullptr;
        d->supportHit = false;
    }
    if (d->editedSupport && !d->supportManager->holdsSupport(d->editedSupport))
        d->editedSupport = nullptr;
    // The saved state set belonged to the lost node. If it stayed, it could later be put on
    // another one. Clearing facingDown keeps a click from adding a support at a spot where the
    // model is gone.
    if (d->hoveredNode && !d->instanceManager->holdsInstance(d->hoveredNode)) {
        d->hoveredNode = nullptr;
        d->savedStateSet.reset();
        d->modelHit = false;
        d->facingDown = false;
    }
    if (d->pickedInstance && !d->instanceManager->holdsInstance(d->pickedInstance))
        d->pickedInstance = nullptr;
}

// Gives the support that the cursor leaves its editing look again. A selected support is left
// alone, as its look belongs to the selection. The callers replace hoveredSupport right
// afterwards.
void TevkWorldView::restoreHoveredSupport()
{
    TevkSupportInstance* support = d->hoveredSupport;
    if (!d->supportManager->holdsSupport(support))
        return; // gone from the scene, perhaps freed with the undo step that held it
    if (!support || d->supportManager->hasSelectedThisSupport(support))
        return;
    // See-through supports show only their touch points in the editing colours.
    if (d->supportManager->getTransparency() < 0.999f && !isTouchPoint(support))
        return;
    support->setStateSet(d->tempSupportStateSet);
}

// Puts back the look kept in savedStateSet and lets go of it. The callers set hoveredNode to the
// next node or to null straight after this.
void TevkWorldView::restoreHoveredNode()
{
    if (d->hoveredNode)
        d->hoveredNode->setStateSet(d->savedStateSet);
    d->savedStateSet.reset();
}

// Updates what lies under the cursor while no button is down. The press handlers for support
// editing and face selection rely on these results: they use the stored hit, point and normal and
// do not pick again.
void TevkWorldView::handleHoverMoved(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    switch (d->operationMode) {
    case SupportEditMode: {
        TevkModelInstance* instance = nullptr;
        QVector3D point, normal;
        d->modelHit = getLineModelIntersection(pos, instance, point, normal);
        TevkSupportInstance* support = nullptr;
        QVector3D supportPoint, supportNormal;
        d->supportHit = getLineSupportIntersection(pos, support, supportPoint, supportNormal, false);
        // With both a model and a support under the cursor, just the nearer one stays hit. A click
        // therefore means one thing: adding a support to the model or selecting the existing
        // support.
        if (d->modelHit && d->supportHit) {
            if (isModelHitNearer(point, supportPoint))
                d->supportHit = false;
            else
                d->modelHit = false;
        }
        if (d->supportHit) {
            d->modelHit = false;
            // The look is changed when the cursor enters another support and not on every move.
            // The old one is restored before the pointer to it is overwritten.
            if (support != d->hoveredSupport) {
                restoreHoveredSupport();
                if (!d->supportManager->hasSelectedThisSupport(support))
                    support->setStateSet(d->hoveredSupportStateSet);
                d->hoveredSupport = support;
            }
        } else {
            restoreHoveredSupport();
            d->hoveredSupport = nullptr;
        }
        if (d->modelHit) {
            d->hemispheroidIndicator->setVisible(true);
            d->hoverPoint = point;
            d->hoverNormal = normal;
            d->hemispheroidHolder->setPosition(point);
            // Turns the indicator's local z axis onto the surface normal, so that it stands
            // upright on the face under the cursor.
            d->hemispheroidHolder->setAttitude(QQuaternion::rotationTo(QVector3D(0, 0, 1), normal));
            d->instanceContainer->setWhiteLineEnable(true);
            d->instanceContainer->setWhiteLineHeight(point.z());
            // True for faces that look down and for vertical walls, where the product is 0. A
            // normal of 0, 0, -1 gives 1 and a green indicator; a normal of 0, 0, 1 gives -1 and a
            // red one. On release a click adds a support when this flag is set.
            d->facingDown = QVector3D::dotProduct(normal.normalized(), QVector3D(0, 0, -1)) >= 0.0f;
            d->hemispheroidIndicator->getOrCreateStateSet()->addUniform(
                QSharedPointer<Uniform>::create(QStringLiteral("color"),
                                                d->facingDown ? QVector4D(0, 1, 0, 1) : QVector4D(1, 0, 0, 1)),
                TevkStateSet::ON);
            d->hoveredNode = instance;
        } else {
            d->instanceContainer->setWhiteLineEnable(false);
            d->hemispheroidIndicator->setVisible(false);
            d->facingDown = false;
            d->hoveredNode = nullptr;
        }
        break;
    }
    case SelectFaceMode: {
        TevkModelInstance* instance = nullptr;
        QVector3D point, normal;
        if (getLineModelIntersection(pos, instance, point, normal)) {
            d->normalIndicator->setVisible(true);
            d->hoverPoint = point;
            d->hoverNormal = normal;
            d->normalIndicatorHolder->setPosition(point);
            d->normalIndicatorHolder->setAttitude(QQuaternion::rotationTo(QVector3D(0, 0, 1), normal));
            d->normalIndicator->getOrCreateStateSet()->addUniform(
                QSharedPointer<Uniform>::create(QStringLiteral("color"), QVector4D(1, 0.5f, 0, 1)), TevkStateSet::ON);
            if (instance != d->hoveredNode) {
                // The previous node gets its look back first, because savedStateSet holds one node
                // at a time. Saving the new node's set earlier would lose the old one. Moves
                // within the same node skip this, otherwise the hover look itself would be saved
                // as the original.
                restoreHoveredNode();
                d->savedStateSet = instance->getStateSet();
                instance->setStateSet(d->hoveredInstanceStateSet);
            }
            d->hoveredNode = instance;
        } else {
            d->normalIndicator->setVisible(false);
            restoreHoveredNode();
            d->hoveredNode = nullptr;
        }
        break;
    }
    case MoveMode:
    case RotateMode:
    case ScaleMode: {
        d->hoveredAxis = getCylinderByScreen(pos);
        d->trackBall->setAxisHovered(CylinderAxis(d->hoveredAxis));
        if (TevkBillBoard* billboard = getBillboardByScreen(pos)) {
            // When the cursor goes straight from one handle to the other, the first has to lose
            // its highlight here, since the branch for empty space is not passed.
            if (d->hoveredBillboard && d->hoveredBillboard != billboard)
                d->hoveredBillboard->setHovered(false);
            billboard->setHovered(true);
            d->hoveredBillboard = billboard;
        } else if (d->hoveredBillboard) {
            d->hoveredBillboard->setHovered(false);
            d->hoveredBillboard = nullptr;
        }
        break;
    }
    default:
        break;
    }
}

// ---- Operation modes

void TevkWorldView::onOperationModeChanged(int mode)
{
    // Comes before the restoring calls below, which write to the remembered nodes and would
    // otherwise touch freed ones.
    forgetFreedPointers();
    // Whatever the old mode lit under the cursor goes back to its own colours: a node must not
    // keep a hover colour in a mode that never hovers it again.
    restoreHoveredSupport();
    d->hoveredSupport = nullptr;
    restoreHoveredNode();
    d->hoveredNode = nullptr;
    d->normalIndicator->setVisible(false);
    d->hemispheroidIndicator->setVisible(false);
    if (d->hoveredBillboard) {
        d->hoveredBillboard->setHovered(false);
        d->hoveredBillboard = nullptr;
    }
    d->trackBall->setAxisHovered(AxisNone);
    d->facingDown = false;

    d->operationMode = mode;
    const bool slicing = mode == SliceMode;
    d->instanceContainer->setSliceShowEnable(slicing);
    // Slicing shows the line throughout. In the other modes it starts hidden, and in support
    // editing the hover code switches it on at the height of the point under the cursor.
    d->instanceContainer->setWhiteLineEnable(slicing);
    const bool manipulators = isManipulatorMode(mode);
    setManipulatorsVisible(manipulators, manipulators, manipulators, manipulators);

    const QVector3D unselected = rgbOf(TevkColorSetting::UNSELECTED_COLOR);
    QSharedPointer<TevkStateSet> stateSet = d->instanceContainer->getOrCreateStateSet();
    const unsigned int value = mode == SelectFaceMode ? TevkStateSet::OVERRIDE : TevkStateSet::ON;
    stateSet->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.ambient"), unselected), value);
    stateSet->addUniform(QSharedPointer<Uniform>::create(QStringLiteral("material.diffuse"), unselected), value);
    if (mode == SelectFaceMode) {
        d->normalIndicatorFactor = 10.0f;
        updateNormalIndicatorScale();
    }
    d->instanceContainer->setSupportEditShowEnable(mode == SupportEditMode);
    if (mode == SupportEditMode) {
        d->hemispheroidFactor = 5.0f;
        updateHemispheroidIndicatorScale();
    }
    d->supportManager->setCurrentOperationMode(mode);
    update();
}

void TevkWorldView::onSupportEditModeChanged(QString)
{
    d->editedSupport = nullptr;
}

void TevkWorldView::setManipulatorsVisible(bool trackBall, bool move, bool scale, bool box)
{
    d->trackBall->setVisible(trackBall);
    d->translateIndicator->setVisible(move);
    d->scaleIndicator->setVisible(scale);
    d->boundingBox->setVisible(box);
}

// Tries to grab a trackball ring. False means that nothing was grabbed, so the caller goes on to
// the handles and then to the models. Without a selection there is nothing to turn, and the press
// passes through.
bool TevkWorldView::pushTrackballCylinder(QMouseEvent* event)
{
    if (!d->instanceManager->hasSelectedInstance())
        return false;
    d->pushedAxis = getCylinderByScreen(event->pos());
    if (d->pushedAxis == AxisNone)
        return false;
    // The turn of the new gesture starts from identity. dragTrackballCylinder adds each step to
    // it, so a rest from an earlier drag would make the selection jump.
    d->ringRotation = QQuaternion();
    d->trackBall->setAxisPushed(CylinderAxis(d->pushedAxis));
    setManipulatorsVisible(true, false, false, false);
    // The centre is fixed at the press and reused for each drag step. The start point below has to
    // be projected after it, onto the cylinder that the drag will use.
    d->trackBallCylinderCenter = d->instanceManager->getSelectedInstancesBoundingBox().center();
    TevkCylinderProjector projector;
    aimAtPushedRing(projector, *d, obtainWorldViewTrayMVPWMatrix());
    projector.project(QPoint(event->pos().x(), height() - event->pos().y()), d->ringStart);
    d->instanceManager->onBeginRotating();
    return true;
}

// Tries to grab the move or the scale handle and hides the other manipulators during the drag.
// releaseManipulator shows them again.
bool TevkWorldView::pushBillboard(QMouseEvent* event)
{
    if (!d->instanceManager->hasSelectedInstance())
        return false;
    TevkBillBoard* billboard = getBillboardByScreen(event->pos());
    if (billboard == d->translateIndicator.data()) {
        d->pushedBillboard = MoveBillboard;
        setManipulatorsVisible(false, true, false, false);
        d->planeStart = computeLineAndPlaneIntersectionModel(event).toVector2D().toPointF();
        d->instanceManager->onBeginMoving();
        return true;
    }
    if (billboard == d->scaleIndicator.data()) {
        // The handle needs the current matrix before it gets the press position. The y coordinate
        // is flipped, as for the projectors, because Qt counts from the top.
        d->scaleIndicator->setMVPWMatrix(obtainWorldViewTrayMVPWMatrix());
        d->scaleIndicator->beginMoving(QPoint(event->pos().x(), height() - event->pos().y()));
        d->pushedBillboard = ScaleBillboard;
        setManipulatorsVisible(false, false, true, false);
        d->instanceManager->onBeginScaling();
        return true;
    }
    return false;
}

// A press on a model in a manipulator mode; handleLBtnPressed has tried the manipulators and
// picked the model.
void TevkWorldView::onMoveModePushed(QMouseEvent* event)
{
    d->planeStart = computeLineAndPlaneIntersectionModel(event).toVector2D().toPointF();
    d->instanceManager->onBeginMoving();
}

void TevkWorldView::onRotateModePushed(QMouseEvent* event)
{
    const TevkBoundingBoxf box = d->instanceManager->getSelectedInstancesBoundingBox();
    d->trackBallSphereCenter = box.center();
    // Half the diagonal of the box, so the sphere encloses the whole selection. A box of 20 by 30
    // by 60 has a diagonal of 70 and gives a radius of 35.
    d->trackBallSphereRadius = (box.maximum() - box.minimum()).length() / 2.0f;
    TevkSpherePlaneProjector projector;
    aimAtSelectionSphere(projector, *d, obtainWorldViewTrayMVPWMatrix());
    projector.project(QPoint(event->pos().x(), height() - event->pos().y()), d->sphereStart);
    d->instanceManager->onBeginRotating();
}

void TevkWorldView::onScaleModePushed(QMouseEvent*)
{
    d->instanceManager->onBeginScaling();
}

// Turns the selection about the pressed ring. Each event adds the small turn since the last one to
// ringRotation, and the manager receives the total since the press: three steps of 10 degrees are
// passed as 10, 20 and 30.
void TevkWorldView::dragTrackballCylinder(QMouseEvent* event)
{
    TevkCylinderProjector projector;
    aimAtPushedRing(projector, *d, obtainWorldViewTrayMVPWMatrix());
    QVector3D point;
    projector.project(QPoint(event->pos().x(), height() - event->pos().y()), point);
    const QQuaternion step = projector.getRotation(d->ringStart, point);
    d->ringRotation = step * d->ringRotation;
    d->instanceManager->onRotating(d->ringRotation, d->pushedAxis == AxisZ);
    // The next step is measured from here. Without this line every step would contain the whole
    // turn so far, and ringRotation would count it again and again.
    d->ringStart = point;
}

void TevkWorldView::dragScaleIndicator(QMouseEvent* event)
{
    d->scaleIndicator->onMoving(QPoint(event->pos().x(), height() - event->pos().y()));
    // The factor belongs to this one event and not to the whole drag. A step of 7 pixels to the
    // right gives 1.1, 35 to the left gives 0.5, and 70 to the left would give 0 and is replaced
    // by 0.1.
    float factor = 1.0f + float(d->leftStep.x()) / kScalePixels;
    if (factor <= 0.0f)
        factor = kSmallestScaleStep;
    d->instanceManager->onScaling(QVector3D(factor, factor, factor));
}

// Moves the selection in x and y by the distance covered since the last event, unlike the
// rotations, which pass a total. From a start at 10, 5 to a point at 12, 4 the manager gets 2, -1,
// 0, and 12, 4 becomes the next start.
void TevkWorldView::dragMoveIndicator(QMouseEvent* event)
{
    const QPointF point = computeLineAndPlaneIntersectionModel(event).toVector2D().toPointF();
    const QPointF delta = point - d->planeStart;
    d->instanceManager->onMoving(QVector3D(float(delta.x()), float(delta.y()), 0.0f));
    d->planeStart = point;
}

// A grabbed ring or handle acts the same in the three manipulator modes. The mode decides what
// dragging the model itself does: here it moves, in RotateMode it turns freely and in ScaleMode it
// scales.
void TevkWorldView::onMoveModeDragged(QMouseEvent* event)
{
    if (d->pushedAxis != AxisNone)
        dragTrackballCylinder(event);
    else if (d->pushedBillboard == ScaleBillboard)
        dragScaleIndicator(event);
    else if (d->pushedBillboard == MoveBillboard || d->pickedInstance)
        dragMoveIndicator(event);
}

void TevkWorldView::onRotateModeDragged(QMouseEvent* event)
{
    if (d->pushedAxis != AxisNone) {
        dragTrackballCylinder(event);
    } else if (d->pushedBillboard == ScaleBillboard) {
        dragScaleIndicator(event);
    } else if (d->pushedBillboard == MoveBillboard) {
        dragMoveIndicator(event);
    } else if (d->pickedInstance) {
        TevkSpherePlaneProjector projector;
        aimAtSelectionSphere(projector, *d, obtainWorldViewTrayMVPWMatrix());
        QVector3D point;
        projector.project(QPoint(event->pos().x(), height() - event->pos().y()), point);
        const QVector3D c = d->trackBallSphereCenter;
        // sphereStart stays at the press position, so this is the whole turn since the press, just
        // as for the rings. Subtracting the centre is needed because rotationTo compares
        // directions and not points.
        d->instanceManager->onRotating(QQuaternion::rotationTo(d->sphereStart - c, point - c), false);
    }
}

void TevkWorldView::onScaleModeDragged(QMouseEvent* event)
{
    if (d->pushedAxis != AxisNone)
        dragTrackballCylinder(event);
    else if (d->pushedBillboard == ScaleBillboard || (d->pushedBillboard == NoBillboard && d->pickedInstance))
        dragScaleIndicator(event);
    else if (d->pushedBillboard == MoveBillboard)
        dragMoveIndicator(event);
}

// Ends a gesture of the three manipulator modes with the end call that matches its begin call. The
// tests run in the same order as in the drag handlers: ring, handle, model, then band. The mode
// matters just for a drag on the model itself; a click on empty space clears the selection.
void TevkWorldView::releaseManipulator(int mode)
{
    if (d->pushedAxis != AxisNone) {
        d->instanceManager->onEndRotating();
        d->trackBall->setAxisPushed(AxisNone);
        setManipulatorsVisible(true, true, true, true);
    } else if (d->pushedBillboard == ScaleBillboard) {
        d->scaleIndicator->endMoving();
        d->instanceManager->onEndScaling();
        d->pushedBillboard = NoBillboard;
        setManipulatorsVisible(true, true, true, true);
    } else if (d->pushedBillboard == MoveBillboard) {
        d->instanceManager->onEndMoving();
        d->pushedBillboard = NoBillboard;
        setManipulatorsVisible(true, true, true, true);
    } else if (d->pickedInstance) {
        if (mode == MoveMode)
            d->instanceManager->onEndMoving();
        else if (mode == RotateMode)
            d->instanceManager->onEndRotating();
        else
            d->instanceManager->onEndScaling();
    } else if (d->leftDragged) {
        d->instanceManager->onEndSelecting();
        hideRubberBand();
    } else {
        d->instanceManager->deselectAllInstances();
    }
    // A mode left while the button was down shows its manipulators no longer.
    if (!isManipulatorMode(d->operationMode))
        setManipulatorsVisible(false, false, false, false);
}

void TevkWorldView::onMoveModeReleased(QMouseEvent*)
{
    releaseManipulator(MoveMode);
}

void TevkWorldView::onRotateModeReleased(QMouseEvent*)
{
    releaseManipulator(RotateMode);
}

void TevkWorldView::onScaleModeReleased(QMouseEvent*)
{
    releaseManipulator(ScaleMode);
}

// ---- Support editing: hover, selection, a support added by a click, box selection

void TevkWorldView::onSupportEditModePressed(QMouseEvent* event)
{
    // The advanced support editor gets the first chance at the press, the drag and the release.
    // When it takes an event, the ordinary gesture below does not see it.
    if (onSupportEditorAdvancedPressed(event))
        return;
    if (d->hoveredSupport && d->supportHit) {
        d->editedSupport = d->hoveredSupport;
        d->supportManager->onSelectedSupport(d->hoveredSupport);
        beginSupportDrag(d->hoveredSupport);
        return;
    }
    // A press on a model or on empty space begins a box selection, since a click and a drag cannot
    // be told apart yet. The release decides between the band, a new support and clearing the
    // selection.
    d->supportManager->beginBoxSelecteSupports();
}

void TevkWorldView::onSupportEditModeDragging(QMouseEvent* event)
{
    // Moves outside the widget are skipped, so the band keeps the last shape it had inside.
    if (!QRect(0, 0, width(), height()).contains(event->pos()))
        return;
    // A drag never adds a support on release.
    d->facingDown = false;
    if (onSupportEditorAdvancedDragging(event))
        return;
    if (dragSupportEnd(event))
        return;
    if (d->supportHit && d->editedSupport && d->editedSupport == d->hoveredSupport)
        return; // dragging a support is the support editor's gesture
    d->rubberBanding = true;
    updateRubberBand(event);
    d->supportManager->boxSelectingSupports(boxSelectSupportInstances(event));
}

// Sorts out what the press has become, in order: a finished band, a click on a face that may carry
// a support, a click that hit no support, and last the end of a drag on a support. The band comes
// first, because a drag may also end with a model still remembered as hovered.
void TevkWorldView::onSupportEditModeReleased(QMouseEvent* event)
{
    if (onSupportEditorAdvancedReleased(event))
        return;
    if (d->leftDragged && d->rubberBanding) {
        hideRubberBand();
        d->supportManager->endBoxSelecteSupports();
    } else if (d->facingDown && d->hoveredNode) {
        // The manager gets local copies, so hoverPoint and hoverNormal keep the values of the last
        // hover whatever it does with its arguments.
        QVector3D point = d->hoverPoint;
        QVector3D normal = d->hoverNormal;
        d->supportManager->onAddSupport(d->hoveredNode, point, normal, context());
    } else if (!d->supportHit) {
        d->editedSupport = nullptr;
        d->supportManager->onInternalDeselectSupport();
    } else
        releaseSupportDragNormal();
}

// ---- Selection

void TevkWorldView::dotSelectInstance(QMouseEvent* event)
{
    // Stays set until the button is released, even if the click takes the model out of the
    // selection. The drag and release code then knows that the press was not on empty space and
    // neither draws a band nor clears the selection.
    d->pickedInstance = getInstanceByScreen(event->pos());
    TevkModelInstance* instance = d->pickedInstance;
    if (!instance)
        return;
    // Control has to be the one modifier held; Control with Shift counts as a plain click.
    const bool control = QGuiApplication::keyboardModifiers() == Qt::ControlModifier;
    const QVector<TevkModelInstance*> selected = d->instanceManager->getSelectedInstance();
    // A plain click on a model that is already selected changes nothing, so a group can be dragged
    // by one of its members. With Control the click toggles the model: an unselected one is added
    // and a selected one removed.
    if (!selected.contains(instance)) {
        if (control)
            d->instanceManager->appendSelectInstance(instance);
        else
            d->instanceManager->selectInstanceWithClear(instance);
    } else if (control) {
        d->instanceManager->deselectInstances(QVector<TevkModelInstance*>{instance});
    }
}

// Stores the band as sorted edges with y counted from the bottom, ready for bandRect, and rebuilds
// the visible rectangle from the same values.
void TevkWorldView::updateRubberBand(QMouseEvent* event)
{
    d->rubberBanding = true;
    const int w = width(), h = height();
    const int px = qBound(0, d->leftPressPos.x(), w), cx = qBound(0, event->pos().x(), w);
    // Clamping lets a drag run past the border without the band leaving the widget. At a height of
    // 600, a press at y 100 and a cursor at y 400 give 500 and 200, so the bottom is 200 and the
    // top 500, whichever way the mouse was dragged.
    const int py = h - qBound(0, d->leftPressPos.y(), h), cy = h - qBound(0, event->pos().y(), h);
    d->bandLeft = qMin(px, cx);
    d->bandRight = qMax(px, cx);
    d->bandBottom = qMin(py, cy);
    d->bandTop = qMax(py, cy);
    d->dragRect->setMouseStartPoint(QPoint(d->bandLeft, d->bandBottom))
        ->setMouseEndPoint(QPoint(d->bandRight, d->bandTop))
        ->setProjectMatrix(d->projectionMatrix)
        ->setWindowRect(QRect(0, 0, w, h));
    d->dragRect->build();
    d->dragRect->setVisible(true);
}

void TevkWorldView::hideRubberBand()
{
    d->dragRect->setVisible(false);
}

// Returns each distinct colour in the band once, leaving out the background. It reads the
// framebuffer bound at the moment, so the callers use it between beginPick and endPick.
QVector<QColor> TevkWorldView::readBandColours(int left, int bottom, int w, int h)
{
    // A band inside the widget; a zero-width or zero-height band reads one column or row.
    left = qBound(0, left, qMax(width() - 1, 0));
    bottom = qBound(0, bottom, qMax(height() - 1, 0));
    // The corner has been limited to the last column and row first, so at least one pixel is left
    // for the size. In a widget 800 wide, a band starting at 800 is moved to 799 and reads a width
    // of 1.
    w = qBound(1, w, width() - left);
    h = qBound(1, h, height() - bottom);
    // Filled with white, the colour skipped below, so a pixel that the read does not write counts
    // as background and not as a picked object.
    QVector<unsigned char> pixels(w * h * 4, 255);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(left, bottom, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    QMap<quint32, QColor> distinct;
    // Starts as white, so a band that begins on the background skips that run at once.
    quint32 previous = 0xFFFFFFFFu;
    const unsigned char* p = pixels.constData();
    for (int i = 0; i < w * h; ++i, p += 4) {
        // Packs the four channels into one key with red in the lowest byte: opaque red becomes
        // 0xFF0000FF. The map keeps one entry per key, so an object seen in several separate runs
        // is still returned once.
        const quint32 value = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        // Runs of one colour cost one comparison a pixel; white is the cleared background.
        if (value == previous)
            continue;
        previous = value;
        if (value == 0xFFFFFFFFu)
            continue;
        distinct.insert(value, QColor(p[0], p[1], p[2], p[3]));
    }
    return distinct.values().toVector();
}

// Finds the models inside the band by drawing the scene in picking colours and reading back the
// ones that show there. If picking cannot begin, the result is empty, and endPick is not called.
QVector<TevkModelInstance*> TevkWorldView::boxSelectInstances(QMouseEvent*)
{
    if (!beginPick(true, Qt::white))
        return {};
    TevkPickedRenderSceneVistor visitor;
    visitor.setShaderProgram(d->pickedProgram.data());
    pickedPass(*d).drawStacked(visitor);
    const QRect band = bandRect(*d);
    // Has to run before endPick, while the picking image is still the one being read. The same
    // visitor that drew the models then translates the colours back, so it has to live until the
    // query.
    const QVector<QColor> colours = readBandColours(band.x(), band.y(), band.width(), band.height());
    endPick(true);
    return visitor.queryPickedInstances(colours);
}

QVector<TevkSupportInstance*> TevkWorldView::boxSelectSupportInstances(QMouseEvent*)
{
    if (!beginPick(true, Qt::white))
        return {};
    TevkPickSupportsVistor visitor;
    // The visitor is told the transparency of the supports before drawing. Otherwise this works as
    // boxSelectInstances does, with supports in place of models.
    visitor.setTransparency(d->supportManager->getTransparency());
    visitor.setPProgram(d->pickedProgram.data());
    pickedPass(*d).drawStacked(visitor);
    const QRect band = bandRect(*d);
    const QVector<QColor> colours = readBandColours(band.x(), band.y(), band.width(), band.height());
    endPick(true);
    return visitor.queryPickedSupports(colours);
}

// Lays the face under the cursor on the plate. It uses the model and normal of the last hover and
// not the click position; without a hovered model the click does nothing.
void TevkWorldView::selectFace(QMouseEvent*)
{
    TevkModelInstance* instance = d->hoveredNode;
    if (!instance)
        return;
    // The mirror acts in plate axes after the turn: the face's turn is found in the unmirrored
    // frame, towards the direction that the mirror makes the plate's down.
    QMatrix4x4 mirror;
    const int flag = instance->getMirrorFlag();
    mirror(0, 0) = (flag & TevkModelInstance::MirrorX) ? -1.0f : 1.0f;
    mirror(1, 1) = (flag & TevkModelInstance::MirrorY) ? -1.0f : 1.0f;
    mirror(2, 2) = (flag & TevkModelInstance::MirrorZ) ? -1.0f : 1.0f;
    // A mirror of this kind is its own inverse, and its determinant is 1 or -1, so the inversion
    // cannot fail.
    const QMatrix4x4 inverse = mirror.inverted();
    const QVector3D normal = inverse.mapVector(d->hoverNormal);
    const QVector3D down = inverse.mapVector(QVector3D(0, 0, -1));
    // With a mirror in z, a face that looks up has the unmirrored normal 0, 0, -1, and the target
    // becomes 0, 0, 1. The turn brings the normal there, and the mirror that follows makes it
    // point down. Without a mirror the normal is simply turned onto 0, 0, -1.
    d->instanceManager->rotateInstance(instance, QQuaternion::rotationTo(normal, down));
}
