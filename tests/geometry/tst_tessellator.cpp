// The polygon tessellator over GLU: winding rules, crossing contours, skipped contours.
#include "TevkTessellator.h"
#include "TevkTestEnv.h"

#include <GL/gl.h>
#include <QtTest>

namespace {

using Contour = QSharedPointer<QVector<unsigned int>>;

// The contours of one run, each a list of indices.
QVector<Contour> contours(std::initializer_list<std::initializer_list<unsigned int>> lists)
{
    QVector<Contour> out;
    for (const auto& indices : lists)
        out.append(Contour::create(indices));
    return out;
}

// The triangles of every primitive as index triples (strips and fans unrolled).
QVector<std::array<unsigned int, 3>> triangles(const QVector<TessPrimitive>& primitives)
{
    // A window of three indices slides over each primitive, so n indices give n - 2 triangles for
    // a strip or fan. Separate triangles use every third window: with 6 indices, k = 0 and k = 3.
    // Odd strip windows swap their first two indices, which keeps the winding the same along the
    // strip. Other modes, line loops among them, add nothing.
    QVector<std::array<unsigned int, 3>> out;
    for (const TessPrimitive& p : primitives) {
        const QVector<unsigned int>& i = *p.indices;
        for (int k = 0; k + 2 < i.size(); ++k) {
            if (p.mode == GL_TRIANGLES && k % 3 == 0)
                out.append({i[k], i[k + 1], i[k + 2]});
            else if (p.mode == GL_TRIANGLE_STRIP)
                out.append(k % 2 ? std::array<unsigned int, 3>{i[k + 1], i[k], i[k + 2]}
                                 : std::array<unsigned int, 3>{i[k], i[k + 1], i[k + 2]});
            else if (p.mode == GL_TRIANGLE_FAN)
                out.append({i[0], i[k + 1], i[k + 2]});
        }
    }
    return out;
}

// Sums half the length of each cross product, so the direction of a triangle doesn't matter and
// areas never cancel. Ground covered twice counts twice, which lets a comparison with the expected
// area expose overlaps as well as gaps.
double area(const QVector<QVector3D>& v, const QVector<std::array<unsigned int, 3>>& tris)
{
    double sum = 0;
    for (const auto& t : tris)
        sum += QVector3D::crossProduct(v[int(t[1])] - v[int(t[0])], v[int(t[2])] - v[int(t[0])]).length() / 2.0;
    return sum;
}

// Outer square 0..4 (vertices 0-3), inner square 1..3 (vertices 4-7).
QSharedPointer<QVector<QVector3D>> squares()
{
    // Each call builds a new vector, because a run may append vertices to the one it is given.
    // Both squares run the same way round in index order; a test reverses the inner one by listing
    // it as 4, 7, 6, 5.
    auto v = QSharedPointer<QVector<QVector3D>>::create();
    *v << QVector3D(0, 0, 0) << QVector3D(4, 0, 0) << QVector3D(4, 4, 0) << QVector3D(0, 4, 0);
    *v << QVector3D(1, 1, 0) << QVector3D(3, 1, 0) << QVector3D(3, 3, 0) << QVector3D(1, 3, 0);
    return v;
}

} // namespace

class TestTessellator : public QObject
{
    Q_OBJECT
private slots:
    void convexContourKeepsItsVertices();
    void squareWithHole_data();
    void squareWithHole();
    void crossingContoursAppendTheCrossing();
    void shortContoursAreSkipped();
    void boundaryOnlyGivesLoops();
    void runsStartAfresh();
};

void TestTessellator::convexContourKeepsItsVertices()
{
    auto v = squares();
    TevkTessellator tess;
    tess.retessellatePolygons(v, contours({{0, 1, 2, 3}}));
    // A single convex outline crosses nothing, so no vertex is appended; the four unused inner
    // ones still count towards the 8.
    QCOMPARE(v->size(), 8);
    const auto tris = triangles(tess.primitives);
    QCOMPARE(tris.size(), 2);
    QCOMPARE(area(*v, tris), 16.0);
    // Two triangles with an area of 16 must also draw on all four corners, and on none of the
    // inner square's.
    QSet<unsigned int> used;
    for (const auto& t : tris)
        used << t[0] << t[1] << t[2];
    QCOMPARE(used, (QSet<unsigned int>{0, 1, 2, 3}));
}

void TestTessellator::squareWithHole_data()
{
    QTest::addColumn<unsigned int>("rule");
    QTest::addColumn<bool>("innerSameWay");
    QTest::addColumn<double>("filled");
    // Inside the inner square the windings add up: 1 - 1 = 0 when it runs the opposite way, 1 + 1
    // = 2 when it runs the same way. Two is non-zero but even, so only the rules' answers to the
    // second case differ. A hole leaves 16 - 4 = 12.
    QTest::newRow("non-zero, inner opposite: a hole") << 100131u << false << 12.0;
    QTest::newRow("non-zero, inner same way: filled") << 100131u << true << 16.0;
    QTest::newRow("odd, inner opposite: a hole") << 100130u << false << 12.0;
    QTest::newRow("odd, inner same way: a hole") << 100130u << true << 12.0;
}

void TestTessellator::squareWithHole()
{
    QFETCH(unsigned int, rule);
    QFETCH(bool, innerSameWay);
    QFETCH(double, filled);
    auto v = squares();
    TevkTessellator tess;
    QCOMPARE(tess.windingRule, 100131u); // non-zero unless asked otherwise
    tess.windingRule = rule;
    tess.retessellatePolygons(v, innerSameWay ? contours({{0, 1, 2, 3}, {4, 5, 6, 7}})
                                              : contours({{0, 1, 2, 3}, {4, 7, 6, 5}}));
    QCOMPARE(v->size(), 8);
    const auto tris = triangles(tess.primitives);
    QVERIFY(!tris.isEmpty());
    QCOMPARE(area(*v, tris), filled);
    // Nested outlines don't cross, so every index must refer to one of the eight vertices passed
    // in.
    for (const TessPrimitive& p : tess.primitives) {
        QVERIFY(p.mode == GL_TRIANGLES || p.mode == GL_TRIANGLE_STRIP || p.mode == GL_TRIANGLE_FAN);
        for (unsigned int i : *p.indices)
            QVERIFY(i < 8u);
    }
}

void TestTessellator::crossingContoursAppendTheCrossing()
{
    // Two overlapping squares: their outlines cross twice.
    auto v = QSharedPointer<QVector<QVector3D>>::create();
    *v << QVector3D(0, 0, 0) << QVector3D(2, 0, 0) << QVector3D(2, 2, 0) << QVector3D(0, 2, 0);
    *v << QVector3D(1, 1, 0) << QVector3D(3, 1, 0) << QVector3D(3, 3, 0) << QVector3D(1, 3, 0);
    // Taken before the run, since the tessellator appends to the vector that v points to.
    const QVector<QVector3D> before = *v;
    TevkTessellator tess;
    tess.retessellatePolygons(v, contours({{0, 1, 2, 3}, {4, 5, 6, 7}}));
    QCOMPARE(v->size(), 10);
    QCOMPARE(v->mid(0, 8), before); // the caller's vertices stay where they were
    // The two new vertices may come in either order, so each expected point is looked up in the
    // pair.
    const QVector<QVector3D> crossings{v->at(8), v->at(9)};
    QVERIFY(crossings[0] != crossings[1]);
    QVERIFY(crossings.contains(QVector3D(2, 1, 0)));
    QVERIFY(crossings.contains(QVector3D(1, 2, 0)));
    // The union (non-zero): 4 + 4 - 1.
    const auto tris = triangles(tess.primitives);
    // Counting the shared unit square twice would give 8.
    QCOMPARE(area(*v, tris), 7.0);
    // The union's outline turns at both crossings, so some triangle has to use an appended vertex,
    // index 8 or 9.
    bool usesCrossing = false;
    for (const auto& t : tris)
        usesCrossing = usesCrossing || t[0] >= 8 || t[1] >= 8 || t[2] >= 8;
    QVERIFY(usesCrossing);
}

void TestTessellator::shortContoursAreSkipped()
{
    auto v = squares();
    TevkTessellator tess;
    // One or two indices enclose no area, so the run succeeds with no primitives at all.
    tess.retessellatePolygons(v, contours({{0, 1}, {2}}));
    QVERIFY(tess.primitives.isEmpty());
    // Next to a real contour they change nothing.
    tess.retessellatePolygons(v, contours({{4, 5}, {0, 1, 2, 3}, {6}}));
    QCOMPARE(area(*v, triangles(tess.primitives)), 16.0);
    QCOMPARE(v->size(), 8);
}

void TestTessellator::boundaryOnlyGivesLoops()
{
    auto v = squares();
    TevkTessellator tess;
    tess.boundaryOnly = true;
    tess.retessellatePolygons(v, contours({{0, 1, 2, 3}, {4, 7, 6, 5}}));
    // One loop for the outer outline and one for the hole, each with the four corners of its
    // square.
    QCOMPARE(tess.primitives.size(), 2);
    for (const TessPrimitive& p : tess.primitives) {
        QCOMPARE(p.mode, unsigned(GL_LINE_LOOP));
        QCOMPARE(p.indices->size(), 4);
    }
}

void TestTessellator::runsStartAfresh()
{
    auto v = squares();
    TevkTessellator tess;
    tess.retessellatePolygons(v, contours({{0, 1, 2, 3}}));
    tess.retessellatePolygons(v, contours({{4, 5, 6, 7}}));
    const auto tris = triangles(tess.primitives);
    // The inner square alone is 2 x 2. Primitives left over from the first run would raise the
    // area to 20 and bring in indices below 4.
    QCOMPARE(area(*v, tris), 4.0);
    for (const auto& t : tris)
        QVERIFY(t[0] >= 4 && t[1] >= 4 && t[2] >= 4);
}

TEVK_TEST_MAIN(TestTessellator)
#include "tst_tessellator.moc"
