// A support mesh draws itself with whatever program the render traversal hands it: positions
// always, normals and face colours when the program has those attributes. The face colours read
// back from the framebuffer name the triangles, which the hit tests rely on.
#include "TevkRenderInfo.h"
#include "TevkSupportData.h"
#include "TevkTestEnv.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QtTest>
#include <memory>

namespace {

const char* kFaceVertex = "#version 120\n"
                          "attribute vec3 a_position;\n"
                          "attribute vec4 a_color;\n"
                          "varying vec4 v_color;\n"
                          "void main() { v_color = a_color; gl_Position = vec4(a_position, 1.0); }\n";
const char* kFaceFragment = "#version 120\n"
                            "varying vec4 v_color;\n"
                            "void main() { gl_FragColor = v_color; }\n";
// The pick program of the view has no normals and no colours.
const char* kPlainVertex = "#version 120\n"
                           "attribute vec3 a_position;\n"
                           "void main() { gl_Position = vec4(a_position, 1.0); }\n";
const char* kPlainFragment = "#version 120\n"
                             "uniform vec4 color;\n"
                             "void main() { gl_FragColor = color; }\n";

// Two triangles: 0 fills the lower left half of the viewport, 1 the upper right half; both are
// finished as support meshes are, so triangle 1's colour is (1/255, 0, 0).
QSharedPointer<TevkSupportData> square()
{
    auto mesh = QSharedPointer<TevkSupportData>::create();
    mesh->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(
        QVector<QVector3D>{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}));
    mesh->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(QVector<unsigned int>{0, 1, 2, 3, 4, 5}));
    TevkSupportData::finishMesh(mesh.data());
    return mesh;
}

} // namespace

class TestGlSupportData : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void drawsFaceColours();
    void positionsOnlyProgram();
    void buffersAreMadeOnce();
    void anotherContextDrawsTheMesh_data();
    void anotherContextDrawsTheMesh();

private:
    QColor render(TevkSupportData& mesh, QOpenGLShaderProgram& program, const QPoint& at);

    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    QScopedPointer<QOpenGLFramebufferObject> m_fbo;
};

void TestGlSupportData::initTestCase()
{
    m_surface.create();
    QVERIFY(m_context.create());
    QVERIFY(m_context.makeCurrent(&m_surface));
    m_fbo.reset(new QOpenGLFramebufferObject(64, 64));
}

void TestGlSupportData::cleanupTestCase()
{
    m_fbo.reset();
    m_context.doneCurrent();
}

QColor TestGlSupportData::render(TevkSupportData& mesh, QOpenGLShaderProgram& program, const QPoint& at)
{
    QOpenGLFunctions* f = m_context.functions();
    m_fbo->bind();
    f->glViewport(0, 0, 64, 64);
    f->glClearColor(1, 1, 1, 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program.bind();
    TevkRenderInfo info;
    info.setProgram(&program);
    mesh.draw(info);
    program.release();
    const QImage image = m_fbo->toImage();
    m_fbo->release();
    return image.pixelColor(at);
}

void TestGlSupportData::drawsFaceColours()
{
    QOpenGLShaderProgram program;
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Vertex, kFaceVertex));
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFaceFragment));
    QVERIFY(program.link());
    auto mesh = square();
    // Image rows run top down: (8, 56) is lower left, (56, 8) upper right.
    const QColor lowerLeft = render(*mesh, program, QPoint(8, 56));
    QCOMPARE(lowerLeft, QColor(0, 0, 0));
    const QColor upperRight = render(*mesh, program, QPoint(56, 8));
    QCOMPARE(upperRight.red() + 256 * upperRight.green() + 65536 * upperRight.blue(), 1);
}

void TestGlSupportData::positionsOnlyProgram()
{
    QOpenGLShaderProgram program;
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Vertex, kPlainVertex));
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Fragment, kPlainFragment));
    QVERIFY(program.link());
    program.bind();
    program.setUniformValue("color", QVector4D(0.0f, 1.0f, 0.0f, 1.0f));
    program.release();
    auto mesh = square();
    QCOMPARE(render(*mesh, program, QPoint(32, 20)), QColor(0, 255, 0));

    // A mesh without arrays draws nothing.
    TevkSupportData empty;
    QCOMPARE(render(empty, program, QPoint(32, 20)), QColor(255, 255, 255));
    QVERIFY(!empty.buffersFormed());
}

void TestGlSupportData::buffersAreMadeOnce()
{
    QOpenGLShaderProgram program;
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Vertex, kFaceVertex));
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFaceFragment));
    QVERIFY(program.link());
    auto mesh = square();
    QCOMPARE(render(*mesh, program, QPoint(8, 56)), QColor(0, 0, 0));
    QVERIFY(mesh->buffersFormed());
    // Arrays changed after the first draw do not reach the GPU: a changed part gets a new mesh.
    mesh->setColorArray(QSharedPointer<QVector<QVector4D>>::create(6, QVector4D(1, 0, 0, 1)));
    QCOMPARE(render(*mesh, program, QPoint(8, 56)), QColor(0, 0, 0));
}

// Template meshes are one object for every view: a second view draws them in its own context,
// sharing with the first one or not, and perhaps after the first one is gone.
void TestGlSupportData::anotherContextDrawsTheMesh_data()
{
    QTest::addColumn<bool>("share");
    QTest::addColumn<bool>("firstGone");
    QTest::newRow("shared, first gone") << true << true;
    QTest::newRow("own group, first gone") << false << true;
    QTest::newRow("own group, first alive") << false << false;
}

void TestGlSupportData::anotherContextDrawsTheMesh()
{
    QFETCH(bool, share);
    QFETCH(bool, firstGone);
    auto mesh = square();
    const auto drawIn = [&](QOpenGLContext& context) {
        QVERIFY(context.makeCurrent(&m_surface));
        {
            QOpenGLFramebufferObject target(64, 64);
            QVERIFY(target.bind());
            QOpenGLShaderProgram program;
            QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Vertex, kFaceVertex));
            QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFaceFragment));
            QVERIFY(program.link());
            QOpenGLFunctions* f = context.functions();
            f->glViewport(0, 0, 64, 64);
            f->glClearColor(1, 1, 1, 1);
            f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            program.bind();
            TevkRenderInfo info;
            info.setProgram(&program);
            mesh->draw(info);
            program.release();
            const QImage image = target.toImage();
            QCOMPARE(image.pixelColor(8, 56), QColor(0, 0, 0));
            QCOMPARE(image.pixelColor(56, 8), QColor(1, 0, 0));
        }
        context.doneCurrent();
    };
    auto first = std::make_unique<QOpenGLContext>();
    QVERIFY(first->create());
    drawIn(*first);
    QOpenGLContext second;
    if (share)
        second.setShareContext(first.get());
    QVERIFY(second.create());
    if (firstGone)
        first.reset();
    drawIn(second);
    QVERIFY(m_context.makeCurrent(&m_surface));
}

TEVK_TEST_MAIN(TestGlSupportData)
#include "tst_gl_support_data.moc"
