#pragma once

#include "TevkDrawable.h"

#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QPoint>
#include <QRect>
#include <QVector3D>
#include <QVector>

// The rubber band of box selection: a quad fixed to the screen, given by two window corners (y
// counted upwards). It hangs beside the camera, so the scene's turn and pan never move it.
class TevkDragRect : public TevkDrawable, protected QOpenGLFunctions
{
public:
    TevkDragRect();
    ~TevkDragRect() override;

    TevkDragRect* setMouseStartPoint(const QPoint& point);
    TevkDragRect* setMouseEndPoint(const QPoint& point);
    TevkDragRect* setProjectMatrix(const QMatrix4x4& projection);
    TevkDragRect* setWindowRect(const QRect& rect);

    // Rebuilds the quad (eye space, depth 0) from the stored corners, matrix and window.
    void build();

    void setVisible(bool visible) { m_visible = visible; }
    bool getVisible() const { return m_visible; }

    const QVector<QVector3D>& getVertices() const { return m_vertices; }
    QPoint getMouseStartPoint() const { return m_mouseStart; }
    QPoint getMouseEndPoint() const { return m_mouseEnd; }

    void draw(TevkRenderInfo& renderInfo) override;

private:
    QVector<QVector3D> m_vertices;
    QPoint m_mouseStart;
    QPoint m_mouseEnd;
    QMatrix4x4 m_projection;
    QRect m_windowRect;
    QOpenGLBuffer m_vertexBuffer;
    bool m_uploadNeeded = true;
    bool m_bufferCreated = false;
    bool m_visible = false;
};
