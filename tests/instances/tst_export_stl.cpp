/*
 * Tests the binary STL export by writing real files and parsing them back. Each test starts with
 * fresh managers from init, adds unit cubes and fan-shaped support parts, runs an exporter and
 * compares the records with known geometry. The first group checks contents: order, placement,
 * winding and normals. The second checks how an export ends: on its own thread, with a file that
 * cannot be opened or fully written, with a scene that changes meanwhile, or cancelled. A failed
 * or cancelled export must leave an older file untouched and nothing beside it.
 */
#include "TevkDefaltProgressHandler.h"
#include "TevkGroup.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSTLExport.h"
#include "TevkSupportData.h"
#include "TevkSupportInstance.h"
#include "TevkSupportManager.h"
#include "TevkTestEnv.h"

#include <QtTest>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

namespace {
using Entry = TevkModelInstanceManager::InstanceEntry;

// One triangle as stored: 12 bytes of normal, 36 of corners and 2 of attribute, 50 in all.
struct Record
{
    QVector3D normal;
    QVector3D corners[3];
    quint16 attribute = 0;
};

// Keeps the count the file claims apart from the records actually found, so a test can catch a
// mismatch. For a missing file everything stays zero or empty.
struct StlFile
{
    QByteArray header;
    quint32 count = 0;
    QVector<Record> records;
    qint64 size = 0;
};

float floatAt(const QByteArray& bytes, int offset)
{
    // Converts explicitly from little-endian, the byte order of binary STL, whatever the host
    // uses. The offset is not checked, so the caller must stay within the data.
    return qFromLittleEndian<float>(bytes.constData() + offset);
}

QVector3D vectorAt(const QByteArray& bytes, int offset)
{
    return QVector3D(floatAt(bytes, offset), floatAt(bytes, offset + 4), floatAt(bytes, offset + 8));
}

StlFile readStl(const QString& path)
{
    StlFile stl;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return stl;
    const QByteArray bytes = file.readAll();
    stl.size = bytes.size();
    // A header of 80 bytes and a count of 4 are the least a valid file has. Anything shorter keeps
    // its size but gives no records.
    if (bytes.size() < 84)
        return stl;
    stl.header = bytes.left(80);
    stl.count = qFromLittleEndian<quint32>(bytes.constData() + 80);
    // Reads by the file's length and not by its count, and drops an incomplete record at the end.
    // Twelve triangles take 84 + 600 = 684 bytes.
    for (int offset = 84; offset + 50 <= bytes.size(); offset += 50) {
        Record r;
        r.normal = vectorAt(bytes, offset);
        for (int c = 0; c < 3; ++c)
            r.corners[c] = vectorAt(bytes, offset + 12 + 12 * c);
        r.attribute = qFromLittleEndian<quint16>(bytes.constData() + offset + 48);
        stl.records.append(r);
    }
    return stl;
}

// Unit cube from (0, 0, 0) to (1, 1, 1), every triangle wound counter-clockwise seen from outside.
QSharedPointer<TevkModelData> cubeMesh()
{
    auto vertices = QSharedPointer<QVector<QVector3D>>::create(
        QVector<QVector3D>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    // The order matters to the tests: the first triangle is (0, 0, 0), (1, 1, 0), (1, 0, 0) and
    // the last one ends at (0, 1, 1). Changing it breaks their expected corners.
    auto indices = QSharedPointer<QVector<unsigned int>>::create(QVector<unsigned int>{
        0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7});
    auto mesh = QSharedPointer<TevkModelData>::create();
    mesh->setVertexArray(vertices);
    mesh->setIndiceArray(indices);
    return mesh;
}

// A support part whose mesh is a fan of the given number of triangles around a point at height
// marker, placed at the given position.
QSharedPointer<TevkSupportInstance> supportPart(int triangles, float marker, const QVector3D& position)
{
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    *vertices << QVector3D(0, 0, marker);
    // One more rim point than triangles: 100 triangles need 101 rim points, 102 vertices with the
    // apex.
    for (int i = 0; i <= triangles; ++i) {
        const float angle = float(i) * 0.01f;
        vertices->append(QVector3D(std::cos(angle), std::sin(angle), 0));
    }
    for (int i = 0; i < triangles; ++i)
        *indices << 0u << unsigned(i + 1) << unsigned(i + 2);
    auto data = QSharedPointer<TevkSupportData>::create();
    data->setVertexArray(vertices);
    data->setIndiceArray(indices);
    auto part = QSharedPointer<TevkSupportInstance>::create();
    part->addChild(data);
    part->setPosition(position);
    return part;
}

double signedVolume(const QVector<Record>& records)
{
    // Adds up the signed tetrahedra between the origin and each triangle. For a closed mesh the
    // sum does not depend on its position: the unit cube gives 1 when wound outward and -1 when
    // wound inward.
    double v = 0.0;
    for (const Record& r : records)
        v += double(QVector3D::dotProduct(r.corners[0], QVector3D::crossProduct(r.corners[1], r.corners[2]))) / 6.0;
    return v;
}

bool fuzzyEqual(const QVector3D& a, const QVector3D& b)
{
    // Allows for float error from rotating and scaling; unturned corners are compared with
    // QCOMPARE instead.
    return (a - b).length() < 1e-4f;
}
} // namespace

class TestExportStl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void nothingSelected();
    void instanceThenItsSupports();
    void mirroredWinding_data();
    void mirroredWinding();
    void negativeScaleWinding_data();
    void negativeScaleWinding();
    void normalsFollowTheWrittenOrder();
    void onlySelectedInstances();
    void overwritesExistingFile();
    void runsOnItsThread();
    void outputCannotBeOpened();
    void writeErrorRemovesPartialFile();
    void writesTheSceneAsItWasAtStart();
    void threadStartedWithoutSnapshotFails();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();

private:
    // Adds a unit cube to the manager and, if asked, to the selection.
    QSharedPointer<Entry> addInstance(const QVector3D& position, bool selected);
    // Runs one export on the calling thread and returns an empty string, or the reason it ended
    // wrongly. Returning text lets QCOMPARE print that reason at the caller's line.
    QString export_(bool expectSuccess = true);
    // An exporter of the selection to m_path; the caller owns it.
    TevkSTLExport* newExporter();
    void writeOlderExport();
    // Lists every file in the export's folder, to prove that no temporary file is left behind.
    QStringList filesBesideTheExport() const;

    // Both managers and the path are set anew by init for each test, so a test may destroy the
    // managers or point m_path elsewhere.
    QScopedPointer<TevkModelInstanceManager> m_instances;
    QScopedPointer<TevkSupportManager> m_supports;
    QString m_path;
};

void TestExportStl::init()
{
    // The exporter reports through whatever handler the application installed; the widgets' one
    // carries the percentages the cancel test listens to.
    TevkDefaltProgressHandler::install();
    m_instances.reset(new TevkModelInstanceManager);
    m_supports.reset(new TevkSupportManager);
    m_path = TevkTestEnv::home() + "/export.stl";
    // A file left by an earlier test could make an export that wrote nothing look successful.
    QFile::remove(m_path);
}

QSharedPointer<Entry> TestExportStl::addInstance(const QVector3D& position, bool selected)
{
    auto entry = QSharedPointer<Entry>::create();
    entry->instance = QSharedPointer<TevkModelInstance>::create();
    entry->instance->addChild(cubeMesh());
    entry->instance->setPosition(position);
    entry->name = "cube.stl";
    m_instances->internalAddInstanceList({entry});
    if (selected) {
        // Passes the entries selected earlier along with the new one, so a second selected
        // instance joins the selection whether or not the call replaces the old one.
        TevkModelInstanceManager::EntryList selection;
        for (const auto& e : m_instances->getAllInstanceEntryList()) {
            if (e->selected || e == entry)
                selection << e;
        }
        m_instances->internalSelectInstanceList(selection);
    }
    return entry;
}

TevkSTLExport* TestExportStl::newExporter()
{
    auto* exporter = new TevkSTLExport;
    exporter->setFileName(m_path);
    // Both managers stay owned by the test and are passed as bare pointers. An exporter that has
    // not taken its snapshot needs them alive.
    exporter->setModelInstanceManager(m_instances.data());
    exporter->setSupportManager(m_supports.data());
    return exporter;
}

void TestExportStl::writeOlderExport()
{
    // The file is closed when the object goes out of scope, so the text is on disk before the
    // export starts.
    QFile old(m_path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older export");
}

QString TestExportStl::export_(bool expectSuccess)
{
    QScopedPointer<TevkSTLExport> exporter(newExporter());
    // All three spies must be connected before execute, which emits its end signal before it
    // returns.
    QSignalSpy finished(exporter.data(), &TevkSTLExport::writeFileFinished);
    QSignalSpy failed(exporter.data(), &TevkSTLExport::writeFileFailed);
    QSignalSpy canceled(exporter.data(), &TevkSTLExport::writeFileCanceled);
    exporter->execute();
    // Exactly one of finished, failed and canceled may come; a failure followed by a finish is an
    // error too.
    if (finished.count() + failed.count() + canceled.count() != 1)
        return "not exactly one end signal";
    // With expectSuccess false, a failure and a cancel both count as expected.
    if (expectSuccess != (finished.count() == 1))
        return "wrong end signal";
    return QString();
}

QStringList TestExportStl::filesBesideTheExport() const
{
    // Hidden files are included because a temporary file may well have a name starting with a dot.
    return QFileInfo(m_path).dir().entryList(QDir::Files | QDir::Hidden);
}

void TestExportStl::nothingSelected()
{
    addInstance({0, 0, 0}, false);
    QCOMPARE(export_(), QString());
    const StlFile stl = readStl(m_path);
    // An empty selection still gives a valid file: header and a count of zero, without records.
    QCOMPARE(stl.size, 84);
    QCOMPARE(stl.header, QByteArray(80, '\0'));
    QCOMPARE(stl.count, 0u);
}

void TestExportStl::instanceThenItsSupports()
{
    auto entry = addInstance({10, 20, 0}, true);
    auto list = spSupportInstanceList::create();
    *list << supportPart(100, 5.0f, {1, 0, 0}) << supportPart(100, 7.0f, {2, 0, 0});
    spTevkGroup group = spTevkGroup::create();
    QVERIFY(m_supports->onAddSupportToTheInstance(entry->instance.data(), group, list));

    QCOMPARE(export_(), QString());
    const StlFile stl = readStl(m_path);
    // 12 triangles of the cube and 100 for each of the two parts.
    QCOMPARE(stl.count, 212u);
    QCOMPARE(stl.size, 84 + 212 * 50);
    QCOMPARE(stl.records.size(), 212);
    QCOMPARE(stl.header, QByteArray(80, '\0'));
    // The instance's twelve triangles first, moved to its position, in index order.
    QCOMPARE(stl.records[0].corners[0], QVector3D(10, 20, 0));
    // Second corner of the first triangle, (1, 1, 0) in the mesh, moved by the instance's (10, 20,
    // 0).
    QCOMPARE(stl.records[0].corners[1], QVector3D(11, 21, 0));
    QCOMPARE(stl.records[11].corners[2], QVector3D(10, 21, 1));
    for (int i = 0; i < 12; ++i)
        QVERIFY(stl.records[i].corners[0].x() >= 10.0f);
    // Then the first support part (apex at z 5, placed at x 1), then the second (z 7, x 2);
    // support parts are placed by their own position only.
    for (int i = 12; i < 112; ++i)
        QCOMPARE(stl.records[i].corners[0], QVector3D(1, 0, 5));
    for (int i = 112; i < 212; ++i)
        QCOMPARE(stl.records[i].corners[0], QVector3D(2, 0, 7));
    for (const Record& r : stl.records)
        QCOMPARE(r.attribute, quint16(0));
}

void TestExportStl::mirroredWinding_data()
{
    // Bits 0, 1 and 2 mirror x, y and z. Each mirror turns the mesh inside out, so the winding
    // must be reversed for an odd number of them: 3 has two and keeps its order, 7 has three and
    // does not.
    QTest::addColumn<int>("mirror");
    QTest::addColumn<bool>("reversed");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("x") << 1 << true;
    QTest::newRow("y") << 2 << true;
    QTest::newRow("z") << 4 << true;
    QTest::newRow("x and y") << 3 << false;
    QTest::newRow("y and z") << 6 << false;
    QTest::newRow("x, y and z") << 7 << true;
    // Bits above the third must not count: 8 behaves like 0, and 9 like 1.
    QTest::newRow("higher bit only") << 8 << false;
    QTest::newRow("x with a higher bit") << 9 << true;
}

void TestExportStl::mirroredWinding()
{
    QFETCH(int, mirror);
    QFETCH(bool, reversed);
    auto entry = addInstance({10, 0, 0}, true);
    entry->instance->setMirrorFlag(mirror);
    // The turn shows whether the mirror is applied after the rotation; without it both orders
    // would give the same corners.
    entry->instance->setAttitude(QQuaternion::fromEulerAngles(0, 0, 30));
    QCOMPARE(export_(), QString());
    const StlFile stl = readStl(m_path);
    QCOMPARE(stl.records.size(), 12);

    // First triangle of the cube: corners (0, 0, 0), (1, 1, 0), (1, 0, 0). Turned 30 degrees about
    // z they lie at (0, 0), (cos - sin, sin + cos) and (cos, sin); the mirror then flips the plate
    // axes its bits name (bit 0 x, bit 1 y; z is 0 here) about the instance, which stands at x = 10.
    const float cos30 = std::sqrt(3.0f) / 2.0f, sin30 = 0.5f;
    const float sx = (mirror & 1) ? -1.0f : 1.0f, sy = (mirror & 2) ? -1.0f : 1.0f;
    auto placed = [&](float x, float y) { return QVector3D(10.0f + sx * x, sy * y, 0.0f); };
    const QVector3D a = placed(0, 0), b = placed(cos30 - sin30, sin30 + cos30), c = placed(cos30, sin30);
    QVERIFY(fuzzyEqual(stl.records[0].corners[0], a));
    // Reversing swaps the second and third corner and leaves the first in place.
    QVERIFY(fuzzyEqual(stl.records[0].corners[1], reversed ? c : b));
    QVERIFY(fuzzyEqual(stl.records[0].corners[2], reversed ? b : c));
    // Whatever the mirror, the written cube faces outward.
    QVERIFY(signedVolume(stl.records) > 0.99);
}

void TestExportStl::negativeScaleWinding_data()
{
    QTest::addColumn<QVector3D>("scale");
    QTest::addColumn<int>("mirror");
    QTest::addColumn<double>("volume"); // of the written cube, which must face outward
    // A negative factor flips the mesh as a mirror does, so flips from both sources count
    // together. The expected volume is the product of the factors without their signs.
    QTest::newRow("-x") << QVector3D(-1, 1, 1) << 0 << 1.0;
    QTest::newRow("-2 y") << QVector3D(1, -2, 1) << 0 << 2.0;
    QTest::newRow("-x -y") << QVector3D(-1, -1, 1) << 0 << 1.0;
    // Two flips along x cancel, so the cube comes out as if neither were set.
    QTest::newRow("-x and mirror x") << QVector3D(-1, 1, 1) << 1 << 1.0;
    // Flips along different axes also make an even number; the factor 0.5 halves the volume.
    QTest::newRow("-z and mirror y") << QVector3D(1, 1, -0.5) << 2 << 0.5;
}

void TestExportStl::negativeScaleWinding()
{
    QFETCH(QVector3D, scale);
    QFETCH(int, mirror);
    QFETCH(double, volume);
    auto entry = addInstance({10, 0, 0}, true);
    entry->instance->setScale(scale);
    entry->instance->setMirrorFlag(mirror);
    entry->instance->setAttitude(QQuaternion::fromEulerAngles(0, 0, 30));
    QCOMPARE(export_(), QString());
    const StlFile stl = readStl(m_path);
    QCOMPARE(stl.records.size(), 12);
    // Checks size and direction in one go: a wrongly wound cube gives the negative volume and
    // misses by twice its size.
    QVERIFY2(std::abs(signedVolume(stl.records) - volume) < 1e-3,
             qPrintable(QString::number(signedVolume(stl.records))));
}

void TestExportStl::normalsFollowTheWrittenOrder()
{
    auto entry = addInstance({0, 0, 0}, true);
    entry->instance->setScale(QVector3D(2, 3, 4));
    // The mirror makes the exporter reverse the corners, so a normal taken from the order before
    // that would point the opposite way.
    entry->instance->setMirrorFlag(TevkModelInstance::MirrorX);
    auto list = spSupportInstanceList::create();
    *list << supportPart(3, 1.0f, {0, 0, 0});
    spTevkGroup group = spTevkGroup::create();
    m_supports->onAddSupportToTheInstance(entry->instance.data(), group, list);
    QCOMPARE(export_(), QString());
    const StlFile stl = readStl(m_path);
    // 12 for the cube and 3 for the support part, so the normals of both kinds are checked.
    QCOMPARE(stl.records.size(), 15);
    for (const Record& r : stl.records) {
        const QVector3D expected = QVector3D::crossProduct(r.corners[1] - r.corners[0], r.corners[2] - r.corners[0]);
        QVERIFY(fuzzyEqual(r.normal, expected));
    }
    // Not unit length: twice the area of a 2 x 3 face half is 6.
    QCOMPARE(stl.records[0].normal.length(), 6.0f);
}

void TestExportStl::onlySelectedInstances()
{
    // Comes first in the instance list and has supports below, so either of them reaching the file
    // would change the count or the first record.
    auto skipped = addInstance({50, 0, 0}, false);
    auto first = addInstance({0, 0, 0}, false);
    auto second = addInstance({20, 0, 0}, false);
    // Selected second before first: the file follows the instance list, not the selection order.
    m_instances->internalSelectInstanceList({second, first});
    auto list = spSupportInstanceList::create();
    *list << supportPart(4, 1.0f, {50, 0, 0});
    spTevkGroup group = spTevkGroup::create();
    m_supports->onAddSupportToTheInstance(skipped->instance.data(), group, list);

    QCOMPARE(export_(), QString());
    const StlFile stl = readStl(m_path);
    // Two cubes only; the four triangles of the unselected instance's support must be absent.
    QCOMPARE(stl.count, 24u);
    QCOMPARE(stl.records[0].corners[0], QVector3D(0, 0, 0));
    QCOMPARE(stl.records[12].corners[0], QVector3D(20, 0, 0));
}

void TestExportStl::overwritesExistingFile()
{
    QFile old(m_path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Far longer than the 684 bytes of the new export, so old bytes left at the end would show in
    // the size.
    old.write(QByteArray(100000, 'x'));
    old.close();
    addInstance({0, 0, 0}, true);
    QCOMPARE(export_(), QString());
    QCOMPARE(QFileInfo(m_path).size(), 84 + 12 * 50);
}

void TestExportStl::runsOnItsThread()
{
    addInstance({0, 0, 0}, true);
    auto* exporter = newExporter();
    QSignalSpy finished(exporter, &TevkSTLExport::writeFileFinished);
    QPointer<TevkSTLExport> guard(exporter);
    // The exporter deletes itself once its thread has ended, so it must not be held by a scoped
    // pointer here.
    connect(exporter, &QThread::finished, exporter, &QObject::deleteLater);
    exporter->start();
    // Deferred deletion needs the event loop, which this macro keeps running while it waits.
    QTRY_VERIFY(guard.isNull()); // deleted once its thread ended
    QCOMPARE(finished.count(), 1);
    QCOMPARE(readStl(m_path).count, 12u);
}

void TestExportStl::outputCannotBeOpened()
{
    addInstance({0, 0, 0}, true);
    // The folder does not exist, so opening must fail whatever rights the test runs with.
    m_path = TevkTestEnv::home() + "/no/such/folder/export.stl";
    // A save that fails is reported as one, naming the file.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Saving Error: .*/no/such/folder/export.stl cannot be opened"));
    QCOMPARE(export_(false), QString());
    QVERIFY(!QFile::exists(m_path));
}

void TestExportStl::writeErrorRemovesPartialFile()
{
    // An older export of the same name survives the failed one whole.
    writeOlderExport();
    // Enough triangles that the records cannot all be written under a 2000-byte file size limit.
    auto entry = addInstance({0, 0, 0}, true);
    auto list = spSupportInstanceList::create();
    *list << supportPart(300, 1.0f, {0, 0, 0});
    spTevkGroup group = spTevkGroup::create();
    m_supports->onAddSupportToTheInstance(entry->instance.data(), group, list);

    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when the limit is exceeded. Ignored, it lets the
    // write return an error that the exporter can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again. The 312 records need
    // 15684 bytes, well over 2000.
    small.rlim_cur = 2000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Saving Error: .*export.stl could not be written"));
    const QString result = export_(false);
    // The limit and handler are restored before any check, because a failing QCOMPARE returns at
    // once and would leave the small limit on everything written later.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    QCOMPARE(result, QString());
    QFile kept(m_path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("older export"));
    // The partly written data must be gone as well, whatever name it was written under.
    QCOMPARE(filesBesideTheExport(), QStringList{"export.stl"});
}

void TestExportStl::writesTheSceneAsItWasAtStart()
{
    // What is exported is fixed when the export starts: the scene may change, and its instances
    // and meshes go away, while the file is written.
    auto entry = addInstance({10, 20, 0}, true);
    auto list = spSupportInstanceList::create();
    *list << supportPart(3, 5.0f, {1, 0, 0});
    spTevkGroup group = spTevkGroup::create();
    QVERIFY(m_supports->onAddSupportToTheInstance(entry->instance.data(), group, list));

    QScopedPointer<TevkSTLExport> exporter(newExporter());
    QSignalSpy finished(exporter.data(), &TevkSTLExport::writeFileFinished);
    // Everything the export needs must be copied by now; the steps below change or destroy all its
    // sources.
    exporter->takeSnapshot();

    // Writing through the shared array tests how deep the copy goes: a snapshot keeping only the
    // shared pointer would see the new vertex, while one holding its own QVector would not.
    auto* mesh = static_cast<TevkModelData*>(entry->instance->getChild(0).data());
    (*mesh->getVertexArray())[0] = QVector3D(-100, -100, -100); // edited in place
    mesh->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create());
    entry->instance->setPosition({50, 50, 50});
    list->clear();
    // Resetting the managers and then the local references really frees the objects, so a pointer
    // kept by the exporter would dangle.
    m_supports.reset();
    m_instances.reset();
    entry.reset();
    list.reset();
    group.reset();

    // Must use the snapshot taken above and not take a new one, since the managers are gone.
    exporter->execute();
    QCOMPARE(finished.count(), 1);
    const StlFile stl = readStl(m_path);
    QCOMPARE(stl.count, 15u);
    QCOMPARE(stl.records.size(), 15);
    // The position before the move; (50, 50, 50) here would mean the scene was read late.
    QCOMPARE(stl.records[0].corners[0], QVector3D(10, 20, 0));
    QCOMPARE(stl.records[12].corners[0], QVector3D(1, 0, 5));
}

void TestExportStl::threadStartedWithoutSnapshotFails()
{
    // Started as a plain thread, the export may not read the scene from there: it fails instead
    // of writing an empty file.
    addInstance({0, 0, 0}, true);
    QScopedPointer<TevkSTLExport> exporter(newExporter());
    QSignalSpy failed(exporter.data(), &TevkSTLExport::writeFileFailed);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Saving Error: .*export.stl"));
    // QThread::start is not virtual, so going through the base pointer calls it directly and
    // bypasses what the exporter's own start prepares.
    static_cast<QThread*>(exporter.data())->start();
    // Waits for the thread to end before the signal count and the file are checked.
    QVERIFY(exporter->wait(10000));
    QCOMPARE(failed.count(), 1);
    QVERIFY(!QFile::exists(m_path));
}

void TestExportStl::cancelLeavesNoFile_data()
{
    QTest::addColumn<bool>("whileWriting");
    QTest::newRow("before the thread starts") << false;
    QTest::newRow("after the first instance") << true;
}

void TestExportStl::cancelLeavesNoFile()
{
    QFETCH(bool, whileWriting);
    writeOlderExport();
    addInstance({0, 0, 0}, true);
    // A second instance leaves work to do after the first one's report, so the cancel arrives in
    // mid-export.
    addInstance({20, 0, 0}, true);
    QScopedPointer<TevkSTLExport> owner(newExporter());
    TevkSTLExport* exporter = owner.data();
    QSignalSpy finished(exporter, &TevkSTLExport::writeFileFinished);
    QSignalSpy failed(exporter, &TevkSTLExport::writeFileFailed);
    QSignalSpy canceled(exporter, &TevkSTLExport::writeFileCanceled);
    QSignalSpy threadFinished(exporter, &QThread::finished);
    // The handler is a child of the exporter, made by what init installed; a different handler
    // would make this null.
    auto* handler = exporter->findChild<TevkDefaltProgressHandler*>();
    QVERIFY(handler);
    // Atomic because the export's thread increments it while the test's thread owns it.
    QAtomicInt reportsSeen = 0;
    if (whileWriting) {
        // Pressed on the export's own thread right after its first instance is written.
        connect(
            handler, &TevkDefaltProgressHandler::percentUpdate, exporter,
            [exporter, &reportsSeen](const QString&, int percent) {
                reportsSeen.fetchAndAddRelaxed(1);
                // A report of 0 percent comes before anything is written, so cancelling there
                // would not test an export already under way.
                if (percent > 0)
                    exporter->cancel();
            },
            Qt::DirectConnection);
    }
    // A cancel pressed before the thread runs is not forgotten when it starts.
    if (!whileWriting)
        exporter->cancel();
    exporter->start();
    QVERIFY(exporter->wait(10000));
    QTRY_COMPARE(threadFinished.count(), 1);
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(finished.count() + failed.count(), 0);
    // Reports are counted only in the row that connects the handler. There it proves that the
    // cancel came from a report.
    QCOMPARE(reportsSeen.loadRelaxed() > 0, whileWriting);
    QFile kept(m_path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The older file must survive whole, so the new data may not replace it before the export is
    // complete.
    QCOMPARE(kept.readAll(), QByteArray("older export"));
    QCOMPARE(filesBesideTheExport(), QStringList{"export.stl"});
}

TEVK_TEST_MAIN(TestExportStl)
#include "tst_export_stl.moc"
