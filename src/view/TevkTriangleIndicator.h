#pragma once

#include "TevkDrawable.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QVector3D>
#include <QVector>

// A marker of the view drawn as bare triangles in whatever colour the program is set to: the
// arrow of face selection, the half sphere of support editing. Hidden until shown; the vertex
// buffer is made at the first draw, when a context is current.
class TevkTriangleIndicator : public TevkDrawable, protected QOpenGLFunctions
{
public:
    ~TevkTriangleIndicator() override;

    void draw(TevkRenderInfo& renderInfo) override;

    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    bool isBufferCreated() const { return m_vertexBuffer.isCreated(); }
    const QVector<QVector3D>& getVertices() const { return m_vertices; }

protected:
    explicit TevkTriangleIndicator(const QVector<QVector3D>& vertices);

private:
    QVector<QVector3D> m_vertices; // three per triangle
    QOpenGLBuffer m_vertexBuffer;
    bool m_dirty = true;
    bool m_visible = false;
};
