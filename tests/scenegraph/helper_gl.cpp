/*
 * Sets up an off-screen OpenGL context for render tests, compiles shader programs and builds small
 * indexed meshes. init() has to succeed before a frame is begun, a pixel read or a program built,
 * since these need the current context. beginFrame() replaces the framebuffer and stores the size
 * from which ortho2D() and windowMatrix() are computed, so both are asked for after it. On the
 * mesh side, rectanglesMesh() adds its triangles through appendTriangle() and finishes with
 * rebuildPickColors().
 */
#include "helper_gl.h"

#include "TevkGeneratePickColorFunctor.h"
#include "TevkModelData.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

GlFixture::GlFixture() = default;

// The framebuffer's GL objects can only be released with the context current, so it goes first;
// the surface outlives the context that uses it. The null checks cover a fixture that was never
// initialised.
GlFixture::~GlFixture()
{
    if (m_context && m_surface)
        m_context->makeCurrent(m_surface);
    delete m_fbo;
    if (m_context)
        m_context->doneCurrent();
    delete m_context;
    delete m_surface;
}

bool GlFixture::init(QString* error)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    m_surface = new QOffscreenSurface;
    m_surface->setFormat(format);
    m_surface->create();
    m_context = new QOpenGLContext;
    m_context->setFormat(format);
    // The context stays current after success. After a failure the half-made objects remain for
    // the destructor.
    if (!m_context->create() || !m_context->makeCurrent(m_surface)) {
        if (error)
            *error = "no OpenGL context: run under Xvfb (xvfb-run -a)";
        return false;
    }
    return true;
}

void GlFixture::beginFrame(int width, int height, const QColor& clear)
{
    delete m_fbo;
    m_width = width;
    m_height = height;
    m_fbo = new QOpenGLFramebufferObject(width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
    m_fbo->bind();
    QOpenGLFunctions* gl = m_context->functions();
    gl->glViewport(0, 0, width, height);
    gl->glClearColor(float(clear.redF()), float(clear.greenF()), float(clear.blueF()), float(clear.alphaF()));
    gl->glClearDepthf(1.0f);
    gl->glClearStencil(0);
    // glClear writes the stencil through this mask; a narrower one left by an earlier frame would
    // keep some bits from being cleared.
    gl->glStencilMask(0xFF);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Reads from the framebuffer bound at the time of the call.
QColor GlFixture::pixel(int x, int y) const
{
    unsigned char rgba[4] = {};
    m_context->functions()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return QColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

QSharedPointer<QOpenGLShaderProgram> GlFixture::program(const QString& vertexFile, const QString& fragmentFile,
                                                        QString* log)
{
    auto program = QSharedPointer<QOpenGLShaderProgram>::create();
    // Stops at the first step that fails, so the log then tells about that step.
    const bool ok = program->addShaderFromSourceFile(QOpenGLShader::Vertex, vertexFile) &&
                    program->addShaderFromSourceFile(QOpenGLShader::Fragment, fragmentFile) && program->link();
    if (log)
        *log = program->log();
    return ok ? program : QSharedPointer<QOpenGLShaderProgram>();
}

QSharedPointer<QOpenGLShaderProgram> GlFixture::programFromSource(const char* vertex, const char* fragment)
{
    auto program = QSharedPointer<QOpenGLShaderProgram>::create();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link()) {
        qWarning("%s", qPrintable(program->log()));
        return {};
    }
    return program;
}

// Larger z is nearer to the viewer: z = 100 gets depth 0, z = 0 gets 0.5.
QMatrix4x4 GlFixture::ortho2D() const
{
    QMatrix4x4 m;
    m.ortho(0.0f, float(m_width), 0.0f, float(m_height), -100.0f, 100.0f);
    return m;
}

// On a framebuffer 200 wide, x = -1 becomes 0 and x = 1 becomes 200.
QMatrix4x4 GlFixture::windowMatrix() const
{
    QMatrix4x4 m;
    m.translate(m_width / 2.0f, m_height / 2.0f, 0.5f);
    m.scale(m_width / 2.0f, m_height / 2.0f, 0.5f);
    return m;
}

void rebuildPickColors(TevkModelData& mesh)
{
    auto colors = QSharedPointer<QVector<QVector4D>>::create();
    TevkGeneratePickColorFunctor functor;
    functor.setColorArray(colors.data());
    const QVector<unsigned int>& indices = *mesh.getIndexArray();
    // An incomplete triple at the end is left out.
    for (int i = 0; i + 2 < indices.size(); i += 3)
        functor(indices[i], indices[i + 1], indices[i + 2]);
    mesh.setColorArray(colors);
}

QSharedPointer<TevkModelData> rectanglesMesh(const QVector<QRectF>& rectangles, float z)
{
    auto mesh = QSharedPointer<TevkModelData>::create();
    mesh->setVertexArray(QSharedPointer<QVector<QVector3D>>::create());
    mesh->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create());
    mesh->setNormalArray(QSharedPointer<QVector<QVector3D>>::create());
    for (const QRectF& r : rectangles) {
        // For a rectangle of positive size the corners run counter-clockwise with y up, so the
        // normals point to +z.
        const QVector3D a(float(r.left()), float(r.top()), z);
        const QVector3D b(float(r.right()), float(r.top()), z);
        const QVector3D c(float(r.right()), float(r.bottom()), z);
        const QVector3D d(float(r.left()), float(r.bottom()), z);
        appendTriangle(*mesh, a, b, c);
        appendTriangle(*mesh, a, c, d);
    }
    rebuildPickColors(*mesh);
    return mesh;
}

void appendTriangle(TevkModelData& mesh, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    QVector<QVector3D>& vertices = *mesh.getVertexArray();
    QVector<unsigned int>& indices = *mesh.getIndexArray();
    QVector<QVector3D>& normals = *mesh.getNormalArray();
    const QVector3D normal = QVector3D::crossProduct(b - a, c - a).normalized();
    // Corners are not shared between triangles, which gives each triangle its own flat normal and
    // lets it carry its own picking colour. The index is taken before the vertex is appended, so
    // it names the new entry.
    for (const QVector3D& corner : {a, b, c}) {
        indices.append(unsigned(vertices.size()));
        vertices.append(corner);
        normals.append(normal);
    }
}
