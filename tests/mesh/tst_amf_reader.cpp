#include "BaseImporter.h"
#include "TevkAMFImporter.h"
#include "TevkAMFImporterCore.h"
#include "TevkModelData.h"
#include "TevkTestEnv.h"
#include "helper_mesh.h"

#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>

#include <atomic>

using Indices = QVector<unsigned int>;
using Status = TevkReadControl::Status;

namespace {
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(TEVK_FIXTURES_DIR "/amf/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A zip archive in memory with the given entries, in order.
QByteArray zipOf(const QList<QPair<QString, QByteArray>>& entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    zip.setAutoClose(false);
    zip.open(QuaZip::mdCreate);
    for (const auto& entry : entries) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first));
        file.write(entry.second);
        file.close();
    }
    zip.close();
    return buffer.data();
}

Status read(const QByteArray& bytes, TevkRawMesh* mesh, const TevkReadControl& control = TevkReadControl())
{
    return TevkAMFImporterCore::readBuffer(bytes, control, mesh);
}

QByteArray vertexXml(float x, float y, float z)
{
    return QString("<vertex><coordinates><x>%1</x><y>%2</y><z>%3</z></coordinates></vertex>")
        .arg(double(x))
        .arg(double(y))
        .arg(double(z))
        .toUtf8();
}

// An object of one mesh holding one triangle at the three given points.
QByteArray triangleObject(int id, const QVector3D& a = {1, 0, 0}, const QVector3D& b = {0, 1, 0},
                          const QVector3D& c = {0, 0, 1})
{
    return "<object id=\"" + QByteArray::number(id) + "\"><mesh><vertices>" + vertexXml(a.x(), a.y(), a.z()) +
           vertexXml(b.x(), b.y(), b.z()) + vertexXml(c.x(), c.y(), c.z()) +
           "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle></volume></mesh></object>";
}

QByteArray amf(const QByteArray& body)
{
    return "<?xml version=\"1.0\"?><amf>" + body + "</amf>";
}

bool fuzzyEqual(const QVector3D& a, const QVector3D& b)
{
    return (a - b).length() < 1e-4f;
}
} // namespace

class TestAmfReader : public QObject
{
    Q_OBJECT
private slots:
    void plainAndZippedAgree();
    void unitIsHandedOnUnscaled();
    void constellationUsedTwice();
    void instancePlacement_data();
    void instancePlacement();
    void objectsInIdOrderFirstIdWins();
    void secondMeshIndicesAreItsOwn();
    void missingCoordinatesReadAsZero();
    void longNumbersReadAsWritten();
    void zippedInflationIsCapped();
    void brokenFilesFail_data();
    void brokenFilesFail();
    void selfReferenceIsSkipped();
    void deepNestingIsBounded();
    void fanOutIsBounded();
    void cancelStopsTheRead();
    void importerFillsTheMeshRecord();
    void fuzzFixtures_data();
    void fuzzFixtures();
};

void TestAmfReader::plainAndZippedAgree()
{
    TevkRawMesh plain, zipped;
    QCOMPARE(read(fixture("cube.amf"), &plain), Status::Ok);
    QCOMPARE(plain.vertices.size(), 8);
    QCOMPARE(plain.indices.size(), 36);
    QCOMPARE(plain.vertices[6], QVector3D(10, 10, 10));
    QCOMPARE(plain.indices.mid(0, 6), (Indices{0, 2, 1, 0, 3, 2}));
    QVERIFY(plain.hasUnit);
    QCOMPARE(plain.unit, QStringLiteral("millimeter"));

    // The archive's first entry is the document, whatever its name.
    QCOMPARE(read(fixture("cube_zipped.amf"), &zipped), Status::Ok);
    QCOMPARE(zipped.vertices, plain.vertices);
    QCOMPARE(zipped.indices, plain.indices);
    QCOMPARE(zipped.unit, plain.unit);

    // Only the first entry counts.
    TevkRawMesh first;
    QCOMPARE(read(zipOf({{"b.xml", fixture("cube.amf")}, {"a.xml", amf(triangleObject(0))}}), &first), Status::Ok);
    QCOMPARE(first.vertices.size(), 8);
}

void TestAmfReader::unitIsHandedOnUnscaled()
{
    TevkRawMesh mesh;
    QCOMPARE(read("<amf unit=\"inch\">" + triangleObject(1, {2, 0, 0}) + "</amf>", &mesh), Status::Ok);
    QCOMPARE(mesh.unit, QStringLiteral("inch"));
    QCOMPARE(mesh.vertices[0], QVector3D(2, 0, 0));

    TevkRawMesh none;
    QCOMPARE(read(amf(triangleObject(1)), &none), Status::Ok);
    QVERIFY(!none.hasUnit);
}

void TestAmfReader::constellationUsedTwice()
{
    // Object 1 stands alone once, twice in constellation 5, and constellation 6 places 5 twice;
    // 6 also names itself and an unknown object, both passed over with a warning.
    TevkRawMesh mesh;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("constellation 6 contains itself"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown object 42"));
    QCOMPARE(read(fixture("constellation.amf"), &mesh), Status::Ok);
    QCOMPARE(mesh.unit, QStringLiteral("inch"));
    QCOMPARE(mesh.vertices.size(), 3 * (1 + 2 + 4));
    QCOMPARE(mesh.indices.size(), 3 * (1 + 2 + 4));
    for (int copy = 0; copy < 7; ++copy)
        QCOMPARE(mesh.indices.mid(3 * copy, 3), (Indices{3u * copy, 3u * copy + 1, 3u * copy + 2}));

    const QVector3D p(1, 0, 0);
    // In id order: the object itself, then constellation 5, then constellation 6.
    const QVector<QVector3D> expected = {
        p,
        QVector3D(10, 1, 0),   // 5: moved by 10 in x after a quarter turn about z
        QVector3D(1, 0, 3),    // 5: lifted by 3
        QVector3D(10, 101, 0), // 6: first use of 5 moved by 100 in y
        QVector3D(1, 100, 3),  //
        QVector3D(10, 201, 0), // 6: second use of 5 moved by 200 in y
        QVector3D(1, 200, 3),
    };
    for (int copy = 0; copy < 7; ++copy)
        QVERIFY2(fuzzyEqual(mesh.vertices[3 * copy], expected[copy]), qPrintable(QString::number(copy)));
}

void TestAmfReader::instancePlacement_data()
{
    QTest::addColumn<QByteArray>("instance");
    QTest::addColumn<QVector3D>("point");
    QTest::addColumn<QVector3D>("expected");

    QTest::newRow("no numbers") << QByteArray("") << QVector3D(1, 2, 3) << QVector3D(1, 2, 3);
    QTest::newRow("delta only") << QByteArray("<deltax>1</deltax><deltay>2</deltay><deltaz>3</deltaz>")
                                << QVector3D(1, 1, 1) << QVector3D(2, 3, 4);
    QTest::newRow("deltax 10, rz 90") << QByteArray("<deltax>10</deltax><rz>90</rz>") << QVector3D(1, 0, 0)
                                      << QVector3D(10, 1, 0);
    QTest::newRow("rx 90") << QByteArray("<rx>90</rx>") << QVector3D(0, 1, 0) << QVector3D(0, 0, 1);
    QTest::newRow("ry 90") << QByteArray("<ry>90</ry>") << QVector3D(0, 0, 1) << QVector3D(1, 0, 0);
    // Turned about x first, then about z: (0, 1, 0) -> (0, 0, 1) -> (0, 0, 1); the other order
    // would give (-1, 0, 0).
    QTest::newRow("rx before rz") << QByteArray("<rz>90</rz><rx>90</rx>") << QVector3D(0, 1, 0) << QVector3D(0, 0, 1);
    // About y first, then z: (1, 0, 0) -> (0, 0, -1) -> (0, 0, -1); the other order gives (0, 1, 0).
    QTest::newRow("ry before rz") << QByteArray("<ry>90</ry><rz>90</rz>") << QVector3D(1, 0, 0) << QVector3D(0, 0, -1);
}

void TestAmfReader::instancePlacement()
{
    QFETCH(QByteArray, instance);
    QFETCH(QVector3D, point);
    QFETCH(QVector3D, expected);
    TevkRawMesh mesh;
    const QByteArray doc = amf(triangleObject(1, point) + "<constellation id=\"2\"><instance objectid=\"1\">" +
                               instance + "</instance></constellation>");
    QCOMPARE(read(doc, &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 6);
    QVERIFY2(
        fuzzyEqual(mesh.vertices[3], expected),
        qPrintable(QString("%1 %2 %3").arg(mesh.vertices[3].x()).arg(mesh.vertices[3].y()).arg(mesh.vertices[3].z())));
}

void TestAmfReader::objectsInIdOrderFirstIdWins()
{
    TevkRawMesh mesh;
    const QByteArray doc =
        amf(triangleObject(7, {7, 0, 0}) + triangleObject(3, {3, 0, 0}) + triangleObject(7, {70, 0, 0}) +
            "<constellation id=\"3\"><instance objectid=\"7\"/></constellation>");
    QCOMPARE(read(doc, &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 6);
    QCOMPARE(mesh.vertices[0], QVector3D(3, 0, 0));
    QCOMPARE(mesh.vertices[3], QVector3D(7, 0, 0));
}

void TestAmfReader::secondMeshIndicesAreItsOwn()
{
    TevkRawMesh mesh;
    const QByteArray doc =
        amf("<object id=\"0\"><mesh><vertices>" + vertexXml(0, 0, 0) + vertexXml(1, 0, 0) + vertexXml(0, 1, 0) +
            vertexXml(0, 0, 1) +
            "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle></volume>"
            "<volume><triangle><v1>0</v1><v2>2</v2><v3>3</v3></triangle></volume></mesh>"
            "<mesh><volume><triangle><v1>2</v1><v2>1</v2><v3>0</v3></triangle></volume>"
            "<vertices>" +
            vertexXml(5, 0, 0) + vertexXml(6, 0, 0) + vertexXml(5, 1, 0) + "</vertices></mesh></object>");
    QCOMPARE(read(doc, &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 7);
    QCOMPARE(mesh.indices, (Indices{0, 1, 2, 0, 2, 3, 6, 5, 4}));
}

void TestAmfReader::missingCoordinatesReadAsZero()
{
    // A missing coordinate reads as 0, so that the vertex keeps its place.
    MeshTest::LogCapture log;
    TevkRawMesh mesh;
    const QByteArray doc = amf("<object id=\"0\"><mesh><vertices>"
                               "<vertex><coordinates><x>1</x><z>3</z></coordinates></vertex>"
                               "<vertex><metadata>no coordinates</metadata></vertex>"
                               "<vertex><coordinates><x>0</x><y>5</y><z>6</z></coordinates></vertex>"
                               "<vertex><coordinates><x> 4 </x><y>5</y><z>6</z></coordinates></vertex>"
                               "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle>"
                               "<triangle><v1>0</v1><v2>2</v2><v3>3</v3></triangle></volume></mesh></object>");
    QCOMPARE(read(doc, &mesh), Status::Ok);
    QCOMPARE(mesh.vertices,
             (QVector<QVector3D>{QVector3D(1, 0, 3), QVector3D(0, 0, 0), QVector3D(0, 5, 6), QVector3D(4, 5, 6)}));
    QCOMPARE(mesh.indices, (Indices{0, 1, 2, 0, 2, 3}));
    QVERIFY(log.lines(QtWarningMsg).isEmpty());
}

void TestAmfReader::longNumbersReadAsWritten()
{
    // Digits past what a double holds still count, with or without an exponent.
    const QByteArray zeros(400, '0');
    const QByteArray doc =
        amf(triangleObject(1)).replace("<x>1</x><y>0</y>", "<x>1" + zeros + "e-400</x><y>0." + zeros + "1</y>");
    QVERIFY(doc.contains(zeros));
    TevkRawMesh mesh;
    QCOMPARE(read(doc, &mesh), Status::Ok);
    QCOMPARE(mesh.indices.size(), 3);
    QCOMPARE(mesh.vertices.at(int(mesh.indices.at(0))), QVector3D(1, 0, 0));
}

void TestAmfReader::zippedInflationIsCapped()
{
    // About a thousandfold, built here rather than stored: refused with one clear line, and no
    // run of white space is ever held whole.
    const QByteArray body = triangleObject(1) + QByteArray(40 << 20, ' ') + triangleObject(2);
    const QByteArray bomb = zipOf({{"model.amf", amf(body)}});
    QVERIFY(bomb.size() < (1 << 20));
    MeshTest::LogCapture log;
    TevkRawMesh mesh;
    QCOMPARE(read(bomb, &mesh), Status::Failed);
    QVERIFY(mesh.vertices.isEmpty());
    const QStringList errors = log.lines(QtCriticalMsg);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith("Loading Error: <buffer> ") && errors.first().contains("decompression bomb"),
             qPrintable(errors.first()));

    // The limit follows the bytes read from the file, not the size the archive declares.
    log.clear();
    QCOMPARE(read(MeshTest::declareCompressedSize(bomb, 0xFFFFFFF0u), &mesh), Status::Failed);
    QVERIFY(log.has(QtCriticalMsg, {"<buffer>", "decompression bomb"}));

    // The same document, of an ordinary size, reads whole through the same guard.
    TevkRawMesh small;
    QCOMPARE(
        read(zipOf({{"model.amf", amf(triangleObject(1) + QByteArray(1 << 20, '\n') + triangleObject(2))}}), &small),
        Status::Ok);
    QCOMPARE(small.indices.size(), 6);
}

void TestAmfReader::brokenFilesFail_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray tri = "<object id=\"0\"><mesh><vertices>" + vertexXml(0, 0, 0) + vertexXml(1, 0, 0) +
                           vertexXml(0, 1, 0) + "</vertices><volume>";
    const QString noVertex = "line 1: a triangle corner names no vertex of its mesh.";
    QTest::newRow("index beyond its mesh")
        << amf(tri + "<triangle><v1>0</v1><v2>1</v2><v3>3</v3></triangle></volume></mesh></object>") << noVertex;
    QTest::newRow("index of another mesh")
        << amf(tri + "</volume></mesh><mesh><vertices>" + vertexXml(0, 0, 0) +
               "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle></volume></mesh></object>")
        << noVertex;
    QTest::newRow("corner left out") << amf(tri + "<triangle><v1>0</v1><v2>1</v2></triangle></volume></mesh></object>")
                                     << noVertex;
    // A corner that is no number names no vertex either; it never stands for vertex 0.
    QTest::newRow("corner that is no number")
        << amf(tri + "<triangle><v1>x</v1><v2>1</v2><v3>2</v3></triangle></volume></mesh></object>")
        << "line 1: <v1> holds \"x\", not a vertex index.";
    // Nor is a coordinate or a placement that is no number 0, or anything else.
    const QByteArray triangle = "<triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle></volume></mesh></object>";
    QTest::newRow("coordinate that is no number")
        << amf(QByteArray(tri).replace("<y>1</y>", "<y>a</y>") + triangle) << "line 1: <y> holds \"a\", not a number.";
    QTest::newRow("empty coordinate") << amf(QByteArray(tri).replace("<z>0</z>", "<z></z>") + triangle)
                                      << "line 1: <z> holds \"\", not a number.";
    QTest::newRow("comma as the decimal point") << amf(QByteArray(tri).replace("<x>1</x>", "<x>1,5</x>") + triangle)
                                                << "line 1: <x> holds \"1,5\", not a number.";
    QTest::newRow("placement that is no number")
        << amf(triangleObject(1) + "<constellation id=\"2\"><instance objectid=\"1\"><deltax>one</deltax>"
                                   "</instance></constellation>")
        << "line 1: <deltax> holds \"one\", not a number.";
    QTest::newRow("the line of the coordinate")
        << amf(QByteArray(tri).replace("<y>1</y>", "<y>a</y>").replace("<vertex>", "\n<vertex>") + triangle)
        << "line 4: <y> holds \"a\", not a number.";
    // A point that is not a finite number has no place: the model is not placed without it.
    const QString beyond = "is beyond the largest coordinate a model can have (3.4e+38).";
    QTest::newRow("nan") << amf(QByteArray(tri).replace("<y>1</y>", "<y>nan</y>").replace("<vertex>", "\n<vertex>") +
                                triangle)
                         << "line 4: <y> holds \"nan\", which is not a number.";
    QTest::newRow("inf") << amf(QByteArray(tri).replace("<x>1</x>", "<x> -inf </x>") + triangle)
                         << "line 1: <x> holds \" -inf \", which is infinite.";
    QTest::newRow("1e39") << amf(QByteArray(tri).replace("<z>0</z>", "<z>1e39</z>") + triangle)
                          << "line 1: <z> holds \"1e39\", which " + beyond;
    QTest::newRow("400 digits") << amf(QByteArray(tri).replace("<z>0</z>", "<z>1" + QByteArray(400, '0') + "</z>") +
                                       triangle)
                                << "line 1: <z> holds \"1000000000000000000000000000000000000000...\", which " + beyond;
    QTest::newRow("placement of 1e39") << amf(triangleObject(1) +
                                              "<constellation id=\"2\"><instance objectid=\"1\"><deltay>1e39</deltay>"
                                              "</instance></constellation>")
                                       << "line 1: <deltay> holds \"1e39\", which " + beyond;
    // Each number finite, the sum not.
    QTest::newRow("placed beyond the largest coordinate")
        << amf(triangleObject(1, {3e38f, 0, 0}) + "<constellation id=\"2\"><instance objectid=\"1\">"
                                                  "<deltax>3e38</deltax></instance></constellation>")
        << "places object 1 beyond the largest coordinate a model can have.";
    // A document that breaks off may have lost any of its objects.
    const QByteArray whole = amf(triangleObject(1) + triangleObject(2, {5, 0, 0}));
    QTest::newRow("cut inside the second object")
        << whole.left(whole.lastIndexOf("<vertex>") - 3) << "line 1: the document is not well-formed";
    QTest::newRow("not well-formed") << QByteArray(whole).replace("</vertices>", "</vertex>")
                                     << "line 1: the document is not well-formed";
    QTest::newRow("not XML") << QByteArray("solid cube\nfacet normal 0 0 1\n") << "is not an AMF document.";
    QTest::newRow("other XML") << QByteArray("<?xml version=\"1.0\"?><svg><object id=\"1\"/></svg>")
                               << "is not an AMF document.";
    QTest::newRow("empty file") << QByteArray() << "the file is empty.";
    QTest::newRow("zip without entries") << zipOf({}) << "is an archive with nothing in it.";
    // A zipped document cut off, or with its end record short, is not read as plain text.
    const QByteArray zipped = zipOf({{"doc.amf", whole}});
    QTest::newRow("zip cut off") << zipped.left(zipped.size() / 2) << "the file is cut off.";
    QTest::newRow("zip whose end record is short") << zipped.left(zipped.size() - 10) << "the file is cut off.";
    QTest::newRow("zip of something else")
        << zipOf({{"model.stl", "solid x\nendsolid x\n"}}) << "is not an AMF document.";
}

void TestAmfReader::brokenFilesFail()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TevkRawMesh mesh;
    mesh.vertices << QVector3D(9, 9, 9);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(message)));
    QCOMPARE(read(bytes, &mesh), Status::Failed);
    QCOMPARE(mesh.vertices.size(), 1);
}

void TestAmfReader::selfReferenceIsSkipped()
{
    // 2 and 3 place each other; each is written once from the table, with the cycle cut where it
    // closes. Nothing recurses without end.
    TevkRawMesh mesh;
    const QByteArray doc = amf(triangleObject(1) + "<constellation id=\"2\"><instance objectid=\"3\"/>"
                                                   "<instance objectid=\"1\"><deltax>10</deltax></instance>"
                                                   "</constellation><constellation id=\"3\">"
                                                   "<instance objectid=\"2\"/></constellation>");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("constellation 2 contains itself"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("constellation 3 contains itself"));
    QCOMPARE(read(doc, &mesh), Status::Ok);
    // Object 1 alone; from 2: 3 (cut at 2) then 1 moved; from 3: 2 -> (3 cut) and 1 moved.
    QCOMPARE(mesh.vertices.size(), 3 * 3);
    QCOMPARE(mesh.vertices[3], QVector3D(11, 0, 0));
    QCOMPARE(mesh.vertices[6], QVector3D(11, 0, 0));
}

void TestAmfReader::deepNestingIsBounded()
{
    // A chain of 100 constellations, each placing the next one; the last places object 0.
    QByteArray body = triangleObject(0);
    const int chain = 100;
    for (int i = 1; i <= chain; ++i) {
        const int next = i == chain ? 0 : i + 1;
        body += "<constellation id=\"" + QByteArray::number(i) + "\"><instance objectid=\"" + QByteArray::number(next) +
                "\"><deltaz>1</deltaz></instance></constellation>";
    }
    TevkRawMesh mesh;
    // Written from constellation i, the chain holds 101 - i constellations: for i = 1..36 it
    // is cut at the bound, which is reported once.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nested deeper than 64"));
    QCOMPARE(read(amf(body), &mesh), Status::Ok);
    // Object 0 itself and one copy from each of constellations 37..100.
    QCOMPARE(mesh.vertices.size(), 3 * (1 + 64));
    QCOMPARE(mesh.vertices[3], QVector3D(1, 0, 64));
    QCOMPARE(mesh.vertices.last(), QVector3D(0, 0, 2));
}

void TestAmfReader::fanOutIsBounded()
{
    // Ten levels of constellations, each placing the one below ten times: 10^10 copies.
    QByteArray body = triangleObject(0);
    for (int level = 1; level <= 10; ++level) {
        body += "<constellation id=\"" + QByteArray::number(level) + "\">";
        for (int i = 0; i < 10; ++i)
            body += "<instance objectid=\"" + QByteArray::number(level - 1) + "\"/>";
        body += "</constellation>";
    }
    TevkRawMesh mesh;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("too large to load|too many times to load"));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(read(amf(body), &mesh), Status::Failed);
    QVERIFY(timer.elapsed() < 30000);
}

void TestAmfReader::cancelStopsTheRead()
{
    std::atomic_bool cancel{true};
    TevkReadControl control;
    control.cancelFlag = &cancel;
    TevkRawMesh mesh;
    QCOMPARE(read(fixture("cube.amf"), &mesh, control), Status::Canceled);
    QVERIFY(mesh.vertices.isEmpty());
    QCOMPARE(read(fixture("cube_zipped.amf"), &mesh, control), Status::Canceled);
}

void TestAmfReader::importerFillsTheMeshRecord()
{
    TevkAMFImporter importer;
    QVERIFY(importer.canRead("model.Amf"));
    QVERIFY(!importer.canRead("model.xml"));
    TevkModelData zipped;
    importer.readFile(QStringLiteral(TEVK_FIXTURES_DIR "/amf/cube_zipped.amf"), &zipped);
    QCOMPARE(zipped.getVertexArray()->size(), 8);
    QCOMPARE(zipped.getIndexArray()->size(), 36);
    QCOMPARE(zipped.getValueUnit(), QStringLiteral("millimeter"));

    // The same importer reads the next file afresh: nothing of the first one stays.
    TevkModelData placed;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("contains itself"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown object 42"));
    importer.readFile(QStringLiteral(TEVK_FIXTURES_DIR "/amf/constellation.amf"), &placed);
    QCOMPARE(placed.getVertexArray()->size(), 21);
    QCOMPARE(placed.getValueUnit(), QStringLiteral("inch"));

    // A document without a unit keeps the millimetres; a broken one leaves the record alone.
    TevkModelData plain;
    importer.readBuffer(amf(triangleObject(1)), "plain", &plain);
    QCOMPARE(plain.getValueUnit(), QStringLiteral("millimeter"));
    TevkModelData broken;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("is not an AMF document"));
    try {
        importer.readBuffer("not xml", "broken", &broken);
        QFAIL("a broken file was read");
    } catch (BaseImporter::ImportStatus status) {
        QCOMPARE(status, BaseImporter::Failed);
    }
    QVERIFY(!broken.getVertexArray());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("missing.amf   cannot be opened."));
    try {
        importer.readFile(TevkTestEnv::home() + "/missing.amf", &broken);
        QFAIL("a missing file was read");
    } catch (BaseImporter::ImportStatus status) {
        QCOMPARE(status, BaseImporter::Failed);
    }
}

void TestAmfReader::fuzzFixtures_data()
{
    MeshTest::addFuzzFixtureRows(QStringLiteral("amf"));
}

// Inputs kept from fuzzing and hostile inputs: each read ends in time, ok or failed, and what an
// ok read hands back is whole triangles whose corners name finite vertices.
void TestAmfReader::fuzzFixtures()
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

TEVK_TEST_MAIN(TestAmfReader)
#include "tst_amf_reader.moc"
