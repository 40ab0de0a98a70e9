// Line-plane, line-sphere and point-in-triangle tests.
#include "TevkTestEnv.h"

#include "TevkGeometryUtils.h"

namespace {
// The tolerance is an absolute distance, not a relative one, which suits the coordinates here (at
// most about ten units). A NaN in either vector makes the comparison false, so it fails the check.
bool near(const QVector3D& a, const QVector3D& b, float eps = 1e-4f)
{
    return (a - b).length() < eps;
}
} // namespace

// Qt Test finds the tests through the private slots, and runs a slot once for each row that the
// slot with the same name plus "_data" adds.
class TestGeometryUtils : public QObject
{
    Q_OBJECT
private slots:
    void planeLine_data();
    void planeLine();
    void parallelLineLeavesOutput();
    void triangleForm();
    void pointAndNormalForm();
    void pointInTriangle_data();
    void pointInTriangle();
    void sameSide();
    void sphereLine();
    void sphereMissAndTangent();
};

void TestGeometryUtils::planeLine_data()
{
    // A plane is (a, b, c, d) with ax + by + cz + d = 0. The points p0 and p1 only give the
    // direction of an endless line: in the first row z goes from 10 to 5, so the hit at z = 0 lies
    // at twice the segment's length.
    QTest::addColumn<QVector4D>("plane");
    QTest::addColumn<QVector3D>("p0");
    QTest::addColumn<QVector3D>("p1");
    QTest::addColumn<QVector3D>("expected");
    QTest::newRow("plate from above") << QVector4D(0, 0, 1, 0) << QVector3D(0, 0, 10) << QVector3D(0, 0, 5)
                                      << QVector3D(0, 0, 0);
    // The segment is short (den 0.5) but far from parallel: the plane is still met.
    QTest::newRow("short segment") << QVector4D(0, 0, 1, 0) << QVector3D(0, 0, 1) << QVector3D(0, 0, 1.5f)
                                   << QVector3D(0, 0, 0);
    // 0.001 z - 0.002 = 0 gives z = 2, which is 200 segment lengths away. Normal times direction
    // is only 0.00001, so a fixed cut-off on that product would wrongly call this line parallel.
    QTest::newRow("tiny unnormalised normal")
        << QVector4D(0, 0, 0.001f, -0.002f) << QVector3D(3, 4, 0) << QVector3D(3, 4, 0.01f) << QVector3D(3, 4, 2);
    // With y = 0 the plane x + y = 2 is met at x = 2, again past p1, and z stays 7.
    QTest::newRow("slanted") << QVector4D(1, 1, 0, -2) << QVector3D(0, 0, 7) << QVector3D(1, 0, 7)
                             << QVector3D(2, 0, 7);
    // The plane is y = -5 and the line climbs from y = 1, so the parameter is -6: hits behind p0
    // count.
    QTest::newRow("behind the segment") << QVector4D(0, 1, 0, 5) << QVector3D(1, 1, 1) << QVector3D(1, 2, 1)
                                        << QVector3D(1, -5, 1);
}

void TestGeometryUtils::planeLine()
{
    QFETCH(QVector4D, plane);
    QFETCH(QVector3D, p0);
    QFETCH(QVector3D, p1);
    QFETCH(QVector3D, expected);
    // The start value is far from every expected point, so a call that returns true without
    // writing its output fails.
    QVector3D out(99, 99, 99);
    QVERIFY(TevkGeometryUtils::getPlaneLineIntersection(plane, p0, p1, out));
    QVERIFY2(near(out, expected), qPrintable(QString("%1 %2 %3").arg(out.x()).arg(out.y()).arg(out.z())));
}

void TestGeometryUtils::parallelLineLeavesOutput()
{
    // A miss must leave the caller's vector alone; the same vector goes through all three misses
    // before the last comparison.
    QVector3D out(7, 7, 7);
    QVERIFY(!TevkGeometryUtils::getPlaneLineIntersection(QVector4D(0, 0, 1, 0), QVector3D(0, 0, 1),
                                                         QVector3D(100, 50, 1), out));
    QCOMPARE(out, QVector3D(7, 7, 7));
    // A degenerate line or plane has no intersection either.
    QVERIFY(!TevkGeometryUtils::getPlaneLineIntersection(QVector4D(0, 0, 1, 0), QVector3D(1, 1, 1), QVector3D(1, 1, 1),
                                                         out));
    // A zero normal describes no plane, even though this line has a proper direction.
    QVERIFY(!TevkGeometryUtils::getPlaneLineIntersection(QVector4D(0, 0, 0, 1), QVector3D(0, 0, 0), QVector3D(0, 0, 1),
                                                         out));
    QCOMPARE(out, QVector3D(7, 7, 7));
}

void TestGeometryUtils::triangleForm()
{
    // The triangle lies in the plane z = 2. The last argument of the calls decides whether the hit
    // must also be inside it: (1, 1) is, as 1 + 1 < 4, while (5, 5) is not.
    const QVector3D a(0, 0, 2), b(4, 0, 2), c(0, 4, 2);
    QVector3D out;
    QVERIFY(TevkGeometryUtils::getPlaneLineIntersection(a, b, c, QVector3D(1, 1, 10), QVector3D(1, 1, 9), out, true));
    QVERIFY(near(out, QVector3D(1, 1, 2)));
    // Outside the triangle but on its plane: a hit only without the inside test.
    QVERIFY(!TevkGeometryUtils::getPlaneLineIntersection(a, b, c, QVector3D(5, 5, 10), QVector3D(5, 5, 9), out, true));
    QVERIFY(TevkGeometryUtils::getPlaneLineIntersection(a, b, c, QVector3D(5, 5, 10), QVector3D(5, 5, 9), out, false));
    QVERIFY(near(out, QVector3D(5, 5, 2)));
    // The line runs at z = 5, parallel to the triangle, so it fails even without the inside test.
    QVERIFY(!TevkGeometryUtils::getPlaneLineIntersection(a, b, c, QVector3D(0, 0, 5), QVector3D(1, 0, 5), out, false));
}

void TestGeometryUtils::pointAndNormalForm()
{
    QVector3D out;
    // The first vector is a point of the plane and the second its normal, here of length 2 to show
    // that no unit length is needed. Swapped, they would describe y = 2 instead of y = 3.
    QVERIFY(TevkGeometryUtils::getPlaneLineIntersection(QVector3D(0, 3, 0), QVector3D(0, 2, 0), QVector3D(1, 0, 1),
                                                        QVector3D(1, 1, 1), out));
    QVERIFY(near(out, QVector3D(1, 3, 1)));
}

void TestGeometryUtils::pointInTriangle_data()
{
    QTest::addColumn<QVector3D>("p");
    QTest::addColumn<bool>("inside");
    // The triangle has its corners at (0, 0), (4, 0) and (0, 4), so a point is inside when x and y
    // are not negative and x + y is at most 4. The border belongs to it: 2 + 2 = 4 is inside, 3 +
    // 3 = 6 is not.
    QTest::newRow("centre") << QVector3D(1, 1, 0) << true;
    QTest::newRow("vertex") << QVector3D(0, 0, 0) << true;
    QTest::newRow("far vertex") << QVector3D(4, 0, 0) << true;
    QTest::newRow("edge") << QVector3D(2, 0, 0) << true;
    QTest::newRow("hypotenuse") << QVector3D(2, 2, 0) << true;
    QTest::newRow("outside") << QVector3D(3, 3, 0) << false;
    QTest::newRow("negative side") << QVector3D(-0.1f, 1, 0) << false;
}

void TestGeometryUtils::pointInTriangle()
{
    QFETCH(QVector3D, p);
    QFETCH(bool, inside);
    const QVector3D a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    // Both implementations have to agree on every row, borders included.
    QCOMPARE(TevkGeometryUtils::isPointinTriangle(a, b, c, p), inside);
    QCOMPARE(TevkGeometryUtils::isPointinTriangle1(a, b, c, p), inside);
    // A degenerate triangle contains nothing.
    QVERIFY(!TevkGeometryUtils::isPointinTriangle(a, b, QVector3D(8, 0, 0), QVector3D(1, 0, 0)));
}

void TestGeometryUtils::sameSide()
{
    // The line is the x axis, so the sign of y tells the side. A point on the line itself, as in
    // the last check, counts as being on the same side.
    const QVector3D a(0, 0, 0), b(1, 0, 0);
    QVERIFY(TevkGeometryUtils::isSameSide(a, b, QVector3D(0, 1, 0), QVector3D(5, 3, 0)));
    QVERIFY(!TevkGeometryUtils::isSameSide(a, b, QVector3D(0, 1, 0), QVector3D(5, -3, 0)));
    QVERIFY(TevkGeometryUtils::isSameSide(a, b, QVector3D(0, 1, 0), QVector3D(5, 0, 0)));
}

void TestGeometryUtils::sphereLine()
{
    TevkSphere sphere;
    sphere.center = QVector3D(1, 2, 3);
    sphere.radius = 2.0f;
    QVector3D nearHit, farHit;
    // The line passes through the centre along z, so the hits are at 3 + 2 and 3 - 2. It runs
    // downwards, which makes z = 5 the near one.
    QVERIFY(
        TevkGeometryUtils::getSphereLineIntersection(sphere, QVector3D(1, 2, 10), QVector3D(1, 2, 9), nearHit, farHit));
    QVERIFY(near(nearHit, QVector3D(1, 2, 5)));
    QVERIFY(near(farHit, QVector3D(1, 2, 1)));
    // The near hit is the first along p0 -> p1, even behind p0.
    QVERIFY(
        TevkGeometryUtils::getSphereLineIntersection(sphere, QVector3D(1, 2, 3), QVector3D(1, 2, 4), nearHit, farHit));
    // Here p0 is the centre and the line runs upwards: the parameters are -2 and 2, so the near
    // hit is now z = 1.
    QVERIFY(near(nearHit, QVector3D(1, 2, 1)));
    QVERIFY(near(farHit, QVector3D(1, 2, 5)));
}

void TestGeometryUtils::sphereMissAndTangent()
{
    TevkSphere sphere;
    sphere.radius = 1.0f;
    // Different start values for the two outputs also reveal a write to the wrong one.
    QVector3D nearHit(9, 9, 9), farHit(8, 8, 8);
    QVERIFY(
        !TevkGeometryUtils::getSphereLineIntersection(sphere, QVector3D(2, 0, 5), QVector3D(2, 0, 4), nearHit, farHit));
    QCOMPARE(nearHit, QVector3D(9, 9, 9));
    QCOMPARE(farHit, QVector3D(8, 8, 8));
    // At x = 1 the line touches the unit sphere. That is a hit with both outputs at the same
    // point, whereas x = 2 above misses. The centre is not set here, so the expected point relies
    // on it starting at the origin.
    QVERIFY(
        TevkGeometryUtils::getSphereLineIntersection(sphere, QVector3D(1, 0, 5), QVector3D(1, 0, 4), nearHit, farHit));
    QVERIFY(near(nearHit, QVector3D(1, 0, 0)));
    QVERIFY(near(farHit, QVector3D(1, 0, 0)));
}

TEVK_TEST_MAIN(TestGeometryUtils)
#include "tst_geometry_utils.moc"
