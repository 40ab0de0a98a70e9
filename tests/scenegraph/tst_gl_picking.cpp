// Picking renders: model instances by colour identifier, triangles of one instance by their face
// colour (also past 255 and 65535 triangles) turned into an exact world point, and the rings of
// the rotation manipulator.
#include "TevkTestEnv.h"

#include "helper_gl.h"

#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkPickTrackBallVistor.h"
#include "TevkPickedRenderSceneVistor.h"
#include "TevkRenderInstancePickedVistor.h"
#include "TevkRenderPickFaceVistor.h"
#include "TevkTrackBall.h"
#include "TevkTriangleIntersectVistor.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace {
// Read as an identifier this is 224 + 224 * 256 + 224 * 65536 = 14737632, far above the few meshes
// drawn on it, so background pixels match no instance.
const QColor kGrey(224, 224, 224);

QSharedPointer<TevkModelInstance> instanceWith(const QSharedPointer<TevkModelData>& mesh, const QVector3D& position)
{
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->setPosition(position);
    instance->addChild(mesh);
    return instance;
}

// 70000 triangles, all off screen except three squares of two triangles each: triangles 0 and 1,
// 300 and 301, 65540 and 65541. Screen rectangles are given for an instance at (0, 0, 5) scaled
// by 2 in x and y.
QSharedPointer<TevkModelData> manyTriangles()
{
    auto mesh = rectanglesMesh({});
    const QVector<QPair<int, QRectF>> visible = {
        {0, QRectF(2, 2, 12, 12)}, {300, QRectF(20, 2, 12, 12)}, {65540, QRectF(40, 2, 12, 12)}};
    // The number of the next triangle, kept in step by hand with each append. The pick colours
    // follow from this numbering.
    int next = 0;
    // Fills the mesh up to, but not including, triangle upTo. The filler lies near x = -1000,
    // which stays off screen after the scaling by 2 as well.
    auto addFar = [&](int upTo) {
        for (; next < upTo; ++next)
            appendTriangle(*mesh, QVector3D(-1000, 0, 0), QVector3D(-999, 0, 0), QVector3D(-999, 1, 0));
    };
    // The entries have to be in ascending order: if next were already past an entry's number, no
    // filler would be added and the square would get other numbers.
    for (const auto& square : visible) {
        addFar(square.first);
        // The instance scales by 2, so the screen rectangle is halved: (20, 2, 12, 12) becomes
        // (10, 1, 6, 6).
        const QRectF r(square.second.x() / 2, square.second.y() / 2, square.second.width() / 2,
                       square.second.height() / 2);
        const QVector3D a(float(r.left()), float(r.top()), 0), b(float(r.right()), float(r.top()), 0);
        const QVector3D c(float(r.right()), float(r.bottom()), 0), d(float(r.left()), float(r.bottom()), 0);
        // The diagonal runs from the lower left to the upper right corner. The triangle below it
        // gets the even number and the one above it the odd number.
        appendTriangle(*mesh, a, b, c);
        appendTriangle(*mesh, a, c, d);
        next += 2;
    }
    addFar(70000);
    rebuildPickColors(*mesh);
    return mesh;
}
} // namespace

class TestGlPicking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void instancesByColourIdentifier();
    void pickingWithoutProgramDrawsNothing();
    void pickingSetsMirrorUniform_data();
    void pickingSetsMirrorUniform();
    void facesOfOneInstance_data();
    void facesOfOneInstance();
    void backgroundIsNoHit();
    void pickFaceVisitorDrawsEveryInstance();
    void trackballRings_data();
    void trackballRings();

private:
    // Declared first and so destroyed last, after the programs and the scene that were made with
    // its context.
    GlFixture m_gl;
    QSharedPointer<QOpenGLShaderProgram> m_picked;
    QSharedPointer<QOpenGLShaderProgram> m_pickFace;
    // Built once for all the face tests because of its 70000 triangles. The tests share it, so
    // they must not change it.
    QSharedPointer<TevkGroup> m_faceScene;
    QSharedPointer<TevkModelInstance> m_faceInstance;
};

void TestGlPicking::initTestCase()
{
    QString error;
    QVERIFY2(m_gl.init(&error), qPrintable(error));
    m_picked = GlFixture::program(":/shader/vshaderPicked.glsl", ":/shader/fshaderPicked.glsl");
    m_pickFace = GlFixture::program(":/shader/vshaderPickFace.glsl", ":/shader/fshaderPickFace.glsl");
    QVERIFY(m_picked && m_pickFace);

    m_faceScene = QSharedPointer<TevkGroup>::create();
    m_faceInstance = instanceWith(manyTriangles(), QVector3D(0, 0, 5));
    // Depth is not scaled, so the triangles stay in the plane z = 5 that the intersection test
    // expects.
    m_faceInstance->setScale(QVector3D(2, 2, 1));
    m_faceScene->addChild(m_faceInstance);
    // Another instance in front of it, over all three squares.
    m_faceScene->addChild(instanceWith(rectanglesMesh({QRectF(0, 0, 64, 32)}), QVector3D(0, 0, 50)));
}

void TestGlPicking::instancesByColourIdentifier()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto first = instanceWith(rectanglesMesh({QRectF(0, 0, 10, 10)}), QVector3D(2, 2, 0));
    auto second = instanceWith(rectanglesMesh({QRectF(0, 0, 10, 10)}), QVector3D(20, 2, 0));
    auto twoMeshes = instanceWith(rectanglesMesh({QRectF(0, 0, 10, 10)}), QVector3D(40, 2, 0));
    // The second mesh of this instance covers y = 22 to 32 on screen, apart from the first one at
    // 2 to 12.
    twoMeshes->addChild(rectanglesMesh({QRectF(0, 20, 10, 10)}));
    auto group = QSharedPointer<TevkGroup>::create();
    group->addChild(second);
    // The order in which children join the root sets the identifiers: first gets 0, the nested
    // second 1, and the two meshes of the last instance 2 and 3.
    root->addChild(first);
    root->addChild(group);
    root->addChild(twoMeshes);

    m_gl.beginFrame(64, 64, kGrey);
    // The test binds the program itself before the traversal and releases it at the end.
    m_picked->bind();
    TevkPickedRenderSceneVistor visitor;
    visitor.setShaderProgram(m_picked.data());
    visitor.pushProjectionMatrix(m_gl.ortho2D());
    visitor.pushModelViewMatrix(QMatrix4x4());
    root->accept(visitor);
    visitor.popModelViewMatrix();
    visitor.popProjectionMatrix();

    // The first mesh is drawn black; identifiers follow the traversal order.
    QCOMPARE(m_gl.pixel(5, 5), QColor(0, 0, 0));
    QCOMPARE(m_gl.pixel(25, 5), QColor(1, 0, 0));
    QCOMPARE(visitor.queryPickedInstance(m_gl.pixel(5, 5)), first.data());
    QCOMPARE(visitor.queryPickedInstance(m_gl.pixel(25, 5)), second.data());
    // Identifiers belong to meshes, not to instances: 2 and 3 are different colours that lead to
    // the same instance.
    QCOMPARE(visitor.queryPickedInstance(m_gl.pixel(45, 5)), twoMeshes.data());
    QCOMPARE(visitor.queryPickedInstance(m_gl.pixel(45, 25)), twoMeshes.data());
    QCOMPARE(m_gl.pixel(45, 25), QColor(3, 0, 0));
    QCOMPARE(visitor.queryPickedInstance(m_gl.pixel(60, 60)), nullptr);
    // Alpha is ignored.
    QCOMPARE(visitor.queryPickedInstance(QColor(1, 0, 0, 0)), second.data());

    // The list query drops the background colour but keeps order and repeats, so four colours give
    // three results.
    const QVector<TevkModelInstance*> picked =
        visitor.queryPickedInstances({m_gl.pixel(25, 5), kGrey, m_gl.pixel(25, 5), m_gl.pixel(5, 5)});
    QCOMPARE(picked, (QVector<TevkModelInstance*>{second.data(), second.data(), first.data()}));

    // The reset forgets the identifiers, so colours from a picture drawn before it no longer lead
    // to an instance.
    visitor.reset();
    QCOMPARE(visitor.queryPickedInstance(QColor(0, 0, 0)), nullptr);
    m_picked->release();
}

void TestGlPicking::pickingWithoutProgramDrawsNothing()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->addChild(instanceWith(rectanglesMesh({QRectF(0, 0, 64, 64)}), QVector3D()));
    m_gl.beginFrame(64, 64, kGrey);
    TevkPickedRenderSceneVistor visitor;
    root->accept(visitor);
    QCOMPARE(m_gl.pixel(32, 32), kGrey);
    // The mesh was not only left undrawn but also not given an identifier, so even colour 0 finds
    // nothing.
    QCOMPARE(visitor.queryPickedInstance(QColor(0, 0, 0)), nullptr);
    QVERIFY(visitor.queryPickedInstances({QColor(0, 0, 0)}).isEmpty());
}

void TestGlPicking::pickingSetsMirrorUniform_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("mirror");
    // Each set bit flips one axis. An odd number of flips (1, 2, 4 or 7) reverses the winding,
    // while two flips (3, 5 or 6) cancel out.
    for (int flag = 0; flag < 8; ++flag)
        QTest::newRow(qPrintable(QString::number(flag)))
            << flag << ((flag == 1 || flag == 2 || flag == 4 || flag == 7) ? 1 : 0);
}

void TestGlPicking::pickingSetsMirrorUniform()
{
    QFETCH(int, flag);
    QFETCH(int, mirror);
    // A program that shows the "mirror" uniform instead of the identifier colour.
    const auto program = GlFixture::programFromSource(
        "#version 120\nattribute vec3 a_position;\nuniform mat4 modelView;\nuniform mat4 projection;\n"
        "void main() { gl_Position = projection * modelView * vec4(a_position, 1.0); }\n",
        "#version 120\nuniform int mirror;\nuniform vec4 color;\n"
        "void main() { gl_FragColor = vec4(float(mirror), color.g, 0.0, 1.0); }\n");
    QVERIFY(program);
    auto root = QSharedPointer<TevkGroup>::create();
    // The square is centred on the instance's origin, so a flip maps it onto itself and pixel (16,
    // 16) is covered for every flag.
    auto instance = instanceWith(rectanglesMesh({QRectF(-8, -8, 16, 16)}), QVector3D(16, 16, 0));
    instance->setMirrorFlag(flag);
    root->addChild(instance);
    m_gl.beginFrame(32, 32, kGrey);
    program->bind();
    TevkPickedRenderSceneVistor visitor;
    visitor.setShaderProgram(program.data());
    visitor.pushProjectionMatrix(m_gl.ortho2D());
    root->accept(visitor);
    program->release();
    // Green comes from the identifier colour and is 0 for the first mesh. The shader reads "color"
    // so that the uniform stays in use.
    QCOMPARE(m_gl.pixel(16, 16), QColor(mirror * 255, 0, 0));
}

void TestGlPicking::facesOfOneInstance_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<int>("triangle");
    // Each pixel is chosen well off the diagonal. (12, 4) is 10 right and 2 up from the corner of
    // its square, so it is below the diagonal and in the even triangle.
    QTest::newRow("0") << QPoint(12, 4) << 0;
    QTest::newRow("1") << QPoint(4, 12) << 1;
    QTest::newRow("300") << QPoint(30, 4) << 300;
    QTest::newRow("301") << QPoint(22, 12) << 301;
    // 65540 is 4 + 0 * 256 + 1 * 65536 and so needs the blue byte. 300 is 44 + 1 * 256 and needs
    // only red and green.
    QTest::newRow("65540") << QPoint(50, 4) << 65540;
    QTest::newRow("65541") << QPoint(42, 12) << 65541;
}

void TestGlPicking::facesOfOneInstance()
{
    QFETCH(QPoint, pixel);
    QFETCH(int, triangle);
    QOpenGLFunctions* f = m_gl.context()->functions();
    // White decodes to 16777215, which no triangle of this mesh has, so a missed square cannot
    // look like a hit.
    m_gl.beginFrame(64, 32, QColor(255, 255, 255));
    f->glEnable(GL_DEPTH_TEST);
    m_pickFace->bind();
    TevkRenderInstancePickedVistor visitor;
    visitor.setProgram(m_pickFace.data());
    visitor.setProjectionMatrix(m_gl.ortho2D());
    visitor.setViewMatrix(QMatrix4x4());
    // Only this instance may be drawn. The rectangle at z = 50 covers all three squares and would
    // win the depth test.
    visitor.setRenderedInstance(m_faceInstance.data());
    m_faceScene->accept(visitor);
    // Depth testing is turned on for this test alone; the others expect to draw without it.
    f->glDisable(GL_DEPTH_TEST);
    m_pickFace->release();

    const QColor colour = m_gl.pixel(pixel.x(), pixel.y());
    QCOMPARE(colour, QColor(triangle & 0xFF, (triangle >> 8) & 0xFF, (triangle >> 16) & 0xFF));
    QCOMPARE(TevkPickedRenderSceneVistor::decodeIdentifier(colour), unsigned(triangle));

    // The mouse ray meets the picked triangle's plane exactly under the mouse.
    TevkTriangleIntersectVistor hit;
    hit.setTriangleColor(colour);
    hit.setMousePos(pixel);
    // Maps world to window coordinates: projection first, then window. The view is the identity
    // and is left out.
    hit.setMVPWMatrix(m_gl.windowMatrix() * m_gl.ortho2D());
    // The visitor starts at the instance, not at the scene, because a triangle number means
    // something only within one instance.
    m_faceInstance->accept(hit);
    QVERIFY(hit.hasIntersection());
    // The mouse position is used as it is, without half a pixel added. The z of 5 comes from the
    // instance's position.
    QVERIFY2((hit.getIntersection() - QVector3D(pixel.x(), pixel.y(), 5)).length() < 1e-3f,
             qPrintable(QString("%1 %2 %3")
                            .arg(hit.getIntersection().x())
                            .arg(hit.getIntersection().y())
                            .arg(hit.getIntersection().z())));
    // The normal has unit length although the instance is scaled.
    QVERIFY((hit.getNormal() - QVector3D(0, 0, 1)).length() < 1e-5f);
}

void TestGlPicking::backgroundIsNoHit()
{
    // White decodes to triangle 16777215, which this mesh does not have.
    TevkTriangleIntersectVistor hit;
    hit.setTriangleColor(QColor(255, 255, 255));
    hit.setMousePos(QPoint(60, 30));
    hit.setMVPWMatrix(m_gl.windowMatrix() * m_gl.ortho2D());
    m_faceInstance->accept(hit);
    QVERIFY(!hit.hasIntersection());
    // After a miss the getters still return zero vectors, so callers have to ask hasIntersection
    // first.
    QCOMPARE(hit.getIntersection(), QVector3D());
    QCOMPARE(hit.getNormal(), QVector3D());
    // The first triangle past the end, too.
    hit.setTriangleColor(QColor(70000 & 0xFF, (70000 >> 8) & 0xFF, 70000 >> 16));
    m_faceInstance->accept(hit);
    QVERIFY(!hit.hasIntersection());
    // 69999 is 111 + 17 * 256 + 1 * 65536, the last triangle of the mesh.
    hit.setTriangleColor(QColor(69999 & 0xFF, (69999 >> 8) & 0xFF, 69999 >> 16));
    m_faceInstance->accept(hit);
    // This is a hit although triangle 69999 lies far off screen: the ray is intersected with the
    // triangle's plane, not limited to its area.
    QVERIFY(hit.hasIntersection());
}

void TestGlPicking::pickFaceVisitorDrawsEveryInstance()
{
    auto root = QSharedPointer<TevkGroup>::create();
    root->addChild(instanceWith(rectanglesMesh({QRectF(0, 0, 10, 10), QRectF(0, 20, 10, 10)}), QVector3D(2, 2, 0)));
    root->addChild(instanceWith(rectanglesMesh({QRectF(0, 0, 10, 10)}), QVector3D(40, 2, 0)));
    m_gl.beginFrame(64, 64, QColor(255, 255, 255));
    TevkRenderPickFaceVistor visitor;
    // This visitor brings its own program, so it has to be constructed while the context is
    // current.
    QVERIFY(visitor.getProgram()->isLinked());
    visitor.setProjectionMatrix(m_gl.ortho2D());
    visitor.setViewMatrix(QMatrix4x4());
    root->accept(visitor);
    visitor.getProgram()->release();
    // Triangle numbers of different instances are not told apart.
    QCOMPARE(m_gl.pixel(10, 4), QColor(0, 0, 0));
    // The first rectangle uses triangles 0 and 1, so the lower half of the second one is triangle
    // 2.
    QCOMPARE(m_gl.pixel(10, 24), QColor(2, 0, 0));
    QCOMPARE(m_gl.pixel(48, 4), QColor(0, 0, 0));
    QCOMPARE(m_gl.pixel(30, 30), QColor(255, 255, 255));
}

void TestGlPicking::trackballRings_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void TestGlPicking::trackballRings()
{
    QFETCH(bool, shown);
    auto root = QSharedPointer<TevkGroup>::create();
    auto holder = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    holder->setPosition(QVector3D(40, 40, 0));
    auto trackball = QSharedPointer<TevkTrackBall>::create();
    // The setters return the trackball so that they can be chained. Build comes last, as the
    // geometry depends on the segment count and the radius.
    trackball->setNumSegments(100)->setRadius(25.0f)->build();
    trackball->setVisible(shown);
    // Set in both rows, so that visibility alone makes the difference.
    trackball->setHasSelectedInstance(true);
    holder->addChild(trackball);
    root->addChild(holder);

    m_gl.beginFrame(80, 80, QColor(128, 128, 128));
    m_picked->bind();
    TevkPickTrackBallVistor visitor;
    visitor.setProgram(m_picked.data());
    visitor.setProjectionMatrix(m_gl.ortho2D());
    visitor.setViewMatrix(QMatrix4x4());
    root->accept(visitor);
    m_picked->release();

    // The view reads a red byte of 255 as the X ring, green as Y, blue as Z.
    auto ring = [this](int x, int y) {
        const QColor c = m_gl.pixel(x, y);
        // Only a full byte of 255 names a ring. The grey background and the black sphere both give
        // 3, so the sphere is checked by its colour as well.
        return c.red() == 255 ? 0 : c.green() == 255 ? 1 : c.blue() == 255 ? 2 : 3;
    };
    if (!shown) {
        QCOMPARE(m_gl.pixel(40, 52), QColor(128, 128, 128));
        QCOMPARE(ring(58, 58), 3);
        return;
    }
    QCOMPARE(ring(40, 52), 0);                     // along y: the X ring seen edge-on, in front of the sphere
    QCOMPARE(ring(52, 40), 1);                     // along x: the Y ring
    // This pixel is about 26 units from the centre along the diagonal, close to the radius of 25,
    // where the ring facing the viewer runs.
    QCOMPARE(ring(58, 58), 2);                     // the Z ring at 45 degrees
    QCOMPARE(m_gl.pixel(52, 52), QColor(0, 0, 0)); // the sphere
    QCOMPARE(ring(2, 2), 3);
    // For 100 segments this is 20200 + 60600 + 6 = 80806 vertices. The count has to follow any
    // change of the segment number above.
    QCOMPARE(trackball->getVertices().size(), 100 * 202 + 3 * 100 * 101 * 2 + 6);
}

TEVK_TEST_MAIN(TestGlPicking)
#include "tst_gl_picking.moc"
