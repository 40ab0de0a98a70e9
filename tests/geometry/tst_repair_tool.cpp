// The stand-alone repair tool: where repaired files go, what a bad input does, closing a small
// hole, leaving a large one, and how often the progress bar moves.
#include "RepairImpl.h"
#include "TevkHalfEdgeBuilder.h"
#include "TevkMessageBox.h"
#include "TevkModelData.h"
#include "TevkRepairTool.h"
#include "TevkSTLImporter.h"
#include "TevkTestEnv.h"
#include "TevkVertexWelder.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include <cmath>

namespace {

using Tri = std::array<QVector3D, 3>;

// A unit cube wound outward, as twelve triangles.
QVector<Tri> cube()
{
    const QVector3D v[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // The order matters to the tests: removeLast drops {3, 4, 7}, one half of the x = 0 side, and
    // leaves a hole with three edges.
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    QVector<Tri> out;
    for (const auto& t : f)
        out.append({v[t[0]], v[t[1]], v[t[2]]});
    return out;
}

// A cone over a ring of n points: its open base has n border edges.
QVector<Tri> cone(int n)
{
    QVector<Tri> out;
    const QVector3D apex(0, 0, 5);
    for (int i = 0; i < n; ++i) {
        // The modulo makes the last triangle end on exactly the point where the first began. The
        // sine of 2 pi is not exactly 0 in floating point, so without it the seam could stay open
        // after welding.
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * ((i + 1) % n) / n;
        out.append({apex, QVector3D(float(10 * std::cos(a0)), float(10 * std::sin(a0)), 0),
                    QVector3D(float(10 * std::cos(a1)), float(10 * std::sin(a1)), 0)});
    }
    return out;
}

void writeBinaryStl(const QString& path, const QVector<Tri>& triangles)
{
    QFile file(path);
    // A failing QVERIFY returns only from this helper, which is why it returns void; the calling
    // test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // QDataStream writes big-endian by default and widens floats to eight bytes. Binary STL wants
    // little-endian and four bytes, so both settings are needed before the first value.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out.writeRawData(QByteArray(80, '\0').constData(), 80);
    out << quint32(triangles.size());
    // Each triangle takes 50 bytes: a normal, left at zero, three corners and a two-byte field.
    // After the 80-byte header and the count, a cube makes 84 + 12 * 50 = 684 bytes.
    for (const Tri& t : triangles) {
        out << 0.0f << 0.0f << 0.0f;
        for (const QVector3D& p : t)
            out << p.x() << p.y() << p.z();
        out << quint16(0);
    }
}

struct ReadBack
{
    int triangles = 0;
    int borderHalfEdges = 0;
};

// Reads a written file with the application's own STL reader, welds it as loading does, and
// counts the half-edges without a twin.
ReadBack readBack(const QString& path)
{
    ReadBack result;
    TevkModelData model;
    TevkSTLImporter importer;
    try {
        importer.readFile(path, &model);
    } catch (...) {
        // No real file has -1 triangles, so an unreadable file cannot match an expected count.
        result.triangles = -1;
        return result;
    }
    QVector<QVector3D> welded;
    TevkVertexWelder welder(welded);
    std::vector<unsigned int> indices;
    // STL stores the corners of each triangle separately, 36 for a cube. Only after welding them
    // to 8 shared vertices can neighbouring triangles find each other; without it every half-edge
    // would count as border.
    for (unsigned int i : *model.getIndexArray())
        indices.push_back(welder.weld(model.getVertexArray()->at(int(i))));
    std::vector<HalfEdge> halfEdges;
    bool closed = false;
    TevkHalfEdgeBuilder::build(indices.data(), int(indices.size()), unsigned(welded.size()), halfEdges, nullptr,
                               closed);
    result.triangles = int(indices.size() / 3);
    for (const HalfEdge& h : halfEdges)
        if (h.twin == 0xFFFFFFFFu)
            ++result.borderHalfEdges;
    return result;
}

QStringList filesIn(const QString& dir)
{
    // Sorted by name so that lists can be compared directly. Subfolders are not listed.
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

// init and cleanup run around every test and every data row, so each one gets an empty folder and
// an empty list of box texts.
class TestRepairTool : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void outputPath_data();
    void outputPath();
    void holeInACubeIsClosed_data();
    void holeInACubeIsClosed();
    void largeOpeningStaysOpen();
    void unknownSuffixShowsTheErrorAndWritesNothing();
    void failedLoadNeverSavesThePreviousMesh();
    void unreadableFileFails();
    void emptyListFinishesAtOnce();
    void progressBarIsThinned();

private:
    QTemporaryDir* m_dir = nullptr;
    QStringList m_boxTexts; // texts of every error box shown
};

void TestRepairTool::init()
{
    m_dir = new QTemporaryDir;
    m_boxTexts.clear();
    // Answers each message box in code, so that no test waits for a click. The label texts of one
    // box are joined into one entry, which makes the size of m_boxTexts the number of boxes shown.
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        QStringList texts;
        for (QLabel* label : box.findChildren<QLabel*>())
            texts << label->text();
        m_boxTexts << texts.join('|');
        return int(TevkMessageBox::Yes);
    });
}

void TestRepairTool::cleanup()
{
    // The hook holds a pointer to this object and must not outlive the test that set it.
    TevkMessageBox::setAnswerHook(nullptr);
    delete m_dir;
    m_dir = nullptr;
}

void TestRepairTool::outputPath_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("stl") << "/data/part.stl"
                         << "/data/part_repaired.stl";
    QTest::newRow("upper-case STL") << "/data/part.STL"
                                    << "/data/part_repaired.stl";
    QTest::newRow("obj") << "/data/part.obj"
                         << "/data/part_repaired.stl";
    // Only a dot after the last slash starts a suffix. Cutting at the last dot of the whole path
    // would turn the row after this one into /data_repaired.stl.
    QTest::newRow("dotted folder") << "/data.old/part.stl"
                                   << "/data.old/part_repaired.stl";
    QTest::newRow("dotted folder, no suffix") << "/data.old/part"
                                              << "/data.old/part_repaired.stl";
    QTest::newRow("two dots") << "/data/part.v2.stl"
                              << "/data/part.v2_repaired.stl";
}

void TestRepairTool::outputPath()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    // Works on the text alone: none of these paths needs to exist.
    QCOMPARE(RepairImpl::outputPathFor(input), output);
}

void TestRepairTool::holeInACubeIsClosed_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("STL") << "part.STL";
    QTest::newRow("obj") << "part.obj";
    QTest::newRow("qobj") << "part.qobj";
}

void TestRepairTool::holeInACubeIsClosed()
{
    QFETCH(QString, name);
    const QString input = m_dir->filePath(name);
    // The comparison is case-sensitive and picks the first row only, which thereby also checks
    // that an upper-case suffix loads.
    if (name.endsWith("STL")) {
        QVector<Tri> open = cube();
        open.removeLast();
        writeBinaryStl(input, open);
    } else {
        // Five quads of a cube: the top is missing, a four-edge hole.
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Indices in an OBJ file start at 1. The five quads make 10 triangles, and the four-edge
        // hole takes 2 more, so the result has 12, the same as 11 + 1 for the STL row.
        file.write("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                   "f 1 4 3 2\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
    }
    TevkRepairTool tool;
    QSignalSpy finished(&tool, &TevkRepairTool::sig_finished);
    // The whole run happens inside this emit: the checks below follow without waiting for events.
    // The spy has to exist before it.
    emit tool.sig_repairMesh({input});
    // Checked first, so that a failed load or save prints the text of its box instead of a bare
    // count mismatch.
    QVERIFY2(m_boxTexts.isEmpty(), qPrintable(m_boxTexts.join('\n')));
    QCOMPARE(finished.count(), 1);
    const QString output = m_dir->filePath("part_repaired.stl");
    QCOMPARE(finished.first().first().toStringList(), QStringList{output});
    const ReadBack back = readBack(output);
    QCOMPARE(back.triangles, 12);
    QCOMPARE(back.borderHalfEdges, 0);
    QCOMPARE(tool.worker()->getDir(), QFileInfo(input).absolutePath());
}

void TestRepairTool::largeOpeningStaysOpen()
{
    // 400 border edges is over the limit: no pass finds a hole to close, so the tenth pass closes
    // none and the file is written as it is.
    const QString input = m_dir->filePath("cone.stl");
    writeBinaryStl(input, cone(400));
    TevkRepairTool tool;
    QSignalSpy finished(&tool, &TevkRepairTool::sig_finished);
    emit tool.sig_repairMesh({input});
    QVERIFY(m_boxTexts.isEmpty());
    QCOMPARE(finished.count(), 1);
    const ReadBack back = readBack(m_dir->filePath("cone_repaired.stl"));
    QCOMPARE(back.triangles, 400);
    QCOMPARE(back.borderHalfEdges, 400);

    // Below the limit the same shape is closed.
    const QString small = m_dir->filePath("small.stl");
    // Together with the cone above this puts the limit between 299 and 400 edges. The same tool is
    // used again, so the spy counts on to 2 and the first run must leave nothing behind that
    // disturbs the second.
    writeBinaryStl(small, cone(299));
    emit tool.sig_repairMesh({small});
    QCOMPARE(finished.count(), 2);
    QCOMPARE(readBack(m_dir->filePath("small_repaired.stl")).borderHalfEdges, 0);
}

void TestRepairTool::unknownSuffixShowsTheErrorAndWritesNothing()
{
    QDir(m_dir->path()).mkdir("data.old");
    const QString folder = m_dir->filePath("data.old");
    const QString input = folder + "/part";
    QVector<Tri> open = cube();
    open.removeLast();
    // The content is a readable binary STL, so it is the absent suffix that makes the load fail.
    writeBinaryStl(input, open);
    const QStringList before = filesIn(folder);

    TevkRepairTool tool;
    QSignalSpy finished(&tool, &TevkRepairTool::sig_finished);
    emit tool.sig_repairMesh({input});
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_boxTexts.size(), 1);
    QVERIFY2(m_boxTexts.first().contains("Error encountered while loading file:\"part\""),
             qPrintable(m_boxTexts.first()));
    QCOMPARE(filesIn(folder), before);
    // Checks the parent folder too, where a name cut at the dot of data.old would have ended up.
    // The folder itself does not appear, as only files are listed.
    QCOMPARE(filesIn(m_dir->path()), QStringList());
}

void TestRepairTool::failedLoadNeverSavesThePreviousMesh()
{
    const QString good = m_dir->filePath("good.stl");
    writeBinaryStl(good, cube());
    const QString bad = m_dir->filePath("bad.txt");
    // The same bytes under another suffix: the second load fails for its name, not its content.
    QFile(good).copy(bad);

    TevkRepairTool tool;
    QSignalSpy finished(&tool, &TevkRepairTool::sig_finished);
    emit tool.sig_repairMesh({good, bad});
    QCOMPARE(finished.count(), 0); // the run stopped at the second file
    QCOMPARE(m_boxTexts.size(), 1);
    // The file done before the error is kept; stopping the run does not undo it.
    QVERIFY(QFile::exists(m_dir->filePath("good_repaired.stl")));
    QVERIFY(!QFile::exists(m_dir->filePath("bad_repaired.stl")));

    // Driven step by step: the failed load leaves nothing to save.
    RepairImpl worker;
    QString error;
    QVERIFY(worker.open(good, error, &TevkRepairTool::QCallBack, nullptr));
    QCOMPARE(worker.faceCount(), 12);
    // A failed open must also drop the 12 faces of the file before it. Otherwise a save that
    // followed would write the old mesh under the new name.
    QVERIFY(!worker.open(bad, error, &TevkRepairTool::QCallBack, nullptr));
    QCOMPARE(worker.faceCount(), 0);
    QCOMPARE(worker.vertexCount(), 0);
}

void TestRepairTool::unreadableFileFails()
{
    const QString garbage = m_dir->filePath("garbage.stl");
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 25 bytes, shorter than the 84 that a binary STL needs before its first triangle. The file is
    // closed afterwards so that the text is on disk when the worker reads it.
    file.write("this is not a mesh at all");
    file.close();
    const QString empty = m_dir->filePath("empty.obj");
    QFile emptyFile(empty);
    QVERIFY(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();

    RepairImpl worker;
    // Three ways to fail, content that is no mesh, an empty file and an absent one, have to give
    // the same kind of message with the base name in it.
    for (const QString& path : {garbage, empty, m_dir->filePath("missing.stl")}) {
        QString error;
        QVERIFY2(!worker.open(path, error, &TevkRepairTool::QCallBack, nullptr), qPrintable(path));
        QVERIFY(error.startsWith("Error encountered while loading file:\"" + QFileInfo(path).completeBaseName()));
    }
    QString error;
    QVERIFY(!worker.save(m_dir->filePath("out.ply"), error, &TevkRepairTool::QCallBack, nullptr));
    QVERIFY(error.startsWith("Error encountered while exportering file out:"));
    // The refused export must not leave an out.ply behind, not even an empty one.
    QCOMPARE(filesIn(m_dir->path()), QStringList({"empty.obj", "garbage.stl"}));
}

void TestRepairTool::emptyListFinishesAtOnce()
{
    TevkRepairTool tool;
    QSignalSpy finished(&tool, &TevkRepairTool::sig_finished);
    emit tool.sig_repairMesh({});
    // An empty list still has to report once, with an empty result, so that whoever waits for the
    // signal is released.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toStringList(), QStringList());
    QVERIFY(m_boxTexts.isEmpty());
}

void TestRepairTool::progressBarIsThinned()
{
    TevkRepairTool tool;
    QProgressBar* bar = TevkRepairTool::qb;
    QVERIFY(bar);
    QCOMPARE(tool.size(), QSize(400, 50));
    // Earlier tests have started the process-wide clock: this call may move the bar and restart
    // it; nothing moves within 100 ms after.
    TevkRepairTool::QCallBack(10, "");
    // Read back instead of assumed: whether the call with 10 moved the bar depends on how long ago
    // the clock was last restarted.
    const int start = bar->value();
    TevkRepairTool::QCallBack(11, "");
    TevkRepairTool::QCallBack(12, "");
    QCOMPARE(bar->value(), start);
    QTest::qWait(120);
    TevkRepairTool::QCallBack(13, "");
    QCOMPARE(bar->value(), 13);
    // The move to 13 has just restarted the clock, so 14 falls within the 100 ms and the bar does
    // not take it.
    TevkRepairTool::QCallBack(14, "");
    QCOMPARE(bar->value(), 13);
    QTest::qWait(120);
    // The bar shows 13, so the repeat is judged against the last value passed in, 14, and not
    // against the value shown.
    TevkRepairTool::QCallBack(14, ""); // a repeated value is ignored, even after the wait
    QCOMPARE(bar->value(), 13);
    // Follows without a wait and still moves the bar, so the ignored repeat before it did not
    // restart the clock.
    TevkRepairTool::QCallBack(15, "");
    QCOMPARE(bar->value(), 15);

    // A newer dialog takes the bar over; a callback after it is gone touches nothing.
    {
        TevkRepairTool newer;
        QVERIFY(TevkRepairTool::qb != bar);
    }
    // The pointer clears itself when the newer bar is destroyed, and it does not go back to the
    // older tool, which still exists.
    QVERIFY(TevkRepairTool::qb.isNull());
    // Lets the 100 ms pass, so that the next call gets past the time check and really meets the
    // absent bar. It must still return true.
    QTest::qWait(120);
    QVERIFY(TevkRepairTool::QCallBack(40, ""));
}

TEVK_TEST_MAIN(TestRepairTool)
#include "tst_repair_tool.moc"
