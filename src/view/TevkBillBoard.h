#pragma once

#include "TevkDrawable.h"
#include "TevkTexturedBuffers.h"

#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QSharedPointer>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

class QOpenGLShaderProgram;
class QPoint;
class TevkStateSet;

// A textured square of the 3D view that always faces the screen and keeps its size on screen,
// attached to a world point (the move and scale handles beside the selection). A scale drag
// carries it along under the cursor; the release puts it back.
class TevkBillBoard : public TevkDrawable, protected QOpenGLFunctions
{
public:
    using VisitBase = TevkDrawable; // visitors without an apply for this class see it as this

    TevkBillBoard();
    ~TevkBillBoard() override;

    void accept(TevkNodeVistor& visitor) override;

    // Rewrites the model-view matrix M in place into M x F x T: F turns the square to face the
    // screen at the pivot point, T adds the drag offset, the screen scale and the local position.
    bool computeMatrix(QMatrix4x4& modelView);
    // Drawn facing the screen.
    void computeDrawMatrix(QMatrix4x4& modelView) override { computeMatrix(modelView); }

    // Texture of the normal picture, blending, no depth test.
    void initQuadStateSet();
    // The normal picture again.
    void setDefaultState() { initQuadStateSet(); }
    void setImage(const QImage& image) { m_image = image; }
    void setHoveredImage(const QImage& image) { m_hoveredImage = image; }
    void setHovered(bool hovered);
    void setRadius(float radius);

    void setGloabalVisible(bool visible) { m_globalVisible = visible; }
    void setVisible(bool visible) { m_visible = visible; }
    void setHasSelectedInstance(bool has) { m_hasSelectedInstance = has; }
    bool getGloabalVisible() const { return m_globalVisible; }
    bool getVisible() const { return m_visible; }
    bool getHasSelectedInstance() const { return m_hasSelectedInstance; }
    bool isShown() const { return m_globalVisible && m_visible && m_hasSelectedInstance; }

    void setPivotPoint(const QVector3D& point) { m_pivotPoint = point; }
    QVector3D getPivotPoint() const { return m_pivotPoint; }
    void setLocalPosition(const QVector3D& position) { m_localPosition = position; }
    QVector3D getLocalPosition() const { return m_localPosition; }
    void setFrustumFactor(float factor) { m_frustumFactor = factor; }
    float getFrustumFactor() const { return m_frustumFactor; }
    // The plate-to-window matrix a drag projects the cursor with.
    void setMVPWMatrix(const QMatrix4x4& mvpw) { m_mvpw = mvpw; }
    QMatrix4x4 getFacingMatrix() const { return m_facingMatrix; }

    // The drag, with window points counted from the lower left: the square follows the cursor
    // one to one on its facing plane until endMoving puts it back.
    void beginMoving(const QPoint& windowPoint);
    void onMoving(const QPoint& windowPoint);
    void endMoving();
    QVector3D getMovingOffset() const { return m_movingOffset; }

    const QVector<QVector3D>& getVertices() const { return m_vertices; }
    QSharedPointer<TevkStateSet> getQuadStateSet() const { return m_quadStateSet; }
    // The picture the texture at unit 0 was last made from.
    QImage getShownImage() const { return m_shownImage; }

    void draw(TevkRenderInfo& renderInfo) override;
    // The bare square, transparent corners included, with the program's current "color".
    void drawForPicked(QOpenGLShaderProgram& program);

protected:
    QVector3D m_pivotPoint;       // world point the billboard is attached to
    QVector3D m_localPosition;    // centre offset from the pivot, in scaled screen units
    QVector3D m_movingOffset;     // drag vector on the facing plane
    QMatrix4x4 m_facingMatrix;    // last facing frame built by computeMatrix
    float m_frustumFactor = 1.0f; // world units per scaled screen unit

private:
    void putTexture(const QImage& image);
    // Builds the buffers when needed and binds both to the program's attributes.
    void bindBuffers(QOpenGLShaderProgram& program);
    bool projectOnFacingPlane(const QPoint& windowPoint, QVector3D& out);

    QVector<QVector3D> m_vertices;
    QVector<QVector2D> m_texCoords;
    TevkTexturedBuffers m_buffers;
    QSharedPointer<TevkStateSet> m_quadStateSet;
    QVector3D m_movingBegin; // drag start on the facing plane
    QMatrix4x4 m_mvpw;
    QImage m_image;
    QImage m_hoveredImage;
    QImage m_shownImage;
    bool m_dirty = true;
    bool m_glInitialized = false;
    bool m_globalVisible = true; // user setting: manipulators shown at all
    bool m_visible = false;      // shown in the current mode
    bool m_hasSelectedInstance = false;
};
