#pragma once

#include "TevkResinRecords.h"

#include <QObject>
#include <QPair>
#include <QReadWriteLock>
#include <QStringList>

class QDomDocument;
class QDomElement;

// The slicing defaults: the resin table (built-in resins of the embedded defaults, then the
// user's resins) and the print-time tables of the printer generations.
//
// Edits run on the GUI thread; the slicer and the SLC converter read from their own threads
// while the user may be editing resins, so every access to the tables holds the lock. Queries
// return copies, which later edits never change. Signals are emitted without the lock held, so
// that receivers may query the model.
class TevkSliceConfigureModel : public QObject
{
    Q_OBJECT
public:
    // Reads the embedded defaults, then the user resin file. The defaults file can be replaced
    // for tests and fuzzing.
    explicit TevkSliceConfigureModel(QObject* parent = nullptr,
                                     const QString& defaultsFile = QStringLiteral(":/configure/SliceConfig.xml"));

    // "tevk_user_resin.xml" in the settings folder.
    static QString userResinFilePath();

    QVector<QPair<QString, int>> getResinNamePairList() const;
    QVector<QPair<QString, int>> getUserDefineResinNamePairList() const;
    // The first resin with the id; the first resin of the table when no resin has it.
    ResinSetting getResinSetting(int id) const;
    QStringList getThicknessList(int id) const;
    ThicknessSetting getRecommendExposureList(int id) const;
    // Empty when no resin has the id (no fallback).
    JVXSetting getJVXSetting(int id) const;
    int getResinSettingIndex(int id) const;
    bool containsResinSetting(int id) const;
    ResinSetting getFirstResinSettingByType(bool bindC) const;
    PrintTimeSettingMap getPrintTimeSettingMap(const QString& key) const;
    // Movement time of one layer in seconds; 0 when any key is not in the table (exact match).
    double searchPrintTime(QString printerType, double thickness, int speed, int liftHeight) const;
    int allocateResinId() const;

    // User resins. Each edit writes the user resin file; built-in resins are never changed.
    int addResinSetting(const ResinSetting& setting);
    void modifyResinSetting(int id, const ResinSetting& setting);
    void deleteResinSetting(int id);
    // Writes the user resins atomically; false (with a warning) when the file could not be written.
    bool saveUserDefineResin();

signals:
    void resinSettingAdded(int id);
    void resinSettingModified(int id);
    void resinSettingRemoved(int id);

private:
    void init(const QString& defaultsFile);
    void initUserDefineResin();

    // Readers of the defaults file; the user file shares everything below ResinType.
    void parsePrintTimeSettings(const QDomElement& element);
    QPair<QString, PrintTimeSettingMap> parsePrintTimeSetting(const QDomElement& element);
    QPair<double, QMap<int, QMap<int, int>>> parseThickness(const QDomElement& element);
    QPair<int, QMap<int, int>> parseSpeed(const QDomElement& element);
    QPair<int, int> parseHeight(const QDomElement& element);
    void parseResinTypes(const QDomElement& element);
    void parseSelfdefineResinTypes(const QDomElement& element);
    // Every ResinType child becomes a new entry, also with an id already in the table.
    void appendResinTypes(const QDomElement& element, bool userDefine);
    ResinSetting readResinType(const QDomElement& element);
    void parseDevice(const QDomElement& element, ResinSetting& setting);
    ThicknessSetting parseThicknessSetting(const QDomElement& element);
    ThicknessItem parseItem(const QDomElement& element);
    void parsePreferences(const QDomElement& element, ResinSetting& setting);
    void parsePreference(const QDomElement& element, ResinSetting& setting);
    SliceParameter parseParameter(const QDomElement& element);
    void parseJVXSetting(const QDomElement& element, ResinSetting& setting);
    DefaultParameter parseDefaultParameter(const QDomElement& element);

    void writeResinTypes(QDomElement& parent, QDomDocument& doc, const QVector<ResinSetting>& resins);
    void writeResinType(QDomElement& parent, QDomDocument& doc, const ResinSetting& setting);
    void writeDevice(QDomElement& parent, QDomDocument& doc, const ResinSetting& setting);
    void writeThicknessSetting(QDomElement& parent, QDomDocument& doc, const ThicknessSetting& setting);
    void writePreferences(QDomElement& parent, QDomDocument& doc, const ResinSetting& setting);
    void writeItem(QDomElement& parent, QDomDocument& doc, const ThicknessItem& item);
    void writePreference(QDomElement& parent, QDomDocument& doc, const SlicePreference& preference);
    void writeParameter(QDomElement& parent, QDomDocument& doc, const SliceParameter& parameter);
    void writeJVXSetting(QDomElement& parent, QDomDocument& doc, const JVXSetting& setting);

    // Callers hold the lock.
    void appendResin(const ResinSetting& setting);
    QMap<int, ResinSetting>::const_iterator findFirst(int id) const;
    int allocateResinIdLocked() const;

    mutable QReadWriteLock m_lock;
    QMap<int, ResinSetting> m_resins; // by position number, in table order
    QMap<QString, PrintTimeSettingMap> m_printTimes;
};
