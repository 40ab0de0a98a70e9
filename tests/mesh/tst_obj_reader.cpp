#include "BaseImporter.h"
#include "TevkModelData.h"
#include "TevkOBJImporter.h"
#include "TevkOBJImporterCore.h"
#include "TevkTestEnv.h"
#include "helper_mesh.h"

#include <QtTest>

#include <atomic>

using Indices = QVector<unsigned int>;
using Status = TevkReadControl::Status;

namespace {
Status read(const QByteArray& text, TevkRawMesh* mesh, const TevkReadControl& control = TevkReadControl())
{
    return TevkOBJImporterCore::readBuffer(text, control, mesh);
}

// Statements to triangles only, before the outward vote may reverse them.
Status load(const QByteArray& text, TevkRawMesh* mesh)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return TevkOBJImporterCore::loadOBJ(&buffer, "<buffer>", TevkReadControl(), &mesh->vertices, &mesh->indices);
}

// Index triples as a set of rotations-normalised triangles, so that orientation counts but the
// corner a triangle starts at does not.
QSet<QString> triangleSet(const Indices& indices)
{
    QSet<QString> set;
    for (int t = 0; t + 2 < indices.size(); t += 3) {
        unsigned int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        while (a > b || a > c) {
            const unsigned int first = a;
            a = b;
            b = c;
            c = first;
        }
        set.insert(QString("%1 %2 %3").arg(a).arg(b).arg(c));
    }
    return set;
}

Indices flipped(const Indices& indices)
{
    Indices out;
    for (int t = 0; t + 2 < indices.size(); t += 3)
        out << indices[t] << indices[t + 2] << indices[t + 1];
    return out;
}

// Signed volume of a closed triangle mesh: positive when its triangles face outward.
double signedVolume(const TevkRawMesh& mesh)
{
    double volume = 0.0;
    for (int t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const QVector3D a = mesh.vertices[int(mesh.indices[t])], b = mesh.vertices[int(mesh.indices[t + 1])],
                        c = mesh.vertices[int(mesh.indices[t + 2])];
        volume += double(QVector3D::dotProduct(a, QVector3D::crossProduct(b, c))) / 6.0;
    }
    return volume;
}

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(TEVK_FIXTURES_DIR "/obj/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}
} // namespace

class TestObjReader : public QObject
{
    Q_OBJECT
private slots:
    void statements_data();
    void statements();
    void brokenCornersFail_data();
    void brokenCornersFail();
    void shortVertexKeepsNumbering();
    void coordinateThatIsNoNumberFails_data();
    void coordinateThatIsNoNumberFails();
    void tinyNumbersReadAsZero();
    void longNumbersReadAsWritten();
    void lineEndsAcrossReadBlocks_data();
    void lineEndsAcrossReadBlocks();
    void lineEndsOfAFile_data();
    void lineEndsOfAFile();
    void insideOutCubeIsTurned_data();
    void insideOutCubeIsTurned();
    void outwardCubeIsKept();
    void unusedVerticesGiveNoFlip();
    void fixtureShapes();
    void cancelStopsTheRead();
    void importerFillsTheMeshRecord();
    void fuzzFixtures_data();
    void fuzzFixtures();
    void importerFailures();
    void importersAreRegistered();
};

void TestObjReader::statements_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("vertexCount");
    QTest::addColumn<Indices>("indices");

    const QByteArray three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const QByteArray five = three + "v 0 0 1\nv 1 0 1\n";
    QTest::newRow("negative after three") << three + "f -3 -2 -1\n" << 3 << Indices{0, 1, 2};
    QTest::newRow("negative after five") << five + "f -3 -2 -1\n" << 5 << Indices{2, 3, 4};
    QTest::newRow("index/texture/normal") << three + "f 1/4/7 2/5/8 3/6/9\n" << 3 << Indices{0, 1, 2};
    QTest::newRow("index//normal") << three + "f 1//1 2//1 3//1\n" << 3 << Indices{0, 1, 2};
    QTest::newRow("empty first part") << three + "f /3/1 1 2\n" << 3 << Indices{2, 0, 1};
    QTest::newRow("continued face") << five + "f 1 2 \\\n 5 4\n" << 5 << Indices{0, 1, 4, 0, 4, 3};
    QTest::newRow("continued vertex") << QByteArray("v 0 \\\n 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n") << 3
                                      << Indices{0, 1, 2};
    QTest::newRow("runs of spaces") << QByteArray("v   0  0 0\nv 1 0 0\nv 0 1 0\nf  1   2 3  \n") << 3
                                    << Indices{0, 1, 2};
    QTest::newRow("CRLF lines") << QByteArray("v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n") << 3 << Indices{0, 1, 2};
    QTest::newRow("CR lines") << QByteArray("v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r") << 3 << Indices{0, 1, 2};
    QTest::newRow("LF, CR LF and CR mixed")
        << QByteArray("v 0 0 0\nv 1 0 0\r\nv 0 1 0\rf 1 2 3") << 3 << Indices{0, 1, 2};
    QTest::newRow("continued face, CR lines")
        << QByteArray(five + "f 1 2 \\\n 5 4\n").replace('\n', '\r') << 5 << Indices{0, 1, 4, 0, 4, 3};
    QTest::newRow("no line end after the last") << three + "f 1 2 3" << 3 << Indices{0, 1, 2};
    QTest::newRow("a byte order mark") << "\xEF\xBB\xBF" + three + "f 1 2 3\n" << 3 << Indices{0, 1, 2};
    // Any white space separates words, as exporters that write tabs expect.
    QTest::newRow("tabs") << QByteArray("v\t0\t0 0\nv 1\t 0\t0\nv\t0 1 0\nf\t1\t2\t3\t\n") << 3 << Indices{0, 1, 2};
    QTest::newRow("tab separated vertex") << three + "v\t5\t5\t5\nf 1 2 3\n" << 4 << Indices{0, 1, 2};
    // The keywords are case-sensitive: this statement is ignored.
    QTest::newRow("capital V") << three + "V 5 5 5\nf 1 2 3\n" << 3 << Indices{0, 1, 2};
    QTest::newRow("other statements") << three + "vt 0 0\nvn 0 0 1\ng a\nusemtl m\ns off\nf 1 2 3\n"
                                      << 3 << Indices{0, 1, 2};
    QTest::newRow("face of two corners") << three + "f 1 2\nf 1 2 3\n" << 3 << Indices{0, 1, 2};
    // A continuation that never comes drops the statement.
    QTest::newRow("dangling continuation") << three + "f 1 2 3\nf 3 2 1 \\\n" << 3 << Indices{0, 1, 2};
    QTest::newRow("empty file") << QByteArray() << 0 << Indices{};
}

void TestObjReader::statements()
{
    QFETCH(QByteArray, text);
    QFETCH(int, vertexCount);
    QFETCH(Indices, indices);
    TevkRawMesh mesh;
    QCOMPARE(load(text, &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), vertexCount);
    QCOMPARE(mesh.indices, indices);
}

void TestObjReader::brokenCornersFail_data()
{
    QTest::addColumn<QByteArray>("text");
    const QByteArray three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    QTest::newRow("index 0") << three + "f 0 1 2\n";
    QTest::newRow("beyond the vertices") << three + "f 1 2 4\n";
    QTest::newRow("vertex defined later") << QByteArray("v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\n");
    QTest::newRow("negative beyond") << three + "f -1 -2 -4\n";
    QTest::newRow("not a number") << three + "f 1 2 x\n";
    QTest::newRow("only slashes") << three + "f 1 2 //\n";
    QTest::newRow("huge index") << three + "f 1 2 99999999999999999999\n";
    // The lowest 64-bit number cannot be negated; it is compared, never turned round.
    QTest::newRow("lowest 64-bit index") << three + "f 1 2 -9223372036854775808\n";
    QTest::newRow("below the 64-bit range") << three + "f 1 2 -9223372036854775809\n";
    QTest::newRow("no vertices at all") << QByteArray("f 1 2 3\n");
}

void TestObjReader::brokenCornersFail()
{
    QFETCH(QByteArray, text);
    TevkRawMesh mesh;
    mesh.vertices << QVector3D(9, 9, 9);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Loading Error: <buffer> face corner .* names no vertex"));
    QCOMPARE(read(text, &mesh), Status::Failed);
    QCOMPARE(mesh.vertices.size(), 1); // a failed read leaves the output alone
}

void TestObjReader::shortVertexKeepsNumbering()
{
    // A vertex statement with fewer than three numbers still takes its place in the numbering;
    // the missing coordinates read as 0.
    TevkRawMesh mesh;
    QCOMPARE(load("v 1\nv 2\nv 3 4\nv 5 6 7\nf 2 3 4\n", &mesh), Status::Ok);
    QCOMPARE(mesh.vertices,
             (QVector<QVector3D>{QVector3D(1, 0, 0), QVector3D(2, 0, 0), QVector3D(3, 4, 0), QVector3D(5, 6, 7)}));
    QCOMPARE(mesh.indices, (Indices{1, 2, 3}));
}

void TestObjReader::coordinateThatIsNoNumberFails_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // after the name
    const QByteArray three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    QTest::newRow("a word") << three + "v 2 x 0\nf 1 2 4\n"
                            << "line 4: the vertex coordinate \"x\" is not a number.";
    QTest::newRow("trailing letters") << "v 0 0 0abc\n" + three
                                      << "line 1: the vertex coordinate \"0abc\" is not a number.";
    QTest::newRow("comma as the decimal point") << three + "v 1,5 0 0\n"
                                                << "line 4: the vertex coordinate \"1,5\" is not a number.";
    QTest::newRow("CRLF lines") << QByteArray("v 0 0 0\r\nv 1 0 0\r\nv 0 1 y\r\nf 1 2 3\r\n")
                                << "line 3: the vertex coordinate \"y\" is not a number.";
    QTest::newRow("on a continued line") << three + "v 2 \\\n 2 z\n"
                                         << "line 5: the vertex coordinate \"z\" is not a number.";
    QTest::newRow("CR lines") << QByteArray("v 0 0 0\rv 1 0 0\rv 0 1 y\rf 1 2 3\r")
                              << "line 3: the vertex coordinate \"y\" is not a number.";
    QTest::newRow("LF, CR LF and CR mixed") << QByteArray("v 0 0 0\nv 1 0 0\r\nv 0 1 0\rv 2 q 0\n")
                                            << "line 4: the vertex coordinate \"q\" is not a number.";
    QTest::newRow("empty lines of each kind")
        << QByteArray("\n\r\n\r\r\nv q 0 0\n") << "line 5: the vertex coordinate \"q\" is not a number.";
    // Nor does a number that is not finite: its triangles would be left out, and the rest of the
    // model placed without them.
    const QByteArray faces = "v 0 0 1\nf 1 2 3\nf 1 2 4\nf 4 2 3\nf 1 3 5\n";
    const QString beyond = "is beyond the largest coordinate a model can have (3.4e+38).";
    QTest::newRow("nan") << three + "v 2 nan 0\n" + faces << "line 4: the vertex coordinate \"nan\" is not a number.";
    QTest::newRow("inf") << three + "v 2 inf 0\n" + faces << "line 4: the vertex coordinate \"inf\" is infinite.";
    QTest::newRow("-infinity, CR lines") << QByteArray(three + "v 2 -Infinity 0\n" + faces).replace("\n", "\r")
                                         << "line 4: the vertex coordinate \"-Infinity\" is infinite.";
    QTest::newRow("1e39") << three + "v 2 1e39 0\n" + faces << "line 4: the vertex coordinate \"1e39\" " + beyond;
    QTest::newRow("-1e39") << three + "v 2 -1e39 0\n" + faces << "line 4: the vertex coordinate \"-1e39\" " + beyond;
    QTest::newRow("1e400") << three + "v 1e400 0 0\n" + faces << "line 4: the vertex coordinate \"1e400\" " + beyond;
    QTest::newRow("400 digits") << three + "v 2 1" + QByteArray(400, '0') + " 0\n" + faces
                                << "line 4: the vertex coordinate \"1000000000000000000000000000000000000000...\" " +
                                       beyond;
    // A vertex no face uses is still a point of the file.
    QTest::newRow("unused") << three + "f 1 2 3\nv nan 0 0\n"
                            << "line 5: the vertex coordinate \"nan\" is not a number.";
}

// A coordinate written that does not parse, or is not a finite number, names no point: the file is
// refused, with the line.
void TestObjReader::coordinateThatIsNoNumberFails()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    MeshTest::LogCapture log;
    TevkRawMesh mesh;
    mesh.vertices << QVector3D(9, 9, 9);
    QCOMPARE(read(text, &mesh), Status::Failed);
    QCOMPARE(mesh.vertices.size(), 1);
    QCOMPARE(log.lines(QtCriticalMsg), QStringList{"Loading Error: <buffer> " + error});
}

void TestObjReader::tinyNumbersReadAsZero()
{
    TevkRawMesh mesh;
    QCOMPARE(load("v 1e-50 0 0\nv 1 -1e-400 0\nv 0 1 0\nf 1 2 3\n", &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 3);
    QCOMPARE(mesh.vertices.at(0), QVector3D(0, 0, 0));
    QCOMPARE(mesh.vertices.at(1), QVector3D(1, 0, 0));
}

void TestObjReader::longNumbersReadAsWritten()
{
    // Digits past what a double holds still count, with or without an exponent.
    const QByteArray zeros(400, '0');
    TevkRawMesh mesh;
    QCOMPARE(load("v 0." + zeros + "1 1" + zeros + "e-400 -2" + zeros + "e-401\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", &mesh),
             Status::Ok);
    QCOMPARE(mesh.vertices.size(), 3);
    QCOMPARE(mesh.vertices.at(0), QVector3D(0, 1, -0.2f));
}

void TestObjReader::lineEndsAcrossReadBlocks_data()
{
    QTest::addColumn<QByteArray>("breakAtBoundary"); // the line end the reader's block ends inside
    QTest::addColumn<QByteArray>("newline");         // of the lines after it
    QTest::newRow("CR LF, then CR lines") << QByteArray("\r\n") << QByteArray("\r");
    QTest::newRow("CR LF, then LF lines") << QByteArray("\r\n") << QByteArray("\n");
    QTest::newRow("CR, then CR lines") << QByteArray("\r\r") << QByteArray("\r");
}

void TestObjReader::lineEndsAcrossReadBlocks()
{
    // The text is decoded in blocks of 2^20 characters. The first block ends after the first
    // character of the line end given; lines after it are counted once each whatever their ends.
    QFETCH(QByteArray, breakAtBoundary);
    QFETCH(QByteArray, newline);
    const QByteArray three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    QByteArray text = three + "# " + QByteArray((1 << 20) - 1 - three.size() - 2, 'x') + breakAtBoundary;
    QCOMPARE(text.at((1 << 20) - 1), breakAtBoundary.at(0));
    text += QByteArray("f 1 2 3\nv 2 x 0\n").replace("\n", newline);
    // Three vertices, the comment on line 4, an empty line for each further line end at the
    // boundary, the face, then the vertex.
    const int line = 4 + (breakAtBoundary.count('\r') - 1) + 2;
    MeshTest::LogCapture log;
    TevkRawMesh mesh;
    QCOMPARE(read(text, &mesh), Status::Failed);
    QCOMPARE(
        log.lines(QtCriticalMsg),
        QStringList{
            QStringLiteral("Loading Error: <buffer> line %1: the vertex coordinate \"x\" is not a number.").arg(line)});
}

void TestObjReader::lineEndsOfAFile_data()
{
    QTest::addColumn<QByteArray>("newline");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("CR") << QByteArray("\r");
}

void TestObjReader::lineEndsOfAFile()
{
    // The file path of the importer, and a device some caller opened in text mode, read the same
    // mesh whichever way its lines end.
    QFETCH(QByteArray, newline);
    const QByteArray text = fixture("cube_inward.obj").replace("\n", newline);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = MeshTest::writeFile(dir.path(), "cube.obj", text);
    TevkOBJImporter importer;
    TevkModelData model;
    MeshTest::LogCapture log;
    importer.readFile(path, &model);
    QVERIFY(model.getVertexArray() && model.getIndexArray());
    QCOMPARE(model.getVertexArray()->size(), 8);
    QCOMPARE(model.getIndexArray()->size(), 36);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    TevkRawMesh mesh;
    QCOMPARE(TevkOBJImporterCore::read(&file, path, TevkReadControl(), &mesh), Status::Ok);
    QCOMPARE(mesh.vertices, *model.getVertexArray());
    QCOMPARE(mesh.indices, *model.getIndexArray());
    QVERIFY(file.isTextModeEnabled()); // handed back as it came
}

void TestObjReader::insideOutCubeIsTurned_data()
{
    QTest::addColumn<double>("size");
    QTest::newRow("millimetres") << 1.0;
    // Faces of a square millimetre in metres: their cross products are far below 1e-6.
    QTest::newRow("metres") << 0.001;
    QTest::newRow("large") << 1000.0;
}

void TestObjReader::insideOutCubeIsTurned()
{
    QFETCH(double, size);
    QByteArray text;
    for (const QByteArray& line : fixture("cube_inward.obj").split('\n')) {
        if (!line.startsWith("v ")) {
            text += line + '\n';
            continue;
        }
        const QList<QByteArray> words = line.split(' ');
        text += "v";
        for (int i = 1; i < words.size(); ++i)
            text += ' ' + QByteArray::number(words[i].toDouble() * size);
        text += '\n';
    }
    TevkRawMesh mesh;
    QCOMPARE(read(text, &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 8);
    QCOMPARE(mesh.indices.size(), 36);
    QVERIFY(signedVolume(mesh) > 0.99 * size * size * size);

    // Every triangle is the inward one reversed, over the same vertex list.
    TevkRawMesh raw;
    QVector<QVector3D> vertices;
    Indices inward;
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QCOMPARE(TevkOBJImporterCore::loadOBJ(&buffer, "cube", TevkReadControl(), &vertices, &inward), Status::Ok);
    QCOMPARE(vertices, mesh.vertices);
    QCOMPARE(mesh.indices, flipped(inward));
}

void TestObjReader::outwardCubeIsKept()
{
    // The same cube wound counter-clockwise seen from outside.
    QByteArray text = fixture("cube_inward.obj");
    QByteArray outward;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("f ")) {
            QList<QByteArray> words = line.mid(2).split(' ');
            std::reverse(words.begin(), words.end());
            outward += "f " + words.join(' ') + '\n';
        } else {
            outward += line + '\n';
        }
    }
    TevkRawMesh mesh;
    QCOMPARE(read(outward, &mesh), Status::Ok);
    QVERIFY(signedVolume(mesh) > 0.99);
    QCOMPARE(mesh.indices.size(), 36);
}

void TestObjReader::unusedVerticesGiveNoFlip()
{
    TevkRawMesh mesh;
    QCOMPARE(read("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\n", &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 4);
    QVERIFY(mesh.indices.isEmpty());
    // No triangle touches them, so their normals are zero and cast no vote for turning over.
    QVERIFY(!TevkOBJImporterCore::isInsideOut(mesh.vertices, QVector<QVector3D>(mesh.vertices.size())));
}

void TestObjReader::fixtureShapes()
{
    TevkRawMesh mesh;
    QCOMPARE(read(fixture("shapes.obj"), &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 14);
    // Pentagon over two lines (3 triangles), L-shaped hexagon (4), negative triangle (1).
    QCOMPARE(mesh.indices.size(), 3 * (3 + 4 + 1));
    QVERIFY(triangleSet(mesh.indices).contains("11 12 13") || triangleSet(mesh.indices).contains("11 13 12"));
    // Every triangle of the two flat polygons faces the same way as the others of its polygon.
    for (int t = 0; t < 7; ++t) {
        const QVector3D a = mesh.vertices[int(mesh.indices[3 * t])], b = mesh.vertices[int(mesh.indices[3 * t + 1])],
                        c = mesh.vertices[int(mesh.indices[3 * t + 2])];
        const float nz = QVector3D::crossProduct(b - a, c - a).z();
        QVERIFY(qAbs(nz) > 0.0f);
        const QVector3D a0 = mesh.vertices[int(mesh.indices[0])], b0 = mesh.vertices[int(mesh.indices[1])],
                        c0 = mesh.vertices[int(mesh.indices[2])];
        QVERIFY(nz * QVector3D::crossProduct(b0 - a0, c0 - a0).z() > 0.0f);
    }
}

void TestObjReader::cancelStopsTheRead()
{
    std::atomic_bool cancel{true};
    TevkReadControl control;
    control.cancelFlag = &cancel;
    TevkRawMesh mesh;
    QCOMPARE(read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", &mesh, control), Status::Canceled);
    QVERIFY(mesh.vertices.isEmpty());
}

void TestObjReader::importerFillsTheMeshRecord()
{
    TevkOBJImporter importer;
    QVERIFY(importer.canRead("model.OBJ"));
    QVERIFY(!importer.canRead("model.obj.bak"));
    TevkModelData model;
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Loading model: .*cube_inward.obj$"));
    importer.readFile(QStringLiteral(TEVK_FIXTURES_DIR "/obj/cube_inward.obj"), &model);
    QCOMPARE(model.getValueUnit(), QStringLiteral("millimeter"));
    QVERIFY(model.getVertexArray() && model.getIndexArray());
    TevkRawMesh mesh;
    mesh.vertices = *model.getVertexArray();
    mesh.indices = *model.getIndexArray();
    QCOMPARE(mesh.indices.size(), 36);
    QVERIFY(signedVolume(mesh) > 0.99); // turned outward on the way in

    // The byte-buffer entry point reads the same.
    TevkModelData fromBytes;
    importer.readBuffer(fixture("cube_inward.obj"), "cube", &fromBytes);
    QCOMPARE(*fromBytes.getIndexArray(), mesh.indices);
}

void TestObjReader::importerFailures()
{
    TevkOBJImporter importer;
    TevkModelData model;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Loading Error: .*missing.obj   cannot be opened.$"));
    try {
        importer.readFile(TevkTestEnv::home() + "/missing.obj", &model);
        QFAIL("a missing file was read");
    } catch (BaseImporter::ImportStatus status) {
        QCOMPARE(status, BaseImporter::Failed);
    }
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("face corner 4 names no vertex"));
    try {
        importer.readBuffer("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "broken", &model);
        QFAIL("a broken file was read");
    } catch (BaseImporter::ImportStatus status) {
        QCOMPARE(status, BaseImporter::Failed);
    }
    QVERIFY(!model.getVertexArray()); // nothing reached the mesh record

    const std::atomic_bool canceled{true};
    importer.setCancelSource(&canceled);
    try {
        importer.readBuffer("v 0 0 0\n", "cancelled", &model);
        QFAIL("a cancelled read finished");
    } catch (BaseImporter::ImportStatus status) {
        QCOMPARE(status, BaseImporter::Canceled);
    }
    importer.setCancelSource(nullptr);
}

void TestObjReader::importersAreRegistered()
{
    std::vector<BaseImporter*> importers;
    registerImporterList(importers);
    QStringList order;
    for (BaseImporter* importer : importers) {
        for (const QString suffix : {"stl", "obj", "3mf", "amf"}) {
            if (importer->canRead("model." + suffix))
                order << suffix;
        }
        delete importer;
    }
    QCOMPARE(order, (QStringList{"stl", "obj", "3mf", "amf"}));
}

void TestObjReader::fuzzFixtures_data()
{
    MeshTest::addFuzzFixtureRows(QStringLiteral("obj"));
}

// Inputs kept from fuzzing and hostile inputs: each read ends in time, ok or failed, and what an
// ok read hands back is whole triangles whose corners name finite vertices.
void TestObjReader::fuzzFixtures()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TevkRawMesh mesh;
    QElapsedTimer timer;
    timer.start();
    const Status status = read(bytes, &mesh);
    QVERIFY(timer.elapsed() < 20000);
    QVERIFY(status != Status::Canceled);
    if (status != Status::Ok)
        return;
    MeshTest::verifyWholeMesh(mesh);
}

TEVK_TEST_MAIN(TestObjReader)
#include "tst_obj_reader.moc"
