// The headless slicing driver, run as the tests and benchmarks run it: a cube into an image job
// and a vector job, and every way a run can fail without leaving a job behind.
#include "TevkParseKcode.h"
#include "TevkTestEnv.h"
#include "helper_slice_meshes.h"
#include "helper_vector_jobs.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>
#include <QtTest>

#include <quazip.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>

namespace {

using Triangle = std::array<int, 3>;

// Triangles over the corners of an axis-aligned cube of the given side standing at the origin,
// as binary STL.
bool writeCubeFaces(const QString& path, float side, const QVector<Triangle>& faces)
{
    const float v[8][3] = {{0, 0, 0},    {side, 0, 0},    {side, side, 0},    {0, side, 0},
                           {0, 0, side}, {side, 0, side}, {side, side, side}, {0, side, side}};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray(80, '\0'));
    const quint32 count = quint32(faces.size());
    file.write(reinterpret_cast<const char*>(&count), 4);
    for (const Triangle& f : faces) {
        float record[12] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            std::memcpy(record + 3 + 3 * c, v[f[std::size_t(c)]], sizeof(float) * 3);
        file.write(reinterpret_cast<const char*>(record), sizeof record);
        file.write("\0\0", 2);
    }
    return file.error() == QFileDevice::NoError;
}

// The twelve outward-facing triangles of the closed cube.
const QVector<Triangle> kCubeFaces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                      {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

bool writeCube(const QString& path, float side)
{
    return writeCubeFaces(path, side, kCubeFaces);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runDriver(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TEVK_SLICE_DRIVER), arguments);
    Run run;
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QStringList zipEntries(const QString& path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    return zip.getFileNameList();
}

// Meshes as one binary STL, each moved by its offset; `inverted` ones with every face turned
// inward (a shell inside out).
struct Placed
{
    TestMesh mesh;
    QVector3D offset;
    bool inverted = false;
};

bool writeMeshes(const QString& path, const QVector<Placed>& meshes)
{
    QByteArray faces;
    quint32 count = 0;
    for (const Placed& placed : meshes) {
        const QVector<unsigned int>& indices = placed.mesh.indices;
        for (int t = 0; t + 2 < indices.size(); t += 3) {
            float record[12] = {0, 0, 0};
            for (int c = 0; c < 3; ++c) {
                const int corner = placed.inverted ? (c == 0 ? 0 : 3 - c) : c;
                const QVector3D v = placed.mesh.vertices->at(int(indices[t + corner])) + placed.offset;
                record[3 + 3 * c] = v.x();
                record[4 + 3 * c] = v.y();
                record[5 + 3 * c] = v.z();
            }
            faces.append(reinterpret_cast<const char*>(record), sizeof record);
            faces.append("\0\0", 2);
            ++count;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray(80, '\0'));
    file.write(reinterpret_cast<const char*>(&count), 4);
    file.write(faces);
    return file.error() == QFileDevice::NoError;
}

// A binary STL with its faces in another order: 1 reversed, 2 turned by a third, 3 every other
// face first, 4 shuffled; each face's corners turned by one place on every second face.
bool facesInOrder(const QString& from, const QString& to, int order)
{
    const QByteArray in = contentOf(from);
    if (in.size() < 84)
        return false;
    const int count = int(qFromLittleEndian<quint32>(in.constData() + 80));
    if (in.size() != 84 + 50 * count)
        return false;
    std::vector<int> faces(static_cast<std::size_t>(count));
    std::iota(faces.begin(), faces.end(), 0);
    if (order == 1)
        std::reverse(faces.begin(), faces.end());
    else if (order == 2)
        std::rotate(faces.begin(), faces.begin() + count / 3, faces.end());
    else if (order == 3)
        std::stable_partition(faces.begin(), faces.end(), [](int f) { return f % 2 == 1; });
    else
        std::shuffle(faces.begin(), faces.end(), std::mt19937(87));
    QByteArray out = in.left(84);
    for (std::size_t k = 0; k < faces.size(); ++k) {
        const QByteArray face = in.mid(84 + 50 * faces[k], 50);
        if (k % 2 == 0) {
            out += face;
            continue;
        }
        // Normal, then corners b, c, a: the same face, walked from another corner.
        out += face.mid(0, 12) + face.mid(24, 24) + face.mid(12, 12) + face.mid(48, 2);
    }
    QFile file(to);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// Where the benchmarks unpack Debian's test meshes, read before the test's own home replaces HOME.
const QString kBenchCache = [] {
    const QByteArray own = qgetenv("TEVK_BENCH_CACHE");
    if (!own.isEmpty())
        return QString::fromLocal8Bit(own);
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    return (cache.isEmpty() ? QString::fromLocal8Bit(qgetenv("HOME")) + "/.cache" : QString::fromLocal8Bit(cache)) +
           "/tevk-bench";
}();

} // namespace

Q_DECLARE_METATYPE(Triangle)
Q_DECLARE_METATYPE(Placed)

class TestSliceDriver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cubeImageJob();
    void cubeVectorJob();
    void helpPrintsUsage_data();
    void helpPrintsUsage();
    void failures_data();
    void failures();
    void outputNamesAMesh_data();
    void outputNamesAMesh();
    void failureKeepsTheOldJob();
    void repair_data();
    void repair();
    void firstSeriesVectorLayers_data();
    void firstSeriesVectorLayers();
    void layersAreTheirUnion_data();
    void layersAreTheirUnion();
    void lobesThatCancelArePrinted_data();
    void lobesThatCancelArePrinted();
    void aCombIsStoredSimpleOnTheScreensGrid_data();
    void aCombIsStoredSimpleOnTheScreensGrid();
    void aHeadOfTwoHalvesAHairApartIsKept_data();
    void aHeadOfTwoHalvesAHairApartIsKept();

private:
    QTemporaryDir m_dir;
    QString m_cube;
};

void TestSliceDriver::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_cube = m_dir.filePath("cube20.stl");
    QVERIFY(writeCube(m_cube, 20.0f));
}

void TestSliceDriver::cubeImageJob()
{
    QTemporaryDir jobs;
    const QString job = jobs.filePath("cube.kcode");
    const Run run = runDriver({"--printer", "TORVU C", "--thickness", "0.05", "--output", job, m_cube});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QRegularExpression("^layers: 400$", QRegularExpression::MultilineOption)),
             qPrintable(run.out));
    for (const char* stage : {"load", "cut", "layers", "commands", "images", "description", "package"})
        QVERIFY2(run.out.contains(QString("stage %1: ").arg(stage)), stage);
    const QStringList entries = zipEntries(job);
    QCOMPARE(entries.filter(QRegularExpression(R"(^\d+\.png$)")).size(), 400);
    QVERIFY(entries.contains("1.png") && entries.contains("400.png") && !entries.contains("401.png"));
    QVERIFY(entries.contains("task.xml"));
    QVERIFY(entries.contains("lcd.gcode"));
    QVERIFY(!entries.contains("preview.png"));
    QCOMPARE(entries.size(), 402);
    // The job reads back with one record per layer: the driver ran under this test's home, so
    // the installation's key pair it enciphered with is the one the reader deciphers with.
    TevkParseKcode reader(job);
    TevkParseKcode::Layers layers;
    QVERIFY2(reader.executeParse(layers), qPrintable(reader.errorString()));
    QCOMPARE(layers->size(), 400);
    QVERIFY(qAbs(layers->first().thickness - 0.05f) < 1e-4f);
    QVERIFY(qAbs(layers->last().thickness - 0.05f) < 1e-4f);
    QVERIFY(reader.parseTask());
    // Only the job is left in its folder.
    QCOMPARE(QDir(jobs.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"cube.kcode"});
}

void TestSliceDriver::cubeVectorJob()
{
    QTemporaryDir jobs;
    const QString job = jobs.filePath("cube.kstl");
    // A file already at the output is replaced.
    {
        QFile old(job);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const Run run = runDriver({"--printer", "TORVU 2", "--thickness", "0.1", "--output", job, m_cube});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.contains(QRegularExpression("^layers: 200$", QRegularExpression::MultilineOption)));
    const QByteArray written = contentOf(job);
    QVERIFY(written.startsWith(QByteArray::fromHex("0BFFFFFF00000014")));
    const QString litApart = VectorJobs::litAlike(written, false);
    QVERIFY2(litApart.isEmpty(), qPrintable(litApart));
    QCOMPARE(QDir(jobs.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"cube.kstl"});
}

void TestSliceDriver::helpPrintsUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("after other options") << QStringList{"--printer", "TORVU C", "--help", "--output"};
}

// Asked for, the usage goes to standard output and the driver ends well, slicing nothing.
void TestSliceDriver::helpPrintsUsage()
{
    QFETCH(QStringList, arguments);
    const Run run = runDriver(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.startsWith("Usage: tevk_slice --printer \"<type>\" --thickness <mm> [--no-repair] --output "
                                "<job file> <mesh>...\n"),
             qPrintable(run.out));
    for (const char* option : {"--printer", "--thickness", "--no-repair", "--output", "--help"})
        QVERIFY2(run.out.contains(QString("\n  %1 ").arg(option)) || run.out.contains(QString(", %1 ").arg(option)),
                 option);
    QVERIFY2(!run.err.contains("tevk_slice:"), qPrintable(run.err));
}

void TestSliceDriver::failures_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@job" is the output path, "@cube" the cube
    QTest::addColumn<QString>("message");       // part of the one-line message
    QTest::newRow("unknown printer") << QStringList{"--printer", "NO SUCH", "--thickness", "0.05",
                                                    "--output",  "@job",    "@cube"}
                                     << "unknown printer type";
    QTest::newRow("missing mesh") << QStringList{"--printer", "TORVU C", "--thickness", "0.05",
                                                 "--output",  "@job",    "@missing"}
                                  << "could not be loaded";
    QTest::newRow("not a mesh") << QStringList{"--printer", "TORVU C", "--thickness", "0.05",
                                               "--output",  "@job",    "@junk"}
                                << "could not be loaded";
    QTest::newRow("zero thickness") << QStringList{"--printer", "TORVU C", "--thickness", "0",
                                                   "--output",  "@job",    "@cube"}
                                    << "thickness";
    // Thicker than any printer type is offered.
    QTest::newRow("thickness 0.8 mm") << QStringList{"--printer", "TORVU C", "--thickness", "0.8",
                                                     "--output",  "@job",    "@cube"}
                                      << "between 0.01 and 0.5 mm";
    // An open single triangle cuts into 400 layers of nothing.
    QTest::newRow("open triangle") << QStringList{"--printer",   "TORVU C",  "--thickness", "0.05",
                                                  "--no-repair", "--output", "@job",        "@triangle"}
                                   << "no layer has an inside to expose";
    QTest::newRow("thickness not a number")
        << QStringList{"--printer", "TORVU C", "--thickness", "nan", "--output", "@job", "@cube"} << "thickness";
    QTest::newRow("no output folder") << QStringList{"--printer", "TORVU C",   "--thickness", "0.05",
                                                     "--output",  "@nofolder", "@cube"}
                                      << "does not exist";
    QTest::newRow("no mesh") << QStringList{"--printer", "TORVU C", "--thickness", "0.05", "--output", "@job"}
                             << "usage";
    QTest::newRow("unknown option") << QStringList{"--printer", "TORVU C",  "--thickness", "0.05", "--colour",
                                                   "red",       "--output", "@job",        "@cube"}
                                    << "unknown or incomplete option --colour";
}

void TestSliceDriver::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir jobs;
    const QString job = jobs.filePath("job.kcode");
    const QString junk = jobs.filePath("junk.stl");
    {
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("solid nothing here\n");
    }
    const QString triangle = m_dir.filePath("triangle.stl");
    QVERIFY(writeCubeFaces(triangle, 20.0f, {{0, 1, 5}}));
    for (QString& a : arguments) {
        if (a == "@job")
            a = job;
        else if (a == "@cube")
            a = m_cube;
        else if (a == "@missing")
            a = jobs.filePath("missing.stl");
        else if (a == "@junk")
            a = junk;
        else if (a == "@triangle")
            a = triangle;
        else if (a == "@nofolder")
            a = jobs.filePath("no/such/folder/job.kcode");
    }
    const Run run = runDriver(arguments);
    QVERIFY2(run.exitCode > 0, qPrintable(run.out + run.err));
    const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().startsWith("tevk_slice: ") && lines.last().contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // Nothing but the test's own junk mesh in the folder: no job, no working folder.
    QCOMPARE(QDir(jobs.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"junk.stl"});
}

void TestSliceDriver::outputNamesAMesh_data()
{
    QTest::addColumn<QString>("output"); // relative to the jobs folder, which holds part.stl
    QTest::addColumn<QString>("mesh");
    QTest::newRow("the same path") << "part.stl"
                                   << "part.stl";
    QTest::newRow("written another way") << "sub/../part.stl"
                                         << "./part.stl";
    QTest::newRow("through a link") << "link.stl"
                                    << "part.stl";
    // The job is packed under the output's name + ".part" before it is renamed into place.
    QTest::newRow("the working name") << "job.kcode"
                                      << "job.kcode.part";
}

void TestSliceDriver::outputNamesAMesh()
{
    QFETCH(QString, output);
    QFETCH(QString, mesh);
    QTemporaryDir jobs;
    QVERIFY(QDir(jobs.path()).mkdir("sub"));
    QVERIFY(QFile::copy(m_cube, jobs.filePath("part.stl")));
    QVERIFY(QFile::copy(m_cube, jobs.filePath("job.kcode.part")));
    QVERIFY(QFile::link(jobs.filePath("part.stl"), jobs.filePath("link.stl")));
    const QByteArray before = contentOf(jobs.filePath(mesh));
    const Run run = runDriver(
        {"--printer", "TORVU C", "--thickness", "0.05", "--output", jobs.filePath(output), jobs.filePath(mesh)});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("would be overwritten"), qPrintable(run.err));
    QCOMPARE(contentOf(jobs.filePath(mesh)), before);
}

void TestSliceDriver::failureKeepsTheOldJob()
{
    // A failed run leaves what stood at the output as it was; only a whole new job replaces it.
    QTemporaryDir jobs;
    const QString job = jobs.filePath("job.kcode");
    {
        QFile old(job);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the job of yesterday");
    }
    const QString junk = jobs.filePath("junk.stl");
    {
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("solid nothing here\n");
    }
    const Run run = runDriver({"--printer", "TORVU C", "--thickness", "0.05", "--output", job, junk});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("could not be loaded"), qPrintable(run.err));
    QCOMPARE(contentOf(job), QByteArray("the job of yesterday"));
    QCOMPARE(QDir(jobs.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"job.kcode", "junk.stl"}));
}

void TestSliceDriver::repair_data()
{
    QTest::addColumn<QVector<Triangle>>("faces");
    QTest::addColumn<bool>("repair");
    QTest::addColumn<QString>("said"); // on standard error
    QTest::addColumn<bool>("whole");   // the job holds the whole cube's volume
    QVector<Triangle> openSide = kCubeFaces;
    openSide.remove(4, 2); // the wall at y = 0: every layer's outline is open
    // Also without the wall at x = side: as read, each layer is the two walls left and the
    // straight line between their open ends, half the square.
    QVector<Triangle> twoOpenSides = kCubeFaces;
    twoOpenSides.remove(4, 4);
    QVector<Triangle> flipped = kCubeFaces;
    std::swap(flipped[6][1], flipped[6][2]); // one triangle of the wall at x = side turned inward
    QTest::newRow("open side, repaired") << openSide << true << "has holes or flipped faces; repairing it" << true;
    QTest::newRow("flipped face, repaired") << flipped << true << "has holes or flipped faces; repairing it" << true;
    QTest::newRow("two open sides, not repaired")
        << twoOpenSides << false << "has holes or flipped faces; sliced as it is (--no-repair)" << false;
    QTest::newRow("closed cube") << kCubeFaces << true << "" << true;
}

void TestSliceDriver::repair()
{
    QFETCH(QVector<Triangle>, faces);
    QFETCH(bool, repair);
    QFETCH(QString, said);
    QFETCH(bool, whole);
    QTemporaryDir jobs;
    const QString mesh = jobs.filePath("box.stl");
    QVERIFY(writeCubeFaces(mesh, 20.0f, faces));
    const QString job = jobs.filePath("box.kstl");
    QStringList arguments{"--printer", "TORVU 2", "--thickness", "0.1", "--output", job, mesh};
    if (!repair)
        arguments.prepend("--no-repair");
    const Run run = runDriver(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    if (said.isEmpty())
        QVERIFY2(!run.err.contains("flipped faces"), qPrintable(run.err));
    else
        QVERIFY2(run.err.contains("tevk_slice: " + mesh + " " + said), qPrintable(run.err));
    QVERIFY(run.out.contains(QRegularExpression("^layers: 200$", QRegularExpression::MultilineOption)));
    // 20 mm x 20 mm x 20 mm, solid.
    QVERIFY2(run.out.contains("volume: 8.00 mL") == whole, qPrintable(run.out));
    const QString litApart = VectorJobs::litAlike(contentOf(job), false);
    QVERIFY2(litApart.isEmpty(), qPrintable(litApart));
}

TEVK_TEST_MAIN(TestSliceDriver)
void TestSliceDriver::firstSeriesVectorLayers_data()
{
    QTest::addColumn<QString>("fixture"); // under tests/fixtures/slicing
    QTest::addColumn<int>("polygons");    // per layer; -1: as many as it takes
    QTest::addColumn<int>("layers");
    QTest::addColumn<int>("faceOrder"); // 0 as written, else as facesInOrder() writes them
    QTest::addColumn<QString>("printer");

    // The job stores each layer simple on its screen's grid, where a gap narrower than a unit may
    // close: the gaps are shown on a screen of 47.25 µm pixels in quarter-pixel units, about 12 µm.
    QTest::newRow("boxes 0.05 mm apart, a corner cut 10 mm from the gap on each")
        << "chamfered_pair_apart.stl" << 2 << 100 << 0 << "VK5";
    QTest::newRow("boxes 0.03 mm apart, a corner cut on one") << "one_chamfer_apart.stl" << 2 << 100 << 0 << "VK5";
    QTest::newRow("a box 0.02 mm beside two that touch") << "beside_a_touching_pair.stl" << 2 << 100 << 0 << "VK5";
    QTest::newRow("a box 0.03 mm beside two that touch, corners cut")
        << "beside_a_contact.stl" << 2 << 100 << 0 << "VK5";
    // The leg runs inside the box from 2 to 8 mm: 120 layers. Where the cutter starts each walk, and
    // which walk comes first, follows the order of the faces in the file.
    for (const char* fixture : {"arm_through_top.stl", "arm_through_notched_top.stl"}) {
        for (const int order : {0, 1, 2, 3, 4})
            QTest::addRow("a shell whose leg comes back down through its own top, %s, face order %d", fixture, order)
                << fixture << -1 << 240 << order << "TORVU";
    }
}

// The vector job of the first series at 0.05 mm, as a user slices the fixtures: parts a gap apart
// stay two polygons in every layer, and the printer's even-odd fill lights what the slicer means
// (the union of the bodies) in every layer, also where a shell runs through itself.
void TestSliceDriver::firstSeriesVectorLayers()
{
    QFETCH(QString, fixture);
    QFETCH(int, polygons);
    QFETCH(int, layers);
    QFETCH(int, faceOrder);
    QFETCH(QString, printer);
    QTemporaryDir jobs;
    const QString job = jobs.filePath("job.kstl");
    QString mesh = QStringLiteral(TEVK_FIXTURES_DIR "/slicing/") + fixture;
    if (faceOrder != 0) {
        const QString reordered = jobs.filePath(fixture);
        QVERIFY(facesInOrder(mesh, reordered, faceOrder));
        mesh = reordered;
    }
    // As written: the pair that touches stays two shells that share edges.
    const Run run = runDriver({"--printer", printer, "--thickness", "0.05", "--no-repair", "--output", job, mesh});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QByteArray written = contentOf(job);
    const QVector<QVector<QPolygonF>> read = VectorJobs::layersOf(written, true);
    QCOMPARE(read.size(), layers);
    for (int w = 0; w < read.size(); ++w) {
        if (polygons >= 0)
            QVERIFY2(read[w].size() == polygons,
                     qPrintable(QStringLiteral("layer %1: %2 polygons").arg(w).arg(read[w].size())));
        QVERIFY(!read[w].isEmpty());
    }
    const QString litApart = VectorJobs::litAlike(written, true);
    QVERIFY2(litApart.isEmpty(), qPrintable(litApart));
}

void TestSliceDriver::layersAreTheirUnion_data()
{
    QTest::addColumn<QVector<Placed>>("meshes");
    QTest::addColumn<int>("polygons"); // per layer; -1: as many as it takes

    // One closed wall around a walk whose arm leaves the body and comes back into it: every layer
    // cuts one outline that runs through itself, a 2 x 6 mm stretch covered twice.
    QTest::newRow("one walk through itself")
        << QVector<Placed>{{SliceMeshes::prismOver(SliceMeshes::walkThroughItself(), 2.0f), {}}} << -1;
    // The leg's 2 x 2 mm covered twice beside a box turned inside out of a quarter to four times
    // that: at half of it, the two would cancel out in a sum of signed areas.
    const TestMesh arm = SliceMeshes::fromStl(QStringLiteral(TEVK_FIXTURES_DIR "/slicing/arm_through_top.stl"));
    for (const double ratio : {0.25, 0.5, 1.0, 2.0, 4.0}) {
        const double length = 4.0 * ratio; // mm, of a box 1 mm wide
        const QPolygonF box({{16, 3}, {17, 3}, {17, 3 + length}, {16, 3 + length}});
        QTest::addRow("a shell through itself beside a shell inside out of %.2f times its overlap", ratio)
            << QVector<Placed>{{arm, {}}, {SliceMeshes::prism(box, 0.0f, 8.0f), {}, true}} << -1;
    }
    // Two 5 mm boxes overlapping by 0.004 to 0.009 mm, the overlap moved across the 0.01 mm grid by a
    // small box beside them that widens the plate's box (the models are centred on the plate): each
    // layer is the pair as one part, and the box.
    for (const double overlap : {0.004, 0.005, 0.006, 0.007, 0.008, 0.009}) {
        for (const double shift : {0.0, 0.002, 0.004, 0.006, 0.008}) {
            QTest::addRow("boxes overlapping by %.3f mm, moved by %.3f mm", overlap, shift)
                << QVector<Placed>{{SliceMeshes::box(5.0f, 1.0f, QPointF(2.5, 0.0)), {}},
                                   {SliceMeshes::box(5.0f, 1.0f, QPointF(7.5 - overlap, 0.0)), {}},
                                   {SliceMeshes::box(1.0f, 1.0f, QPointF(15.5 + 2.0 * shift, 0.0)), {}}}
                << 2;
        }
    }
    QTest::newRow("islands in holes, three deep") << QVector<Placed>{{SliceMeshes::frame(20.0f, 16.0f, 2.0f), {}},
                                                                     {SliceMeshes::frame(12.0f, 8.0f, 2.0f), {}},
                                                                     {SliceMeshes::box(4.0f, 2.0f), {}}}
                                                  << 5;
}

// Every layer of the job is the union of what was cut in it, whatever the order of the faces in the
// file, repaired or not, in both series: a printer lights it alike by either fill rule, and parts
// that overlap come out as one.
void TestSliceDriver::layersAreTheirUnion()
{
    QFETCH(QVector<Placed>, meshes);
    QFETCH(int, polygons);
    QTemporaryDir jobs;
    const QString written = jobs.filePath("plate.stl");
    QVERIFY(writeMeshes(written, meshes));
    // Four face orders, each in one series, as read and repaired first.
    for (const int order : {1, 2, 3, 4}) {
        const QString mesh = jobs.filePath(QStringLiteral("plate%1.stl").arg(order));
        QVERIFY(facesInOrder(written, mesh, order));
        for (const bool repair : {false, true}) {
            const bool seriesOne = order % 2 == 1;
            const QString job = jobs.filePath("job.kstl");
            QStringList arguments{"--printer", seriesOne ? "TORVU" : "TORVU 2", "--thickness", "0.05", "--output", job,
                                  mesh};
            if (!repair)
                arguments.prepend("--no-repair");
            const Run run = runDriver(arguments);
            const QString what = QStringLiteral("face order %1%2").arg(order).arg(repair ? ", repaired" : "");
            QVERIFY2(run.exitCode == 0, qPrintable(what + ": " + run.err));
            const QByteArray bytes = contentOf(job);
            const QString litApart = VectorJobs::litAlike(bytes, seriesOne);
            QVERIFY2(litApart.isEmpty(), qPrintable(what + ": " + litApart));
            const QVector<QVector<QPolygonF>> read = VectorJobs::layersOf(bytes, seriesOne);
            QVERIFY(!read.isEmpty());
            for (int w = 0; w < read.size(); ++w) {
                QVERIFY2(!read[w].isEmpty(), qPrintable(what + QStringLiteral(": layer %1 empty").arg(w)));
                if (polygons >= 0)
                    QVERIFY2(read[w].size() == polygons,
                             qPrintable(what + QStringLiteral(": layer %1: %2 polygons").arg(w).arg(read[w].size())));
            }
        }
    }
}

void TestSliceDriver::lobesThatCancelArePrinted_data()
{
    QTest::addColumn<QPolygonF>("walk"); // a figure eight, no closing point
    QTest::addColumn<double>("lobesMm2");
    // Two lobes of 50 mm² turning opposite ways: no net area in any layer.
    QTest::newRow("equal lobes") << polygonOf({{0, -5}, {20, 5}, {20, -5}, {0, 5}}) << 100.0;
    QTest::newRow("unequal lobes") << polygonOf({{0, -5}, {30, 10}, {30, -10}, {0, 5}}) << 250.0;
}

// A figure eight extruded as one shell, beside a 5 mm box: every layer of the job lights both lobes
// and the box, in every face order and both series.
void TestSliceDriver::lobesThatCancelArePrinted()
{
    QFETCH(QPolygonF, walk);
    QFETCH(double, lobesMm2);
    QTemporaryDir jobs;
    const QString written = jobs.filePath("plate.stl");
    QVERIFY(writeMeshes(
        written, {{SliceMeshes::prismOver(walk, 2.0f), {}}, {SliceMeshes::box(5.0f, 2.0f, QPointF(-10.0, 0.0)), {}}}));
    const double expectedMm2 = lobesMm2 + 25.0;
    for (const int order : {1, 2, 3, 4}) {
        const QString mesh = jobs.filePath(QStringLiteral("plate%1.stl").arg(order));
        QVERIFY(facesInOrder(written, mesh, order));
        const bool seriesOne = order % 2 == 1;
        const QString job = jobs.filePath("job.kstl");
        const Run run = runDriver({"--no-repair", "--printer", seriesOne ? "TORVU" : "TORVU 2", "--thickness", "0.05",
                                   "--output", job, mesh});
        const QString what = QStringLiteral("face order %1").arg(order);
        QVERIFY2(run.exitCode == 0, qPrintable(what + ": " + run.err));
        const QByteArray bytes = contentOf(job);
        const QString litApart = VectorJobs::litAlike(bytes, seriesOne);
        QVERIFY2(litApart.isEmpty(), qPrintable(what + ": " + litApart));
        const QVector<QVector<QPolygonF>> read = VectorJobs::layersOf(bytes, seriesOne);
        QCOMPARE(read.size(), 40);
        // The job's units: the first series stores this printer's 75 µm pixels. Each corner may move
        // by half a unit, which moves the border by as much at most.
        const double unitMm = seriesOne ? 0.075 : 0.001;
        double perimeterMm = 20.0;
        for (int k = 0; k < walk.size(); ++k)
            perimeterMm += QLineF(walk[k], walk[(k + 1) % walk.size()]).length();
        const double toleranceMm2 = 0.5 * unitMm * perimeterMm;
        for (int w = 0; w < read.size(); ++w) {
            const double lit = VectorJobs::differingArea(read[w], ClipperLib::pftEvenOdd, {}, ClipperLib::pftNonZero);
            const double litMm2 = lit * unitMm * unitMm;
            QVERIFY2(
                std::fabs(litMm2 - expectedMm2) < toleranceMm2,
                qPrintable(what +
                           QStringLiteral(": layer %1 lights %2 mm², not %3").arg(w).arg(litMm2).arg(expectedMm2)));
        }
    }
}

void TestSliceDriver::aCombIsStoredSimpleOnTheScreensGrid_data()
{
    QTest::addColumn<QVector<Placed>>("meshes");
    // Twenty teeth 0.3 mm wide at the root, 0.05 mm apart, 2 mm high, every other one 8 and 6 mm
    // long; each leans 0.034 mm towards the next at its tip, as a wall does where the cutter drops
    // a corner. On a screen of 75 µm pixels a gap is less than a unit, and corners rounded one by one
    // push a tooth across its neighbour. Turned on the plate, so that no axis of the grid parts them.
    constexpr int kTeeth = 20;
    constexpr double kTooth = 0.3, kPitch = 0.35, kLean = 0.034;
    for (const double degrees : {12.0, 18.0, 28.0}) {
        const QTransform turn = QTransform().rotate(degrees);
        QVector<Placed> comb;
        for (int k = 0; k < kTeeth; ++k) {
            const double x0 = k * kPitch;
            const double length = k % 2 == 0 ? 8.0 : 6.0;
            const QPolygonF tooth =
                turn.map(polygonOf({{x0, 0}, {x0 + kTooth, 0}, {x0 + kTooth + kLean, length}, {x0, length}}));
            comb.append({SliceMeshes::prism(tooth, 0.0f, 2.0f), {}});
        }
        QTest::addRow("turned by %.0f degrees", degrees) << comb;
    }
}

// The first series stores a layer in whole screen units. Rounded there corner by corner, a layer
// that is simple in micrometres can cross itself, and a printer filling by counting crossings
// leaves the doubled part dark: the job must light every layer alike by either rule, on the grid
// as written, in every face order.
void TestSliceDriver::aCombIsStoredSimpleOnTheScreensGrid()
{
    QFETCH(QVector<Placed>, meshes);
    QTemporaryDir jobs;
    const QString written = jobs.filePath("comb.stl");
    QVERIFY(writeMeshes(written, meshes));
    for (const int order : {1, 2, 3, 4}) {
        const QString mesh = jobs.filePath(QStringLiteral("comb%1.stl").arg(order));
        QVERIFY(facesInOrder(written, mesh, order));
        const QString job = jobs.filePath("comb.kstl");
        const Run run = runDriver({"--no-repair", "--printer", "TORVU", "--thickness", "0.05", "--output", job, mesh});
        const QString what = QStringLiteral("face order %1").arg(order);
        QVERIFY2(run.exitCode == 0, qPrintable(what + ": " + run.err));
        const QByteArray bytes = contentOf(job);
        QCOMPARE(VectorJobs::sliceScaleOf(bytes, true), 1);
        const QVector<QVector<QPolygonF>> read = VectorJobs::layersOf(bytes, true);
        QCOMPARE(read.size(), 40);
        for (int w = 0; w < read.size(); ++w)
            QVERIFY2(!read[w].isEmpty(), qPrintable(what + QStringLiteral(": layer %1 empty").arg(w)));
        const QString litApart = VectorJobs::litAlike(bytes, true);
        QVERIFY2(litApart.isEmpty(), qPrintable(what + ": " + litApart));
    }
}

void TestSliceDriver::aHeadOfTwoHalvesAHairApartIsKept_data()
{
    QTest::addColumn<bool>("repair");
    QTest::newRow("repaired") << true;
    QTest::newRow("as read") << false;
}

// Debian's assimp test models hold a spider whose head is two half-shells 44 µm apart, open along
// the seam: where a layer cuts the seam, the walks of both halves are closed across it, so that
// the layer lights the whole head as the layers beside it do, repaired or not. Checked only where
// the benchmarks have unpacked the models.
void TestSliceDriver::aHeadOfTwoHalvesAHairApartIsKept()
{
    QFETCH(bool, repair);
    const QString spider = kBenchCache + "/assimp/usr/share/assimp/models/OBJ/spider.obj";
    if (!QFile::exists(spider))
        QSKIP("Debian's assimp test models are not unpacked (scripts/bench unpacks them)");
    QTemporaryDir jobs;
    const QString job = jobs.filePath("spider.kstl");
    QStringList arguments{"--printer", "TORVU 2", "--thickness", "0.05", "--output", job, spider};
    if (!repair)
        arguments.prepend("--no-repair");
    const Run run = runDriver(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QVector<QVector<QPolygonF>> read = VectorJobs::layersOf(contentOf(job), false);
    QCOMPARE(read.size(), 3868);
    // Layer 1934, at 96.725 mm, cuts between the halves; the head is 4,300 mm² there, and the
    // layers round it change by about 2 mm² each. Without the head's seam it would light 3,889.
    const auto litMm2 = [&read](int w) {
        return VectorJobs::differingArea(read[w], ClipperLib::pftNonZero, {}, ClipperLib::pftNonZero) * 1e-6;
    };
    for (int w = 1924; w <= 1944; ++w) {
        const double lit = litMm2(w), beside = (litMm2(w - 1) + litMm2(w + 1)) / 2.0;
        QVERIFY2(std::fabs(lit - beside) < 0.002 * beside,
                 qPrintable(QStringLiteral("layer %1: %2 mm² against %3 beside it").arg(w).arg(lit).arg(beside)));
    }
}

#include "tst_slice_driver.moc"
