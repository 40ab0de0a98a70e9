#pragma once

#include "TevkDrawable.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QVector3D>
#include <QVector>

// The arrow that marks the face under the cursor in face selection, pointing along its normal.
// Unit frame: it stands on z = 0 at the origin and points along +z, 1 long.
class TevkNormalIndicator : public TevkDrawable, protected QOpenGLFunctions
{
public:
    TevkNormalIndicator();
    ~TevkNormalIndicator() override;

    void draw(TevkRenderInfo& renderInfo) override;

    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    bool isBufferCreated() const { return m_vertexBuffer.isCreated(); }
    const QVector<QVector3D>& getVertices() const { return m_vertices; }

    // 16 triangles: a square shaft 0.2 wide up to z = 0.7, closed at both ends, and a square
    // pyramid head with its apex at (0, 0, 1).
    static QVector<QVector3D> arrowVertices();

private:
    QVector<QVector3D> m_vertices; // three per triangle
    QOpenGLBuffer m_vertexBuffer;
    bool m_dirty = true;
    bool m_visible = false;
};
