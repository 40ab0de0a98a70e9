/*
 * Records image and sampling settings on the CPU side and creates the OpenGL texture lazily in
 * apply. The setters only raise a flag, so they need no current context; the next apply sends the
 * parameters once and clears it.
 */
#include "Texture2D.h"

void Texture2D::setImage(const QImage& image)
{
    m_image = image;
    m_parametersChanged = true;
}

void Texture2D::setMinificationFilter(QOpenGLTexture::Filter filter)
{
    m_minFilter = filter;
    m_parametersChanged = true;
}

void Texture2D::setMagnificationFilter(QOpenGLTexture::Filter filter)
{
    m_magFilter = filter;
    m_parametersChanged = true;
}

void Texture2D::setWrapMode(QOpenGLTexture::CoordinateDirection direction, QOpenGLTexture::WrapMode mode)
{
    // Only S and T are kept; another direction changes no wrap mode.
    if (direction == QOpenGLTexture::DirectionS)
        m_wrapS = mode;
    else if (direction == QOpenGLTexture::DirectionT)
        m_wrapT = mode;
    m_parametersChanged = true;
}

void Texture2D::setMaximumAnisotropy(float anisotropy)
{
    m_maxAnisotropy = anisotropy;
    m_parametersChanged = true;
}

void Texture2D::applyTexParameters() const
{
    // Before the first apply there is nothing to configure; apply calls this again after creating
    // the texture.
    if (!m_texture)
        return;
    m_texture->setMagnificationFilter(m_magFilter);
    m_texture->setMinificationFilter(m_minFilter);
    m_texture->setWrapMode(QOpenGLTexture::DirectionS, m_wrapS);
    m_texture->setWrapMode(QOpenGLTexture::DirectionT, m_wrapT);
    m_texture->setMaximumAnisotropy(m_maxAnisotropy);
}

void Texture2D::apply(TevkState&) const
{
    if (m_texture) {
        m_texture->bind();
        if (m_parametersChanged) {
            applyTexParameters();
            m_parametersChanged = false;
        }
        return;
    }
    if (m_image.isNull()) {
        // Without an image, unbinding keeps the previously bound texture from showing on this
        // object's geometry.
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    // OpenGL's rows run bottom-up.
    m_texture = QSharedPointer<QOpenGLTexture>::create(m_image.mirrored(false, true), QOpenGLTexture::GenerateMipMaps);
    // The constructor's upload need not leave the texture bound, so it is bound explicitly for the
    // coming draw.
    m_texture->bind();
    applyTexParameters();
    m_parametersChanged = false;
}
