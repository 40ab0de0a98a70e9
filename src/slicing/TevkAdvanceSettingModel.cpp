/*
 * Holds six application settings in members and in QSettings side by side. Construction runs
 * init(), which writes a default for each missing key and then reads all six back, so the getters
 * answer from memory without going to the store. Each setter changes its member first and then
 * stores that one key through writeKey(). The group and key names in the defaults table, in the
 * reads of init() and in the setters have to agree, as only their spelling ties them together.
 */
#include "TevkAdvanceSettingModel.h"

#include "TevkOSWrapperFunctions.h"
#include "TevkSettingsFlag.h"

#include <QSettings>

namespace {

// A default-constructed QSettings finds its store by the organization and application names set on
// QCoreApplication, so those must be in place before the first call.
void writeKey(const QString& group, const QString& key, const QVariant& value)
{
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
}

} // namespace

TevkAdvanceSettingModel::TevkAdvanceSettingModel()
{
    init();
}

void TevkAdvanceSettingModel::init()
{
    QSettings settings;
    struct Default
    {
        const char* group;
        const char* key;
        QVariant value;
    };
    const Default defaults[] = {
        {"Reports", "Generate", true},      {"Reports", "Directory", QString()}, // filled below, only when missing
        {"Slice", "WallThickness", 4},      {"Slice", "Fillstyle", 0},
        {"PrintLog", "RecordStatus", true}, {"WorldViewSetting", "TrackBallStatus", true},
    };
    for (const Default& d : defaults) {
        settings.beginGroup(QLatin1String(d.group));
        // Only the presence of the key counts, not its value, so a choice the user stored earlier
        // survives every start.
        if (!settings.contains(QLatin1String(d.key))) {
            // Asking for the reports folder creates it; only a first start needs that.
            const QVariant value = qstrcmp(d.key, "Directory") == 0
                                       ? QVariant(CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("REPORTS_DIR")))
                                       : d.value;
            settings.setValue(QLatin1String(d.key), value);
        }
        // Groups nest: without this the second entry would be written as
        // "Reports/Reports/Directory", where the reads below do not look.
        settings.endGroup();
    }

    m_outReports = tevkReadSettingsFlag(settings.value(QStringLiteral("Reports/Generate")));
    m_outReportsDir = settings.value(QStringLiteral("Reports/Directory")).toString();
    // toInt() gives 0 for stored text that is no number, and the range is not checked here.
    m_wallThickness = settings.value(QStringLiteral("Slice/WallThickness")).toInt();
    m_fillStyle = settings.value(QStringLiteral("Slice/Fillstyle")).toInt();
    m_printLogStatus = tevkReadSettingsFlag(settings.value(QStringLiteral("PrintLog/RecordStatus")));
    m_trackBallVisible = tevkReadSettingsFlag(settings.value(QStringLiteral("WorldViewSetting/TrackBallStatus")));
}

void TevkAdvanceSettingModel::setWallThickness(int value)
{
    m_wallThickness = value;
    writeKey(QStringLiteral("Slice"), QStringLiteral("WallThickness"), m_wallThickness);
}

void TevkAdvanceSettingModel::setFillStyle(int value)
{
    m_fillStyle = value;
    writeKey(QStringLiteral("Slice"), QStringLiteral("Fillstyle"), m_fillStyle);
}

void TevkAdvanceSettingModel::setOutReports(bool value)
{
    m_outReports = value;
    writeKey(QStringLiteral("Reports"), QStringLiteral("Generate"), m_outReports);
}

void TevkAdvanceSettingModel::setOutReportsDir(const QString& value)
{
    m_outReportsDir = value;
    writeKey(QStringLiteral("Reports"), QStringLiteral("Directory"), m_outReportsDir);
}

void TevkAdvanceSettingModel::setPrintLogOn(bool value)
{
    m_printLogStatus = value;
    writeKey(QStringLiteral("PrintLog"), QStringLiteral("RecordStatus"), m_printLogStatus);
}

void TevkAdvanceSettingModel::setTrackBallVisible(bool value)
{
    m_trackBallVisible = value;
    writeKey(QStringLiteral("WorldViewSetting"), QStringLiteral("TrackBallStatus"), m_trackBallVisible);
    // Emitted last, so that a slot which asks the getter or the store already finds the new value.
    emit trackballVisbleChanged(m_trackBallVisible);
}
