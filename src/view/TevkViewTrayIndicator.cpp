/*
 * Draws two triangles at the edges of the plate, each textured with an axis label. The label
 * pictures are painted in the constructor and kept as textures in two state sets. setBuildArea()
 * and setCamdist() only store their values, so build() must follow them to place the triangles;
 * draw() uploads the result when it has changed. Vertices 0 to 2 carry the Y label and 3 to 5 the
 * X label, an order that build() and draw() share.
 */
#include "TevkViewTrayIndicator.h"

#include "TevkRenderInfo.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStateSet.h"
#include "Texture2D.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPainter>

namespace {
QSharedPointer<TevkStateSet> labelStateSet(const QString& text, int pointSize)
{
    auto texture = QSharedPointer<Texture2D>::create();
    texture->setImage(TevkViewTrayIndicator::labelImage(text, pointSize));
    texture->setMagnificationFilter(QOpenGLTexture::Linear);
    // The label lies flat in the plate and may be seen at a slant, where mipmaps and anisotropic
    // filtering keep the text readable.
    texture->setMinificationFilter(QOpenGLTexture::LinearMipMapLinear);
    texture->setWrapMode(QOpenGLTexture::DirectionS, QOpenGLTexture::Repeat);
    texture->setWrapMode(QOpenGLTexture::DirectionT, QOpenGLTexture::Repeat);
    texture->setMaximumAnisotropy(16.0f);
    auto stateSet = QSharedPointer<TevkStateSet>::create();
    stateSet->setTextureAttribute(0, texture);
    return stateSet;
}
} // namespace

TevkViewTrayIndicator::TevkViewTrayIndicator()
{
    initXIndicatorStateSet();
    initYIndicatorStateSet();
}

TevkViewTrayIndicator::~TevkViewTrayIndicator() = default;

// The 4:1 picture matches the triangle's box of 0.2 c by 0.05 c, so the text is not stretched. At
// mid-height, where the text is centred, the triangle shows only the middle 200 of the 400 pixels,
// so a longer text needs a smaller size.
QImage TevkViewTrayIndicator::labelImage(const QString& text, int pointSize)
{
    QImage image(400, 100, QImage::Format_RGBA8888);
    image.fill(QColor(Qt::gray));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Calibri"));
    font.setPointSize(pointSize);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

void TevkViewTrayIndicator::initXIndicatorStateSet()
{
    m_xStateSet = labelStateSet(QStringLiteral("(X)"), 40);
}

void TevkViewTrayIndicator::initYIndicatorStateSet()
{
    m_yStateSet = labelStateSet(QStringLiteral("Column(Y)"), 35);
}

TevkViewTrayIndicator* TevkViewTrayIndicator::setBuildArea(const QVector3D& area)
{
    m_buildArea = area;
    return this;
}

TevkViewTrayIndicator* TevkViewTrayIndicator::setCamdist(float frustumHeight)
{
    m_cameraSize = frustumHeight;
    return this;
}

void TevkViewTrayIndicator::build()
{
    // With c = 100 and a build area of 300 by 200, the Y triangle has its base at y = -100 from x
    // = -10 to 10 and its tip at (0, -105); the X triangle has its base at x = -150 and its tip at
    // (-155, 0).
    const float c = m_cameraSize;
    m_vertices.resize(0);
    m_texCoords.resize(0);
    // The base (0.2 c) carries the picture's top edge, the tip 0.05 c outside takes its bottom middle.
    const float yh = -0.5f * m_buildArea.y();
    m_vertices << QVector3D(-0.1f * c, yh, 0) << QVector3D(0, yh - 0.05f * c, 0) << QVector3D(0.1f * c, yh, 0);
    m_texCoords << QVector2D(0, 1) << QVector2D(0.5f, 0) << QVector2D(1, 1);
    const float xh = -0.5f * m_buildArea.x();
    m_vertices << QVector3D(xh, 0.1f * c, 0) << QVector3D(xh - 0.05f * c, 0, 0) << QVector3D(xh, -0.1f * c, 0);
    m_texCoords << QVector2D(0, 1) << QVector2D(0.5f, 0) << QVector2D(1, 1);
    m_dirty = true;
}

void TevkViewTrayIndicator::draw(TevkRenderInfo& renderInfo)
{
    QOpenGLShaderProgram* program = renderInfo.getProgram();
    TevkRenderSceneVistor* render = renderInfo.getRenderVistor();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Fewer than 6 vertices means that build() has not run. The render visitor is required because
    // the textures are applied through its state sets.
    if (!m_visible || !program || !render || !context || m_vertices.size() < 6)
        return;
    if (m_dirty) {
        m_buffers.upload(m_vertices, m_texCoords);
        m_dirty = false;
    }
    const TevkTexturedBuffers::Locations locations = m_buffers.bind(*program);
    QOpenGLFunctions* gl = context->functions();
    render->pushStateSet(m_yStateSet.data());
    render->applyState();
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    render->popStateSet();
    render->pushStateSet(m_xStateSet.data());
    render->applyState();
    gl->glDrawArrays(GL_TRIANGLES, 3, 3);
    render->popStateSet();
    if (locations.position >= 0)
        program->disableAttributeArray(locations.position);
    if (locations.texCoord >= 0)
        program->disableAttributeArray(locations.texCoord);
    m_buffers.release();
}
