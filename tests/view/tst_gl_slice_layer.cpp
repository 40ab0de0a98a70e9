// A slice layer drawn with the slice viewer's program: how a grey layer picture shows, outlines
// in one colour, and what the layer does with missing or faulty lists.
#include "TevkTestEnv.h"
#include "helper_gl.h"

#include "TevkGroup.h"
#include "TevkProgram.h"
#include "TevkRenderSceneVistor.h"
#include "TevkSliceLayer.h"
#include "TevkStateSet.h"
#include "Uniform.h"

#include <QOpenGLShaderProgram>

namespace {
using Vertices = QSharedPointer<QVector<QVector3D>>;
using Indices = QSharedPointer<QVector<unsigned int>>;

// The picture rectangle x 0..w, y 0..1, in the order of the layer's fixed texture coordinates.
Vertices pictureRectangle(float w)
{
    return Vertices::create(QVector<QVector3D>{{0, 0, 0}, {w, 0, 0}, {w, 1, 0}, {w, 1, 0}, {0, 1, 0}, {0, 0, 0}});
}

Indices sequence(int count)
{
    auto indices = Indices::create();
    for (int i = 0; i < count; ++i)
        indices->append(unsigned(i));
    return indices;
}

// The layer under a group carrying the viewer's program and colour, as the slice viewer hangs it.
struct LayerScene
{
    explicit LayerScene(const QColor& colour)
    {
        QString log;
        program = GlFixture::program(":/shader/vshaderSliceLayer.glsl", ":/shader/fshaderSliceLayer.glsl", &log);
        auto attribute = QSharedPointer<TevkProgram>::create();
        attribute->setShaderProgram(program);
        QSharedPointer<TevkStateSet> set = root->getOrCreateStateSet();
        set->setAttribute(attribute);
        set->addUniform(QSharedPointer<Uniform>::create(
                            "color", QVector4D(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), 1)),
                        TevkStateSet::ON);
        set->addUniform(QSharedPointer<Uniform>::create("texture", 0), TevkStateSet::ON);
        root->addChild(layer);
        render.initFunctionsProc();
    }
    void draw(const QMatrix4x4& projection)
    {
        render.reset();
        render.pushProjectionMatrix(projection);
        render.pushModelViewMatrix(QMatrix4x4());
        root->accept(render);
        render.ClearAllStateSet();
    }
    QSharedPointer<QOpenGLShaderProgram> program;
    QSharedPointer<TevkGroup> root = QSharedPointer<TevkGroup>::create();
    QSharedPointer<TevkSliceLayer> layer = QSharedPointer<TevkSliceLayer>::create();
    TevkRenderSceneVistor render;
};

QMatrix4x4 ortho(float w, float h)
{
    QMatrix4x4 m;
    m.ortho(0, w, 0, h, -1, 1);
    return m;
}
} // namespace

class TestGlSliceLayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void greyPictureFadesWithItsGrey_data();
    void greyPictureFadesWithItsGrey();
    void outlinesDrawInTheColour();
    void emptyListsWaitForData();
    void pictureAloneNeedsNoRebuild();

private:
    GlFixture m_gl;
};

void TestGlSliceLayer::initTestCase()
{
    QString error;
    QVERIFY2(m_gl.init(&error), qPrintable(error));
}

void TestGlSliceLayer::greyPictureFadesWithItsGrey_data()
{
    QTest::addColumn<int>("grey");  // the picture's value, 0..255
    QTest::addColumn<int>("shown"); // white colour over black: alpha x 255
    QTest::newRow("black") << 0 << 0;
    QTest::newRow("just below 0.1") << 25 << 0;
    QTest::newRow("just above 0.1") << 26 << qRound(26 / 255.0 * 0.8 * 255);
    QTest::newRow("mid grey") << 128 << qRound(128 / 255.0 * 0.8 * 255);
    QTest::newRow("almost white") << 254 << qRound(254 / 255.0 * 0.8 * 255);
    QTest::newRow("white") << 255 << qRound(0.95 * 255);
}

void TestGlSliceLayer::greyPictureFadesWithItsGrey()
{
    QFETCH(int, grey);
    QFETCH(int, shown);
    LayerScene scene(Qt::white);
    QVERIFY(scene.program);
    // The pixel under test between two white pixels, so that filtering would show.
    QImage picture(3, 1, QImage::Format_Grayscale8);
    picture.setPixel(0, 0, qRgb(255, 255, 255));
    picture.setPixelColor(1, 0, QColor(grey, grey, grey));
    picture.setPixel(2, 0, qRgb(255, 255, 255));
    scene.layer->setImage(picture);
    scene.layer->setVertexArray(pictureRectangle(3));
    scene.layer->setIndexArray(sequence(6));
    m_gl.beginFrame(3, 1, QColor(0, 0, 0, 0));
    scene.draw(ortho(3, 1));
    const QColor c = m_gl.pixel(1, 0);
    QVERIFY2(qAbs(c.red() - shown) <= 2, qPrintable(QString("shown %1").arg(c.red())));
    QVERIFY(qAbs(m_gl.pixel(0, 0).red() - 242) <= 2);
}

void TestGlSliceLayer::outlinesDrawInTheColour()
{
    LayerScene scene(QColor(255, 0, 0));
    // Outlines: two triangles with eight vertices, more than the six texture coordinates; no picture.
    auto vertices = Vertices::create(
        QVector<QVector3D>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {9, 9, 0}, {9, 8, 0}, {0, 2, 0}, {8, 9, 0}, {9, 9, 0}});
    auto indices = Indices::create(QVector<unsigned int>{0, 1, 2, 0, 2, 5,
                                                         // names a vertex the list does not hold
                                                         2, 7, 40});
    scene.layer->setVertexArray(vertices);
    scene.layer->setIndexArray(indices);
    m_gl.beginFrame(10, 10, QColor(0, 0, 0));
    scene.draw(ortho(10, 10));
    QCOMPARE(scene.layer->getDrawnIndexCount(), 6);
    QCOMPARE(m_gl.pixel(1, 1), QColor(255, 0, 0));
    QCOMPARE(m_gl.pixel(5, 5), QColor(0, 0, 0));
}

void TestGlSliceLayer::emptyListsWaitForData()
{
    LayerScene scene(Qt::white);
    m_gl.beginFrame(4, 4, QColor(0, 0, 0));
    scene.draw(ortho(4, 4));
    QVERIFY(scene.layer->isDirty());
    scene.layer->setVertexArray(Vertices::create());
    scene.layer->setIndexArray(sequence(6));
    scene.draw(ortho(4, 4));
    QVERIFY(scene.layer->isDirty());
    QCOMPARE(m_gl.pixel(2, 2), QColor(0, 0, 0));
    // Vertices arrive: drawn at the next frame.
    scene.layer->setVertexArray(
        Vertices::create(QVector<QVector3D>{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}));
    scene.draw(ortho(4, 4));
    QVERIFY(!scene.layer->isDirty());
    QCOMPARE(m_gl.pixel(2, 2), QColor(255, 255, 255));
}

void TestGlSliceLayer::pictureAloneNeedsNoRebuild()
{
    LayerScene scene(Qt::white);
    scene.layer->setVertexArray(pictureRectangle(1));
    scene.layer->setIndexArray(sequence(6));
    QImage black(1, 1, QImage::Format_Grayscale8);
    black.fill(0);
    scene.layer->setImage(black);
    m_gl.beginFrame(1, 1, QColor(0, 0, 0, 0));
    scene.draw(ortho(1, 1));
    QCOMPARE(m_gl.pixel(0, 0).red(), 0);
    QVERIFY(!scene.layer->isDirty());
    // A new picture on the same lists: shown at once, nothing rebuilt; never cleared afterwards.
    QImage white(1, 1, QImage::Format_Grayscale8);
    white.fill(255);
    scene.layer->setImage(white);
    QVERIFY(!scene.layer->isDirty());
    m_gl.beginFrame(1, 1, QColor(0, 0, 0, 0));
    scene.draw(ortho(1, 1));
    QVERIFY(qAbs(m_gl.pixel(0, 0).red() - 242) <= 2);
    QVERIFY(!scene.layer->getImage().isNull());
}

TEVK_TEST_MAIN(TestGlSliceLayer)
#include "tst_gl_slice_layer.moc"
