#pragma once

#include "TevkSliceLayerFill.h"

#include <QImage>
#include <QMap>
#include <QMatrix4x4>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLWidget>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>

class TevkClipGroup;
class TevkGroup;
class TevkModelInstance;
class TevkOutline;
class TevkRenderSceneVistor;
class TevkSliceLayer;
class TevkSupportInstance;
class TevkWorldViewTransfrom;
class TevkWorldViewTray;

// The 3D page of the slice viewer: the plate of the printer type, the scene's models and supports
// cut away above the chosen layer, and the layer itself at its height, as a translucent picture
// (image jobs) or as filled outlines (vector jobs). Right drag turns, middle drag pans, the wheel
// zooms about the cursor. The model and support nodes are the workspace's own, hung into this
// viewer's groups as extra children, so their placement is always the current one.
class TevkSlice3DViewer : public QOpenGLWidget, protected QOpenGLFunctions_2_1
{
    Q_OBJECT
public:
    using SupportList = QSharedPointer<QList<QSharedPointer<TevkSupportInstance>>>;

    explicit TevkSlice3DViewer(QWidget* parent);
    ~TevkSlice3DViewer() override;

    void setPrinterType(const QString& type) { setupViewSetting(type); }
    void setupViewSetting(const QString& type);
    void setSlicedInst(const QVector<QSharedPointer<TevkModelInstance>>& instances);
    void setSlicedSupports(const QMap<TevkModelInstance*, SupportList>& supports);

    // A picture layer covering the build area at `heightMm`; the picture's first row lies along
    // the plate's far (+y) edge, so image jobs hand their layer in upside down.
    void setImage(const QImage& image, float heightMm);
    // A vector layer: closed outlines of plate millimetres, filled by the non-zero rule (a hole
    // runs the other way round than the outline around it; outlines of bodies that overlap
    // unite). Outlines of fewer than three points fill nothing.
    void setLayerPolygons(const QVector<QVector<QVector3D>>& polygons, float heightMm);
    void setLayerOutlines(const TevkSliceOutlines& outlines);

    void updateFrustumWidthAndHeight();
    void manipulateCamera();
    // The visible height for a camera distance: (distance / 3500)^2 x 3500 scene millimetres.
    static float cameraDistanceGammaFilter(float distance);

    float cameraDistance() const { return m_cameraDistance; }
    float frustumWidth() const { return m_frustumWidth; }
    float frustumHeight() const { return m_frustumHeight; }
    float aspectRatio() const { return m_aspect; }
    QString printerType() const { return m_printerType; }
    QVector4D clipPlane() const;
    int modelCount() const;
    int supportCount() const;
    QSharedPointer<TevkSliceLayer> layer() const { return m_layer; }
    QSharedPointer<TevkSliceLayerFill> layerFill() const { return m_fill; }
    QSharedPointer<TevkWorldViewTransfrom> camera() const { return m_camera; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void releaseGL();

    float m_cameraDistance = 1000.0f;
    float m_previousCameraDistance = 1000.0f;
    float m_frustumWidth = 0.0f;  // scene mm
    float m_frustumHeight = 0.0f; // scene mm
    float m_aspect = 1.0f;        // width / height
    QMatrix4x4 m_projection;
    QMatrix4x4 m_modelView;
    QPoint m_lastMove;
    QPoint m_lastPosition;
    QSharedPointer<TevkRenderSceneVistor> m_render;
    QSharedPointer<TevkGroup> m_root;
    QSharedPointer<TevkWorldViewTransfrom> m_camera;
    QSharedPointer<TevkWorldViewTray> m_plate;
    QSharedPointer<TevkClipGroup> m_clipGroup;
    QSharedPointer<TevkGroup> m_modelGroup;
    QSharedPointer<TevkGroup> m_supportGroup;
    QSharedPointer<TevkSliceLayer> m_layer;
    QSharedPointer<TevkOutline> m_layerOutline;
    QSharedPointer<TevkGroup> m_fillGroup; // the layer's program for the vector fill
    QSharedPointer<TevkSliceLayerFill> m_fill;
    QString m_printerType;
    QVector3D m_buildArea;  // mm
    bool m_glReady = false; // the context gave the OpenGL 2.1 functions
};
