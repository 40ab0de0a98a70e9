#include "TevkOBJTriangulation.h"
#include "TevkTestEnv.h"
#include "helper_mesh.h"

#include <QtTest>

#include <atomic>
#include <cmath>

using Face = TevkOBJTriangulation::Face;
using Triangles = QVector<unsigned int>;
Q_DECLARE_METATYPE(Face)

namespace {
QVector<QVector3D> points2d(const QVector<QPointF>& pts, float z = 0.0f)
{
    QVector<QVector3D> v;
    for (const QPointF& p : pts)
        v << QVector3D(float(p.x()), float(p.y()), z);
    return v;
}

Face iota(int n)
{
    Face f;
    for (int i = 0; i < n; ++i)
        f.push_back(unsigned(i));
    return f;
}

Triangles run(const std::vector<Face>& faces, const QVector<QVector3D>& vertices)
{
    Triangles out;
    TevkReadControl control;
    if (!TevkOBJTriangulation::trianglateMesh(faces, vertices, &out, control))
        qFatal("unexpected cancel");
    return out;
}

QVector3D triangleNormal(const QVector<QVector3D>& v, const Triangles& t, int i)
{
    return QVector3D::crossProduct(v[int(t[3 * i + 1])] - v[int(t[3 * i])], v[int(t[3 * i + 2])] - v[int(t[3 * i])]);
}

// The height of the cut surface above (x, y): the z of the first triangle whose outline, seen
// from above, holds the point. NaN when none does.
float heightAt(const QVector<QVector3D>& v, const Triangles& t, float x, float y)
{
    for (int i = 0; i + 2 < t.size(); i += 3) {
        const QVector3D a = v[int(t[i])], b = v[int(t[i + 1])], c = v[int(t[i + 2])];
        const float d = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
        const float u = ((b.x() - x) * (c.y() - y) - (c.x() - x) * (b.y() - y)) / d;
        const float w = ((c.x() - x) * (a.y() - y) - (a.x() - x) * (c.y() - y)) / d;
        if (u >= -1e-6f && w >= -1e-6f && u + w <= 1.0f + 1e-6f)
            return u * a.z() + w * b.z() + (1.0f - u - w) * c.z();
    }
    return std::nanf("");
}

// Twice the signed area of a polygon projected along the normal n.
float polygonArea2(const QVector<QVector3D>& v, const Face& f, const QVector3D& n)
{
    QVector3D sum;
    for (size_t i = 0; i < f.size(); ++i)
        sum += QVector3D::crossProduct(v[int(f[i])], v[int(f[(i + 1) % f.size()])]);
    return QVector3D::dotProduct(sum, n.normalized());
}
} // namespace

class TestObjTriangulation : public QObject
{
    Q_OBJECT
private slots:
    void knownSplits_data();
    void knownSplits();
    void nonFlatFaceSurface_data();
    void nonFlatFaceSurface();
    void keepsWindingAndArea_data();
    void keepsWindingAndArea();
    void largeFacesKeepEveryTriangle_data();
    void largeFacesKeepEveryTriangle();
    void selfCrossingFacesLoseNoCorner();
    void repeatedCornerDoesNotBlockEars();
    void shortFacesGiveNothing();
    void cancelLeavesOutputUntouched();
};

void TestObjTriangulation::knownSplits_data()
{
    QTest::addColumn<QVector<QVector3D>>("vertices");
    QTest::addColumn<Face>("face");
    QTest::addColumn<Triangles>("expected");

    QTest::newRow("triangle passes") << points2d({{0, 0}, {1, 0}, {0, 1}}) << iota(3) << Triangles{0, 1, 2};
    QTest::newRow("convex quad at corner 0")
        << points2d({{0, 0}, {2, 0}, {2, 1}, {0, 1}}) << iota(4) << Triangles{0, 1, 2, 0, 2, 3};
    // Corner 2 is pushed inside: the only diagonal inside the quad leaves from it.
    QTest::newRow("concave quad at corner 2")
        << points2d({{0, 0}, {4, 0}, {1, 1}, {0, 4}}) << iota(4) << Triangles{2, 3, 0, 2, 0, 1};
    // A convex polygon is cut as the ear walk from corner 0 cuts it: ears 0, 1, ... against the
    // last corner, then the three corners left.
    QTest::newRow("convex pentagon") << points2d({{0, 0}, {2, 0}, {3, 1.5}, {1, 3}, {-1, 1.5}}) << iota(5)
                                     << Triangles{4, 0, 1, 4, 1, 2, 2, 3, 4};
    QTest::newRow("convex pentagon written clockwise")
        << points2d({{0, 0}, {-1, 1.5}, {1, 3}, {3, 1.5}, {2, 0}}) << iota(5) << Triangles{4, 0, 1, 4, 1, 2, 2, 3, 4};
    QTest::newRow("convex hexagon") << points2d({{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}, {-1, 1}}) << iota(6)
                                    << Triangles{5, 0, 1, 5, 1, 2, 5, 2, 3, 3, 4, 5};
    // Corners out of one plane: the projection is convex, and the cut is the same.
    QTest::newRow("non-flat pentagon") << QVector<QVector3D>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 3, 0.5f}, {0, 2, 1}}
                                       << iota(5) << Triangles{4, 0, 1, 4, 1, 2, 2, 3, 4};
    QTest::newRow("pentagon standing in the yz plane")
        << QVector<QVector3D>{{1, 0, 0}, {1, 2, 0}, {1, 3, 1.5f}, {1, 1, 3}, {1, -1, 1.5f}} << iota(5)
        << Triangles{4, 0, 1, 4, 1, 2, 2, 3, 4};
    // No corner is convex, so no ear is ever found: corners are cut all the same, and every one
    // of them is in a triangle.
    QTest::newRow("collinear polygon") << points2d({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}) << iota(5)
                                       << Triangles{4, 0, 1, 4, 1, 2, 4, 2, 3};
    QTest::newRow("corners name other vertices") << points2d({{9, 9}, {0, 0}, {2, 0}, {3, 1.5}, {1, 3}, {-1, 1.5}})
                                                 << Face{1, 2, 3, 4, 5} << Triangles{5, 1, 2, 5, 2, 3, 3, 4, 5};
    QTest::newRow("corners in another order") << points2d({{0, 0}, {2, 0}, {3, 1.5}, {1, 3}, {-1, 1.5}})
                                              << Face{2, 3, 4, 0, 1} << Triangles{1, 2, 3, 1, 3, 4, 4, 0, 1};
    // Concave: the corner pushed in (3) lies inside the would-be ears at corners 0 and 1.
    QTest::newRow("arrow") << points2d({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}) << iota(5)
                           << Triangles{1, 2, 3, 3, 4, 0, 0, 1, 3};
}

void TestObjTriangulation::knownSplits()
{
    QFETCH(QVector<QVector3D>, vertices);
    QFETCH(Face, face);
    QFETCH(Triangles, expected);
    MeshTest::LogCapture log;
    QCOMPARE(run({face}, vertices), expected);
    // One line for a polygon that could not be cut cleanly, none for the others.
    const bool clean = QByteArray(QTest::currentDataTag()) != "collinear polygon";
    QCOMPARE(log.lines(QtInfoMsg).size(), clean ? 0 : 1);
}

void TestObjTriangulation::nonFlatFaceSurface_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<float>("height");
    // Corner 4 is lifted to 1 and corner 3 to 0.5; the other corners lie at 0. The diagonals
    // 4-1 and 4-2 make the surface; a fan from corner 0 would give 0, 0.125 and 0.375 here.
    QTest::newRow("in (4, 1, 2)") << QPointF(1.5, 1.0) << 0.25f;
    QTest::newRow("in (4, 0, 1)") << QPointF(0.5, 1.0) << 0.5f;
    QTest::newRow("in (2, 3, 4)") << QPointF(1.0, 2.5) << 0.5f;
}

void TestObjTriangulation::nonFlatFaceSurface()
{
    QFETCH(QPointF, at);
    QFETCH(float, height);
    const QVector<QVector3D> v = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 3, 0.5f}, {0, 2, 1}};
    const float z = heightAt(v, run({iota(5)}, v), float(at.x()), float(at.y()));
    QVERIFY2(std::fabs(z - height) < 1e-5f, qPrintable(QString::number(double(z))));
}

void TestObjTriangulation::keepsWindingAndArea_data()
{
    QTest::addColumn<QVector<QPointF>>("outline");
    QTest::addColumn<int>("plane"); // 0: xy, 1: yz, 2: zx
    QTest::addColumn<bool>("reversed");

    const QVector<QPointF> ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const QVector<QPointF> star = {{0, 3},    {1, 1},   {3, 1},       {1.5, -0.5}, {2, -3},
                                   {0, -1.5}, {-2, -3}, {-1.5, -0.5}, {-3, 1},     {-1, 1}};
    const QVector<QPointF> comb = {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                                   {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    for (int plane = 0; plane < 3; ++plane) {
        for (bool reversed : {false, true}) {
            const QByteArray tag = QByteArray::number(plane) + (reversed ? " reversed" : "");
            QTest::newRow(("L " + tag).constData()) << ell << plane << reversed;
            QTest::newRow(("star " + tag).constData()) << star << plane << reversed;
            QTest::newRow(("comb " + tag).constData()) << comb << plane << reversed;
        }
    }
}

void TestObjTriangulation::keepsWindingAndArea()
{
    QFETCH(QVector<QPointF>, outline);
    QFETCH(int, plane);
    QFETCH(bool, reversed);

    QVector<QVector3D> vertices;
    for (const QPointF& p : outline) {
        const float a = float(p.x()), b = float(p.y());
        vertices << (plane == 0 ? QVector3D(a, b, 0.5f) : plane == 1 ? QVector3D(0.5f, a, b) : QVector3D(b, 0.5f, a));
    }
    Face face = iota(outline.size());
    if (reversed)
        std::reverse(face.begin(), face.end());
    const QVector3D axis = plane == 0 ? QVector3D(0, 0, 1) : plane == 1 ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0);
    const float polygon = polygonArea2(vertices, face, axis);

    const Triangles t = run({face}, vertices);
    QCOMPARE(t.size(), 3 * (int(face.size()) - 2));
    float covered = 0.0f;
    for (int i = 0; i < t.size() / 3; ++i) {
        const float signedArea = QVector3D::dotProduct(triangleNormal(vertices, t, i), axis);
        // Every triangle turns the way its polygon does, so no triangle folds over another.
        QVERIFY2(signedArea * polygon > 0.0f, qPrintable(QString("triangle %1").arg(i)));
        covered += signedArea;
    }
    QVERIFY(qAbs(covered - polygon) < 1e-4f);
}

void TestObjTriangulation::largeFacesKeepEveryTriangle_data()
{
    QTest::addColumn<int>("corners");
    QTest::addColumn<double>("inner"); // radius of the odd corners; 1: a circle
    QTest::newRow("circle of 100 000 corners") << 100000 << 1.0;
    QTest::newRow("star of 20 000 corners") << 20000 << 0.6;
    QTest::newRow("shallow star of 20 000 corners") << 20000 << 0.999;
}

void TestObjTriangulation::largeFacesKeepEveryTriangle()
{
    // Corners this close are where rounding makes neighbours look collinear or turned back:
    // the cut must still use every corner and fold no triangle over another.
    QFETCH(int, corners);
    QFETCH(double, inner);
    QVector<QVector3D> v;
    v.reserve(corners);
    for (int i = 0; i < corners; ++i) {
        const double a = 2.0 * M_PI * i / corners;
        const double r = 100.0 * (i % 2 ? inner : 1.0);
        v << QVector3D(float(r * std::cos(a)), float(r * std::sin(a)), 3.0f);
    }
    const Face face = iota(corners);
    MeshTest::LogCapture log;
    const Triangles t = run({face}, v);
    QCOMPARE(t.size(), 3 * (corners - 2));
    QVector<int> uses(corners);
    double covered = 0.0;
    int folded = 0;
    const double polygon = double(polygonArea2(v, face, QVector3D(0, 0, 1)));
    for (int i = 0; i < t.size() / 3; ++i) {
        const float z = triangleNormal(v, t, i).z();
        // A sliver whose corners are collinear but for the rounding to floats may come out
        // either way; a fold is a triangle of real area turned over.
        folded += z < -1e-7 * polygon ? 1 : 0;
        covered += double(z);
        for (int k = 0; k < 3; ++k)
            ++uses[int(t[3 * i + k])];
    }
    QCOMPARE(folded, 0);
    QVERIFY(!uses.contains(0));
    QVERIFY2(std::fabs(covered - polygon) < 1e-3 * polygon, qPrintable(QString("%1 %2").arg(covered).arg(polygon)));
    // No line per corner or per ear: at most the one summary line.
    QVERIFY(log.lines(QtDebugMsg).size() + log.lines(QtInfoMsg).size() <= 1);
}

void TestObjTriangulation::selfCrossingFacesLoseNoCorner()
{
    // A bow tie, a figure that doubles back over itself and outlines without a convex corner have
    // no clean cut; every corner still ends in a triangle.
    const QVector<QVector3D> v = points2d(
        {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {1, 3}, {5, 0}, {5, 5}, {-2, 5}, {3, -1}, {7, 7}, {8, 8}, {9, 9}, {10, 10}});
    const std::vector<Face> faces = {Face{0, 1, 2, 3, 4}, Face{5, 6, 7, 8, 5, 6}, Face{9, 10, 11, 12, 11},
                                     Face{12, 11, 10, 9, 10}};
    MeshTest::LogCapture log;
    const Triangles t = run(faces, v);
    QCOMPARE(t.size(), 3 * (3 + 4 + 3 + 3));
    for (const Face& face : faces) {
        for (unsigned int corner : face)
            QVERIFY(t.contains(corner));
    }
    // At most one line for the whole load, never one per face or corner.
    QVERIFY(log.lines(QtInfoMsg).size() <= 1);
    QCOMPARE(log.lines(QtDebugMsg).size(), 0);
}

void TestObjTriangulation::repeatedCornerDoesNotBlockEars()
{
    // A square whose corner 1 sits twice in the outline (corners 1 and 2 share a position).
    const QVector<QVector3D> v = points2d({{0, 0}, {2, 0}, {2, 0}, {2, 2}, {1, 3}, {0, 2}});
    const Face face = iota(6);
    const Triangles t = run({face}, v);
    QCOMPARE(t.size(), 12);
    float covered = 0.0f;
    for (int i = 0; i < 4; ++i)
        covered += triangleNormal(v, t, i).z();
    QCOMPARE(covered, polygonArea2(v, face, QVector3D(0, 0, 1)));
}

void TestObjTriangulation::shortFacesGiveNothing()
{
    const QVector<QVector3D> v = points2d({{0, 0}, {1, 0}, {0, 1}});
    QCOMPARE(run({Face{}, Face{0}, Face{0, 1}, Face{0, 1, 2}}, v), (Triangles{0, 1, 2}));
}

void TestObjTriangulation::cancelLeavesOutputUntouched()
{
    const QVector<QVector3D> v = points2d({{0, 0}, {1, 0}, {0, 1}});
    std::atomic_bool cancel{true};
    TevkReadControl control;
    control.cancelFlag = &cancel;
    Triangles out{7, 7, 7};
    QVERIFY(!TevkOBJTriangulation::trianglateMesh({Face{0, 1, 2}}, v, &out, control));
    QCOMPARE(out, (Triangles{7, 7, 7}));
}

TEVK_TEST_MAIN(TestObjTriangulation)
#include "tst_obj_triangulation.moc"
