// The raft: the skeleton of segments between the foot points (Delaunay triangles or a pruned
// spanning tree), the outline grown from it with Clipper and the slab built on the outline.
#include "DelaunayTriangulator.h"
#include "Kruskal.h"
#include "RaftSkeleton.h"
#include "TevkSupportBaseBuilder.h"
#include "TevkSupportData.h"
#include "TevkTestEnv.h"

#include <QMatrix4x4>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// Pairs the flat outline with the slab made from the same points. The outline keeps the
// coordinates of the input points, while the mesh is moved so that its box is centred on the
// origin, so tests compare sizes between the two and not positions.
struct Built
{
    RaftOutline outline;
    QSharedPointer<TevkSupportData> mesh;
};

// Runs two separate builders with identical settings, one for the outline alone and one for the
// mesh. Neither result can then depend on state that the other call left in a builder.
Built buildRaft(const QVector<QVector3D>& points, TevkSupportParam::BaseStyle style, float thickness = 1.0f,
                float radius = 1.0f)
{
    Built built;
    {
        TevkSupportBaseBuilder builder;
        builder.setPoints(points);
        builder.setRadius(radius);
        builder.setThickness(thickness);
        builder.setBaseType(style);
        built.outline = builder.buildSubface(style);
    }
    TevkSupportBaseBuilder builder;
    builder.setPoints(points);
    builder.setRadius(radius);
    builder.setThickness(thickness);
    builder.setBaseType(style);
    builder.setSupportData(QSharedPointer<TevkSupportData>::create());
    built.mesh = builder.FormSupportData(TevkSupportParam::Plus);
    return built;
}

// Largest and smallest distance of the outline's outer contour from a point.
QPair<float, float> reach(const QVector<QVector3D>& polygon, const QVector2D& from)
{
    // An empty polygon gives {0, largest float}. Only vertices are measured, so the middle of a
    // straight edge may lie nearer to the point than the smallest value returned.
    float most = 0.0f, least = std::numeric_limits<float>::max();
    for (const QVector3D& p : polygon) {
        const float d = (QVector2D(p.x(), p.y()) - from).length();
        most = std::max(most, d);
        least = std::min(least, d);
    }
    return {most, least};
}

// Shoelace sum, ignoring z. The sign tells the winding: the square (0,0), (1,0), (1,1), (0,1) sums
// to 2 and gives +1, and the same square walked clockwise gives -1. Holes are recognised by their
// negative area.
double polygonArea(const QVector<QVector3D>& polygon)
{
    double area = 0.0;
    for (int i = 0; i < polygon.size(); ++i) {
        const QVector3D& a = polygon[i];
        // The modulo joins the last vertex back to the first, since a contour need not repeat its
        // starting point.
        const QVector3D& b = polygon[(i + 1) % polygon.size()];
        area += double(a.x()) * b.y() - double(b.x()) * a.y();
    }
    return area / 2.0;
}

// Counter-clockwise triangle with one corner at the origin. With inradius r the side is 2√3·r and
// the height 3r, so r = 6 gives a side of about 20.78 and a height of 18.
QVector<QVector3D> equilateral(float inradius)
{
    const float side = 2.0f * std::sqrt(3.0f) * inradius;
    const float height = side * std::sqrt(3.0f) / 2.0f;
    return {{0, 0, 0}, {side, 0, 0}, {side / 2.0f, height, 0}};
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like another plus "_data" supplies its
// rows. As the Q_OBJECT class lives in a .cpp, its moc output has to be included at the end.
class TestSupportRaft : public QObject
{
    Q_OBJECT
private slots:
    void noPointsNoMesh();
    void onePointDisc();
    void twoPointsStrip();
    void collinearPointsActAsTwo();
    void pointStyleIsEmpty();
    void triangleSkeleton();
    void quadrilateralSkeleton();
    void isolatedPoint();
    void linearSplitsAtLongEdge();
    void styles_data();
    void styles();
    void smallHolesDropped_data();
    void smallHolesDropped();
    void collinearTriangleHasNoCircle();
    void spanningTreeOverManyPoints();
    void kruskalTiesAndSize();
};

void TestSupportRaft::noPointsNoMesh()
{
    const Built built = buildRaft({}, TevkSupportParam::Full);
    QVERIFY(built.outline.isEmpty());
    // An empty result is a mesh object without a vertex array, not a null mesh pointer, so callers
    // may dereference the mesh and must check the array.
    QVERIFY(!built.mesh->getVertexArray());
}

void TestSupportRaft::onePointDisc()
{
    const Built built = buildRaft({{10, 20, 0}}, TevkSupportParam::Linear, 0.7f);
    QCOMPARE(built.outline.size(), 1);
    QCOMPARE(built.outline[0].size(), 1);
    const auto r = reach(built.outline[0][0], QVector2D(10, 20));
    // Each vertex has to lie between 2.05 and 2.12 from the foot point. This checks the centre as
    // well as the radius: a disc shifted by 0.1 would spread the distances by about 0.2.
    QVERIFY2(r.first < 2.12f && r.second > 2.05f, qPrintable(QString("%1 %2").arg(r.first).arg(r.second)));
    const TevkBoundingBoxf box = built.mesh->computeBoundingBox(QMatrix4x4());
    // A thickness of 0.7 differs from the helper's default of 1.0, so a builder that ignored the
    // setting would fail here.
    QVERIFY(qAbs(box.zMax - box.zMin - 0.7f) < 1e-5f);
    QVERIFY(qAbs(box.center().z()) < 1e-5f); // centred on its box
}

void TestSupportRaft::twoPointsStrip()
{
    // A diagonal line: the strip must still be 4.4 mm wide across it.
    const QVector2D a(0, 0), b(7.0710678f, 7.0710678f);
    const Built built = buildRaft({{a.x(), a.y(), 0}, {b.x(), b.y(), 0}}, TevkSupportParam::Linear);
    QCOMPARE(built.outline.size(), 1);
    const QVector2D along = (b - a).normalized();
    const QVector2D across(-along.y(), along.x());
    float width = 0.0f, beyond = 0.0f;
    for (const QVector3D& p : built.outline[0][0]) {
        const QVector2D q = QVector2D(p.x(), p.y()) - a;
        // Projecting on the normal of the line gives the sideways offset. The larger side is kept
        // and doubled below, so a strip lying off its line fails as well: 2.2 on one side stands
        // for 4.4.
        width = std::max(width, std::abs(QVector2D::dotProduct(q, across)));
        // The two points are 10 apart, as 7.0710678² · 2 = 100, so subtracting 10 leaves how far
        // the strip runs past the second point.
        beyond = std::max(beyond, QVector2D::dotProduct(q, along) - 10.0f);
    }
    QVERIFY2(std::abs(2 * width - 4.4f) < 0.05f, qPrintable(QString::number(2 * width)));
    QVERIFY2(std::abs(beyond - 2.0f) < 0.05f, qPrintable(QString::number(beyond)));
}

void TestSupportRaft::collinearPointsActAsTwo()
{
    const Built five =
        buildRaft({{0, 0, 0}, {2.5f, 0, 0}, {5, 0, 0}, {7.5f, 0, 0}, {10, 0, 0}}, TevkSupportParam::Linear);
    const Built two = buildRaft({{0, 0, 0}, {10, 0, 0}}, TevkSupportParam::Linear);
    // Whole outlines are compared, not just their sizes, so the three inner points may not leave
    // extra vertices behind.
    QCOMPARE(five.outline, two.outline);
}

void TestSupportRaft::pointStyleIsEmpty()
{
    // These three points would form a triangle in the other styles, so the empty mesh comes from
    // the style and not from a lack of points.
    const Built built = buildRaft({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, TevkSupportParam::Point);
    QVERIFY(!built.mesh->getVertexArray());
}

void TestSupportRaft::triangleSkeleton()
{
    const QVector<QVector3D> points{{0, 0, 0}, {10, 0, 0}, {0, 5, 0}};
    const RaftSkeleton triangular = RaftSkeleton::build(points, TevkSupportParam::Triangular);
    QCOMPARE(int(triangular.segments.size()), 3);
    QVERIFY(triangular.isolated.isEmpty());
    const RaftSkeleton linear = RaftSkeleton::build(points, TevkSupportParam::Linear);
    // The spanning tree drops the longest edge, the hypotenuse.
    QCOMPARE(int(linear.segments.size()), 2);
    // The legs are 10 and 5 and the hypotenuse is √125, about 11.18. The limit of 10.01 lets the
    // longer leg through with some rounding and catches the hypotenuse.
    for (const auto& s : linear.segments)
        QVERIFY(s.first.dist(s.second) < 10.01f);
}

void TestSupportRaft::quadrilateralSkeleton()
{
    const QVector<QVector3D> points{{0, 0, 0}, {10, 0, 0}, {11, 8, 0}, {-1, 7, 0}};
    const RaftSkeleton skeleton = RaftSkeleton::build(points, TevkSupportParam::Full);
    // The convex four-sided figure splits into two triangles with six edges in all. The shared
    // diagonal must be listed once, which leaves four sides and one diagonal.
    QCOMPARE(int(skeleton.segments.size()), 5);
}

void TestSupportRaft::isolatedPoint()
{
    // A foot that stands 1 mm up is not a corner at plate height: it is listed apart and gets a
    // disc, here merged with the strips that reach it.
    const QVector<QVector3D> points{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {30, 30, 1}};
    const RaftSkeleton skeleton = RaftSkeleton::build(points, TevkSupportParam::Triangular);
    QCOMPARE(skeleton.isolated.size(), 1);
    QCOMPARE(skeleton.isolated[0], QVector3D(30, 30, 1));
    const Built built = buildRaft(points, TevkSupportParam::Triangular);
    QCOMPARE(built.outline.size(), 1);
    const auto r = reach(built.outline[0][0], QVector2D(30, 30));
    // Only the smallest distance matters: some outline vertex must lie close round the raised
    // foot. The largest one reaches across to the other feet and says nothing here.
    QVERIFY(r.second < 2.2f);
}

void TestSupportRaft::linearSplitsAtLongEdge()
{
    // Two clusters of short edges joined by one long edge between inner vertices.
    QVector<QVector3D> points;
    for (int i = 0; i < 4; ++i) {
        // Each cluster is a zigzag of eight feet whose neighbours are about 1.8 apart, √(1 +
        // 1.5²). The clusters span x from 0 to 7 and from 40 to 47, so any link between them is
        // about 33 long.
        points << QVector3D(i * 2.0f, 0, 0) << QVector3D(i * 2.0f + 1.0f, 1.5f, 0);
        points << QVector3D(40 + i * 2.0f, 0.3f, 0) << QVector3D(41 + i * 2.0f, 1.8f, 0);
    }
    const Built built = buildRaft(points, TevkSupportParam::Linear, 1.0f, 0.3f);
    QCOMPARE(built.outline.size(), 2);
}

void TestSupportRaft::styles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("polygonsInPart");
    QTest::newRow("linear") << int(TevkSupportParam::Linear) << 1;
    // The count includes the outer contour and its holes. Strips along all three edges leave the
    // middle open, hence two; the spanning tree encloses nothing and the full style fills the
    // middle.
    QTest::newRow("triangular") << int(TevkSupportParam::Triangular) << 2;
    QTest::newRow("full") << int(TevkSupportParam::Full) << 1;
}

void TestSupportRaft::styles()
{
    QFETCH(int, style);
    QFETCH(int, polygonsInPart);
    const float thickness = 1.2f;
    const Built built = buildRaft(equilateral(6.0f), TevkSupportParam::BaseStyle(style), thickness);
    QCOMPARE(built.outline.size(), 1);
    QCOMPARE(built.outline[0].size(), polygonsInPart);
    TevkSupportData& mesh = *built.mesh;
    // Has to pass before the arrays below are dereferenced; a failing QVERIFY returns from the
    // test.
    QVERIFY(mesh.hasMesh());
    const TevkBoundingBoxf box = mesh.computeBoundingBox(QMatrix4x4());
    QVERIFY(qAbs(box.zMax - box.zMin - thickness) < 1e-4f);
    QVERIFY((box.center()).length() < 1e-3f);
    const int vertexCount = mesh.getVertexArray()->size();
    for (unsigned int index : *mesh.getIndexArray())
        QVERIFY(int(index) < vertexCount);
    // The outline's box, moved as the mesh was centred.
    float minX = 1e9f, maxX = -1e9f;
    for (const QVector3D& p : built.outline[0][0]) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
    }
    const float outlineWidth = maxX - minX;
    if (style == TevkSupportParam::Linear) {
        QVERIFY(qAbs((box.xMax - box.xMin) - outlineWidth) < 1e-3f);
    } else {
        // The flared rim: the widest ring is at half the thickness, wider than the outline by t.
        QVERIFY(qAbs((box.xMax - box.xMin) - (outlineWidth + thickness)) < 1e-3f);
        // The rim is widest from half to three quarters of the thickness.
        float lowest = 1e9f, highest = -1e9f;
        // Picks the vertices on the rightmost side of the rim by their x. Their heights must run
        // from 0.6 to 0.9 above the underside for a thickness of 1.2.
        for (const QVector3D& v : *mesh.getVertexArray())
            if (qAbs(v.x() - box.xMax) < 1e-4f) {
                lowest = std::min(lowest, v.z());
                highest = std::max(highest, v.z());
            }
        QVERIFY(qAbs(lowest - box.zMin - 0.5f * thickness) < 1e-4f);
        QVERIFY(qAbs(highest - box.zMin - 0.75f * thickness) < 1e-4f);
    }
    // Closed: every half-edge of the slab has its twin.
    const std::vector<HalfEdge>& edges = *mesh.getHalfEdges();
    // A twin of 0xFFFFFFFF marks a half-edge with no neighbour, that is, a gap in the surface.
    int open = 0;
    for (const HalfEdge& e : edges)
        open += e.twin == 0xFFFFFFFFu ? 1 : 0;
    QCOMPARE(open, 0);
}

void TestSupportRaft::smallHolesDropped_data()
{
    QTest::addColumn<float>("inradius");
    QTest::addColumn<int>("polygons");
    // Strips 2 mm either side of each edge: the hole is a triangle of inradius (inradius - 2).
    QTest::newRow("hole of 0.005 mm2") << 2.03f << 1;
    // An equilateral triangle of inradius r has the area 3√3·r². An inradius of 0.03 gives about
    // 0.005 and 0.2 gives about 0.2, so the two rows lie on either side of the limit.
    QTest::newRow("hole of 0.2 mm2") << 2.2f << 2;
}

void TestSupportRaft::smallHolesDropped()
{
    QFETCH(float, inradius);
    QFETCH(int, polygons);
    const Built built = buildRaft(equilateral(inradius), TevkSupportParam::Triangular);
    QCOMPARE(built.outline.size(), 1);
    QCOMPARE(built.outline[0].size(), polygons);
    // The outer contour comes first and the hole second, wound the other way, so its area must be
    // negative.
    if (polygons == 2)
        QVERIFY(polygonArea(built.outline[0][1]) < -0.01);
}

void TestSupportRaft::collinearTriangleHasNoCircle()
{
    // Three points on one line have no finite circumcentre, and the test must answer false rather
    // than rely on a division by zero.
    DelaunayTriangle<Vector2<float>> line({0, 0}, {1, 1}, {2, 2});
    QVERIFY(!line.circumCircleContains({1, 0}));
    // Centre (1,1), radius √2: (2,2) is exactly that far away, while (2.1,2.1) is about 1.56 away
    // and outside.
    DelaunayTriangle<Vector2<float>> right({0, 0}, {2, 0}, {0, 2});
    QVERIFY(right.circumCircleContains({2, 2})); // on the circle counts as inside
    QVERIFY(!right.circumCircleContains({2.1f, 2.1f}));
}

void TestSupportRaft::spanningTreeOverManyPoints()
{
    // More points than a fixed union-find of 10010 entries could hold.
    QVector<QVector3D> points;
    const int side = 101;
    // The offsets repeat with periods 5 and 7 and break up the regular grid, in which the four
    // corners of each cell would share one circle.
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            points.append(QVector3D(i * 3.0f + 0.37f * float((i * 7 + j * 13) % 5),
                                    j * 3.0f + 0.29f * float((i * 11 + j * 3) % 7), 0));
    QVERIFY(points.size() > 10008);
    const RaftSkeleton skeleton = RaftSkeleton::build(points, TevkSupportParam::Linear);
    QVERIFY(!skeleton.none);
    // A tree over n points has at most n - 1 edges. Long edges may be dropped from it, so the test
    // sets bounds instead of an exact count.
    QVERIFY(int(skeleton.segments.size()) <= points.size() - 1);
    QVERIFY(int(skeleton.segments.size()) > points.size() / 2);
}

void TestSupportRaft::kruskalTiesAndSize()
{
    // The 12000 edges form one ring over 12000 vertices, so exactly one has to be left out
    // whatever the order.
    const int n = 12000;
    std::vector<Kruskal::Edge> graph;
    for (int i = 0; i + 1 < n; ++i)
        graph.push_back({1, {i, i + 1}});
    graph.push_back({1, {0, n - 1}}); // closes a cycle: rejected
    // Kruskal's method takes edges in ascending order. All weights are equal here, so the rule for
    // ties alone decides which edge heads the tree.
    std::sort(graph.begin(), graph.end());
    Kruskal kruskal;
    kruskal.setGpaph(graph);
    kruskal.setNumberOfVertex(n);
    kruskal.setNumberOfEdge(int(graph.size()));
    std::vector<std::pair<int, int>> tree;
    QCOMPARE(kruskal.execute(tree), qint64(n - 1));
    QCOMPARE(int(tree.size()), n - 1);
    // Equal weights: the smaller first vertex comes first.
    QCOMPARE(tree.front(), std::make_pair(0, 1));
}

TEVK_TEST_MAIN(TestSupportRaft)
#include "tst_support_raft.moc"
