// The per-printer lookups, the advanced settings, the preference sets and the manager that owns
// them, against an isolated settings store.
#include "TevkAdvanceSettingModel.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSlicePreferenceModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceSettingModel.h"
#include "TevkTestEnv.h"

#include <QSettings>
#include <QSignalSpy>

#include <limits>

namespace {

// Copies the whole default store into a sorted map, so two snapshots compare with one QCOMPARE and
// keys() comes out in ascending order. QSettings objects on the same store within one process
// share their data, so a model's writes show up here while the model is still alive.
QMap<QString, QVariant> storeContents()
{
    QSettings settings;
    QMap<QString, QVariant> all;
    for (const QString& key : settings.allKeys())
        all.insert(key, settings.value(key));
    return all;
}

// Builds a set with each parameter filled in, so that a field lost on saving shows up as a
// difference on reload. Only the name and the exposure vary: tests that add several sets tell them
// apart by exposure. The type is left unset, and the reload test expects it to come back empty.
SlicePreference preference(const QString& name, float exposure)
{
    SlicePreference p;
    p.name = name;
    p.parameter.thickness = 0.05;
    p.parameter.exposure = exposure;
    p.parameter.cooldown = -1;
    p.parameter.pixelShrink = 0.02f;
    p.parameter.flicker = true;
    p.parameter.flickerValue = 0.6f;
    p.parameter.flickerRatio = 0.3f;
    p.parameter.ledPower = 280;
    p.parameter.speed = -1;
    p.parameter.liftHeight = 8;
    p.parameter.infill = 4;
    p.parameter.pause = true;
    p.parameter.jvx = true;
    p.parameter.offsetX = 0.95f;
    p.parameter.offsetY = 1.05f;
    return p;
}

// Keeps the order of the model's list, which the tests compare as well as the names; an id without
// sets gives an empty list.
QStringList setNames(const TevkSlicePreferenceModel& model, int id)
{
    QStringList names;
    for (const SlicePreference& p : model.getPreferenceListById(id).sets)
        names << p.name;
    return names;
}

} // namespace

// Qt Test runs the private slots in the order declared, feeds each test from the slot of the same
// name ending in _data, and calls init() before every test and every data row. Tests build their
// models themselves, after any keys they put in the store, because the models read it while being
// constructed.
class TestSliceSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void areaLookups_data();
    void areaLookups();
    void autoParameter();
    void thicknessUnits_data();
    void thicknessUnits();
    void sliceScale_data();
    void sliceScale();
    void fixedAnswersAndRecord();

    void advancedFirstStart();
    void advancedKeepsStoredKeys();
    void advancedSettersWriteOneKey();
    void trackballSignalsOnEverySet();

    void preferencesStartEmpty();
    void preferencesSaveAndReload();
    void preferenceEditsSignalAndSave();
    void preferencesFirstOfTheSameName();

    void managerOwnsOneOfEach();
};

void TestSliceSettings::init()
{
    // Empties whichever store a default-constructed QSettings opens, so this must only run against
    // the isolated one. Without it, keys written by one test would count as already stored in the
    // next and the first-start checks would fail.
    QSettings().clear();
}

// Three bands with strict lower limits: above 2500, above 100 up to 2500, and the rest. A value
// exactly on a bound belongs to the band below it, so 2500.0 gives 5 / 8 / 3 and 100.0 gives 3 / 3
// / 2.
void TestSliceSettings::areaLookups_data()
{
    QTest::addColumn<float>("area");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("cooldown");
    QTest::newRow("large") << 2500.5f << 10 << 15 << 4;
    QTest::newRow("upper bound") << 2500.0f << 5 << 8 << 3;
    QTest::newRow("between") << 100.5f << 5 << 8 << 3;
    QTest::newRow("lower bound") << 100.0f << 3 << 3 << 2;
    QTest::newRow("empty layer") << 0.0f << 3 << 3 << 2;
    // Comparisons with NaN are false, so it passes neither "greater than" check and ends in the
    // lowest band. Turning the checks round to "less than" would move it to another band.
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 3 << 3 << 2;
}

void TestSliceSettings::areaLookups()
{
    QFETCH(float, area);
    QFETCH(int, speed);
    QFETCH(int, height);
    QFETCH(int, cooldown);
    TevkSliceSettingModel model;
    // The printer type plays no part.
    for (const QString printer : {"VK5", "TORVU C", "kDUNL 15", ""}) {
        QCOMPARE(model.searchMoterSpeed(area, printer), speed);
        QCOMPARE(model.searchLiftHeight(area, printer), height);
        QCOMPARE(model.searchCooldown(area, printer), cooldown);
    }
    // The bounds run from high to low, index 0 being the upper one. The rows above are chosen
    // around these two numbers and have to move with them.
    QCOMPARE(AREA_BOUND[0], 2500.0f);
    QCOMPARE(AREA_BOUND[1], 100.0f);
}

void TestSliceSettings::autoParameter()
{
    TevkSliceSettingModel model;
    QVERIFY(model.isAutoIntParameter(-1));
    QVERIFY(!model.isAutoIntParameter(0));
    // Only -1 itself means automatic. A check for any negative number would pass the other lines
    // and fail on this one.
    QVERIFY(!model.isAutoIntParameter(-2));
    QVERIFY(!model.isAutoIntParameter(3));
}

// The expected units fit a factor per printer: 5120 for the VELK and kDUNL rows, 6400 for the
// others. For example 0.05 x 5120 = 256 and 0.05 x 6400 = 320; 0.035 x 5120 = 179.2 is expected as
// 179.
void TestSliceSettings::thicknessUnits_data()
{
    QTest::addColumn<double>("thickness");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("units");
    QTest::newRow("VK5 0.05") << 0.05 << "VK5" << 320;
    QTest::newRow("VELK 0.05") << 0.05 << "VELK" << 256;
    QTest::newRow("VELK 0.01 truncated") << 0.01 << "VELK" << 51;
    QTest::newRow("kDUNL 15 0.035") << 0.035 << "kDUNL 15" << 179;
    QTest::newRow("kDUNL 13 FF 0.1") << 0.1 << "kDUNL 13 FF" << 512;
    QTest::newRow("kDUNL 23 0.025") << 0.025 << "kDUNL 23" << 128;
    // Names are matched with their case, so this one misses the 5120 factor and gets the general
    // one: 0.05 x 6400 = 320, the same as VK5.
    QTest::newRow("other case is another printer") << 0.05 << "velk" << 320;
    QTest::newRow("no printer") << 0.3 << "" << 1920;
}

void TestSliceSettings::thicknessUnits()
{
    QFETCH(double, thickness);
    QFETCH(QString, printer);
    QFETCH(int, units);
    QCOMPARE(TevkSliceSettingModel().searchThickness(thickness, printer), units);
}

void TestSliceSettings::sliceScale_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("scale");
    for (const char* p :
         {"TORVU J", "TORVU J JVX", "VK5", "TORVU C BETA", "TORVU 2", "TORVU 2 PRO", "TORVU 2 PRO PLUS"})
        QTest::newRow(p) << p << 4;
    // Near misses of the names above: a bare prefix, another case and a trailing space. Each must
    // give 1, so the match has to be on the full, exact name and not on how it starts. The
    // conditional only gives the row without a name a readable label.
    for (const char* p : {"TORVU C", "TORVU B", "kDUNL 15", "VELK", "TORVU", "vk5", "TORVU 2 ", ""})
        QTest::newRow(*p ? p : "empty") << p << 1;
}

void TestSliceSettings::sliceScale()
{
    QFETCH(QString, printer);
    QFETCH(int, scale);
    QCOMPARE(TevkSliceSettingModel().searchSliceScale(printer), scale);
}

void TestSliceSettings::fixedAnswersAndRecord()
{
    TevkSliceSettingModel model;
    for (const QString printer : {"VK5", "TORVU C", ""}) {
        QCOMPARE(model.searchSliceOffsetScaleX(printer), 1.0);
        QCOMPARE(model.searchSliceOffsetScaleY(printer), 1.0);
    }
    // Defaults of a freshly built model; the setters below then replace them in this one object.
    QCOMPARE(model.getWallThickness(), 4);
    QCOMPARE(model.getFillStyle(), 0);
    QCOMPARE(model.getOffsetXScale(), 1.0);
    model.setWallThickness(9);
    model.setOffsetYScale(0.5);
    QCOMPARE(model.getWallThickness(), 9);
    QCOMPARE(model.getOffsetYScale(), 0.5);
}

void TestSliceSettings::advancedFirstStart()
{
    const QString reports = CROSS_OS_GetDirectoryFromLocationTag("REPORTS_DIR");
    // The folder must be gone before the model is built, or the exists() check further down would
    // prove nothing. removeRecursively() also returns true when there was no folder.
    QVERIFY(QDir(reports).removeRecursively());
    TevkAdvanceSettingModel model;
    const QMap<QString, QVariant> expected = {
        {"Reports/Generate", true}, {"Reports/Directory", reports},  {"Slice/WallThickness", 4},
        {"Slice/Fillstyle", 0},     {"PrintLog/RecordStatus", true}, {"WorldViewSetting/TrackBallStatus", true}};
    const QMap<QString, QVariant> stored = storeContents();
    // Comparing the full key lists catches a missing key and an extra one alike; both maps are
    // sorted, so the order of writing does not matter.
    QCOMPARE(stored.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(stored.value(it.key()).toString(), it.value().toString());
    QVERIFY(QDir(reports).exists()); // the default folder is made
    QCOMPARE(model.getOutReports(), true);
    QCOMPARE(model.getOutReportsDir(), reports);
    QCOMPARE(model.getWallThickness(), 4);
    QCOMPARE(model.getFillStyle(), 0);
    QCOMPARE(model.getPrintLogStatus(), true);
    QCOMPARE(model.getTrackBallVisible(), true);
}

void TestSliceSettings::advancedKeepsStoredKeys()
{
    {
        // The inner scope ends this object, and so flushes its values, before the model is built
        // and looks for existing keys.
        QSettings settings;
        settings.setValue("Slice/WallThickness", 7);
        settings.setValue("Reports/Directory", "");
        // QVariant::toBool() would turn this text into true, since only an empty text, "0" and
        // "false" are false to it. The false expected below therefore needs a stricter conversion
        // in the model.
        settings.setValue("PrintLog/RecordStatus", "not a flag");
    }
    TevkAdvanceSettingModel model;
    QCOMPARE(model.getWallThickness(), 7);
    QCOMPARE(model.getOutReportsDir(), QString()); // present, so left alone
    QCOMPARE(model.getPrintLogStatus(), false);    // present, does not convert
    const QMap<QString, QVariant> stored = storeContents();
    // Three keys stored above plus the three that were absent and got their defaults:
    // Reports/Generate, Slice/Fillstyle and WorldViewSetting/TrackBallStatus.
    QCOMPARE(stored.size(), 6);
    QCOMPARE(stored.value("Slice/WallThickness").toInt(), 7);
    QCOMPARE(stored.value("Slice/Fillstyle").toInt(), 0);
    QCOMPARE(stored.value("Reports/Generate").toBool(), true);
}

void TestSliceSettings::advancedSettersWriteOneKey()
{
    TevkAdvanceSettingModel model;
    // Taken after construction, so the defaults are already in it and the only difference left to
    // find is the setter's own write.
    const QMap<QString, QVariant> before = storeContents();
    model.setFillStyle(2);
    QMap<QString, QVariant> after = storeContents();
    // take() reads the changed key and drops it from the map; what remains must equal the earlier
    // snapshot without that key, which shows that no other key was touched.
    QCOMPARE(after.take("Slice/Fillstyle").toInt(), 2);
    QMap<QString, QVariant> rest = before;
    rest.remove("Slice/Fillstyle");
    QCOMPARE(after, rest);

    model.setWallThickness(12);
    model.setOutReports(false);
    model.setOutReportsDir("");
    model.setPrintLogOn(false);
    QCOMPARE(model.getOutReportsDir(), QString());
    // A second model stands in for a restart: it has nothing from the first but the store, so
    // these values prove that each setter wrote its key and that start-up does not put defaults
    // over them.
    TevkAdvanceSettingModel restarted;
    QCOMPARE(restarted.getFillStyle(), 2);
    QCOMPARE(restarted.getWallThickness(), 12);
    QCOMPARE(restarted.getOutReports(), false);
    QCOMPARE(restarted.getOutReportsDir(), QString());
    QCOMPARE(restarted.getPrintLogStatus(), false);
    QCOMPARE(restarted.getTrackBallVisible(), true);
}

void TestSliceSettings::trackballSignalsOnEverySet()
{
    TevkAdvanceSettingModel model;
    QSignalSpy spy(&model, &TevkAdvanceSettingModel::trackballVisbleChanged);
    // The store was empty, so the model starts with true and this call sets the value it already
    // has. A guard that skips equal values would leave the spy with one signal instead of three.
    model.setTrackBallVisible(true); // unchanged, still written and signalled
    model.setTrackBallVisible(false);
    model.setTrackBallVisible(false);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QCOMPARE(spy.at(2).at(0).toBool(), false);
    QCOMPARE(QSettings().value("WorldViewSetting/TrackBallStatus").toBool(), false);
    QCOMPARE(TevkAdvanceSettingModel().getTrackBallVisible(), false);
}

void TestSliceSettings::preferencesStartEmpty()
{
    TevkSlicePreferenceModel model;
    // An unknown resin id yields a blank entry instead of a failure, and asking for it must not
    // create anything in the store.
    const ResinPreferenceSetting entry = model.getPreferenceListById(5);
    QVERIFY(entry.sets.isEmpty());
    QVERIFY(entry.name.isEmpty());
    QVERIFY(!model.hasPreferenceName(5, "anything"));
    QVERIFY(!model.hasPreferenceName(5, ""));
    const SlicePreference none = model.getPreferenceById(5, "anything");
    QVERIFY(none.name.isEmpty() && none.type.isEmpty());
    QCOMPARE(none.parameter.exposure, 0.0f);
    // The blank set returned for an unknown name has offsets of 0, unlike a stored set whose
    // offset keys are missing, which reads them as 1. Callers should check hasPreferenceName()
    // before using the values.
    QCOMPARE(none.parameter.offsetX, 0.0f);
    QVERIFY(storeContents().isEmpty()); // building the model writes nothing
}

void TestSliceSettings::preferencesSaveAndReload()
{
    {
        TevkSlicePreferenceModel model;
        // The ids are added as 5, 3, 5 on purpose: the store must list 3 before 5, while the sets
        // under 5 keep the order they were added in, A before C.
        model.addPreferenceById(5, preference("A", 3.5f));
        model.addPreferenceById(3, preference("B", 4.5f));
        model.addPreferenceById(5, preference("C", 5.5f));
    }
    QSettings settings;
    // QSettings numbers array entries from 1 in its keys, so ResinType/1 is the first entry, and
    // it keeps the length under "size".
    QCOMPARE(settings.value("PreferenceSetting/ResinType/size").toInt(), 2);
    QCOMPARE(settings.value("PreferenceSetting/ResinType/1/id").toInt(), 3); // ascending resin id
    QCOMPARE(settings.value("PreferenceSetting/ResinType/2/id").toInt(), 5);
    QCOMPARE(settings.value("PreferenceSetting/ResinType/2/Preference/size").toInt(), 2);
    QCOMPARE(settings.value("PreferenceSetting/ResinType/2/Preference/1/name").toString(), QString("A"));
    const QString p = "PreferenceSetting/ResinType/2/Preference/1/SliceParameter/";
    // These names are the stored format. Renaming one would make existing stores lose that value
    // on loading, and several differ from the fields they hold, such as "power" for ledPower and
    // "shrink" for pixelShrink.
    for (const char* key : {"thickness", "exposure", "cooldown", "shrink", "flicker", "flicker_value", "flicker_ratio",
                            "power", "speed", "lift_height", "infill", "pause", "jvx", "offsetX", "offsetY"})
        QVERIFY2(settings.contains(p + key), key);
    QCOMPARE(settings.value(p + "power").toInt(), 280);
    QCOMPARE(settings.value(p + "shrink").toFloat(), 0.02f);

    TevkSlicePreferenceModel reloaded;
    QCOMPARE(setNames(reloaded, 5), (QStringList{"A", "C"}));
    QCOMPARE(setNames(reloaded, 3), (QStringList{"B"}));
    QCOMPARE(reloaded.getPreferenceListById(5).name, QString()); // made by adding a set
    QCOMPARE(reloaded.getPreferenceListById(5).id, 5);
    const SlicePreference a = reloaded.getPreferenceById(5, "A");
    const SliceParameter& q = a.parameter;
    // The expected values come from the same helper, so the floats are compared with the very
    // constants that were saved.
    const SliceParameter w = preference("A", 3.5f).parameter;
    QCOMPARE(a.type, QString());
    QCOMPARE(q.thickness, w.thickness);
    QCOMPARE(q.exposure, w.exposure);
    QCOMPARE(q.cooldown, -1);
    QCOMPARE(q.pixelShrink, w.pixelShrink);
    QCOMPARE(q.flicker, true);
    QCOMPARE(q.flickerValue, w.flickerValue);
    QCOMPARE(q.flickerRatio, w.flickerRatio);
    QCOMPARE(q.ledPower, 280);
    QCOMPARE(q.speed, -1);
    QCOMPARE(q.liftHeight, 8);
    QCOMPARE(q.infill, 4);
    QCOMPARE(q.pause, true);
    QCOMPARE(q.jvx, true);
    QCOMPARE(q.offsetX, 0.95f); // kept beside the other keys
    QCOMPARE(q.offsetY, 1.05f);

    // A store written before the offsets were kept: they read as unchanged.
    settings.remove(p + "offsetX");
    settings.remove(p + "offsetY");
    settings.setValue(p + "flicker", 2);        // a number other than 0 is on
    settings.setValue(p + "jvx", "not a flag"); // a text that is no flag is off
    settings.sync();
    // A new model is needed here, as the one above took its values before the keys were edited.
    const SliceParameter old = TevkSlicePreferenceModel().getPreferenceById(5, "A").parameter;
    QCOMPARE(old.offsetX, 1.0f);
    QCOMPARE(old.offsetY, 1.0f);
    QCOMPARE(old.flicker, true);
    QCOMPARE(old.jvx, false);
    QCOMPARE(old.pause, true);
}

void TestSliceSettings::preferenceEditsSignalAndSave()
{
    {
        QSettings settings; // an entry loaded with its resin name keeps it
        // Writes by hand the layout the model loads: index 0 becomes ResinType/1, and endArray()
        // records a size of 1. The array has to be closed before the group. No Preference array is
        // written, so the entry loads with its name and no sets.
        settings.beginGroup("PreferenceSetting");
        settings.beginWriteArray("ResinType");
        settings.setArrayIndex(0);
        settings.setValue("name", "kSG AMBER");
        settings.setValue("id", 11);
        settings.endArray();
        settings.endGroup();
    }
    TevkSlicePreferenceModel model;
    QSignalSpy added(&model, &TevkSlicePreferenceModel::preferenceAdded);
    QSignalSpy removed(&model, &TevkSlicePreferenceModel::preferenceRemoved);
    QSignalSpy renamed(&model, &TevkSlicePreferenceModel::preferenceNameModified);

    // Filled by a slot that runs directly inside addPreferenceById(), at the moment of the signal.
    // Were the signal sent before the list changed, this would stay empty.
    QStringList listAtSignal;
    connect(&model, &TevkSlicePreferenceModel::preferenceAdded, this,
            [&] { listAtSignal = setNames(model, 11); }); // the list has changed already
    model.addPreferenceById(11, preference("fine", 2.0f));
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), QString("fine"));
    QCOMPARE(listAtSignal, QStringList{"fine"});
    QVERIFY(model.hasPreferenceName(11, "fine"));
    QVERIFY(!model.hasPreferenceName(11, "Fine"));

    model.modifyPreferenceNameById(11, "fine", "coarse");
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(renamed.at(0), (QList<QVariant>{"fine", "coarse"}));
    QCOMPARE(setNames(model, 11), QStringList{"coarse"});

    // Snapshot before two edits that match no set: the signals are still sent, carrying the name
    // asked for, but the store must stay the same. A listener therefore cannot take the signal as
    // proof that a set existed.
    const QMap<QString, QVariant> before = storeContents();
    model.removePreferenceByid(11, "missing");
    model.modifyPreferenceNameById(11, "missing", "other");
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QString("missing"));
    QCOMPARE(renamed.count(), 2);
    QCOMPARE(storeContents(), before);

    model.removePreferenceByid(11, "coarse");
    QCOMPARE(removed.count(), 2);
    TevkSlicePreferenceModel reloaded;
    // The name was only ever in the store, so it must have survived each save made by the add,
    // rename and remove above.
    QCOMPARE(reloaded.getPreferenceListById(11).name, QString("kSG AMBER"));
    QVERIFY(reloaded.getPreferenceListById(11).sets.isEmpty()); // an entry without sets is kept
    QCOMPARE(QSettings().value("PreferenceSetting/ResinType/size").toInt(), 1);
}

void TestSliceSettings::preferencesFirstOfTheSameName()
{
    TevkSlicePreferenceModel model;
    model.addPreferenceById(5, preference("same", 1.0f));
    model.addPreferenceById(5, preference("same", 2.0f));
    model.addPreferenceById(5, preference("a", 3.0f));
    model.addPreferenceById(5, preference("A", 4.0f));
    // Both sets called "same" are kept; a lookup by name returns the earlier one, with exposure
    // 1.0, and not the later one with 2.0.
    QCOMPARE(model.getPreferenceById(5, "same").parameter.exposure, 1.0f);
    QCOMPARE(model.getPreferenceById(5, "A").parameter.exposure, 4.0f);
    model.modifyPreferenceNameById(5, "same", "renamed");
    // The rename touches the first match only. The second "same" is still there, so the next
    // removal by that name takes it and leaves "renamed" alone.
    QCOMPARE(setNames(model, 5), (QStringList{"renamed", "same", "a", "A"}));
    model.removePreferenceByid(5, "same");
    // Must remove "a" and keep "A": names that differ only in case are separate sets.
    model.removePreferenceByid(5, "a");
    QCOMPARE(setNames(model, 5), (QStringList{"renamed", "A"}));
    QCOMPARE(setNames(TevkSlicePreferenceModel(), 5), (QStringList{"renamed", "A"}));
}

void TestSliceSettings::managerOwnsOneOfEach()
{
    // The manager outlives a single test while init() empties the store before each, so the key
    // check at the end relies on the manager being created here for the first time. An earlier
    // test that asked for it would have its start-up keys wiped.
    TevkSliceSettingManager* manager = Singleton<TevkSliceSettingManager>::getInstance();
    QVERIFY(manager);
    QCOMPARE(Singleton<TevkSliceSettingManager>::getInstance(), manager);
    QVERIFY(manager->getSliceConfigModel());
    QVERIFY(manager->getSlicePreferenceModel());
    QVERIFY(manager->getSliceSettingModel());
    QVERIFY(manager->getSliceAdvanceSettingModel());
    QCOMPARE(manager->getSliceConfigModel(), manager->getSliceConfigModel());
    QCOMPARE(manager->getSliceAdvanceSettingModel(), manager->getSliceAdvanceSettingModel());
    QCOMPARE(manager->getSliceConfigModel()->getResinNamePairList().size(), 17);
    // Without a QObject parent, no parent object deletes this model.
    QVERIFY(!manager->getSliceConfigModel()->parent());
    // The advanced settings did their start-up work: the store holds their keys.
    QVERIFY(QSettings().contains("Slice/WallThickness"));
}

// The test class is defined in a .cpp, so the moc output has to be included after it, as below;
// without it the class has no meta-object and the program does not link.
TEVK_TEST_MAIN(TestSliceSettings)
#include "tst_slice_settings.moc"
