#pragma once

#include "TevkBoundingBoxf.h"
#include "TevkDrawable.h"

#include <QOpenGLBuffer>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

class TevkStateSet;

// The printer's build plate: the white plate, a grid one tray interval apart inside the margins,
// the margin frame with its centre cross, the edges of the build volume, and translucent red
// walls on each side of the volume that the models cross. Centred on the origin after build():
// x in [-X/2, X/2], y in [-Y/2, Y/2], the plate at z = 0, the volume up to z = Z.
class TevkWorldViewTray : public TevkDrawable
{
public:
    // Which wall a models' box crosses.
    enum Side
    {
        MinusX = 0,
        PlusX,
        MinusY,
        PlusY,
        Bottom,
        Top,
        SideCount
    };

    TevkWorldViewTray();
    ~TevkWorldViewTray() override;

    void draw(TevkRenderInfo& renderInfo) override;

    TevkWorldViewTray* setTrayInterval(float interval);
    TevkWorldViewTray* setMarginX(float margin);
    TevkWorldViewTray* setMarginY(float margin);
    TevkWorldViewTray* setBuildArea(const QVector3D& area);
    float getTrayInterval() const { return m_trayInterval; }
    float getMarginX() const { return m_marginX; }
    float getMarginY() const { return m_marginY; }
    QVector3D getBuildArea() const { return m_buildArea; }

    // Rebuilds the vertices; does nothing unless every size is above 0. Re-judges the last
    // models' box against the new size.
    void build();
    // Stores the box of all models and decides which walls glow; no rebuild, no repaint.
    void checkCollisionWithModels(const TevkBoundingBoxf& box);
    bool hasCollision(Side side) const { return m_collision[side]; }

    const QVector<QVector3D>& getVertices() const { return m_vertices; }
    int getThinLinesEnd() const { return m_thinLinesEnd; }
    int getThickLinesEnd() const { return m_thickLinesEnd; }
    int getPlaneEnd() const { return m_planeEnd; }
    bool isUploadNeeded() const { return m_uploadNeeded; }

    QSharedPointer<TevkStateSet> getLineStateSet() const { return m_lineStateSet; }
    QSharedPointer<TevkStateSet> getThickLineStateSet() const { return m_thickLineStateSet; }
    QSharedPointer<TevkStateSet> getBottomPlaneStateSet() const { return m_bottomPlaneStateSet; }
    QSharedPointer<TevkStateSet> getNormalPlaneStateSet() const { return m_normalPlaneStateSet; }

private:
    void initLineStateSet();
    void initThickLineStateSet();
    void initBottomPlaneStateSet();
    void initNormalPlaneStateSet();
    void computeCollisions();

    float m_trayInterval = -1.0f;               // mm between grid lines
    float m_marginX = -1.0f;                    // mm of ungridded border along x
    float m_marginY = -1.0f;                    // mm of ungridded border along y
    QVector3D m_buildArea{-1.0f, -1.0f, -1.0f}; // mm
    QVector<QVector3D> m_vertices;
    QOpenGLBuffer m_vertexBuffer;
    QSharedPointer<TevkStateSet> m_lineStateSet;
    QSharedPointer<TevkStateSet> m_thickLineStateSet;
    QSharedPointer<TevkStateSet> m_bottomPlaneStateSet;
    QSharedPointer<TevkStateSet> m_normalPlaneStateSet;
    TevkBoundingBoxf m_modelsBox; // empty until told
    // Vertex counts at the end of each range, in array order; the top quad runs to the end.
    int m_thinLinesEnd = 0;
    int m_thickLinesEnd = 0;
    int m_planeEnd = 0;
    int m_plusXEnd = 0;
    int m_minusXEnd = 0;
    int m_plusYEnd = 0;
    int m_minusYEnd = 0;
    bool m_uploadNeeded = true;
    bool m_collision[SideCount] = {false, false, false, false, false, false};
};
