// The 3D view, the picking renders and the support generator all need an OpenGL 2.1
// compatibility context with GLSL 1.20, a 24-bit depth and 8-bit stencil buffer and framebuffer
// objects. This proves the test display provides them, and that pixels read back are exact.
#include "TevkTestEnv.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>

// Both tests share the one context that initTestCase leaves current on the offscreen surface;
// neither makes it current again.
class TestOpenGLContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void versionAndBuffers();
    void shaderDrawsIntoFramebufferWithStencil();

private:
    QOpenGLContext* m_ctx = nullptr;
    QOffscreenSurface* m_surface = nullptr;
};

void TestOpenGLContext::initTestCase()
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
    m_ctx = new QOpenGLContext;
    // The format is only a request, and the driver may answer with another one. The tests
    // therefore ask the context and the framebuffer what they really got.
    m_ctx->setFormat(format);
    QVERIFY2(m_ctx->create(), "no OpenGL context: run under Xvfb (xvfb-run -a)");
    QVERIFY(m_ctx->makeCurrent(m_surface));
}

void TestOpenGLContext::cleanupTestCase()
{
    // The context is released and deleted before the surface it was current on.
    if (m_ctx)
        m_ctx->doneCurrent();
    delete m_ctx;
    delete m_surface;
}

void TestOpenGLContext::versionAndBuffers()
{
    const QSurfaceFormat f = m_ctx->format();
    // Pairs compare the major number first, so 3.0 passes although its minor number is below 1.
    QVERIFY(qMakePair(f.majorVersion(), f.minorVersion()) >= qMakePair(2, 1));
    // Contexts older than 3.2 may report no profile at all, so the check rules out the core
    // profile instead of demanding the compatibility one.
    QVERIFY(f.profile() != QSurfaceFormat::CoreProfile);
    auto* gl = m_ctx->versionFunctions<QOpenGLFunctions_2_1>();
    QVERIFY(gl);
    QVERIFY(gl->initializeOpenGLFunctions());
    const QByteArray glsl(reinterpret_cast<const char*>(gl->glGetString(GL_SHADING_LANGUAGE_VERSION)));
    QVERIFY2(!glsl.isEmpty(), "no GLSL version");
    // Vendor text may follow the number after a space, so only the first word is parsed: "1.20
    // xyz" gives 1.2.
    QVERIFY(glsl.split(' ').first().toDouble() >= 1.2);
}

void TestOpenGLContext::shaderDrawsIntoFramebufferWithStencil()
{
    auto* gl = m_ctx->versionFunctions<QOpenGLFunctions_2_1>();
    QVERIFY(gl && gl->initializeOpenGLFunctions());

    QOpenGLFramebufferObject fbo(64, 64, QOpenGLFramebufferObject::CombinedDepthStencil);
    QVERIFY(fbo.isValid());
    QVERIFY(fbo.bind());
    GLint depthBits = 0, stencilBits = 0;
    // Asked while the framebuffer object is bound, so the answers describe its attachments and not
    // the surface's buffers.
    gl->glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    gl->glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    QVERIFY(depthBits >= 24);
    QCOMPARE(stencilBits, 8);

    QOpenGLShaderProgram program;
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Vertex, "#version 120\n"
                                                                    "attribute vec3 a_position;\n"
                                                                    "void main() { gl_Position = vec4(a_position, 1.0); }\n"));
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Fragment, "#version 120\n"
                                                                      "uniform vec4 color;\n"
                                                                      "void main() { gl_FragColor = color; }\n"));
    QVERIFY2(program.link(), qPrintable(program.log()));
    QVERIFY(program.bind());

    gl->glViewport(0, 0, 64, 64);
    gl->glClearColor(0, 0, 0, 1);
    gl->glClearStencil(0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // Left half of the screen writes 1 into the stencil without touching colour.
    const GLfloat left[] = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, -1, 0, 0, 1, 0, -1, 1, 0};
    // The vertex shader applies no matrix, so these are clip coordinates: two triangles over -1..1
    // on both axes fill all 64 by 64 pixels. The array above stops at x = 0, which is column 32.
    const GLfloat full[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
    const int loc = program.attributeLocation("a_position");
    QVERIFY(loc >= 0);
    program.enableAttributeArray(loc);
    gl->glEnable(GL_STENCIL_TEST);
    gl->glStencilFunc(GL_ALWAYS, 1, 0xFF);
    // Each fragment passes GL_ALWAYS, and GL_REPLACE then stores the reference value 1.
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Only the pointer is kept, so the array must live until the draw call has read it.
    program.setAttributeArray(loc, left, 3);
    gl->glDrawArrays(GL_TRIANGLES, 0, 6);

    // A full-screen draw only lands where the stencil holds 1.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glStencilFunc(GL_EQUAL, 1, 0xFF);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Whole 255ths survive an 8-bit buffer unchanged, so the values read back can be compared
    // without a tolerance.
    program.setUniformValue("color", QVector4D(0.0f, 161 / 255.0f, 223 / 255.0f, 1.0f));
    program.setAttributeArray(loc, full, 3);
    gl->glDrawArrays(GL_TRIANGLES, 0, 6);
    gl->glDisable(GL_STENCIL_TEST);
    program.disableAttributeArray(loc);

    unsigned char px[4] = {};
    gl->glReadPixels(16, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    QCOMPARE(int(px[0]), 0);
    QCOMPARE(int(px[1]), 161);
    QCOMPARE(int(px[2]), 223);
    // Column 48 is centred at x = 48.5 / 32 - 1, about 0.52, where the stencil is still 0, so the
    // black of the clear must remain. Column 16 above lies at about -0.48, inside the mask.
    gl->glReadPixels(48, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    QCOMPARE(int(px[0]) + int(px[1]) + int(px[2]), 0);
    fbo.release();
}

TEVK_TEST_MAIN(TestOpenGLContext)
#include "tst_gl_opengl_context.moc"
