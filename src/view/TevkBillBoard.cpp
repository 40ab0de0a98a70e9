/*
 * Draws a textured square that cancels the view's rotation, and lets it be dragged on its own
 * facing plane. computeMatrix stores the facing frame with which the drag methods project the
 * cursor, so it must have run, and the window matrix must be set, before a drag begins. Vertex
 * data goes to the GPU only inside a draw or pick.
 */
#include "TevkBillBoard.h"

#include "BlendFunc.h"
#include "TevkPlaneProjector.h"
#include "TevkRenderInfo.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStateSet.h"
#include "Texture2D.h"

#include <QOpenGLShaderProgram>
#include <QPoint>

TevkBillBoard::TevkBillBoard()
    : m_vertices({QVector3D(-5, 5, 0), QVector3D(-5, -5, 0), QVector3D(5, 5, 0), QVector3D(5, -5, 0)}),
      m_texCoords({QVector2D(0, 1), QVector2D(0, 0), QVector2D(1, 1), QVector2D(1, 0)}),
      m_quadStateSet(QSharedPointer<TevkStateSet>::create())
{
    initQuadStateSet();
}

TevkBillBoard::~TevkBillBoard() = default;

void TevkBillBoard::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

bool TevkBillBoard::computeMatrix(QMatrix4x4& modelView)
{
    // The transpose of a pure rotation undoes it, so modelView x F keeps only the translation.
    QMatrix4x4 facing;
    // Valid only while modelView holds no scale or shear; otherwise the transpose is not the
    // inverse.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            facing(r, c) = modelView(c, r);
    facing(0, 3) = m_pivotPoint.x();
    facing(1, 3) = m_pivotPoint.y();
    facing(2, 3) = m_pivotPoint.z();
    m_facingMatrix = facing;

    // The rightmost step acts first: with local position (20, 0, 0), factor 0.1 and no drag,
    // corner (5, 5, 0) becomes (25, 5, 0) and then (2.5, 0.5, 0). The drag offset is applied after
    // the scale, so the factor does not shrink it.
    QMatrix4x4 local;
    local.translate(m_movingOffset);
    local.scale(m_frustumFactor, m_frustumFactor, 1.0f);
    local.translate(m_localPosition);
    modelView = modelView * facing * local;
    return true;
}

void TevkBillBoard::putTexture(const QImage& image)
{
    auto texture = QSharedPointer<Texture2D>::create();
    texture->setImage(image);
    texture->setMagnificationFilter(QOpenGLTexture::Linear);
    texture->setMinificationFilter(QOpenGLTexture::LinearMipMapLinear);
    texture->setWrapMode(QOpenGLTexture::DirectionS, QOpenGLTexture::ClampToEdge);
    texture->setWrapMode(QOpenGLTexture::DirectionT, QOpenGLTexture::ClampToEdge);
    texture->setMaximumAnisotropy(16.0f);
    // Replaces the texture before it, which goes with its entry.
    m_quadStateSet->setTextureAttribute(0, texture);
    m_shownImage = image;
}

void TevkBillBoard::initQuadStateSet()
{
    // A new set drops all earlier attributes and modes; a pointer fetched before this call still
    // refers to the old set.
    m_quadStateSet = QSharedPointer<TevkStateSet>::create();
    putTexture(m_image);
    auto blend = QSharedPointer<BlendFunc>::create();
    blend->setFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_quadStateSet->setAttribute(blend);
    m_quadStateSet->setMode(GL_BLEND, TevkStateSet::ON);
    // Over everything drawn before it.
    m_quadStateSet->setMode(GL_DEPTH_TEST, TevkStateSet::OFF);
}

// Changes only the texture. setImage and setHoveredImage merely store pictures, so a new one shows
// after the next call here or to initQuadStateSet.
void TevkBillBoard::setHovered(bool hovered)
{
    putTexture(hovered ? m_hoveredImage : m_image);
}

void TevkBillBoard::setRadius(float radius)
{
    m_vertices = {QVector3D(-radius, radius, 0), QVector3D(-radius, -radius, 0), QVector3D(radius, radius, 0),
                  QVector3D(radius, -radius, 0)};
    // A radius set after the first draw reaches the buffer too.
    m_dirty = true;
}

bool TevkBillBoard::projectOnFacingPlane(const QPoint& windowPoint, QVector3D& out)
{
    // The plane z = 0 is meant in the facing frame, and the matrix below includes that frame, so
    // the point comes out in the coordinates where computeMatrix adds the offset.
    TevkPlaneProjector projector(QVector4D(0.0f, 0.0f, 1.0f, 0.0f));
    projector.setMVPWMatrix(m_mvpw * m_facingMatrix);
    return projector.project(windowPoint, out);
}

void TevkBillBoard::beginMoving(const QPoint& windowPoint)
{
    QVector3D point;
    projectOnFacingPlane(windowPoint, point);
    m_movingBegin = point;
    m_movingOffset = QVector3D();
}

void TevkBillBoard::onMoving(const QPoint& windowPoint)
{
    QVector3D point;
    projectOnFacingPlane(windowPoint, point);
    // Measured from the press point, not from the previous move, so errors do not add up: a press
    // at (2, 1, 0) and a cursor at (5, 3, 0) give (3, 2, 0).
    m_movingOffset = point - m_movingBegin;
}

void TevkBillBoard::endMoving()
{
    m_movingBegin = QVector3D();
    m_movingOffset = QVector3D();
}

void TevkBillBoard::bindBuffers(QOpenGLShaderProgram& program)
{
    if (!m_glInitialized) {
        initializeOpenGLFunctions();
        m_glInitialized = true;
    }
    // Whichever draw comes first builds both buffers, so a pick before the first render leaves
    // the render a complete square.
    if (m_dirty) {
        m_buffers.upload(m_vertices, m_texCoords);
        m_dirty = false;
    }
    m_buffers.bind(program);
}

void TevkBillBoard::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    if (!isShown() || !program)
        return;
    bindBuffers(*program);
    TevkRenderSceneVistor* visitor = renderInfo.getRenderVistor();
    if (visitor) {
        // Pushed after the early return and popped once drawn, under the same condition, so pushes
        // and pops stay paired.
        visitor->pushStateSet(m_quadStateSet.data());
        visitor->applyState();
    }
    glDrawArrays(GL_QUAD_STRIP, 0, m_vertices.size());
    if (visitor)
        visitor->popStateSet();
    m_buffers.release();
}

// Pushes no state set, so the caller's blending and depth test settings stay in force during a
// pick.
void TevkBillBoard::drawForPicked(QOpenGLShaderProgram& program)
{
    if (!isShown())
        return;
    bindBuffers(program);
    // The texture coordinates are bound but unused: the whole square answers a pick.
    glDrawArrays(GL_QUAD_STRIP, 0, m_vertices.size());
    m_buffers.release();
}
