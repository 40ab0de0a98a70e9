#pragma once

#include "TevkCylinderAxis.h"
#include "TevkSceneView.h"

#include <QOpenGLWidget>
#include <QString>

class QLabel;

// The OpenGL view of the workspace.
// The trackball ring selector (CylinderAxis, AxisX, ...) comes from TevkCylinderAxis, so that the
// cylinder projector below the view can name it; the scene graph's callbacks get the view as its
// TevkSceneView.
class TevkWorldView : public QOpenGLWidget, public TevkCylinderAxis, public TevkSceneView
{
    Q_OBJECT
public:
    explicit TevkWorldView(QWidget* parent = nullptr);
    ~TevkWorldView() override;

    // One step of the camera animation: sets the camera distance and repaints.
    void updateCameraDist(float distance);
    float getCameraDistance() const { return m_cameraDistance; }

    void setViewerShowName(const QString& name);
    QString getViewerShowName() const { return m_viewerName; }

private:
    float m_cameraDistance = 0.0f;   // mm from the eye to the plate centre; the zoom
    float m_previousDistance = 0.0f; // where the next wheel step starts
    QString m_viewerName;
    QLabel* m_sceneNameLabel = nullptr;
};
