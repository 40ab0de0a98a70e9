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
    void checksModelAndProjectFiles_data();
    void checksModelAndProjectFiles();
    void readsTheFile_data();
    void readsTheFile();
    void answersInTheOrderTheFilesCame();
    void refusesWhatWaitsWhenTheWindowGoes();
    void reasonAsAClause_data();
    void reasonAsAClause();
};

void TestHandOverCheck::checksModelAndProjectFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("checked");
    QTest::newRow("stl") << "/m/part.stl" << true;
    QTest::newRow("capital OBJ") << "/m/PART.OBJ" << true;
    QTest::newRow("3mf") << "/m/part.3mf" << true;
    QTest::newRow("amf") << "/m/part.amf" << true;
    QTest::newRow("project") << "/m/plate.tevk" << true;
    QTest::newRow("other") << "/m/run.py" << false;
    QTest::newRow("nothing (a print)") << QString() << false;
}

void TestHandOverCheck::checksModelAndProjectFiles()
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
    QTest::addColumn<QString>("reason"); // empty: as the reader's log line says, whatever it is
    QByteArray noise(3000, '\0');
    QRandomGenerator random(17);
    for (char& c : noise)
        c = char(random.bounded(256));
    QFile golden(TEVK_FIXTURES_DIR "/project/golden.tevk");
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const QByteArray project = golden.readAll();
    QTest::newRow("text STL") << "part.stl" << tetrahedron() << true << QString();
    QTest::newRow("OBJ") << "part.obj" << QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n") << true << QString();
    QTest::newRow("zero bytes") << "empty.stl" << QByteArray() << false << QString();
    QTest::newRow("random bytes") << "noise.stl" << noise << false << QString();
    QTest::newRow("a word for a coordinate") << "blah.stl" << tetrahedron(4, "0 0 blah") << false
                                             << "line 27: the vertex coordinate \"blah\" is not a number.";
    QTest::newRow("a facet of four vertices")
        << "four.stl" << tetrahedron().replace("vertex 0 0 10\nendloop", "vertex 0 0 10\nvertex 1 1 1\nendloop")
        << false << QString();
    QTest::newRow("OBJ with a word for a coordinate")
        << "blah.obj" << QByteArray("v 0 0 0\nv 1 0 0\nv 0 one 0\nf 1 2 3\n") << false
        << "line 3: the vertex coordinate \"one\" is not a number.";
    QTest::newRow("missing") << "gone.stl" << QByteArray() << false << "cannot be opened.";
    // A project is read as its loader reads it, before the window says anything of it.
    QTest::newRow("project") << "plate.tevk" << project << true << QString();
    QTest::newRow("project of zero bytes") << "empty.tevk" << QByteArray() << false << QString();
    QTest::newRow("project of random bytes") << "noise.tevk" << noise << false << QString();
    QTest::newRow("project cut in half") << "half.tevk" << project.left(project.size() / 2) << false << QString();
    QTest::newRow("missing project") << "gone.tevk" << QByteArray() << false << QString();
}

void TestHandOverCheck::readsTheFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = name.startsWith("gone") ? dir.filePath(name) : write(dir, name, bytes);
    QVERIFY(!path.isEmpty());
    TevkLogCapture log;
    TevkHandOverCheck check;
    QList<bool> verdicts;
    QString why = "not set";
    check.check(path, [&](bool ok, const QString& said) {
        verdicts << ok;
        why = said;
    });
    QVERIFY(verdicts.isEmpty()); // answered later, from this thread's event loop
    QTRY_COMPARE(verdicts.size(), 1);
    QCOMPARE(verdicts.first(), readable);
    if (readable) {
        QCOMPARE(why, QString());
        QVERIFY(log.lines(QtCriticalMsg).isEmpty());
        return;
    }
    // The reader's own line says why, naming the file; the check gives that reason, word for
    // word, without the file's name.
    const QStringList lines = log.lines(QtCriticalMsg).filter("Loading Error:");
    QVERIFY2(!lines.isEmpty(), qPrintable(log.lines(QtWarningMsg).join('\n')));
    QVERIFY2(lines.first().contains(path), qPrintable(lines.first()));
    QVERIFY(!why.isEmpty());
    QVERIFY2(!why.contains(path), qPrintable(why));
    QCOMPARE(why, lines.first().mid(lines.first().indexOf(path) + path.size()).simplified());
    if (!reason.isEmpty())
        QCOMPARE(why, reason);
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
    // A print has nothing to read and a project is read in its turn: neither overtakes the model
    // that came before.
    for (const QString& path : {large, QString(), broken, QString(TEVK_FIXTURES_DIR "/project/golden.tevk"), small})
        check.check(path, [&answered, path](bool ok, const QString&) {
            answered << (path.isEmpty() ? QString("print") : QFileInfo(path).fileName()) + (ok ? "" : " refused");
        });
    QCOMPARE(check.waiting(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 5, 30000);
    QCOMPARE(answered, (QStringList{"large.stl", "print", "broken.stl refused", "golden.tevk", "small.stl"}));
    QCOMPARE(check.waiting(), 0);
}

// The window closed: what waits and the file being read are answered at once, in order, and the
// read's own end answers nothing twice.
void TestHandOverCheck::refusesWhatWaitsWhenTheWindowGoes()
{
    QTemporaryDir dir;
    const QString large = write(dir, "large.stl", tetrahedron(400000));
    const QString small = write(dir, "small.stl", tetrahedron());
    TevkHandOverCheck check;
    QStringList answered;
    for (const QString& path : {large, QString(), small})
        check.check(path, [&answered, path](bool ok, const QString& why) {
            answered << (path.isEmpty() ? QString("print") : QFileInfo(path).fileName()) + (ok ? "" : " refused") +
                            (why.isEmpty() ? "" : ": " + why);
        });
    check.refuseWaiting();
    QCOMPARE(answered, (QStringList{"large.stl refused", "print refused", "small.stl refused"}));
    // The next one is read once the cancelled read has ended.
    check.check(small, [&answered](bool ok, const QString&) { answered << (ok ? "small.stl again" : "refused"); });
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 4, 30000);
    QCOMPARE(answered.last(), QString("small.stl again"));
    QTest::qWait(100);
    QCOMPARE(answered.size(), 4);
}

void TestHandOverCheck::reasonAsAClause_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("clause");
    QTest::newRow("a line") << "line 11: the vertex coordinate \"blah\" is not a number."
                            << "line 11: the vertex coordinate \"blah\" is not a number";
    QTest::newRow("the file is the subject") << "is not ASCII or Binary."
                                             << "it is not ASCII or Binary";
    QTest::newRow("spaces") << "  cannot be opened.  "
                            << "it cannot be opened";
    QTest::newRow("a noun first") << "index out of range."
                                  << "index out of range";
    QTest::newRow("a face corner") << "face corner 9 names no vertex, line 5"
                                   << "face corner 9 names no vertex, line 5";
}

void TestHandOverCheck::reasonAsAClause()
{
    QFETCH(QString, reason);
    QFETCH(QString, clause);
    QCOMPARE(TevkHandOverCheck::asClause(reason), clause);
}

TEVK_TEST_MAIN(TestHandOverCheck)
#include "tst_hand_over_check.moc"
