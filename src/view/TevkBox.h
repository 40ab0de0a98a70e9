#pragma once

#include "TevkDrawable.h"

#include <QOpenGLBuffer>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

// The wire box around the selection: the outline of each of the six faces as line pairs.
class TevkBox : public TevkDrawable
{
public:
    TevkBox();
    ~TevkBox() override;

    void draw(TevkRenderInfo& renderInfo) override;

    TevkBox* setMinPoint(const QVector3D& point);
    TevkBox* setMaxPoint(const QVector3D& point);
    QVector3D getMinPoint() const { return m_minPoint; }
    QVector3D getMaxPoint() const { return m_maxPoint; }
    // 48 vertices from the two corners.
    void build();
    // Corners back to the empty box; nothing left to draw.
    void reset();
    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }

    const QVector<QVector3D>& getVertices() const { return *m_vertices; }

private:
    QVector3D m_minPoint;
    QVector3D m_maxPoint;
    QSharedPointer<QVector<QVector3D>> m_vertices;
    QOpenGLBuffer m_vertexBuffer;
    bool m_uploadNeeded = true;
    bool m_visible = false;
};
