#pragma once

#include "SliderShowInfo.h"
#include "TevkCylinderAxis.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkSceneView.h"

#include <QMatrix4x4>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QPoint>
#include <QImage>
#include <QSharedPointer>
#include <QString>
#include <QSurfaceFormat>
#include <QVector>
#include <QVector3D>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class TevkBillBoard;
class TevkGroup;
class TevkModelInstance;
class TevkModelInstanceManager;
class TevkSupportInstance;
class TevkSupportManager;
class TevkWorldViewPrivate;

// The OpenGL view of the workspace: the build plate with every model and support, the
// manipulators and the indicators. It owns the instance and the support manager; everything else
// reaches models and supports through them.
// The trackball ring selector (CylinderAxis, AxisX, ...) comes from TevkCylinderAxis, so that the
// cylinder projector below the view can name it; the scene graph's callbacks get the view as its
// TevkSceneView.
class TevkWorldView : public QOpenGLWidget,
                      protected QOpenGLFunctions_2_1,
                      public TevkPrinterTypeUpdater,
                      public TevkCylinderAxis,
                      public TevkSceneView
{
    Q_OBJECT
public:
    explicit TevkWorldView(QWidget* parent = nullptr);
    ~TevkWorldView() override;

    TevkModelInstanceManager* getModelInstanceManager() const;
    TevkSupportManager* getSupportManager() const;

    void setViewerShowName(const QString& name);
    QString getViewerShowName() const;

    // Re-reads the printer type and sizes plate and camera to it; repaints.
    void resetDeviceType();
    // The type is read from the type manager; the argument is not used.
    void updateType(const QString& type) override;

    // Zoom: the frustum height is the filtered distance, 3500 x (d / 3500)^2 mm.
    static float cameraDistanceGammaFilter(float distance);
    // Stores d and rescales everything that keeps its size on screen; does not repaint.
    void setCameraDistance(float distance);
    float getCameraDistance() const;
    float getPreviousDistance() const;
    float getDefaultCameraDistance() const;
    // One step of the camera animation: sets the camera distance and repaints.
    void updateCameraDist(float distance);
    void updateNormalIndicatorScale();
    void updateHemispheroidIndicatorScale();
    float getFrustumWidth() const;
    float getFrustumHeight() const;
    QVector3D getBuildArea() const;

    // Plays the 0.3 s camera move to the turn (degrees about x, unused, about z) and pan.
    void doAnimation(const QVector3D& rotation, const QVector3D& position);

    // Scene (plate) coordinates to window pixels, y up from the bottom edge, depth in [0, 1].
    QMatrix4x4 obtainWorldViewTrayMVPWMatrix();
    QMatrix4x4 getProjectionMatrix() const;
    QMatrix4x4 getModelViewMatrix() const;

    // The OpenGL check of initializeGL, on a format: false below version 2.
    static bool isSupportedFormat(const QSurfaceFormat& format);
    // Below version 2: the error box, a critical log line, and the process ends with this code.
    [[noreturn]] static void refuseOpenGLVersion(const QSurfaceFormat& format);
    static constexpr int OpenGLTooOldExitCode = 3;
    // A program from two shader files, compiled and linked in the current context. A failure is
    // logged as a warning with the compiler's or linker's message; the program is returned all the
    // same and then draws nothing.
    static QSharedPointer<QOpenGLShaderProgram> buildShaderProgram(const QString& vertexFile,
                                                                   const QString& fragmentFile);
    // The orthographic projection of the current frustum.
    QMatrix4x4 computeProjectionMatrix() const;

    // The private record; the view's own code and its tests reach the scene through it.
    TevkWorldViewPrivate* viewPrivate() const { return d; }

public slots:
    // Standard views of the navigation cross; Home calls BottomView.
    void TopView();
    void RightView();
    void FrontView();
    void LeftView();
    void BottomView();

    void onSliderShowInfoChanged(SliderShowInfo info);
    void onWhiteLineHeightChanged(double height);
    void onTrackballVisibleChanged(bool visible);

signals:
    void contextConstructed();
    void rightBtnClicked(QPoint globalPos);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;

    void initRootNodeStateSet();
    void initContainerNodeStateSet();
    void initThreeViewNodeStateSet();
    void initOverViewNodeStateSet();
    void initBoundingBoxStateSet();
    void initNormalIndicatorStateSet();
    void initHemispheroidIndicatorStateSet();
    void initHoveredInstanceStateSet();
    void initTrayIndicatorStateSet();
    void initTranslateIndicatorStateSet();
    void initScaleIndicatorStateSet();
    void initHoveredSupportInstanceStateSet();
    void initTempSupportInstanceStateSet();

private slots:
    void onUpdateTick();

private:
    TevkWorldViewPrivate* d = nullptr; // owned

    // ---- Input, picking, operation modes, selection and snapshots (declared below by that code) ----
public:
    enum ViewType
    {
        FrontViewImage = 0,
        TopViewImage = 1,
        SideViewImage = 2,
        OverallViewImage = 3
    };

    int getOperationMode() const;

    // What lies under a widget position (y down). Nothing while the view has no area or no
    // context yet; the background never names an object.
    TevkModelInstance* getInstanceByScreen(QPoint pos);
    TevkSupportInstance* getSupportByScreen(QPoint pos, bool ignoreAlpha);
    CylinderAxis getCylinderByScreen(const QPoint& pos);
    TevkBillBoard* getBillboardByScreen(const QPoint& pos);
    // The surface point and face normal under pos (scene coordinates).
    bool getLineModelIntersection(const QPoint& pos, TevkModelInstance*& instance, QVector3D& point,
                                  QVector3D& normal);
    // As above for supports; false (support still named) when the point lies off the plate.
    bool getLineSupportIntersection(const QPoint& pos, TevkSupportInstance*& support, QVector3D& point,
                                    QVector3D& normal, bool ignoreAlpha);
    QVector3D computeLineAndPlaneIntersectionModel(QMouseEvent* event);
    QVector3D computeLineAndPlaneIntersectionSupport(QMouseEvent* event);
    // Of a model hit m and a support hit s under the cursor, whether the model point lies nearer.
    bool isModelHitNearer(const QVector3D& modelPoint, const QVector3D& supportPoint);

    void dotSelectInstance(QMouseEvent* event);
    QVector<TevkModelInstance*> boxSelectInstances(QMouseEvent* event);
    QVector<TevkSupportInstance*> boxSelectSupportInstances(QMouseEvent* event);
    void selectFace(QMouseEvent* event);

    // 600 x 450 picture of every model; a null image when there is no model or no context.
    QImage spawnViewImage(ViewType type);
    // The plate from above with the models' file names, on the reference printer's frame.
    QImage spawnOverview();

    // The next collectInfo() stores the models' sizes at once and renders the report's three
    // pictures one per turn of the event loop after it, so that a finished slice does not hold
    // the window for all three. Lapses at the end of the current turn when no collectInfo() came.
    // A collectInfo() while pictures are pending renders them at once: who asks reads them when
    // it returns. A view destroyed first renders none of them.
    void deferNextReportPictures();
    bool reportPicturesPending() const;
    // Preview requests still waiting for their turn (their writing may still run after that).
    bool previewsPending() const;
    // Renders the job preview of the plate as it is now and keeps it for the next preview request,
    // which then only writes it: called as a slice starts, so that the picture is not rendered
    // while the slice's threads hold every core.
    void preparePreview();

    // Picks render into one framebuffer kept at the widget size (true, the default) or into a new
    // one per pick; both give the same answers.
    void setKeepPickFramebuffer(bool keep);

public slots:
    void onOperationModeChanged(int mode);
    void onSupportEditModeChanged(QString mode);
    void onCollectInfo();
    void onCollectOverview();
    // The job's preview picture, rendered and written through the slicer's rename-into-place
    // before it returns.
    void onSaveOverview(QString path);
    // The slicer's request for the preview picture: the picture kept by preparePreview, or else
    // one rendered on a later turn of the event loop, alone in that turn; encoded and written on a
    // thread of its own, so that the window is held for no more than the render. A request whose
    // job folder is gone by its turn (the slice was cancelled or replaced) is dropped; a view
    // destroyed first renders none, and the job is packed without its preview, as a job of no view
    // is.
    void onPreviewRequested(QString path);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Hooks of the constructor and of initializeGL.
    void initInteraction();
    void initInteractionGL();

    void handleLBtnPressed(QMouseEvent* event);
    void handleLBtnDragged(QMouseEvent* event);
    void handleHoverMoved(QMouseEvent* event);
    void handleLBtnReleased(QMouseEvent* event);
    void handleRBtnReleased(QMouseEvent* event);
    void handleTranslatePan();
    void onKeyPressDirectionKey(int key);
    void onKeyPressAlt_Growing();
    void onKeyReleaseAlt_Growing();

    void onMoveModePushed(QMouseEvent* event);
    void onRotateModePushed(QMouseEvent* event);
    void onScaleModePushed(QMouseEvent* event);
    void onSupportEditModePressed(QMouseEvent* event);
    void onMoveModeDragged(QMouseEvent* event);
    void onRotateModeDragged(QMouseEvent* event);
    void onScaleModeDragged(QMouseEvent* event);
    void onSupportEditModeDragging(QMouseEvent* event);
    void onMoveModeReleased(QMouseEvent* event);
    void onRotateModeReleased(QMouseEvent* event);
    void onScaleModeReleased(QMouseEvent* event);
    void onSupportEditModeReleased(QMouseEvent* event);
    // The press steps shared by the three manipulator modes; true when one took the press.
    bool pushTrackballCylinder(QMouseEvent* event);
    bool pushBillboard(QMouseEvent* event);
    void dragTrackballCylinder(QMouseEvent* event);
    void dragScaleIndicator(QMouseEvent* event);
    void dragMoveIndicator(QMouseEvent* event);
    // Shared release of the three manipulator modes.
    void releaseManipulator(int mode);
    void setManipulatorsVisible(bool trackBall, bool move, bool scale, bool box);
    // The rubber band from the press to the event's position; shows the rectangle.
    void updateRubberBand(QMouseEvent* event);
    void hideRubberBand();
    void restoreHoveredSupport();
    void restoreHoveredNode();
    void forgetFreedPointers();

    // Binds the pick framebuffer at the widget size, cleared; false when nothing can be picked.
    bool beginPick(bool depthTest, const QColor& clear);
    void endPick(bool depthTest);
    // The RGB bytes of the widget pixel under pos in the bound pick framebuffer.
    QColor readPickPixel(const QPoint& pos);
    bool isBackgroundOrWhite(const QColor& color) const;
    QVector<QColor> readBandColours(int left, int bottom, int width, int height);
    // Renders the first pending report picture into the collection.
    void renderNextReportPicture();
    // One pending report picture a turn of the event loop.
    void onReportPictureTurn();
    // One pending preview request a turn of the event loop.
    void onPreviewTurn();
    QImage renderSnapshot(TevkGroup& group, const QMatrix4x4& projection, const QMatrix4x4& modelView, int width,
                          int height);

    // ---- The support editor's keys and Advanced-mode presses (TevkWorldViewSupportEditor.cpp) ----
public:
    // Widget position (y down) where a drawn support snapped onto another one, while one did.
    bool hasSupportSnap() const { return supportSnapStored; }
    QPoint getSupportSnapPosition() const { return supportSnapPosition; }

private:
    // The arrow keys in the support edit mode; false in the other modes.
    bool turnSupportHeads(int key);
    // Esc in the support edit mode.
    void cancelSupportDrawing();
    bool isSupportEditorAdvanced() const;
    // The Advanced edit mode's share of a left press, drag and release; false in the Normal mode
    // and for the gestures the Normal code carries out (the box selection).
    bool onSupportEditorAdvancedPressed(QMouseEvent* event);
    bool onSupportEditorAdvancedDragging(QMouseEvent* event);
    bool onSupportEditorAdvancedReleased(QMouseEvent* event);
    // Whether a drawing move at pos lies within the snap's hold on both axes.
    bool supportSnapHolds(const QPoint& pos) const;
    void clearSupportSnap();

    QPoint supportSnapPosition;
    bool supportSnapStored = false;

    // ---- Drawing supports by hand (TevkWorldViewSupportDraw.cpp) ----
public:
    // The last point where a drawing's cursor ray met the plate, mm.
    QVector3D getSupportDrawPlatePoint() const { return supportDrawPlatePoint; }

private:
    // An Advanced press on a model starts a drawing there.
    void startSupportDrawingOnModel();
    // An Advanced press on empty space with Alt held: a column on the plate, when the press lies on it.
    void startSupportDrawingOnPlate(QMouseEvent* event);
    // A drawing move: the model and the support under the cursor, the one in front passed on.
    void moveSupportDrawing(QMouseEvent* event);
    // The Advanced release: a still click drops the drawing; a drawing ends over the model, on the
    // support it rests on, or on the plate or in the air.
    void endSupportDrawing(QMouseEvent* event);

    QVector3D supportDrawPlatePoint;
    // ---- end of drawing supports by hand
    // ---- Dragging existing supports in the edit modes (TevkWorldViewSupportDrag.cpp) ----
private:
    // A press on a support part in the edit modes grabs it, unless it is a body or a little
    // support's stick.
    void beginSupportDrag(TevkSupportInstance* part);
    // A left move while the grabbed part is the one pressed: over a model the part's end follows
    // the surface, elsewhere a lower end follows the plate. False when there is no such drag.
    bool dragSupportEnd(QMouseEvent* event);
    // The releases of the Normal and the Advanced edit modes.
    void releaseSupportDragNormal();
    void releaseSupportDragAdvanced();

    QVector3D supportDragPoint;      // of the last accepted move, scene mm
    QVector3D supportDragNormal;     // of the last accepted move; null: none since the press
    QVector3D supportDragPlatePoint; // the last cursor point on the plate
    bool supportDragOverModel = false;
    // ---- end of dragging existing supports
};
