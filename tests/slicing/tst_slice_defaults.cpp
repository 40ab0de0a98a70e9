// The embedded slicing defaults: the committed file against its generator's tables, the resin
// table and print-time tables as read by the model, the lookups over them, and the reader's
// rules for odd input.
#include "TevkSliceConfigureModel.h"
#include "TevkSliceDefaultsWriter.h"
#include "TevkTestEnv.h"

#include <QTemporaryDir>

#include <climits>
#include <cstring>

namespace {

// A path starting with ":/" is read from the Qt resources built into the binary, so the comparison
// sees the embedded copy of the file, whatever folder the test runs in.
const char* const kDefaults = ":/configure/SliceConfig.xml";

// Flattens a thickness list into one line, in list order, so that a single string comparison
// checks values, order and length. The fields are texts and stay as written: "15.0" and "15"
// differ here. An item of 0.1 mm reads "0.1: 6.4 / 20.0". The flicker texts are left out and have
// to be checked apart.
QString itemsText(const ThicknessSetting& items)
{
    QStringList parts;
    for (const ThicknessItem& i : items)
        parts << QString("%1: %2 / %3").arg(i.thickness, i.exposure, i.firstThreeExposure);
    return parts.join("; ");
}

// Bit-exact: the print-time estimate is compared with figures earlier releases printed.
bool sameDouble(double a, double b)
{
    // QCOMPARE on doubles allows a small relative difference, and == takes 0.0 and -0.0 as equal;
    // comparing the bytes allows neither.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Checks the slicing defaults from three sides. The embedded file is compared with the writer's
// output, a shared model is compared with figures written out by hand in the _data slots, and
// short-lived models read small files made on the spot to pin down the reader's rules. The
// expected figures are repeated here on purpose: a changed default has to be changed in the
// generator's tables, in the committed file and in these rows.
class TestSliceDefaults : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase first and once, then the tests in the order declared; each slot
    // ending in _data runs before the test of the same name and supplies its rows.
    void initTestCase();
    void committedFileIsWhatTheTablesWrite();
    void resinsInFileOrder();
    void resinTable_data();
    void resinTable();
    void fastModeOnlyForJvxGray();
    void printTimeRows_data();
    void printTimeRows();
    void printTimeTablesShape();
    void searchPrintTime_data();
    void searchPrintTime();
    void lookupsById();
    void unreadableDefaultsGiveEmptyTables_data();
    void unreadableDefaultsGiveEmptyTables();
    void readerRules();

private:
    // Built once in initTestCase and shared by the tests of the real defaults. Tests that need
    // another input file build a model of their own.
    QScopedPointer<TevkSliceConfigureModel> m_model;
    // Holds the input files written by the tests and is deleted together with the test object.
    QTemporaryDir m_dir;
};

void TestSliceDefaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Has to come before the model is built. Later tests expect an empty list of user resins and
    // 1000 as the next free id, which presumes that no user resin file exists. If a check fails
    // here, Qt Test runs none of the tests.
    QVERIFY(!QFile::exists(TevkSliceConfigureModel::userResinFilePath()));
    m_model.reset(new TevkSliceConfigureModel(nullptr));
}

void TestSliceDefaults::committedFileIsWhatTheTablesWrite()
{
    QFile file(kDefaults);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray committed = file.readAll();
    // Checked apart from the writer, so a change of declaration, root element or indentation fails
    // here even when file and writer change together.
    QVERIFY(committed.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Slice>\n    <"));
    // Compares byte for byte, white space included. QVERIFY2 is used for its message, which says
    // how to bring the file up to date.
    QVERIFY2(committed == TevkSliceDefaultsWriter::write(),
             "resources/resources/configure/SliceConfig.xml is stale: run tevk_slicegen (resources/README.md)");
}

void TestSliceDefaults::resinsInFileOrder()
{
    QVector<int> ids;
    // Each pair is name first, id second.
    for (const auto& p : m_model->getResinNamePairList())
        ids << p.second;
    // The ids are not sorted: the list keeps the order of the file. The extra parentheses are
    // needed because the preprocessor would otherwise split the macro's arguments at the commas
    // inside the braces.
    QCOMPARE(ids, (QVector<int>{3, 16, 17, 18, 19, 20, 21, 14, 22, 23, 24, 25, 5, 11, 6, 8, 13}));
    QVERIFY(m_model->getUserDefineResinNamePairList().isEmpty());
    // Nine is the number of thicknesses in a print-time table, so this shows that the same model
    // holds the time tables as well as the resins.
    QCOMPARE(m_model->getPrintTimeSettingMap("1.0").size(), 9);
}

// One row for each resin. A row's place is part of what is tested, so the rows have to stand in
// file order; a resin added in the middle moves the index of those after it. The number of resins
// is checked by resinsInFileOrder.
void TestSliceDefaults::resinTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("jvx");
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("items");
    QTest::addColumn<double>("thickness");
    QTest::addColumn<QVector<float>>("firstThree"); // exposure, speed, lift height
    QTest::addColumn<QVector<float>>("others");
    QTest::addColumn<int>("led");

    using V = QVector<float>;
    int i = 0;
    // Takes the counter by reference, so each call gives its row the next index. The values are
    // streamed in the order of the addColumn calls above, which Qt Test requires.
    auto row = [&i](const char* name, int id, bool jvx, const char* bind, const char* items, double t, V ft, V ot,
                    int led) {
        QTest::newRow(name) << i << QString(name) << id << jvx << QString(bind) << QString(items) << t << ft << ot
                            << led;
        ++i;
    };
    // The defaults go with one of the listed thicknesses: here 0.1 mm, whose item "4.1 / 15.0"
    // gives 15.0 for the first three layers and 4.1 for the others. A speed or lift height of -1
    // is expected back as -1, not turned into a level.
    row("kABS WHITE", 3, false, "0",
        "0.01: 2.2 / 15.0; 0.025: 2.2 / 15.0; 0.05: 2.7 / 15.0; 0.075: 3.2 / 15.0; 0.1: 4.1 / 15.0; "
        "0.15: 6.4 / 15.0; 0.2: 8.2 / 15.0; 0.3: 12.3 / 15.0",
        0.1, V{15.0f, 10, -1}, V{4.1f, -1, -1}, 250);
    row("kCLEAR ALIGNER", 16, false, "0", "0.1: 6.4 / 20.0", 0.1, V{20.0f, 10, -1}, V{6.4f, 5, 8}, 250);
    row("kDENTAL CAST", 17, false, "0", "0.05: 5.8 / 10.0", 0.05, V{10.0f, 10, -1}, V{5.8f, 5, 8}, 250);
    row("kDENTAL C&B", 18, false, "0", "0.1: 5.8 / 20.0; 0.05: 3.8 / 10.0", 0.1, V{20.0f, 10, 8}, V{5.8f, 10, 8}, 250);
    row("kDENTAL DENTRUE BASE", 19, false, "0", "0.1: 5.8 / 20.0; 0.05: 3.9 / 10.0", 0.1, V{20.0f, 10, -1},
        V{5.8f, -1, -1}, 250);
    row("kDENTAL IDB", 20, false, "0", "0.1: 6.0 / 20.0", 0.1, V{20.0f, 10, 8}, V{6.0f, 10, 8}, 250);
    row("kDENTAL MODEL GRAY", 21, false, "0", "0.05: 2.2 / 15.0; 0.1: 4.0 / 20.0", 0.1, V{20.0f, 10, -1},
        V{4.0f, -1, -1}, 300);
    row("kDENTAL MODEL SAND", 14, false, "C", "0.025: 1.8 / 20.0; 0.05: 2.1 / 20.0; 0.1: 3.0 / 20.0", 0.1,
        V{20.0f, 10, -1}, V{3.0f, -1, -1}, 300);
    row("kDENTAL TRAY", 22, false, "0", "0.05: 3.5 / 15.0; 0.1: 5.0 / 20.0", 0.1, V{20.0f, 10, -1}, V{5.0f, -1, -1},
        250);
    row("kTELM IVORY", 23, false, "0", "0.05: 1.8 / 12.0; 0.075: 2.6 / 15.0; 0.1: 3.0 / 15.0", 0.1, V{15.0f, 10, -1},
        V{3.0f, -1, -1}, 250);
    row("kTELM WHITE", 24, false, "0", "0.05: 3.5 / 15.0; 0.1: 5.0 / 20.0", 0.1, V{20.0f, 10, -1}, V{5.0f, -1, -1},
        300);
    // The item at 0.1 mm and the default exposure of the other layers are separate values, here
    // 5.5 and 5.0, so neither can be worked out from the other.
    row("kMUD BEIGE", 25, false, "C", "0.05: 3.5 / 15.0; 0.1: 5.5 / 20.0", 0.1, V{20.0f, 10, -1}, V{5.0f, -1, -1}, 300);
    row("kPMMA CLEAR", 5, false, "0", "0.025: 12.0 / 20.0; 0.05: 13.0 / 20.0; 0.075: 14.0 / 20.0; 0.1: 15.0 / 20.0",
        0.1, V{20.0f, 10, -1}, V{15.0f, -1, -1}, 250);
    row("kSG AMBER", 11, false, "0", "0.025: 2.1 / 20.0; 0.05: 3.5 / 20.0; 0.1: 5.0 / 20.0", 0.1, V{20.0f, 10, -1},
        V{5.0f, -1, -1}, 300);
    row("kJVX GRAY", 6, true, "0",
        "0.01: 2.2 / 12.0; 0.025: 2.4 / 12.0; 0.05: 2.6 / 12.0; 0.075: 3.0 / 12.0; 0.1: 4.0 / 12.0; "
        "0.15: 6.0 / 12.0; 0.2: 8.0 / 12.0; 0.3: 12.0 / 12.0",
        0.1, V{12.0f, 10, -1}, V{4.0f, -1, -1}, 250);
    row("kWAX AMBER", 8, false, "0",
        "0.025: 4.0 / 20.0; 0.05: 6.0 / 20.0; 0.075: 7.0 / 20.0; 0.1: 11.0 / 20.0; 0.15: 14.0 / 20.0", 0.1,
        V{20.0f, 10, -1}, V{11.0f, -1, -1}, 250);
    row("kWAX PURPLE", 13, false, "0", "0.025: 5.5 / 15.0; 0.05: 6.5 / 15.0; 0.1: 8.0 / 15.0", 0.1, V{15.0f, 10, -1},
        V{8.0f, -1, -1}, 250);
}

void TestSliceDefaults::resinTable()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(bool, jvx);
    QFETCH(QString, bind);
    QFETCH(QString, items);
    QFETCH(double, thickness);
    QFETCH(QVector<float>, firstThree);
    QFETCH(QVector<float>, others);
    QFETCH(int, led);

    QCOMPARE(m_model->getResinNamePairList().at(index), qMakePair(name, id));
    // The reverse lookup: the id has to lead back to the same place in the list.
    QCOMPARE(m_model->getResinSettingIndex(id), index);
    const ResinSetting r = m_model->getResinSetting(id);
    QCOMPARE(r.name, name);
    // Not redundant: an unknown id yields the first resin instead of an error. If id 13 were
    // missing, the lookup would return kABS WHITE with id 3.
    QCOMPARE(r.id, id);
    QCOMPARE(r.jvx, jvx);
    QCOMPARE(r.bindPrinter, bind);
    QVERIFY(!r.userDefine);
    QCOMPARE(itemsText(r.thicknessSetting), items);
    // itemsText leaves the flicker texts out, so they are compared here, still as texts.
    for (const ThicknessItem& i : r.thicknessSetting) {
        QCOMPARE(i.flickerValue, QString("1"));
        QCOMPARE(i.flickerRatio, QString("0"));
    }
    QCOMPARE(itemsText(m_model->getRecommendExposureList(id)), items);

    // Both preferences are held to the same expectations except for the three figures of their own
    // row column.
    const QVector<QPair<SlicePreference, QVector<float>>> prefs = {{r.firstThree, firstThree}, {r.others, others}};
    QCOMPARE(r.firstThree.type, QString("firstThree"));
    QCOMPARE(r.others.type, QString("others"));
    for (const auto& pref : prefs) {
        const SliceParameter& p = pref.first.parameter;
        QCOMPARE(pref.first.name, QString("default"));
        QCOMPARE(p.thickness, thickness);
        QCOMPARE(p.exposure, pref.second.at(0));
        // Speed and lift height travel as floats just to share a vector with the exposure. They
        // are small whole numbers, so the conversion back is exact.
        QCOMPARE(p.speed, int(pref.second.at(1)));
        QCOMPARE(p.liftHeight, int(pref.second.at(2)));
        QCOMPARE(p.ledPower, led);
        QCOMPARE(p.cooldown, -1);
        QCOMPARE(p.pixelShrink, 0.0f);
        QCOMPARE(p.flicker, false);
        QCOMPARE(p.flickerValue, 1.0f);
        QCOMPARE(p.flickerRatio, 0.0f);
        QCOMPARE(p.infill, 10);
        // Expected false for the resin with id 6 too: the flag of a parameter is separate from the
        // flag of its resin.
        QCOMPARE(p.jvx, false);
        QCOMPARE(p.pause, false);
        QCOMPARE(p.offsetX, 1.0f);
        QCOMPARE(p.offsetY, 1.0f);
    }
}

// Walks the whole resin list and expects fast-mode settings for id 6 and empty ones elsewhere.
// That id 6 is in the list at all is checked by resinsInFileOrder.
void TestSliceDefaults::fastModeOnlyForJvxGray()
{
    for (const auto& p : m_model->getResinNamePairList()) {
        const JVXSetting jvx = m_model->getJVXSetting(p.second);
        if (p.second != 6) {
            QVERIFY2(jvx.isEmpty(), qPrintable(p.first));
            continue;
        }
        // The fast mode has its own, shorter list with its own exposures: 2.5 at 0.05 mm, where
        // the normal list of the same resin has 2.6.
        QCOMPARE(itemsText(jvx.thicknessSetting), QString("0.05: 2.5 / 12.0; 0.075: 3.5 / 12.0; 0.1: 4.5 / 12.0"));
        QCOMPARE(jvx.defaultParameter.cooldown, 0);
        QCOMPARE(jvx.defaultParameter.liftHeight, 0);
        QCOMPARE(jvx.defaultParameter.speed, 3);
        QCOMPARE(jvx.defaultParameter.ledPower, 300);
    }
}

// Expected times in milliseconds, one row for each table, thickness and speed. Tables "1.0" and
// "2.0" are sampled at three of their nine thicknesses, "C" and "5ELT+" are given in full; the
// thicknesses not sampled are covered by the general rules in printTimeTablesShape.
void TestSliceDefaults::printTimeRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("thickness");
    QTest::addColumn<int>("speed");
    QTest::addColumn<QVector<int>>("times"); // heights 0, 3, 8, 15

    using V = QVector<int>;
    // One entry holds the times of all three speeds and becomes three test rows in the loop below.
    const struct
    {
        const char* table;
        const char* thickness;
        V s3, s5, s10;
    } measured[] = {
        {"1.0", "0.01", {274, 1252, 2844, 5080}, {274, 1575, 3731, 6763}, {274, 2018, 4930, 9020}},
        {"1.0", "0.1", {274, 1273, 2864, 5090}, {274, 1604, 3761, 6793}, {274, 2057, 4970, 9060}},
        {"1.0", "0.3", {274, 1302, 2894, 5130}, {274, 1635, 3791, 6834}, {274, 2109, 5020, 9106}},
        {"2.0", "0.01", {274, 2590, 4200, 6430}, {274, 2910, 5080, 8120}, {274, 4800, 10160, 17660}},
        {"2.0", "0.1", {274, 2620, 4210, 6440}, {274, 2950, 5130, 8150}, {274, 4880, 10220, 17720}},
        {"2.0", "0.3", {274, 2640, 4220, 6450}, {274, 2970, 5150, 8180}, {274, 4950, 10320, 17810}},
    };
    for (const auto& m : measured) {
        QTest::addRow("%s %s speed 3", m.table, m.thickness) << m.table << m.thickness << 3 << m.s3;
        QTest::addRow("%s %s speed 5", m.table, m.thickness) << m.table << m.thickness << 5 << m.s5;
        QTest::addRow("%s %s speed 10", m.table, m.thickness) << m.table << m.thickness << 10 << m.s10;
    }
    // In table "C" the thickness matters just at speed 10 and heights 8 and 15. These pairs run
    // parallel to the thickness list below: index 5 is 0.1 mm, with 13520 and 24050.
    const QVector<QPair<int, int>> longLift = {{13500, 24000}, {13500, 24000}, {13500, 24000},
                                               {13500, 24000}, {13500, 24030}, {13520, 24050},
                                               {13530, 24100}, {13540, 24150}, {13550, 24200}};
    const QStringList thicknesses = {"0.01", "0.025", "0.037", "0.05", "0.075", "0.1", "0.15", "0.2", "0.3"};
    for (int i = 0; i < thicknesses.size(); ++i) {
        // Kept in a variable because the row names are formatted from its raw characters, which
        // have to stay alive through the calls below.
        const QByteArray t = thicknesses.at(i).toLatin1();
        QTest::addRow("C %s speed 3", t.data()) << "C" << thicknesses.at(i) << 3 << V{274, 2600, 4200, 6400};
        QTest::addRow("C %s speed 5", t.data()) << "C" << thicknesses.at(i) << 5 << V{274, 2900, 5100, 8200};
        QTest::addRow("C %s speed 10", t.data())
            << "C" << thicknesses.at(i) << 10 << V{274, 6200, longLift.at(i).first, longLift.at(i).second};
        QTest::addRow("5ELT+ %s speed 3", t.data()) << "5ELT+" << thicknesses.at(i) << 3 << V{274, 3310, 4530, 6220};
        QTest::addRow("5ELT+ %s speed 5", t.data()) << "5ELT+" << thicknesses.at(i) << 5 << V{274, 3540, 5140, 7380};
        QTest::addRow("5ELT+ %s speed 10", t.data()) << "5ELT+" << thicknesses.at(i) << 10 << V{274, 4390, 7410, 11630};
    }
}

void TestSliceDefaults::printTimeRows()
{
    QFETCH(QString, table);
    QFETCH(QString, thickness);
    QFETCH(int, speed);
    QFETCH(QVector<int>, times);
    // value() on a missing key returns an empty map, so a missing table, thickness or speed shows
    // up as a failed comparison of the keys, not as a crash.
    const QMap<int, int> heights = m_model->getPrintTimeSettingMap(table).value(thickness.toDouble()).value(speed);
    QCOMPARE(heights.keys(), (QList<int>{0, 3, 8, 15}));
    // QMap keeps its keys in ascending order, so the values come out in the order of heights 0, 3,
    // 8, 15, as the rows list them.
    QCOMPARE(heights.values().toVector(), times);
}

// Checks rules that hold across whole tables: the same keys throughout, 274 ms at height 0, and
// times that rise with height and with the speed level. The largest time of each table is given,
// so a table stored under another's name fails.
void TestSliceDefaults::printTimeTablesShape()
{
    const QMap<QString, int> largest = {{"1.0", 9106}, {"2.0", 17810}, {"C", 24200}, {"5ELT+", 11630}};
    // Has to be listed in ascending order, because it is compared with the sorted keys of a QMap.
    QList<double> thicknessKeys;
    for (const char* t : {"0.01", "0.025", "0.037", "0.05", "0.075", "0.1", "0.15", "0.2", "0.3"})
        thicknessKeys << QString(t).toDouble();
    for (auto it = largest.cbegin(); it != largest.cend(); ++it) {
        const PrintTimeSettingMap table = m_model->getPrintTimeSettingMap(it.key());
        QCOMPARE(table.keys(), thicknessKeys);
        int count = 0, low = INT_MAX, high = 0;
        for (const auto& speeds : table) {
            QCOMPARE(speeds.keys(), (QList<int>{3, 5, 10}));
            for (auto s = speeds.cbegin(); s != speeds.cend(); ++s) {
                QCOMPARE(s->keys(), (QList<int>{0, 3, 8, 15}));
                QCOMPARE(s->value(0), 274);
                for (int h : {3, 8, 15}) {
                    ++count;
                    low = qMin(low, s->value(h));
                    high = qMax(high, s->value(h));
                    // Compares with the next lower height, 15 with 8 and 8 with 3. Height 3 is
                    // covered by the check of the smallest time against 274 after the loop.
                    if (h > 3)
                        QVERIFY2(s->value(h) > s->value(h == 8 ? 3 : 8), qPrintable(it.key()));
                    // Compares speed 5 with 3 and speed 10 with 5. At 0.1 mm and height 8, table
                    // "1.0" has 2864, 3761 and 4970.
                    if (s.key() > 3) // slower than the level below at every height
                        QVERIFY2(s->value(h) > speeds.value(s.key() == 5 ? 3 : 5).value(h), qPrintable(it.key()));
                }
            }
        }
        // The loop counts the three heights above 0: 9 thicknesses x 3 speeds x 3 heights = 81.
        // The 27 entries at height 0 make up the 108 of a full table.
        QCOMPARE(count + 27, 108);
        QVERIFY(low > 274);
        QCOMPARE(high, it.value());
    }
    // The first generation lifts a little faster at 0.025 mm than at 0.01 mm (speed 5, height 3).
    QCOMPARE(m_model->getPrintTimeSettingMap("1.0").value(0.025).value(5).value(3), 1574);
}

// The rows cover which table a printer name leads to, the conversion from milliseconds to seconds,
// and the result 0.0 when a key is missing.
void TestSliceDefaults::searchPrintTime_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<double>("thickness");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("seconds");

    // 2864 ms times 0.001 in single precision, then widened to double, which is why the digits
    // after 2.864 are not zero. Computing in double throughout would give other bits and fail the
    // test.
    QTest::newRow("first series") << "VK5" << 0.1 << 3 << 8 << 2.864000082015991;
    QTest::newRow("first series 1252 ms") << "kDUNL 15" << 0.01 << 3 << 3 << 1.252000093460083;
    QTest::newRow("image-job series") << "TORVU C" << 0.1 << 3 << 8 << 4.200000286102295;
    QTest::newRow("image-job series B") << "TORVU B" << 0.3 << 10 << 15 << double(24200.0f * 0.001f);
    QTest::newRow("pro plus") << "TORVU 2 PRO PLUS" << 0.1 << 10 << 15 << double(11630.0f * 0.001f);
    QTest::newRow("second series") << "TORVU 2" << 0.1 << 5 << 8 << double(5130.0f * 0.001f);
    QTest::newRow("unknown printer is second series") << "" << 0.3 << 10 << 15 << double(17810.0f * 0.001f);
    QTest::newRow("height 0") << "VK5" << 0.2 << 10 << 0 << 0.27400001883506775;
    QTest::newRow("height 0, image job") << "TORVU C" << 0.037 << 5 << 0 << 0.27400001883506775;
    // There is no interpolation between neighbours: 0.04 lies between the keys 0.037 and 0.05 and
    // gives 0.0.
    QTest::newRow("thickness not a key") << "VK5" << 0.04 << 3 << 8 << 0.0;
    QTest::newRow("near a key is not the key") << "VK5" << 0.1000000001 << 3 << 8 << 0.0;
    QTest::newRow("speed not a level") << "VK5" << 0.1 << 7 << 8 << 0.0;
    QTest::newRow("height not a key") << "VK5" << 0.1 << 3 << 5 << 0.0;
    // Resins may store -1 as speed or lift height. The lookup does not resolve it, so a caller has
    // to put in a real level and height first or gets 0.0.
    QTest::newRow("automatic not resolved") << "VK5" << 0.1 << -1 << -1 << 0.0;
}

void TestSliceDefaults::searchPrintTime()
{
    QFETCH(QString, printer);
    QFETCH(double, thickness);
    QFETCH(int, speed);
    QFETCH(int, height);
    QFETCH(double, seconds);
    const double got = m_model->searchPrintTime(printer, thickness, speed, height);
    // Seventeen significant digits tell any two doubles apart, so the message shows even a
    // difference in the last bit.
    QVERIFY2(sameDouble(got, seconds), qPrintable(QString::number(got, 'g', 17)));
}

void TestSliceDefaults::lookupsById()
{
    // An unknown id falls back to the first resin for the resin and its thicknesses...
    QCOMPARE(m_model->getResinSetting(999).name, QString("kABS WHITE"));
    QCOMPARE(m_model->getThicknessList(999), m_model->getThicknessList(3));
    // The index and containsResinSetting do not fall back, so they are the way to tell a resin
    // that was found from the substitute.
    QCOMPARE(m_model->getResinSettingIndex(999), -1);
    QVERIFY(!m_model->containsResinSetting(999));
    QVERIFY(m_model->containsResinSetting(13));
    // ...but not for the fast mode.
    QVERIFY(m_model->getJVXSetting(999).isEmpty());

    // Thicknesses keep the order of the file and are not sorted: 0.1 comes before 0.05 for this
    // resin.
    QCOMPARE(m_model->getThicknessList(18), (QStringList{"0.1", "0.05"}));
    QCOMPARE(m_model->getThicknessList(6),
             (QStringList{"0.01", "0.025", "0.05", "0.075", "0.1", "0.15", "0.2", "0.3"}));
    // True picks the first resin in list order whose bindPrinter is "C". Id 25 is bound to "C" as
    // well but stands after id 14.
    const ResinSetting c = m_model->getFirstResinSettingByType(true);
    QCOMPARE(c.name, QString("kDENTAL MODEL SAND"));
    QCOMPARE(c.id, 14);
    QCOMPARE(m_model->getFirstResinSettingByType(false).name, QString("kABS WHITE"));
    QVERIFY(m_model->getPrintTimeSettingMap("3.0").isEmpty());
    QCOMPARE(m_model->allocateResinId(), 1000);

    // A copy handed out is not a view into the table.
    ResinSetting copy = m_model->getResinSetting(3);
    copy.name = "changed";
    copy.thicknessSetting.clear();
    QCOMPARE(m_model->getResinSetting(3).name, QString("kABS WHITE"));
    QCOMPARE(m_model->getThicknessList(3).size(), 8);
}

void TestSliceDefaults::unreadableDefaultsGiveEmptyTables_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::newRow("missing") << QByteArray();
    // An empty QByteArray made from "" is not null, so this row does write a file, one of zero
    // bytes.
    QTest::newRow("empty") << QByteArray("");
    // The resin with id 3 is opened before the error is reached, yet it must not turn up in the
    // model.
    QTest::newRow("not well-formed") << QByteArray("<Slice><ResinTypes><ResinType name=\"x\" id=\"3\"></Slice>");
    // The cut has to fall inside the document: the row tests truncation as long as the writer's
    // output is longer than 30000 bytes.
    QTest::newRow("truncated") << TevkSliceDefaultsWriter::write().left(30000);
}

void TestSliceDefaults::unreadableDefaultsGiveEmptyTables()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath("defaults.xml");
    // All rows share one path, so the file of the row before has to go, or "missing" could find
    // one.
    QFile::remove(path);
    if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is closed at the end of this block, which puts its content on disk before the
        // model reads it.
        f.write(content);
    }
    TevkSliceConfigureModel model(nullptr, path);
    QVERIFY(model.getResinNamePairList().isEmpty());
    // With no first resin to fall back to, the lookup returns a default-built one, with an empty
    // name and id 0.
    QCOMPARE(model.getResinSetting(3).name, QString());
    QCOMPARE(model.getResinSetting(3).id, 0);
    QVERIFY(model.getThicknessList(3).isEmpty());
    QCOMPARE(model.getFirstResinSettingByType(false).name, QString());
    QCOMPARE(model.getFirstResinSettingByType(true).name, QString());
    QVERIFY(model.getPrintTimeSettingMap("1.0").isEmpty());
    QCOMPARE(model.searchPrintTime("VK5", 0.1, 3, 8), 0.0);
}

// Puts many oddities into one small file and checks what the reader makes of each, then writes a
// second file over it for the offsets. Each model reads its file when it is built, so the first
// keeps its tables after the file changes.
void TestSliceDefaults::readerRules()
{
    const QString path = m_dir.filePath("rules.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<Other>
  <PrintTimeSettings>
    <PrintTimeSetting version="2.0">
      <Thickness value="0.05"><Speed value="3"><Height value="3">100</Height><Height value="3">200</Height></Speed></Thickness>
    </PrintTimeSetting>
  </PrintTimeSettings>
  <Unknown><ResinType name="skipped" id="1"/></Unknown>
  <ResinTypes>
    <ResinType name="first" id="abc" jvx="2" bindPrinter="C">
      <Device>
        <ThicknessSetting><item thickness="0.3" exposure="9" first_three_exposure="9"/></ThicknessSetting>
        <ThicknessSetting>
          <item thickness="0.05" exposure="2.5" first_three_exposure="12"/>
          <item thickness="0.1" exposure="3" first_three_exposure="13" flicker_value="0.7" flicker_ratio="0.2"/>
        </ThicknessSetting>
        <Preferences>
          <Preference type="FirstThree" name="wrong case"><Parameter exposure="99"/></Preference>
          <Preference type="others" name="a"><Parameter exposure="1" offsetX="0.05" offsetY="0.5"/></Preference>
          <Preference type="others" name="b"><Parameter exposure="2" jvx="1" flicker="3"/><Parameter exposure="3" speed="5"/></Preference>
        </Preferences>
      </Device>
    </ResinType>
    <ResinType name="second" id="0" jvx="0" bindPrinter="0"/>
  </ResinTypes>
</Other>)");
    // The content has to be flushed before the model opens the same path; the QFile itself lives
    // on and is opened again below.
    f.close();

    TevkSliceConfigureModel model(nullptr, path);
    // The root's name does not matter, a ResinType inside an unknown element is not picked up, and
    // the id "abc" reads as 0.
    QCOMPARE(model.getResinNamePairList(), (QVector<QPair<QString, int>>{{"first", 0}, {"second", 0}}));
    const ResinSetting r = model.getResinSetting(0);
    QCOMPARE(r.name, QString("first")); // the same id twice: the first one is found
    // The file says jvx="2", so the flag is not limited to "1".
    QVERIFY(r.jvx);
    QCOMPARE(r.bindPrinter, QString("C"));
    // The later ThicknessSetting replaces the list; given flicker texts are kept, missing ones default.
    QCOMPARE(itemsText(r.thicknessSetting), QString("0.05: 2.5 / 12; 0.1: 3 / 13"));
    QCOMPARE(r.thicknessSetting.at(0).flickerValue, QString("1"));
    QCOMPARE(r.thicknessSetting.at(0).flickerRatio, QString("0"));
    QCOMPARE(r.thicknessSetting.at(1).flickerValue, QString("0.7"));
    QCOMPARE(r.thicknessSetting.at(1).flickerRatio, QString("0.2"));
    // "FirstThree" is not "firstThree".
    QCOMPARE(r.firstThree.type, QString());
    // The preference with the unknown type is dropped, so its exposure of 99 does not arrive and
    // the default-built value stays.
    QCOMPARE(r.firstThree.parameter.exposure, 0.0f);
    // The later preference of a type wins, and within it the last Parameter.
    QCOMPARE(r.others.name, QString("b"));
    QCOMPARE(r.others.parameter.exposure, 3.0f);
    QCOMPARE(r.others.parameter.speed, 5);
    // The Parameter before the last one sets jvx="1". A later Parameter replaces the earlier one
    // as a whole, so attributes it does not give return to their defaults instead of being carried
    // over.
    QCOMPARE(r.others.parameter.jvx, false);
    QCOMPARE(r.others.parameter.offsetX, 1.0f);
    QCOMPARE(r.others.parameter.offsetY, 1.0f);
    // Two entries for height 3: the later one, 200, replaces 100.
    QCOMPARE(model.getPrintTimeSettingMap("2.0").value(0.05).value(3).value(3), 200);
    QCOMPARE(model.searchPrintTime("TORVU 2", 0.05, 3, 3), double(200.0f * 0.001f));

    // Offsets: below 0.1 reads as 1.0, 0.5 is kept. Checked on a preference of its own.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"(<Slice><ResinTypes><ResinType name="o" id="7"><Device><Preferences>
        <Preference type="firstThree"><Parameter offsetX="0.05" offsetY="0.5" flicker="3" jvx="1"/></Preference>
        <Preference type="others"><Parameter offsetX="0" offsetY="0.1"/></Preference>
        </Preferences></Device></ResinType></ResinTypes></Slice>)");
    f.close();
    TevkSliceConfigureModel offsets(nullptr, path);
    const ResinSetting o = offsets.getResinSetting(7);
    QCOMPARE(o.firstThree.parameter.offsetX, 1.0f);
    QCOMPARE(o.firstThree.parameter.offsetY, 0.5f);
    QVERIFY(o.firstThree.parameter.flicker);
    QVERIFY(o.firstThree.parameter.jvx);
    QCOMPARE(o.others.parameter.offsetX, 1.0f);
    // 0.1 itself is kept; the limit lies just below it.
    QCOMPARE(o.others.parameter.offsetY, 0.1f);
    // A parameter with jvx="1" does not create fast-mode settings for the resin.
    QVERIFY(o.jvxSetting.isEmpty());
    // This asks the first model again: its file had a table for "2.0" alone, and a version without
    // a table gives an empty map.
    QVERIFY(model.getPrintTimeSettingMap("1.0").isEmpty());
}

TEVK_TEST_MAIN(TestSliceDefaults)
#include "tst_slice_defaults.moc"
