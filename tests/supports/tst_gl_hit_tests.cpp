// The off-screen hit tests draw a model instance in face-index colours from a camera on a ray or
// segment and decode the image: where a ray first meets the model and with which face, whether it
// starts inside, and whether a segment passes through the model.
#include "TevkConflictVisitor.h"
#include "TevkFaceHitResources.h"
#include "TevkGeometryUtils.h"
#include "TevkIntersectFaceVisitor.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkRendSupportFilterFaceVisitor.h"
#include "TevkTestEnv.h"
#include "helper_supports.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QtTest>

namespace {

using Mesh = TestMesh;

// A closed wedge over (-5..5, -5..5): vertical wall at x = -5 up to 10, sloping at 45 degrees
// down to x = 5; the slope faces (1, 0, 1).
Mesh wedge()
{
    return {{{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}, {-5, -5, 10}, {-5, 5, 10}},
            {0, 2, 1, 0, 3, 2, 1, 2, 5, 1, 5, 4, 0, 4, 5, 0, 5, 3, 0, 1, 4, 3, 5, 2}};
}

const Mesh kCube = boxMesh({-5, -5, 0}, {5, 5, 10});

struct Ray
{
    QVector3D eye, direction;
    float length, offset, viewPort;
};

} // namespace

Q_DECLARE_METATYPE(Mesh)
Q_DECLARE_METATYPE(Ray)

class TestGlHitTests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rayTest_data();
    void rayTest();
    void rayFromInside();
    void segmentTest_data();
    void segmentTest();
    void conflictStaysSet();
    void madeOnceAndStateKept();
    void tooManyTrianglesRefused();

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
};

void TestGlHitTests::initTestCase()
{
    m_surface.create();
    QVERIFY(m_context.create());
    QVERIFY(m_context.makeCurrent(&m_surface));
}

void TestGlHitTests::cleanupTestCase()
{
    m_context.doneCurrent();
}

void TestGlHitTests::rayTest_data()
{
    QTest::addColumn<Mesh>("mesh");
    QTest::addColumn<QVector3D>("position");
    QTest::addColumn<int>("mirror");
    QTest::addColumn<Ray>("ray");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<QVector3D>("point"); // exact where the centre sample decides
    QTest::addColumn<QVector3D>("normal");

    const QVector3D up(0, 0, 1);
    const Ray down{{3, 4, 30}, {0, 0, -1}, 40, 0, 2};
    QTest::newRow("down onto the top") << kCube << QVector3D() << 0 << down << true << QVector3D(3, 4, 10) << up;
    // A mirrored instance is wound the other way; the passes swap their culling.
    QTest::newRow("mirrored in x") << kCube << QVector3D() << 1 << down << true << QVector3D(3, 4, 10) << up;
    QTest::newRow("mirrored in y") << kCube << QVector3D() << 2 << down << true << QVector3D(3, 4, 10) << up;
    QTest::newRow("mirrored in all three")
        << kCube << QVector3D(0, 0, 10) << 7 << down << true << QVector3D(3, 4, 10) << up;
    QTest::newRow("mirrored in x and y") << kCube << QVector3D() << 3 << down << true << QVector3D(3, 4, 10) << up;
    QTest::newRow("placed box") << kCube << QVector3D(20, -10, 0) << 0 << Ray{{18, -12, 50}, {0, 0, -2}, 60, 0, 2}
                                << true << QVector3D(18, -12, 10) << up;
    QTest::newRow("up onto the bottom") << kCube << QVector3D(0, 0, 5) << 0 << Ray{{1, 2, -5}, {0, 0, 1}, 20, 0, 2}
                                        << true << QVector3D(1, 2, 5) << QVector3D(0, 0, -1);
    QTest::newRow("sideways onto a wall") << kCube << QVector3D() << 0 << Ray{{-20, 1, 3}, {1, 0, 0}, 30, 0, 2} << true
                                          << QVector3D(-5, 1, 3) << QVector3D(-1, 0, 0);
    QTest::newRow("along y onto a wall") << kCube << QVector3D() << 0 << Ray{{1, 20, 3}, {0, -1, 0}, 30, 0, 2} << true
                                         << QVector3D(1, 5, 3) << QVector3D(0, 1, 0);
    // The two triangles of the slope score differently, so the point may come from an off-centre
    // sample: it is then checked against its own face.
    QTest::newRow("45 degree face") << wedge() << QVector3D() << 0 << Ray{{0, 0, 30}, {0, 0, -1}, 40, 0, 1} << true
                                    << QVector3D(qQNaN(), 0, 0) << QVector3D(1, 0, 1).normalized();
    QTest::newRow("miss") << kCube << QVector3D() << 0 << Ray{{20, 20, 30}, {0, 0, -1}, 40, 0, 2} << false
                          << QVector3D() << QVector3D();
    QTest::newRow("too short to reach") << kCube << QVector3D() << 0 << Ray{{0, 0, 30}, {0, 0, -1}, 10, 0, 2} << false
                                        << QVector3D() << QVector3D();
    // Nothing under the eye but a thin rib 26 to 30 pixels to the right (0.1 a pixel): only the
    // outermost samples see it, 4 samples of 7 pixels out, so the point lies on the rib.
    QTest::newRow("off-centre sample") << boxMesh({2.6f, -3, 0}, {3.0f, 3, 10}) << QVector3D() << 0
                                       << Ray{{0, 0, 30}, {0, 0, -1}, 40, 0, 6.4f} << true << QVector3D(2.8f, 0, 10)
                                       << up;
}

void TestGlHitTests::rayTest()
{
    QFETCH(Mesh, mesh);
    QFETCH(QVector3D, position);
    QFETCH(int, mirror);
    QFETCH(Ray, ray);
    QFETCH(bool, hit);
    QFETCH(QVector3D, point);
    QFETCH(QVector3D, normal);

    auto instance = pickableInstance(mesh, position, mirror);
    TevkIntersectFaceVisitor visitor;
    visitor.setViewPort(ray.viewPort);
    visitor.setProjectMode(TevkIntersectFaceVisitor::ORTHOGRAPHIC);
    visitor.setEyesAndDirectionAndLength(ray.eye, ray.direction, ray.length, ray.offset);
    instance->accept(visitor);

    QCOMPARE(visitor.Intersection(), hit);
    QVERIFY(!visitor.getBInvalidPoint());
    const QVector3D got = visitor.getIntersectPoint();
    const QVector3D gotNormal = visitor.getIntersectFaceNormal();
    if (!hit) {
        QCOMPARE(got, QVector3D());
        QCOMPARE(gotNormal, QVector3D());
        QCOMPARE(visitor.intersectFaceIndex(), -1);
        return;
    }
    QVERIFY2(qFuzzyCompare(gotNormal, normal),
             qPrintable(QString("normal %1 %2 %3").arg(gotNormal.x()).arg(gotNormal.y()).arg(gotNormal.z())));
    if (!qIsNaN(point.x()))
        QVERIFY2((got - point).length() < 1e-4f,
                 qPrintable(QString("point %1 %2 %3").arg(got.x()).arg(got.y()).arg(got.z())));

    // Index, normal and point describe one face: the reported face is the one whose plane and
    // normal they give, and the point lies on that face within a pixel.
    const int face = visitor.intersectFaceIndex();
    QVERIFY(face >= 0 && face < mesh.second.size() / 3);
    QMatrix4x4 model;
    instance->computeLocalToWorldMatrix(model);
    QVector3D c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = model.map(mesh.first[int(mesh.second[3 * face + k])]);
    QVector3D faceNormal = QVector3D::crossProduct(c[1] - c[0], c[2] - c[0]).normalized();
    if (TevkGeometryUtils::isMirroring(model))
        faceNormal = -faceNormal;
    QVERIFY(qFuzzyCompare(faceNormal, gotNormal));
    QVERIFY(qAbs(QVector3D::dotProduct(got - c[0], faceNormal)) < 1e-3f);
    const float pixel = ray.viewPort / 64;
    bool onFace = TevkGeometryUtils::isPointinTriangle(c[0], c[1], c[2], got);
    for (int dx = -1; dx <= 1 && !onFace; ++dx)
        for (int dy = -1; dy <= 1 && !onFace; ++dy)
            onFace = TevkGeometryUtils::isPointinTriangle(c[0], c[1], c[2], got + QVector3D(dx * pixel, dy * pixel, 0));
    QVERIFY(onFace);
    // The hit lies on the ray's side of the eye, within the window around the ray.
    QVERIFY(QVector3D::dotProduct(got - ray.eye, ray.direction) > 0);
}

void TestGlHitTests::rayFromInside()
{
    auto instance = pickableInstance(kCube);
    for (const QVector3D& direction : {QVector3D(0, 0, -1), QVector3D(0, 0, 1), QVector3D(1, 0, 0)}) {
        TevkIntersectFaceVisitor visitor;
        visitor.setViewPort(2);
        visitor.setProjectMode(TevkIntersectFaceVisitor::ORTHOGRAPHIC);
        visitor.setEyesAndDirectionAndLength(QVector3D(1, 1, 5), direction, 40, 0);
        instance->accept(visitor);
        QVERIFY(visitor.getBInvalidPoint());
    }
}

void TestGlHitTests::segmentTest_data()
{
    QTest::addColumn<Mesh>("mesh");
    QTest::addColumn<Ray>("segment");
    QTest::addColumn<bool>("cull");
    QTest::addColumn<bool>("conflict");

    QTest::newRow("through the model") << kCube << Ray{{0, 0, 30}, {0, 0, -1}, 40, 0.5f, 1} << true << true;
    QTest::newRow("through, culling off") << kCube << Ray{{0, 0, 30}, {0, 0, -1}, 40, 0.5f, 1} << false << true;
    QTest::newRow("sideways through") << kCube << Ray{{-20, 1, 5}, {1, 0, 0}, 40, 0.5f, 1} << true << true;
    QTest::newRow("stops above") << kCube << Ray{{0, 0, 30}, {0, 0, -1}, 10, 0.5f, 1} << true << false;
    QTest::newRow("beside") << kCube << Ray{{20, 0, 30}, {0, 0, -1}, 40, 0.5f, 1} << true << false;
    // Window 6.4 wide (0.1 a pixel): the box reaches 0.2 into its top left corner, so only the
    // sample at row 1, column 1 is covered (weight 1).
    QTest::newRow("past one corner sample") << kCube << Ray{{8, -8, 30}, {0, 0, -1}, 40, 0.5f, 6.4f} << true << false;
    // Reaching 1.7 in covers the samples of rows and columns 1, 8 and 16: 1+1+1+1+2 passes 5.
    QTest::newRow("reaching an inner sample")
        << kCube << Ray{{6.5f, -6.5f, 30}, {0, 0, -1}, 40, 0.5f, 6.4f} << true << true;
}

void TestGlHitTests::segmentTest()
{
    QFETCH(Mesh, mesh);
    QFETCH(Ray, segment);
    QFETCH(bool, cull);
    QFETCH(bool, conflict);

    auto instance = pickableInstance(mesh);
    TevkConflictVisitor visitor;
    visitor.setViewPort(segment.viewPort);
    visitor.setProjectMode(TevkConflictVisitor::ORTHOGRAPHIC);
    visitor.setEyesAndDirectionAndLength(segment.eye, segment.direction, segment.length, segment.offset);
    visitor.setGlCullFace(cull);
    instance->accept(visitor);
    QCOMPARE(visitor.getConflict(), conflict);
}

void TestGlHitTests::conflictStaysSet()
{
    auto instance = pickableInstance(kCube);
    TevkConflictVisitor visitor;
    visitor.setViewPort(1);
    visitor.setProjectMode(TevkConflictVisitor::ORTHOGRAPHIC);
    visitor.setEyesAndDirectionAndLength({0, 0, 30}, {0, 0, -1}, 40, 0.5f);
    instance->accept(visitor);
    QVERIFY(visitor.getConflict());
    visitor.setEyesAndDirectionAndLength({20, 0, 30}, {0, 0, -1}, 40, 0.5f);
    instance->accept(visitor);
    QVERIFY(visitor.getConflict());
}

void TestGlHitTests::madeOnceAndStateKept()
{
    QOpenGLFunctions* f = m_context.functions();
    // The state a view leaves between frames: its own framebuffer, blending, culling, grey.
    QOpenGLFramebufferObject viewFbo(200, 100);
    viewFbo.bind();
    f->glViewport(0, 0, 200, 100);
    f->glClearColor(0.917f, 0.917f, 0.917f, 1);
    f->glEnable(GL_BLEND);
    f->glEnable(GL_CULL_FACE);
    f->glCullFace(GL_FRONT);
    f->glDisable(GL_DEPTH_TEST);

    TevkFaceHitResources* resources = TevkFaceHitResources::forCurrentContext();
    QVERIFY(resources);
    auto instance = pickableInstance(kCube);
    QVector<QPair<QVector3D, QVector3D>> results;
    for (int i = 0; i < 2; ++i) {
        TevkIntersectFaceVisitor visitor;
        visitor.setViewPort(2);
        visitor.setProjectMode(TevkIntersectFaceVisitor::ORTHOGRAPHIC);
        visitor.setEyesAndDirectionAndLength({3, 4, 30}, {0, 0, -1}, 40, 0);
        instance->accept(visitor);
        QVERIFY(visitor.Intersection());
        results.append({visitor.getIntersectPoint(), visitor.getIntersectFaceNormal()});
        QCOMPARE(TevkFaceHitResources::forCurrentContext(), resources);
    }
    QCOMPARE(results[1], results[0]);

    GLint framebuffer = 0, cullMode = 0, viewport[4] = {};
    GLfloat clear[4] = {};
    f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    f->glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    f->glGetIntegerv(GL_VIEWPORT, viewport);
    f->glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    QCOMPARE(GLuint(framebuffer), viewFbo.handle());
    QCOMPARE(cullMode, GLint(GL_FRONT));
    QCOMPARE(viewport[2], 200);
    QCOMPARE(viewport[3], 100);
    QCOMPARE(clear[0], 0.917f);
    QVERIFY(f->glIsEnabled(GL_BLEND));
    QVERIFY(f->glIsEnabled(GL_CULL_FACE));
    QVERIFY(!f->glIsEnabled(GL_DEPTH_TEST));
    viewFbo.release();
    f->glDisable(GL_BLEND);
    f->glDisable(GL_CULL_FACE);
}

void TestGlHitTests::tooManyTrianglesRefused()
{
    // Only the index count matters: the mesh is refused before anything is uploaded.
    auto instance = pickableInstance(kCube);
    auto* mesh = dynamic_cast<TevkModelData*>(instance->getChild(0).data());
    QVERIFY(mesh);
    QVector<unsigned int>* indices = mesh->getIndexArray();
    indices->resize(3 * 16777214);
    QVERIFY(TevkRendSupportFilterFaceVisitor::canPickFaces(*mesh));
    indices->resize(3 * 16777215);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Face picking refused: a mesh of 16777215 triangles"));
    QVERIFY(!TevkRendSupportFilterFaceVisitor::canPickFaces(*mesh));

    // A ray onto it meets nothing rather than a face named by a shared colour.
    TevkIntersectFaceVisitor visitor;
    visitor.setViewPort(2);
    visitor.setProjectMode(TevkIntersectFaceVisitor::ORTHOGRAPHIC);
    visitor.setEyesAndDirectionAndLength({3, 4, 30}, {0, 0, -1}, 40, 0);
    instance->accept(visitor);
    QVERIFY(!visitor.Intersection());
    QCOMPARE(visitor.intersectFaceIndex(), -1);
}

TEVK_TEST_MAIN(TestGlHitTests)
#include "tst_gl_hit_tests.moc"
