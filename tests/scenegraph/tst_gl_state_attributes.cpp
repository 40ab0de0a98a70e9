// Each state attribute's apply, read back from the OpenGL state it sets.
#include "TevkTestEnv.h"

#include "helper_gl.h"

#include "BlendFunc.h"
#include "ClipPlane.h"
#include "CullFace.h"
#include "Hint.h"
#include "LineStipple.h"
#include "LineWidth.h"
#include "PolygonMode.h"
#include "PolygonOffset.h"
#include "TevkProgram.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStencil.h"
#include "Texture2D.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>

// The slots share one context and one visitor, and what a slot sets in OpenGL stays set for the
// slots after it. QtTest runs them in the order of declaration with initTestCase first. A new slot
// should therefore set what it depends on, since some checks lean on initial OpenGL values: the
// front polygon mode, clip plane 0 and the disabled stencil test.
class TestGlStateAttributes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void polygonMode();
    void lineWidthAndStipple();
    void polygonOffsetThroughFunctionTable();
    void cullFace();
    void blendFuncSendsOnlyRgbPair();
    void clipPlaneUsesItsNumber();
    void hint();
    void stencil();
    void textureWithoutImageUnbinds();
    void textureMadeOnceParametersOnChange();
    void programBindsAndBecomesCurrent();

private:
    GLint integer(GLenum name);
    GlFixture m_gl;
    // Belongs to the context held by m_gl, so it must not be deleted and must not be used once
    // that context is gone.
    QOpenGLFunctions_2_1* m_f = nullptr;
    // Handed to each TevkState by pointer. The program test also reads back from it which program
    // counts as current.
    TevkRenderSceneVistor m_visitor;
};

// The order matters: resolving OpenGL functions needs a current context, and the visitor is set up
// before the first TevkState takes it. If a check fails here, QtTest does not go on to the other
// slots.
void TestGlStateAttributes::initTestCase()
{
    QString error;
    QVERIFY2(m_gl.init(&error), qPrintable(error));
    // The 2.1 functions are needed because clip planes, line stipple and separate polygon modes
    // are gone from the core profile. The pointer is null when the context cannot supply that
    // version, and the next check stops there before using it.
    m_f = m_gl.context()->versionFunctions<QOpenGLFunctions_2_1>();
    QVERIFY(m_f && m_f->initializeOpenGLFunctions());
    m_visitor.initFunctionsProc();
    m_gl.beginFrame(16, 16);
}

// The four slots leave room for names that make glGetIntegerv write more than one number, such as
// a viewport. The first one is returned, so a state whose second value matters has to be read
// directly, as polygonMode does.
GLint TestGlStateAttributes::integer(GLenum name)
{
    GLint values[4] = {};
    m_f->glGetIntegerv(name, values);
    return values[0];
}

void TestGlStateAttributes::polygonMode()
{
    TevkState state(&m_visitor);
    PolygonMode mode;
    // The front face is left at its default so that one read shows both sides: modes[0] is the
    // front and stays GL_FILL, modes[1] is the back and becomes GL_LINE.
    mode.setMode(PolygonMode::BACK, PolygonMode::LINE);
    mode.apply(state);
    GLint modes[2] = {};
    m_f->glGetIntegerv(GL_POLYGON_MODE, modes);
    QCOMPARE(modes[0], GLint(GL_FILL));
    QCOMPARE(modes[1], GLint(GL_LINE));

    // An unknown face changes nothing, and reads as the front mode.
    mode.setMode(PolygonMode::Face(5), PolygonMode::POINT);
    // FILL is the untouched front mode. The POINT passed with face 5 was stored for neither face,
    // as the BACK mode still being LINE confirms.
    QCOMPARE(mode.getMode(PolygonMode::Face(5)), PolygonMode::FILL);
    QCOMPARE(mode.getMode(PolygonMode::BACK), PolygonMode::LINE);

    // createDefault returns a raw pointer that the caller owns, hence the unique_ptr. Applying the
    // result moves the back face from GL_LINE to GL_FILL, which shows that the default is really
    // sent.
    std::unique_ptr<TevkStateAttribute> byDefault(mode.createDefault());
    byDefault->apply(state);
    m_f->glGetIntegerv(GL_POLYGON_MODE, modes);
    QCOMPARE(modes[1], GLint(GL_FILL));
}

void TestGlStateAttributes::lineWidthAndStipple()
{
    TevkState state(&m_visitor);
    LineWidth(3.0f).apply(state);
    GLfloat width = 0;
    m_f->glGetFloatv(GL_LINE_WIDTH, &width);
    QCOMPARE(width, 3.0f);
    // The temporary unique_ptr lives to the end of the whole statement, so the default attribute
    // still exists while apply runs and is deleted right after.
    std::unique_ptr<TevkStateAttribute>(LineWidth(3.0f).createDefault())->apply(state);
    m_f->glGetFloatv(GL_LINE_WIDTH, &width);
    QCOMPARE(width, 1.0f);

    LineStipple stipple;
    // Both values lie in the range that OpenGL stores unchanged: a repeat factor from 1 to 256 and
    // a 16-bit pattern.
    stipple.setFactor(3);
    stipple.setPattern(0x0F0F);
    stipple.apply(state);
    QCOMPARE(integer(GL_LINE_STIPPLE_REPEAT), 3);
    QCOMPARE(integer(GL_LINE_STIPPLE_PATTERN), 0x0F0F);
}

void TestGlStateAttributes::polygonOffsetThroughFunctionTable()
{
    TevkState state(&m_visitor);
    // Two different non-zero numbers, so that swapped arguments or an apply without effect would
    // both show, as both states start at 0.
    PolygonOffset(-1.0f, -2.0f).apply(state);
    GLfloat factor = 0, units = 0;
    m_f->glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    m_f->glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    QCOMPARE(factor, -1.0f);
    QCOMPARE(units, -2.0f);
}

void TestGlStateAttributes::cullFace()
{
    TevkState state(&m_visitor);
    // GL_BACK is OpenGL's initial value, so the test starts with GL_FRONT. Going back to GL_BACK
    // through the default then proves a second change and not just an untouched state.
    CullFace(GL_FRONT).apply(state);
    QCOMPARE(integer(GL_CULL_FACE_MODE), GLint(GL_FRONT));
    std::unique_ptr<TevkStateAttribute>(CullFace(GL_FRONT).createDefault())->apply(state);
    QCOMPARE(integer(GL_CULL_FACE_MODE), GLint(GL_BACK));
}

void TestGlStateAttributes::blendFuncSendsOnlyRgbPair()
{
    TevkState state(&m_visitor);
    BlendFunc blend;
    // The alpha pair differs from the RGB pair. Had it been sent, the alpha queries below would
    // give GL_DST_ALPHA and GL_SRC_COLOR in place of GL_ONE and GL_ZERO.
    blend.setFunction(GL_ONE, GL_ZERO, GL_DST_ALPHA, GL_SRC_COLOR);
    QCOMPARE(blend.getSourceAlpha(), unsigned(GL_DST_ALPHA));
    blend.apply(state);
    QCOMPARE(integer(GL_BLEND_SRC_RGB), GLint(GL_ONE));
    QCOMPARE(integer(GL_BLEND_DST_RGB), GLint(GL_ZERO));
    // glBlendFunc gives alpha the RGB factors: the stored alpha pair never reaches OpenGL.
    QCOMPARE(integer(GL_BLEND_SRC_ALPHA), GLint(GL_ONE));
    QCOMPARE(integer(GL_BLEND_DST_ALPHA), GLint(GL_ZERO));

    BlendFunc byDefault;
    byDefault.apply(state);
    QCOMPARE(integer(GL_BLEND_SRC_RGB), GLint(GL_SRC_ALPHA));
    QCOMPARE(integer(GL_BLEND_DST_RGB), GLint(GL_ONE_MINUS_SRC_ALPHA));
}

void TestGlStateAttributes::clipPlaneUsesItsNumber()
{
    TevkState state(&m_visitor);
    // OpenGL transforms a plane by the inverse of the modelview matrix when it is set. The
    // equation reads back as given only while that matrix leaves this plane unchanged, as the
    // identity does.
    ClipPlane plane(1, QVector4D(0, 0, 1, -5));
    QCOMPARE(plane.getMember(), 1u);
    plane.apply(state);
    GLdouble equation[4] = {};
    m_f->glGetClipPlane(GL_CLIP_PLANE1, equation);
    QCOMPARE(equation[2], 1.0);
    QCOMPARE(equation[3], -5.0);
    // Plane 0 still has its initial zero equation, so the number 1 picked the plane and was not
    // ignored.
    m_f->glGetClipPlane(GL_CLIP_PLANE0, equation);
    QCOMPARE(equation[3], 0.0);

    // The default keeps the number of the plane it came from. Otherwise it would clear another
    // plane and leave the equation (0, 0, 1, -5) in plane 1.
    std::unique_ptr<TevkStateAttribute> byDefault(plane.createDefault());
    QCOMPARE(byDefault->getMember(), 1u);
    byDefault->apply(state);
    m_f->glGetClipPlane(GL_CLIP_PLANE1, equation);
    QCOMPARE(equation[2], 0.0);
    QCOMPARE(equation[3], 0.0);
}

void TestGlStateAttributes::hint()
{
    TevkState state(&m_visitor);
    Hint(GL_LINE_SMOOTH_HINT, GL_NICEST).apply(state);
    QCOMPARE(integer(GL_LINE_SMOOTH_HINT), GLint(GL_NICEST));
    // A hint without a target sends nothing.
    Hint(0, GL_FASTEST).apply(state);
    QCOMPARE(integer(GL_LINE_SMOOTH_HINT), GLint(GL_NICEST));
    // The default keeps the target and swaps the mode for GL_DONT_CARE, so it resets the same hint
    // that was set to GL_NICEST.
    std::unique_ptr<TevkStateAttribute> byDefault(Hint(GL_LINE_SMOOTH_HINT, GL_NICEST).createDefault());
    QCOMPARE(byDefault->getMember(), unsigned(GL_LINE_SMOOTH_HINT));
    byDefault->apply(state);
    QCOMPARE(integer(GL_LINE_SMOOTH_HINT), GLint(GL_DONT_CARE));
}

void TestGlStateAttributes::stencil()
{
    TevkState state(&m_visitor);
    TevkStencil stencil;
    stencil.setFunction(GL_NOTEQUAL, 2, 0x0F);
    // Three different operations, so that a mix-up of the stencil-fail, depth-fail and depth-pass
    // arguments would show in the checks.
    stencil.setOperation(GL_INCR, GL_DECR, GL_REPLACE);
    stencil.setWriteMask(0x3C);
    stencil.apply(state);
    QCOMPARE(integer(GL_STENCIL_FUNC), GLint(GL_NOTEQUAL));
    // OpenGL limits the reference to what the stencil bits can hold, so reading back 2 needs a
    // stencil buffer with at least two bits.
    QCOMPARE(integer(GL_STENCIL_REF), 2);
    // Masks are compared in their low eight bits, because the full value may carry higher bits: an
    // all-ones mask reads as 0xFF after the cut.
    QCOMPARE(integer(GL_STENCIL_VALUE_MASK) & 0xFF, 0x0F);
    QCOMPARE(integer(GL_STENCIL_FAIL), GLint(GL_INCR));
    QCOMPARE(integer(GL_STENCIL_PASS_DEPTH_FAIL), GLint(GL_DECR));
    QCOMPARE(integer(GL_STENCIL_PASS_DEPTH_PASS), GLint(GL_REPLACE));
    QCOMPARE(integer(GL_STENCIL_WRITEMASK) & 0xFF, 0x3C);
    // It does not switch the stencil test on.
    QVERIFY(!m_f->glIsEnabled(GL_STENCIL_TEST));

    // Applied over the values set above, so each default must really be sent to pass.
    TevkStencil().apply(state);
    QCOMPARE(integer(GL_STENCIL_FUNC), GLint(GL_ALWAYS));
    QCOMPARE(integer(GL_STENCIL_REF), 0);
    QCOMPARE(integer(GL_STENCIL_VALUE_MASK) & 0xFF, 0xFF);
    QCOMPARE(integer(GL_STENCIL_FAIL), GLint(GL_KEEP));
    QCOMPARE(integer(GL_STENCIL_PASS_DEPTH_PASS), GLint(GL_KEEP));
    QCOMPARE(integer(GL_STENCIL_WRITEMASK) & 0xFF, 0xFF);
}

void TestGlStateAttributes::textureWithoutImageUnbinds()
{
    TevkState state(&m_visitor);
    GLuint name = 0;
    m_f->glGenTextures(1, &name);
    // A texture is bound first. Otherwise the binding would be 0 from the start and the check
    // after apply would prove nothing.
    m_f->glBindTexture(GL_TEXTURE_2D, name);
    QCOMPARE(integer(GL_TEXTURE_BINDING_2D), GLint(name));
    Texture2D().apply(state);
    QCOMPARE(integer(GL_TEXTURE_BINDING_2D), 0);
    m_f->glDeleteTextures(1, &name);
}

void TestGlStateAttributes::textureMadeOnceParametersOnChange()
{
    TevkState state(&m_visitor);
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    Texture2D texture;
    texture.setImage(image);
    texture.setMagnificationFilter(QOpenGLTexture::Nearest);
    texture.setWrapMode(QOpenGLTexture::DirectionS, QOpenGLTexture::ClampToEdge);
    // The R direction does not exist in a 2D texture. GL_TEXTURE_WRAP_T is read below to show that
    // this setting does not end up there: it stays GL_REPEAT.
    texture.setWrapMode(QOpenGLTexture::DirectionR, QOpenGLTexture::MirroredRepeat);
    texture.apply(state);
    QOpenGLTexture* made = texture.getTexture();
    QVERIFY(made);
    QCOMPARE(integer(GL_TEXTURE_BINDING_2D), GLint(made->textureId()));
    GLint value = 0;
    m_f->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    QCOMPARE(value, GLint(GL_NEAREST));
    m_f->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    QCOMPARE(value, GLint(GL_CLAMP_TO_EDGE));
    m_f->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    QCOMPARE(value, GLint(GL_REPEAT));

    // A changed filter reaches the same texture at the next apply; a new image does not.
    m_f->glBindTexture(GL_TEXTURE_2D, 0);
    // The binding was just cleared, so the following apply has to bind the texture again as well
    // as send the new filter.
    texture.setMagnificationFilter(QOpenGLTexture::Linear);
    texture.setImage(QImage(8, 8, QImage::Format_RGBA8888));
    texture.apply(state);
    QCOMPARE(texture.getTexture(), made);
    QCOMPARE(integer(GL_TEXTURE_BINDING_2D), GLint(made->textureId()));
    m_f->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    QCOMPARE(value, GLint(GL_LINEAR));
    // The width is still that of the first 4 by 4 image. The second image was left unfilled
    // because its size alone tells the two apart.
    QCOMPARE(made->width(), 4);

    // Once applied, later applies leave parameters alone: a filter changed behind its back stays.
    m_f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.apply(state);
    m_f->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    QCOMPARE(value, GLint(GL_NEAREST));
}

void TestGlStateAttributes::programBindsAndBecomesCurrent()
{
    TevkState state(&m_visitor);
    auto program = GlFixture::program(":/shader/vshader.glsl", ":/shader/fshader.glsl");
    QVERIFY(program);
    // Clears the current program, so that the one found after apply was bound by apply itself.
    m_f->glUseProgram(0);
    TevkProgram attribute;
    attribute.setShaderProgram(program);
    attribute.apply(state);
    QCOMPARE(integer(GL_CURRENT_PROGRAM), GLint(program->programId()));
    // The visitor keeps its own record of the current program beside OpenGL's, and apply has to
    // update both or they drift apart.
    QCOMPARE(m_visitor.getShaderProgram(), program.data());

    // Without a program the one bound before stays bound and current.
    std::unique_ptr<TevkStateAttribute> empty(attribute.createDefault());
    empty->apply(state);
    QCOMPARE(integer(GL_CURRENT_PROGRAM), GLint(program->programId()));
    QCOMPARE(m_visitor.getShaderProgram(), program.data());
    QCOMPARE(empty->getType(), TevkStateAttribute::PROGRAM);
    // Leaves the shared context without a bound program before the attribute and the program go
    // out of scope.
    program->release();
}

TEVK_TEST_MAIN(TestGlStateAttributes)
#include "tst_gl_state_attributes.moc"
