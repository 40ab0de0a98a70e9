#pragma once

#include "TevkDrawable.h"

#include <QImage>
#include <QOpenGLBuffer>
#include <QSharedPointer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

// One layer of a sliced job in the slice viewer's 3D mode: the layer picture stretched over a
// rectangle at the layer height, or the layer's outlines filled in one colour. The owner hands
// over the triangles as shared vertex and index lists.
class TevkSliceLayer : public TevkDrawable
{
public:
    TevkSliceLayer();
    ~TevkSliceLayer() override;

    void draw(TevkRenderInfo& renderInfo) override;

    // Puts the picture as the texture of unit 0 of the node's state set, with blending; the
    // buffers are not rebuilt.
    void setImage(const QImage& image);
    QImage getImage() const { return m_image; }
    void setVertexArray(const QSharedPointer<QVector<QVector3D>>& vertices);
    void setIndexArray(const QSharedPointer<QVector<unsigned int>>& indices);

    // The fixed coordinates of a six-vertex rectangle of two triangles.
    const QVector<QVector2D>& getTexCoords() const { return m_texCoords; }
    bool isDirty() const { return m_dirty; }
    // Indices that were drawn at the last upload: triangles naming a missing vertex are left out.
    int getDrawnIndexCount() const { return m_drawnIndexCount; }

private:
    QSharedPointer<QVector<QVector3D>> m_vertices;
    QSharedPointer<QVector<unsigned int>> m_indices;
    QVector<QVector2D> m_texCoords;
    QImage m_image;
    QOpenGLBuffer m_vertexBuffer;
    QOpenGLBuffer m_indexBuffer;
    QOpenGLBuffer m_texCoordBuffer;
    int m_drawnIndexCount = 0;
    bool m_dirty = true;
};
