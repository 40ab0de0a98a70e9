#pragma once

#include <QMatrix4x4>
#include <QObject>
#include <QSharedPointer>

#include <memory>
#include <unordered_map>

class QImage;
class QOpenGLBuffer;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class TevkModelData;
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

    // With own buffers on, render() draws a mesh from buffers of this context that it makes from
    // the mesh's arrays on first use, instead of through the mesh's draw(): that writes the
    // mesh's buffer handles and context binding, which the 3D view draws with on the GUI thread.
    // The generation worker turns it on for its context, so that its thousands of hit tests only
    // read the model; the buffers stay while the mesh's arrays do, until dropMeshBuffers() (with
    // this context current) or the context goes. The meshes must outlive their use here.
    void setOwnMeshBuffers(bool own) { m_ownMeshBuffers = own; }
    bool ownMeshBuffers() const { return m_ownMeshBuffers; }
    void dropMeshBuffers();
    // Draws the mesh from this context's own buffers with the program bound (a_position, a_color).
    void drawOwnBuffers(const TevkModelData& mesh, QOpenGLShaderProgram& program);

    // A view from `from` towards `to`. Up is the plate's y axis unless the view runs along it.
    static QMatrix4x4 lookAt(const QVector3D& from, const QVector3D& to);
    // The triangle a pixel names, or kNoFace.
    static quint32 faceAt(const QImage& image, int column, int row);

private:
    TevkFaceHitResources();
    ~TevkFaceHitResources() override;
    bool create();

    struct MeshBuffers;

    QSharedPointer<QOpenGLShaderProgram> m_program;
    QOpenGLFramebufferObject* m_fbo = nullptr;
    bool m_ownMeshBuffers = false;
    std::unordered_map<const TevkModelData*, std::unique_ptr<MeshBuffers>> m_meshBuffers;
};
