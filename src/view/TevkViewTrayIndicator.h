#pragma once

#include "TevkDrawable.h"
#include "TevkTexturedBuffers.h"

#include <QImage>
#include <QSharedPointer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

class TevkStateSet;

// The plate's axis labels: a flat triangle on the middle of the plate edge at y = -Y/2 reading
// "Column(Y)" and one on the edge at x = -X/2 reading "(X)", tips pointing outwards. Sized by the
// view's frustum height, so they keep their size on screen.
class TevkViewTrayIndicator : public TevkDrawable
{
public:
    TevkViewTrayIndicator();
    ~TevkViewTrayIndicator() override;

    void draw(TevkRenderInfo& renderInfo) override;

    TevkViewTrayIndicator* setBuildArea(const QVector3D& area);
    TevkViewTrayIndicator* setCamdist(float frustumHeight);
    // Six vertices and their texture coordinates: the "Column(Y)" triangle, then "(X)".
    void build();
    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }

    const QVector<QVector3D>& getVertices() const { return m_vertices; }
    const QVector<QVector2D>& getTexCoords() const { return m_texCoords; }
    QSharedPointer<TevkStateSet> getXLabelStateSet() const { return m_xStateSet; }
    QSharedPointer<TevkStateSet> getYLabelStateSet() const { return m_yStateSet; }

    // The 400 x 100 label picture: white text on grey.
    static QImage labelImage(const QString& text, int pointSize);

private:
    void initXIndicatorStateSet();
    void initYIndicatorStateSet();

    QVector<QVector3D> m_vertices;
    QVector<QVector2D> m_texCoords;
    TevkTexturedBuffers m_buffers;
    QSharedPointer<TevkStateSet> m_xStateSet;
    QSharedPointer<TevkStateSet> m_yStateSet;
    QVector3D m_buildArea;     // mm
    float m_cameraSize = 0.0f; // the view's frustum height, mm
    bool m_dirty = true;
    bool m_visible = false;
};
