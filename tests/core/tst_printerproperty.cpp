// The embedded device table, printer properties with their build areas, the view constants per
// printer type, and lookups from several threads at once.
#include "TevkAppSettingUtility.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkTestEnv.h"
#include "TevkViewSetting.h"
#include "TevkViewSettingsUtils.h"

#include <QDomDocument>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Checks the device table, the properties looked up from it and the view constants chosen by type
// name, mostly against one process-wide manager. A lookup of an unknown name adds a row that
// stays, so the tests share the manager's row count: the check for 25 rows has to come before such
// lookups, and later tests compare with a count taken just before. The reader tests look at maps
// parsed from fixtures or memory. The last test runs lookups and type changes in parallel threads,
// then checks the values and the number of rows added.
TevkPrinterPropertyManager* manager()
{
    return Singleton<TevkPrinterPropertyManager>::getInstance();
}

QMap<QString, TevkPrinterProperty> readFixture(const QString& name)
{
    QFile file(QStringLiteral(TEVK_FIXTURES_DIR "/core/") + name);
    // Ends the whole run, because a fixture that cannot be opened must not pass for the empty map
    // that brokenTableReadsAsEmpty expects.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return TevkPrinterPropertyManager::readDeviceTable(file);
}

} // namespace

class TestPrinterProperty : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slots in the order they are declared, so this one stays on top; a lookup
    // of an unknown name before it would raise the count above 25.
    void embeddedTableHasEveryRow();
    void deviceRows_data();
    void deviceRows();
    void missingTypeGetsDefaultAndIsKept_data();
    void missingTypeGetsDefaultAndIsKept();
    void readerCopesWithIrregularRows();
    void brokenTableReadsAsEmpty();
    void parseDeviceStartsNumbersFromZero();
    void viewSettingsOfTypesOutsideTheTable_data();
    void viewSettingsOfTypesOutsideTheTable();
    void printerResolutionFromSettings();
    void lookupsFromManyThreads();
};

// The count of 25 equals the rows listed in deviceRows_data, so a device added to the table needs
// both places changed.
void TestPrinterProperty::embeddedTableHasEveryRow()
{
    // Runs first: nothing has been looked up yet.
    QCOMPARE(manager()->propertyCount(), 25);
    // manager() goes through the Singleton template and the other call through the class itself.
    // Both have to end at the same object, or rows added through one would be missing from the
    // other.
    QVERIFY(manager() == TevkPrinterPropertyManager::getInstance());
}

// The area follows from the numbers before it: width and depth are resolution times pitch divided
// by 1000, and height is resZ unchanged. For VK5 that is 1440 * 47.25 / 1000 = 68.04 and 2560 *
// 47.25 / 1000 = 120.96, with a height of 200.
void TestPrinterProperty::deviceRows_data()
{
    QTest::addColumn<int>("resX");
    QTest::addColumn<int>("resY");
    QTest::addColumn<int>("resZ");
    QTest::addColumn<float>("pitch");
    QTest::addColumn<QVector3D>("area");
    QTest::addColumn<float>("camera");
    QTest::addColumn<float>("banner");
    QTest::addColumn<float>("marginX");
    QTest::addColumn<float>("marginY");

    struct View
    {
        float camera, banner, marginX, marginY;
    };
    const View torvu{1000, 1200, 6.0f, 10.0f};
    const View pirl{780, 900, 4.02f, 10.48f};
    const View weno{1200, 1400, 6.88f, 2.62f};
    const View k15{1300, 1500, 2.8f, 7.2f};
    const View k23{1600, 1800, 3.52f, 8.23f};
    // The same numbers are the fallback in viewSettingsOfTypesOutsideTheTable, so TORVU KIRN has a
    // row in the device table but the view constants of an unknown name.
    const View none = torvu;
    const struct
    {
        const char* type;
        int x, y, z;
        float pitch;
        QVector3D area;
        View view;
    } rows[] = {
        {"QX 8", 3840, 2400, 350, 50, {192, 120, 350}, torvu},
        {"VK5", 1440, 2560, 200, 47.25f, {68.04f, 120.96f, 200}, pirl},
        {"TORVU 2 PRO", 3840, 2400, 400, 50, {192, 120, 400}, torvu},
        {"TORVU", 2560, 1600, 200, 75, {192, 120, 200}, torvu},
        {"TORVU 2", 3840, 2400, 200, 50, {192, 120, 200}, torvu},
        {"TORVU 2 PRO PLUS", 3840, 2400, 400, 50, {192, 120, 400}, torvu},
        {"TORVU B", 3840, 2400, 200, 50, {192, 120, 200}, torvu},
        {"TORVU C", 3840, 2400, 200, 50, {192, 120, 200}, torvu},
        {"TORVU C BETA", 3840, 2400, 200, 50, {192, 120, 200}, torvu},
        {"TORVU+", 2560, 1600, 200, 75, {192, 120, 200}, torvu},
        {"TORVU PIRL", 1440, 2560, 200, 47.25f, {68.04f, 120.96f, 200}, pirl},
        {"TORVU PIRL2", 1440, 2560, 200, 47.25f, {68.04f, 120.96f, 200}, pirl},
        {"TORVU J", 1440, 2560, 200, 47.25f, {68.04f, 120.96f, 200}, pirl},
        {"TORVU J JVX", 1440, 2560, 200, 47.25f, {68.04f, 120.96f, 200}, pirl},
        {"TORVU KIRN", 2560, 1600, 200, 75, {192, 120, 200}, none},
        {"TORVU BRAX", 2560, 1600, 200, 75, {192, 120, 200}, torvu},
        {"TORVU PLUS", 2560, 1600, 200, 75, {192, 120, 200}, torvu},
        {"TORVU PLUS JVX", 2560, 1600, 200, 75, {192, 120, 200}, torvu},
        {"TORVU PRO", 2560, 1600, 400, 75, {192, 120, 400}, torvu},
        {"TORVU PRO BRAX", 2560, 1600, 400, 75, {192, 120, 400}, torvu},
        {"TORVU PRO JVX", 2560, 1600, 400, 75, {192, 120, 400}, torvu},
        {"kDUNL 13 WENO", 3840, 2160, 400, 76.5f, {293.76f, 165.24f, 400}, weno},
        {"kDUNL 15", 3840, 2160, 450, 90, {345.6f, 194.4f, 450}, k15},
        {"kDUNL 23", 3840, 2160, 740, 137.25f, {527.04f, 296.46f, 740}, k23},
        {"VELK", 3840, 2160, 400, 90, {345.6f, 194.4f, 400}, k15},
    };
    for (const auto& r : rows) {
        QTest::newRow(r.type) << r.x << r.y << r.z << r.pitch << r.area << r.view.camera << r.view.banner
                              << r.view.marginX << r.view.marginY;
    }
}

void TestPrinterProperty::deviceRows()
{
    QFETCH(int, resX);
    QFETCH(int, resY);
    QFETCH(int, resZ);
    QFETCH(float, pitch);
    QFETCH(QVector3D, area);
    QFETCH(float, camera);
    QFETCH(float, banner);
    QFETCH(float, marginX);
    QFETCH(float, marginY);
    const QString type = QString::fromLatin1(QTest::currentDataTag());

    const int countBefore = manager()->propertyCount();
    const TevkPrinterProperty p = manager()->getPrinterProperty(type);
    QCOMPARE(manager()->propertyCount(), countBefore); // a row of the table adds nothing
    QCOMPARE(p.resolutionX(), resX);
    QCOMPARE(p.resolutionY(), resY);
    QCOMPARE(p.resolutionZ(), resZ);
    QCOMPARE(p.pixelSize(), pitch);
    const QVector3D a = p.computeBuildArea();
    // Going coordinate by coordinate brings in QCOMPARE's tolerance for floats, which a product
    // such as 1440 * 47.25 / 1000 may need to match the literal 68.04f.
    QCOMPARE(a.x(), area.x());
    QCOMPARE(a.y(), area.y());
    QCOMPARE(a.z(), area.z());

    QCOMPARE(TevkViewSettingsUtils::getCamOringin(type), camera);
    QCOMPARE(TevkViewSettingsUtils::getBannerMaxDist(type), banner);
    // Starting from -1, which no row expects, makes an output that the call leaves unset fail the
    // comparison.
    float interval = -1, mx = -1, my = -1;
    TevkViewSettingsUtils::getPanIntevalAndMargin(type, interval, mx, my);
    QCOMPARE(interval, 10.0f);
    QCOMPARE(mx, marginX);
    QCOMPARE(my, marginY);
}

void TestPrinterProperty::missingTypeGetsDefaultAndIsKept_data()
{
    QTest::addColumn<QString>("type");
    // A name may appear here once and must not be looked up earlier in the run, since its first
    // lookup has to be a miss that adds a row.
    QTest::newRow("second series without a row") << QString("TORVU 2 BETA");
    QTest::newRow("other second-series type") << QString("TORVU 2 BRAX");
    QTest::newRow("empty name") << QString();
    // VELK has a row with 3840 x 2160, so getting 2560 x 1600 here shows that the lookup minds
    // case.
    QTest::newRow("case differs") << QString("velk");
}

void TestPrinterProperty::missingTypeGetsDefaultAndIsKept()
{
    QFETCH(QString, type);
    const int countBefore = manager()->propertyCount();
    const TevkPrinterProperty p = manager()->getPrinterProperty(type);
    QCOMPARE(p.resolutionX(), 2560);
    QCOMPARE(p.resolutionY(), 1600);
    QCOMPARE(p.resolutionZ(), 200);
    QCOMPARE(p.pixelSize(), 75.0f);
    QCOMPARE(p.computeBuildArea(), QVector3D(192, 120, 200));
    QCOMPARE(manager()->propertyCount(), countBefore + 1);
    manager()->getPrinterProperty(type);
    QCOMPARE(manager()->propertyCount(), countBefore + 1);
}

void TestPrinterProperty::readerCopesWithIrregularRows()
{
    // QMap hands out its keys in ascending order with the empty string first, so the expected list
    // is sorted, and TWICE appears once although it has two rows.
    const QMap<QString, TevkPrinterProperty> table = readFixture("device_table_quirks.xml");
    // Direct Device children only, by exact tag name; the untyped row is kept under "".
    QCOMPARE(table.keys(), (QStringList{"", "BAD NUMBERS", "NO PITCH", "TWICE"}));

    const TevkPrinterProperty noPitch = table.value("NO PITCH");
    QCOMPARE(noPitch.resolutionX(), 1440);
    QCOMPARE(noPitch.pixelSize(), 0.0f);
    QCOMPARE(noPitch.computeBuildArea(), QVector3D(0, 0, 180));

    // The later row of a type wins.
    const TevkPrinterProperty twice = table.value("TWICE");
    QCOMPARE(twice.resolutionX(), 3840);
    QCOMPARE(twice.resolutionY(), 2160);
    QCOMPARE(twice.resolutionZ(), 400);
    QCOMPARE(twice.pixelSize(), 90.0f);

    // Unparsable numbers read as 0, not as the defaults.
    const TevkPrinterProperty bad = table.value("BAD NUMBERS");
    QCOMPARE(bad.resolutionX(), 0);
    QCOMPARE(bad.resolutionY(), 0);
    QCOMPARE(bad.resolutionZ(), 0);
    QCOMPARE(bad.pixelSize(), 0.0f);

    QCOMPARE(table.value("").resolutionY(), 2400);
}

void TestPrinterProperty::brokenTableReadsAsEmpty()
{
    QVERIFY(readFixture("device_table_broken.xml").isEmpty());
    // A buffer without data stands for a file of zero bytes; like the malformed fixture, it gives
    // an empty map.
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    QVERIFY(TevkPrinterPropertyManager::readDeviceTable(empty).isEmpty());
}

void TestPrinterProperty::parseDeviceStartsNumbersFromZero()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QByteArray("<Device pixel_size=\"47.25\"/>")));
    // The outputs start with old values on purpose: the element has nothing but a pitch, so the
    // type has to be emptied and the three resolutions set to 0 rather than left as they were.
    QString type = "previous";
    TevkPrinterProperty p(1, 2, 3, 4);
    TevkPrinterPropertyManager::parseDevice(doc.documentElement(), type, p);
    QCOMPARE(type, QString());
    QCOMPARE(p.resolutionX(), 0);
    QCOMPARE(p.resolutionY(), 0);
    QCOMPARE(p.resolutionZ(), 0);
    QCOMPARE(p.pixelSize(), 47.25f);
}

void TestPrinterProperty::viewSettingsOfTypesOutsideTheTable_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("no row") << QString("TORVU 2 BETA");
    QTest::newRow("no row 2") << QString("TORVU 2 BRAX");
    QTest::newRow("unknown") << QString("Unknown");
    QTest::newRow("empty") << QString();
    QTest::newRow("case differs") << QString("kdunl 23");
}

void TestPrinterProperty::viewSettingsOfTypesOutsideTheTable()
{
    QFETCH(QString, type);
    QCOMPARE(TevkViewSettingsUtils::getCamOringin(type), 1000.0f);
    QCOMPARE(TevkViewSettingsUtils::getBannerMaxDist(type), 1200.0f);
    float interval = -1, mx = -1, my = -1;
    TevkViewSettingsUtils::getPanIntevalAndMargin(type, interval, mx, my);
    QCOMPARE(interval, 10.0f);
    QCOMPARE(mx, 6.0f);
    QCOMPARE(my, 10.0f);
}

void TestPrinterProperty::printerResolutionFromSettings()
{
    QSettings().remove("Device");
    QCOMPARE(TevkAppSettingUtility::getPrinterResolution("TORVU"), qMakePair(2560, 1600));
    QSettings().setValue("Device/TORVU 2/ResolutionX", 3840);
    QSettings().setValue("Device/TORVU 2/ResolutionY", 2400);
    QCOMPARE(TevkAppSettingUtility::getPrinterResolution("TORVU 2"), qMakePair(3840, 2400));
    // Sizes are kept per type name: storing one for TORVU 2 must leave TORVU, the beginning of
    // that name, at its default.
    QCOMPARE(TevkAppSettingUtility::getPrinterResolution("TORVU"), qMakePair(2560, 1600));
    QSettings().remove("Device");
}

void TestPrinterProperty::lookupsFromManyThreads()
{
    // The GUI thread and the workspace worker both look up properties and read the current type;
    // misses insert rows. Many threads miss the same new names at once here.
    constexpr int kThreads = 8;
    constexpr int kIterations = 3000;
    constexpr int kNewNames = 40;
    const int countBefore = manager()->propertyCount();
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");

    // The threads just count mismatches. A failing QCOMPARE inside a lambda would return from the
    // lambda alone, so the comparison waits until the threads are joined.
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while threads run; what is captured by reference
        // outlives them, as they are joined before the function ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kIterations; ++i) {
                const TevkPrinterProperty known = manager()->getPrinterProperty("kDUNL 23");
                if (known.resolutionZ() != 740 || known.pixelSize() != 137.25f)
                    ++wrong;
                // The offset t spreads the threads over neighbouring names: at i = 38 thread 3
                // asks for (38 + 3) % 40, which is Hammer 1.
                const QString fresh = QStringLiteral("Hammer %1").arg((i + t) % kNewNames);
                const TevkPrinterProperty def = manager()->getPrinterProperty(fresh);
                if (def.resolutionX() != 2560 || def.pixelSize() != 75.0f)
                    ++wrong;
                const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
                if (type != QLatin1String("TORVU") && type != QLatin1String("kDUNL 15 WENO TEST"))
                    ++wrong;
            }
        });
    }
    std::thread writer([&] {
        int i = 0;
        while (!stop)
            TevkPrinterTypeMgr::getInstance()->updatePrinterType(++i % 2 ? "kDUNL 15 WENO TEST" : "TORVU");
    });
    // The readers are joined first, so the writer goes on changing the type for their whole run.
    // stop has to be set before the writer is joined, or its loop would not end.
    for (std::thread& th : threads)
        th.join();
    stop = true;
    writer.join();

    QCOMPARE(wrong.load(), 0);
    // Threads that miss the same name together may leave just one row for it, so the count grows
    // by 40 and not by up to 8 * 40 = 320.
    QCOMPARE(manager()->propertyCount(), countBefore + kNewNames);
}

TEVK_TEST_MAIN(TestPrinterProperty)
#include "tst_printerproperty.moc"
