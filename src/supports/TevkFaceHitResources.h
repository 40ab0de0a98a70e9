#pragma once

#include <QMatrix4x4>
#include <QObject>
#include <QSharedPointer>

class QImage;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class TevkModelInstance;

// The face-index program and the small framebuffer of the off-screen hit tests, made once per
// OpenGL context and dropped with it: support generation runs a hit test for every candidate, so
// building them per test would cost more than the tests themselves.
class TevkFaceHitResources : public QObject
{
public:
    static constexpr int kImageSize = 64;        // side of the hit image, pixels
    static constexpr quint32 kNoFace = 0xFFFFFF; // the white background

    enum class Cull
    {
        None,
        Front,
        Back
    };

    // Those of the current context, made on first use. Null (with a warning) without a current
    // context or when the program cannot be built.
    static TevkFaceHitResources* forCurrentContext();

    QSharedPointer<QOpenGLShaderProgram> program() const { return m_program; }

    // Draws the instance's triangles in their index colours into the hit image and reads it back,
    // rows from the top. The image is single-sampled with blending and dithering off, so that a
    // pixel names its triangle exactly. Every OpenGL state it touches is put back as it was.
    QImage render(TevkModelInstance& instance, const QMatrix4x4& projection, const QMatrix4x4& view, Cull cull);

    // A view from `from` towards `to`. Up is the plate's y axis unless the view runs along it.
    static QMatrix4x4 lookAt(const QVector3D& from, const QVector3D& to);
    // The triangle a pixel names, or kNoFace.
    static quint32 faceAt(const QImage& image, int column, int row);

private:
    TevkFaceHitResources() = default;
    ~TevkFaceHitResources() override;
    bool create();

    QSharedPointer<QOpenGLShaderProgram> m_program;
    QOpenGLFramebufferObject* m_fbo = nullptr;
};
