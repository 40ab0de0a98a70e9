// The scene graph binds the shaders' attributes and uniforms by name and relies on what each
// program computes (pick colours read back exactly, clip planes, the layer image's alpha rules),
// so every pair is compiled and linked here as the views pair them, and the computations that
// other code decodes from pixels are checked by drawing into a framebuffer.
#include "TevkTestEnv.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>

#include <memory>

namespace {

// Two counter-clockwise triangles, three coordinates per vertex, that fill clip space from -1 to
// 1. With identity matrices they cover the whole viewport and count as front faces under OpenGL's
// default winding.
const GLfloat kQuad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
// Same vertex order as kQuad, with -1 mapped to 0 and 1 to 1. In a target n pixels wide, pixel i
// therefore samples at (i + 0.5) / n, the centre of texel i.
const GLfloat kQuadTex[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};

} // namespace

// One context, made current in initTestCase(), serves all the tests, so OpenGL state set by one
// test carries over to the next. Programs and framebuffers are locals of the test that makes them
// and are gone before the context is deleted.
class TestGlShaders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pairsLinkWithTheirInterface_data();
    void pairsLinkWithTheirInterface();
    void pickFaceColoursReadBackExactly();
    void lightingFollowsTheFixedDirectionAndClipsInEyeSpace();
    void sliceLightingSwapsMaterialsWhenMirrored_data();
    void sliceLightingSwapsMaterialsWhenMirrored();
    void sliceLayerAlphaRules();

private:
    std::unique_ptr<QOpenGLShaderProgram> link(const QString& vertex, const QString& fragment);
    QVector<QRgb> drawLayer(const QVector<QRgb>& texels, bool isImage, const QVector4D& colour);

    QOpenGLContext* m_ctx = nullptr;
    QOffscreenSurface* m_surface = nullptr;
    // Belongs to the context, which is why cleanupTestCase() does not delete it.
    QOpenGLFunctions_2_1* m_gl = nullptr;
};

void TestGlShaders::initTestCase()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // Version 2.1 is the one that goes with GLSL 1.20. The compatibility profile keeps what the
    // tests use beyond shaders: glClipPlane() and vertex arrays read straight from client memory.
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    m_surface = new QOffscreenSurface;
    m_surface->setFormat(format);
    m_surface->create();
    m_ctx = new QOpenGLContext;
    m_ctx->setFormat(format);
    // A failure here ends initTestCase(), and Qt Test then runs none of the test functions, so
    // they can take a current context for granted.
    QVERIFY2(m_ctx->create(), "no OpenGL context: run under Xvfb (xvfb-run -a)");
    QVERIFY(m_ctx->makeCurrent(m_surface));
    // Null when the context cannot offer the 2.1 functions, hence the check before the call on it.
    m_gl = m_ctx->versionFunctions<QOpenGLFunctions_2_1>();
    QVERIFY(m_gl && m_gl->initializeOpenGLFunctions());
}

void TestGlShaders::cleanupTestCase()
{
    // The context is null if setup stopped before making it. It is released before the surface it
    // is current on goes away; deleting a null pointer does nothing.
    if (m_ctx)
        m_ctx->doneCurrent();
    delete m_ctx;
    delete m_surface;
}

std::unique_ptr<QOpenGLShaderProgram> TestGlShaders::link(const QString& vertex, const QString& fragment)
{
    auto program = std::make_unique<QOpenGLShaderProgram>();
    // The conditions stop at the first failure, so the log printed below is that of the stage that
    // failed: vertex shader, fragment shader or link. Callers get null and must check it before
    // use.
    if (!program->addShaderFromSourceFile(QOpenGLShader::Vertex, vertex) ||
        !program->addShaderFromSourceFile(QOpenGLShader::Fragment, fragment) || !program->link()) {
        qWarning("%s + %s: %s", qPrintable(vertex), qPrintable(fragment), qPrintable(program->log()));
        return nullptr;
    }
    return program;
}

void TestGlShaders::pairsLinkWithTheirInterface_data()
{
    QTest::addColumn<QString>("vertex");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<QStringList>("uniforms");
    // Common to all eight pairs, so each row adds its own names to these two.
    const QStringList matrices = {"modelView", "projection"};
    const QStringList light = {"light.ambient", "light.diffuse", "light.specular"};
    // Members of a GLSL struct are looked up by dotted name, so "material" yields
    // "material.ambient" and so on. The two materials of the sliced view are listed without a
    // transparent member.
    auto material = [](const QString& name, bool transparent) {
        QStringList out;
        for (const char* m : {"ambient", "diffuse", "specular", "shininess"})
            out << name + "." + m;
        if (transparent)
            out << name + ".transparent";
        return out;
    };
    QTest::newRow("plain") << ":/shader/vshader.glsl"
                           << ":/shader/fshader.glsl" << QStringList{"a_position"} << (matrices + QStringList{"color"});
    QTest::newRow("picked") << ":/shader/vshaderPicked.glsl"
                            << ":/shader/fshaderPicked.glsl" << QStringList{"a_position"}
                            << (matrices + QStringList{"color"});
    QTest::newRow("light") << ":/shader/vshaderLight.glsl"
                           << ":/shader/fshaderLight.glsl" << QStringList{"a_position", "a_normal"}
                           << (matrices + light + material("material", true));
    // Fourteen uniforms in all: two matrices, three light colours, four members for each of the
    // two materials, and mirror.
    QTest::newRow("light slice") << ":/shader/vshaderLightSlice.glsl"
                                 << ":/shader/fshaderLightSlice.glsl" << QStringList{"a_position", "a_normal"}
                                 << (matrices + light + material("frontMaterial", false) +
                                     material("backMaterial", false) + QStringList{"mirror"});
    QTest::newRow("pick face") << ":/shader/vshaderPickFace.glsl"
                               << ":/shader/fshaderPickFace.glsl" << QStringList{"a_position", "a_color"} << matrices;
    // These two sources sit at the resource root, not under /shader like the others.
    QTest::newRow("support faces") << ":/vshaderRendFaceForSupport.glsl"
                                   << ":/fshaderRendFaceForSupport.glsl" << QStringList{"a_position", "a_color"}
                                   << matrices;
    QTest::newRow("texture") << ":/shader/vshaderTexture.glsl"
                             << ":/shader/fshaderTexture.glsl" << QStringList{"a_position", "a_texcoord"}
                             << (matrices + QStringList{"texture"});
    QTest::newRow("slice layer") << ":/shader/vshaderSliceLayer.glsl"
                                 << ":/shader/fshaderSliceLayer.glsl" << QStringList{"a_position", "a_texcoord"}
                                 << (matrices + QStringList{"color", "isImage", "texture"});
}

void TestGlShaders::pairsLinkWithTheirInterface()
{
    QFETCH(QString, vertex);
    QFETCH(QString, fragment);
    QFETCH(QStringList, attributes);
    QFETCH(QStringList, uniforms);
    // GLSL allows nothing but comments and white space before #version, and a shader without it is
    // taken as version 1.10. Trimming drops the line end, whichever kind the file has.
    for (const QString& path : {vertex, fragment}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(f.readLine().trimmed() == "#version 120", qPrintable(path));
    }
    const auto program = link(vertex, fragment);
    QVERIFY(program);
    // A location of -1 comes back for an unknown name and may also come back for one that is
    // declared but has no effect on the output. A location of 0 is valid, hence >= 0.
    for (const QString& a : attributes)
        QVERIFY2(program->attributeLocation(a) >= 0, qPrintable("attribute " + a));
    for (const QString& u : uniforms)
        QVERIFY2(program->uniformLocation(u) >= 0, qPrintable("uniform " + u));
}

void TestGlShaders::pickFaceColoursReadBackExactly()
{
    // Both pairs must keep the same encoding: a triangle's number is spread over red, green and
    // blue, lowest byte in red, and put together again from the pixel read back.
    for (const auto& pair :
         {qMakePair(QString(":/shader/vshaderPickFace.glsl"), QString(":/shader/fshaderPickFace.glsl")),
          qMakePair(QString(":/vshaderRendFaceForSupport.glsl"), QString(":/fshaderRendFaceForSupport.glsl"))}) {
        const auto program = link(pair.first, pair.second);
        QVERIFY(program);
        // No multisampling is asked for, so a pixel holds the colour of one triangle and no mix of
        // two numbers along their shared edge.
        QOpenGLFramebufferObject fbo(16, 16, QOpenGLFramebufferObject::Depth);
        QVERIFY(fbo.bind());
        m_gl->glViewport(0, 0, 16, 16);
        // White reads back as 0xFFFFFF, which is neither of the two numbers, so a pixel that was
        // not drawn fails the comparison.
        m_gl->glClearColor(1, 1, 1, 1);
        m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        QVERIFY(program->bind());
        program->setUniformValue("modelView", QMatrix4x4());
        program->setUniformValue("projection", QMatrix4x4());
        // Triangle 0x030201 in the lower-left half, 0x0100FF in the upper-right half.
        const int ids[2] = {0x030201, 0x0100FF};
        QVector<GLfloat> colours;
        // All three corners get the same colour, so interpolation across the triangle leaves it
        // unchanged. 0x030201 becomes 1/255, 2/255 and 3/255.
        for (int t = 0; t < 2; ++t)
            for (int corner = 0; corner < 3; ++corner)
                colours << (ids[t] & 0xFF) / 255.0f << ((ids[t] >> 8) & 0xFF) / 255.0f
                        << ((ids[t] >> 16) & 0xFF) / 255.0f << 1.0f;
        const int pos = program->attributeLocation("a_position");
        const int col = program->attributeLocation("a_color");
        program->enableAttributeArray(pos);
        program->enableAttributeArray(col);
        program->setAttributeArray(pos, kQuad, 3);
        // Split along the other diagonal than kQuad, from lower right to upper left, so that the
        // pixels at (2, 2) and (13, 13) lie well inside the first and the second triangle.
        const GLfloat lowerUpper[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        program->setAttributeArray(pos, lowerUpper, 3);
        // Only the address is handed over; the array must stay alive and unchanged until the draw
        // call has read it.
        program->setAttributeArray(col, colours.constData(), 4);
        m_gl->glDrawArrays(GL_TRIANGLES, 0, 6);
        program->disableAttributeArray(pos);
        program->disableAttributeArray(col);
        unsigned char px[4];
        m_gl->glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // Compared without a tolerance: being off by one in a channel would name another triangle.
        // Bytes 1, 2 and 3 give 1 + 512 + 196608 = 0x030201.
        QCOMPARE(px[0] + (px[1] << 8) + (px[2] << 16), ids[0]);
        m_gl->glReadPixels(13, 13, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        QCOMPARE(px[0] + (px[1] << 8) + (px[2] << 16), ids[1]);
        fbo.release();
    }
}

void TestGlShaders::lightingFollowsTheFixedDirectionAndClipsInEyeSpace()
{
    const auto program = link(":/shader/vshaderLight.glsl", ":/shader/fshaderLight.glsl");
    QVERIFY(program);
    QOpenGLFramebufferObject fbo(16, 16, QOpenGLFramebufferObject::Depth);
    QVERIFY(fbo.bind());
    m_gl->glViewport(0, 0, 16, 16);
    m_gl->glClearColor(0, 0, 0, 0);
    m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    QVERIFY(program->bind());
    // With both matrices the identity, object, eye and clip coordinates are the same, so the clip
    // plane below can be related directly to pixels.
    program->setUniformValue("modelView", QMatrix4x4());
    program->setUniformValue("projection", QMatrix4x4());
    // Ambient goes to red and diffuse to green, and specular is black, so each term can be read in
    // a channel of its own. The white lights below leave these values as they are.
    program->setUniformValue("material.ambient", QVector3D(0.2f, 0.0f, 0.0f));
    program->setUniformValue("material.diffuse", QVector3D(0.0f, 0.5f, 0.0f));
    program->setUniformValue("material.specular", QVector3D(0, 0, 0));
    program->setUniformValue("material.shininess", 32.0f);
    program->setUniformValue("material.transparent", 0.6f);
    program->setUniformValue("light.ambient", QVector3D(1, 1, 1));
    program->setUniformValue("light.diffuse", QVector3D(1, 1, 1));
    program->setUniformValue("light.specular", QVector3D(1, 1, 1));
    // A light position far off the fixed direction changes nothing.
    program->setUniformValue("light.position", QVector3D(-100, -100, -100));
    // The normal along (1, 1, 1) faces the light fully: diffuse factor 1.
    QVector<GLfloat> normals;
    // These normals are about 1.73 long, so the expected green also needs them brought to unit
    // length or the factor capped at 1.
    for (int i = 0; i < 6; ++i)
        normals << 1 << 1 << 1;
    const int pos = program->attributeLocation("a_position");
    const int nrm = program->attributeLocation("a_normal");
    program->enableAttributeArray(pos);
    program->enableAttributeArray(nrm);
    program->setAttributeArray(pos, kQuad, 3);
    program->setAttributeArray(nrm, normals.constData(), 3);
    // Keep only x >= 0 in eye space; the fixed-function model-view is the identity here.
    const GLdouble plane[4] = {1, 0, 0, 0};
    // Keeps the points where the plane equation is not negative, here x >= 0. Under a GLSL 1.20
    // vertex shader this clipping works on gl_ClipVertex, so the shader has to write it.
    m_gl->glClipPlane(GL_CLIP_PLANE0, plane);
    m_gl->glEnable(GL_CLIP_PLANE0);
    m_gl->glDrawArrays(GL_TRIANGLES, 0, 6);
    // The enable belongs to the shared context and would otherwise cut later drawings in half as
    // well.
    m_gl->glDisable(GL_CLIP_PLANE0);
    program->disableAttributeArray(pos);
    program->disableAttributeArray(nrm);
    unsigned char px[4];
    // The centre of pixel 12 lies at x = 2 * 12.5 / 16 - 1 = 0.5625, on the kept side; that of
    // pixel 3 below lies at -0.5625, on the clipped side.
    m_gl->glReadPixels(12, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    QVERIFY(qAbs(px[0] - 51) <= 1);  // ambient 0.2
    // 0.5 * 255 is 127.5, which may land on 127 or 128, hence the tolerance of one.
    QVERIFY(qAbs(px[1] - 128) <= 1); // diffuse 0.5 x 1
    QCOMPARE(int(px[2]), 0);
    QVERIFY(qAbs(px[3] - 153) <= 1); // alpha = transparent
    m_gl->glReadPixels(3, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // Nothing was drawn here, so the pixel still holds the clear colour, zero in all four
    // channels.
    QCOMPARE(px[0] + px[1] + px[2] + px[3], 0); // clipped away
    fbo.release();
}

void TestGlShaders::sliceLightingSwapsMaterialsWhenMirrored_data()
{
    // The four rows are the full truth table: the front material is expected exactly when
    // frontFacing and mirror differ.
    QTest::addColumn<bool>("frontFacing");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<bool>("expectFront");
    QTest::newRow("front face") << true << false << true;
    QTest::newRow("back face") << false << false << false;
    QTest::newRow("front face, mirrored") << true << true << false;
    QTest::newRow("back face, mirrored") << false << true << true;
}

void TestGlShaders::sliceLightingSwapsMaterialsWhenMirrored()
{
    QFETCH(bool, frontFacing);
    QFETCH(bool, mirror);
    QFETCH(bool, expectFront);
    const auto program = link(":/shader/vshaderLightSlice.glsl", ":/shader/fshaderLightSlice.glsl");
    QVERIFY(program);
    QOpenGLFramebufferObject fbo(8, 8, QOpenGLFramebufferObject::Depth);
    QVERIFY(fbo.bind());
    m_gl->glViewport(0, 0, 8, 8);
    m_gl->glClearColor(0, 0, 0, 0);
    m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    QVERIFY(program->bind());
    program->setUniformValue("modelView", QMatrix4x4());
    program->setUniformValue("projection", QMatrix4x4());
    // Ambient light only, so each material shows its own ambient colour whatever the normal.
    program->setUniformValue("light.ambient", QVector3D(1, 1, 1));
    program->setUniformValue("light.diffuse", QVector3D(0, 0, 0));
    program->setUniformValue("light.specular", QVector3D(0, 0, 0));
    // Pure red for the front material and pure green for the back one, so the two channels tell
    // which was chosen and would both show if they were mixed.
    program->setUniformValue("frontMaterial.ambient", QVector3D(1, 0, 0));
    program->setUniformValue("backMaterial.ambient", QVector3D(0, 1, 0));
    for (const char* m : {"frontMaterial", "backMaterial"}) {
        program->setUniformValue(QString("%1.diffuse").arg(m).toLatin1().constData(), QVector3D(0, 0, 0));
        program->setUniformValue(QString("%1.specular").arg(m).toLatin1().constData(), QVector3D(0, 0, 0));
        // Uniforms start at 0 after linking, and a shininess of 0 could lead to pow(0, 0), which
        // GLSL leaves undefined.
        program->setUniformValue(QString("%1.shininess").arg(m).toLatin1().constData(), 8.0f);
    }
    program->setUniformValue("mirror", mirror ? 1 : 0);
    // The same square as kQuad with the order of each triangle reversed. OpenGL decides facing by
    // the winding on screen, and since culling is off by default the back faces are still drawn.
    const GLfloat clockwise[] = {-1, -1, 0, -1, 1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
    QVector<GLfloat> normals;
    // The normal stays the same for both windings, so winding and mirror are what is left to
    // choose the material.
    for (int i = 0; i < 6; ++i)
        normals << 0 << 0 << 1;
    const int pos = program->attributeLocation("a_position");
    const int nrm = program->attributeLocation("a_normal");
    program->enableAttributeArray(pos);
    program->enableAttributeArray(nrm);
    program->setAttributeArray(pos, frontFacing ? kQuad : clockwise, 3);
    program->setAttributeArray(nrm, normals.constData(), 3);
    m_gl->glDrawArrays(GL_TRIANGLES, 0, 6);
    program->disableAttributeArray(pos);
    program->disableAttributeArray(nrm);
    unsigned char px[4];
    m_gl->glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    QCOMPARE(int(px[0]), expectFront ? 255 : 0);
    QCOMPARE(int(px[1]), expectFront ? 0 : 255);
    QCOMPARE(int(px[3]), 255);
    fbo.release();
}

// Lays the texels out as a texture n wide and 1 high, draws it over a framebuffer of the same size
// and reads that back, so result i belongs to texel i. The list is empty if the shaders do not
// link.
QVector<QRgb> TestGlShaders::drawLayer(const QVector<QRgb>& texels, bool isImage, const QVector4D& colour)
{
    const auto program = link(":/shader/vshaderSliceLayer.glsl", ":/shader/fshaderSliceLayer.glsl");
    if (!program)
        return {};
    const int n = texels.size();
    QVector<unsigned char> bytes;
    // A QRgb is one packed integer whose byte order in memory depends on the machine; taking it
    // apart gives the red, green, blue, alpha order that GL_RGBA with unsigned bytes expects.
    for (QRgb t : texels)
        bytes << qRed(t) << qGreen(t) << qBlue(t) << qAlpha(t);
    // One pixel per texel, blending off: the fragment's alpha lands in the target unchanged. The
    // framebuffer comes first, as making it binds its own texture to the active unit.
    QOpenGLFramebufferObject fbo(n, 1);
    fbo.bind();
    GLuint tex = 0;
    m_gl->glGenTextures(1, &tex);
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glBindTexture(GL_TEXTURE_2D, tex);
    // The default minifying filter needs mipmaps, and without them the texture would count as
    // incomplete and not be sampled properly. Nearest also keeps neighbouring texels from mixing,
    // which would blur thresholds only one step apart.
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.constData());

    m_gl->glViewport(0, 0, n, 1);
    m_gl->glDisable(GL_BLEND);
    // Half grey at half alpha marks pixels that were not written: a transparent texel must read
    // back alpha 0, not the 128 or so of the background.
    m_gl->glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    m_gl->glClear(GL_COLOR_BUFFER_BIT);
    program->bind();
    program->setUniformValue("modelView", QMatrix4x4());
    program->setUniformValue("projection", QMatrix4x4());
    program->setUniformValue("color", colour);
    program->setUniformValue("isImage", isImage ? 1 : 0);
    // A sampler takes the number of the texture unit, 0 for GL_TEXTURE0, not the texture's own
    // name in tex.
    program->setUniformValue("texture", 0);
    const int pos = program->attributeLocation("a_position");
    const int tc = program->attributeLocation("a_texcoord");
    program->enableAttributeArray(pos);
    program->enableAttributeArray(tc);
    program->setAttributeArray(pos, kQuad, 3);
    program->setAttributeArray(tc, kQuadTex, 2);
    m_gl->glDrawArrays(GL_TRIANGLES, 0, 6);
    program->disableAttributeArray(pos);
    program->disableAttributeArray(tc);
    QVector<unsigned char> out(4 * n);
    // Reads from the framebuffer, so it has to come before release(). Rows of 4 * n bytes already
    // fit the default pack alignment of 4 and get no padding.
    m_gl->glReadPixels(0, 0, n, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    fbo.release();
    m_gl->glDeleteTextures(1, &tex);
    QVector<QRgb> pixels;
    for (int i = 0; i < n; ++i)
        pixels << qRgba(out[4 * i], out[4 * i + 1], out[4 * i + 2], out[4 * i + 3]);
    return pixels;
}

void TestGlShaders::sliceLayerAlphaRules()
{
    const QVector4D colour(0.0f, 161 / 255.0f, 223 / 255.0f, 0.4f);
    const QVector<QRgb> texels = {
        qRgba(25, 90, 200, 255),   // red 0.098: below 0.1, transparent, keeps its own colour
        qRgba(26, 90, 200, 255),   // red 0.102: a grey edge, alpha = red x 0.8
        qRgba(128, 0, 0, 255),     // half grey
        qRgba(254, 254, 254, 255), // almost white is still an edge
        qRgba(255, 255, 255, 255), // fully lit: the colour at alpha 0.95
        qRgba(0, 0, 0, 0),         // empty
    };
    const QVector<QRgb> got = drawLayer(texels, true, colour);
    QCOMPARE(got.size(), texels.size());
    // Allows one step for the rounding between floating point colours and bytes.
    auto close = [](int a, int b) { return qAbs(a - b) <= 1; };
    // The QVERIFY2 returns from the lambda only, so the remaining texels are still checked after a
    // mismatch, and the message gives the index of the one that failed.
    auto check = [&](int i, int r, int g, int b, int a) {
        const QRgb p = got.at(i);
        QVERIFY2(
            close(qRed(p), r) && close(qGreen(p), g) && close(qBlue(p), b) && close(qAlpha(p), a),
            qPrintable(
                QString("texel %1: got %2 %3 %4 %5").arg(i).arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p)).arg(qAlpha(p))));
    };
    check(0, 25, 90, 200, 0);
    // Expected alphas for the three edge texels are 20.8, 102.4 and 203.2, rounded to 21, 102 and
    // 203. Their red, green and blue come from the given colour, not from the texel.
    check(1, 0, 161, 223, qRound(26 / 255.0 * 0.8 * 255));
    check(2, 0, 161, 223, qRound(128 / 255.0 * 0.8 * 255));
    check(3, 0, 161, 223, qRound(254 / 255.0 * 0.8 * 255));
    // 0.95 * 255 rounds to 242. The jump from 203 for a red of 254 shows that full white has a
    // rule of its own, and the colour's own alpha of 0.4 plays no part here.
    check(4, 0, 161, 223, qRound(0.95 * 255));
    check(5, 0, 0, 0, 0);

    // Without an image the colour is drawn as it is, alpha included.
    const QVector<QRgb> plain = drawLayer(texels, false, colour);
    for (QRgb p : plain) {
        QVERIFY(close(qRed(p), 0) && close(qGreen(p), 161) && close(qBlue(p), 223));
        // 0.4 * 255 = 102, the alpha passed in, for each pixel whatever its texel holds.
        QVERIFY(close(qAlpha(p), 102));
    }
}

TEVK_TEST_MAIN(TestGlShaders)
#include "tst_gl_shaders.moc"
