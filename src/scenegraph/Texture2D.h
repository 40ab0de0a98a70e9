#pragma once

#include "TevkStateAttribute.h"

#include <QImage>
#include <QOpenGLTexture>
#include <QSharedPointer>

// A 2D texture made from an image at its first apply; a later image needs a new object.
class Texture2D : public TevkStateAttribute
{
public:
    Texture2D() = default;

    void setImage(const QImage& image);
    void setMinificationFilter(QOpenGLTexture::Filter filter);
    void setMagnificationFilter(QOpenGLTexture::Filter filter);
    void setWrapMode(QOpenGLTexture::CoordinateDirection direction, QOpenGLTexture::WrapMode mode);
    void setMaximumAnisotropy(float anisotropy);

    QOpenGLTexture* getTexture() const { return m_texture.data(); }

    void applyTexParameters() const;

    TevkStateAttribute* createDefault() const override { return new Texture2D(); }
    Type getType() const override { return TEXTURE; }
    void apply(TevkState& state) const override;

private:
    QOpenGLTexture::Filter m_minFilter = QOpenGLTexture::Linear;
    QOpenGLTexture::Filter m_magFilter = QOpenGLTexture::Linear;
    QOpenGLTexture::WrapMode m_wrapS = QOpenGLTexture::Repeat;
    QOpenGLTexture::WrapMode m_wrapT = QOpenGLTexture::Repeat;
    float m_maxAnisotropy = 1.0f;
    QImage m_image;
    // Made and refreshed inside the const apply.
    mutable QSharedPointer<QOpenGLTexture> m_texture;
    mutable bool m_parametersChanged = true;
};
