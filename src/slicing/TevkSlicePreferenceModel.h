#pragma once

#include "TevkResinRecords.h"

#include <QMap>
#include <QObject>

class QSettings;

// The user's named preference sets of every resin, kept in the settings store under
// "PreferenceSetting" and rewritten whole after every change. GUI thread only.
class TevkSlicePreferenceModel : public QObject
{
    Q_OBJECT
public:
    explicit TevkSlicePreferenceModel(QObject* parent = nullptr);

    // An empty record when the resin has no sets.
    ResinPreferenceSetting getPreferenceListById(int id) const;
    // The first set of that name; a default record when there is none.
    SlicePreference getPreferenceById(int id, const QString& name) const;
    bool hasPreferenceName(int id, const QString& name) const;

    // Each edit signals after the list has changed and then saves; removing or renaming a name
    // that is not there still signals and saves.
    void addPreferenceById(int id, const SlicePreference& preference);
    void removePreferenceByid(int id, const QString& name);
    void modifyPreferenceNameById(int id, const QString& oldName, const QString& newName);
    void save();

signals:
    void preferenceAdded(const QString& name);
    void preferenceRemoved(const QString& name);
    void preferenceNameModified(const QString& oldName, const QString& newName);

private:
    void loadPreferenceSetting();
    void loadPreferenceList(QSettings& settings, QVector<SlicePreference>& list);
    void loadSliceParameter(QSettings& settings, SliceParameter& parameter);
    void savePreferenceSetting();
    void savePreferenceList(QSettings& settings, const QVector<SlicePreference>& list);
    void saveSliceParameter(QSettings& settings, const SliceParameter& parameter);

    QMap<int, ResinPreferenceSetting> m_preferences; // by resin id
};
