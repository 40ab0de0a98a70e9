// User resins: the id rule, edits and their signals, the user resin file and what survives a
// restart, failed writes, a damaged file, and readers on another thread during edits.
#include "TevkSliceConfigureModel.h"
#include "TevkTestEnv.h"

#include <QDomDocument>
#include <QSignalSpy>

#include <atomic>
#include <thread>

namespace {

// Drops the names but keeps the order, so comparing two results checks the position of each resin
// as well as its presence.
QVector<int> ids(const QVector<QPair<QString, int>>& pairs)
{
    QVector<int> list;
    for (const auto& p : pairs)
        list << p.second;
    return list;
}

// The order is the table's own, not numeric. Id 3 stands first, and that first resin is what a
// lookup of an unknown id answers with. The tests compare whole lists, so adding, removing or
// moving a built-in resin means changing this list too.
const QVector<int> kBuiltIn = {3, 16, 17, 18, 19, 20, 21, 14, 22, 23, 24, 25, 5, 11, 6, 8, 13};

// A resin as the resin parameter dialog hands it in.
ResinSetting userResin(const QString& name)
{
    // Neither the id nor the userDefine flag is filled in here, nor is pause. The two parameter
    // sets differ in nearly every value, so a mix-up of firstThree and others on the way to the
    // file or back shows up in a comparison.
    ResinSetting r;
    r.name = name;
    r.bindPrinter = "0";
    // Each item is thickness, two exposures, flicker value and flicker ratio, all as text.
    // fileLayout() finds the last two of the first item again as flicker_value 1 and flicker_ratio
    // 0.
    r.thicknessSetting = {{"0.025", "2.5", "20", "1", "0"}, {"0.1", "4.1", "20", "0.8", "0.3"}};
    r.firstThree = {"firstThree", "default", {}};
    r.firstThree.parameter.thickness = 0.025;
    r.firstThree.parameter.exposure = 20.0f;
    r.firstThree.parameter.cooldown = -1;
    r.firstThree.parameter.speed = 10;
    r.firstThree.parameter.liftHeight = -1;
    r.firstThree.parameter.ledPower = 250;
    r.firstThree.parameter.infill = 10;
    r.firstThree.parameter.offsetX = 0.95f;
    r.firstThree.parameter.offsetY = 1.0f;
    r.others = {"others", "mine", {}};
    r.others.parameter.thickness = 0.1;
    r.others.parameter.exposure = 4.1f;
    r.others.parameter.cooldown = 3;
    r.others.parameter.pixelShrink = 0.05f;
    r.others.parameter.flicker = true;
    r.others.parameter.flickerValue = 0.7f;
    r.others.parameter.flickerRatio = 0.25f;
    r.others.parameter.speed = 5;
    r.others.parameter.liftHeight = 8;
    r.others.parameter.ledPower = 300;
    r.others.parameter.infill = 3;
    r.others.parameter.jvx = true;
    r.others.parameter.offsetX = 1.02f;
    r.others.parameter.offsetY = 0.98f;
    return r;
}

// A file that is absent or does not parse gives an empty document. Its elements are null and their
// attributes empty, so a caller's comparison fails instead of crashing.
QDomDocument readUserFile()
{
    QFile f(TevkSliceConfigureModel::userResinFilePath());
    QDomDocument doc;
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc;
}

// QVERIFY leaves just this helper when it fails: the test is marked as failed, but its caller runs
// on. The file is closed when the helper returns, so the bytes are on disk before the caller
// builds a model.
void writeUserFile(const QByteArray& bytes)
{
    QFile f(TevkSliceConfigureModel::userResinFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Compares with exact equality on purpose: a value such as 0.95f must come back from its text as
// the very same float. The pause field is left out because the file does not hold it;
// restartKeepsEveryValue() looks at it separately.
bool sameParameter(const SliceParameter& a, const SliceParameter& b)
{
    return a.thickness == b.thickness && a.exposure == b.exposure && a.cooldown == b.cooldown &&
           a.pixelShrink == b.pixelShrink && a.flicker == b.flicker && a.flickerValue == b.flickerValue &&
           a.flickerRatio == b.flickerRatio && a.ledPower == b.ledPower && a.speed == b.speed &&
           a.liftHeight == b.liftHeight && a.infill == b.infill && a.jvx == b.jvx && a.offsetX == b.offsetX &&
           a.offsetY == b.offsetY;
}

// The size check comes first, so that b[i] stays in range. The order of the items counts, and two
// empty settings are equal.
bool sameItems(const ThicknessSetting& a, const ThicknessSetting& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].thickness != b[i].thickness || a[i].exposure != b[i].exposure ||
            a[i].firstThreeExposure != b[i].firstThreeExposure || a[i].flickerValue != b[i].flickerValue ||
            a[i].flickerRatio != b[i].flickerRatio)
            return false;
    return true;
}

} // namespace

// The tests share one user resin file, whose path the model gives. A restart is played by building
// a second model, which has nothing but that file to learn the user resins from.
class TestUserResins : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void idsAreReusedAndOrderKept();
    void builtInsAndUnknownIdsAreUntouchable();
    void signalsLetReceiversReadTheResin();
    void fileLayout();
    void restartKeepsEveryValue();
    void userFileWithBuiltInId();
    void failedWriteWarnsAndKeepsTheTable();
    // Qt Test pairs this with the test by its name, so the two must be renamed together.
    void damagedFileIsKeptAside_data();
    void damagedFileIsKeptAside();
    void readersOnAnotherThreadDuringEdits();
};

// Qt Test calls this before each test and each data row. With no file left over, the first resin
// added gets id 1000, a number many of the tests rely on.
void TestUserResins::init()
{
    const QString path = TevkSliceConfigureModel::userResinFilePath();
    // failedWriteWarnsAndKeepsTheTable() puts a folder at this path, and if it stops halfway the
    // folder stays. QFile::remove cannot delete a folder, so both kinds of removal are needed.
    QDir(path).removeRecursively();
    QFile::remove(path);
    QFile::remove(path + ".bad");
}

void TestUserResins::idsAreReusedAndOrderKept()
{
    TevkSliceConfigureModel model;
    QCOMPARE(model.addResinSetting(userResin("a")), 1000);
    QCOMPARE(model.addResinSetting(userResin("b")), 1001);
    model.deleteResinSetting(1000);
    // Asking for an id does not reserve it: the add on the next line gets the same 1000.
    QCOMPARE(model.allocateResinId(), 1000);
    QCOMPARE(model.addResinSetting(userResin("c")), 1000);
    // 1000 went to "c" and 1001 is still held by "b", so the lowest free id is now 1002.
    QCOMPARE(model.addResinSetting(userResin("d")), 1002);
    // Built-ins first, user resins in the order they entered.
    QCOMPARE(ids(model.getResinNamePairList()), kBuiltIn + QVector<int>({1001, 1000, 1002}));

    // A gap in the middle: 1000, 1002 and the new 1001, in that order, in the table and the file.
    model.deleteResinSetting(1001);
    QCOMPARE(model.addResinSetting(userResin("e")), 1001);
    QCOMPARE(ids(model.getUserDefineResinNamePairList()), (QVector<int>{1000, 1002, 1001}));
    QVector<int> inFile;
    const QDomElement types = readUserFile().documentElement().firstChildElement("ResinTypes");
    for (QDomElement e = types.firstChildElement("ResinType"); !e.isNull(); e = e.nextSiblingElement("ResinType"))
        inFile << e.attribute("id").toInt();
    QCOMPARE(inFile, (QVector<int>{1000, 1002, 1001}));
    QCOMPARE(model.getResinSetting(1001).name, QString("e"));
    // userResin() does not touch this flag, so it has to be right without the caller's help.
    QVERIFY(model.getResinSetting(1001).userDefine);
}

void TestUserResins::builtInsAndUnknownIdsAreUntouchable()
{
    TevkSliceConfigureModel model;
    QSignalSpy added(&model, &TevkSliceConfigureModel::resinSettingAdded);
    QSignalSpy modified(&model, &TevkSliceConfigureModel::resinSettingModified);
    QSignalSpy removed(&model, &TevkSliceConfigureModel::resinSettingRemoved);
    // This is a copy; renaming it changes nothing in the model until modifyResinSetting() is
    // called.
    ResinSetting abs = model.getResinSetting(3);
    abs.name = "renamed";
    model.modifyResinSetting(3, abs);
    model.deleteResinSetting(3);
    // Nothing has been added yet, so 1000 is an unknown id here.
    model.modifyResinSetting(1000, userResin("x"));
    model.deleteResinSetting(1000);
    // Counts cannot be negative, so a sum of zero means that none of the three signals was sent.
    QCOMPARE(added.count() + modified.count() + removed.count(), 0);
    QVERIFY(!QFile::exists(TevkSliceConfigureModel::userResinFilePath())); // nothing written
    QCOMPARE(model.getResinSetting(3).name, QString("kABS WHITE"));
    QCOMPARE(ids(model.getResinNamePairList()), kBuiltIn);

    // A user record handed in with a built-in id or without its flag stays the user resin it was.
    const int id = model.addResinSetting(userResin("mine"));
    ResinSetting stray = userResin("edited");
    stray.id = 3;
    // The id passed as the first argument decides which resin is edited; the 3 inside the record
    // must not redirect the edit to the built-in one.
    model.modifyResinSetting(id, stray);
    QCOMPARE(model.getResinSetting(id).name, QString("edited"));
    QVERIFY(model.getResinSetting(id).userDefine);
    QCOMPARE(model.getResinSetting(3).name, QString("kABS WHITE"));
    // Shows that the file holds the resin under its own id as well. Had 3 been written, this
    // lookup would fall back to the first resin and give its name.
    TevkSliceConfigureModel restarted;
    QCOMPARE(restarted.getResinSetting(id).name, QString("edited"));
}

// The slots read the model while the signal is being sent, so each entry in the list shows the
// table as a receiver finds it at that moment. An edit must therefore be in place before its
// signal goes out, and a removed resin must still be there during its signal. Removed too early,
// the last entry would read "removed 1000 kABS WHITE".
void TestUserResins::signalsLetReceiversReadTheResin()
{
    TevkSliceConfigureModel model;
    QStringList seen;
    auto record = [&model, &seen](const char* what, int id) {
        seen << QString("%1 %2 %3").arg(what).arg(id).arg(model.getResinSetting(id).name);
    };
    connect(&model, &TevkSliceConfigureModel::resinSettingAdded, this, [&](int id) { record("added", id); });
    connect(&model, &TevkSliceConfigureModel::resinSettingModified, this, [&](int id) { record("modified", id); });
    connect(&model, &TevkSliceConfigureModel::resinSettingRemoved, this, [&](int id) { record("removed", id); });

    const int id = model.addResinSetting(userResin("first"));
    ResinSetting edited = model.getResinSetting(id);
    edited.name = "second";
    model.modifyResinSetting(id, edited);
    model.deleteResinSetting(id);
    QCOMPARE(seen, (QStringList{"added 1000 first", "modified 1000 second", "removed 1000 second"}));
    // Gone after the signal: the lookup falls back to the first resin.
    QCOMPARE(model.getResinSetting(id).name, QString("kABS WHITE"));
    // getResinSetting() answers unknown ids with another resin, so this is the call that tells
    // whether an id exists.
    QVERIFY(!model.containsResinSetting(id));
}

void TestUserResins::fileLayout()
{
    TevkSliceConfigureModel model;
    // The characters &, < and > have to be escaped in XML; the comparison further down shows that
    // they come back unchanged.
    ResinSetting r = userResin("R&D <grey>");
    r.others.name = "fine detail";
    model.addResinSetting(r);

    QFile f(TevkSliceConfigureModel::userResinFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Checked on the raw bytes, since a parsed document no longer shows the indentation.
    QVERIFY(bytes.startsWith("<UserDefineResin>\n    <ResinTypes>\n        <ResinType ")); // no declaration

    const QDomElement root = readUserFile().documentElement();
    QCOMPARE(root.tagName(), QString("UserDefineResin"));
    QCOMPARE(root.elementsByTagName("ResinTypes").count(), 1);
    const QDomElement type = root.firstChildElement("ResinTypes").firstChildElement("ResinType");
    QCOMPARE(type.attribute("name"), QString("R&D <grey>"));
    QCOMPARE(type.attribute("id"), QString("1000"));
    // This is the flag of the resin itself. It is separate from the one in the "others" parameter,
    // which is 1 in the same file.
    QCOMPARE(type.attribute("jvx"), QString("0"));
    QCOMPARE(type.attribute("bindPrinter"), QString("0"));
    const QDomElement device = type.firstChildElement("Device");
    const QDomElement item = device.firstChildElement("ThicknessSetting").firstChildElement("item");
    // The count catches an attribute too many, which the lookups by name below would miss.
    QCOMPARE(item.attributes().count(), 5);
    QCOMPARE(item.attribute("thickness"), QString("0.025"));
    QCOMPARE(item.attribute("flicker_value"), QString("1"));
    QCOMPARE(item.attribute("flicker_ratio"), QString("0"));
    QVERIFY(device.firstChildElement("JVXSetting").isNull()); // none to keep

    const QDomElement first = device.firstChildElement("Preferences").firstChildElement("Preference");
    const QDomElement second = first.nextSiblingElement("Preference");
    QVERIFY(second.nextSiblingElement("Preference").isNull());
    QCOMPARE(first.attribute("type"), QString("firstThree"));
    QCOMPARE(second.attribute("type"), QString("others"));
    QCOMPARE(second.attribute("name"), QString("fine detail"));
    const QDomElement p = second.firstChildElement("Parameter");
    // The name given to the preference is stored on the Preference element; the Parameter element
    // carries "Default" whatever that name is.
    QCOMPARE(p.attribute("name"), QString("Default"));
    QCOMPARE(first.firstChildElement("Parameter").attribute("name"), QString("Default"));
    // Floats must be written in their short form: 4.1f widened to double is about 4.0999999, yet
    // the text has to be 4.1.
    const QMap<QString, QString> expected = {{"thickness", "0.1"},      {"exposure", "4.1"},  {"cooldown", "3"},
                                             {"pixel_shrink", "0.05"},  {"flicker", "1"},     {"flicker_value", "0.7"},
                                             {"flicker_ratio", "0.25"}, {"led_power", "300"}, {"speed", "5"},
                                             {"lift_height", "8"},      {"infill", "3"},      {"jvx", "1"},
                                             {"offsetX", "1.02"},       {"offsetY", "0.98"},  {"name", "Default"}};
    // With equal counts, the loop below proves that the attributes are exactly these: none is
    // missing and none is extra.
    QCOMPARE(p.attributes().count(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(p.attribute(it.key()), it.value());
    QCOMPARE(first.firstChildElement("Parameter").attribute("exposure"), QString("20"));
    QCOMPARE(first.firstChildElement("Parameter").attribute("thickness"), QString("0.025"));
}

void TestUserResins::restartKeepsEveryValue()
{
    ResinSetting r = userResin("fast");
    r.jvx = true;
    r.bindPrinter = "C";
    r.jvxSetting.thicknessSetting = {{"0.05", "2.5", "12", "1", "0"}};
    // Read back below, the second, third and fourth numbers are the lift height 2, the speed 3 and
    // the LED power 280.
    r.jvxSetting.defaultParameter = {0, 2, 3, 280};
    ResinSetting tiny = userResin("tiny offset");
    tiny.firstThree.parameter.offsetX = 0.05f;
    tiny.firstThree.parameter.pause = true;
    {
        // The inner scope destroys the first model before the next one is built, so the values can
        // only have come through the file.
        TevkSliceConfigureModel model;
        QCOMPARE(model.addResinSetting(r), 1000);
        QCOMPARE(model.addResinSetting(tiny), 1001);
    }
    TevkSliceConfigureModel restarted;
    QCOMPARE(ids(restarted.getResinNamePairList()), kBuiltIn + QVector<int>({1000, 1001}));
    const ResinSetting back = restarted.getResinSetting(1000);
    QCOMPARE(back.name, r.name);
    QVERIFY(back.userDefine);
    QVERIFY(back.jvx);
    QCOMPARE(back.bindPrinter, QString("C"));
    QVERIFY(sameItems(back.thicknessSetting, r.thicknessSetting));
    QCOMPARE(back.firstThree.type, r.firstThree.type);
    QCOMPARE(back.others.name, r.others.name);
    QVERIFY(sameParameter(back.firstThree.parameter, r.firstThree.parameter));
    QVERIFY(sameParameter(back.others.parameter, r.others.parameter));
    QCOMPARE(back.firstThree.parameter.offsetX, 0.95f);
    // The fast mode survives the restart.
    QVERIFY(sameItems(back.jvxSetting.thicknessSetting, r.jvxSetting.thicknessSetting));
    QCOMPARE(back.jvxSetting.defaultParameter.liftHeight, 2);
    QCOMPARE(back.jvxSetting.defaultParameter.ledPower, 280);
    QCOMPARE(restarted.getJVXSetting(1000).defaultParameter.speed, 3);

    const ResinSetting small = restarted.getResinSetting(1001);
    QCOMPARE(small.firstThree.parameter.offsetX, 1.0f); // below 0.1 reads as unchanged
    QCOMPARE(small.firstThree.parameter.pause, false);  // never stored
    QVERIFY(restarted.getJVXSetting(1001).isEmpty());
}

void TestUserResins::userFileWithBuiltInId()
{
    // An empty Device element is enough for a resin to be read.
    writeUserFile(R"(<UserDefineResin><ResinTypes>
        <ResinType name="copy of abs" id="3" jvx="0" bindPrinter="0"><Device/></ResinType>
        <ResinType name="own" id="1000" jvx="0" bindPrinter="0"><Device/></ResinType>
        </ResinTypes></UserDefineResin>)");
    TevkSliceConfigureModel model;
    // The list shows the table as it stands, double ids included, while a lookup by id stops at
    // the first match, and the built-in resins come first.
    QCOMPARE(model.getUserDefineResinNamePairList(), (QVector<QPair<QString, int>>{{"copy of abs", 3}, {"own", 1000}}));
    QCOMPARE(model.getResinSetting(3).name, QString("kABS WHITE")); // listed, never found by id
    model.deleteResinSetting(3);                                    // the first id 3 is built in
    QCOMPARE(model.getUserDefineResinNamePairList().size(), 2);
    // 1000 is taken by "own", so the next free id is 1001; the user record with id 3 has no
    // influence on this.
    QCOMPARE(model.addResinSetting(userResin("next")), 1001);
}

void TestUserResins::failedWriteWarnsAndKeepsTheTable()
{
    TevkSliceConfigureModel model;
    const int kept = model.addResinSetting(userResin("kept"));
    const QString path = TevkSliceConfigureModel::userResinFilePath();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed before the rename below, because Windows does not rename a file that is open.
    f.close();

    // A folder in place of the file makes every write fail, also for root, who ignores
    // permission bits.
    const QString aside = path + ".moved";
    QVERIFY(QFile::rename(path, aside));
    QVERIFY(QDir().mkpath(path));
    QSignalSpy added(&model, &TevkSliceConfigureModel::resinSettingAdded);
    // Has to be announced before the call that warns. One announcement covers one message, and the
    // test fails if the message never comes, so the delete below needs its own.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The user resins cannot be saved to .*"));
    const int id = model.addResinSetting(userResin("unsaved"));
    // The signal goes out although the write failed: receivers follow the table in memory, not the
    // file.
    QCOMPARE(added.count(), 1);
    QCOMPARE(model.getResinSetting(id).name, QString("unsaved"));
    QCOMPARE(ids(model.getUserDefineResinNamePairList()), (QVector<int>{kept, id}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The user resins cannot be saved to .*"));
    model.deleteResinSetting(kept);
    QCOMPARE(ids(model.getUserDefineResinNamePairList()), (QVector<int>{id}));

    // Once the folder can be written again, the next edit saves the whole table.
    QVERIFY(QDir(path).removeRecursively());
    QVERIFY(QFile::rename(aside, path));
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before); // the failed writes left the old file alone
    again.close();
    ResinSetting edited = model.getResinSetting(id);
    edited.name = "saved";
    // The file still holds only "kept" with id 1000, while the table holds only id 1001. Editing
    // one resin must therefore also bring the earlier add and delete to disk.
    model.modifyResinSetting(id, edited);
    TevkSliceConfigureModel restarted;
    QCOMPARE(restarted.getUserDefineResinNamePairList(), (QVector<QPair<QString, int>>{{"saved", id}}));
}

void TestUserResins::damagedFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut short") << QByteArray("<UserDefineResin><ResinTypes><ResinType name=\"a\" id=\"1000\"");
    QTest::newRow("empty") << QByteArray("");
    // The length is given because the first byte is zero: taken as a C string the content would be
    // empty and this row would repeat the one above.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff<\x02", 5);
}

void TestUserResins::damagedFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    const QString path = TevkSliceConfigureModel::userResinFilePath();
    // Leaves a .bad file from an earlier damage in the way. QFile::rename does not overwrite an
    // existing file, so the model has to deal with the old one before it can keep the new one. The
    // comparison with content below shows that the newer damage is the one kept.
    writeUserFile("older damage");
    QVERIFY(QFile::rename(path, path + ".bad"));
    writeUserFile(content);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("The user resin file .* cannot be read .*kept as .*\\.bad"));
    TevkSliceConfigureModel model;
    QCOMPARE(ids(model.getResinNamePairList()), kBuiltIn);
    QVERIFY(!QFile::exists(path));
    QFile bad(path + ".bad");
    QVERIFY(bad.open(QIODevice::ReadOnly));
    QCOMPARE(bad.readAll(), content);
    // Closing lets the same object be opened again below, where it reads from the start.
    bad.close();

    QCOMPARE(model.addResinSetting(userResin("fresh")), 1000);
    TevkSliceConfigureModel restarted; // no warning: the fresh file reads
    QCOMPARE(restarted.getUserDefineResinNamePairList(), (QVector<QPair<QString, int>>{{"fresh", 1000}}));
    QVERIFY(bad.open(QIODevice::ReadOnly));
    // Neither saving a new file nor reading it at a restart may touch the copy kept aside.
    QCOMPARE(bad.readAll(), content);
}

void TestUserResins::readersOnAnotherThreadDuringEdits()
{
    TevkSliceConfigureModel model;
    const double expected = model.searchPrintTime("VK5", 0.1, 3, 8);
    // The product is made in float and then widened. A plain 2.864 in double would differ by more
    // than QCOMPARE tolerates.
    QCOMPARE(expected, double(2864.0f * 0.001f));
    const QVector<QPair<QString, int>> builtIns = model.getResinNamePairList();

    std::atomic_bool stop{false};
    std::atomic_int reads{0};
    // Failures are counted instead of checked on the spot. A QCOMPARE that fails returns from its
    // function, and leaving this test while the reader is still joinable would end the whole
    // program.
    std::atomic_int wrong{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (model.searchPrintTime("VK5", 0.1, 3, 8) != expected)
                ++wrong;
            // A user resin is either there whole or not at all (then the first resin answers).
            const ResinSetting r = model.getResinSetting(1000);
            // The edit below removes one item and appends one, so a whole user resin has two items
            // before and after it. A size of one or three would be a half-made edit.
            if (!((r.id == 1000 && r.name == "user" && r.thicknessSetting.size() == 2) ||
                  (r.id == 3 && r.name == "kABS WHITE")))
                ++wrong;
            const QStringList thicknesses = model.getThicknessList(1000);
            // This is a separate call, so it may see a later table than the lookup above: two
            // thicknesses for the user resin, eight for the first resin in its place.
            if (thicknesses.size() != 2 && thicknesses.size() != 8)
                ++wrong;
            // Only the front of the list is compared, because the user resin may or may not follow
            // the built-in ones at this moment.
            if (model.getResinNamePairList().mid(0, builtIns.size()) != builtIns)
                ++wrong;
            ++reads;
        }
    });
    for (int i = 0; i < 100; ++i) {
        const int id = model.addResinSetting(userResin("user"));
        // Each round deletes its resin at the end, so the next add must get 1000 again; the reader
        // looks for that id alone.
        if (id != 1000)
            ++wrong;
        ResinSetting edited = model.getResinSetting(id);
        edited.thicknessSetting.removeLast();
        edited.thicknessSetting.append({"0.05", "3", "15", "1", "0"});
        model.modifyResinSetting(id, edited);
        model.deleteResinSetting(id);
    }
    // Let the reader run at least a few rounds even on a loaded machine.
    while (reads.load() < 100)
        std::this_thread::yield();
    stop = true;
    // The reader uses this function's locals by reference, so it must have ended before they go
    // away, and before the count is final.
    reader.join();
    QCOMPARE(wrong.load(), 0);
}

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp file
// rather than in a header.
TEVK_TEST_MAIN(TestUserResins)
#include "tst_user_resins.moc"
