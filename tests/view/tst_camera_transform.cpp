// The camera of the 3D view: pitch with its tipping limit, turntable yaw, pivot changes that do
// not move the picture, and the resets.
#include "TevkTestEnv.h"

#include "TevkWorldViewTransfrom.h"

namespace {
// Has to start from identity because the camera multiplies its transform into the matrix it is
// given. The tests treat the result as the picture: if two matrices agree, nothing moved on
// screen.
QMatrix4x4 matrixOf(TevkWorldViewTransfrom& camera)
{
    QMatrix4x4 m;
    camera.computeLocalToWorldMatrix(m);
    return m;
}

// The tolerance is absolute and holds for each element, the shifts in scene units included. A
// tolerance of 0 asks for equal elements.
bool sameMatrix(const QMatrix4x4& a, const QMatrix4x4& b, float eps = 1e-4f)
{
    for (int i = 0; i < 16; ++i) {
        if (qAbs(a.constData()[i] - b.constData()[i]) > eps)
            return false;
    }
    return true;
}

// The sign of a quaternion does not matter for the rotation, hence the absolute value of the dot
// product.
bool sameQuat(const QQuaternion& a, const QQuaternion& b, float eps = 1e-5f)
{
    return qAbs(qAbs(QQuaternion::dotProduct(a.normalized(), b.normalized())) - 1.0f) < eps;
}

// Where the scene's up axis points on screen (y > 0: upper half).
float upOnScreen(TevkWorldViewTransfrom& camera)
{
    // mapVector() leaves the shift out, so position and pivot have no influence and only the turn
    // counts.
    return matrixOf(camera).mapVector(QVector3D(0, 0, 1)).y();
}
} // namespace

// Works on the camera alone, without a view or a GL context. Position, attitude, pivot and
// accumulated turns together make up one matrix, and most checks compare that matrix because the
// parts may change while the picture must not.
class TestCameraTransform : public QObject
{
    Q_OBJECT
private slots:
    void startAndReset();
    void pitchIsCutToTheLargestPassingStep_data();
    void pitchIsCutToTheLargestPassingStep();
    void pitchTheWrongWayAtTopViewIsRefused_data();
    void pitchTheWrongWayAtTopViewIsRefused();
    void zeroTurnsChangeNothing();
    void pivotChangeKeepsThePicture_data();
    void pivotChangeKeepsThePicture();
    void pivotPointStaysPutWhileTurning();
    void setAttitudeDropsPivotAndAccumulation();
    void worldToLocalUndoesLocalToWorld();
};

void TestCameraTransform::startAndReset()
{
    TevkWorldViewTransfrom camera;
    // The right factor acts first: 25 degrees about the up axis, then 295 about the screen's x
    // axis. The first leaves the up axis alone, the second puts it at y = -sin(295) = 0.91 on
    // screen.
    const QQuaternion start = QQuaternion::fromAxisAndAngle(1, 0, 0, 295) * QQuaternion::fromAxisAndAngle(0, 0, 1, 25);
    QVERIFY(sameQuat(camera.getAttitude(), start));
    // The plate is seen from above: the up axis points into the upper half of the screen.
    QVERIFY(upOnScreen(camera) > 0.0f);

    camera.move(QVector3D(3, 4, 0));
    camera.move(QVector3D(1, -1, 2));
    QCOMPARE(camera.getPosition(), QVector3D(4, 3, 2));
    // Pivot and yaw give reset() something to clear besides the position, namely the pivot point
    // and the accumulated matrix.
    camera.setPivotPoint(QVector3D(10, 20, 0));
    camera.rotateYaw(30);
    camera.reset();
    QVERIFY(sameQuat(camera.getAttitude(), start));
    QCOMPARE(camera.getPosition(), QVector3D());
    QCOMPARE(camera.getPivotPoint(), QVector3D());
    QVERIFY(camera.getAccumulatedMatrix().isIdentity());
}

void TestCameraTransform::pitchIsCutToTheLargestPassingStep_data()
{
    // The attitude is a turn of t degrees about x: the up axis lies at y = -sin(t) on screen and
    // a step a passes while -180 < t + a < 0.
    QTest::addColumn<float>("tilt");
    QTest::addColumn<float>("step");
    QTest::addColumn<float>("expectedTurn"); // 0: nothing changes
    // -65 + 20 = -45 is within the limits, so the step is taken as it is.
    QTest::newRow("whole step") << -65.0f << 20.0f << 20.0f;
    // -65 + 100 = 35 is past the top view; half the step ends at -15 and passes.
    QTest::newRow("halved once") << -65.0f << 100.0f << 50.0f;
    // Steps of 64, 32 and 16 end at 54, 22 and 6 and fail; 8 ends at -2 and passes.
    QTest::newRow("halved three times") << -10.0f << 64.0f << 8.0f;
    // The other limit: -36 and -18 end at -206 and -188, below -180, while -9 ends at -179.
    QTest::newRow("downwards, halved twice") << -170.0f << -36.0f << -9.0f;
    // a/256 is 0.39 and ends above 0; a/512 is 0.195 and ends at about -0.05. That is the ninth
    // halving.
    QTest::newRow("only a/512 passes") << -0.25f << 100.0f << 100.0f / 512.0f;
    // Even 0.195 ends at about +0.1, and no smaller step is tried, so the attitude stays as it
    // was.
    QTest::newRow("a/512 fails too") << -0.1f << 100.0f << 0.0f;
}

void TestCameraTransform::pitchIsCutToTheLargestPassingStep()
{
    QFETCH(float, tilt);
    QFETCH(float, step);
    QFETCH(float, expectedTurn);
    TevkWorldViewTransfrom camera;
    // Setting the attitude also clears pivot and accumulated turns, so the pitch starts from
    // exactly this tilt.
    camera.setAttitude(QQuaternion::fromAxisAndAngle(1, 0, 0, tilt));
    camera.rotatePitch(step);
    // Compared through the up axis on screen, (0, -sin, cos) of the total turn: it tells steps
    // of a tenth of a degree apart.
    const double turn = qDegreesToRadians(double(tilt) + double(expectedTurn));
    const QVector3D up = matrixOf(camera).mapVector(QVector3D(0, 0, 1));
    // Comparing quaternions would be too coarse here: a turn of 0.1 degrees changes their dot
    // product by only about 4e-7, while the up axis moves by about 1.7e-3 on screen.
    QVERIFY2(qAbs(up.y() + std::sin(turn)) < 2e-5 && qAbs(up.z() - std::cos(turn)) < 2e-5,
             qPrintable(QString("up (%1, %2)").arg(up.y()).arg(up.z())));
    // Holds in the refused row too, where the untouched tilt of -0.1 still leaves the up axis
    // slightly in the upper half.
    QVERIFY(up.y() > 0.0f);
}

void TestCameraTransform::pitchTheWrongWayAtTopViewIsRefused_data()
{
    QTest::addColumn<float>("tilt"); // 0: top view, up axis at the viewer; 180: from below
    QTest::addColumn<float>("step");
    QTest::addColumn<bool>("accepted");
    // The up axis starts at y = 0, right on the limit, and goes to y = -sin(-10) = 0.17. The other
    // direction gives a negative y however small the step is.
    QTest::newRow("top view, towards the front") << 0.0f << -10.0f << true;
    QTest::newRow("top view, over the top") << 0.0f << 10.0f << false;
    // Halving does not help when the direction is wrong: 170/512 is 0.33 and still tips over the
    // top.
    QTest::newRow("top view, huge step over the top") << 0.0f << 170.0f << false;
    // 180 and -180 are the same tilt, so adding 10 gives -170, which is inside the limits.
    QTest::newRow("bottom view, back up") << 180.0f << 10.0f << true;
    QTest::newRow("bottom view, further under") << 180.0f << -10.0f << false;
}

void TestCameraTransform::pitchTheWrongWayAtTopViewIsRefused()
{
    QFETCH(float, tilt);
    QFETCH(float, step);
    QFETCH(bool, accepted);
    TevkWorldViewTransfrom camera;
    const QQuaternion before = QQuaternion::fromAxisAndAngle(1, 0, 0, tilt);
    camera.setAttitude(before);
    // Makes sure that the case really starts on the limit. The sine of 180 degrees is not exactly
    // 0 in floating point, hence the tolerance.
    QVERIFY(qAbs(upOnScreen(camera)) < 1e-5f);
    camera.rotatePitch(step);
    if (accepted) {
        // The step stands on the left, so it acts after the present attitude and turns about the
        // screen's x axis, not the scene's.
        QVERIFY(sameQuat(camera.getAttitude(), QQuaternion::fromAxisAndAngle(1, 0, 0, step) * before));
        QVERIFY(upOnScreen(camera) > 0.0f);
    } else {
        QVERIFY(sameQuat(camera.getAttitude(), before));
    }
}

void TestCameraTransform::zeroTurnsChangeNothing()
{
    TevkWorldViewTransfrom camera;
    // Pivot and yaw are set so that the matrix has more in it than the start attitude, and a zero
    // turn could disturb it.
    camera.setPivotPoint(QVector3D(12, -7, 3));
    camera.rotateYaw(17);
    const QMatrix4x4 before = matrixOf(camera);
    camera.rotatePitch(0);
    camera.rotateYaw(0);
    // No tolerance: even a recalculation that only changes the rounding would fail.
    QVERIFY(sameMatrix(before, matrixOf(camera), 0.0f));
}

void TestCameraTransform::pivotChangeKeepsThePicture_data()
{
    QTest::addColumn<QVector3D>("first");
    QTest::addColumn<QVector3D>("second");
    // Setting the present pivot again must not shift anything a second time.
    QTest::newRow("same point twice") << QVector3D(20, -10, 0) << QVector3D(20, -10, 0);
    QTest::newRow("two points") << QVector3D(20, -10, 0) << QVector3D(-55, 40, 7);
    QTest::newRow("back to the origin") << QVector3D(80, 60, 0) << QVector3D(0, 0, 0);
}

void TestCameraTransform::pivotChangeKeepsThePicture()
{
    QFETCH(QVector3D, first);
    QFETCH(QVector3D, second);
    TevkWorldViewTransfrom camera;
    camera.setPosition(QVector3D(5, -3, 0));
    camera.rotateYaw(40);
    // The start pitch of 295 equals -65, so this goes to -75 and the 8 degrees below to -67. Both
    // stay clear of the tipping limit and are taken whole.
    camera.rotatePitch(-10);
    const QMatrix4x4 start = matrixOf(camera);
    camera.setPivotPoint(first);
    QVERIFY(sameMatrix(start, matrixOf(camera)));
    camera.rotateYaw(-25);
    camera.rotatePitch(8);
    const QMatrix4x4 turned = matrixOf(camera);
    // Turns about the first pivot have already been made. They have to be kept as they are when
    // the pivot is exchanged, or the picture would jump.
    camera.setPivotPoint(second);
    QVERIFY(sameMatrix(turned, matrixOf(camera)));
}

void TestCameraTransform::pivotPointStaysPutWhileTurning()
{
    TevkWorldViewTransfrom camera;
    camera.setPosition(QVector3D(-8, 14, 0));
    camera.rotateYaw(33);
    const QVector3D pivot(20, -10, 0);
    camera.setPivotPoint(pivot);
    // map() includes the shift, unlike mapVector(), so this is a place on screen and not a
    // direction.
    const QVector3D onScreen = matrixOf(camera).map(pivot);
    camera.rotateYaw(50);
    // Pitch goes from -65 to -85 and later to -70, so no step is cut. Mixing yaw and pitch shows
    // that both turn about the same pivot.
    camera.rotatePitch(-20);
    camera.rotateYaw(-120);
    camera.rotatePitch(15);
    QVERIFY((matrixOf(camera).map(pivot) - onScreen).length() < 1e-3f);
    // Another scene point did move.
    QVERIFY((matrixOf(camera).map(QVector3D(0, 0, 0)) - onScreen).length() > 1.0f);
}

void TestCameraTransform::setAttitudeDropsPivotAndAccumulation()
{
    TevkWorldViewTransfrom camera;
    camera.setPivotPoint(QVector3D(30, 30, 0));
    camera.rotateYaw(45);
    // The position is set before the attitude to show that setAttitude() keeps it while dropping
    // pivot and turns.
    camera.setPosition(QVector3D(1, 2, 3));
    const QQuaternion attitude = QQuaternion::fromAxisAndAngle(1, 0, 0, 270);
    camera.setAttitude(attitude);
    QCOMPARE(camera.getPivotPoint(), QVector3D());
    QVERIFY(camera.getAccumulatedMatrix().isIdentity());
    // Each call multiplies from the right, which gives shift times turn: a point is turned first
    // and then moved by the position in eye space.
    QMatrix4x4 expected;
    expected.translate(1, 2, 3);
    expected.rotate(attitude);
    QVERIFY(sameMatrix(expected, matrixOf(camera), 1e-6f));
}

void TestCameraTransform::worldToLocalUndoesLocalToWorld()
{
    TevkWorldViewTransfrom camera;
    camera.setPosition(QVector3D(7, -2, 4));
    camera.setPivotPoint(QVector3D(15, 5, 0));
    camera.rotateYaw(70);
    camera.rotatePitch(-12);
    QMatrix4x4 m;
    camera.computeLocalToWorldMatrix(m);
    // The matrix is not cleared in between: the inverse is multiplied into the one from the line
    // before, so the two must cancel to identity. Position, pivot, yaw and pitch are all set so
    // that each has to be undone.
    camera.computeWorldToLocalMatrix(m);
    QVERIFY(sameMatrix(m, QMatrix4x4()));
}

TEVK_TEST_MAIN(TestCameraTransform)
#include "tst_camera_transform.moc"
