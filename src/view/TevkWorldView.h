#pragma once

#include "SliderShowInfo.h"
#include "TevkCylinderAxis.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkSceneView.h"

#include <QMatrix4x4>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLWidget>
#include <QPoint>
#include <QString>
#include <QSurfaceFormat>
#include <QVector3D>

class TevkModelInstanceManager;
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
};
