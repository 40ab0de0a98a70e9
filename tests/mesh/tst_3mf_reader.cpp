/*
 * Tests the 3MF reader on packages that are mostly written in memory: small functions join XML
 * text into a model part, zip it, and hand the bytes to the reader core. The tests then compare
 * status, vertices, indices, unit and log lines with values worked out by hand. Many tests are
 * driven by rows from a _data method of the same name. Rows for refused input also fix the wording
 * of the log line, so a changed message in the reader needs a change here. One test goes through
 * the importer class instead, which reports failure by throwing.
 */
#include "BaseImporter.h"
#include "Tevk3MFImporter.h"
#include "Tevk3MFImporterCore.h"
#include "TevkModelData.h"
#include "TevkTestEnv.h"
#include "helper_mesh.h"

#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>

#include <atomic>

using Indices = QVector<unsigned int>;
using Status = TevkReadControl::Status;
using Entries = QList<QPair<QString, QByteArray>>;

namespace {
// The target starts with a slash while the zip entry in package does not; the reader has to drop
// it to find the part.
const QByteArray kRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
                         "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>";

// A zip archive in memory with the given entries, in order.
QByteArray zipOf(const Entries& entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    // Keeps QuaZip from closing the buffer together with the archive.
    zip.setAutoClose(false);
    zip.open(QuaZip::mdCreate);
    for (const auto& entry : entries) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first));
        file.write(entry.second);
        // An archive takes one entry at a time, so each is closed before the next opens.
        file.close();
    }
    // Closing writes the central directory; the buffer holds a full archive only after this, so
    // its data is taken afterwards.
    zip.close();
    return buffer.data();
}

// A package as tools write it: content types, the root relationships, the model part.
QByteArray package(const QByteArray& model)
{
    return zipOf({{"[Content_Types].xml", "<Types/>"}, {"_rels/.rels", kRels}, {"3D/3dmodel.model", model}});
}

QByteArray modelXml(const QByteArray& resources, const QByteArray& build, const QByteArray& attributes = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><model" + attributes +
           " xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"><resources>" + resources +
           "</resources><build>" + build + "</build></model>";
}

// Object id with one triangle whose first corner is at p.
QByteArray triangleObject(int id, const QVector3D& p = {1, 0, 0}, const QByteArray& type = "model")
{
    // With the default p, the texts x="1", y="1" and z="1" each occur once, and so does v3="2".
    // The rows of brokenPackagesFail_data rely on this to change a single value by replacing text.
    return QString("<object id=\"%1\" type=\"%2\"><mesh><vertices><vertex x=\"%3\" y=\"%4\" z=\"%5\"/>"
                   "<vertex x=\"0\" y=\"1\" z=\"0\"/><vertex x=\"0\" y=\"0\" z=\"1\"/></vertices>"
                   "<triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh></object>")
        .arg(id)
        .arg(QString(type))
        .arg(double(p.x()))
        .arg(double(p.y()))
        .arg(double(p.z()))
        .toUtf8();
}

QByteArray item(int id, const QByteArray& transform = QByteArray())
{
    // A null transform leaves the attribute out; an empty one that is not null would be written as
    // transform="".
    return "<item objectid=\"" + QByteArray::number(id) + "\"" +
           (transform.isNull() ? QByteArray() : " transform=\"" + transform + "\"") + "/>";
}

// The default control sets no cancel flag and keeps the reader's own limits. As only bytes are
// handed over, the tests expect log lines to name the file as <buffer>.
Status read(const QByteArray& bytes, TevkRawMesh* mesh, const TevkReadControl& control = TevkReadControl())
{
    return Tevk3MFImporterCore::readBuffer(bytes, control, mesh);
}

// The bound is absolute and suits the small coordinates used here: near 30, neighbouring floats
// are about 0.000002 apart. A NaN in either point makes the comparison false.
bool fuzzyEqual(const QVector3D& a, const QVector3D& b)
{
    return (a - b).length() < 1e-4f;
}
} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the table for the test
// whose name it extends. Each test makes its own mesh, so none depends on another having run.
class Test3mfReader : public QObject
{
    Q_OBJECT
private slots:
    void fixturePackage();
    void transforms_data();
    void transforms();
    void unit_data();
    void unit();
    void relationships_data();
    void relationships();
    void objectsAndItems();
    void meshParts();
    void brokenPackagesFail_data();
    void brokenPackagesFail();
    void componentCycleIsSkipped();
    void longNumbersReadAsWritten();
    void inflationIsCapped_data();
    void inflationIsCapped();
    void fanOutIsBounded_data();
    void fanOutIsBounded();
    void cancelStopsTheRead();
    void importerFillsTheMeshRecord();
    void fuzzFixtures_data();
    void fuzzFixtures();
};

void Test3mfReader::fixturePackage()
{
    // Object 2 is made of two components of object 1 and placed by an item turned a quarter
    // about z and moved by (10, 20, 30); object 3 is a support, object 4 of type other.
    QFile file(QStringLiteral(TEVK_FIXTURES_DIR "/3mf/components.3mf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    TevkRawMesh mesh;
    // Must be set before the read. It also makes the test fail if the warning does not come, so it
    // checks that object 4 is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown object 4"));
    QCOMPARE(read(file.readAll(), &mesh), Status::Ok);
    QCOMPARE(mesh.unit, QStringLiteral("inch"));
    // Two copies of object 1 with four vertices each, then the three of the support; the copies
    // share no vertices.
    QCOMPARE(mesh.vertices.size(), 4 + 4 + 3);
    QCOMPARE(mesh.indices.size(), 3 * (4 + 4 + 1));
    // The item's transform turns x onto y: (1, 0, 0) -> (0, 1, 0) + (10, 20, 30).
    QVERIFY(fuzzyEqual(mesh.vertices[0], QVector3D(10, 20, 30)));
    QVERIFY(fuzzyEqual(mesh.vertices[1], QVector3D(10, 21, 30)));
    // The same turn takes y onto minus x: (0, 1, 0) -> (-1, 0, 0) + (10, 20, 30).
    QVERIFY(fuzzyEqual(mesh.vertices[2], QVector3D(9, 20, 30)));
    // The second component is moved by 5 in x before the item's transform acts.
    QVERIFY(fuzzyEqual(mesh.vertices[4], QVector3D(10, 25, 30)));
    // (1, 0, 0) is moved to (6, 0, 0), turned to (0, 6, 0), then placed at (10, 26, 30). With the
    // two steps swapped it would land at (15, 21, 30).
    QVERIFY(fuzzyEqual(mesh.vertices[5], QVector3D(10, 26, 30)));
    // The support object is merged as it stands.
    QCOMPARE(mesh.vertices[8], QVector3D(0, 0, -1));
    // Triangles 0 to 3 are the first copy, 4 to 7 the second, 8 the support, so they start at
    // indices 0, 12 and 24.
    QCOMPARE(mesh.indices.mid(0, 3), (Indices{0, 2, 1}));
    // The first copy's 0, 2, 1 again, raised by the four vertices written before it.
    QCOMPARE(mesh.indices.mid(12, 3), (Indices{4, 6, 5}));
    QCOMPARE(mesh.indices.mid(24, 3), (Indices{8, 9, 10}));
}

void Test3mfReader::transforms_data()
{
    QTest::addColumn<QByteArray>("transform");
    QTest::addColumn<QVector3D>("expected"); // where (1, 0, 0) lands

    QTest::newRow("none") << QByteArray() << QVector3D(1, 0, 0);
    // Twelve numbers: three rows of three for the axes, then the move. (1, 0, 0) + (10, 20, 30)
    // gives (11, 20, 30).
    QTest::newRow("translation") << QByteArray("1 0 0 0 1 0 0 0 1 10 20 30") << QVector3D(11, 20, 30);
    // Only the factor for x shows, as the point has no y or z.
    QTest::newRow("scale") << QByteArray("2 0 0 0 3 0 0 0 4 0 0 0") << QVector3D(2, 0, 0);
    // Row vectors in the file: the first row is where x goes.
    QTest::newRow("quarter turn") << QByteArray("0 1 0 -1 0 0 0 0 1 0 0 0") << QVector3D(0, 1, 0);
    // Numbers may be parted by line breaks, tabs or several spaces.
    QTest::newRow("wrapped over lines") << QByteArray("1 0 0\n0 1 0\n0 0 1\n10  20\t30") << QVector3D(11, 20, 30);
    // -1.5E+1 is -15, so x becomes 1 - 15 = -14; both letter cases of the exponent are read.
    QTest::newRow("exponents") << QByteArray("1e0 0 0 0 1 0 0 0 1 -1.5E+1 0 0") << QVector3D(-14, 0, 0);
}

void Test3mfReader::transforms()
{
    QFETCH(QByteArray, transform);
    QFETCH(QVector3D, expected);
    TevkRawMesh mesh;
    QCOMPARE(read(package(modelXml(triangleObject(1), item(1, transform))), &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 3);
    // Only the first corner is compared, because triangleObject puts the (1, 0, 0) of the table
    // there.
    QVERIFY(fuzzyEqual(mesh.vertices[0], expected));
}

void Test3mfReader::unit_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<bool>("hasUnit");
    QTest::addColumn<QString>("unit");
    QTest::newRow("inch") << QByteArray(" unit=\"inch\"") << true << "inch";
    QTest::newRow("micron") << QByteArray(" unit=\"micron\"") << true << "micron";
    // An unknown unit text is handed on as it stands.
    QTest::newRow("other text") << QByteArray(" unit=\"cubit\"") << true << "cubit";
    // The format's default: the caller keeps its millimetres.
    QTest::newRow("missing") << QByteArray() << false << "";
}

void Test3mfReader::unit()
{
    QFETCH(QByteArray, attributes);
    QFETCH(bool, hasUnit);
    QFETCH(QString, unit);
    TevkRawMesh mesh;
    // The item has no transform, so the first corner has to come out exactly as written. Were
    // inches converted to millimetres, it would read 50.8 instead of 2.
    QCOMPARE(read(package(modelXml(triangleObject(1, {2, 0, 0}), item(1), attributes)), &mesh), Status::Ok);
    // The flag tells a missing unit from a given one; the text alone is empty when the attribute
    // is missing.
    QCOMPARE(mesh.hasUnit, hasUnit);
    QCOMPARE(mesh.unit, unit);
    QCOMPARE(mesh.vertices[0], QVector3D(2, 0, 0)); // never scaled here
}

// Each row is a whole archive and whether the model part is found in it. The model is the same
// sound one throughout, so a refusal comes from the way to the part and not from its contents.
void Test3mfReader::relationships_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    const QByteArray model = modelXml(triangleObject(1), item(1));
    const QByteArray type = "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"";

    QTest::newRow("entry order does not matter")
        << zipOf({{"3D/3dmodel.model", model}, {"[Content_Types].xml", "<Types/>"}, {"_rels/.rels", kRels}}) << true;
    // The target may also lie outside the 3D folder; the relationship decides, not a fixed path.
    QTest::newRow("target without slash")
        << zipOf(
               {{"_rels/.rels", "<Relationships><Relationship " + type + " Target=\"model/m.model\"/></Relationships>"},
                {"model/m.model", model}})
        << true;
    // Neither 3D/no.model nor 3D/b.model is in the archive, so the row passes only if the
    // thumbnail is passed over and the first relationship of the right type is taken.
    QTest::newRow("other element name, first match wins")
        << zipOf({{"_rels/.rels", "<Relationships><Thumb Type=\"x\" Target=\"3D/no.model\"/><Rel " + type +
                                      " Target=\"/3D/a.model\"/><Relationship " + type +
                                      " Target=\"/3D/b.model\"/></Relationships>"},
                  {"3D/a.model", model}})
        << true;
    // Without the relationships part the last entry stands in for it: here it is the model part,
    // which names no model part.
    QTest::newRow("no relationships part") << zipOf({{"3D/3dmodel.model", model}}) << false;
    QTest::newRow("relationships part last") << zipOf({{"3D/3dmodel.model", model}, {"x/.rels", kRels}}) << true;
    // The target names the real model part, yet the type does not fit, so the part must not be
    // used.
    QTest::newRow("type of another part")
        << zipOf({{"_rels/.rels", "<Relationships><Relationship Type=\"http://schemas.openxmlformats.org/package/2006/"
                                  "relationships/metadata/thumbnail\" Target=\"/3D/3dmodel.model\"/></Relationships>"},
                  {"3D/3dmodel.model", model}})
        << false;
    QTest::newRow("target names no entry") << zipOf({{"_rels/.rels", kRels}, {"3D/other.model", model}}) << false;
    QTest::newRow("names differ in case") << zipOf({{"_rels/.rels", kRels}, {"3d/3DModel.model", model}}) << false;
    // One slash is dropped, which leaves "/3D/3dmodel.model", and no entry has that name.
    QTest::newRow("two leading slashes keep one") << zipOf({{"_rels/.rels", "<Relationships><Relationship " + type +
                                                                                " Target=\"//3D/3dmodel.model\"/>"
                                                                                "</Relationships>"},
                                                            {"3D/3dmodel.model", model}})
                                                  << false;
    QTest::newRow("broken relationships part")
        << zipOf({{"_rels/.rels", "<Relationships><Relationship "}, {"3D/3dmodel.model", model}}) << false;
}

void Test3mfReader::relationships()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    TevkRawMesh mesh;
    // Made before the read so that it holds the lines the read logs.
    MeshTest::LogCapture log;
    QCOMPARE(read(bytes, &mesh), ok ? Status::Ok : Status::Failed);
    // A refused read hands over no vertices, not even a part of them.
    QCOMPARE(mesh.vertices.size(), ok ? 3 : 0);
    // A refusal is one line that names the file.
    const QStringList errors = log.lines(QtCriticalMsg);
    // QCOMPARE leaves the test when the count differs, so errors.first() below is not reached with
    // an empty list.
    QCOMPARE(errors.size(), ok ? 0 : 1);
    if (!ok)
        QVERIFY2(errors.first().startsWith("Loading Error: <buffer> "), qPrintable(errors.first()));
}

// Checks which objects an item may place: the first of two definitions with the same id counts,
// types are compared with their case, and an empty type passes as a model. Refused or undefined
// objects cost a warning, not the read.
void Test3mfReader::objectsAndItems()
{
    TevkRawMesh mesh;
    const QByteArray resources = triangleObject(1, {1, 0, 0}) + triangleObject(1, {7, 7, 7}) +
                                 triangleObject(2, {2, 0, 0}, "support") + triangleObject(3, {3, 0, 0}, "other") +
                                 triangleObject(4, {4, 0, 0}, "Model") + triangleObject(5, {5, 0, 0}, "");
    // Seven items, of which 3, 4 and 99 place nothing; the four left write three vertices each,
    // twelve in all.
    const QByteArray build =
        item(1) + item(2) + item(3) + item(4) + item(5) + item(99) + item(1, "1 0 0 0 1 0 0 0 1 0 0 100");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown object 3"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown object 4"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown object 99"));
    QCOMPARE(read(package(modelXml(resources, build)), &mesh), Status::Ok);
    // 1 (its first definition), the support 2, 5 without type, and 1 again raised by 100.
    QCOMPARE(mesh.vertices.size(), 4 * 3);
    // The first corners stand at 0, 3, 6 and 9, in the order of the items. The x of each object
    // equals its id, which shows who wrote it; (7, 7, 7) from the second definition of 1 must not
    // appear.
    QCOMPARE(mesh.vertices[0], QVector3D(1, 0, 0));
    QCOMPARE(mesh.vertices[3], QVector3D(2, 0, 0));
    QCOMPARE(mesh.vertices[6], QVector3D(5, 0, 0));
    QCOMPARE(mesh.vertices[9], QVector3D(1, 0, 100));
    // The second copy's indices follow the vertices written before it.
    QCOMPARE(mesh.indices.mid(9, 3), (Indices{9, 10, 11}));
}

void Test3mfReader::meshParts()
{
    // Triangles before vertices, a second vertices element replacing the first, a vertex
    // without z (read as 0), an object of two meshes, and a later build element replacing an
    // earlier one.
    const QByteArray resources =
        "<object id=\"1\"><mesh><triangles><triangle v1=\"2\" v2=\"1\" v3=\"0\"/></triangles>"
        "<vertices><vertex x=\"9\" y=\"9\" z=\"9\"/></vertices>"
        "<vertices><vertex x=\"1\" y=\"2\"/><vertex x=\"0\" y=\"-0\" z=\" 1e-50 \"/><vertex x=\"0\" y=\"0\" z=\"1\"/>"
        "</vertices></mesh>"
        "<mesh><vertices><vertex x=\"5\" y=\"0\" z=\"0\"/><vertex x=\"6\" y=\"0\" z=\"0\"/>"
        "<vertex x=\"5\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles>"
        "</mesh></object>";
    // Object 7 is not defined, so the first build element brings only its warning and the six
    // vertices come from the second. The model also has no namespace, which the reader accepts.
    const QByteArray model = "<model unit=\"millimeter\"><resources>" + resources + "</resources><build>" + item(7) +
                             "</build><build>" + item(1) + "</build></model>";
    TevkRawMesh mesh;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown object 7"));
    QCOMPARE(read(package(model), &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 6);
    // The vertex from the replaced list, (9, 9, 9), is gone, and the missing z is 0.
    QCOMPARE(mesh.vertices[0], QVector3D(1, 2, 0));
    // 1e-50 is too small for a float and becomes 0. A number too small is accepted while one too
    // large is refused, and blanks around it do no harm.
    QCOMPARE(mesh.vertices[1], QVector3D(0, 0, 0));
    // The first triangle keeps its written order 2, 1, 0; the second mesh's 0, 1, 2 is raised by
    // the three vertices before it.
    QCOMPARE(mesh.indices, (Indices{2, 1, 0, 3, 4, 5}));

    // A model part without build hands over nothing, but still its unit.
    TevkRawMesh noBuild;
    QCOMPARE(read(package("<model unit=\"inch\"><resources>" + resources + "</resources></model>"), &noBuild),
             Status::Ok);
    QVERIFY(noBuild.vertices.isEmpty());
    QCOMPARE(noBuild.unit, QStringLiteral("inch"));
}

// Each row pairs the bytes with a part of the one log line expected. The groups go from the
// archive inward: zip container, XML, triangle corners, coordinates, transforms, and finally a
// placement whose product overflows although its factors are finite, 1e30 times 1e10 being past
// the float range.
void Test3mfReader::brokenPackagesFail_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray model = modelXml(triangleObject(1), item(1));

    QTest::newRow("not a zip archive") << QByteArray("solid x\nendsolid x\n") << "not a 3MF file.";
    QTest::newRow("empty file") << QByteArray() << "the file is empty.";
    // This archive ends in an end record of 22 bytes without a comment. The next rows cut it away,
    // leave 12 of its bytes, or overwrite the offset found 16 bytes into it.
    const QByteArray whole = package(model);
    QTest::newRow("cut off") << whole.left(whole.size() / 2) << "the file is cut off.";
    QTest::newRow("end record short") << whole.left(whole.size() - 10) << "the file is cut off.";
    QTest::newRow("no entries") << zipOf({}) << "is an empty package.";
    // Its end record there, pointing past the end of the file for its list of contents.
    QTest::newRow("list of contents damaged")
        << QByteArray(whole).replace(whole.size() - 22 + 16, 4, QByteArray("\xff\xff\xff\x7f", 4))
        << "the file is damaged: its list of contents does not read.";
    // The text stops 13 characters after "<build>", in the middle of the item's attribute name.
    // The zip around it is whole, so the fault is found by the XML parser.
    QTest::newRow("model part cut off") << package(model.left(model.indexOf("<build>") + 20))
                                        << "that is not well-formed";
    QTest::newRow("mismatched tags") << package(QByteArray(model).replace("</resources>", "</resource>"))
                                     << "that is not well-formed";
    QTest::newRow("not XML at all") << package("\x01\x02 binary") << "that is not well-formed";
    // Well-formed XML is not enough; the root has to be a model element.
    QTest::newRow("no model element") << package("<?xml version=\"1.0\"?><other/>") << "holds no model element.";
    // A corner left out or that is no number names no vertex; it never stands for vertex 0.
    QTest::newRow("triangle without v2")
        << package(modelXml("<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" "
                            "z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"1\" "
                            "v3=\"2\"/></triangles></mesh></object>",
                            item(1)))
        << "line 1: the corner v2 of a triangle is \"\", not a vertex index.";
    QTest::newRow("corner that is no number")
        << package(modelXml("<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" "
                            "z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"1\" "
                            "v2=\"x\" v3=\"2\"/></triangles></mesh></object>",
                            item(1)))
        << "line 1: the corner v2 of a triangle is \"x\", not a vertex index.";
    // The mesh has one vertex, so 0 is its only valid index and 1 is the first beyond it.
    QTest::newRow("triangle beyond its mesh")
        << package(modelXml("<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/></vertices>"
                            "<triangles><triangle v1=\"0\" v2=\"0\" v3=\"1\"/></triangles></mesh></object>",
                            item(1)))
        << "line 1: a triangle corner names no vertex of its mesh.";
    // No item places object 2, but its triangles are checked all the same. It has no vertices at
    // all, so no index can be valid.
    QTest::newRow("unused object beyond its mesh")
        << package(modelXml(triangleObject(1) + "<object id=\"2\"><mesh><triangles><triangle v1=\"0\" v2=\"1\" "
                                                "v3=\"2\"/></triangles></mesh></object>",
                            item(1)))
        << "line 1: a triangle corner names no vertex of its mesh.";
    // Nor is a coordinate that is no number 0, or anything else.
    const QByteArray object = triangleObject(1);
    QTest::newRow("coordinate that is no number")
        << package(modelXml(QByteArray(object).replace("y=\"1\"", "y=\"a\""), item(1)))
        << "line 1: the y of a vertex is \"a\", not a number.";
    // An empty z is refused, unlike a z left out, which meshParts expects to read as 0.
    QTest::newRow("coordinate empty") << package(modelXml(QByteArray(object).replace(" z=\"1\"", " z=\"\""), item(1)))
                                      << "line 1: the z of a vertex is \"\", not a number.";
    // Numbers are read with a point whatever the locale, so "1,5" is neither 1.5 nor 1.
    QTest::newRow("comma as the decimal point")
        << package(modelXml(QByteArray(object).replace("x=\"1\"", "x=\"1,5\""), item(1)))
        << "line 1: the x of a vertex is \"1,5\", not a number.";
    QTest::newRow("the line of the coordinate")
        << package(modelXml(QByteArray(object).replace("y=\"1\"", "y=\"a\"").replace("<vertex", "\n<vertex"), item(1)))
        << "line 3: the y of a vertex is \"a\", not a number.";
    QTest::newRow("the line of the triangle")
        << package(modelXml(QByteArray(object).replace("v3=\"2\"", "v3=\"3\"").replace("<triangle ", "\n\n<triangle "),
                            item(1)))
        << "line 3: a triangle corner names no vertex of its mesh.";
    QTest::newRow("transform with a word") << package(modelXml(triangleObject(1), item(1, "1 0 0 0 1 0 0 0 1 a 0 0")))
                                           << "line 1: a transform that is not twelve finite numbers";
    QTest::newRow("transform of eleven numbers")
        << package(modelXml(triangleObject(1), item(1, "1 0 0 0 1 0 0 0 1 0 0"))) << "is not twelve finite numbers";
    QTest::newRow("transform of thirteen numbers")
        << package(modelXml(triangleObject(1), item(1, "1 0 0 0 1 0 0 0 1 0 0 0 1"))) << "is not twelve finite numbers";
    // "nan" may parse as a number but is not finite, so the message is the same as for a wrong
    // count.
    QTest::newRow("transform with nan") << package(modelXml(triangleObject(1), item(1, "1 0 0 0 nan 0 0 0 1 0 0 0")))
                                        << "is not twelve finite numbers";
    // A point that is not a finite number has no place: the model is not placed without it.
    const QString beyond = "is beyond the largest coordinate a model can have (3.4e+38).";
    QTest::newRow("nan") << package(modelXml(
                                QByteArray(object).replace("y=\"1\"", "y=\"nan\"").replace("<vertex", "\n<vertex"),
                                item(1)))
                         << "line 3: the y of a vertex, \"nan\", is not a number.";
    QTest::newRow("inf") << package(modelXml(QByteArray(object).replace("x=\"1\"", "x=\"-inf\""), item(1)))
                         << "line 1: the x of a vertex, \"-inf\", is infinite.";
    // 1e39 fits a double but not a float, which ends near 3.4e38, so the check has to be made
    // against the float range.
    QTest::newRow("1e39") << package(modelXml(QByteArray(object).replace(" z=\"1\"", " z=\"1e39\""), item(1)))
                          << "line 1: the z of a vertex, \"1e39\", " + beyond;
    // Too large even for a double. The message quotes only the beginning of the number, which
    // keeps the log line short.
    QTest::newRow("400 digits")
        << package(modelXml(QByteArray(object).replace(" z=\"1\"", " z=\"1" + QByteArray(400, '0') + "\""), item(1)))
        << "line 1: the z of a vertex, \"1000000000000000000000000000000000000000...\", " + beyond;
    // Each number finite, the placed point not.
    QTest::newRow("placed beyond the largest coordinate")
        << package(modelXml(triangleObject(1, {1e30f, 0, 0}), item(1, "1e10 0 0 0 1 0 0 0 1 0 0 0")))
        << "places object 1 beyond the largest coordinate a model can have.";
}

void Test3mfReader::brokenPackagesFail()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TevkRawMesh mesh;
    // Something to lose: the size of 1 checked after the read shows that a failed read leaves the
    // caller's mesh as it was.
    mesh.vertices << QVector3D(9, 9, 9);
    MeshTest::LogCapture log;
    QCOMPARE(read(bytes, &mesh), Status::Failed);
    QCOMPARE(mesh.vertices.size(), 1);
    // One line, naming the file.
    const QStringList errors = log.lines(QtCriticalMsg);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith("Loading Error: <buffer> ") && errors.first().contains(message),
             qPrintable(errors.first()));
}

void Test3mfReader::componentCycleIsSkipped()
{
    // 1 holds a triangle and component 2; 2 holds component 1 moved up: the cycle is cut where it
    // closes, every placement is written once per path.
    const QByteArray resources =
        "<object id=\"1\"><mesh><vertices><vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/>"
        "<vertex x=\"0\" y=\"0\" z=\"1\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles>"
        "</mesh><components><component objectid=\"2\"/></components></object>"
        "<object id=\"2\"><components><component objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 0 10\"/>"
        "<component objectid=\"2\"/></components></object>";
    TevkRawMesh mesh;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("object 1 contains itself"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("object 2 contains itself"));
    // Starting at 1, the triangle is written once. Inside 2, both components lead back to an
    // object already open on the path, so each gives a warning and nothing more.
    QCOMPARE(read(package(modelXml(resources, item(1))), &mesh), Status::Ok);
    QCOMPARE(mesh.vertices.size(), 3);

    TevkRawMesh fromTwo;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("object 2 contains itself"));
    QCOMPARE(read(package(modelXml(resources, item(2))), &fromTwo), Status::Ok);
    QCOMPARE(fromTwo.vertices.size(), 3);
    // Starting at 2, object 1 is reached through its transform, so (1, 0, 0) is raised by 10. Its
    // own component 2 closes the cycle.
    QCOMPARE(fromTwo.vertices[0], QVector3D(1, 0, 10));
}

void Test3mfReader::longNumbersReadAsWritten()
{
    // Digits past what a double holds still count, with or without an exponent, in a vertex and in
    // a placement alike.
    const QByteArray zeros(400, '0');
    // The x is 1 followed by 400 zeros times 10^-400, which is exactly 1. The y has its first
    // digit other than 0 at the 401st decimal place and so becomes 0.
    const QByteArray resources =
        triangleObject(1).replace("x=\"1\" y=\"0\"", "x=\"1" + zeros + "e-400\" y=\"0." + zeros + "1\"");
    // Makes sure the replacement took place. If the text of triangleObject changed, replace would
    // find nothing and the test would pass on plain numbers.
    QVERIFY(resources.contains(zeros));
    // In the same way the move is 2 in x and 0 in y and z, so the corner lands at 1 + 2 = 3.
    const QByteArray transform = "1 0 0 0 1 0 0 0 1 2" + zeros + "e-400 0." + zeros + "1 0";
    TevkRawMesh mesh;
    QCOMPARE(read(package(modelXml(resources, item(1, transform))), &mesh), Status::Ok);
    QCOMPARE(mesh.indices.size(), 3);
    // Looked up through the index, so the check does not depend on where the vertex is stored.
    QCOMPARE(mesh.vertices.at(int(mesh.indices.at(0))), QVector3D(3, 0, 0));
}

void Test3mfReader::inflationIsCapped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray head = "<model unit=\"millimeter\"><resources><object id=\"1\"><mesh><vertices>";
    const QByteArray tail = "</vertices></mesh></object></resources><build>" + item(1) + "</build></model>";
    // Each expands about a thousandfold, past the floor of the cap, and is built here, not stored.
    QTest::newRow("white space") << package(head + QByteArray(40 << 20, ' ') + tail);
    // Valid vertices this time, 27 bytes each and about a million of them, 27 MiB in all: the cap
    // applies to real content as well as to padding.
    QTest::newRow("vertices") << package(head + QByteArray("<vertex x=\"0\" y=\"0\" z=\"0\"/>").repeated(1 << 20) +
                                         tail);
    // The relationships part is inflated before any model part is looked for, so it needs the cap
    // too. This archive holds nothing else.
    QTest::newRow("relationships part") << zipOf(
        {{"_rels/.rels", "<Relationships>" + QByteArray(40 << 20, '\n') + "</Relationships>"}});
    // The archive's word for how much it holds counts for nothing: 0xFFFFFFF0 compressed bytes
    // would allow 128 GB at 32 to 1.
    QTest::newRow("declared compressed size past the file")
        << MeshTest::declareCompressedSize(package(head + QByteArray(40 << 20, ' ') + tail), 0xFFFFFFF0u);
}

void Test3mfReader::inflationIsCapped()
{
    QFETCH(QByteArray, bytes);
    // Proves that the archive itself is small. The parts unpack to 27 MiB or more from less than 1
    // MiB, so a refusal cannot come from the size of the file.
    QVERIFY(bytes.size() < (1 << 20));
    MeshTest::LogCapture log;
    TevkRawMesh mesh;
    QCOMPARE(read(bytes, &mesh), Status::Failed);
    // The vertices row has many good vertices before the cap is met, and none of them may be
    // handed over.
    QVERIFY(mesh.vertices.isEmpty());
    const QStringList errors = log.lines(QtCriticalMsg);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith("Loading Error: <buffer> ") && errors.first().contains("decompression bomb"),
             qPrintable(errors.first()));
}

// Objects that hold others ten times over make a short file stand for a huge model. The rows lie
// on both sides of the limit, which counts placements and not just triangles.
void Test3mfReader::fanOutIsBounded_data()
{
    QTest::addColumn<int>("levels");        // each holding the one below ten times
    QTest::addColumn<qint64>("placements"); // the limit; 0: the reader's own
    QTest::addColumn<int>("triangles");     // -1: refused
    // 10^5 copies of one triangle are well inside the real limit of a million placements ...
    QTest::newRow("10^5 copies load") << 5 << qint64(0) << 100000;
    // ... 10^8 are far beyond it.
    QTest::newRow("10^8 copies refused") << 8 << qint64(0) << -1;
    // A lower limit (as the fuzz harness sets) is honoured, components counted too.
    QTest::newRow("lowered limit") << 3 << qint64(1110) << -1;
    // The item places object 3 once, then come 10, 100 and 1000 placements below it: 1 + 10 + 100
    // + 1000 = 1111. One less, as in the row before, is refused.
    QTest::newRow("lowered limit, just enough") << 3 << qint64(1111) << 1000;
}

void Test3mfReader::fanOutIsBounded()
{
    QFETCH(int, levels);
    QFETCH(qint64, placements);
    QFETCH(int, triangles);
    // Object 0 holds the only triangle. Each level holds the one below ten times, so the item on
    // the top level yields 10^levels triangles while the file grows by just ten components a
    // level.
    QByteArray resources = triangleObject(0);
    for (int level = 1; level <= levels; ++level) {
        resources += "<object id=\"" + QByteArray::number(level) + "\"><components>";
        for (int i = 0; i < 10; ++i)
            resources += "<component objectid=\"" + QByteArray::number(level - 1) + "\"/>";
        resources += "</components></object>";
    }
    TevkReadControl control;
    // A row with 0 leaves the default of the control untouched.
    if (placements > 0)
        control.maxPlacements = placements;
    TevkRawMesh mesh;
    if (triangles < 0)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("too many times to load"));
    QCOMPARE(read(package(modelXml(resources, item(levels))), &mesh, control),
             triangles < 0 ? Status::Failed : Status::Ok);
    // A refusal leaves no triangles behind, even though the limit may be met after many
    // placements.
    QCOMPARE(mesh.indices.size(), triangles < 0 ? 0 : 3 * triangles);
}

void Test3mfReader::cancelStopsTheRead()
{
    // Set before the read starts, so the outcome does not depend on timing. The control holds only
    // a pointer, so the flag has to outlive the read.
    std::atomic_bool cancel{true};
    TevkReadControl control;
    control.cancelFlag = &cancel;
    TevkRawMesh mesh;
    // The package is a good one, so nothing but the flag can end the read, and a cancelled read is
    // told apart from a failed one.
    QCOMPARE(read(package(modelXml(triangleObject(1), item(1))), &mesh, control), Status::Canceled);
    QVERIFY(mesh.vertices.isEmpty());
}

void Test3mfReader::importerFillsTheMeshRecord()
{
    Tevk3MFImporter importer;
    // The ending is compared without regard to case, and only the last one counts.
    QVERIFY(importer.canRead("plate.3MF"));
    QVERIFY(!importer.canRead("plate.3mf.zip"));
    TevkModelData model;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown object 4"));
    importer.readFile(QStringLiteral(TEVK_FIXTURES_DIR "/3mf/components.3mf"), &model);
    // The same 4 + 4 + 3 vertices as in fixturePackage, now reached through the importer.
    QCOMPARE(model.getVertexArray()->size(), 11);
    QCOMPARE(model.getValueUnit(), QStringLiteral("inch"));

    // Without a unit attribute the model is in millimetres, the format's default.
    TevkModelData plain;
    importer.readBuffer(package(modelXml(triangleObject(1), item(1))), "plain", &plain);
    // The core reports only that there is no unit; the default shows up at this level.
    QCOMPARE(plain.getValueUnit(), QStringLiteral("millimeter"));
    QCOMPARE(plain.getIndexArray()->size(), 3);

    TevkModelData broken;
    // A missing file is one line that names it.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Loading Error: .*missing.3mf cannot be opened.$"));
    // The importer throws its status where the core returns it. QFAIL marks the case in which
    // nothing is thrown, as the test would otherwise go on without a check.
    try {
        importer.readFile(TevkTestEnv::home() + "/missing.3mf", &broken);
        QFAIL("a missing file was read");
    } catch (BaseImporter::ImportStatus status) {
        QCOMPARE(status, BaseImporter::Failed);
    }
    // Still null after the failed read; the same record is then used for the cancelled one.
    QVERIFY(!broken.getVertexArray());

    const std::atomic_bool canceled{true};
    importer.setCancelSource(&canceled);
    try {
        importer.readBuffer(package(modelXml(triangleObject(1), item(1))), "cancelled", &broken);
        QFAIL("a cancelled read finished");
    } catch (BaseImporter::ImportStatus status) {
        QCOMPARE(status, BaseImporter::Canceled);
    }
    // The flag is declared after the importer and is therefore destroyed first, so the importer is
    // not left with a pointer to it.
    importer.setCancelSource(nullptr);
}

void Test3mfReader::fuzzFixtures_data()
{
    MeshTest::addFuzzFixtureRows(QStringLiteral("3mf_model"));
}

// Inputs kept from fuzzing and hostile inputs: each read ends in time, ok or failed, and what an
// ok read hands back is whole triangles whose corners name finite vertices.
void Test3mfReader::fuzzFixtures()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TevkRawMesh mesh;
    QElapsedTimer timer;
    timer.start();
    // A file ending in .model is a bare model part and is wrapped in a package first; other files
    // are archives already. The wrapping is inside the measured time.
    const Status status = read(path.endsWith(".model") ? package(bytes) : bytes, &mesh);
    // The limit is 20 seconds and is checked before the status, so failed reads are held to it as
    // well.
    QVERIFY(timer.elapsed() < 20000);
    // No cancel flag is given, so this status would have no cause.
    QVERIFY(status != Status::Canceled);
    if (status != Status::Ok)
        return;
    MeshTest::verifyWholeMesh(mesh);
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// for the test to link.
TEVK_TEST_MAIN(Test3mfReader)
#include "tst_3mf_reader.moc"
