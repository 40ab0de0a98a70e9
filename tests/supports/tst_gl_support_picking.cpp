// Picking supports in the view: every pickable part drawn in a colour of its own and looked up by
// the colours read back; then one chosen part drawn alone in its face colours.
#include "TevkCollectSupportDataVisitor.h"
#include "TevkGroup.h"
#include "TevkModelInstance.h"
#include "TevkPickSupportsVistor.h"
#include "TevkRendOneSupportPickVistor.h"
#include "TevkSupportData.h"
#include "TevkSupportInstance.h"
#include "TevkTestEnv.h"
#include "helper_supports.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QtTest>

namespace {

// The view's pick program: positions only, one colour per draw.
const char* kPickVertex = "#version 120\n"
                          "attribute vec3 a_position;\n"
                          "uniform mat4 modelView;\n"
                          "uniform mat4 projection;\n"
                          "void main() { gl_Position = projection * modelView * vec4(a_position, 1.0); }\n";
const char* kPickFragment = "#version 120\n"
                            "uniform vec4 color;\n"
                            "void main() { gl_FragColor = color; }\n";

constexpr int kSize = 64;
// Seen from the front (looking along +y), x and z from -7 to 7 around (0, 5): 14/64 a pixel.
QPoint pixelOf(float x, float z)
{
    return QPoint(int((x + 7.0f) / 14.0f * kSize), int((12.0f - z) / 14.0f * kSize));
}

} // namespace

class TestGlSupportPicking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pickByTransparency_data();
    void pickByTransparency();
    void noProgramPicksNothing();
    void tooManyPartsRefused_data();
    void tooManyPartsRefused();
    void oneSupportRender();

private:
    void beginPass();
    QImage pickPass(TevkPickSupportsVistor& visitor);
    QImage oneSupportPass(TevkSupportInstance* part);

    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    QScopedPointer<QOpenGLFramebufferObject> m_fbo;
    QOpenGLShaderProgram m_pickProgram;
    QOpenGLShaderProgram m_faceProgram;
    QMatrix4x4 m_projection;
    QMatrix4x4 m_view;
    TevkModelInstance m_model;
    TestSupports m_supports;
};

void TestGlSupportPicking::initTestCase()
{
    m_surface.create();
    QVERIFY(m_context.create());
    QVERIFY(m_context.makeCurrent(&m_surface));
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    m_fbo.reset(new QOpenGLFramebufferObject(kSize, kSize, format));
    QVERIFY(m_pickProgram.addShaderFromSourceCode(QOpenGLShader::Vertex, kPickVertex));
    QVERIFY(m_pickProgram.addShaderFromSourceCode(QOpenGLShader::Fragment, kPickFragment));
    QVERIFY(m_pickProgram.link());
    QVERIFY(m_faceProgram.addShaderFromSourceFile(QOpenGLShader::Vertex, ":/vshaderRendFaceForSupport.glsl"));
    QVERIFY(m_faceProgram.addShaderFromSourceFile(QOpenGLShader::Fragment, ":/fshaderRendFaceForSupport.glsl"));
    QVERIFY(m_faceProgram.link());
    m_projection.ortho(-7, 7, -7, 7, 1, 100);
    m_view.lookAt(QVector3D(0, -30, 5), QVector3D(0, 0, 5), QVector3D(0, 0, 1));
}

void TestGlSupportPicking::cleanupTestCase()
{
    m_fbo.reset();
    m_context.doneCurrent();
}

void TestGlSupportPicking::init()
{
    // One support with its touch point at (0, 0, 10) on a Full raft.
    m_supports = makeSupports(&m_model, {QVector3D(0, 0, 10)}, true);
}

// The view's pick framebuffer: depth tested, cleared to white, whose id no part gets.
void TestGlSupportPicking::beginPass()
{
    QOpenGLFunctions* f = m_context.functions();
    m_fbo->bind();
    f->glViewport(0, 0, kSize, kSize);
    f->glEnable(GL_DEPTH_TEST);
    f->glClearColor(1, 1, 1, 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

QImage TestGlSupportPicking::pickPass(TevkPickSupportsVistor& visitor)
{
    beginPass();
    visitor.pushProjectionMatrix(m_projection);
    visitor.pushModelViewMatrix(m_view);
    m_supports.group->accept(visitor);
    const QImage image = m_fbo->toImage();
    m_fbo->release();
    return image;
}

QImage TestGlSupportPicking::oneSupportPass(TevkSupportInstance* part)
{
    beginPass();
    TevkRendOneSupportPickVistor visitor;
    visitor.setProjectionMatrix(m_projection);
    visitor.setViewMatrix(m_view);
    visitor.setProgram(&m_faceProgram);
    visitor.setRenderedSupportInstance(part);
    m_supports.group->accept(visitor);
    const QImage image = m_fbo->toImage();
    m_fbo->release();
    return image;
}

void TestGlSupportPicking::pickByTransparency_data()
{
    QTest::addColumn<float>("transparency");
    QTest::addColumn<bool>("ignoreAlpha");
    QTest::addColumn<bool>("bodyPicked");

    QTest::newRow("opaque") << 1.0f << false << true;
    QTest::newRow("see-through") << 0.5f << false << false;
    QTest::newRow("see-through, all parts") << 0.5f << true << true;
    QTest::newRow("just below opaque") << 0.998f << false << false;
}

void TestGlSupportPicking::pickByTransparency()
{
    QFETCH(float, transparency);
    QFETCH(bool, ignoreAlpha);
    QFETCH(bool, bodyPicked);

    const TestChain& chain = m_supports.chains[0];
    TevkSupportInstance* touch = chain.nodes[0].data();
    TevkSupportInstance* body = chain.nodes[3].data();
    TevkSupportInstance* raft = m_supports.baseNode.data();

    // A pixel of the raft beside the foot (both meshes in their nodes' frames).
    auto reach = [](TevkSupportInstance* part, float& right, float& low, float& high) {
        TevkCollectSupportDataVisitor collect;
        part->accept(collect);
        QVERIFY(collect.getSupportData());
        right = -1e9f, low = 1e9f, high = -1e9f;
        for (const QVector3D& v : *collect.getSupportData()->getVertexArray()) {
            right = qMax(right, v.x() + part->getPosition().x());
            low = qMin(low, v.z() + part->getPosition().z());
            high = qMax(high, v.z() + part->getPosition().z());
        }
    };
    float raftRight = 0, raftLow = 0, raftHigh = 0, footRight = 0, footLow = 0, footHigh = 0;
    reach(raft, raftRight, raftLow, raftHigh);
    reach(chain.nodes[4].data(), footRight, footLow, footHigh);
    QVERIFY2(raftRight > footRight + 0.4f && raftRight < 7.0f, "the raft reaches past the foot inside the window");
    const QPoint raftPixel = pixelOf((raftRight + footRight) / 2, (raftLow + raftHigh) / 2);

    TevkPickSupportsVistor visitor;
    visitor.setPProgram(&m_pickProgram);
    visitor.setTransparency(transparency);
    visitor.setIgnoreAlpha(ignoreAlpha);
    const QImage image = pickPass(visitor);

    QCOMPARE(visitor.queryPickedSupport(image.pixelColor(pixelOf(0, 10))), touch);
    QCOMPARE(visitor.queryPickedSupport(image.pixelColor(pixelOf(0, 5))), bodyPicked ? body : nullptr);
    QCOMPARE(visitor.queryPickedSupport(image.pixelColor(raftPixel)), nullptr);
    QCOMPARE(image.pixelColor(raftPixel), QColor(Qt::white)); // not drawn at all

    // Every colour in the image: the parts found are the pickable ones, each once per colour.
    QVector<QColor> colors;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!colors.contains(image.pixelColor(x, y)))
                colors.append(image.pixelColor(x, y));
    const QVector<TevkSupportInstance*> parts = visitor.queryPickedSupports(colors);
    QVERIFY(!parts.contains(nullptr));
    QVERIFY(!parts.contains(raft));
    QVERIFY(parts.contains(touch));
    QCOMPARE(parts.size(), colors.size() - 1); // all but the white background
    if (!bodyPicked)
        QCOMPARE(parts, QVector<TevkSupportInstance*>{touch});
    else
        QVERIFY(parts.contains(body) && parts.contains(chain.nodes[4].data()));

    // reset() forgets the pass.
    visitor.reset();
    QCOMPARE(visitor.queryPickedSupport(image.pixelColor(pixelOf(0, 10))), nullptr);
    QVERIFY(!visitor.pProgram());
}

void TestGlSupportPicking::noProgramPicksNothing()
{
    TevkPickSupportsVistor visitor;
    visitor.setTransparency(1.0f);
    const QImage image = pickPass(visitor);
    QCOMPARE(image.pixelColor(pixelOf(0, 5)), QColor(Qt::white));
    // The first id is black: with no pass nothing answers to it either.
    QCOMPARE(visitor.queryPickedSupport(QColor(Qt::black)), nullptr);
    QVERIFY(visitor.queryPickedSupports({QColor(Qt::black), QColor(Qt::white)}).isEmpty());
}

void TestGlSupportPicking::tooManyPartsRefused_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("refused");
    // The support's five parts (the raft is not drawn for picking).
    QTest::newRow("room for every part") << 5 << false;
    QTest::newRow("one part too many") << 4 << true;
}

void TestGlSupportPicking::tooManyPartsRefused()
{
    QFETCH(int, limit);
    QFETCH(bool, refused);
    TevkPickSupportsVistor visitor;
    visitor.setPProgram(&m_pickProgram);
    visitor.setTransparency(1.0f);
    visitor.setMaxPickableParts(limit);
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Support picking refused"));
    const QImage image = pickPass(visitor);
    QCOMPARE(visitor.pickingRefused(), refused);
    // A refused pass answers no colour at all, so no part can be taken for another.
    TevkSupportInstance* touch = m_supports.chains[0].nodes[0].data();
    QCOMPARE(visitor.queryPickedSupport(image.pixelColor(pixelOf(0, 10))), refused ? nullptr : touch);
    QCOMPARE(visitor.queryPickedSupports({image.pixelColor(pixelOf(0, 5))}).isEmpty(), refused);
    // A new pass starts counting afresh.
    visitor.reset();
    QVERIFY(!visitor.pickingRefused());
}

void TestGlSupportPicking::oneSupportRender()
{
    const TestChain& chain = m_supports.chains[0];
    TevkSupportInstance* body = chain.nodes[3].data();
    TevkCollectSupportDataVisitor collect;
    body->accept(collect);
    QVERIFY(collect.getSupportData());
    const int triangles = collect.getSupportData()->getIndexArray()->size() / 3;
    QVERIFY(triangles > 0);

    const QImage image = oneSupportPass(body);
    const QColor atBody = image.pixelColor(pixelOf(0, 5));
    QVERIFY(atBody != QColor(Qt::white));
    const int face = atBody.red() + 256 * atBody.green() + 65536 * atBody.blue();
    QVERIFY2(face >= 0 && face < triangles, qPrintable(QString::number(face)));
    // Nothing else is drawn: not the touch point above nor the foot below.
    QCOMPARE(image.pixelColor(pixelOf(0, 10)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(pixelOf(0, 0.5f)), QColor(Qt::white));

    // A part that is not in the scene draws nothing.
    TevkSupportInstance stray;
    const QImage none = oneSupportPass(&stray);
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            QCOMPARE(none.pixelColor(x, y), QColor(Qt::white));
}

TEVK_TEST_MAIN(TestGlSupportPicking)
#include "tst_gl_support_picking.moc"
