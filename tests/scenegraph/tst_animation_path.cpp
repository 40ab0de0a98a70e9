// The animation path folds time by its loop mode and interpolates control points; its callback's
// clock and the material record.
#include "TevkTestEnv.h"

#include "AnimationPathCallback.h"
#include "TevkAnimationPath.h"
#include "TevkMaterial.h"

#include <cfloat>

namespace {
// The two points span 2 time units, so a time t inside the path blends them by t / 2. At 0.5 the
// fraction is 0.25, giving position (2.5, 5, 0) and scale 1 + 0.25 * 2 = 1.5. The rows of
// foldedTime_data() depend on these points.
TevkAnimationPath twoPointPath(int mode)
{
    TevkAnimationPath path;
    path.setLoopMode(mode);
    path.insert(0.0, TevkAnimationPath::ControlPoint(QVector3D(0, 0, 0), QQuaternion(), QVector3D(1, 1, 1)));
    path.insert(2.0, TevkAnimationPath::ControlPoint(QVector3D(10, 20, 0), QQuaternion::fromAxisAndAngle(0, 0, 1, 90),
                                                     QVector3D(3, 3, 3)));
    return path;
}

bool fuzzy(const QVector3D& a, const QVector3D& b)
{
    return (a - b).length() < 1e-4f;
}
} // namespace

// Qt Test runs the private slots as tests, with foldedTime_data() supplying the rows for
// foldedTime(). Each test builds its own paths, because a path can remember an earlier query.
class TestAnimationPath : public QObject
{
    Q_OBJECT
private slots:
    void defaultControlPoint();
    void emptyPathAnswersFalse();
    void foldedTime_data();
    void foldedTime();
    void interpolatesRotationSpherically();
    void oneShotPathPastEndOnce();
    void atOrBeforeFirstTime();
    void insertReplacesEqualTime();
    void singlePointLoopingPath();
    void callbackClock();
    void material();
};

void TestAnimationPath::defaultControlPoint()
{
    TevkAnimationPath::ControlPoint point;
    QCOMPARE(point.getPosition(), QVector3D(0, 0, 0));
    QCOMPARE(point.getRotation(), QQuaternion());
    QCOMPARE(point.getScale(), QVector3D(1, 1, 1));
}

void TestAnimationPath::emptyPathAnswersFalse()
{
    TevkAnimationPath path;
    // A start value unlike the default (0, 0, 0), so a write to the output by the refused query
    // would show.
    TevkAnimationPath::ControlPoint point(QVector3D(7, 7, 7));
    QVERIFY(!path.getInterpolatedControlPoint(1.0, point));
    QCOMPARE(point.getPosition(), QVector3D(7, 7, 7));
}

void TestAnimationPath::foldedTime_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("time");
    QTest::addColumn<QVector3D>("position");
    QTest::addColumn<QVector3D>("scale");
    // Points at 0 and 2; the point at time 1 is the midpoint.
    QTest::newRow("loop repeats") << 1 << 5.0 << QVector3D(5, 10, 0) << QVector3D(2, 2, 2);
    // -1.5 falls in the repeat from -2 to 0, half a unit after its start, so it folds to 0.5. A
    // remainder that keeps the sign would leave -1.5, outside the path.
    QTest::newRow("loop negative") << 1 << -1.5 << QVector3D(2.5, 5, 0) << QVector3D(1.5, 1.5, 1.5);
    // One unit past the end at 2, a swinging path has come back to 2 - 1 = 1, the midpoint.
    QTest::newRow("swing back") << 0 << 3.0 << QVector3D(5, 10, 0) << QVector3D(2, 2, 2);
    // There and back takes 4 units, so 4.5 is 0.5 into the next forward run.
    QTest::newRow("swing forward") << 0 << 4.5 << QVector3D(2.5, 5, 0) << QVector3D(1.5, 1.5, 1.5);
    QTest::newRow("once inside") << 2 << 0.5 << QVector3D(2.5, 5, 0) << QVector3D(1.5, 1.5, 1.5);
}

void TestAnimationPath::foldedTime()
{
    QFETCH(int, mode);
    QFETCH(double, time);
    QFETCH(QVector3D, position);
    QFETCH(QVector3D, scale);
    const TevkAnimationPath path = twoPointPath(mode);
    TevkAnimationPath::ControlPoint point;
    QVERIFY(path.getInterpolatedControlPoint(time, point));
    QVERIFY(fuzzy(point.getPosition(), position));
    QVERIFY(fuzzy(point.getScale(), scale));
}

void TestAnimationPath::interpolatesRotationSpherically()
{
    const TevkAnimationPath path = twoPointPath(2);
    TevkAnimationPath::ControlPoint point;
    QVERIFY(path.getInterpolatedControlPoint(1.0, point));
    const QQuaternion expected = QQuaternion::fromAxisAndAngle(0, 0, 1, 45);
    // q and -q are the same rotation, hence the absolute value. Equal rotations give 1, while a
    // plain average of the two end quaternions, left unnormalised, would give about 0.92 and fail.
    QVERIFY(qAbs(QQuaternion::dotProduct(point.getRotation(), expected)) > 0.99999f);
}

void TestAnimationPath::oneShotPathPastEndOnce()
{
    const TevkAnimationPath path = twoPointPath(2);
    TevkAnimationPath::ControlPoint point;
    QVERIFY(path.getInterpolatedControlPoint(3.0, point));
    QVERIFY(fuzzy(point.getPosition(), QVector3D(10, 20, 0)));
    TevkAnimationPath::ControlPoint untouched(QVector3D(-1, -1, -1));
    // The first query past the end used up the last point, so the same time now answers false and
    // leaves the output alone. The path keeps this state although it is const, so the order of
    // these calls matters.
    QVERIFY(!path.getInterpolatedControlPoint(3.0, untouched));
    QVERIFY(!path.getInterpolatedControlPoint(50.0, untouched));
    QCOMPARE(untouched.getPosition(), QVector3D(-1, -1, -1));
    // Inside the path it still answers.
    QVERIFY(path.getInterpolatedControlPoint(1.0, point));
}

void TestAnimationPath::atOrBeforeFirstTime()
{
    for (int mode : {0, 1, 2}) {
        const TevkAnimationPath path = twoPointPath(mode);
        TevkAnimationPath::ControlPoint point(QVector3D(9, 9, 9));
        QVERIFY(path.getInterpolatedControlPoint(0.0, point));
        QCOMPARE(point.getPosition(), QVector3D(0, 0, 0));
    }
    const TevkAnimationPath once = twoPointPath(7);
    TevkAnimationPath::ControlPoint point;
    QVERIFY(once.getInterpolatedControlPoint(-4.0, point));
    QCOMPARE(point.getPosition(), QVector3D(0, 0, 0));
}

void TestAnimationPath::insertReplacesEqualTime()
{
    TevkAnimationPath path = twoPointPath(2);
    path.insert(2.0, TevkAnimationPath::ControlPoint(QVector3D(1, 1, 1)));
    QCOMPARE(path.getTimeControlPointMap().size(), 2);
    QCOMPARE(path.getTimeControlPointMap().value(2.0).getPosition(), QVector3D(1, 1, 1));
}

void TestAnimationPath::singlePointLoopingPath()
{
    // One point has no span to fold by; the point is the answer at any time instead of 0/0.
    for (int mode : {0, 1}) {
        TevkAnimationPath path;
        path.setLoopMode(mode);
        path.insert(1.0, TevkAnimationPath::ControlPoint(QVector3D(4, 5, 6)));
        // 8.0 and 9.0 both lie past the point and both must be answered by the same path, unlike
        // mode 2, which answers only once past its end.
        for (double t : {-3.0, 1.0, 8.0, 9.0}) {
            TevkAnimationPath::ControlPoint point;
            QVERIFY(path.getInterpolatedControlPoint(t, point));
            QCOMPARE(point.getPosition(), QVector3D(4, 5, 6));
        }
    }
}

void TestAnimationPath::callbackClock()
{
    AnimationPathCallback callback;
    QCOMPARE(callback.getAnimationTime(), -DBL_MAX);
    callback(nullptr);
    callback.reset();
    // -DBL_MAX is also the value of a new callback; reset() must bring it back after a call, even
    // one with a null node.
    QCOMPARE(callback.getAnimationTime(), -DBL_MAX);
}

void TestAnimationPath::material()
{
    TevkMaterial material;
    material.setAmbient(QVector4D(0.1f, 0.2f, 0.3f, 1));
    material.setDiffuse(QVector4D(0.4f, 0.5f, 0.6f, 1));
    material.setSpecular(QVector4D(0.7f, 0.8f, 0.9f, 1));
    material.setShininess(32.0f);
    QCOMPARE(material.getAmbient(), QVector4D(0.1f, 0.2f, 0.3f, 1));
    QCOMPARE(material.getDiffuse(), QVector4D(0.4f, 0.5f, 0.6f, 1));
    QCOMPARE(material.getSpecular(), QVector4D(0.7f, 0.8f, 0.9f, 1));
    QCOMPARE(material.getShininess(), 32.0f);
}

// The .moc include below is needed because the Q_OBJECT class is declared in this source file;
// without it the class's meta-object code would be missing at link time.
TEVK_TEST_MAIN(TestAnimationPath)
#include "tst_animation_path.moc"
