#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLShaderProgram>
#include <QPoint>
#include <QPointF>
#include <QQuaternion>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector3D>
#include <QVector>

class BasicAnimationManager;
class QOpenGLFramebufferObject;
class TevkDragRect;
class TevkModelInstance;
class TevkSupportInstance;
class TrackBallUpdater;
class QLabel;
class TevkAnimation;
class TevkBillBoard;
class TevkBox;
class TevkDrawBoundingBoxUpdater;
class TevkGroup;
class TevkHemispheroidIndicator;
class TevkModelInstanceManager;
class TevkNormalIndicator;
class TevkPositionAttitudeTransfrom;
class TevkRenderSceneVistor;
class TevkSegmentsShowNode;
class TevkStateSet;
class TevkSupportManager;
class TevkTrackBall;
class TevkTrayRotateCenterUpdater;
class TevkUpdateVisitor;
class TevkViewTrayIndicator;
class TevkWorldView;
class TevkWorldViewTray;
class TevkWorldViewTrayCollisioner;
class TevkWorldViewTransfrom;
class UpdateTevkWorldViewTransfrom;
class ViewerNameUpdater;
class WorldViewDrawCallBack;

// The 3D view's private record: the scene tree, the two owned managers, the listeners, visitors,
// programs and state sets, the camera values and the tick timer. Members are released in the
// reverse order of declaration, so the managers (declared last of the owned objects) go first,
// before the listeners and scene nodes they point at.
class TevkWorldViewPrivate
{
public:
    explicit TevkWorldViewPrivate(TevkWorldView* view);
    ~TevkWorldViewPrivate();

    TevkWorldViewPrivate(const TevkWorldViewPrivate&) = delete;
    TevkWorldViewPrivate& operator=(const TevkWorldViewPrivate&) = delete;

    TevkWorldView* q; // the view that owns this record

    // Gesture state of the input code: buttons, press, last and current positions.
    bool leftButtonPressed = false;
    bool rightButtonPressed = false;
    bool middleButtonPressed = false;
    QPoint pressPos;   // widget pixels, y down
    QPoint lastPos;    // widget pixels, y down
    QPoint currentPos; // widget pixels, y down

    QVector3D buildArea;               // mm, of the current printer type
    QQuaternion inverseCameraRotation; // refreshed by every paint
    QMatrix4x4 projectionMatrix;       // of the last paint
    QMatrix4x4 modelViewMatrix;        // of the last paint

    // Scene members, in the order they are made.
    QSharedPointer<TevkSegmentsShowNode> instanceContainer; // models and supports
    QSharedPointer<TevkGroup> sceneRoot;
    QSharedPointer<TevkWorldViewTransfrom> camera;
    QSharedPointer<TevkPositionAttitudeTransfrom> trackBallHolder;
    QSharedPointer<TevkPositionAttitudeTransfrom> normalIndicatorHolder;
    QSharedPointer<TevkPositionAttitudeTransfrom> hemispheroidHolder;
    QSharedPointer<TevkWorldViewTray> tray;
    QSharedPointer<TevkViewTrayIndicator> trayIndicator;
    QSharedPointer<TevkNormalIndicator> normalIndicator;
    QSharedPointer<TevkHemispheroidIndicator> hemispheroidIndicator;
    QSharedPointer<TevkTrackBall> trackBall;
    QSharedPointer<TevkBox> boundingBox;
    QSharedPointer<TevkBillBoard> translateIndicator; // move billboard
    QSharedPointer<TevkBillBoard> scaleIndicator;     // scale billboard
    QSharedPointer<TevkGroup> threeViewGroup;         // not drawn: filled by the snapshot renders
    QSharedPointer<TevkGroup> overViewGroup;          // not drawn: filled by the snapshot renders

    // Listeners of the managers; they hold plain pointers to the members above.
    QSharedPointer<WorldViewDrawCallBack> drawCallBack;
    QSharedPointer<ViewerNameUpdater> nameUpdater;
    QSharedPointer<TevkWorldViewTrayCollisioner> trayCollisioner;
    QSharedPointer<TevkDrawBoundingBoxUpdater> boundingBoxUpdater;
    QSharedPointer<TevkTrayRotateCenterUpdater> rotateCenterUpdater;
    QSharedPointer<UpdateTevkWorldViewTransfrom> cameraCallback; // "TrayAnimation"

    QSharedPointer<TevkRenderSceneVistor> renderVisitor;
    QSharedPointer<TevkUpdateVisitor> updateVisitor;

    QSharedPointer<QOpenGLShaderProgram> pickedProgram;   // null until initializeGL
    QSharedPointer<QOpenGLShaderProgram> pickFaceProgram; // null until initializeGL

    QSharedPointer<TevkStateSet> hoveredInstanceStateSet;
    QSharedPointer<TevkStateSet> hoveredSupportStateSet;
    QSharedPointer<TevkStateSet> tempSupportStateSet;
    QSharedPointer<TevkStateSet> savedStateSet; // own state set of the node wearing one of the three

    // Trackball drag targets; the cylinder radius follows the camera distance.
    QVector3D trackBallCylinderCenter;
    float trackBallCylinderRadius = 25.0f;
    float trackBallCylinderHeight = 30.0f;
    QVector3D trackBallSphereCenter;
    float trackBallSphereRadius = 1.0f;

    float defaultCameraDistance = 1.0f; // the printer type's start distance
    float cameraDistance = 1.0f;        // d, the zoom
    float previousDistance = 1.0f;      // d before the last wheel or animation step
    float frustumWidth = 1.0f;          // mm
    float frustumHeight = 1.0f;         // mm
    float aspectRatio = 1.0f;           // widget width / height
    float normalIndicatorFactor = 3.0f;
    float hemispheroidFactor = 5.0f;
    float bannerMaxDistance = 450.0f; // camera distance above which the plate labels hide
    int operationMode = 0;
    QString viewerName;
    QLabel* sceneNameLabel = nullptr; // child of the view

    int hoveredAxis = 3;     // 3: no trackball axis
    int pushedAxis = 3;      // 3: no trackball axis
    int pushedBillboard = 2; // 2: no billboard

    QTimer tickTimer;            // 16 ms, drives the animation tick
    QElapsedTimer clock;         // time base of the animation
    double simulationTime = 0.0; // s, clock time of the last tick
    QSharedPointer<BasicAnimationManager> animationManager;
    QSharedPointer<TevkAnimation> currentAnimation; // the last camera move started

    // Owned managers, released first.
    QSharedPointer<TevkModelInstanceManager> instanceManager;
    QSharedPointer<TevkSupportManager> supportManager;

    // ---- Members of the input, picking, mode, selection and snapshot code follow here ----
    // The next collectInfo() leaves the report pictures to later turns of the event loop; those
    // still to render (TevkWorldView::ViewType), in the order the report lists them.
    bool deferReportPictures = false;
    QVector<int> pendingReportPictures;
    bool reportPictureScheduled = false; // a turn of the loop will render the next
    QStringList pendingPreviews;         // the slicer's request paths, oldest first
    bool previewScheduled = false;       // a turn of the loop will render the next
    QImage preparedPreview;              // for the next request; null when none is kept
    QSharedPointer<TevkDragRect> dragRect;             // rubber band, beside the camera
    QSharedPointer<TrackBallUpdater> trackBallUpdater; // the instance manager's selected listener

    // Gesture state (widget pixels, y down, unless said otherwise).
    bool anyButtonPressed = false; // set by the first press, never cleared
    bool leftDragged = false;      // a left move since the left press
    bool rubberBanding = false;    // the left drag draws the rubber band
    bool altHeld = false;
    int gestureMode = 0;   // operation mode at the left press; its release ends that gesture
    QPoint step;          // current - last of the latest move
    QPoint hoverPos;      // latest move, pressed or not: the wheel zooms about it
    QPoint leftPressPos;  // of the left button alone
    QPoint leftLastPos;   // of the left button alone
    QPoint leftStep;      // of the left button alone; drives scaling
    QPoint rightPressPos; // of the last right press
    int bandLeft = 0, bandBottom = 0, bandRight = 0, bandTop = 0; // GL window pixels, y up
    bool modelHit = false;
    bool supportHit = false;
    bool facingDown = false; // the hovered model point faces down: a click adds a support
    TevkSupportInstance* hoveredSupport = nullptr;  // not owned
    TevkSupportInstance* editedSupport = nullptr;   // not owned
    TevkModelInstance* pickedInstance = nullptr;    // not owned
    TevkModelInstance* hoveredNode = nullptr;       // not owned
    TevkBillBoard* hoveredBillboard = nullptr;      // not owned
    QVector3D hoverPoint;
    QVector3D hoverNormal;
    // Trackball and free-turn drag state.
    QQuaternion ringRotation; // accumulated turn since the ring press
    QVector3D ringStart;      // on the cylinder
    QVector3D sphereStart;    // on the free-turn sphere
    QPointF planeStart;       // plate-plane point of a move drag, mm

    bool keepPickFramebuffer = true;
    QSharedPointer<QOpenGLFramebufferObject> pickFramebuffer; // widget size; made on first pick
};
