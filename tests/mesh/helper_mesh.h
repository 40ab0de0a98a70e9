#pragma once

#include "TevkLogCapture.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector3D>
#include <QVector>
#include <array>

struct TevkRawMesh;

// Shared by the mesh tests: STL bytes made in the test, and the program's log lines captured.
namespace MeshTest {

using Facet = std::array<QVector3D, 3>;

// A binary STL of the facets; header is padded or cut to 80 bytes.
QByteArray binaryStl(const QVector<Facet>& facets, const QByteArray& header = "test");
// A text STL of the facets with the given line end; upper-cases the keywords when asked.
QByteArray textStl(const QVector<Facet>& facets, const QByteArray& newline = "\n", bool upper = false);

// The twelve facets of the cube from (0, 0, 0) to (size, size, size), facing outward.
QVector<Facet> cube(float size = 10.0f);

QString fixture(const QString& name); // path of tests/fixtures/mesh/<name>

// A "path" column with one row per file of tests/fixtures/fuzz/<target>: inputs kept from fuzzing.
void addFuzzFixtureRows(const QString& target);
// What an ok read hands back: whole triangles whose corners name finite vertices. Fails the
// running test otherwise.
void verifyWholeMesh(const TevkRawMesh& mesh);
// Writes bytes to a file under dir and answers its path.
QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes);
// The zip archive with every entry's compressed size, in its local and its central header, set
// to size: the lie of a hostile archive about how much it holds.
QByteArray declareCompressedSize(QByteArray zip, quint32 size);

using LogCapture = TevkLogCapture;

} // namespace MeshTest
