// The render traversal resolves state along the path (override and protected entries, modes and
// attributes restored after a subtree), sets "projection", "modelView" and "mirror" before each
// drawable, and draws with the resolved program. Checked by pixels and by the GL state a
// recording drawable sees while it is drawn.
#include "TevkTestEnv.h"

#include "helper_gl.h"

#include "LineWidth.h"
#include "TevkBillBoard.h"
#include "TevkClipGroup.h"
#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkProgram.h"
#include "TevkRenderInfo.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStateSet.h"
#include "TevkSupportBody.h"
#include "Texture2D.h"
#include "Uniform.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>

#include <functional>

namespace {
// A snapshot of the GL state at the moment of one draw.
struct Seen
{
    bool cullFace = false;
    float lineWidth = 0.0f;
    // Stays -1 when the program has no such uniform, which differs from both real values, 0 and 1.
    int mirror = -1;
    QMatrix4x4 modelView;
    GLint activeTexture = 0;
    GLint boundTexture = 0;
};

// The functions belong to the current context, so they are fetched at each use instead of being
// kept.
QOpenGLFunctions_2_1* glf()
{
    return QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_2_1>();
}

// Asks GL itself and not the visitor, so the tests see what was really sent, even where the
// visitor skips calls it takes to be redundant.
Seen readState(QOpenGLShaderProgram* program)
{
    QOpenGLFunctions_2_1* f = glf();
    Seen seen;
    seen.cullFace = f->glIsEnabled(GL_CULL_FACE);
    f->glGetFloatv(GL_LINE_WIDTH, &seen.lineWidth);
    f->glGetIntegerv(GL_ACTIVE_TEXTURE, &seen.activeTexture);
    // This is the binding of the active texture unit, so it has to be read together with the unit
    // above.
    f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &seen.boundTexture);
    const GLint mirror = program->uniformLocation("mirror");
    if (mirror != -1)
        f->glGetUniformiv(program->programId(), mirror, &seen.mirror);
    GLfloat values[16] = {};
    f->glGetUniformfv(program->programId(), program->uniformLocation("modelView"), values);
    // GL returns the matrix column by column, while this constructor reads it row by row, hence
    // the transposition.
    seen.modelView = QMatrix4x4(values).transposed();
    return seen;
}

// Draws nothing; records the state it is drawn with.
class RecordingDrawable : public TevkDrawable
{
public:
    // One entry is added per draw, so the length of the list also tells how often the drawable was
    // drawn.
    void draw(TevkRenderInfo& info) override { seen << readState(info.getProgram()); }
    QVector<Seen> seen;
};

// Records the same state, but being a billboard it is given the matrix that turns it to the
// viewer.
class RecordingBillBoard : public TevkBillBoard
{
public:
    void draw(TevkRenderInfo& info) override { seen << readState(info.getProgram()); }
    QVector<Seen> seen;
};

// Counts how often the texture is applied and still applies it, so the binding can be checked too.
class CountingTexture : public Texture2D
{
public:
    void apply(TevkState& state) const override
    {
        ++applies;
        Texture2D::apply(state);
    }
    // Mutable because apply is const.
    mutable int applies = 0;
};

// Reads one uniform of the program it is drawn with (16 floats, the unused ones zero), then runs
// an action: a drawable that sets uniforms itself, or code that changes a uniform mid-frame.
class UniformReader : public TevkDrawable
{
public:
    explicit UniformReader(const char* uniformName, std::function<void(QOpenGLShaderProgram&)> then = {})
        : name(uniformName), action(std::move(then))
    {
    }
    // The uniform is read before the action runs, so the entry holds what the traversal sent and
    // not what the action changes.
    void draw(TevkRenderInfo& info) override
    {
        QOpenGLShaderProgram* program = info.getProgram();
        // A vec4 fills only the first four floats. They form the first row of the matrix built
        // from the array and, after the transposition, its first column.
        GLfloat values[16] = {};
        glf()->glGetUniformfv(program->programId(), program->uniformLocation(name.constData()), values);
        seen << QMatrix4x4(values).transposed();
        if (action)
            action(*program);
    }
    // The way to read a vec4 uniform. The argument is the number of the draw and must be below the
    // number of draws so far.
    QVector4D firstColumn(int draw) const { return seen.at(draw).column(0); }
    QByteArray name;
    std::function<void(QOpenGLShaderProgram&)> action;
    QVector<QMatrix4x4> seen;
};

// Draws its children under a state set of its own made on the stack of its traverse, as the
// segments' node makes its bands: the next such group's set may sit at the same address.
class LocalColourGroup : public TevkGroup
{
public:
    explicit LocalColourGroup(const QVector4D& colour) : m_colour(colour) {}
    // The set is pushed only for the render visitor; other visitors walk the children as in a
    // plain group.
    void traverse(TevkNodeVistor& visitor) override
    {
        TevkRenderSceneVistor* render = visitor.asRenderVisitor();
        if (!render) {
            TevkGroup::traverse(visitor);
            return;
        }
        // Lives only until this call returns, while the visitor gets just its address. The set
        // therefore has to be popped before the end of the function.
        TevkStateSet local;
        local.addUniform(QSharedPointer<Uniform>::create("color", m_colour));
        // Culling is on for a colour with red above 0.5 and off for others, so groups of different
        // colours can also differ in a mode.
        local.setMode(GL_CULL_FACE, m_colour.x() > 0.5f ? TevkStateSet::ON : TevkStateSet::OFF);
        render->pushStateSet(&local);
        TevkGroup::traverse(visitor);
        render->popStateSet();
    }

private:
    QVector4D m_colour;
};

const char* kMirrorVertex = "#version 120\n"
                            "attribute vec3 a_position;\n"
                            "uniform mat4 modelView;\n"
                            "uniform mat4 projection;\n"
                            "void main() { gl_Position = projection * modelView * vec4(a_position, 1.0); }\n";
// White stands for mirrored and black for not mirrored. The tests clear to blue, so a square that
// was not drawn cannot pass for either.
const char* kMirrorFragment = "#version 120\n"
                              "uniform int mirror;\n"
                              "void main() { gl_FragColor = mirror == 1 ? vec4(1.0) : vec4(0.0, 0.0, 0.0, 1.0); }\n";
} // namespace

class TestGlRenderTraversal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void overrideAndProtectedUniforms_data();
    void overrideAndProtectedUniforms();
    void modeRestoredAfterDrawable();
    void lineWidthDefaultFromFirstMet();
    void mirrorUniform_data();
    void mirrorUniform();
    void mirrorFollowsTheMatrix();
    void billboardGetsFacingMatrix();
    void whiteLineSkipsSupports();
    void textureOnUnitAppliedOnce();
    void traversalOverwritesMatrixUniforms();
    void noProgramSkipsDrawable();
    void matrixAndStateStacksAreSafe();
    void drawableSettingUniformsIsFollowedByStateValues();
    void uniformChangedDuringTraversalIsSent();
    void eachProgramGetsTheStateUniforms();
    void stateUniformNamedProjectionIsOverwritten();
    void runsOfSharedSets_data();
    void runsOfSharedSets();
    void setsMadeOnTheStackAreNotMistaken();
    void keptListReplaysWhatTheWalkDrew();
    void walkPushingItsOwnSetsIsNotReplayed();

private:
    QSharedPointer<TevkStateSet> programSet(const QSharedPointer<QOpenGLShaderProgram>& program);
    void render(TevkNode& root);
    void render(TevkNode& root, TevkRenderSceneVistor& visitor);

    // Declared first and so destroyed last, after the visitor and the programs that use its
    // context.
    GlFixture m_gl;
    // Shared by most tests. Those that count render lists make their own, whose counters start at
    // zero.
    TevkRenderSceneVistor m_visitor;
    QSharedPointer<QOpenGLShaderProgram> m_flat;
    QSharedPointer<QOpenGLShaderProgram> m_mirror;
};

void TestGlRenderTraversal::initTestCase()
{
    QString error;
    QVERIFY2(m_gl.init(&error), qPrintable(error));
    // Needs the context that the fixture has just made current, and has to run before the first
    // traversal.
    m_visitor.initFunctionsProc();
    m_flat = GlFixture::program(":/shader/vshader.glsl", ":/shader/fshader.glsl");
    m_mirror = GlFixture::programFromSource(kMirrorVertex, kMirrorFragment);
    QVERIFY(m_flat && m_mirror);
}

QSharedPointer<TevkStateSet> TestGlRenderTraversal::programSet(const QSharedPointer<QOpenGLShaderProgram>& program)
{
    auto set = QSharedPointer<TevkStateSet>::create();
    auto attribute = QSharedPointer<TevkProgram>::create();
    attribute->setShaderProgram(program);
    // Set without OVERRIDE or PROTECTED, so the program takes part in the inheritance as a plain
    // entry.
    set->setAttribute(attribute, TevkStateSet::OFF);
    return set;
}

void TestGlRenderTraversal::render(TevkNode& root)
{
    render(root, m_visitor);
}

// Draws one whole frame. The reset comes before the pushes, so the stacks start empty, and the
// state is cleared after the pops.
void TestGlRenderTraversal::render(TevkNode& root, TevkRenderSceneVistor& visitor)
{
    visitor.reset();
    visitor.pushProjectionMatrix(m_gl.ortho2D());
    visitor.pushModelViewMatrix(QMatrix4x4());
    root.accept(visitor);
    visitor.popModelViewMatrix();
    visitor.popProjectionMatrix();
    // Ends the frame in GL as well: modes it turned on are turned off and textures it bound are
    // unbound, as two tests below check.
    visitor.ClearAllStateSet();
}

void TestGlRenderTraversal::overrideAndProtectedUniforms_data()
{
    QTest::addColumn<uint>("rootValue");
    QTest::addColumn<uint>("rightValue");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    QTest::newRow("plain: children win") << 0u << 0u << green << blue;
    // OVERRIDE at the root beats both children, since neither is protected.
    QTest::newRow("override wins") << uint(TevkStateSet::OVERRIDE) << 0u << red << red;
    // Only the right child carries PROTECTED, so it alone keeps its blue under the root's
    // override.
    QTest::newRow("protected child keeps its own")
        << uint(TevkStateSet::OVERRIDE) << uint(TevkStateSet::PROTECTED) << red << blue;
    // With nothing to be protected from, the flag changes nothing: the result equals that of the
    // plain row.
    QTest::newRow("protected without override above") << 0u << uint(TevkStateSet::PROTECTED) << green << blue;
}

void TestGlRenderTraversal::overrideAndProtectedUniforms()
{
    QFETCH(uint, rootValue);
    QFETCH(uint, rightValue);
    QFETCH(QColor, left);
    QFETCH(QColor, right);

    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    // Red comes from the root, green from the left mesh and blue from the right one, so a pixel
    // tells directly whose value won.
    root->getStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(1, 0, 0, 1)), rootValue);
    auto leftMesh = rectanglesMesh({QRectF(0, 0, 32, 64)});
    leftMesh->getOrCreateStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(0, 1, 0, 1)));
    auto rightMesh = rectanglesMesh({QRectF(32, 0, 32, 64)});
    rightMesh->getOrCreateStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(0, 0, 1, 1)),
                                                 rightValue);
    root->addChild(leftMesh);
    root->addChild(rightMesh);

    m_gl.beginFrame(64, 64);
    render(*root);
    QCOMPARE(m_gl.pixel(16, 32), left);
    QCOMPARE(m_gl.pixel(48, 32), right);
    // Each set pushed on the way down has to be popped on the way up, or state would leak into the
    // next frame.
    QCOMPARE(m_visitor.getStateSetStackSize(), 0);
}

void TestGlRenderTraversal::modeRestoredAfterDrawable()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    // Culling is on for the whole scene, and only children with a set of their own turn it off.
    root->getStateSet()->setMode(GL_CULL_FACE, TevkStateSet::ON);
    auto off = QSharedPointer<RecordingDrawable>::create();
    off->getOrCreateStateSet()->setMode(GL_CULL_FACE, TevkStateSet::OFF);
    // Has no state set, so it has to see the root's mode again after its sibling turned culling
    // off.
    auto after = QSharedPointer<RecordingDrawable>::create();
    root->addChild(off);
    root->addChild(after);

    // Pixels too: a clockwise (back-facing) square drawn after the child is culled again.
    auto backFacing = rectanglesMesh({QRectF(0, 0, 16, 16)});
    backFacing->getOrCreateStateSet()->setMode(GL_CULL_FACE, TevkStateSet::OFF);
    backFacing->getStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(1, 1, 1, 1)));
    auto culled = rectanglesMesh({QRectF(32, 0, 16, 16)});
    culled->getOrCreateStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(1, 1, 1, 1)));
    // Both squares are wound clockwise as seen from the viewer.
    std::reverse(backFacing->getIndexArray()->begin(), backFacing->getIndexArray()->end());
    // Reversing the whole index list also reverses the three corners of each triangle, which flips
    // the winding.
    std::reverse(culled->getIndexArray()->begin(), culled->getIndexArray()->end());
    root->addChild(backFacing);
    root->addChild(culled);

    m_gl.beginFrame(64, 64);
    render(*root);
    QCOMPARE(off->seen.size(), 1);
    QVERIFY(!off->seen[0].cullFace);
    QCOMPARE(after->seen.size(), 1);
    QVERIFY(after->seen[0].cullFace);
    // Both squares are wound the same way. This one shows because its own set turns culling off;
    // the other one inherits culling and vanishes.
    QCOMPARE(m_gl.pixel(8, 8), QColor(255, 255, 255));
    QCOMPARE(m_gl.pixel(40, 8), QColor(0, 0, 0));
    // The end of the frame turns off what the frame turned on.
    QVERIFY(!glf()->glIsEnabled(GL_CULL_FACE));
}

void TestGlRenderTraversal::lineWidthDefaultFromFirstMet()
{
    // A width that is neither the default of 1 nor the 3 set below, so a drawable that sees 5 was
    // reached before any width was sent.
    glf()->glLineWidth(5.0f);
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    auto before = QSharedPointer<RecordingDrawable>::create();
    auto thick = QSharedPointer<TevkGroup>::create();
    thick->getOrCreateStateSet()->setAttribute(QSharedPointer<LineWidth>::create(3.0f));
    auto inside = QSharedPointer<RecordingDrawable>::create();
    thick->addChild(inside);
    auto outside = QSharedPointer<RecordingDrawable>::create();
    root->addChild(before);
    root->addChild(thick);
    root->addChild(outside);

    m_gl.beginFrame(8, 8);
    render(*root);
    // Before any line width is met nothing is sent.
    QCOMPARE(before->seen[0].lineWidth, 5.0f);
    QCOMPARE(inside->seen[0].lineWidth, 3.0f);
    // After the group the width goes to the default of 1, not back to the 5 that was in force
    // before the frame. Once an attribute type has been met, its default applies wherever no set
    // gives one.
    QCOMPARE(outside->seen[0].lineWidth, 1.0f);
}

void TestGlRenderTraversal::mirrorUniform_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("mirrored");
    // The number of flipped axes decides: one or three reverse the winding, two cancel out. The
    // flag 3 flips x and y, which is a half turn and no mirror image.
    QTest::newRow("none") << 0 << false;
    QTest::newRow("x") << 1 << true;
    QTest::newRow("y") << 2 << true;
    QTest::newRow("z") << 4 << true;
    QTest::newRow("xyz") << 7 << true;
    QTest::newRow("xy") << 3 << false;
    QTest::newRow("xz") << 5 << false;
    QTest::newRow("yz") << 6 << false;
}

void TestGlRenderTraversal::mirrorUniform()
{
    QFETCH(int, flag);
    QFETCH(bool, mirrored);
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_mirror));
    auto instance = QSharedPointer<TevkModelInstance>::create();
    // The mesh is centred on the instance, so it covers 8 to 24 on both axes whatever is flipped.
    instance->setPosition(QVector3D(16, 16, 0));
    instance->setMirrorFlag(flag);
    instance->addChild(rectanglesMesh({QRectF(-8, -8, 16, 16)}));
    root->addChild(instance);

    m_gl.beginFrame(32, 32, QColor(0, 0, 255));
    render(*root);
    QCOMPARE(m_gl.pixel(16, 16), mirrored ? QColor(255, 255, 255) : QColor(0, 0, 0));
    // Outside the square the blue must remain, which shows that the square did not fill the whole
    // frame.
    QCOMPARE(m_gl.pixel(2, 2), QColor(0, 0, 255));
}

void TestGlRenderTraversal::mirrorFollowsTheMatrix()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_mirror));
    auto instance = QSharedPointer<TevkModelInstance>::create();
    // Flips x only, so this subtree is mirrored.
    instance->setMirrorFlag(1);
    auto inside = QSharedPointer<RecordingDrawable>::create();
    instance->addChild(inside);
    auto later = QSharedPointer<RecordingDrawable>::create();
    auto scaled = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    // One negative factor makes the determinant negative, here -2. No mirror flag is involved, so
    // the uniform has to come from the matrix.
    scaled->setScale(QVector3D(1, -2, 1));
    auto underScaled = QSharedPointer<RecordingDrawable>::create();
    scaled->addChild(underScaled);
    root->addChild(instance);
    root->addChild(later);
    root->addChild(scaled);
    m_gl.beginFrame(8, 8);
    render(*root);
    QCOMPARE(inside->seen[0].mirror, 1);
    // A drawable after the mirrored instance is drawn with its own, unmirrored matrix.
    QCOMPARE(later->seen[0].mirror, 0);
    // A negative scale mirrors as a mirror flag does.
    QCOMPARE(underScaled->seen[0].mirror, 1);
}

void TestGlRenderTraversal::billboardGetsFacingMatrix()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    auto turned = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    // The turn has to be one that the facing matrix visibly cancels; without it both drawables
    // could record the same axes.
    turned->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, 60));
    turned->setPosition(QVector3D(1, 2, 3));
    auto billboard = QSharedPointer<RecordingBillBoard>::create();
    billboard->setPivotPoint(QVector3D(4, 0, 0));
    billboard->setLocalPosition(QVector3D(2, 2, 0));
    billboard->setFrustumFactor(0.5f);
    // Comes after the billboard and records the ordinary matrix, which shows that the billboard's
    // own matrix did not stay on the stack.
    auto sibling = QSharedPointer<RecordingDrawable>::create();
    turned->addChild(billboard);
    turned->addChild(sibling);
    root->addChild(turned);

    m_gl.beginFrame(8, 8);
    render(*root);
    QMatrix4x4 stack;
    // Multiplies the node's transform onto the identity, which gives the matrix the sibling should
    // be drawn with.
    turned->computeLocalToWorldMatrix(stack);
    QVERIFY(qFuzzyCompare(sibling->seen[0].modelView, stack));
    QMatrix4x4 facing = stack;
    // A second billboard with the same settings computes the expected matrix, so the test does not
    // repeat the formula.
    TevkBillBoard reference;
    reference.setPivotPoint(QVector3D(4, 0, 0));
    reference.setLocalPosition(QVector3D(2, 2, 0));
    reference.setFrustumFactor(0.5f);
    // Takes the model-view matrix of the parent and replaces it with the facing one, so the
    // variable has to start as a copy of the stack.
    QVERIFY(reference.computeMatrix(facing));
    QVERIFY(qFuzzyCompare(billboard->seen[0].modelView, facing));
    // The facing frame cancels the turn: the square lies in the screen plane.
    const QVector3D xAxis = billboard->seen[0].modelView.mapVector(QVector3D(1, 0, 0));
    // The length of 0.5 is the frustum factor, which scales the axes. The direction is the plain
    // screen x axis although the parent is turned by 60 degrees.
    QVERIFY((xAxis - QVector3D(0.5f, 0, 0)).length() < 1e-5f);
}

void TestGlRenderTraversal::whiteLineSkipsSupports()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    auto support = QSharedPointer<TevkSupportBody>::create();
    auto part = QSharedPointer<RecordingDrawable>::create();
    support->addChild(part);
    auto model = QSharedPointer<RecordingDrawable>::create();
    root->addChild(support);
    root->addChild(model);

    m_gl.beginFrame(8, 8);
    // Set before render, which resets the visitor first: the setting has to survive a reset.
    m_visitor.setWhiteLine(true);
    render(*root);
    QCOMPARE(part->seen.size(), 0);
    QCOMPARE(model->seen.size(), 1);
    // The visitor is shared, so the setting is taken back for the tests that follow. The second
    // frame then draws the support's part for the first time.
    m_visitor.setWhiteLine(false);
    render(*root);
    QCOMPARE(part->seen.size(), 1);
}

void TestGlRenderTraversal::textureOnUnitAppliedOnce()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    auto texture = QSharedPointer<CountingTexture>::create();
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    texture->setImage(image);
    // Unit 1 and not 0, so that the change of the active unit can be seen as well.
    root->getStateSet()->setTextureAttribute(1, texture);
    auto first = QSharedPointer<RecordingDrawable>::create();
    auto second = QSharedPointer<RecordingDrawable>::create();
    root->addChild(first);
    root->addChild(second);

    m_gl.beginFrame(8, 8);
    render(*root);
    // Two drawables inherit the same texture, and the second one needs no new call.
    QCOMPARE(texture->applies, 1);
    QCOMPARE(first->seen[0].activeTexture, GLint(GL_TEXTURE1));
    QCOMPARE(first->seen[0].boundTexture, GLint(texture->getTexture()->textureId()));
    QCOMPARE(second->seen[0].boundTexture, GLint(texture->getTexture()->textureId()));
    // The end of the frame unbinds unit 1 again with the default (image-less) texture.
    GLint bound = -1;
    // Reads unit 1, since that unit is still the active one after the frame.
    glf()->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    QCOMPARE(bound, 0);
    // Unit 0 is made active again in GL, and the shared visitor is told so. If the two disagreed,
    // a later test could bind its texture on the wrong unit.
    glf()->glActiveTexture(GL_TEXTURE0);
    m_visitor.setActiveTextureUnit(0);
}

void TestGlRenderTraversal::traversalOverwritesMatrixUniforms()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    QMatrix4x4 bogus;
    bogus.scale(7.0f);
    // OVERRIDE is the strongest way for a set to impose a value, and even this must not replace
    // the matrix of the traversal. A scale of 7 could not be mistaken for the expected
    // translation.
    root->getStateSet()->addUniform(QSharedPointer<Uniform>::create("modelView", bogus), TevkStateSet::OVERRIDE);
    auto moved = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    moved->setPosition(QVector3D(3, 0, 0));
    auto drawable = QSharedPointer<RecordingDrawable>::create();
    // The drawable is below a moved node, so the expected matrix is neither the identity nor the
    // false one.
    moved->addChild(drawable);
    root->addChild(moved);
    m_gl.beginFrame(8, 8);
    render(*root);
    QMatrix4x4 expected;
    expected.translate(3, 0, 0);
    QVERIFY(qFuzzyCompare(drawable->seen[0].modelView, expected));
}

void TestGlRenderTraversal::noProgramSkipsDrawable()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto drawable = QSharedPointer<RecordingDrawable>::create();
    root->addChild(drawable);
    // A program left bound by an earlier test must not serve as a substitute for the missing one.
    glf()->glUseProgram(0);
    m_gl.beginFrame(8, 8);
    render(*root);
    // Nothing is recorded: without a program there is nowhere to send the matrices, so the draw is
    // skipped altogether.
    QCOMPARE(drawable->seen.size(), 0);
}

void TestGlRenderTraversal::matrixAndStateStacksAreSafe()
{
    TevkRenderSceneVistor fresh;
    QVERIFY(fresh.getModelViewMatrix().isIdentity());
    // A pop on an empty stack has no effect, and the identity is still returned.
    fresh.popModelViewMatrix();
    QVERIFY(fresh.getModelViewMatrix().isIdentity());
    QMatrix4x4 a;
    a.translate(1, 2, 3);
    fresh.pushModelViewMatrix(a);
    fresh.popModelViewMatrix();
    // One pop too many after a push. The stack must still be usable, which the next push checks.
    fresh.popModelViewMatrix();
    QVERIFY(fresh.getModelViewMatrix().isIdentity());
    fresh.pushModelViewMatrix(a);
    QCOMPARE(fresh.getModelViewMatrix(), a);

    fresh.popStateSet();
    QCOMPARE(fresh.getStateSetStackSize(), 0);
    // A null set takes up a level like any other, so each push can be paired with a pop without
    // looking at the set.
    fresh.pushStateSet(nullptr);
    QCOMPARE(fresh.getStateSetStackSize(), 1);
    fresh.popStateSet();
    // The second pop meets an empty stack and must not bring the size below zero.
    fresh.popStateSet();
    QCOMPARE(fresh.getStateSetStackSize(), 0);
    // This is how a node tells a render visitor from others, as LocalColourGroup does above.
    QCOMPARE(fresh.asRenderVisitor(), &fresh);
}

void TestGlRenderTraversal::drawableSettingUniformsIsFollowedByStateValues()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    root->getStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(1, 1, 1, 1)));
    auto writer = QSharedPointer<UniformReader>::create(
        "color", [](QOpenGLShaderProgram& program) { program.setUniformValue("color", QVector4D(1, 0, 0, 1)); });
    // Announces that the draw changes uniforms behind the visitor's back. What the visitor
    // remembers of the program's values no longer holds after it, so they have to be sent again.
    writer->setWritesProgramUniforms(true);
    auto next = QSharedPointer<UniformReader>::create("color");
    root->addChild(writer);
    root->addChild(next);
    m_gl.beginFrame(8, 8);
    render(*root);
    // The writer itself still sees white, as it reads before it writes.
    QCOMPARE(writer->firstColumn(0), QVector4D(1, 1, 1, 1));
    // The value the writer left in the program is not taken for the state set's.
    QCOMPARE(next->firstColumn(0), QVector4D(1, 1, 1, 1));
}

void TestGlRenderTraversal::uniformChangedDuringTraversalIsSent()
{
    // The lambda below holds a copy of the shared pointer, so it changes the very object that is
    // in the root's set.
    auto colour = QSharedPointer<Uniform>::create("color", QVector4D(1, 1, 1, 1));
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    root->getStateSet()->addUniform(colour);
    // The same uniform object, with a new value after the first drawable.
    auto first = QSharedPointer<UniformReader>::create(
        "color", [colour](QOpenGLShaderProgram&) { colour->set(QVector4D(0, 0, 1, 1)); });
    auto second = QSharedPointer<UniformReader>::create("color");
    root->addChild(first);
    root->addChild(second);
    m_gl.beginFrame(8, 8);
    render(*root);
    // The change comes after this reading. For the second drawable the set and the uniform object
    // are the same as before and only the value is new, so comparing pointers would not be enough
    // to notice it.
    QCOMPARE(first->firstColumn(0), QVector4D(1, 1, 1, 1));
    QCOMPARE(second->firstColumn(0), QVector4D(0, 0, 1, 1));
}

void TestGlRenderTraversal::eachProgramGetsTheStateUniforms()
{
    // Another program with "color" at another location than the flat one's.
    const char* vertex =
        "#version 120\n"
        "attribute vec3 a_position;\n"
        "uniform mat4 modelView;\n"
        "uniform mat4 projection;\n"
        "uniform vec4 tint;\n"
        "varying vec4 v_tint;\n"
        "void main() { v_tint = tint; gl_Position = projection * modelView * vec4(a_position, 1.0); }\n";
    const char* fragment = "#version 120\n"
                           "uniform vec4 color;\n"
                           "varying vec4 v_tint;\n"
                           "void main() { gl_FragColor = color * v_tint; }\n";
    const QSharedPointer<QOpenGLShaderProgram> tinted = GlFixture::programFromSource(vertex, fragment);
    QVERIFY(tinted);

    auto root = QSharedPointer<TevkGroup>::create();
    // The colour is at the root and the programs are further down, so the same uniform has to
    // reach whichever program is in use.
    root->getOrCreateStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(1, 1, 0, 1)));
    QVector<QSharedPointer<UniformReader>> readers;
    // The programs alternate. Going back to one that was used before must neither lose its value
    // nor use the location that belongs to the other.
    for (const auto& program : {m_flat, tinted, m_flat, tinted}) {
        auto group = QSharedPointer<TevkGroup>::create();
        group->setStateSet(programSet(program));
        readers << QSharedPointer<UniformReader>::create("color");
        group->addChild(readers.last());
        root->addChild(group);
    }
    m_gl.beginFrame(8, 8);
    // The second frame shows whether the visitor wrongly trusts what it sent in the first.
    for (int frame = 0; frame < 2; ++frame) {
        // Between frames something else leaves other values in both programs.
        for (const auto& program : {m_flat, tinted}) {
            program->bind();
            // Overwrites the values outside the traversal. If the visitor skipped the uniform as
            // already sent, the readers would find zeros.
            program->setUniformValue("color", QVector4D(0, 0, 0, 0));
        }
        render(*root);
        // Each reader gains one entry per frame, so the frame number is also the index of the
        // draw.
        for (const auto& reader : qAsConst(readers))
            QCOMPARE(reader->firstColumn(frame), QVector4D(1, 1, 0, 1));
    }
}

void TestGlRenderTraversal::stateUniformNamedProjectionIsOverwritten()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    QMatrix4x4 bogus;
    bogus.scale(7.0f);
    // The false matrix is in the root's set with OVERRIDE and would win against any other set.
    root->getStateSet()->addUniform(QSharedPointer<Uniform>::create("projection", bogus), TevkStateSet::OVERRIDE);
    auto first = QSharedPointer<UniformReader>::create("projection");
    // The second drawable checks that the false matrix is not sent between two draws, after the
    // right one was set for the first.
    auto second = QSharedPointer<UniformReader>::create("projection");
    root->addChild(first);
    root->addChild(second);
    m_gl.beginFrame(8, 8);
    render(*root);
    QVERIFY(qFuzzyCompare(first->seen[0], m_gl.ortho2D()));
    QVERIFY(qFuzzyCompare(second->seen[0], m_gl.ortho2D()));
}

void TestGlRenderTraversal::runsOfSharedSets_data()
{
    QTest::addColumn<QVector<int>>("setOfChild"); // index into the two shared sets, -1 none
    QTest::addColumn<int>("changeAfter");         // the child after whose draw set 0 gets blue
    QTest::addColumn<QVector<QVector4D>>("expected");
    const QVector4D red(1, 0, 0, 1), green(0, 1, 0, 1), white(1, 1, 1, 1), blue(0, 0, 1, 1);
    QTest::newRow("a run, another set, the run's set again")
        << QVector<int>{0, 0, 1, 0} << -1 << QVector<QVector4D>{red, red, green, red};
    // A child without a set falls back to the root's white. The set before it must not stay in
    // force, and must be found again for the next child.
    QTest::newRow("a set and none in turn")
        << QVector<int>{0, -1, 0, -1} << -1 << QVector<QVector4D>{red, white, red, white};
    // Child 0 reads red and then changes the set, so children 1 and 2 read blue although they
    // share the set of the child before them.
    QTest::newRow("the run's set changed within the run")
        << QVector<int>{0, 0, 0} << 0 << QVector<QVector4D>{red, blue, blue};
    // The change happens during the draw of child 1, which uses the other set and stays green.
    // When set 0 returns for child 2, its earlier result is out of date.
    QTest::newRow("the set changed while another is drawn")
        << QVector<int>{0, 1, 0} << 1 << QVector<QVector4D>{red, green, blue};
}

void TestGlRenderTraversal::runsOfSharedSets()
{
    QFETCH(QVector<int>, setOfChild);
    QFETCH(int, changeAfter);
    QFETCH(QVector<QVector4D>, expected);
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    root->getStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(1, 1, 1, 1)));
    // Shared by several children, as the supports of a model share their colour's set.
    QVector<QSharedPointer<TevkStateSet>> sets;
    for (const QVector4D& colour : {QVector4D(1, 0, 0, 1), QVector4D(0, 1, 0, 1)}) {
        sets << QSharedPointer<TevkStateSet>::create();
        sets.last()->addUniform(QSharedPointer<Uniform>::create("color", colour));
    }
    QVector<QSharedPointer<UniformReader>> children;
    for (int i = 0; i < setOfChild.size(); ++i) {
        // Stays empty for all children but one, and an empty function is skipped by the reader.
        std::function<void(QOpenGLShaderProgram&)> change;
        if (i == changeAfter) // a new uniform object in the set, not a new value of the old one
            change = [&sets](QOpenGLShaderProgram&) {
                // The new uniform has the same name and takes the place of the old one. The list
                // is captured by reference, which is fine because the frame is drawn before this
                // function returns.
                sets[0]->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(0, 0, 1, 1)));
            };
        children << QSharedPointer<UniformReader>::create("color", change);
        if (setOfChild[i] >= 0)
            children.last()->setStateSet(sets[setOfChild[i]]);
        root->addChild(children.last());
    }
    m_gl.beginFrame(8, 8);
    render(*root);
    for (int i = 0; i < children.size(); ++i) {
        // Checked before the first entry is read.
        QCOMPARE(children[i]->seen.size(), 1);
        QCOMPARE(children[i]->firstColumn(0), expected[i]);
    }
}

void TestGlRenderTraversal::setsMadeOnTheStackAreNotMistaken()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    root->getStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(1, 1, 1, 1)));
    // Of the three only red turns culling on in its group, so a mode carried over from one group
    // to the next would be seen.
    const QVector4D colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    QVector<QSharedPointer<RecordingDrawable>> recorders;
    for (int i = 0; i < 3; ++i) {
        auto group = QSharedPointer<LocalColourGroup>::create(colours[i]);
        // Each group holds a mesh for the colour and a recorder for the mode, both under the same
        // local set.
        group->addChild(rectanglesMesh({QRectF(i * 16, 0, 16, 16)}));
        recorders << QSharedPointer<RecordingDrawable>::create();
        group->addChild(recorders.last());
        root->addChild(group);
    }
    // Outside the groups, so it shows the root's white again once the last local set is gone.
    root->addChild(rectanglesMesh({QRectF(48, 0, 16, 16)}));
    m_gl.beginFrame(64, 16);
    render(*root);
    QCOMPARE(m_gl.pixel(8, 8), QColor(255, 0, 0));
    QCOMPARE(m_gl.pixel(24, 8), QColor(0, 255, 0));
    QCOMPARE(m_gl.pixel(40, 8), QColor(0, 0, 255));
    QCOMPARE(m_gl.pixel(56, 8), QColor(255, 255, 255));
    // The mode of each group's own set, not of the one before it at the same address.
    QVERIFY(recorders[0]->seen.value(0).cullFace);
    // The group before this one had culling on. If a set were recognised by its address alone,
    // that mode could be taken over here.
    QVERIFY(!recorders[1]->seen.value(0).cullFace);
    QVERIFY(!recorders[2]->seen.value(0).cullFace);
}

// Frames of a group that keeps a render list: the first two walk (the second records), later ones
// replay. Each drawable is drawn in the same order with the same matrix, mirror and state, and a
// set whose contents change between frames is followed at the replay.
void TestGlRenderTraversal::keptListReplaysWhatTheWalkDrew()
{
    // A visitor of its own, so that the list counters start at zero and the shared one does not
    // keep lists.
    TevkRenderSceneVistor visitor;
    visitor.initFunctionsProc();
    visitor.setKeepsRenderLists(true);
    auto root = QSharedPointer<TevkGroup>::create();
    // This program has the "mirror" uniform as well as the matrices, so the recorders can compare
    // both.
    root->setStateSet(programSet(m_mirror));
    auto kept = QSharedPointer<TevkGroup>::create();
    kept->setRenderListKept(true);
    root->addChild(kept);
    auto mirrored = QSharedPointer<TevkModelInstance>::create();
    // With the flip the first place of the culled drawable is mirrored, while its second place
    // below is not.
    mirrored->setMirrorFlag(TevkModelInstance::MirrorX);
    mirrored->setPosition(QVector3D(3, 0, 0));
    auto culled = QSharedPointer<RecordingDrawable>::create();
    culled->getOrCreateStateSet()->setMode(GL_CULL_FACE, TevkStateSet::ON);
    mirrored->addChild(culled);
    auto turned = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    turned->setAttitude(QQuaternion::fromAxisAndAngle(0, 0, 1, 30));
    auto billboard = QSharedPointer<RecordingBillBoard>::create();
    billboard->setLocalPosition(QVector3D(2, 2, 0));
    auto plain = QSharedPointer<RecordingDrawable>::create();
    turned->addChild(billboard);
    turned->addChild(plain);
    kept->addChild(mirrored);
    kept->addChild(turned);
    kept->addChild(culled); // a second place of the same drawable

    // The same steps as in render, with the same matrices each time. An unchanged model-view at
    // the kept group is what allows a replay.
    auto frame = [&]() {
        visitor.reset();
        visitor.pushProjectionMatrix(m_gl.ortho2D());
        visitor.pushModelViewMatrix(QMatrix4x4());
        root->accept(visitor);
        visitor.popModelViewMatrix();
        visitor.popProjectionMatrix();
        visitor.ClearAllStateSet();
    };
    m_gl.beginFrame(8, 8);
    frame();
    frame();
    // The first frame only walks. The second one, which finds the same conditions, walks and
    // records, so there is one list and no replay yet.
    QCOMPARE(visitor.recordedListCount(), quint64(1));
    QCOMPARE(visitor.replayedListCount(), quint64(0));
    frame();
    QCOMPARE(visitor.replayedListCount(), quint64(1));
    // Two places in each of three frames.
    QCOMPARE(culled->seen.size(), 6);
    QCOMPARE(billboard->seen.size(), 3);
    for (int i = 0; i < 3; ++i) {
        for (int place = 0; place < 2; ++place) {
            const Seen& walked = culled->seen[place];
            // Each frame adds two entries, the mirrored place first. Frame 2 therefore has entries
            // 4 and 5, compared with entries 0 and 1 of the first walk.
            const Seen& now = culled->seen[2 * i + place];
            QCOMPARE(now.modelView, walked.modelView);
            QCOMPARE(now.mirror, walked.mirror);
            QVERIFY(now.cullFace);
        }
        QCOMPARE(billboard->seen[i].modelView, billboard->seen[0].modelView);
        QCOMPARE(plain->seen[i].modelView, plain->seen[0].modelView);
        // The drawable before it in the mirrored subtree turned culling on. The replay has to
        // switch it off again just as the walk does.
        QCOMPARE(plain->seen[i].cullFace, false);
    }
    // The two places really differ, so a replay that mixed them up would have failed above.
    QCOMPARE(culled->seen[0].mirror, 1);
    QCOMPARE(culled->seen[1].mirror, 0);
    // The billboard got its own facing matrix; otherwise its comparison above would say nothing
    // about how a replay treats it.
    QVERIFY(billboard->seen[0].modelView != plain->seen[0].modelView);

    // The set's contents, not the node: still replayed, with the new mode.
    culled->getStateSet()->setMode(GL_CULL_FACE, TevkStateSet::OFF);
    frame();
    // The count rises, so the list was used and still picked up the mode that was changed in the
    // set.
    QCOMPARE(visitor.replayedListCount(), quint64(2));
    QCOMPARE(culled->seen.last().cullFace, false);
    // Another model-view entering the group: walked again.
    visitor.reset();
    visitor.pushProjectionMatrix(m_gl.ortho2D());
    QMatrix4x4 moved;
    moved.translate(1, 0, 0);
    // The recorded matrices contain the model-view the group was entered with, so they do not fit
    // this one.
    visitor.pushModelViewMatrix(moved);
    root->accept(visitor);
    visitor.popModelViewMatrix();
    // Unchanged, so this frame was walked and not replayed from the list.
    QCOMPARE(visitor.replayedListCount(), quint64(2));
    // The new matrix stands on the left, since it is applied after the transforms inside the
    // scene.
    QCOMPARE(plain->seen.last().modelView, moved * plain->seen[0].modelView);
}

// A clip group below the kept group pushes a set it refills at every walk, for the model-view
// of that walk: a list of it would hold a set it does not own. The group is walked each frame.
void TestGlRenderTraversal::walkPushingItsOwnSetsIsNotReplayed()
{
    TevkRenderSceneVistor visitor;
    visitor.initFunctionsProc();
    visitor.setKeepsRenderLists(true);
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    auto kept = QSharedPointer<TevkGroup>::create();
    kept->setRenderListKept(true);
    auto clip = QSharedPointer<TevkClipGroup>::create();
    // Keeps the points with -x + 32 >= 0, that is x <= 32.
    clip->setClipPlane(QVector4D(-1, 0, 0, 32));
    auto clipped = QSharedPointer<RecordingDrawable>::create();
    clip->addChild(clipped);
    kept->addChild(clip);
    root->addChild(kept);
    m_gl.beginFrame(8, 8);
    // Two frames would be enough to record a list if the group could be kept, so the third and
    // fourth would have replayed it.
    for (int i = 0; i < 4; ++i)
        render(*root, visitor);
    // Drawn once in every frame, so giving up the list does not cost any draws.
    QCOMPARE(clipped->seen.size(), 4);
    QCOMPARE(visitor.replayedListCount(), quint64(0));
    // Once the clip group is gone, the group's list is recorded at the next frame (the same
    // model-view as before) and replayed after it.
    auto plain = QSharedPointer<RecordingDrawable>::create();
    // Changing the children also makes the group's earlier state obsolete: the new drawable has to
    // appear from the next frame on.
    kept->removeChild(clip);
    kept->addChild(plain);
    for (int i = 0; i < 3; ++i)
        render(*root, visitor);
    QCOMPARE(plain->seen.size(), 3);
    // Of the three frames the first records and the other two replay, while the drawable is still
    // drawn in all three.
    QCOMPARE(visitor.replayedListCount(), quint64(2));
}

TEVK_TEST_MAIN(TestGlRenderTraversal)
#include "tst_gl_render_traversal.moc"
