// The convex hull builder: hull vertices only, points in a face's plane left out, flat input
// refused without reading outside the point list.
#include "TevkQuickHull.h"
#include "TevkTestEnv.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

bool containsPoint(const std::vector<QVector3D>& points, const QVector3D& p)
{
    // QVector3D is compared without a tolerance, so the hull has to hand back the input points
    // unchanged, not recomputed ones.
    return std::find(points.begin(), points.end(), p) != points.end();
}

std::vector<QVector3D> cubeCorners(float size)
{
    std::vector<QVector3D> corners;
    // The three low bits of v choose the corner: v = 5 is binary 101 and gives x = size, y = 0, z
    // = size.
    for (int v = 0; v < 8; ++v)
        corners.push_back(size * QVector3D(v & 1, (v >> 1) & 1, (v >> 2) & 1));
    return corners;
}

} // namespace

// Needed to use the vector as a column in the test tables, and it has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<QVector3D>)

class TestQuickHull : public QObject
{
    Q_OBJECT
private slots:
    void tetrahedron();
    void innerAndInPlanePointsExcluded();
    void randomCloudGivesAClosedOutwardHull();
    void noVolume_data();
    void noVolume();
};

void TestQuickHull::tetrahedron()
{
    const std::vector<QVector3D> points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The smallest solid there is: all four points are hull vertices, and the flag must not change
    // which points come back.
    for (bool flag : {false, true}) {
        TevkQuickHull hull;
        const std::vector<QVector3D> result = hull.getConvexHull(points, flag);
        QCOMPARE(result.size(), std::size_t(4));
        for (const QVector3D& p : points)
            QVERIFY(containsPoint(result, p));
    }
}

void TestQuickHull::innerAndInPlanePointsExcluded()
{
    std::vector<QVector3D> points = cubeCorners(2.0f);
    points.push_back({1, 1, 1});       // inside
    points.push_back({1, 1, 0});       // centre of the bottom face
    points.push_back({2, 1, 1});       // centre of a side face
    points.push_back({0.5f, 0, 1.5f}); // on the front face
    points.push_back({0.3f, 1.2f, 0.7f});
    TevkQuickHull hull;
    const std::vector<QVector3D> result = hull.buildMesh(points);
    // 13 points go in. Exactly 8 come out and all 8 distinct corners are among them, so none of
    // the five extra points can be in the result.
    QCOMPARE(result.size(), std::size_t(8));
    for (const QVector3D& corner : cubeCorners(2.0f))
        QVERIFY(containsPoint(result, corner));
}

void TestQuickHull::randomCloudGivesAClosedOutwardHull()
{
    // The fixed seed gives the same cloud on every run, so a failure can be repeated.
    QRandomGenerator random(17);
    std::vector<QVector3D> points;
    for (int i = 0; i < 2000; ++i)
        points.push_back(
            QVector3D(float(random.bounded(2.0) - 1), float(random.bounded(2.0) - 1), float(random.bounded(2.0) - 1)));
    TevkQuickHull hull;
    const std::vector<QVector3D> result = hull.buildMesh(points);
    QVERIFY(result.size() >= 4);
    const TevkMeshBuilder& mesh = hull.mesh();
    int faces = 0;
    for (const TevkMeshBuilder::Face& face : mesh.faces) {
        // Faces replaced while the hull grew stay in the list without a half-edge. They are no
        // part of the result and must be left out of the count and the checks.
        if (face.halfEdge == TevkMeshBuilder::kNone)
            continue;
        ++faces;
        // Every point lies on or behind every hull face, and the faces are closed up.
        for (const QVector3D& p : points)
            QVERIFY(QVector3D::dotProduct(face.normal, p) + face.offset <= 1e-4f);
        // Three steps along next must lead back to the first half-edge, which shows that the face
        // is a triangle. On the way, opposite has to point both ways and the neighbouring face has
        // to be a live one.
        std::uint32_t h = face.halfEdge;
        for (int k = 0; k < 3; ++k) {
            const TevkMeshBuilder::HalfEdge& e = mesh.halfEdges[h];
            QCOMPARE(mesh.halfEdges[e.opposite].opposite, h);
            QVERIFY(mesh.faces[mesh.halfEdges[e.opposite].face].halfEdge != TevkMeshBuilder::kNone);
            h = e.next;
        }
        QCOMPARE(h, face.halfEdge);
    }
    // A closed triangulated sphere: F = 2V - 4.
    QCOMPARE(faces, 2 * int(result.size()) - 4);
}

void TestQuickHull::noVolume_data()
{
    QTest::addColumn<std::vector<QVector3D>>("points");
    QTest::newRow("empty") << std::vector<QVector3D>{};
    QTest::newRow("one point") << std::vector<QVector3D>{{1, 2, 3}};
    QTest::newRow("three points") << std::vector<QVector3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    QTest::newRow("coincident") << std::vector<QVector3D>(6, QVector3D(1, 1, 1));
    QTest::newRow("collinear") << std::vector<QVector3D>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {-1, -1, -1}};
    std::vector<QVector3D> plane;
    // A 5 by 4 grid on z = 0.3x + 0.7y; i = 7 gives (2, 1, 1.3). Rounding in float leaves the
    // points slightly off one plane, so flatness has to be judged with a tolerance.
    for (int i = 0; i < 20; ++i)
        plane.push_back(QVector3D(float(i % 5), float(i / 5), 0.3f * float(i % 5) + 0.7f * float(i / 5)));
    QTest::newRow("coplanar") << plane;
}

void TestQuickHull::noVolume()
{
    QFETCH(std::vector<QVector3D>, points);
    TevkQuickHull hull;
    // Set before the call, and it fails the row if no such warning comes, so even the empty list
    // has to report.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("span no volume"));
    QVERIFY(hull.buildMesh(points).empty());
    QVERIFY(hull.mesh().faces.empty());
}

TEVK_TEST_MAIN(TestQuickHull)
#include "tst_quick_hull.moc"
