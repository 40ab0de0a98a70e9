// Where transforms put their children: position-attitude-scale order, the model instance's
// mirror, the cached bound of a moved transform and the inverse matrix.
#include "TevkTestEnv.h"

#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkPositionAttitudeTransfrom.h"

#include <QMatrix4x4>

namespace {
// Two opposite corners are enough for the bounding box of a unit cube; no indices or normals are
// set, so the mesh serves for bounds and not for drawing.
QSharedPointer<TevkModelData> unitCubeCorners()
{
    auto mesh = QSharedPointer<TevkModelData>::create();
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    *vertices << QVector3D(0, 0, 0) << QVector3D(1, 1, 1);
    mesh->setVertexArray(vertices);
    return mesh;
}

// Compares by absolute distance, because rotations and inverses computed in floats rarely land
// exactly on the expected point. The tolerance suits the small coordinates used here.
bool fuzzyEqual(const QVector3D& a, const QVector3D& b)
{
    return (a - b).length() < 1e-5f;
}
} // namespace

class TestTransforms : public QObject
{
    Q_OBJECT
private slots:
    void defaultTransformIsIdentity();
    void pointMapsThroughScaleAttitudePosition();
    void localMatrixMultipliesOnTheRight();
    void worldToLocalIgnoresIncomingMatrix();
    void setPositionShiftsCachedBound();
    void attitudeAndScaleDirtyTheBound();
    void transformBoundIncludesOwnTransform();
    void mirrorFlagMapping_data();
    void mirrorFlagMapping();
    void mirrorFlagDirtiesBoundUnitDoesNot();
    void copiedInstanceKeepsEverything();
    void meshBoundOfEmptyMesh();
};

void TestTransforms::defaultTransformIsIdentity()
{
    TevkPositionAttitudeTransfrom pat;
    QMatrix4x4 m;
    pat.computeLocalToWorldMatrix(m);
    QVERIFY(m.isIdentity());
    pat.addChild(unitCubeCorners());
    QCOMPARE(pat.getBoundingBox(), TevkBoundingBoxf(0, 0, 0, 1, 1, 1));
}

// The x scale of 2 makes the order visible: (1,0,0) scales to (2,0,0), turns to (0,2,0) and moves
// to (10,2,0). Turning before scaling would give (10,1,0).
void TestTransforms::pointMapsThroughScaleAttitudePosition()
{
    TevkPositionAttitudeTransfrom pat;
    pat.setPosition(QVector3D(10, 0, 0));
    pat.setAttitude(QQuaternion::fromAxisAndAngle(0, 0, 1, 90));
    pat.setScale(QVector3D(2, 1, 1));
    QMatrix4x4 m;
    pat.computeLocalToWorldMatrix(m);
    QVERIFY(fuzzyEqual(m.map(QVector3D(1, 0, 0)), QVector3D(10, 2, 0)));
    QVERIFY(fuzzyEqual(m.map(QVector3D(0, 1, 0)), QVector3D(9, 0, 0)));
}

void TestTransforms::localMatrixMultipliesOnTheRight()
{
    TevkPositionAttitudeTransfrom pat;
    pat.setPosition(QVector3D(1, 2, 3));
    QMatrix4x4 outer;
    outer.scale(10);
    // The matrix is both input and output: the local transform is multiplied into what the caller
    // passes. Multiplying on the other side would map the origin to (1,2,3).
    pat.computeLocalToWorldMatrix(outer);
    // The incoming scale applies after the translation: (0,0,0) -> 10 * (1,2,3).
    QVERIFY(fuzzyEqual(outer.map(QVector3D()), QVector3D(10, 20, 30)));
}

void TestTransforms::worldToLocalIgnoresIncomingMatrix()
{
    TevkPositionAttitudeTransfrom pat;
    pat.setPosition(QVector3D(5, -3, 2));
    pat.setAttitude(QQuaternion::fromAxisAndAngle(1, 1, 0, 30));
    pat.setScale(QVector3D(2, 3, 4));
    QMatrix4x4 a;
    QMatrix4x4 b;
    // Starting from a matrix that is not the identity shows that computeWorldToLocalMatrix
    // overwrites its argument, where computeLocalToWorldMatrix accumulates into it.
    b.translate(100, 0, 0);
    b.rotate(45, 0, 1, 0);
    pat.computeWorldToLocalMatrix(a);
    pat.computeWorldToLocalMatrix(b);
    QCOMPARE(a, b);
    QMatrix4x4 local;
    pat.computeLocalToWorldMatrix(local);
    const QVector3D p(1, 2, 3);
    QVERIFY(fuzzyEqual(a.map(local.map(p)), p));

    // The model instance's own (mirrored) matrix is the one inverted.
    TevkModelInstance instance;
    instance.setPosition(QVector3D(10, 0, 0));
    instance.setMirrorFlag(1);
    QMatrix4x4 inverse(b);
    instance.computeWorldToLocalMatrix(inverse);
    // Forward, the mirror turns (2,3,4) into (-2,3,4) and the position moves it to (8,3,4). The
    // inverse has to undo both steps, again ignoring what the matrix held before.
    QVERIFY(fuzzyEqual(inverse.map(QVector3D(8, 3, 4)), QVector3D(2, 3, 4)));
}

void TestTransforms::setPositionShiftsCachedBound()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto pat = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    root->addChild(pat);
    pat->addChild(unitCubeCorners());
    // These two reads fill both caches. Without them the validity checks below would say nothing
    // about what setPosition does.
    QCOMPARE(root->getBoundingBox(), TevkBoundingBoxf(0, 0, 0, 1, 1, 1));
    QCOMPARE(pat->getBoundingBox(), TevkBoundingBoxf(0, 0, 0, 1, 1, 1));

    // A move shifts the transform's cached box by the change in position and keeps it valid, while
    // the parent's box is marked stale and is rebuilt on the next read.
    pat->setPosition(QVector3D(5, 0, -2));
    QVERIFY(pat->isBoundValid());
    QVERIFY(!root->isBoundValid());
    QCOMPARE(pat->getBoundingBox(), TevkBoundingBoxf(5, 0, -2, 6, 1, -1));
    QCOMPARE(root->getBoundingBox(), TevkBoundingBoxf(5, 0, -2, 6, 1, -1));
}

void TestTransforms::attitudeAndScaleDirtyTheBound()
{
    auto pat = QSharedPointer<TevkPositionAttitudeTransfrom>::create();
    pat->addChild(unitCubeCorners());
    // The result is dropped on purpose; the call makes the bound valid, so that the setter can be
    // seen to invalidate it.
    pat->getBoundingBox();
    pat->setScale(QVector3D(2, 2, 2));
    QVERIFY(!pat->isBoundValid());
    QCOMPARE(pat->getBoundingBox(), TevkBoundingBoxf(0, 0, 0, 2, 2, 2));
    pat->setAttitude(QQuaternion::fromAxisAndAngle(0, 0, 1, 180));
    QVERIFY(!pat->isBoundValid());
    const TevkBoundingBoxf box = pat->getBoundingBox();
    // The half turn takes the scaled corner (2,2,2) to (-2,-2,2), so x and y now run from -2 to 0
    // and z still ends at 2.
    QVERIFY(qAbs(box.xMin + 2) < 1e-5f && qAbs(box.yMin + 2) < 1e-5f && qAbs(box.zMax - 2) < 1e-5f);
}

void TestTransforms::transformBoundIncludesOwnTransform()
{
    TevkPositionAttitudeTransfrom pat;
    pat.setPosition(QVector3D(1, 0, 0));
    pat.addChild(unitCubeCorners());
    QMatrix4x4 outer;
    // As an example, corner (1,1,1) goes to (2,1,1) by the position and then to (2,11,1) by the
    // given matrix.
    outer.translate(0, 10, 0);
    // Children are mapped by the local transform first, then by the given matrix.
    QCOMPARE(pat.computeBoundingBox(outer), TevkBoundingBoxf(1, 10, 0, 2, 11, 1));
}

// The flag is a bit set, 1 for x, 2 for y and 4 for z, so 7 mirrors all three. The mirror acts on
// local coordinates before the position: x gives -2 + 10 = 8, not -12.
void TestTransforms::mirrorFlagMapping_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QVector3D>("expected");
    // Instance at (10, 0, 0), identity attitude and scale, local point (2, 3, 4).
    QTest::newRow("none") << 0 << QVector3D(12, 3, 4);
    QTest::newRow("x") << 1 << QVector3D(8, 3, 4);
    QTest::newRow("y") << 2 << QVector3D(12, -3, 4);
    QTest::newRow("z") << 4 << QVector3D(12, 3, -4);
    QTest::newRow("all") << 7 << QVector3D(8, -3, -4);
}

void TestTransforms::mirrorFlagMapping()
{
    QFETCH(int, flag);
    QFETCH(QVector3D, expected);
    TevkModelInstance instance;
    instance.setPosition(QVector3D(10, 0, 0));
    instance.setMirrorFlag(flag);
    QMatrix4x4 m;
    instance.computeLocalToWorldMatrix(m);
    QVERIFY(fuzzyEqual(m.map(QVector3D(2, 3, 4)), expected));
}

void TestTransforms::mirrorFlagDirtiesBoundUnitDoesNot()
{
    TevkModelInstance instance;
    instance.addChild(unitCubeCorners());
    instance.getBoundingBox();
    // The unit and its scale do not take part in the bound, so setting them must leave the cached
    // box valid.
    instance.setValueUnit("inch");
    instance.setUnitScale(25.4f);
    QVERIFY(instance.isBoundValid());
    instance.setMirrorFlag(1);
    QVERIFY(!instance.isBoundValid());
    // Mirroring swaps the roles of the x limits: 0..1 becomes -1..0, with the minimum still below
    // the maximum.
    QCOMPARE(instance.getBoundingBox(), TevkBoundingBoxf(-1, 0, 0, 0, 1, 1));
}

void TestTransforms::copiedInstanceKeepsEverything()
{
    TevkModelInstance source;
    auto mesh = unitCubeCorners();
    source.addChild(mesh);
    source.setMirrorFlag(5);
    source.setScale(QVector3D(2, 3, 4));
    source.setPosition(QVector3D(1, 1, 1));
    source.setValueUnit("inch");
    source.setUnitScale(25.4f);
    TevkModelInstance copy(source);
    QCOMPARE(copy.getMirrorFlag(), 5);
    QCOMPARE(copy.getScale(), QVector3D(2, 3, 4));
    QCOMPARE(copy.getPosition(), QVector3D(1, 1, 1));
    QCOMPARE(copy.getValueUnit(), QString("inch"));
    QCOMPARE(copy.getUnitScale(), 25.4f);
    // The copy shares the child node with the source instead of cloning it, so a change to the
    // mesh shows in both instances. The cast gives both sides of the comparison the same pointer
    // type.
    QCOMPARE(copy.getChild(0), mesh.staticCast<TevkNode>());
}

// A missing vertex array and an empty one both have to give the default box. The translation is
// there to show that an empty box is not moved or turned into a point at (1,2,3).
void TestTransforms::meshBoundOfEmptyMesh()
{
    TevkModelData mesh;
    QMatrix4x4 m;
    m.translate(1, 2, 3);
    QCOMPARE(mesh.computeBoundingBox(m), TevkBoundingBoxf());
    mesh.setVertexArray(QSharedPointer<QVector<QVector3D>>::create());
    QCOMPARE(mesh.computeBoundingBox(m), TevkBoundingBoxf());
}

TEVK_TEST_MAIN(TestTransforms)
#include "tst_transforms.moc"
