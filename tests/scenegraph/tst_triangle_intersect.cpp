// The face-hit visitor: the decoded triangle's first corner and corner normal, mapped by the
// instance's own transform, make the plane that the mouse ray meets.
#include "TevkTestEnv.h"

#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkSupportBody.h"
#include "TevkSupportData.h"
#include "TevkTriangleIntersectVistor.h"

namespace {
// Two triangles: triangle 0 in the plane z = 0, triangle 1 in the plane x = 2 (corners at index
// entries 3, 4, 5, normal entry 3 along +x).
template <typename Mesh> QSharedPointer<Mesh> twoTriangles()
{
    auto mesh = QSharedPointer<Mesh>::create();
    auto vertices = QSharedPointer<QVector<QVector3D>>::create(
        QVector<QVector3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {2, 0, 1}});
    auto indices = QSharedPointer<QVector<unsigned int>>::create(QVector<unsigned int>{0, 1, 2, 3, 4, 5});
    auto normals = QSharedPointer<QVector<QVector3D>>::create(
        QVector<QVector3D>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    mesh->setVertexArray(vertices);
    mesh->setIndiceArray(indices);
    mesh->setNormalArray(normals);
    return mesh;
}

// Window x, y are world y, z; window depth 0..1 runs along world x from +100 to -100.
QMatrix4x4 sideMVPW()
{
    QMatrix4x4 m(0, 1, 0, 0,          //
                 0, 0, 1, 0,          //
                 -0.005f, 0, 0, 0.5f, //
                 0, 0, 0, 1);
    return m;
}
} // namespace

class TestTriangleIntersect : public QObject
{
    Q_OBJECT
private slots:
    void triangleFromColour();
    void instanceTransformOnly();
    void supportMeshes();
    void parallelRayKeepsPreviousPoint();
    void colourOutsideMeshIsNoHit();
};

void TestTriangleIntersect::triangleFromColour()
{
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(twoTriangles<TevkModelData>());
    TevkTriangleIntersectVistor visitor;
    QCOMPARE(visitor.getIntersection(), QVector3D());
    visitor.setTriangleColor(QColor(1, 0, 0));
    QCOMPARE(visitor.getTriangleColor(), QColor(1, 0, 0));
    visitor.setMousePos(QPoint(5, 7));
    visitor.setMVPWMatrix(sideMVPW());
    instance->accept(visitor);
    QVERIFY(visitor.hasIntersection());
    QVERIFY((visitor.getIntersection() - QVector3D(2, 5, 7)).length() < 1e-4f);
    QCOMPARE(visitor.getNormal(), QVector3D(1, 0, 0));
}

void TestTriangleIntersect::instanceTransformOnly()
{
    // The parent's transform is not included: the view hands the visitor to the instance itself.
    auto parent = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    parent->setPosition(QVector3D(50, 0, 0));
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->setPosition(QVector3D(3, 0, 0));
    instance->setScale(QVector3D(2, 1, 1));
    instance->addChild(twoTriangles<TevkModelData>());
    parent->addChild(instance);
    TevkTriangleIntersectVistor visitor;
    visitor.setTriangleColor(QColor(1, 0, 0));
    visitor.setMousePos(QPoint(0, 0));
    visitor.setMVPWMatrix(sideMVPW());
    instance->accept(visitor);
    // Corner (2, 0, 0) maps to (7, 0, 0); the normal goes through the inverse transpose.
    QVERIFY((visitor.getIntersection() - QVector3D(7, 0, 0)).length() < 1e-4f);
    QVERIFY((visitor.getNormal() - QVector3D(0.5f, 0, 0)).length() < 1e-6f);
}

void TestTriangleIntersect::supportMeshes()
{
    auto support = QSharedPointer<TevkSupportBody>::create();
    support->setPosition(QVector3D(0, 0, 10));
    support->addChild(twoTriangles<TevkSupportData>());
    TevkTriangleIntersectVistor visitor;
    visitor.setTriangleColor(QColor(0, 0, 0));
    visitor.setMousePos(QPoint(1, 1));
    // Looking down -z: window x, y are world x, y; depth runs from z = +100 to -100.
    QMatrix4x4 down(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.005f, 0.5f, 0, 0, 0, 1);
    visitor.setMVPWMatrix(down);
    support->accept(visitor);
    QVERIFY(visitor.hasIntersection());
    QVERIFY((visitor.getIntersection() - QVector3D(1, 1, 10)).length() < 1e-4f);
}

void TestTriangleIntersect::parallelRayKeepsPreviousPoint()
{
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(twoTriangles<TevkModelData>());
    TevkTriangleIntersectVistor visitor;
    visitor.setTriangleColor(QColor(0, 0, 0)); // plane z = 0, seen edge-on from the side
    visitor.setMousePos(QPoint(5, 7));
    visitor.setMVPWMatrix(sideMVPW());
    instance->accept(visitor);
    QVERIFY(!visitor.hasIntersection());
    QCOMPARE(visitor.getIntersection(), QVector3D());
    QCOMPARE(visitor.getNormal(), QVector3D(0, 0, 1));
}

void TestTriangleIntersect::colourOutsideMeshIsNoHit()
{
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(twoTriangles<TevkModelData>());
    TevkTriangleIntersectVistor visitor;
    visitor.setMousePos(QPoint(5, 7));
    visitor.setMVPWMatrix(sideMVPW());
    visitor.setTriangleColor(QColor(1, 0, 0));
    instance->accept(visitor);
    QVERIFY(visitor.hasIntersection());
    const QVector3D before = visitor.getIntersection();
    for (const QColor& colour : {QColor(2, 0, 0), QColor(0, 1, 0), QColor(255, 255, 255)}) {
        visitor.setTriangleColor(colour);
        instance->accept(visitor);
        QVERIFY(!visitor.hasIntersection());
        QCOMPARE(visitor.getIntersection(), before);
    }
    // A mesh without arrays is no hit either.
    auto empty = QSharedPointer<TevkModelInstance>::create();
    empty->addChild(QSharedPointer<TevkModelData>::create());
    visitor.setTriangleColor(QColor(0, 0, 0));
    empty->accept(visitor);
    QVERIFY(!visitor.hasIntersection());
}

TEVK_TEST_MAIN(TestTriangleIntersect)
#include "tst_triangle_intersect.moc"
