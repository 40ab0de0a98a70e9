// The overhang helpers: points along a hanging crease, and whether a hanging vertex faces down.
#include "TevkEffectiveRect.h"
#include "TevkHangLine.h"
#include "TevkHangPoint.h"
#include "TevkTestEnv.h"

#include <QtTest>

namespace {
QSharedPointer<Face> face(const QVector3D& normal)
{
    // Only the normal is filled in, so whatever the helpers conclude in these tests rests on the
    // normal and on the end points of the lines.
    auto f = QSharedPointer<Face>::create();
    f->normal = normal;
    return f;
}
} // namespace

class TestOverhangHelpers : public QObject
{
    Q_OBJECT
private slots:
    void supportPoints_data();
    void supportPoints();
    void hangPointFacesDown_data();
    void hangPointFacesDown();
    void flatSeamIsDropped();
    void otherValidPoints();
};

void TestOverhangHelpers::supportPoints_data()
{
    QTest::addColumn<QVector3D>("end");
    QTest::addColumn<int>("count");
    // With a step of 4.8 the crease from 0 to 10 has room for 4.8 and 9.6, since 14.4 would lie
    // past the end. The start itself is not returned.
    QTest::newRow("10 mm along x") << QVector3D(10, 0, 0) << 2;
    QTest::newRow("3 mm") << QVector3D(3, 0, 0) << 0;
    // As long as the first row, yet it yields nothing, so length alone does not earn a crease its
    // points.
    QTest::newRow("straight up") << QVector3D(0, 0, 10) << 0;
}

void TestOverhangHelpers::supportPoints()
{
    QFETCH(QVector3D, end);
    QFETCH(int, count);
    auto point = QSharedPointer<TevkHangPoint>::create(QVector3D());
    TevkHangLine line(point, end);
    const QVector<QVector3D> points = line.supportPoints(4.8f, 0.5f);
    QCOMPARE(points.size(), count);
    if (count == 2) {
        QVERIFY(qFuzzyCompare(points[0], QVector3D(4.8f, 0, 0)));
        QVERIFY(qFuzzyCompare(points[1], QVector3D(9.6f, 0, 0)));
    }
}

void TestOverhangHelpers::hangPointFacesDown_data()
{
    QTest::addColumn<QVector3D>("first");
    QTest::addColumn<bool>("effective");
    // The second face adds (0, 0.6, 0.8) to each row. Here the sum is (0, 0.6, -0.2), which still
    // points down; in the next row it is (0, 0.6, 1.8), which points up.
    QTest::newRow("down and tilted") << QVector3D(0, 0, -1) << true;
    QTest::newRow("up and tilted") << QVector3D(0, 0, 1) << false;
}

void TestOverhangHelpers::hangPointFacesDown()
{
    QFETCH(QVector3D, first);
    QFETCH(bool, effective);
    auto point = QSharedPointer<TevkHangPoint>::create(QVector3D());
    auto line = QSharedPointer<TevkHangLine>::create(point, QVector3D(1, 0, 0));
    point->addHangLineAndAttachFace(line, face(first));
    point->addHangLineAndAttachFace(line, face(QVector3D(0, 0.6f, 0.8f)));
    // Adding the same line again attaches the second face to it and must not list the line twice.
    QCOMPARE(point->hangLines().size(), 1);
    QCOMPARE(point->isEffective(), effective);
    // The point's normal is the plain sum of the face normals and is not scaled to unit length.
    QVERIFY(qFuzzyCompare(point->pointNormal(), first + QVector3D(0, 0.6f, 0.8f)));
}

void TestOverhangHelpers::flatSeamIsDropped()
{
    auto point = QSharedPointer<TevkHangPoint>::create(QVector3D(0, 0, 1));
    auto line = QSharedPointer<TevkHangLine>::create(point, QVector3D(1, 0, 1));
    point->addHangLineAndAttachFace(line, face(QVector3D(0, 0, -1)));
    // With one face attached the line is still held, and its far end lies at the point's own
    // height of 1.
    QCOMPARE(point->findHorizontalPoint(), QVector<QVector3D>{QVector3D(1, 0, 1)});
    // This is a new line object with the same ends, so the match has to go by position and not by
    // pointer. Both faces now share one normal, which makes the crease a flat seam; the differing
    // normals in hangPointFacesDown keep theirs.
    point->addHangLineAndAttachFace(QSharedPointer<TevkHangLine>::create(point, QVector3D(1, 0, 1)),
                                    face(QVector3D(0, 0, -1)));
    QVERIFY(point->hangLines().isEmpty());
}

void TestOverhangHelpers::otherValidPoints()
{
    TevkEffectiveRect rect;
    rect.addOtherValid3DPoint(QVector3D(0, 0, 5), QPointF(), 1.0f, QVector3D(0, 0, -1));
    // It lies 0.5 from the first point seen from above, but about 1.12 from it in space. Only this
    // lower one of the two may remain.
    rect.addOtherValid3DPoint(QVector3D(0.5f, 0, 4), QPointF(), 1.0f, QVector3D(0, 0, -2));
    rect.addOtherValid3DPoint(QVector3D(9, 0, 4), QPointF(), 1.0f, QVector3D(1, 0, 0)); // faces sideways
    QCOMPARE(rect.OtherValid3DPoint(), QVector<QVector3D>{QVector3D(0.5f, 0, 4)});
    // The normal was handed in as (0, 0, -2) and is read back with length 1.
    QCOMPARE(rect.getPointNormal(QVector3D(0.5f, 0, 4)), QVector3D(0, 0, -1));
    // A point that was not recorded gives the null vector.
    QCOMPARE(rect.getPointNormal(QVector3D(7, 7, 7)), QVector3D());
    rect.addEffectiveReal3DPoint(1, QVector3D(0, 0, 0), QVector3D(0, 0, -1));
    // Both queries lie nearer than 1.0 to the recorded point, yet only the one at 0.9 is accepted,
    // so the test is not a plain comparison with the distance passed in.
    QVERIFY(!rect.EffectiveRealPoint(2, QVector3D(0.5f, 0, 0), 1.0f));
    QVERIFY(rect.EffectiveRealPoint(2, QVector3D(0.9f, 0, 0), 1.0f));
}

TEVK_TEST_MAIN(TestOverhangHelpers)
#include "tst_overhang_helpers.moc"
