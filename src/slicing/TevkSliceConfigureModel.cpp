/*
 * Keeps the resins, built-in and user-defined, in one table ordered by position, with the
 * print-time tables beside it, both behind one read-write lock. The constructor loads the defaults
 * first and the user's XML file second, so user resins follow the built-in ones. Queries copy
 * their answer out under the read lock. Edits change the table under the write lock, emit their
 * signal with the lock released and then rewrite the whole user file. The parse and write
 * functions mirror each other by element and attribute name, so a new stored field needs both
 * sides.
 */
#include "TevkSliceConfigureModel.h"

#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QtDebug>

namespace {

// Where the search for a free id begins when a resin is added.
constexpr int kFirstUserResinId = 1000;

// A missing attribute or text that is no integer reads as 0 and so as false; the word "true" is
// therefore false as well.
bool intFlag(const QDomElement& e, const QString& name)
{
    return e.attribute(name).toInt() != 0;
}

// An offset below 0.1 (a missing one included) would shrink the model to nothing; it means 1.0.
float offsetScale(const QDomElement& e, const QString& name)
{
    // Text that is no number reads as 0 and ends up as 1.0 too, as do negative values.
    const float v = e.attribute(name).toFloat();
    return v >= 0.1f ? v : 1.0f;
}

// The shortest text that reads back to the same float ("4.1", not "4.0999999"), so that
// rewriting the user file never drifts a value.
QString floatText(float v)
{
    // 4.1f passes at six digits as "4.1". A third fails at six and seven digits and passes at
    // eight as "0.33333334".
    for (int precision = 6; precision < 9; ++precision) {
        const QString text = QString::number(double(v), 'g', precision);
        if (text.toFloat() == v)
            return text;
    }
    // Nine significant digits are enough to identify any finite float.
    return QString::number(double(v), 'g', 9);
}

// The counterpart of intFlag().
QString flagText(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

TevkSliceConfigureModel::TevkSliceConfigureModel(QObject* parent, const QString& defaultsFile) : QObject(parent)
{
    // Nobody else can see the object yet; the lock only keeps the rule "tables under the lock".
    QWriteLocker locker(&m_lock);
    // The order matters: it gives the built-in resins the lower positions, and with them the
    // fallback in getResinSetting() and precedence in findFirst(). Neither function takes the lock
    // itself.
    init(defaultsFile);
    initUserDefineResin();
}

// Loading and saving both ask here, which keeps them on the same file.
QString TevkSliceConfigureModel::userResinFilePath()
{
    return CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("SETTINGS_DIR")) +
           QStringLiteral("/tevk_user_resin.xml");
}

// ---- queries ----

QMap<int, ResinSetting>::const_iterator TevkSliceConfigureModel::findFirst(int id) const
{
    // The map is keyed by position, not by id, hence the linear search. If two resins share an id,
    // the lower position wins. The caller holds the lock for as long as it uses the iterator.
    for (auto it = m_resins.cbegin(); it != m_resins.cend(); ++it)
        if (it->id == id)
            return it;
    return m_resins.cend();
}

// Pairs come in position order, the built-in resins before the user's.
QVector<QPair<QString, int>> TevkSliceConfigureModel::getResinNamePairList() const
{
    QReadLocker locker(&m_lock);
    QVector<QPair<QString, int>> list;
    list.reserve(m_resins.size());
    for (const ResinSetting& r : m_resins)
        list.append(qMakePair(r.name, r.id));
    return list;
}

QVector<QPair<QString, int>> TevkSliceConfigureModel::getUserDefineResinNamePairList() const
{
    QReadLocker locker(&m_lock);
    QVector<QPair<QString, int>> list;
    for (const ResinSetting& r : m_resins)
        if (r.userDefine)
            list.append(qMakePair(r.name, r.id));
    return list;
}

// An unknown id yields the first resin rather than an empty record, so a caller that must tell the
// two apart asks containsResinSetting() first.
ResinSetting TevkSliceConfigureModel::getResinSetting(int id) const
{
    QReadLocker locker(&m_lock);
    const auto it = findFirst(id);
    if (it != m_resins.cend())
        return *it;
    return m_resins.isEmpty() ? ResinSetting() : m_resins.first();
}

// The texts are returned as they stand in the file, in its order. An unknown id gives the first
// resin's list, through getResinSetting().
QStringList TevkSliceConfigureModel::getThicknessList(int id) const
{
    QStringList list;
    // The loop binds directly to a member of the returned temporary, which keeps the whole record
    // alive until the loop ends. Putting a function call on that member in between would lose
    // this.
    for (const ThicknessItem& item : getResinSetting(id).thicknessSetting)
        list.append(item.thickness);
    return list;
}

// Falls back to the first resin for an unknown id, as getThicknessList() does.
ThicknessSetting TevkSliceConfigureModel::getRecommendExposureList(int id) const
{
    return getResinSetting(id).thicknessSetting;
}

// Unlike getResinSetting(), an unknown id gives an empty setting here, not the first resin's.
JVXSetting TevkSliceConfigureModel::getJVXSetting(int id) const
{
    QReadLocker locker(&m_lock);
    const auto it = findFirst(id);
    return it != m_resins.cend() ? it->jvxSetting : JVXSetting();
}

// Returns the position key, which is not a row number: after position 1 of 0, 1, 2 is deleted, the
// last resin still answers 2 although it is second in the name list. An unknown id gives -1.
int TevkSliceConfigureModel::getResinSettingIndex(int id) const
{
    QReadLocker locker(&m_lock);
    const auto it = findFirst(id);
    return it != m_resins.cend() ? it.key() : -1;
}

bool TevkSliceConfigureModel::containsResinSetting(int id) const
{
    QReadLocker locker(&m_lock);
    return findFirst(id) != m_resins.cend();
}

// Without bindC the first resin is returned whatever printer it is bound to. With it, the first
// one bound to "C" is returned, or an empty record if there is none; there is no fallback to the
// first resin.
ResinSetting TevkSliceConfigureModel::getFirstResinSettingByType(bool bindC) const
{
    QReadLocker locker(&m_lock);
    if (!bindC)
        return m_resins.isEmpty() ? ResinSetting() : m_resins.first();
    for (const ResinSetting& r : m_resins)
        if (r.bindPrinter == QLatin1String("C"))
            return r;
    return ResinSetting();
}

// An unknown key gives an empty map.
PrintTimeSettingMap TevkSliceConfigureModel::getPrintTimeSettingMap(const QString& key) const
{
    QReadLocker locker(&m_lock);
    return m_printTimes.value(key);
}

// Picks the table for the printer type, then looks up thickness, speed and lift height in turn,
// each by exact match and without interpolation. A miss at any level gives 0 seconds. The
// thickness must be the same double that the XML text parses to: 0.1 finds the entry "0.1", while
// 0.1f widened to double does not.
double TevkSliceConfigureModel::searchPrintTime(QString printerType, double thickness, int speed, int liftHeight) const
{
    // The table for any printer type that none of the tests below recognises.
    QString key = QStringLiteral("2.0");
    if (TevkPrinterTypeMgr::isSeriesOne(printerType))
        key = QStringLiteral("1.0");
    else if (TevkPrinterTypeMgr::isSeriesTORVUC(printerType))
        key = QStringLiteral("C");
    else if (printerType == TevkPrinterType::TORVU_2_PRO_PLUS)
        key = QStringLiteral("5ELT+");

    // Stays 0 unless the lookup succeeds at each of its levels.
    int ms = 0;
    {
        // The iterators point into the shared table, so the lock covers the whole descent.
        // constFind() neither inserts missing keys nor copies the nested maps.
        QReadLocker locker(&m_lock);
        const auto table = m_printTimes.constFind(key);
        if (table != m_printTimes.cend()) {
            const auto speeds = table->constFind(thickness);
            if (speeds != table->cend()) {
                const auto heights = speeds->constFind(speed);
                if (heights != speeds->cend())
                    ms = heights->value(liftHeight, 0);
            }
        }
    }
    // Single precision on purpose: the estimate's figures (1252 ms -> 1.252000093460083 s) are
    // those every earlier release printed.
    return double(float(ms) * 0.001f);
}

// Gives the lowest id from 1000 up that no resin uses, built-in ones included: with 1000, 1001 and
// 1003 taken it returns 1002. The id of a deleted resin can therefore come back. The caller holds
// the lock.
int TevkSliceConfigureModel::allocateResinIdLocked() const
{
    QSet<int> used;
    for (const ResinSetting& r : m_resins)
        used.insert(r.id);
    int id = kFirstUserResinId;
    while (used.contains(id))
        ++id;
    return id;
}

// The id is not reserved: two calls without an addition in between return the same one.
// addResinSetting() chooses its own.
int TevkSliceConfigureModel::allocateResinId() const
{
    QReadLocker locker(&m_lock);
    return allocateResinIdLocked();
}

// ---- edits ----

void TevkSliceConfigureModel::appendResin(const ResinSetting& setting)
{
    // One past the highest position, so a new resin goes last and gaps left by deletions stay:
    // positions 0, 1, 3 are followed by 4. The caller holds the write lock, and the id is not
    // checked for duplicates.
    const int position = m_resins.isEmpty() ? 0 : m_resins.lastKey() + 1;
    m_resins.insert(position, setting);
}

// The id and user flag in the record passed in are ignored; the id actually given is returned. If
// the file cannot be written, the resin still stays in the table.
int TevkSliceConfigureModel::addResinSetting(const ResinSetting& setting)
{
    int id = 0;
    {
        QWriteLocker locker(&m_lock);
        // Chosen and used under the same write lock, so two threads adding at once cannot receive
        // the same id.
        id = allocateResinIdLocked();
        ResinSetting copy = setting;
        copy.id = id;
        copy.userDefine = true;
        appendResin(copy);
    }
    // Emitted after the lock is released, because a directly connected receiver may query the
    // model and would otherwise wait on this thread's own lock.
    emit resinSettingAdded(id);
    saveUserDefineResin();
    return id;
}

// An unknown id or a built-in resin is left alone without a signal or a save.
void TevkSliceConfigureModel::modifyResinSetting(int id, const ResinSetting& setting)
{
    {
        QWriteLocker locker(&m_lock);
        const auto it = findFirst(id);
        if (it == m_resins.cend() || !it->userDefine)
            return;
        // The entry stays the user resin it was: a record handed in without its id or flag
        // would otherwise drop out of the user file at the next save.
        ResinSetting copy = setting;
        copy.id = id;
        copy.userDefine = true;
        // Assigned at the same position, so the resin keeps its place in the lists.
        m_resins[it.key()] = copy;
    }
    emit resinSettingModified(id);
    saveUserDefineResin();
}

// Works in three steps: check under the read lock, announce with no lock held, then remove under
// the write lock. Built-in resins and unknown ids end it at the first step, before any signal.
void TevkSliceConfigureModel::deleteResinSetting(int id)
{
    {
        QReadLocker locker(&m_lock);
        const auto it = findFirst(id);
        if (it == m_resins.cend() || !it->userDefine)
            return;
    }
    // Receivers may still look the resin up while they drop it.
    emit resinSettingRemoved(id);
    {
        QWriteLocker locker(&m_lock);
        // Looked up afresh, since a receiver or another thread may have edited the table while no
        // lock was held. If the resin has gone meanwhile, there is nothing left to remove or save.
        const auto it = findFirst(id);
        if (it == m_resins.cend() || !it->userDefine)
            return;
        // By value: QMap::remove looks the key up again after freeing the node, and a reference
        // into that node then reads freed memory (it removed the first built-in resin when the
        // memory had been reused meanwhile).
        const int position = it.key();
        m_resins.remove(position);
    }
    saveUserDefineResin();
}

// ---- the embedded defaults ----

void TevkSliceConfigureModel::init(const QString& defaultsFile)
{
    // If the defaults cannot be opened or parsed, no built-in resins and no print times are
    // loaded; print-time lookups then give 0.
    QFile file(defaultsFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDomDocument doc;
    // The document is parsed as a whole before anything is added, so malformed XML leaves no
    // partial table.
    if (!doc.setContent(&file))
        return;
    // Sections may come in any order, and elements with other names are passed over.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("ResinTypes"))
            parseResinTypes(e);
        else if (e.tagName() == QLatin1String("PrintTimeSettings"))
            parsePrintTimeSettings(e);
    }
}

void TevkSliceConfigureModel::parsePrintTimeSettings(const QDomElement& element)
{
    for (QDomElement e = element.firstChildElement(QStringLiteral("PrintTimeSetting")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("PrintTimeSetting"))) {
        const auto entry = parsePrintTimeSetting(e);
        // The version text is the key and has to equal one that searchPrintTime() builds, such as
        // "2.0" or "5ELT+". A repeated version replaces the earlier table instead of merging with
        // it.
        m_printTimes.insert(entry.first, entry.second);
    }
}

// The nesting of the XML becomes the nesting of the maps: under version "2.0", thickness 0.1,
// speed 25 and height 5, the text 1252 ends up as m_printTimes["2.0"][0.1][25][5], in
// milliseconds.
QPair<QString, PrintTimeSettingMap> TevkSliceConfigureModel::parsePrintTimeSetting(const QDomElement& element)
{
    PrintTimeSettingMap map;
    for (QDomElement e = element.firstChildElement(QStringLiteral("Thickness")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Thickness"))) {
        const auto entry = parseThickness(e);
        map.insert(entry.first, entry.second);
    }
    return qMakePair(element.attribute(QStringLiteral("version")), map);
}

// This conversion fixes the exact double that a later lookup has to match.
QPair<double, QMap<int, QMap<int, int>>> TevkSliceConfigureModel::parseThickness(const QDomElement& element)
{
    QMap<int, QMap<int, int>> speeds;
    for (QDomElement e = element.firstChildElement(QStringLiteral("Speed")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Speed"))) {
        const auto entry = parseSpeed(e);
        speeds.insert(entry.first, entry.second);
    }
    return qMakePair(element.attribute(QStringLiteral("value")).toDouble(), speeds);
}

// Speeds and heights are integer keys; a value that is no integer is filed under 0.
QPair<int, QMap<int, int>> TevkSliceConfigureModel::parseSpeed(const QDomElement& element)
{
    QMap<int, int> heights;
    for (QDomElement e = element.firstChildElement(QStringLiteral("Height")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Height"))) {
        const auto entry = parseHeight(e);
        heights.insert(entry.first, entry.second);
    }
    return qMakePair(element.attribute(QStringLiteral("value")).toInt(), heights);
}

// The time is the element's text, trimmed because it may be surrounded by line breaks. Text such
// as "1252.5" is no integer and reads as 0, the same answer as a missing entry.
QPair<int, int> TevkSliceConfigureModel::parseHeight(const QDomElement& element)
{
    return qMakePair(element.attribute(QStringLiteral("value")).toInt(), element.text().trimmed().toInt());
}

// Resins from the defaults are marked built-in, which keeps them out of edits and out of the user
// file.
void TevkSliceConfigureModel::parseResinTypes(const QDomElement& element)
{
    appendResinTypes(element, false);
}

// Shared by both files. The flag comes from which file is being read, not from the XML, and the
// writer does not store it. Takes no lock, so the caller must already have the table to itself.
void TevkSliceConfigureModel::appendResinTypes(const QDomElement& element, bool userDefine)
{
    for (QDomElement e = element.firstChildElement(QStringLiteral("ResinType")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("ResinType"))) {
        ResinSetting setting = readResinType(e);
        setting.userDefine = userDefine;
        appendResin(setting);
    }
}

// Each Device element is read into the same record, so where two of them carry the same section
// the later one wins.
ResinSetting TevkSliceConfigureModel::readResinType(const QDomElement& element)
{
    ResinSetting setting;
    setting.name = element.attribute(QStringLiteral("name"));
    setting.id = element.attribute(QStringLiteral("id")).toInt();
    setting.jvx = intFlag(element, QStringLiteral("jvx"));
    setting.bindPrinter = element.attribute(QStringLiteral("bindPrinter"));
    for (QDomElement e = element.firstChildElement(QStringLiteral("Device")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Device")))
        parseDevice(e, setting);
    return setting;
}

// A section that is absent leaves the record's default in place.
void TevkSliceConfigureModel::parseDevice(const QDomElement& element, ResinSetting& setting)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("ThicknessSetting"))
            setting.thicknessSetting = parseThicknessSetting(e);
        else if (e.tagName() == QLatin1String("Preferences"))
            parsePreferences(e, setting);
        else if (e.tagName() == QLatin1String("JVXSetting"))
            parseJVXSetting(e, setting);
    }
}

// Serves both the normal and the JVX list. Document order is kept, and getThicknessList() passes
// it on.
ThicknessSetting TevkSliceConfigureModel::parseThicknessSetting(const QDomElement& element)
{
    ThicknessSetting list;
    for (QDomElement e = element.firstChildElement(QStringLiteral("item")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("item")))
        list.append(parseItem(e));
    return list;
}

// The values stay text, so saving writes them back exactly as they were read. The fallbacks "1"
// and "0" apply only when the attribute is absent; an empty attribute stays empty.
ThicknessItem TevkSliceConfigureModel::parseItem(const QDomElement& element)
{
    ThicknessItem item;
    item.thickness = element.attribute(QStringLiteral("thickness"));
    item.exposure = element.attribute(QStringLiteral("exposure"));
    item.firstThreeExposure = element.attribute(QStringLiteral("first_three_exposure"));
    item.flickerValue = element.attribute(QStringLiteral("flicker_value"), QStringLiteral("1"));
    item.flickerRatio = element.attribute(QStringLiteral("flicker_ratio"), QStringLiteral("0"));
    return item;
}

void TevkSliceConfigureModel::parsePreferences(const QDomElement& element, ResinSetting& setting)
{
    for (QDomElement e = element.firstChildElement(QStringLiteral("Preference")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Preference")))
        parsePreference(e, setting);
}

// The type decides which of the two parameter sets is filled. Any other type is dropped and so
// does not come back at the next save; a repeated type replaces the earlier one.
void TevkSliceConfigureModel::parsePreference(const QDomElement& element, ResinSetting& setting)
{
    SlicePreference preference;
    preference.type = element.attribute(QStringLiteral("type"));
    preference.name = element.attribute(QStringLiteral("name"));
    // Without a Parameter the offsets still read as unchanged (1.0), as for any parameter
    // that omits them.
    const QDomElement parameter = element.lastChildElement(QStringLiteral("Parameter"));
    // With no Parameter this is a null element whose attributes read as empty, so the numbers
    // become 0 and the flags false. With several, the last one counts.
    preference.parameter = parseParameter(parameter);
    if (preference.type == QLatin1String("firstThree"))
        setting.firstThree = preference;
    else if (preference.type == QLatin1String("others"))
        setting.others = preference;
}

// A missing or unreadable number becomes 0. The integer fields take whole numbers only: a cooldown
// of "2.5" reads as 0.
SliceParameter TevkSliceConfigureModel::parseParameter(const QDomElement& e)
{
    SliceParameter p;
    p.thickness = e.attribute(QStringLiteral("thickness")).toDouble();
    p.exposure = e.attribute(QStringLiteral("exposure")).toFloat();
    p.cooldown = e.attribute(QStringLiteral("cooldown")).toInt();
    p.pixelShrink = e.attribute(QStringLiteral("pixel_shrink")).toFloat();
    p.flicker = intFlag(e, QStringLiteral("flicker"));
    p.flickerValue = e.attribute(QStringLiteral("flicker_value")).toFloat();
    p.flickerRatio = e.attribute(QStringLiteral("flicker_ratio")).toFloat();
    p.ledPower = e.attribute(QStringLiteral("led_power")).toInt();
    p.speed = e.attribute(QStringLiteral("speed")).toInt();
    p.liftHeight = e.attribute(QStringLiteral("lift_height")).toInt();
    p.infill = e.attribute(QStringLiteral("infill")).toInt();
    // Not taken from the XML, and writeParameter() does not store it, so it is off after each
    // load.
    p.pause = false;
    p.jvx = intFlag(e, QStringLiteral("jvx"));
    p.offsetX = offsetScale(e, QStringLiteral("offsetX"));
    p.offsetY = offsetScale(e, QStringLiteral("offsetY"));
    return p;
}

// Fills the two halves independently; an absent half keeps its default.
void TevkSliceConfigureModel::parseJVXSetting(const QDomElement& element, ResinSetting& setting)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("ThicknessSetting"))
            setting.jvxSetting.thicknessSetting = parseThicknessSetting(e);
        else if (e.tagName() == QLatin1String("DefaultParameter"))
            setting.jvxSetting.defaultParameter = parseDefaultParameter(e);
    }
}

DefaultParameter TevkSliceConfigureModel::parseDefaultParameter(const QDomElement& e)
{
    DefaultParameter d;
    d.cooldown = e.attribute(QStringLiteral("cooldown")).toInt();
    d.liftHeight = e.attribute(QStringLiteral("lift_height")).toInt();
    d.speed = e.attribute(QStringLiteral("speed")).toInt();
    d.ledPower = e.attribute(QStringLiteral("led_power")).toInt();
    return d;
}

// ---- the user resin file ----

void TevkSliceConfigureModel::initUserDefineResin()
{
    // Runs from the constructor, which already holds the write lock, so this path must not take
    // the lock again.
    const QString path = userResinFilePath();
    QFile file(path);
    // No file simply means that no user resins have been saved, so there is no warning.
    if (!file.exists())
        return;
    QDomDocument doc;
    QString error;
    int line = 0;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file, &error, &line)) {
        // Closed before the rename because Windows refuses to rename a file that is open.
        file.close();
        // The next edit rewrites the file from the table; keep the damaged one so that the
        // resins in it can still be recovered by hand.
        const QString aside = path + QStringLiteral(".bad");
        // QFile::rename() does not overwrite, so an earlier set-aside copy has to go first. Only
        // the latest damaged file is kept.
        QFile::remove(aside);
        if (QFile::rename(path, aside))
            qWarning().noquote() << "The user resin file" << path << "cannot be read (" << error << "line" << line
                                 << "); it is kept as" << aside;
        else
            qWarning().noquote() << "The user resin file" << path << "cannot be read (" << error << "line" << line
                                 << ") and cannot be moved aside";
        // The model goes on with the built-in resins alone.
        return;
    }
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName() == QLatin1String("ResinTypes"))
            parseSelfdefineResinTypes(e);
}

// Marks the resins as the user's, which allows editing and includes them in the next save.
void TevkSliceConfigureModel::parseSelfdefineResinTypes(const QDomElement& element)
{
    appendResinTypes(element, true);
}

// Rewrites the complete file from the table after each edit. It takes the read lock itself, so the
// caller must have released the write lock first. A false return leaves the table as it is.
bool TevkSliceConfigureModel::saveUserDefineResin()
{
    // Copied out under the lock so that building the XML and writing to disk do not hold up other
    // threads. Position order is kept and comes back on the next load.
    QVector<ResinSetting> resins;
    {
        QReadLocker locker(&m_lock);
        for (const ResinSetting& r : m_resins)
            if (r.userDefine)
                resins.append(r);
    }

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("UserDefineResin"));
    writeResinTypes(root, doc, resins);
    doc.appendChild(root);
    const QByteArray bytes = doc.toByteArray(4);

    // Written beside the old file and renamed over it, so that a failed write never leaves a
    // half file in place of the user's resins.
    const QString path = userResinFilePath();
    QSaveFile file(path);
    // The checks run in order: open, complete write, then commit(), which does the rename. If one
    // fails, the old file stays and the temporary one is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "The user resins cannot be saved to" << path << ":" << file.errorString()
                             << "- the change lasts until the program ends";
        return false;
    }
    return true;
}

void TevkSliceConfigureModel::writeResinTypes(QDomElement& parent, QDomDocument& doc,
                                              const QVector<ResinSetting>& resins)
{
    // Created even for an empty list, so deleting the last user resin leaves a well-formed file
    // without resins.
    QDomElement types = doc.createElement(QStringLiteral("ResinTypes"));
    for (const ResinSetting& r : resins)
        writeResinType(types, doc, r);
    parent.appendChild(types);
}

void TevkSliceConfigureModel::writeResinType(QDomElement& parent, QDomDocument& doc, const ResinSetting& setting)
{
    QDomElement e = doc.createElement(QStringLiteral("ResinType"));
    e.setAttribute(QStringLiteral("name"), setting.name);
    // Stored so that a resin keeps its id across restarts.
    e.setAttribute(QStringLiteral("id"), QString::number(setting.id));
    e.setAttribute(QStringLiteral("jvx"), flagText(setting.jvx));
    e.setAttribute(QStringLiteral("bindPrinter"), setting.bindPrinter);
    writeDevice(e, doc, setting);
    parent.appendChild(e);
}

// Writes a single Device per resin, holding the sections that parseDevice() looks for.
void TevkSliceConfigureModel::writeDevice(QDomElement& parent, QDomDocument& doc, const ResinSetting& setting)
{
    QDomElement e = doc.createElement(QStringLiteral("Device"));
    writeThicknessSetting(e, doc, setting.thicknessSetting);
    writePreferences(e, doc, setting);
    // The reader takes a fast-mode setting; writing it keeps it across a restart.
    if (!setting.jvxSetting.isEmpty())
        writeJVXSetting(e, doc, setting.jvxSetting);
    parent.appendChild(e);
}

// Used for the normal and the JVX list alike, matching parseThicknessSetting().
void TevkSliceConfigureModel::writeThicknessSetting(QDomElement& parent, QDomDocument& doc,
                                                    const ThicknessSetting& setting)
{
    QDomElement e = doc.createElement(QStringLiteral("ThicknessSetting"));
    for (const ThicknessItem& item : setting)
        writeItem(e, doc, item);
    parent.appendChild(e);
}

void TevkSliceConfigureModel::writePreferences(QDomElement& parent, QDomDocument& doc, const ResinSetting& setting)
{
    QDomElement e = doc.createElement(QStringLiteral("Preferences"));
    writePreference(e, doc, setting.firstThree);
    writePreference(e, doc, setting.others);
    parent.appendChild(e);
}

// The texts go out unchanged, without passing through a number that could alter them.
void TevkSliceConfigureModel::writeItem(QDomElement& parent, QDomDocument& doc, const ThicknessItem& item)
{
    QDomElement e = doc.createElement(QStringLiteral("item"));
    e.setAttribute(QStringLiteral("thickness"), item.thickness);
    e.setAttribute(QStringLiteral("exposure"), item.exposure);
    e.setAttribute(QStringLiteral("first_three_exposure"), item.firstThreeExposure);
    e.setAttribute(QStringLiteral("flicker_value"), item.flickerValue);
    e.setAttribute(QStringLiteral("flicker_ratio"), item.flickerRatio);
    parent.appendChild(e);
}

// The type written is the record's own, and parsePreference() sorts by it, so a record must carry
// "firstThree" or "others" to be found again.
void TevkSliceConfigureModel::writePreference(QDomElement& parent, QDomDocument& doc, const SlicePreference& preference)
{
    QDomElement e = doc.createElement(QStringLiteral("Preference"));
    e.setAttribute(QStringLiteral("type"), preference.type);
    e.setAttribute(QStringLiteral("name"), preference.name);
    writeParameter(e, doc, preference.parameter);
    parent.appendChild(e);
}

void TevkSliceConfigureModel::writeParameter(QDomElement& parent, QDomDocument& doc, const SliceParameter& p)
{
    QDomElement e = doc.createElement(QStringLiteral("Parameter"));
    // Not read back by parseParameter().
    e.setAttribute(QStringLiteral("name"), QStringLiteral("Default"));
    // A double, so Qt's shortest round-trip format does here what floatText() does for floats.
    // Widened to double and printed this way, 0.05f would come out as 0.05000000074505806.
    e.setAttribute(QStringLiteral("thickness"), QString::number(p.thickness, 'g', QLocale::FloatingPointShortest));
    e.setAttribute(QStringLiteral("exposure"), floatText(p.exposure));
    e.setAttribute(QStringLiteral("cooldown"), QString::number(p.cooldown));
    e.setAttribute(QStringLiteral("pixel_shrink"), floatText(p.pixelShrink));
    e.setAttribute(QStringLiteral("flicker"), flagText(p.flicker));
    e.setAttribute(QStringLiteral("flicker_value"), floatText(p.flickerValue));
    e.setAttribute(QStringLiteral("flicker_ratio"), floatText(p.flickerRatio));
    e.setAttribute(QStringLiteral("led_power"), QString::number(p.ledPower));
    e.setAttribute(QStringLiteral("speed"), QString::number(p.speed));
    e.setAttribute(QStringLiteral("lift_height"), QString::number(p.liftHeight));
    e.setAttribute(QStringLiteral("infill"), QString::number(p.infill));
    e.setAttribute(QStringLiteral("jvx"), flagText(p.jvx));
    // Offsets below 0.1 do not survive the round trip: offsetScale() turns them into 1.0 on the
    // next load.
    e.setAttribute(QStringLiteral("offsetX"), floatText(p.offsetX));
    e.setAttribute(QStringLiteral("offsetY"), floatText(p.offsetY));
    parent.appendChild(e);
}

// Called only for a setting that is not empty, and then writes both halves, which
// parseJVXSetting() reads back by tag name.
void TevkSliceConfigureModel::writeJVXSetting(QDomElement& parent, QDomDocument& doc, const JVXSetting& setting)
{
    QDomElement e = doc.createElement(QStringLiteral("JVXSetting"));
    writeThicknessSetting(e, doc, setting.thicknessSetting);
    QDomElement d = doc.createElement(QStringLiteral("DefaultParameter"));
    // These four integers are the whole default set; parseDefaultParameter() reads the same names.
    d.setAttribute(QStringLiteral("cooldown"), QString::number(setting.defaultParameter.cooldown));
    d.setAttribute(QStringLiteral("lift_height"), QString::number(setting.defaultParameter.liftHeight));
    d.setAttribute(QStringLiteral("speed"), QString::number(setting.defaultParameter.speed));
    d.setAttribute(QStringLiteral("led_power"), QString::number(setting.defaultParameter.ledPower));
    e.appendChild(d);
    parent.appendChild(e);
}
