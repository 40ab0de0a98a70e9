// Mouse positions become points on the plate, on a sphere and on a manipulator ring; ring drags
// become rotations; moves are clamped to the build area.
#include "TevkTestEnv.h"

#include "TevkCylinderProjector.h"
#include "TevkPlaneConstraint.h"
#include "TevkPlaneProjector.h"
#include "TevkSpherePlaneProjector.h"

namespace {
// An orthographic camera looking down -z onto a 64 x 64 window; depth spans 200 units.
QMatrix4x4 topDownMVPW(float left = 0.0f, float bottom = 0.0f)
{
    // Maps normalised device coordinates to the window: x and y from -1..1 to 0..64, depth from
    // -1..1 to 0..1. Row 0 is at the bottom, as no axis is flipped.
    QMatrix4x4 window;
    window.translate(32.0f, 32.0f, 0.5f);
    window.scale(32.0f, 32.0f, 0.5f);
    QMatrix4x4 projection;
    // Near -100 and far 100 put world z = 100 at depth 0 and z = -100 at depth 1, so a ray through
    // a pixel starts above the plate and runs 200 units down.
    projection.ortho(left, left + 64.0f, bottom, bottom + 64.0f, -100.0f, 100.0f);
    // The right operand is applied first. One pixel is one world unit, so window x is world x
    // minus left: with left = -32 pixel 42 is x = 10, with left = 0 it is x = 42.
    return window * projection;
}

bool near(const QVector3D& a, const QVector3D& b, float eps = 1e-3f)
{
    return (a - b).length() < eps;
}

bool sameRotation(const QQuaternion& a, const QQuaternion& b)
{
    // A quaternion and its negative describe the same rotation, with dot products 1 and -1 against
    // either one, so the sign is dropped before comparing with 1.
    return qAbs(qAbs(QQuaternion::dotProduct(a.normalized(), b.normalized())) - 1.0f) < 1e-5f;
}
} // namespace

// Expected points can be read straight from the pixels: tests with the default matrix use pixel =
// world position, those with -32, -32 put the world origin at pixel (32, 32).
class TestProjectors : public QObject
{
    Q_OBJECT
private slots:
    void planeFromAbove();
    void planeParallelOrBehind();
    void planeFiveArgumentForm();
    void planeOneArgumentForm();
    void singularMatrixGivesWindowCoordinates();
    void sphereFrontSurface();
    void sphereMissGivesNearestPoint();
    void cylinderAlongViewUsesAngleAtCentre();
    void cylinderAcrossViewUsesSidewaysDistance();
    void cylinderAxisSelection();
    void closestPointOnLine();
    void constraint_data();
    void constraint();
};

void TestProjectors::planeFromAbove()
{
    TevkPlaneProjector projector;
    projector.setPlane(QVector4D(0, 0, 1, 0));
    projector.setMVPWMatrix(topDownMVPW());
    QVector3D out;
    QVERIFY(projector.project(QPoint(10, 20), out));
    QVERIFY(near(out, QVector3D(10, 20, 0)));
    // A raised plane.
    projector.setPlane(QVector4D(0, 0, 1, -7));
    // The plane (0, 0, 1, -7) stands for z - 7 = 0, so the hit must lie at z = +7; a wrong sign of
    // the fourth component would show as -7.
    QVERIFY(projector.project(QPoint(3, 4), out));
    QVERIFY(near(out, QVector3D(3, 4, 7)));
}

void TestProjectors::planeParallelOrBehind()
{
    TevkPlaneProjector projector(QVector4D(1, 0, 0, 0));
    projector.setMVPWMatrix(topDownMVPW());
    QVector3D out;
    // The ray runs down the plane x = 0's side: parallel. The answer is its point nearest the origin.
    QVERIFY(!projector.project(QPoint(10, 20), out));
    QVERIFY(near(out, QVector3D(10, 20, 0)));
    // The plate seen from below (normal pointing away from the viewer).
    projector.setPlane(QVector4D(0, 0, -1, 0));
    // False does not mean that nothing was written: the ray does meet z = 0, and that point is
    // still handed out although the plate is seen from its back.
    QVERIFY(!projector.project(QPoint(10, 20), out));
    QVERIFY(near(out, QVector3D(10, 20, 0)));
    // A ray that grazes the plate: |den| at most 50.
    QVector3D grazing;
    // The direction is not normalised: (1000, 0, -49) minus (0, 0, 1) is (1000, 0, -50), whose dot
    // product with the normal is -50, exactly on the limit. A ray of the test camera gives -200
    // and passes.
    QVERIFY(!TevkPlaneProjector::getPlaneLineIntersection(QVector4D(0, 0, 1, 0), QVector3D(0, 0, 1),
                                                          QVector3D(1000, 0, -49), grazing));
}

void TestProjectors::planeFiveArgumentForm()
{
    QVector3D hit, closest;
    // The last argument receives the point of the ray nearest the origin. This ray is vertical, so
    // that point and the hit are both (5, 6, 0).
    QVERIFY(TevkPlaneProjector::getPlaneLineIntersection(QVector4D(0, 0, 1, 0), QVector3D(5, 6, 100),
                                                         QVector3D(5, 6, -100), hit, closest));
    QVERIFY(near(hit, QVector3D(5, 6, 0)));
    QVERIFY(near(closest, QVector3D(5, 6, 0)));
    // Rising ray (d.z > 0): false, but both outputs are written.
    QVERIFY(!TevkPlaneProjector::getPlaneLineIntersection(QVector4D(0, 0, 1, 0), QVector3D(0, 10, -100),
                                                          QVector3D(100, 10, 100), hit, closest));
    // The direction is (100, 0, 200), and z = 0 is reached halfway, at x = 50. The point nearest
    // the origin lies at 20000 / 50000 = 0.4 of the way, which gives (40, 10, -20).
    QVERIFY(near(hit, QVector3D(50, 10, 0)));
    QVERIFY(near(closest, QVector3D(40, 10, -20)));

    TevkPlaneProjector projector(QVector4D(0, 0, 1, 0));
    projector.setMVPWMatrix(topDownMVPW());
    QVERIFY(projector.project(QPoint(1, 2), hit, closest));
    QVERIFY(near(hit, QVector3D(1, 2, 0)));
}

void TestProjectors::planeOneArgumentForm()
{
    TevkPlaneProjector projector(QVector4D(0, 0, 1, -3));
    projector.setMVPWMatrix(topDownMVPW());
    QVERIFY(near(projector.project(QPoint(8, 9)), QVector3D(8, 9, 3)));
    // The line runs along z and the plane's normal along x, so they never cross; this form has no
    // success flag and answers with the null vector.
    QCOMPARE(TevkPlaneProjector::intersect(QVector4D(1, 0, 0, 0), QVector3D(0, 0, 1), QVector3D(0, 0, 2)), QVector3D());
}

void TestProjectors::singularMatrixGivesWindowCoordinates()
{
    TevkPlaneProjector projector(QVector4D(0, 0, 1, 0));
    QMatrix4x4 singular;
    // An all-zero matrix has no inverse, so the pixel cannot be taken back into the scene and its
    // window coordinates are used as they are.
    singular.fill(0.0f);
    projector.setMVPWMatrix(singular);
    QVector3D out;
    // near (5, 6, 0) and far (5, 6, 1): den 1 counts as parallel; the nearest point is (5, 6, 0).
    QVERIFY(!projector.project(QPoint(5, 6), out));
    QVERIFY(near(out, QVector3D(5, 6, 0)));
}

void TestProjectors::sphereFrontSurface()
{
    TevkSpherePlaneProjector projector;
    TevkSphere sphere;
    sphere.radius = 1.0f;
    projector.setSphere(sphere);
    projector.setMVPWMatrix(topDownMVPW(-32.0f, -32.0f));
    QVector3D out;
    // The ray runs down the z axis and meets the sphere at z = 1 and z = -1; the one nearer the
    // viewer is wanted.
    QVERIFY(projector.project(QPoint(32, 32), out));
    QVERIFY(near(out, QVector3D(0, 0, 1)));
    QCOMPARE(projector.getSpere().radius, 1.0f);
}

void TestProjectors::sphereMissGivesNearestPoint()
{
    TevkSpherePlaneProjector projector;
    TevkSphere sphere;
    // The centre is off the origin on purpose: the point of the ray nearest the origin would be
    // (5, 0, 0), the one nearest the centre is (5, 0, 4).
    sphere.center = QVector3D(0, 0, 4);
    sphere.radius = 1.0f;
    projector.setSphere(sphere);
    projector.setMVPWMatrix(topDownMVPW(-32.0f, -32.0f));
    QVector3D out;
    QVERIFY(projector.project(QPoint(37, 32), out));
    QVERIFY(near(out, QVector3D(5, 0, 4)));

    QVector3D planeHit;
    // The line stays at z = 1, parallel to the plane z = 0, so there is no crossing.
    QVERIFY(!TevkSpherePlaneProjector::getPlaneLineIntersection(QVector4D(0, 0, 1, 0), QVector3D(0, 0, 1),
                                                                QVector3D(1, 0, 1), planeHit));
    // The plane keeps the length of the given direction: its normal is (0, 0, 2), and the fourth
    // component is -(2 * 3) = -6 for a plane through (1, 1, 3).
    QCOMPARE(TevkSpherePlaneProjector::getOrientedEyePlane(QVector3D(0, 0, 2), QVector3D(1, 1, 3)),
             QVector4D(0, 0, 2, -6));
}

void TestProjectors::cylinderAlongViewUsesAngleAtCentre()
{
    TevkCylinderProjector projector;
    TevkCylinder ring;
    ring.center = QVector3D(0, 0, 2);
    ring.radius = 10.0f;
    projector.setCylinder(ring);
    projector.setCylinderAxis(TevkCylinderAxis::AxisZ);
    projector.setMVPWMatrix(topDownMVPW(-32.0f, -32.0f));
    QVector3D from, to;
    QVERIFY(projector.project(QPoint(42, 32), from));
    // The view runs along the ring's axis, so the points lie in the plane z = 2 through its centre
    // and the drag is measured as an angle there.
    QVERIFY(!projector.planeContainsAxis());
    QVERIFY(near(from, QVector3D(10, 0, 2)));
    QVERIFY(projector.project(QPoint(32, 42), to));
    QVERIFY(near(to, QVector3D(0, 10, 2)));
    QVERIFY(sameRotation(projector.getRotation(from, to), QQuaternion::fromAxisAndAngle(0, 0, 1, 90)));
    // Dragging back must undo the turn, so swapping the two points changes the sign of the angle.
    QVERIFY(sameRotation(projector.getRotation(to, from), QQuaternion::fromAxisAndAngle(0, 0, 1, -90)));
}

void TestProjectors::cylinderAcrossViewUsesSidewaysDistance()
{
    TevkCylinderProjector projector;
    TevkCylinder ring;
    ring.radius = 5.0f;
    projector.setCylinder(ring);
    projector.setCylinderAxis(TevkCylinderAxis::AxisX);
    projector.setMVPWMatrix(topDownMVPW(-32.0f, -32.0f));
    QVector3D from, to;
    QVERIFY(projector.project(QPoint(32, 32), from));
    QVERIFY(projector.planeContainsAxis());
    // Pixel y = 37 is world y = 5, exactly one radius away from the axis.
    QVERIFY(projector.project(QPoint(32, 37), to));
    // A drag of one radius across the axis turns by 20 degrees about it.
    const QQuaternion rotation = projector.getRotation(from, to);
    QVector3D axis;
    float angle = 0.0f;
    rotation.getAxisAndAngle(&axis, &angle);
    QVERIFY2(qAbs(angle - 20.0f) < 1e-3f, qPrintable(QString::number(angle)));
    // Only the line of the axis is checked, not its direction, as the sign is dropped.
    QVERIFY(qAbs(qAbs(axis.x()) - 1.0f) < 1e-5f);
    // A drag along the axis does not turn.
    QVector3D along;
    // The pointer moves 8 units along x, the ring's axis, so the sideways distance is 0 and the
    // identity must come out.
    QVERIFY(projector.project(QPoint(40, 32), along));
    QVERIFY(sameRotation(projector.getRotation(from, along), QQuaternion()));
}

void TestProjectors::cylinderAxisSelection()
{
    TevkCylinderProjector projector;
    QCOMPARE(projector.getAxis(), QVector3D(0, 0, 1));
    projector.setCylinderAxis(TevkCylinderAxis::AxisY);
    QCOMPARE(projector.getAxis(), QVector3D(0, 1, 0));
    projector.setCylinderAxis(TevkCylinderAxis::AxisNone);
    // AxisNone selects no new axis; the Y axis chosen before stays in force.
    QCOMPARE(projector.getAxis(), QVector3D(0, 1, 0));
    projector.setCylinderAxis(TevkCylinderAxis::AxisX);
    QCOMPARE(projector.getAxis(), QVector3D(1, 0, 0));
}

void TestProjectors::closestPointOnLine()
{
    QVector3D out(4, 4, 4);
    QVERIFY(TevkCylinderProjector::computeClosestPointOnLine(QVector3D(0, 0, 0), QVector3D(2, 0, 0), QVector3D(7, 3, 0),
                                                             out));
    // The two points define an endless line, not a segment: x = 7 lies beyond the end at x = 2 and
    // is not cut off.
    QVERIFY(near(out, QVector3D(7, 0, 0)));
    QVERIFY(!TevkCylinderProjector::computeClosestPointOnLine(QVector3D(1, 1, 1), QVector3D(1, 1, 1),
                                                              QVector3D(7, 3, 0), out));
    // Two equal points give no direction. The call fails and leaves the output alone, so it still
    // holds the result of the call before.
    QVERIFY(near(out, QVector3D(7, 0, 0)));
}

void TestProjectors::constraint_data()
{
    // Values are streamed in column order, the upper corner before the lower one. The expected
    // moves belong to the area -100..100 by -50..50 set in the test itself.
    QTest::addColumn<QVector2D>("boxMax");
    QTest::addColumn<QVector2D>("boxMin");
    QTest::addColumn<QVector2D>("delta");
    QTest::addColumn<QVector2D>("expected");
    // The right side would go from 90 to 110, so just the 10 units up to the edge at 100 are left.
    QTest::newRow("stops at the right edge")
        << QVector2D(90, 0) << QVector2D(80, -10) << QVector2D(20, 0) << QVector2D(10, 0);
    // The lower side would go from -45 to -65, so y is cut to -5; x is limited on its own and
    // keeps its 3.
    QTest::newRow("stops at the bottom edge")
        << QVector2D(0, -30) << QVector2D(-10, -45) << QVector2D(3, -20) << QVector2D(3, -5);
    QTest::newRow("free move") << QVector2D(10, 10) << QVector2D(0, 0) << QVector2D(-30, 20) << QVector2D(-30, 20);
    // At 110 the box already reaches past the edge at 100, and its move is let through unchanged
    // instead of being cut to a negative one.
    QTest::newRow("box partly outside") << QVector2D(110, 0) << QVector2D(80, -10) << QVector2D(20, 0)
                                        << QVector2D(20, 0);
}

void TestProjectors::constraint()
{
    QFETCH(QVector2D, boxMax);
    QFETCH(QVector2D, boxMin);
    QFETCH(QVector2D, delta);
    QFETCH(QVector2D, expected);
    TevkPlaneConstraint constraint;
    // constrain changes its argument in place, so the inactive case works on a copy and leaves
    // delta whole for the second call.
    QVector2D unset = delta;
    constraint.constrain(boxMax, boxMin, unset);
    QCOMPARE(unset, delta); // inactive until an area is set
    constraint.setConstraintArea(QVector2D(100, 50), QVector2D(-100, -50));
    constraint.constrain(boxMax, boxMin, delta);
    QCOMPARE(delta, expected);
}

TEVK_TEST_MAIN(TestProjectors)
#include "tst_projectors.moc"
