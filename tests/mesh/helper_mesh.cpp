/*
 * Builds STL bytes, a cube and altered zip archives in memory, and offers the mesh tests fixture
 * paths, data rows and a check of a finished mesh. Facet lists from cube go through binaryStl or
 * textStl, and writeFile puts bytes on disk for readers that want a path. No state is kept between
 * calls.
 */
#include "helper_mesh.h"

#include "TevkRawMesh.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <cstring>

namespace MeshTest {

namespace {

void appendFloat(QByteArray& out, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[4];
    qToLittleEndian<quint32>(bits, bytes);
    out.append(bytes, 4);
}
} // namespace

QByteArray binaryStl(const QVector<Facet>& facets, const QByteArray& header)
{
    // Cut first, then padded, so the header is 80 bytes whatever comes in. With the 4-byte count
    // and 50 bytes a facet, the twelve facets of cube give 80 + 4 + 600 = 684 bytes.
    QByteArray out = header.left(80).leftJustified(80, ' ');
    char count[4];
    qToLittleEndian<quint32>(quint32(facets.size()), count);
    out.append(count, 4);
    for (const Facet& f : facets) {
        for (int i = 0; i < 3; ++i)
            appendFloat(out, 0.0f);
        for (const QVector3D& v : f) {
            appendFloat(out, v.x());
            appendFloat(out, v.y());
            appendFloat(out, v.z());
        }
        out.append(2, '\0');
    }
    return out;
}

QByteArray textStl(const QVector<Facet>& facets, const QByteArray& newline, bool upper)
{
    // Only keywords pass through here; the name "test" and the numbers keep their case. Nine
    // significant digits below are enough for a float to read back unchanged.
    auto kw = [upper](const char* word) { return upper ? QByteArray(word).toUpper() : QByteArray(word); };
    QByteArray out = kw("solid") + " test" + newline;
    for (const Facet& f : facets) {
        out += "  " + kw("facet") + " " + kw("normal") + " 0 0 1" + newline;
        out += "    " + kw("outer") + " " + kw("loop") + newline;
        for (const QVector3D& v : f)
            out += "      " + kw("vertex") + " " + QByteArray::number(double(v.x()), 'g', 9) + " " +
                   QByteArray::number(double(v.y()), 'g', 9) + " " + QByteArray::number(double(v.z()), 'g', 9) +
                   newline;
        out += "    " + kw("endloop") + newline;
        out += "  " + kw("endfacet") + newline;
    }
    out += kw("endsolid") + " test" + newline;
    return out;
}

QVector<Facet> cube(float s)
{
    // Corners 0 to 3 go round the bottom, 4 to 7 lie above them in the same order.
    const QVector3D c[8] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    // The corner order sets the facing: 0, 2, 1 on the bottom turns so that its normal points
    // down, out of the cube.
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    QVector<Facet> facets;
    for (const auto& t : f)
        facets.append(Facet{c[t[0]], c[t[1]], c[t[2]]});
    return facets;
}

QString fixture(const QString& name)
{
    return QStringLiteral(TEVK_FIXTURES_DIR) + "/mesh/" + name;
}

QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

void addFuzzFixtureRows(const QString& target)
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(TEVK_FIXTURES_DIR "/fuzz/") + target);
    for (const QString& name : dir.entryList(QDir::Files))
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

void verifyWholeMesh(const TevkRawMesh& mesh)
{
    QCOMPARE(mesh.indices.size() % 3, 0);
    // A failed check returns from this function only, so the caller goes on after it; call it last
    // in a test.
    for (unsigned int index : mesh.indices)
        QVERIFY(index < unsigned(mesh.vertices.size()));
    for (const QVector3D& v : mesh.vertices)
        QVERIFY(std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()));
}

QByteArray declareCompressedSize(QByteArray zip, quint32 size)
{
    // The central directory is found from its end record, the last "PK\5\6" of the archive.
    const int end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return zip;
    // Both read through zip on each call, so they stay right after zip.data() has detached the
    // bytes.
    auto u16 = [&zip](int at) { return int(qFromLittleEndian<quint16>(zip.constData() + at)); };
    auto u32 = [&zip](int at) { return qint64(qFromLittleEndian<quint32>(zip.constData() + at)); };
    const int entries = u16(end + 10);
    qint64 at = u32(end + 16);
    for (int i = 0; i < entries && at + 46 <= zip.size(); ++i) {
        const qint64 local = u32(int(at) + 42);
        qToLittleEndian<quint32>(size, zip.data() + at + 20);
        if (local + 30 <= zip.size())
            qToLittleEndian<quint32>(size, zip.data() + local + 18);
        // A central header is 46 fixed bytes plus name, extra field and comment, whose lengths it
        // holds itself.
        at += 46 + u16(int(at) + 28) + u16(int(at) + 30) + u16(int(at) + 32);
    }
    return zip;
}

} // namespace MeshTest
