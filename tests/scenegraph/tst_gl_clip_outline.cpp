// The clip group cuts a model at a plane while it is rendered; the outline draws a silhouette of
// wide lines only outside the filled shape.
#include "TevkTestEnv.h"

#include "helper_gl.h"

#include "TevkClipGroup.h"
#include "TevkModelData.h"
#include "TevkOutline.h"
#include "TevkPositionAttitudeTransfrom.h"
#include "TevkProgram.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStateSet.h"
#include "Uniform.h"

#include <QOpenGLShaderProgram>

namespace {
// Each call makes a new set, so uniforms that a test adds to it do not reach the scene of another
// test.
QSharedPointer<TevkStateSet> programSet(const QSharedPointer<QOpenGLShaderProgram>& program)
{
    auto set = QSharedPointer<TevkStateSet>::create();
    auto attribute = QSharedPointer<TevkProgram>::create();
    attribute->setShaderProgram(program);
    set->setAttribute(attribute);
    return set;
}

// An upright wall in the plane y = 0: x from x0 to x1, z from 0 to 20.
QSharedPointer<TevkModelData> wall(float x0, float x1)
{
    // The two triangles share the diagonal from (x0, 0, 0) to (x1, 0, 20). The pick colours are
    // rebuilt once, after the last triangle is in the mesh.
    auto mesh = rectanglesMesh({});
    appendTriangle(*mesh, QVector3D(x0, 0, 0), QVector3D(x1, 0, 0), QVector3D(x1, 0, 20));
    appendTriangle(*mesh, QVector3D(x0, 0, 0), QVector3D(x1, 0, 20), QVector3D(x0, 0, 20));
    rebuildPickColors(*mesh);
    return mesh;
}

// Records the drawables in the order they are visited, with repeats, so a child that is visited
// twice shows up twice.
class CountingVisitor : public TevkNodeVistor
{
public:
    using TevkNodeVistor::apply;
    // Declaring this overload would hide the base class's other ones, hence the using declaration
    // above.
    void apply(TevkDrawable& node) override { seen << &node; }
    QList<TevkNode*> seen;
};
} // namespace

class TestGlClipOutline : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void clipPlaneCutsModel();
    void clipGroupIsPlainForOtherVisitors();
    void outlineAroundSilhouette_data();
    void outlineAroundSilhouette();
    void outlinePassesBuiltOnce();
    void otherVisitorsSeeOutlinedChildrenOnce();

private:
    void render(TevkNode& root, const QMatrix4x4& projection);

    // Members are destroyed in reverse order, so the fixture, declared first, outlives the visitor
    // and the shader programs.
    GlFixture m_gl;
    TevkRenderSceneVistor m_visitor;
    QSharedPointer<QOpenGLShaderProgram> m_light;
    QSharedPointer<QOpenGLShaderProgram> m_flat;
};

void TestGlClipOutline::initTestCase()
{
    QString error;
    // The fixture has to come first: loading GL functions and linking shaders both need a current
    // context.
    QVERIFY2(m_gl.init(&error), qPrintable(error));
    m_visitor.initFunctionsProc();
    m_light = GlFixture::program(":/shader/vshaderLight.glsl", ":/shader/fshaderLight.glsl");
    m_flat = GlFixture::program(":/shader/vshader.glsl", ":/shader/fshader.glsl");
    QVERIFY(m_light && m_flat);
}

void TestGlClipOutline::render(TevkNode& root, const QMatrix4x4& projection)
{
    // One visitor serves all the tests. The reset, the paired pushes and pops and the final
    // clearing keep the matrices and state of one frame out of the next.
    m_visitor.reset();
    m_visitor.pushProjectionMatrix(projection);
    m_visitor.pushModelViewMatrix(QMatrix4x4());
    root.accept(m_visitor);
    m_visitor.popModelViewMatrix();
    m_visitor.popProjectionMatrix();
    m_visitor.ClearAllStateSet();
}

void TestGlClipOutline::clipPlaneCutsModel()
{
    // Lit in plain white by the ambient terms alone.
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_light));
    const QVector<QPair<QString, QVector3D>> colours = {
        {"material.ambient", {1, 1, 1}}, {"light.ambient", {1, 1, 1}},     {"material.diffuse", {0, 0, 0}},
        {"light.diffuse", {0, 0, 0}},    {"material.specular", {0, 0, 0}}, {"light.specular", {0, 0, 0}}};
    for (const auto& entry : colours)
        root->getStateSet()->addUniform(QSharedPointer<Uniform>::create(entry.first, entry.second));
    // These two are floats and so cannot join the table of vectors above.
    root->getStateSet()->addUniform(QSharedPointer<Uniform>::create("material.shininess", 1.0f));
    root->getStateSet()->addUniform(QSharedPointer<Uniform>::create("material.transparent", 1.0f));

    // A camera that looks at the wall from the front: world z runs up the screen.
    auto camera = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    // The turn by -90 degrees maps z to screen y, so a wall point (x, 0, z) lands at (x + 32, z +
    // 16). Row 30 has its centre at 30.5 and therefore shows z = 14.5.
    camera->setPosition(QVector3D(32, 16, 0));
    camera->setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, -90));
    root->addChild(camera);
    auto clip = QSharedPointer<TevkClipGroup>::create();
    // The plane is given in the group's own coordinates, before the camera's turn. The cut at z =
    // 5 appears at screen row 21.
    clip->setClipPlane(QVector4D(0, 0, 1, -5)); // keeps z >= 5
    clip->addChild(wall(-10, 10));
    camera->addChild(clip);
    // A sibling after the clip group is not cut.
    camera->addChild(wall(15, 25));

    m_gl.beginFrame(64, 64);
    render(*root, m_gl.ortho2D());
    const QColor white(255, 255, 255), black(0, 0, 0);
    QCOMPARE(m_gl.pixel(32, 30), white); // z = 14.5
    QCOMPARE(m_gl.pixel(32, 22), white); // z = 6.5
    QCOMPARE(m_gl.pixel(32, 19), black); // z = 3.5
    QCOMPARE(m_gl.pixel(32, 17), black); // z = 1.5
    // This pixel shows z = 1.5, which the clip group would have removed. It is white only if
    // clipping ends with the group.
    QCOMPARE(m_gl.pixel(52, 17), white); // the uncut sibling
    QCOMPARE(m_gl.pixel(52, 30), white);

    // Moving the plane takes effect at the next render.
    clip->setClipPlane(QVector4D(0, 0, -1, 5)); // keeps z <= 5
    // Without a new frame the white pixels of the first render would remain where black is
    // expected now.
    m_gl.beginFrame(64, 64);
    render(*root, m_gl.ortho2D());
    QCOMPARE(m_gl.pixel(32, 30), black);
    QCOMPARE(m_gl.pixel(32, 17), white);
}

void TestGlClipOutline::clipGroupIsPlainForOtherVisitors()
{
    TevkClipGroup clip;
    clip.setClipPlane(QVector4D(0, 0, 1, -5));
    QCOMPARE(clip.getClipPlane(), QVector4D(0, 0, 1, -5));
    auto a = QSharedPointer<TevkDrawable>::create();
    auto b = QSharedPointer<TevkDrawable>::create();
    clip.addChild(a);
    clip.addChild(b);
    CountingVisitor visitor;
    clip.accept(visitor);
    // The extra parentheses are needed because the preprocessor would split the braced list at its
    // comma.
    QCOMPARE(visitor.seen, (QList<TevkNode*>{a.data(), b.data()}));
}

void TestGlClipOutline::outlineAroundSilhouette_data()
{
    QTest::addColumn<bool>("configured");
    QTest::newRow("width 3, red") << true;
    QTest::newRow("defaults: width 1, white") << false;
}

void TestGlClipOutline::outlineAroundSilhouette()
{
    QFETCH(bool, configured);
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    auto outline = QSharedPointer<TevkOutline>::create();
    // The other row calls neither setter, so it checks the values a new outline starts with.
    if (configured) {
        outline->setWidth(3.0f);
        outline->setColor(QVector4D(1, 0, 0, 1));
    }
    auto square = rectanglesMesh({QRectF(20, 20, 24, 24)});
    // The square brings its own "color", which would also apply while its lines are drawn. Lines
    // in another colour show that the outline's value wins in that pass.
    square->getOrCreateStateSet()->addUniform(QSharedPointer<Uniform>::create("color", QVector4D(0, 1, 0, 1)));
    outline->addChild(square);
    root->addChild(outline);

    m_gl.beginFrame(64, 64);
    render(*root, m_gl.ortho2D());
    const QColor green(0, 255, 0), black(0, 0, 0);
    const QColor line = configured ? QColor(255, 0, 0) : QColor(255, 255, 255);
    // The filled shape keeps its colour everywhere: the lines never cover it.
    for (int x = 20; x < 44; ++x)
        QCOMPARE(m_gl.pixel(x, 32), green);
    QCOMPARE(m_gl.pixel(32, 20), green);
    QCOMPARE(m_gl.pixel(32, 43), green);
    // Lines only along the silhouette, outside it.
    // Lines only along the silhouette, outside it and no farther from it than their width.
    const int width = configured ? 3 : 1;
    int rowLine = 0;
    int columnLine = 0;
    // One scan along row 32 and one along column 32 cross all four sides. The square fills pixels
    // 20 to 43.
    for (int i = 10; i < 54; ++i) {
        const bool inside = i >= 20 && i < 44;
        const QColor inRow = m_gl.pixel(i, 32);
        const QColor inColumn = m_gl.pixel(32, i);
        if (inside)
            continue;
        // For width 3 this allows pixels 17 to 19 and 44 to 46, for width 1 only 19 and 44.
        const bool near = i >= 20 - width && i < 44 + width;
        // Black is accepted next to the shape too, since the exact pixels of a wide line depend on
        // rasterisation. The counts below make sure that lines were drawn at all.
        QVERIFY2(inRow == black || (inRow == line && near), qPrintable(QString("x %1: %2").arg(i).arg(inRow.name())));
        QVERIFY2(inColumn == black || (inColumn == line && near),
                 qPrintable(QString("y %1: %2").arg(i).arg(inColumn.name())));
        rowLine += inRow == line;
        columnLine += inColumn == line;
    }
    // Two edges per direction: at least one line's width of pixels shows outside.
    QVERIFY(rowLine >= width);
    QVERIFY(columnLine >= width);
    QCOMPARE(m_gl.pixel(5, 5), black);
    QCOMPARE(m_gl.pixel(50, 50), black);
    // Beyond the scanned range, which ends at 53.
    QCOMPARE(m_gl.pixel(32, 55), black);
}

void TestGlClipOutline::outlinePassesBuiltOnce()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->setStateSet(programSet(m_flat));
    auto outline = QSharedPointer<TevkOutline>::create();
    outline->setWidth(2.0f);
    // 0.4 of 255 is 102, the grey that is read back at the end.
    outline->setColor(QVector4D(0.4f, 0.4f, 0.4f, 1.0f));
    outline->addChild(rectanglesMesh({QRectF(20, 20, 24, 24)}));
    root->addChild(outline);

    m_gl.beginFrame(64, 64);
    render(*root, m_gl.ortho2D());
    QCOMPARE(outline->getTechniques().size(), 1);
    // Holding shared pointers keeps the first technique and its passes alive, so a rebuilt object
    // cannot take the same address and pass the comparisons below.
    const QSharedPointer<TevkTechnique> technique = outline->getTechniques().first();
    const QVector<QSharedPointer<TevkStateSet>> passes = technique->getPasses();
    QCOMPARE(passes.size(), 2);
    // A technique built anew in a later frame would differ from the pointers kept above.
    for (int frame = 0; frame < 3; ++frame) {
        m_gl.beginFrame(64, 64);
        render(*root, m_gl.ortho2D());
    }
    QCOMPARE(outline->getTechniques().first(), technique);
    QCOMPARE(technique->getPasses(), passes);
    QCOMPARE(outline->getSelectedTechnique(), 0);
    // Two-pixel lines in the grey that was set before the first draw.
    QCOMPARE(m_gl.pixel(44, 32), QColor(102, 102, 102));
    // The square ends at x = 44, so a line two pixels wide cannot reach pixel 46.
    QCOMPARE(m_gl.pixel(46, 32), QColor(0, 0, 0));
}

void TestGlClipOutline::otherVisitorsSeeOutlinedChildrenOnce()
{
    TevkOutline outline;
    auto a = QSharedPointer<TevkDrawable>::create();
    auto b = QSharedPointer<TevkDrawable>::create();
    outline.addChild(a);
    outline.addChild(b);
    CountingVisitor visitor;
    outline.accept(visitor);
    // The render visitor draws the children in two passes. If other visitors followed the passes
    // as well, the list would be a, b, a, b.
    QCOMPARE(visitor.seen, (QList<TevkNode*>{a.data(), b.data()}));
}

TEVK_TEST_MAIN(TestGlClipOutline)
#include "tst_gl_clip_outline.moc"
