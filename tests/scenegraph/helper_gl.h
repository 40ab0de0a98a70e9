#pragma once

// An OpenGL 2.1 compatibility context with an off-screen framebuffer (24-bit depth, 8-bit
// stencil), and small meshes whose pixels are easy to predict: with ortho2D() one world unit is
// one pixel and pixel (x, y) (origin bottom left) shows world point (x + 0.5, y + 0.5).
#include <QColor>
#include <QMatrix4x4>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QVector3D>
#include <QVector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class TevkModelData;

class GlFixture
{
public:
    GlFixture();
    ~GlFixture();

    // False with a message when no context can be made (not under Xvfb).
    bool init(QString* error);
    // A fresh bound framebuffer of the given size, cleared to the colour with depth 1, stencil 0.
    void beginFrame(int width, int height, const QColor& clear = QColor(0, 0, 0));
    QColor pixel(int x, int y) const;
    QOpenGLContext* context() const { return m_context; }

    // A linked program from two shader files or from source text; null with a warning on failure.
    static QSharedPointer<QOpenGLShaderProgram> program(const QString& vertexFile, const QString& fragmentFile,
                                                        QString* log = nullptr);
    static QSharedPointer<QOpenGLShaderProgram> programFromSource(const char* vertex, const char* fragment);

    QMatrix4x4 ortho2D() const;
    // Maps normalised device coordinates onto the framebuffer's pixels and depth 0..1.
    QMatrix4x4 windowMatrix() const;

private:
    QOffscreenSurface* m_surface = nullptr;
    QOpenGLContext* m_context = nullptr;
    QOpenGLFramebufferObject* m_fbo = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// A mesh of axis-parallel rectangles at height z, two triangles each, with the corner arrays a
// loaded model carries (normals, picking colours, indices).
QSharedPointer<TevkModelData> rectanglesMesh(const QVector<QRectF>& rectangles, float z = 0.0f);
// Appends a triangle to the arrays of a mesh built by rectanglesMesh; call rebuildPickColors after.
void appendTriangle(TevkModelData& mesh, const QVector3D& a, const QVector3D& b, const QVector3D& c);
// Numbers the triangles in index order in the colour array, as the model loader does.
void rebuildPickColors(TevkModelData& mesh);
