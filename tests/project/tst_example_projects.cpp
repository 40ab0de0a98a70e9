// The example projects of the library bundle, as tools/examplegen writes them: each is a project
// file that the writer's format allows, with one closed, consistently wound mesh standing on the
// plate, the fast-mode flag of its folder, no printer type, and a preview picture.

#include "TevkTestEnv.h"

#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QtTest/QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <limits>

class TestExampleProjects : public QObject
{
    Q_OBJECT
private slots:
    void example_data();
    void example();
};

void TestExampleProjects::example_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("fastMode");
    for (const char* name : {"Cylindrical whole column", "Egg", "Hand Drill Shell", "Rook", "Tooth"})
        QTest::newRow(name) << QString(":/PartLibrary/Normal Printing Mode/%1").arg(name) << false;
    for (const char* name : {"Egg", "Hand Drill Shell"})
        QTest::newRow(qPrintable(QString("JVX %1").arg(name)))
            << QString(":/PartLibrary/JVX Printing Mode/%1").arg(name) << true;
}

void TestExampleProjects::example()
{
    QFETCH(QString, base);
    QFETCH(bool, fastMode);

    QFile file(base + ".tevk");
    QVERIFY2(file.exists(), qPrintable(file.fileName()));
    QuaZip zip(&file);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QCOMPARE(zip.getFileNameList(), QStringList{"scene.info"});
    QVERIFY(zip.goToFirstFile());
    QuaZipFile entry(&zip);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QString error;
    QVERIFY2(doc.setContent(entry.readAll(), &error), qPrintable(error));
    entry.close();

    QCOMPARE(doc.documentElement().tagName(), QString("Scene"));
    QCOMPARE(doc.documentElement().attribute("Version"), QString(TEVK_VERSION_NUMBER));
    // An example names no printer: opening it keeps the user's printer type (a named one would
    // switch it, or warn when the title bar does not offer it).
    const QDomNodeList printers = doc.elementsByTagName("Printer");
    QCOMPARE(printers.size(), 1);
    QVERIFY2(printers.at(0).toElement().attribute("PrinterType").isEmpty(),
             qPrintable(printers.at(0).toElement().attribute("PrinterType")));
    QCOMPARE(doc.elementsByTagName("Model").size(), 1);
    QCOMPARE(doc.elementsByTagName("Object").size(), 1);

    const QDomNodeList vertexes = doc.elementsByTagName("Vertex");
    float minZ = std::numeric_limits<float>::max(), maxZ = -minZ;
    for (int i = 0; i < vertexes.size(); ++i) {
        const float z = vertexes.at(i).toElement().attribute("z").toFloat();
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    // Centred on its box, as the loader leaves a mesh, and placed on the plate.
    QVERIFY(qAbs(minZ + maxZ) < 1e-3f);
    const float translationZ = doc.elementsByTagName("Translation").at(0).toElement().attribute("z").toFloat();
    QVERIFY2(qAbs(translationZ + minZ) < 1e-3f, qPrintable(QString::number(translationZ + minZ)));

    // A few thousand triangles, every one naming existing vertices, and every edge met once in
    // each direction: closed and wound one way, so opening it offers no repair.
    const QDomNodeList triangles = doc.elementsByTagName("Triangle");
    QVERIFY2(triangles.size() >= 1500 && triangles.size() <= 6000, qPrintable(QString::number(triangles.size())));
    const uint n = uint(vertexes.size());
    QSet<quint64> edges;
    for (int i = 0; i < triangles.size(); ++i) {
        const QDomElement t = triangles.at(i).toElement();
        const uint v[3] = {t.attribute("v1").toUInt(), t.attribute("v2").toUInt(), t.attribute("v3").toUInt()};
        for (int k = 0; k < 3; ++k) {
            QVERIFY(v[k] < n);
            const quint64 edge = (quint64(v[k]) << 32) | v[(k + 1) % 3];
            QVERIFY2(!edges.contains(edge), "an edge is used twice in one direction");
            edges.insert(edge);
        }
    }
    for (quint64 edge : edges)
        QVERIFY2(edges.contains((edge << 32) | (edge >> 32)), "an open edge");

    const QDomNodeList ranges = doc.elementsByTagName("NewSegment");
    QCOMPARE(ranges.size(), 1);
    QCOMPARE(ranges.at(0).toElement().attribute("JVX"), QString(fastMode ? "1" : "0"));

    const QImage preview(base + ".png");
    QVERIFY(!preview.isNull());
    QCOMPARE(preview.pixelColor(0, 0).alpha(), 0);
    int drawn = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            drawn += preview.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    QVERIFY2(drawn > preview.width() * preview.height() / 5, "the model hardly shows");
}

TEVK_TEST_MAIN(TestExampleProjects)
#include "tst_example_projects.moc"
