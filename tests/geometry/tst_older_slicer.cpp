// The older contour slicer: planar tests, segments, loops and their clean-ups, and the linking
// of a cross-section's segments into chains.
#include "TevkLoop.h"
#include "TevkPlanarGeometry.h"
#include "TevkSegment.h"
#include "TevkSlice.h"
#include "TevkTestEnv.h"
#include "TevkTriangle3D.h"

#include <QtTest>
#include <cmath>

namespace {

// Segments through the points in order, linked end to start and owned by the slice; closed
// also links the last back to the first.
std::vector<TevkSegment*> chain(TevkSlice& slice, const QVector<QVector2D>& points, bool closed)
{
    // Builds n segments for a closed chain and n - 1 for an open one: four points give 4 or 3. The
    // points must not be empty when closed is set, because front() and back() are called on the
    // result afterwards.
    std::vector<TevkSegment*> out;
    const int n = points.size();
    const int count = closed ? n : n - 1;
    for (int i = 0; i < count; ++i) {
        // The wrap-around matters only for the last segment of a closed chain: with n = 4 and i =
        // 3 the end index is 4 % 4 = 0, so the segment returns to the first point.
        auto* s = new TevkSegment(points[i], points[(i + 1) % n]);
        slice.AddSegment(s);
        if (!out.empty()) {
            out.back()->next = s;
            s->prev = out.back();
        }
        out.push_back(s);
    }
    if (closed) {
        out.back()->next = out.front();
        out.front()->prev = out.back();
    }
    return out;
}

// The bound is inclusive and absolute. Callers that compare computed crossings pass 1e-5 instead,
// since those carry more rounding than stored points.
bool near(QVector2D a, QVector2D b, float tolerance = 1e-6f)
{
    return Distance2D(a, b) <= tolerance;
}

} // namespace

// Qt Test finds the private slots by name and runs a slot ending in _data first, to fill the table
// for the slot it is named after. Renaming one of such a pair without the other cuts the test off
// from its rows.
class TestOlderSlicer : public QObject
{
    Q_OBJECT
private slots:
    void isZeroIncludesTheTolerance();
    void pointLineCompare_data();
    void pointLineCompare();
    void segmentIntersection_data();
    void segmentIntersection();
    void segmentsAffiliatedIsStrict();
    void distancesAndAngles();
    void correctPointOrder();
    void triangleIsBad_data();
    void triangleIsBad();

    void growSealsAnOpenChain();
    void growClosesOnItsOrigin();
    void growReportsACrossover();
    void simplifyLeavesSmallLoopsAlone();
    void simplifyNextNeighbourAbsorbsOnATie();
    void simplifyKeepsAtLeastTwo();
    void throwoutSmallestSegment();
    void correctDoubleBacks();
    void nudgeSharedPointsPartsTouchingEnds();
    void attemptSplitUpMakesASecondLoop();
    void walksStopAtAnOpenEnd();

    void connectLinksTheNearestFreeStart_data();
    void connectLinksTheNearestFreeStart();
    void connectTiesGoToTheEarlierSegment();
    void connectSkipsLinkedEnds();
    void segmentsAroundX_data();
    void segmentsAroundX();
    void testIntersectionIgnoresSharedEnds();
};

void TestOlderSlicer::isZeroIncludesTheTolerance()
{
    // 0.5 is exact in binary, so these two checks really sit on the boundary and would fail if the
    // comparison became strict.
    QVERIFY(IsZero(0.5f, 0.5f));
    QVERIFY(IsZero(-0.5f, 0.5f));
    QVERIFY(!IsZero(0.5001f, 0.5f));
    // The tolerance applies to each axis on its own. The points are about 0.141 apart, more than
    // 0.1, and still count as shared because neither x nor y differs by more than 0.1. In the next
    // line y alone differs by 0.2, which is enough to part them.
    QVERIFY(PointsShare(QVector2D(0, 0), QVector2D(0.1f, -0.1f), 0.1f));
    QVERIFY(!PointsShare(QVector2D(0, 0), QVector2D(0.1f, -0.2f), 0.1f));
}

void TestOlderSlicer::pointLineCompare_data()
{
    QTest::addColumn<QVector2D>("query");
    QTest::addColumn<int>("expected");
    // The line runs along +x through the origin; the cross product is the query's y.
    QTest::newRow("left") << QVector2D(3, 2) << -2;
    // The expected values match the negated cross product rounded down: -0.25 gives -1, 0.75 gives
    // 0 and 2.5 gives 2. A result of 0 therefore covers a band on the right of the line as well as
    // the line itself, while the smallest step to the left already gives -1.
    QTest::newRow("slightly left") << QVector2D(3, 0.25f) << -1;
    QTest::newRow("on the line") << QVector2D(-4, 0) << 0;
    QTest::newRow("slightly right") << QVector2D(3, -0.75f) << 0;
    QTest::newRow("right") << QVector2D(3, -2.5f) << 2;
}

void TestOlderSlicer::pointLineCompare()
{
    QFETCH(QVector2D, query);
    QFETCH(int, expected);
    QCOMPARE(PointLineCompare(QVector2D(0, 0), QVector2D(1, 0), query), expected);
}

void TestOlderSlicer::segmentIntersection_data()
{
    QTest::addColumn<QVector2D>("p1");
    QTest::addColumn<QVector2D>("p2");
    QTest::addColumn<QVector2D>("p3");
    QTest::addColumn<QVector2D>("p4");
    QTest::addColumn<bool>("crosses");
    QTest::addColumn<QVector2D>("at");
    QTest::newRow("cross") << QVector2D(0, 0) << QVector2D(2, 2) << QVector2D(0, 2) << QVector2D(2, 0) << true
                           << QVector2D(1, 1);
    // A shared end point counts as a crossing here. TestIntersection on the slice treats such
    // neighbours differently, as the last test shows.
    QTest::newRow("touching ends") << QVector2D(0, 0) << QVector2D(1, 1) << QVector2D(1, 1) << QVector2D(2, 0) << true
                                   << QVector2D(1, 1);
    // The two overlap from x = 1 to x = 2, but collinear segments have no single crossing point,
    // so the answer is the same as for parallel ones.
    QTest::newRow("collinear overlap") << QVector2D(0, 0) << QVector2D(2, 0) << QVector2D(1, 0) << QVector2D(3, 0)
                                       << false << QVector2D();
    QTest::newRow("parallel") << QVector2D(0, 0) << QVector2D(2, 0) << QVector2D(0, 1) << QVector2D(2, 1) << false
                              << QVector2D();
    // The lines y = x and y = 3 - x meet at (1.5, 1.5), past the end of both segments, so the
    // range check on each segment has to reject it.
    QTest::newRow("lines cross beyond the ends")
        << QVector2D(0, 0) << QVector2D(1, 1) << QVector2D(3, 0) << QVector2D(2, 1) << false << QVector2D();
}

void TestOlderSlicer::segmentIntersection()
{
    QFETCH(QVector2D, p1);
    QFETCH(QVector2D, p2);
    QFETCH(QVector2D, p3);
    QFETCH(QVector2D, p4);
    QFETCH(bool, crosses);
    QFETCH(QVector2D, at);
    // A marker that no row expects as a crossing, so a write to the output in a failing case shows
    // up below.
    QVector2D out(-7, -7);
    QCOMPARE(SegmentIntersection(out, p1, p2, p3, p4), crosses);
    if (crosses)
        QVERIFY2(near(out, at, 1e-5f), qPrintable(QString("%1 %2").arg(out.x()).arg(out.y())));
    else
        QCOMPARE(out, QVector2D(-7, -7)); // written only on success
}

void TestOlderSlicer::segmentsAffiliatedIsStrict()
{
    // The gap that counts runs from the end of s at x = 1 to the start of the other segment: 0.5
    // for exact, which equals the limit and is refused, and 0.25 for closer. A null second segment
    // gives false instead of being dereferenced.
    TevkSegment s(QVector2D(0, 0), QVector2D(1, 0));
    TevkSegment exact(QVector2D(1.5f, 0), QVector2D(3, 0));
    TevkSegment closer(QVector2D(1.25f, 0), QVector2D(3, 0));
    QVERIFY(!SegmentsAffiliated(&s, &exact, 0.5f));
    QVERIFY(SegmentsAffiliated(&s, &closer, 0.5f));
    QVERIFY(!SegmentsAffiliated(&s, nullptr, 0.5f));
}

void TestOlderSlicer::distancesAndAngles()
{
    QCOMPARE(Distance2D(QVector2D(0, 0), QVector2D(3, 4)), 5.0f);
    // The differences are 2, 3 and 6, and 4 + 9 + 36 = 49, so the distance is exactly 7.
    QCOMPARE(Distance3D(QVector3D(1, 1, 1), QVector3D(3, 4, 7)), 7.0f);
    QVERIFY(VectorComponentsEqual(QVector3D(2, 2, 2)));
    // The components are compared without a tolerance: a difference of 0.0001 is enough to make
    // them unequal.
    QVERIFY(!VectorComponentsEqual(QVector3D(2, 2, 2.0001f)));
    // The largest magnitude counts, not the largest value: -5 wins over 3 and comes back as 5.
    QCOMPARE(VectorMaxComponentLength(QVector3D(1, -5, 3)), 5.0f);
    // Not normalised: the dot product is 4, clamped to 1 instead of giving NaN.
    const float angle = MinAngleBetweenVectors(QVector3D(2, 0, 0), QVector3D(2, 0, 0));
    QCOMPARE(angle, 0.0f);
    // The clamp is needed at the lower end too: the dot product is -3, and acos is defined only
    // from -1 to 1. Clamped to -1, it gives pi.
    QCOMPARE(MinAngleBetweenVectors(QVector3D(1, 0, 0), QVector3D(-3, 0, 0)), float(M_PI));
    QVERIFY(qAbs(MinAngleBetweenVectors(QVector3D(1, 0, 0), QVector3D(0, 1, 0)) - float(M_PI / 2)) < 1e-6f);
}

void TestOlderSlicer::correctPointOrder()
{
    TevkSegment s(QVector2D(0, 0), QVector2D(1, 0));
    // The normal points to the left of the direction from start to end. The return value below
    // tells whether the points were swapped, so false means the order already agreed with the
    // normal.
    QCOMPARE(s.normal, QVector2D(0, 1));
    QVERIFY(!s.CorrectPointOrder());
    QCOMPARE(s.start, QVector2D(0, 0));
    QCOMPARE(s.end, QVector2D(1, 0));

    // Points turned round behind the normal's back: the segment swaps them, keeping the normal.
    std::swap(s.start, s.end);
    // Writing start and end directly does not update the normal. The points now run along -x,
    // whose left side is (0, -1), while the stored normal is still (0, 1); that disagreement is
    // what the call detects.
    QVERIFY(s.CorrectPointOrder());
    QCOMPARE(s.start, QVector2D(0, 0));
    QCOMPARE(s.end, QVector2D(1, 0));
    QCOMPARE(s.normal, QVector2D(0, 1));

    // A segment without length has no direction. Its normal must be zero rather than the NaN that
    // dividing by the length would give.
    TevkSegment zero(QVector2D(2, 2), QVector2D(2, 2));
    QCOMPARE(zero.normal, QVector2D(0, 0));
}

void TestOlderSlicer::triangleIsBad_data()
{
    QTest::addColumn<QVector3D>("c0");
    QTest::addColumn<QVector3D>("c1");
    QTest::addColumn<QVector3D>("c2");
    QTest::addColumn<bool>("bad");
    QTest::newRow("ordinary") << QVector3D(1, 1, 1) << QVector3D(2, 1, 1) << QVector3D(1, 2, 1) << false;
    QTest::newRow("shrunk to a point") << QVector3D(5, 5, 5) << QVector3D(5, 5, 5.000001f) << QVector3D(5, 5, 5)
                                       << true;
    // The corners span only 1e-7, less than the roughly 1e-6 of the row above, and still the
    // triangle is expected to be good. Size alone does not decide: here the largest x, y and z are
    // all 0.
    QTest::newRow("max corner at origin")
        << QVector3D(0, 0, 0) << QVector3D(-1e-7f, 0, 0) << QVector3D(0, -1e-7f, 0) << false;
    QTest::newRow("min corner at origin, large")
        << QVector3D(0, 0, 0) << QVector3D(9, 0, 0) << QVector3D(0, 9, 9) << false;
}

void TestOlderSlicer::triangleIsBad()
{
    QFETCH(QVector3D, c0);
    QFETCH(QVector3D, c1);
    QFETCH(QVector3D, c2);
    QFETCH(bool, bad);
    TevkTriangle3D t;
    QCOMPARE(t.normal, QVector3D());
    t.c0 = c0;
    t.c1 = c1;
    t.c2 = c2;
    QCOMPARE(t.IsBad(), bad);
    // A triangle does not count as overlapping itself, whichever corners the row gave it.
    QVERIFY(!t.IsOverLap(&t));
}

void TestOlderSlicer::growSealsAnOpenChain()
{
    TevkSlice slice(1.0, 3);
    auto s = chain(slice, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, false);
    // The loop is started from the middle segment on purpose: the constructor follows prev back to
    // the open end, so origin becomes s[0].
    TevkLoop loop(s[1], &slice);
    QCOMPARE(loop.origin, s[0]);
    // Three segments plus the one that Grow adds to close the gap.
    QCOMPARE(loop.Grow(), 4);
    QVERIFY(loop.closed);
    QVERIFY(loop.sealed);
    QCOMPARE(slice.segments.size(), size_t(4));
    // The seal is appended to the slice's own list, which makes it the last entry. It runs from
    // the end of the chain, (0, 2), back to its start, (0, 0), and is linked on both sides so that
    // later walks go round like in any closed loop.
    TevkSegment* seal = slice.segments.back();
    QCOMPARE(seal->start, QVector2D(0, 2));
    QCOMPARE(seal->end, QVector2D(0, 0));
    QCOMPARE(seal->prev, s[2]);
    QCOMPARE(seal->next, s[0]);
    QCOMPARE(s[0]->prev, seal);
    QCOMPARE(seal->loop, &loop);
}

void TestOlderSlicer::growClosesOnItsOrigin()
{
    TevkSlice slice(0, 0);
    auto s = chain(slice, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true);
    TevkLoop loop(s[2], &slice);
    QCOMPARE(loop.origin, s[2]); // the walk back came round to the start
    // The walk forward meets the origin again after four segments, so the loop is closed without a
    // seal and the slice gains no segment.
    QCOMPARE(loop.Grow(), 4);
    QVERIFY(loop.closed);
    QVERIFY(!loop.sealed);
    QCOMPARE(slice.segments.size(), size_t(4));
    for (TevkSegment* seg : s)
        QCOMPARE(seg->loop, &loop);
    loop.formPolygon();
    QCOMPARE(loop.polygon.size(), size_t(4));
    // The polygon takes the start of each segment, beginning at the origin; that is s[2], which
    // starts at (2, 2).
    QCOMPARE(loop.polygon.front(), QVector2D(2, 2));
    // Destroy clears the back pointers but does not free the segments: s[0] is read right after it
    // and still belongs to the slice.
    loop.Destroy();
    QCOMPARE(loop.numSegs, 0);
    QCOMPARE(s[0]->loop, nullptr);
}

void TestOlderSlicer::growReportsACrossover()
{
    TevkSlice slice(0, 0);
    auto s = chain(slice, {{0, 0}, {2, 0}, {2, 2}, {1, 3}}, false);
    // The walk takes s0, s1 and s2 and then meets s1, which is already in the loop but is not the
    // origin. Grow must stop there, or it would circle between s1 and s2 for ever.
    s[2]->next = s[1]; // runs back into its own middle
    TevkLoop loop(s[0], &slice);
    // This has to come before Grow. The test fails if the message never appears, and the double
    // spaces are the ones qDebug puts between its arguments.
    QTest::ignoreMessage(QtDebugMsg, "Loop Crossover at  3  segments, Check Neighbor code!");
    QCOMPARE(loop.Grow(), 3);
    QVERIFY(!loop.closed);
    QVERIFY(!loop.sealed);
}

void TestOlderSlicer::simplifyLeavesSmallLoopsAlone()
{
    TevkSlice slice(0, 0);
    // The sides are 0.0001 to 0.00014 long, shorter than the 0.0005 step removed in the next test.
    // They stay because the loop has only three segments, a count at which all three clean-ups do
    // nothing.
    auto s = chain(slice, {{0, 0}, {0.0001f, 0}, {0, 0.0001f}}, true);
    TevkLoop loop(s[0], &slice);
    loop.Grow();
    loop.Simplify();
    QCOMPARE(loop.numSegs, 3);
    QVERIFY(!loop.ThrowoutSmallestSegment());
    QCOMPARE(loop.CorrectDoubleBacks(), 0);
}

void TestOlderSlicer::simplifyNextNeighbourAbsorbsOnATie()
{
    TevkSlice slice(0, 0);
    // The tiny step is at right angles to both neighbours: equally parallel.
    auto s = chain(slice, {{0, 0}, {1, 0}, {1, 0.0005f}, {2, 0.0005f}, {2, 1}, {0, 1}}, true);
    TevkLoop loop(s[0], &slice);
    loop.Grow();
    QCOMPARE(loop.numSegs, 6);
    loop.Simplify();
    QCOMPARE(loop.numSegs, 5);
    // The counter and the list are kept separately, so a removal has to update both.
    QCOMPARE(int(loop.segments.size()), 5);
    QVERIFY(std::find(loop.segments.begin(), loop.segments.end(), s[1]) == loop.segments.end());
    QCOMPARE(s[0]->next, s[2]);
    QCOMPARE(s[2]->prev, s[0]);
    // s[2] started at (1, 0.0005) and is pulled back to (1, 0), where the removed step began. The
    // end of s[0] stays put, so the two still meet.
    QCOMPARE(s[2]->start, QVector2D(1, 0)); // the next neighbour was stretched
    QCOMPARE(s[0]->end, QVector2D(1, 0));
}

void TestOlderSlicer::simplifyKeepsAtLeastTwo()
{
    TevkSlice slice(0, 0);
    // All four sides are 0.0005 long and thus short enough to go. Only the limit of 4 - 2 = 2
    // removals keeps the loop from vanishing.
    auto s = chain(slice, {{0, 0}, {0.0005f, 0}, {0.0005f, 0.0005f}, {0, 0.0005f}}, true);
    TevkLoop loop(s[0], &slice);
    loop.Grow();
    loop.Simplify();
    QCOMPARE(loop.numSegs, 2); // at most n - 2 removed
}

void TestOlderSlicer::throwoutSmallestSegment()
{
    TevkSlice slice(0, 0);
    // The sides measure 4, 0.5, 2.5, 4 and 3. s[1] goes because it is the shortest of this loop,
    // although 0.5 is a thousand times the step that Simplify removes.
    auto s = chain(slice, {{0, 0}, {4, 0}, {4, 0.5f}, {4, 3}, {0, 3}}, true);
    TevkLoop loop(s[0], &slice);
    loop.Grow();
    QVERIFY(loop.ThrowoutSmallestSegment());
    QCOMPARE(loop.numSegs, 4);
    QVERIFY(std::find(loop.segments.begin(), loop.segments.end(), s[1]) == loop.segments.end());
    QCOMPARE(s[0]->next, s[2]);
    QCOMPARE(s[2]->prev, s[0]);
}

void TestOlderSlicer::correctDoubleBacks()
{
    TevkSlice slice(0, 0);
    // s[1] runs from (2, 0) back to (1, 0), over the path s[0] has just taken. The clean-up folds
    // it into s[0], whose end moves back to (1, 0), and returns the number of segments dropped.
    auto s = chain(slice, {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, true);
    TevkLoop loop(s[0], &slice);
    loop.Grow();
    QCOMPARE(loop.numSegs, 4);
    QCOMPARE(loop.CorrectDoubleBacks(), 1);
    QCOMPARE(loop.numSegs, 3);
    QCOMPARE(s[0]->end, QVector2D(1, 0));
    QCOMPARE(s[0]->next, s[2]);
    QCOMPARE(s[2]->prev, s[0]);
    // The dropped segment still belongs to the slice, so its links and its mark are cleared;
    // otherwise it would keep pointing into a loop it has left.
    QCOMPARE(s[1]->next, nullptr);
    QCOMPARE(s[1]->prev, nullptr);
    QVERIFY(!s[1]->marked);
}

void TestOlderSlicer::nudgeSharedPointsPartsTouchingEnds()
{
    TevkSlice slice(0, 0);
    // A figure eight through the origin twice: s0 and s3 both end there.
    auto s = chain(slice, {{-1, -1}, {0, 0}, {1, 1}, {1, -1}, {0, 0}, {-1, 1}}, true);
    TevkLoop loop(s[0], &slice);
    loop.Grow();
    // One pair of touching ends is parted. The end of s[0] moves by about 0.002 and the start of
    // s[1] moves with it, so the chain stays joined, while s[3] keeps its place at the origin.
    QCOMPARE(loop.NudgeSharedPoints(), 1);
    const float apart = Distance2D(s[0]->end, s[3]->end);
    QVERIFY2(apart > 0.0015f && apart < 0.0025f, qPrintable(QString::number(apart)));
    QCOMPARE(s[1]->start, s[0]->end);
    QCOMPARE(s[3]->end, QVector2D(0, 0));
}

void TestOlderSlicer::attemptSplitUpMakesASecondLoop()
{
    TevkSlice slice(0, 0);
    auto s = chain(slice, {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, true);
    TevkLoop loop(s[0], &slice);
    loop.Grow();
    QVERIFY(loop.closed);
    // s[0] on y = x and s[2] on y = 2 - x cross at (1, 1). This loop keeps s[0] up to the
    // crossing, s[2] from there on, and s[3]. The other part gets s[1] and two new pieces, (1, 1)
    // to (2, 2) and (2, 0) to (1, 1), which brings the slice from 4 to 6 segments.
    QVERIFY(loop.AttemptSplitUp(&slice));
    QCOMPARE(slice.segments.size(), size_t(6));
    QCOMPARE(loop.numSegs, 3);
    QCOMPARE(s[0]->end, QVector2D(1, 1));
    QCOMPARE(s[0]->next, s[2]);
    QCOMPARE(s[2]->start, QVector2D(1, 1));

    // Only the split-off part is in the slice's list; the first loop is a local of this test.
    QCOMPARE(slice.loops.size(), size_t(1));
    const TevkLoop& part = slice.loops.front();
    QCOMPARE(part.numSegs, 3);
    QVERIFY(part.closed);
    for (TevkSegment* seg : part.segments) {
        // The back pointers must name the loop at its place inside the slice's list. Pointers to a
        // temporary that was copied in would be left dangling.
        QCOMPARE(seg->loop, &part);
        QVERIFY(!seg->marked);
    }
    for (TevkSegment* seg : loop.segments)
        QCOMPARE(seg->loop, &loop);
    // Both halves are simple now.
    QVERIFY(!loop.AttemptSplitUp(&slice));
}

void TestOlderSlicer::walksStopAtAnOpenEnd()
{
    TevkSlice slice(0, 0);
    auto s = chain(slice, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}}, false);
    TevkLoop loop(s[0], nullptr); // no cross-section to own a seal
    // The segments are attached by hand, so the loop holds the chain without Grow having tried to
    // close it.
    for (std::size_t i = 1; i < s.size(); ++i)
        loop.AttachSegment(s[i]);
    loop.formPolygon();
    // Four segments give four start points. The last one is (0, 1); the open end at (0, 2) starts
    // no segment and is left out.
    QCOMPARE(loop.polygon.size(), size_t(4));
    QCOMPARE(loop.polygon.back(), QVector2D(0, 1));
    QVERIFY(!loop.formTriStrip());
    QVERIFY(loop.triangles.empty());
    // The chain ends have no neighbour to stretch or relink: nothing breaks.
    s[0]->end = s[0]->start + QVector2D(0.0001f, 0);
    loop.Simplify();
    QVERIFY(loop.ThrowoutSmallestSegment());
    QCOMPARE(loop.CorrectDoubleBacks(), 0);
    QVERIFY(!loop.AttemptSplitUp(&slice));
    QCOMPARE(loop.Grow(), 4); // no owner for a seal: left open
    QVERIFY(!loop.sealed);
}

void TestOlderSlicer::connectLinksTheNearestFreeStart_data()
{
    QTest::addColumn<float>("first");
    QTest::addColumn<float>("second");
    QTest::addColumn<float>("linked"); // the start x the end is linked to; 0: none
    QTest::newRow("nearer wins") << 0.02f << 0.01f << 0.01f;
    // The reach is inclusive: a gap of exactly 0.03 links, 0.031 does not.
    QTest::newRow("exactly 0.03 is close") << 0.03f << 0.5f << 0.03f;
    QTest::newRow("beyond 0.03 is not") << 0.031f << 0.5f << 0.0f;
}

void TestOlderSlicer::connectLinksTheNearestFreeStart()
{
    QFETCH(float, first);
    QFETCH(float, second);
    QFETCH(float, linked);
    TevkSlice slice(0, 0);
    auto* s = new TevkSegment(QVector2D(-5, 0), QVector2D(0, 0));
    auto* a = new TevkSegment(QVector2D(first, 0), QVector2D(5, 1));
    auto* b = new TevkSegment(QVector2D(second, 0), QVector2D(5, 2));
    // Added in reverse order, so that the sort has work to do: s starts at x = -5 and must come
    // out first.
    slice.AddSegment(b);
    slice.AddSegment(a);
    slice.AddSegment(s);
    slice.SortSegmentsByX();
    QCOMPARE(slice.segments.front(), s);
    slice.ConnectSegmentNeighbors();
    if (linked == 0.0f) {
        QCOMPARE(s->next, nullptr);
        QCOMPARE(s->end, QVector2D(0, 0));
        return;
    }
    // Comparing floats with == is sound here, because linked is the same literal as one of the two
    // starts.
    TevkSegment* expected = linked == first ? a : b;
    QCOMPARE(s->next, expected);
    QCOMPARE(expected->prev, s);
    // Linking also moves the end of s onto the start it was joined to, which closes the small gap.
    // Without a partner the end stays where it was, as checked above.
    QCOMPARE(s->end, QVector2D(linked, 0));
}

void TestOlderSlicer::connectTiesGoToTheEarlierSegment()
{
    TevkSlice slice(0, 0);
    auto* s = new TevkSegment(QVector2D(-5, 0), QVector2D(0, 0));
    auto* right = new TevkSegment(QVector2D(0.01f, 0), QVector2D(5, 1));
    auto* left = new TevkSegment(QVector2D(-0.01f, 0), QVector2D(-3, 5));
    // Tiny: its own start is within reach of its own end.
    auto* tiny = new TevkSegment(QVector2D(7, 0), QVector2D(7.01f, 0));
    // right is added before left, yet left has to win. Both starts are 0.01 from the end of s, so
    // the order after sorting by x decides, not the order of adding.
    for (TevkSegment* seg : {right, tiny, s, left})
        slice.AddSegment(seg);
    slice.SortSegmentsByX();
    slice.ConnectSegmentNeighbors();
    QCOMPARE(s->next, left);
    QCOMPARE(tiny->next, nullptr);
    QCOMPARE(tiny->prev, nullptr);
}

void TestOlderSlicer::connectSkipsLinkedEnds()
{
    TevkSlice slice(0, 0);
    auto* s = new TevkSegment(QVector2D(-5, 0), QVector2D(0, 0));
    auto* t = new TevkSegment(QVector2D(-4, 0), QVector2D(0.005f, 0));
    auto* taken = new TevkSegment(QVector2D(0.01f, 0), QVector2D(5, 1));
    auto* free = new TevkSegment(QVector2D(0.02f, 0), QVector2D(5, 2));
    auto* other = new TevkSegment(QVector2D(-3, 0), QVector2D(9, 9));
    for (TevkSegment* seg : {s, t, taken, free, other})
        slice.AddSegment(seg);
    // s ends 0.01 from taken and sorts before t. If it were not skipped, it would claim taken and
    // t would be left with free, 0.015 away.
    s->next = other; // already linked: skipped
    other->prev = s;
    slice.SortSegmentsByX();
    slice.ConnectSegmentNeighbors();
    QCOMPARE(s->next, other);
    QCOMPARE(s->end, QVector2D(0, 0));
    QCOMPARE(t->next, taken);
    QCOMPARE(taken->prev, t);
    QCOMPARE(free->prev, nullptr);
}

void TestOlderSlicer::segmentsAroundX_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("count");
    QTest::newRow("left of every start") << -1.0 << 0;
    QTest::newRow("right of every start") << 10.0 << 0;
    // The hits are the starts 1.0, 1.99, 2.0 and 2.03; 2.5 lies beyond x + 0.04. The start at 1.0
    // is far from x, so callers must expect one such extra segment on the left.
    QTest::newRow("middle") << 2.0 << 4; // the step back stops on 1.0 and takes it
    QTest::newRow("first") << 0.0 << 1;
}

void TestOlderSlicer::segmentsAroundX()
{
    QFETCH(double, x);
    QFETCH(int, count);
    TevkSlice slice(0, 0);
    // The list starts with a stray entry, so finding it empty proves that the call clears it, even
    // for a slice without segments.
    std::vector<TevkSegment*> out{nullptr};
    slice.GetSegmentsAroundX(out, x);
    QVERIFY(out.empty());
    for (float start : {0.0f, 1.0f, 1.99f, 2.0f, 2.03f, 2.5f, 5.0f})
        slice.AddSegment(new TevkSegment(QVector2D(start, 0), QVector2D(start, 1)));
    slice.SortSegmentsByX();
    slice.GetSegmentsAroundX(out, x);
    QCOMPARE(int(out.size()), count);
    for (TevkSegment* seg : out)
        QVERIFY(seg->start.x() < x + 0.04);
}

void TestOlderSlicer::testIntersectionIgnoresSharedEnds()
{
    TevkSlice slice(0, 0);
    TevkSegment a(QVector2D(0, 0), QVector2D(1, 1));
    TevkSegment b(QVector2D(1.0005f, 1.0005f), QVector2D(2, 0)); // within 0.001 of a's end
    TevkSegment c(QVector2D(0, 1), QVector2D(1, 0));
    QVector2D out;
    QVERIFY(!slice.TestIntersection(out, &a, &b));
    // The segments live on the stack and are never added to the slice, which therefore does not
    // own them. The diagonals y = x and y = 1 - x meet at (0.5, 0.5).
    QVERIFY(slice.TestIntersection(out, &a, &c));
    QVERIFY(near(out, QVector2D(0.5f, 0.5f), 1e-5f));
}

TEVK_TEST_MAIN(TestOlderSlicer)
#include "tst_older_slicer.moc"
