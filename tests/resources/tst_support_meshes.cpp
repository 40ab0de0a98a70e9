// The support builders scale and place these six meshes as they are, so a wrong triangle
// count, an open seam or a flipped face ends up in every support and in every sliced layer.
#include "TevkTestEnv.h"

#include <QFile>
#include <QHash>
#include <QVector3D>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Fields follow the order of an STL record, the facet normal first and then the three corners, so
// readStl can fill them by position.
struct Triangle
{
    QVector3D normal, a, b, c;
};

// Reads a binary STL; an empty list with an error text when the file is not one.
QVector<Triangle> readStl(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return {};
    }
    const QByteArray data = f.readAll();
    // An 80-byte header and a 4-byte triangle count come first; below 84 bytes even the count
    // could not be read.
    if (data.size() < 84) {
        *error = "shorter than an STL header";
        return {};
    }
    const quint32 count = qFromLittleEndian<quint32>(data.constData() + 80);
    // Each record takes 50 bytes: twelve floats and a 2-byte attribute. 44 triangles therefore
    // need 84 + 2200 = 2284 bytes. The product is formed in 64 bits, so a huge count cannot wrap
    // around and match by accident.
    if (qint64(data.size()) != 84 + 50 * qint64(count)) {
        *error = QString("size %1 does not match %2 triangles").arg(data.size()).arg(count);
        return {};
    }
    // Converts the byte order on an integer first and then copies the bits, because a float cannot
    // be read straight from unaligned little-endian data.
    auto vec = [&](int offset) {
        float v[3];
        for (int i = 0; i < 3; ++i) {
            const quint32 u = qFromLittleEndian<quint32>(data.constData() + offset + 4 * i);
            memcpy(&v[i], &u, 4);
        }
        return QVector3D(v[0], v[1], v[2]);
    };
    QVector<Triangle> out;
    for (quint32 t = 0; t < count; ++t) {
        // Within a record the normal is at 0 and the corners at 12, 24 and 36; the attribute bytes
        // at 48 are skipped.
        const int o = 84 + 50 * int(t);
        out.append({vec(o), vec(o + 12), vec(o + 24), vec(o + 36)});
    }
    return out;
}

// Turns a read error into a warning and an empty mesh. The tests then fail on their own checks:
// the triangle count, the bounds or the spread of radii. A valid file with no triangles ends here
// too, with an empty error text.
QVector<Triangle> load(const QString& name)
{
    QString error;
    const QVector<Triangle> mesh = readStl(":/Resources/" + name, &error);
    if (mesh.isEmpty())
        qWarning("%s", qPrintable(error));
    return mesh;
}

// Lists three points per triangle without merging shared corners, so a vertex counts once for each
// triangle that uses it.
QVector<QVector3D> vertices(const QVector<Triangle>& mesh)
{
    QVector<QVector3D> out;
    for (const Triangle& t : mesh)
        out << t.a << t.b << t.c;
    return out;
}

// Starts inverted so that the first point replaces both ends. With no points it stays inverted,
// and the checks on the extents fail.
struct Bounds
{
    QVector3D min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

Bounds bounds(const QVector<QVector3D>& pts)
{
    Bounds b;
    for (const QVector3D& p : pts)
        for (int i = 0; i < 3; ++i) {
            b.min[i] = std::min(b.min[i], p[i]);
            b.max[i] = std::max(b.max[i], p[i]);
        }
    return b;
}

bool near(float a, double b, double eps = 1e-4)
{
    return std::abs(double(a) - b) <= eps;
}

// Nine significant digits tell any two different floats apart, so corners share a key only when
// their coordinates are equal. A seam with even a tiny gap therefore counts as open.
QString key(const QVector3D& v)
{
    return QString("%1 %2 %3")
        .arg(double(v.x()), 0, 'g', 9)
        .arg(double(v.y()), 0, 'g', 9)
        .arg(double(v.z()), 0, 'g', 9);
}

} // namespace

// The first test checks topology and winding on all six files; each of the others pins the
// measurements of one file.
class TestSupportMeshes : public QObject
{
    Q_OBJECT
private slots:
    void closedAndOutwardFacing_data();
    void closedAndOutwardFacing();
    void bodyIsAPlusPrism();
    void octagonBodyFillsTheUnitCube();
    void footNarrowsFromTheWidePlusToTheBody();
    void octagonFootStandsOnSlightlyTiltedEnds();
    void jointIsACoarseBall();
    void hemispheroidStandsOnTheFloor();
};

// Resource paths are case-sensitive, so .STL and .stl must stay as spelled.
void TestSupportMeshes::closedAndOutwardFacing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("triangles");
    QTest::newRow("body") << "SUPPORT_Body.STL" << 44;
    QTest::newRow("body octagon") << "SUPPORT_Body_Octagon.STL" << 28;
    QTest::newRow("foot") << "SUPPORT_Foot.STL" << 44;
    QTest::newRow("foot octagon") << "SUPPORT_Foot_Octagon.STL" << 28;
    QTest::newRow("joint") << "SUPPORT_Joint.stl" << 104;
    QTest::newRow("hemispheroid") << "SUPPORT_EDIT_HEMISPHEROID.stl" << 122;
}

void TestSupportMeshes::closedAndOutwardFacing()
{
    QFETCH(QString, name);
    QFETCH(int, triangles);
    const QVector<Triangle> mesh = load(name);
    QCOMPARE(mesh.size(), triangles);

    // Closed and consistently wound: every directed edge appears once and its reverse once.
    QHash<QString, int> directed;
    // Signed volume, summed from the tetrahedra that each triangle forms with the origin. In a
    // closed mesh the parts outside the body cancel, and the sum is positive when the corners run
    // counter-clockwise seen from outside.
    double volume = 0;
    for (const Triangle& t : mesh) {
        const QVector3D v[3] = {t.a, t.b, t.c};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(key(v[i]) != key(v[(i + 1) % 3]), "degenerate triangle");
            ++directed[key(v[i]) + " > " + key(v[(i + 1) % 3])];
        }
        volume += QVector3D::dotProduct(t.a, QVector3D::crossProduct(t.b, t.c)) / 6.0;
        // The stored facet normal agrees with the winding.
        const QVector3D n = QVector3D::normal(t.a, t.b, t.c);
        // With unit normals this allows about 2.5 degrees between the stored normal and the
        // computed one.
        QVERIFY(QVector3D::dotProduct(n, t.normal) > 0.999f);
    }
    // Neighbouring triangles run along their common edge in opposite directions. A count of 2
    // means a flipped neighbour or an extra face; a missing reverse means a hole.
    for (auto it = directed.constBegin(); it != directed.constEnd(); ++it) {
        QCOMPARE(it.value(), 1);
        const QStringList ends = it.key().split(" > ");
        QVERIFY2(directed.value(ends.at(1) + " > " + ends.at(0)) == 1, qPrintable("open edge " + it.key()));
    }
    // 44 triangles give 132 directed edges, which is 66 shared ones.
    QCOMPARE(directed.size(), 3 * triangles);
    QVERIFY2(volume > 0, "faces point inwards");
}

void TestSupportMeshes::bodyIsAPlusPrism()
{
    const QVector<QVector3D> pts = vertices(load("SUPPORT_Body.STL"));
    const Bounds b = bounds(pts);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(near(b.min[i], -0.5));
        QVERIFY(near(b.max[i], 0.5));
    }
    int corners = 0;
    for (const QVector3D& p : pts) {
        QVERIFY(near(std::abs(p.z()), 0.5));
        // Every point lies on one of the two bars of half-width 1/6.
        QVERIFY(std::min(std::abs(p.x()), std::abs(p.y())) <= 1.0 / 6 + 1e-5);
        if (near(std::abs(p.x()), 1.0 / 6) && near(std::abs(p.y()), 1.0 / 6))
            ++corners;
    }
    QVERIFY(corners > 0); // the inner corners of the plus are there
}

void TestSupportMeshes::octagonBodyFillsTheUnitCube()
{
    const QVector<QVector3D> pts = vertices(load("SUPPORT_Body_Octagon.STL"));
    const Bounds b = bounds(pts);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(near(b.min[i], 0));
        QVERIFY(near(b.max[i], 1));
    }
    // This is the cut that makes the octagon regular: each side keeps 1 - 2 * 0.2929 = 0.4142, the
    // length of the diagonal edges too. A cut vertex (0.2929, 0) is 0.2071 + 0.5 = 0.7071 from the
    // centre in the sum below, a square corner 1.0.
    const double cut = 1.0 - std::sqrt(0.5); // 0.2929
    bool lowCut = false, highCut = false;
    for (const QVector3D& p : pts) {
        QVERIFY(near(p.z(), 0) || near(p.z(), 1));
        // Corners are cut: no point reaches a corner of the square.
        QVERIFY(std::abs(p.x() - 0.5) + std::abs(p.y() - 0.5) <= 1.0 - cut + 1e-4);
        if (near(p.y(), 0)) {
            lowCut |= near(p.x(), cut);
            highCut |= near(p.x(), 1 - cut);
        }
    }
    QVERIFY(lowCut && highCut);
}

void TestSupportMeshes::footNarrowsFromTheWidePlusToTheBody()
{
    const QVector<QVector3D> pts = vertices(load("SUPPORT_Foot.STL"));
    const Bounds b = bounds(pts);
    QVERIFY(near(b.min.x(), -1.5) && near(b.max.x(), 1.5));
    QVERIFY(near(b.min.y(), -1.5) && near(b.max.y(), 1.5));
    QVERIFY(near(b.min.z(), -0.5) && near(b.max.z(), 0.5));
    for (const QVector3D& p : pts) {
        const bool bottom = near(p.z(), -0.5);
        QVERIFY(bottom || near(p.z(), 0.5));
        // The bottom plus is three times the size of the top one, which has the body's measures:
        // arms to 0.5, half-width 1/6.
        const double halfLength = bottom ? 1.5 : 0.5, halfWidth = bottom ? 0.5 : 1.0 / 6;
        QVERIFY(std::max(std::abs(p.x()), std::abs(p.y())) <= halfLength + 1e-5);
        QVERIFY(std::min(std::abs(p.x()), std::abs(p.y())) <= halfWidth + 1e-5);
    }
}

void TestSupportMeshes::octagonFootStandsOnSlightlyTiltedEnds()
{
    const QVector<QVector3D> pts = vertices(load("SUPPORT_Foot_Octagon.STL"));
    const Bounds b = bounds(pts);
    QVERIFY(near(b.min.x(), 0) && near(b.max.x(), 2));
    QVERIFY(near(b.min.y(), 0) && near(b.max.y(), 2));
    QVector<QVector3D> bottom, top;
    // The rings lie near z = 0 and z = 1, so 0.5 separates them safely from each other.
    for (const QVector3D& p : pts)
        (p.z() < 0.5f ? bottom : top) << p;
    const Bounds bb = bounds(bottom), tb = bounds(top);
    // Neither ring is flat: the bottom rises by 0.017 and the top by 0.009, hence the tighter
    // tolerance.
    QVERIFY(near(bb.min.z(), 0.007, 1e-5) && near(bb.max.z(), 0.024, 1e-5));
    QVERIFY(near(tb.min.z(), 0.998, 1e-5) && near(tb.max.z(), 1.007, 1e-5));
    QVERIFY(near(tb.min.x(), 0.5) && near(tb.max.x(), 1.5) && near(tb.min.y(), 0.5) && near(tb.max.y(), 1.5));
    // Both octagons are centred on the axis x = y = 1.
    for (const QVector<QVector3D>* ring : {&bottom, &top}) {
        QVector3D sum;
        for (const QVector3D& p : *ring)
            sum += p;
        // The mean runs over triangle corners, so another triangulation of the same octagon could
        // shift it.
        sum /= float(ring->size());
        QVERIFY(near(sum.x(), 1) && near(sum.y(), 1));
    }
}

void TestSupportMeshes::jointIsACoarseBall()
{
    const QVector<QVector3D> pts = vertices(load("SUPPORT_Joint.stl"));
    double lo = 1e9, hi = 0;
    QVector3D sum;
    for (const QVector3D& p : pts) {
        lo = std::min(lo, double(p.length()));
        hi = std::max(hi, double(p.length()));
        sum += p;
    }
    // Every vertex 1.05 to 1.10 from the centre, as the support parts expect of the ball.
    QVERIFY2(lo >= 1.05 - 1e-4 && hi <= 1.10 + 1e-4, qPrintable(QString("%1 .. %2").arg(lo).arg(hi)));
    QVERIFY(hi - lo > 0.01); // coarse, not a smooth sphere
    QVERIFY((sum / float(pts.size())).length() < 0.01f);
}

// A half ball of radius 0.255 with its flat side on z = 0. The radius check covers the floor's
// vertices as well, so they all lie on the rim and none at the centre.
void TestSupportMeshes::hemispheroidStandsOnTheFloor()
{
    const QVector<QVector3D> pts = vertices(load("SUPPORT_EDIT_HEMISPHEROID.stl"));
    const Bounds b = bounds(pts);
    QVERIFY(near(b.min.z(), 0));
    QVERIFY(near(b.max.z(), 0.255, 1e-3));
    QVERIFY(near(b.min.x(), -b.max.x(), 1e-3) && near(b.min.y(), -b.max.y(), 1e-3));
    for (const QVector3D& p : pts) {
        QVERIFY(p.z() >= -1e-6f);
        QVERIFY(near(p.length(), 0.255, 1e-3));
    }
}

TEVK_TEST_MAIN(TestSupportMeshes)
#include "tst_support_meshes.moc"
