// The read of a model file that a later start hands over, made before the running copy answers:
// a file the loader would refuse is refused there, in the order the files came.
#include "TevkHandOverCheck.h"
#include "TevkLogCapture.h"
#include "TevkTestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// A closed tetrahedron of 10 mm, in text, with facets more than the four when asked: the
// extra ones repeat the last.
QByteArray tetrahedron(int facets = 4, const QByteArray& lastCorner = "0 0 10")
{
    const char* corners[4][3] = {{"0 0 0", "0 10 0", "10 0 0"},
                                 {"0 0 0", "10 0 0", "0 0 10"},
                                 {"0 0 0", "0 0 10", "0 10 0"},
                                 {"10 0 0", "0 10 0", nullptr}};
    QByteArray text = "solid t\n";
    for (int f = 0; f < facets; ++f) {
        text += "facet normal 0 0 0\nouter loop\n";
        for (const char* corner : corners[std::min(f, 3)])
            text += QByteArray("vertex ") + (corner ? QByteArray(corner) : lastCorner) + "\n";
        text += "endloop\nendfacet\n";
    }
    return text + "endsolid t\n";
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

} // namespace

class TestHandOverCheck : public QObject
{
    Q_OBJECT
private slots:
    void checksModelFilesOnly_data();
    void checksModelFilesOnly();
    void readsTheFile_data();
    void readsTheFile();
    void answersInTheOrderTheFilesCame();
};

void TestHandOverCheck::checksModelFilesOnly_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("checked");
    QTest::newRow("stl") << "/m/part.stl" << true;
    QTest::newRow("capital OBJ") << "/m/PART.OBJ" << true;
    QTest::newRow("3mf") << "/m/part.3mf" << true;
    QTest::newRow("amf") << "/m/part.amf" << true;
    // A project's own loader says in the window what it could not read.
    QTest::newRow("project") << "/m/plate.tevk" << false;
    QTest::newRow("other") << "/m/run.py" << false;
}

void TestHandOverCheck::checksModelFilesOnly()
{
    QFETCH(QString, path);
    QFETCH(bool, checked);
    QCOMPARE(TevkHandOverCheck::checks(path), checked);
}

void TestHandOverCheck::readsTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QByteArray noise(3000, '\0');
    QRandomGenerator random(17);
    for (char& c : noise)
        c = char(random.bounded(256));
    QTest::newRow("text STL") << "part.stl" << tetrahedron() << true;
    QTest::newRow("OBJ") << "part.obj" << QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n") << true;
    QTest::newRow("zero bytes") << "empty.stl" << QByteArray() << false;
    QTest::newRow("random bytes") << "noise.stl" << noise << false;
    QTest::newRow("a word for a coordinate") << "blah.stl" << tetrahedron(4, "0 0 blah") << false;
    QTest::newRow("a facet of four vertices")
        << "four.stl" << tetrahedron().replace("vertex 0 0 10\nendloop", "vertex 0 0 10\nvertex 1 1 1\nendloop")
        << false;
    QTest::newRow("OBJ with a word for a coordinate")
        << "blah.obj" << QByteArray("v 0 0 0\nv 1 0 0\nv 0 one 0\nf 1 2 3\n") << false;
    QTest::newRow("missing") << "gone.stl" << QByteArray() << false;
}

void TestHandOverCheck::readsTheFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    const QString path = name.startsWith("gone") ? dir.filePath(name) : write(dir, name, bytes);
    QVERIFY(!path.isEmpty());
    TevkLogCapture log;
    TevkHandOverCheck check;
    QList<bool> verdicts;
    check.check(path, [&verdicts](bool ok) { verdicts << ok; });
    QVERIFY(verdicts.isEmpty()); // answered later, from this thread's event loop
    QTRY_COMPARE(verdicts.size(), 1);
    QCOMPARE(verdicts.first(), readable);
    // The importer's own line says why, naming the file.
    QCOMPARE(log.has(QtCriticalMsg, {"Loading Error:", path}), !readable);
}

void TestHandOverCheck::answersInTheOrderTheFilesCame()
{
    QTemporaryDir dir;
    // Long enough to be read well after the small one would be.
    const QString large = write(dir, "large.stl", tetrahedron(200000));
    const QString small = write(dir, "small.stl", tetrahedron());
    const QString broken = write(dir, "broken.stl", QByteArray());
    QVERIFY(!large.isEmpty() && !small.isEmpty() && !broken.isEmpty());
    TevkHandOverCheck check;
    QStringList answered;
    for (const QString& path : {large, broken, small})
        check.check(path,
                    [&answered, path](bool ok) { answered << QFileInfo(path).fileName() + (ok ? "" : " refused"); });
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 3, 30000);
    QCOMPARE(answered, (QStringList{"large.stl", "broken.stl refused", "small.stl"}));
}

TEVK_TEST_MAIN(TestHandOverCheck)
#include "tst_hand_over_check.moc"
