// The places that need support, found without drawing: the lowest points of a mesh and the
// points along shallow creases leaving them, their grouping into one representative each, the
// thinning of the whole list, and the grid that reduces face samples to one per cell.
#include "FacetTri.h"
#include "Grids.h"
#include "TevkCreateSupportStrategy.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"
#include "helper_supports.h"

#include <QtTest>
#include <cmath>

namespace {

// A closed mesh from triangles given in any winding: each is turned to face away from the
// centroid of all vertices (the shapes here are convex).
TestMesh closedMesh(const QVector<QVector3D>& vertices, const QVector<std::array<unsigned, 3>>& faces)
{
    QVector3D centre;
    for (const QVector3D& v : vertices)
        centre += v;
    centre /= float(vertices.size());
    TestMesh mesh{vertices, {}};
    for (const auto& f : faces) {
        const QVector3D a = vertices[int(f[0])], b = vertices[int(f[1])], c = vertices[int(f[2])];
        const bool outward = QVector3D::dotProduct(QVector3D::crossProduct(b - a, c - a), (a + b + c) / 3 - centre) > 0;
        mesh.second << f[0] << (outward ? f[1] : f[2]) << (outward ? f[2] : f[1]);
    }
    return mesh;
}

// A double pyramid whose lowest vertex P = (0, 0, 0) has one shallow edge, to Q = (10, 0, 1)
// (84 degrees from the vertical, 10 mm across), and two steep ones (44 degrees).
TestMesh creasedBipyramid()
{
    return closedMesh({{0, 0, 0}, {10, 0, 1}, {-3, 5, 6}, {-3, -5, 6}, {0, 0, 12}},
                      {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 1}});
}

QSharedPointer<TouchPoint> point(const QVector3D& at)
{
    auto p = QSharedPointer<TouchPoint>::create();
    p->touchPoint = at;
    p->normal = QVector3D(0, 0, -1);
    return p;
}

QVector<QVector3D> positions(const QVector<QSharedPointer<TouchPoint>>& points)
{
    QVector<QVector3D> out;
    for (const auto& p : points)
        out << p->touchPoint;
    return out;
}

bool near(const QVector3D& a, const QVector3D& b)
{
    return a.distanceToPoint(b) < 1e-4f;
}

} // namespace

class TestSupportSampling : public QObject
{
    Q_OBJECT
private slots:
    void init() { useDefaultSupportSettings(true, true); }
    void lowestPointAndCreases_data();
    void lowestPointAndCreases();
    void flatBottomGivesNoLowestPoint();
    void groupsAndRepresentatives_data();
    void groupsAndRepresentatives();
    void thinning();
    void gridCells();
    void tooManyTrianglesRefused();
};

void TestSupportSampling::lowestPointAndCreases_data()
{
    QTest::addColumn<float>("spacing");
    QTest::addColumn<QVector3D>("position");
    QTest::addColumn<int>("creasePoints");
    QTest::newRow("10 mm edge at 4.8 mm: two crease points") << 4.8f << QVector3D() << 2;
    QTest::newRow("moved with its instance") << 4.8f << QVector3D(20, -7, 3) << 2;
    QTest::newRow("edge not longer than the spacing") << 12.0f << QVector3D() << 0;
    QTest::newRow("one cell across: count 1") << 10.5f << QVector3D() << 0;
}

void TestSupportSampling::lowestPointAndCreases()
{
    QFETCH(float, spacing);
    QFETCH(QVector3D, position);
    QFETCH(int, creasePoints);
    TevkSupportParam::Instance()->setSupportPointSpace(spacing, false);
    const auto model = pickableInstance(creasedBipyramid(), position);
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(model.data());
    strategy.getWorldPoints();
    QCOMPARE(strategy.worldPointList().size(), 5);
    QCOMPARE(strategy.worldPointList().at(1), QVector3D(10, 0, 1) + position);
    strategy.generateLowestPoints();

    const auto& found = strategy.lowestPointList();
    QCOMPARE(found.size(), 1 + creasePoints);
    QCOMPARE(found[0]->touchPoint, position);
    QCOMPARE(found[0]->normal, QVector3D(0, 0, -1));
    const QVector3D q = QVector3D(10, 0, 1) + position;
    for (int i = 1; i <= creasePoints; ++i) {
        QVERIFY(near(found[i]->touchPoint, position + (q - position) * (float(i) / 3.0f)));
        // The sum of the two faces' unit normals: it points down and away from the edge's side.
        QVERIFY(found[i]->normal.z() < 0.0f);
        QVERIFY(found[i]->normal.length() > 0.0f && found[i]->normal.length() <= 2.0f);
    }
    // The creases lie 3.35 mm apart, beyond the grouping bound: each stays.
    strategy.filterLowestPoints();
    QVERIFY(strategy.lowestPointList().isEmpty());
    QCOMPARE(strategy.touchPointList().size(), 1 + creasePoints);
}

void TestSupportSampling::flatBottomGivesNoLowestPoint()
{
    // A box standing on its flat underside, which has a vertex in its middle: the walks that
    // reach the flat face end there, so that vertex is never reported.
    QVector<QVector3D> v{{0, 0, 5},   {10, 0, 5},   {10, 10, 5}, {0, 10, 5}, {0, 0, 15},
                         {10, 0, 15}, {10, 10, 15}, {0, 10, 15}, {5, 5, 5}};
    const auto model = pickableInstance(closedMesh(v, {{0, 1, 8},
                                                       {1, 2, 8},
                                                       {2, 3, 8},
                                                       {3, 0, 8},
                                                       {4, 5, 6},
                                                       {4, 6, 7},
                                                       {0, 1, 5},
                                                       {0, 5, 4},
                                                       {1, 2, 6},
                                                       {1, 6, 5},
                                                       {2, 3, 7},
                                                       {2, 7, 6},
                                                       {3, 0, 4},
                                                       {3, 4, 7}}));
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(model.data());
    strategy.getWorldPoints();
    strategy.generateLowestPoints();
    for (const auto& p : strategy.lowestPointList())
        QVERIFY(!near(p->touchPoint, {5, 5, 5}));
}

void TestSupportSampling::groupsAndRepresentatives_data()
{
    QTest::addColumn<QVector<QVector3D>>("points");
    QTest::addColumn<QVector<QVector3D>>("expected");
    // The seed is the middle element; with equal heights the candidate nearest the mean wins, the
    // first of equals (the seed).
    QTest::newRow("1.5 mm apart: one group")
        << QVector<QVector3D>{{0, 0, 5}, {1.5f, 0, 5}} << QVector<QVector3D>{{1.5f, 0, 5}};
    QTest::newRow("2 mm apart: two groups")
        << QVector<QVector3D>{{0, 0, 5}, {2, 0, 5}} << QVector<QVector3D>{{2, 0, 5}, {0, 0, 5}};
    QTest::newRow("three in a row at one height")
        << QVector<QVector3D>{{-1, 0, 5}, {0, 0.2f, 5}, {1, 0, 5}} << QVector<QVector3D>{{0, 0.2f, 5}};
    // One lowest, then a run rising less than 1 mm a step; the point 1.5 mm higher ends it.
    // The mean of the run picks (0.3, 0, 5.4); the mean of the whole group would pick the lowest.
    QTest::newRow("lowest with a shallow run")
        << QVector<QVector3D>{{0.6f, 0, 5.2f}, {0.3f, 0, 5.4f}, {0, 0, 5}, {-0.5f, 0, 6.45f}}
        << QVector<QVector3D>{{0.3f, 0, 5.4f}};
    QTest::newRow("two share the lowest height")
        << QVector<QVector3D>{{0, 0, 5}, {0.2f, 0, 6}, {0.8f, 0, 5}} << QVector<QVector3D>{{0.8f, 0, 5}};
}

void TestSupportSampling::groupsAndRepresentatives()
{
    QFETCH(QVector<QVector3D>, points);
    QFETCH(QVector<QVector3D>, expected);
    TevkCreateSupportStrategy strategy;
    for (const QVector3D& p : points)
        strategy.lowestPointList().append(point(p));
    strategy.filterLowestPoints();
    QCOMPARE(positions(strategy.touchPointList()), expected);
}

void TestSupportSampling::thinning()
{
    TevkCreateSupportStrategy strategy;
    auto& list = strategy.touchPointList();
    const auto first = point({0, 0, 10});
    // A repeat of the first, one closer than the spacing, one exactly at it, one beyond.
    list << first << first << point({4.79f, 0, 10}) << point({0, 4.8f, 10}) << point({9, 0, 10});
    strategy.filterAllPoint(list);
    QCOMPARE(positions(list), (QVector<QVector3D>{{0, 0, 10}, {0, 4.8f, 10}, {9, 0, 10}}));

    // The uncalled overload thins at the smaller of 2.1 touch radii and the spacing.
    TevkCreateSupportStrategy other;
    other.touchPointList() << point({0, 0, 0}) << point({0.62f, 0, 0}) << point({0.64f, 0, 0});
    other.filterAllPoint();
    QCOMPARE(positions(other.touchPointList()), (QVector<QVector3D>{{0, 0, 0}, {0.64f, 0, 0}}));
}

void TestSupportSampling::gridCells()
{
    // 20 mm at 4.8 mm cells: 4 x 4 cells; every sample lands in one, the far corner too.
    std::vector<QVector3D> samples;
    for (float x = 0; x <= 20.0f; x += 1.0f)
        for (float y = 0; y <= 20.0f; y += 1.0f)
            samples.push_back({x, y, 10});
    Grids grid(4.8f, {20, 20, 0}, {0, 0, 0}, samples);
    const auto cells = grid.getClusterPoints();
    QCOMPARE(int(cells.size()), 16);
    size_t total = 0;
    for (const auto& cell : cells) {
        QVERIFY(!cell.empty());
        total += cell.size();
    }
    QCOMPARE(total, samples.size());
    QCOMPARE(cells.back().back(), samples.size() - 1);

    // Narrower than half a cell: still one cell, holding every sample, centred on their mean.
    Grids narrow(4.8f, {1, 0.5f, 0}, {0, 0, 0}, {{0, 0, 10}, {1, 0.5f, 10}});
    const auto one = narrow.getClusterPoints();
    QCOMPARE(int(one.size()), 1);
    QCOMPARE(int(one[0].size()), 2);
    QCOMPARE(narrow.centers()[0], QVector3D(0.5f, 0.25f, 10));

    // No samples: no cells.
    Grids none(4.8f, {}, {}, {});
    QVERIFY(none.getClusterPoints().empty());
}

void TestSupportSampling::tooManyTrianglesRefused()
{
    // One triangle more than the picking colours can tell apart (the face records are all that
    // is read before the refusal, so the mesh needs no more).
    auto mesh = QSharedPointer<TevkModelData>::create();
    mesh->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(QVector<QVector3D>{{0, 0, 5}, {1, 0, 5}}));
    mesh->setFaceArray(QSharedPointer<std::vector<FacetTri>>::create(size_t(16777215)));
    TevkModelInstance model;
    model.addChild(mesh);
    TevkCreateSupportStrategy strategy;
    strategy.setCurrentModel(&model);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("16777215 triangles, more than 16777214"));
    strategy.getWorldPoints();
    QVERIFY(strategy.refused());
    QVERIFY(strategy.worldPointList().isEmpty());
    strategy.generateLowestPoints();
    strategy.filterLowestPoints();
    strategy.generateFacePoints();
    strategy.generateSupportTreeDatas();
    QVERIFY(strategy.treeData().isEmpty());

    // At the limit the model is sampled.
    mesh->setFaceArray(QSharedPointer<std::vector<FacetTri>>::create(size_t(16777214)));
    TevkCreateSupportStrategy fits;
    fits.setCurrentModel(&model);
    fits.getWorldPoints();
    QVERIFY(!fits.refused());
    QCOMPARE(fits.worldPointList().size(), 2);
}

TEVK_TEST_MAIN(TestSupportSampling)
#include "tst_support_sampling.moc"
