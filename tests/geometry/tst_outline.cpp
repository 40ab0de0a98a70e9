// Outlines of a mesh at a height: one closed outline through a box, none outside it, the plane
// along a horizontal edge, merged crossing points.
#include "TevkHalfEdgeBuilder.h"
#include "TevkProcess.h"
#include "TevkTestEnv.h"

#include <QtTest>
#include <cmath>

namespace {

struct Mesh
{
    std::vector<tagPoint3D> points;
    std::vector<HalfEdge> halfEdges;
};

Mesh build(const std::vector<std::array<float, 3>>& corners, const std::vector<unsigned int>& indices)
{
    Mesh m;
    for (const auto& c : corners) {
        tagPoint3D p;
        p.x = c[0];
        p.y = c[1];
        p.z = c[2];
        m.points.push_back(p);
    }
    bool closed = false;
    TevkHalfEdgeBuilder::build(indices.data(), int(indices.size()), unsigned(m.points.size()), m.halfEdges, nullptr,
                               closed);
    return m;
}

// A 2 x 2 x 2 box from the origin, faces wound outward.
Mesh box()
{
    return build(
        {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}},
        {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7});
}

float gap(const tagPoint3D& a, const tagPoint3D& b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

bool anyMarked(const Mesh& m)
{
    for (const HalfEdge& h : m.halfEdges)
        if (h.mark)
            return true;
    return false;
}

} // namespace

class TestOutline : public QObject
{
    Q_OBJECT
private slots:
    void crossZMirrorsY();
    void boxCutThroughItsMiddle();
    void planeOutsideTheMesh_data();
    void planeOutsideTheMesh();
    void planeAlongAHorizontalEdge();
    void crossingsAtOneVertexMerge();
};

void TestOutline::crossZMirrorsY()
{
    tagPoint3D a, b, out;
    a.x = 0, a.y = 2, a.z = 0;
    b.x = 4, b.y = 6, b.z = 4;
    QVERIFY(TevkProcess::CrossZ(a, b, 1.0f, out));
    QCOMPARE(out.x, 1.0f);
    QCOMPARE(out.y, -3.0f);
    QCOMPARE(out.z, 1.0f);
}

void TestOutline::boxCutThroughItsMiddle()
{
    Mesh m = box();
    TevkProcess process(nullptr);
    QVERIFY(process.GetOutLine(m.halfEdges, m.points, 1.0f));
    QCOMPARE(process.getOutlines().size(), 1);
    const QVector<tagPoint3D>& outline = process.getOutlines().first();
    // Four vertical edges and four side diagonals are crossed; the walk closes on the start's twin.
    QCOMPARE(outline.size(), 9);
    QVERIFY(gap(outline.first(), outline.last()) < 1e-5f);
    for (const tagPoint3D& p : outline) {
        QCOMPARE(p.z, 1.0f);
        QVERIFY2(p.y <= 0.0f && p.y >= -2.0f, qPrintable(QString::number(p.y))); // mirrored
        QVERIFY(p.x >= 0.0f && p.x <= 2.0f);
    }
    for (int i = 1; i + 1 < outline.size(); ++i)
        QVERIFY(gap(outline[i - 1], outline[i]) >= 1e-5f);
    QVERIFY(!anyMarked(m));

    // A second height appends.
    QVERIFY(process.GetOutLine(m.halfEdges, m.points, 0.5f));
    QCOMPARE(process.getOutlines().size(), 2);
}

void TestOutline::planeOutsideTheMesh_data()
{
    QTest::addColumn<float>("h");
    QTest::newRow("below") << -1.0f;
    QTest::newRow("above") << 5.0f;
}

void TestOutline::planeOutsideTheMesh()
{
    QFETCH(float, h);
    Mesh m = box();
    TevkProcess process(nullptr);
    QVERIFY(process.GetOutLine(m.halfEdges, m.points, h));
    QVERIFY(process.getOutlines().isEmpty());
    QVERIFY(!anyMarked(m));
}

void TestOutline::planeAlongAHorizontalEdge()
{
    Mesh m = box();
    TevkProcess process(nullptr);
    QVERIFY(process.GetOutLine(m.halfEdges, m.points, 1.0f));
    QCOMPARE(process.getOutlines().size(), 1);

    // A slanted triangle whose lower edge lies in the plane.
    Mesh slanted = build({{0, 0, 1}, {1, 0, 1}, {0, 1, 2}}, {0, 1, 2});
    QVERIFY(!process.GetOutLine(slanted.halfEdges, slanted.points, 1.0f));
    QVERIFY(process.getOutlines().isEmpty());
    QVERIFY(!anyMarked(slanted));

    // A horizontal triangle in the plane is not an edge of a slanted one.
    Mesh flat = build({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 1, 2});
    QVERIFY(process.GetOutLine(flat.halfEdges, flat.points, 1.0f));
}

void TestOutline::crossingsAtOneVertexMerge()
{
    // A bipyramid whose ring vertex D lies exactly on the plane: the edges A-D, E-D and U-D all
    // cross at D, and the walk meets those crossings one after the other.
    Mesh m = build({{0, 0, 0}, {2, 0, 0}, {1, 2, 1}, {1, 0.5f, 2}, {1, 0.5f, -1}},
                   {3, 0, 1, 3, 1, 2, 3, 2, 0, 4, 1, 0, 4, 2, 1, 4, 0, 2});
    TevkProcess process(nullptr);
    QVERIFY(process.GetOutLine(m.halfEdges, m.points, 1.0f));
    QVERIFY(!process.getOutlines().isEmpty());
    const QVector<tagPoint3D>& outline = process.getOutlines().first();
    int atD = 0;
    for (int i = 0; i < outline.size(); ++i) {
        if (std::hypot(outline[i].x - 1.0f, outline[i].y + 2.0f) < 1e-5f)
            ++atD;
        if (i > 0)
            QVERIFY2(gap(outline[i - 1], outline[i]) >= 1e-5f, qPrintable(QString("point %1").arg(i)));
    }
    QCOMPARE(atD, 1);
}

TEVK_TEST_MAIN(TestOutline)
#include "tst_outline.moc"
