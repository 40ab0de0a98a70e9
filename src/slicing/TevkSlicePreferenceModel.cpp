/*
 * Keeps named sets of slice parameters, grouped by an integer id, in memory and mirrors them to
 * QSettings. The constructor loads the whole store into a map; lookups then read only that map.
 * Adding, removing and renaming each change the map first, then emit their signal, then rewrite
 * the whole stored group. Loading and saving are mirror images, nested as an array of entries,
 * each with an array of sets, each with a parameter group, so a key changed on one side has to
 * change on the other.
 */
#include "TevkSlicePreferenceModel.h"

#include "TevkSettingsFlag.h"

#include <QSettings>

namespace {

// Returns the first match, compared case-sensitively, or -1. When two sets of one entry share a
// name, only the earlier one can be read, renamed or removed by name.
int findSet(const QVector<SlicePreference>& sets, const QString& name)
{
    for (int i = 0; i < sets.size(); ++i)
        if (sets.at(i).name == name)
            return i;
    return -1;
}

// An offset below 0.1, a missing one included, means unchanged; stores written before the
// offsets were kept have none.
float offsetScale(const QSettings& settings, const QString& key)
{
    const float v = float(settings.value(key).toDouble());
    // The value is narrowed to float before the comparison, so a stored 0.1 passes: as a double it
    // would be slightly less than 0.1f. A missing key reads as 0 and gives 1.0, 0.05 gives 1.0 as
    // well, and 0.998 is kept.
    return v >= 0.1f ? v : 1.0f;
}

} // namespace

TevkSlicePreferenceModel::TevkSlicePreferenceModel(QObject* parent) : QObject(parent)
{
    loadPreferenceSetting();
}

ResinPreferenceSetting TevkSlicePreferenceModel::getPreferenceListById(int id) const
{
    // An unknown id gives a default-constructed entry and adds nothing to the map.
    return m_preferences.value(id);
}

// An unknown id and an unknown name both give a default-constructed set, so the result alone does
// not tell a miss from a hit; hasPreferenceName() does.
SlicePreference TevkSlicePreferenceModel::getPreferenceById(int id, const QString& name) const
{
    const auto it = m_preferences.constFind(id);
    if (it == m_preferences.cend())
        return SlicePreference();
    const int i = findSet(it->sets, name);
    return i < 0 ? SlicePreference() : it->sets.at(i);
}

bool TevkSlicePreferenceModel::hasPreferenceName(int id, const QString& name) const
{
    const auto it = m_preferences.constFind(id);
    return it != m_preferences.cend() && findSet(it->sets, name) >= 0;
}

// Appends without looking for an equal name; a caller that needs unique names has to ask
// hasPreferenceName() first.
void TevkSlicePreferenceModel::addPreferenceById(int id, const SlicePreference& preference)
{
    auto it = m_preferences.find(id);
    if (it == m_preferences.end()) {
        ResinPreferenceSetting entry;
        // Saving writes the id held in the entry, not the map key, so the two must agree or the
        // entry would come back under another id. The entry's name stays at its default here.
        entry.id = id;
        it = m_preferences.insert(id, entry);
    }
    it->sets.append(preference);
    // Directly connected slots run before save(), so they see the changed map but not yet the
    // changed store.
    emit preferenceAdded(preference.name);
    save();
}

// An entry whose last set is removed stays in the map and is saved with an empty list. The signal
// and the save follow even when nothing matched.
void TevkSlicePreferenceModel::removePreferenceByid(int id, const QString& name)
{
    auto it = m_preferences.find(id);
    if (it != m_preferences.end()) {
        const int i = findSet(it->sets, name);
        if (i >= 0)
            it->sets.remove(i);
    }
    emit preferenceRemoved(name);
    save();
}

// Renames in place, so the set keeps its position in the list. The new name is not compared with
// those of the other sets.
void TevkSlicePreferenceModel::modifyPreferenceNameById(int id, const QString& oldName, const QString& newName)
{
    auto it = m_preferences.find(id);
    if (it != m_preferences.end()) {
        const int i = findSet(it->sets, oldName);
        if (i >= 0)
            it->sets[i].name = newName;
    }
    emit preferenceNameModified(oldName, newName);
    save();
}

void TevkSlicePreferenceModel::save()
{
    savePreferenceSetting();
}

void TevkSlicePreferenceModel::loadPreferenceSetting()
{
    // A default-constructed QSettings uses the organization and application names set on the
    // application, so these have to be in place before the model is created.
    QSettings settings;
    settings.beginGroup(QStringLiteral("PreferenceSetting"));
    // Gives 0 when nothing has been stored yet, which leaves the map empty.
    const int count = settings.beginReadArray(QStringLiteral("ResinType"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        ResinPreferenceSetting entry;
        entry.id = settings.value(QStringLiteral("id")).toInt();
        entry.name = settings.value(QStringLiteral("name")).toString();
        loadPreferenceList(settings, entry.sets);
        // Inserting replaces an entry with the same id, so of two stored records with one id the
        // later one wins.
        m_preferences.insert(entry.id, entry);
    }
    settings.endArray();
    settings.endGroup();
}

// Must be called with the settings positioned inside one ResinType element, since keys resolve
// relative to the open groups. QSettings numbers array elements from 1 in the store, so the second
// set of the first entry has its thickness at
// PreferenceSetting/ResinType/1/Preference/2/SliceParameter/thickness.
void TevkSlicePreferenceModel::loadPreferenceList(QSettings& settings, QVector<SlicePreference>& list)
{
    const int count = settings.beginReadArray(QStringLiteral("Preference"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        SlicePreference preference;
        preference.name = settings.value(QStringLiteral("name")).toString();
        settings.beginGroup(QStringLiteral("SliceParameter"));
        loadSliceParameter(settings, preference.parameter);
        settings.endGroup();
        list.append(preference);
    }
    settings.endArray();
}

// A missing numeric key reads as 0; only the two offsets fall back to 1.
void TevkSlicePreferenceModel::loadSliceParameter(QSettings& settings, SliceParameter& p)
{
    p.thickness = settings.value(QStringLiteral("thickness")).toDouble();
    p.exposure = settings.value(QStringLiteral("exposure")).toFloat();
    p.cooldown = settings.value(QStringLiteral("cooldown")).toInt();
    p.pixelShrink = float(settings.value(QStringLiteral("shrink")).toDouble());
    p.flicker = tevkReadSettingsFlag(settings.value(QStringLiteral("flicker")));
    p.flickerValue = float(settings.value(QStringLiteral("flicker_value")).toDouble());
    p.flickerRatio = float(settings.value(QStringLiteral("flicker_ratio")).toDouble());
    p.ledPower = settings.value(QStringLiteral("power")).toInt();
    p.speed = settings.value(QStringLiteral("speed")).toInt();
    p.liftHeight = settings.value(QStringLiteral("lift_height")).toInt();
    p.infill = settings.value(QStringLiteral("infill")).toInt();
    p.pause = tevkReadSettingsFlag(settings.value(QStringLiteral("pause")));
    p.jvx = tevkReadSettingsFlag(settings.value(QStringLiteral("jvx")));
    p.offsetX = offsetScale(settings, QStringLiteral("offsetX"));
    p.offsetY = offsetScale(settings, QStringLiteral("offsetY"));
}

void TevkSlicePreferenceModel::savePreferenceSetting()
{
    QSettings settings;
    // Clears the old group first: after going from three entries to two, the keys of the third
    // would otherwise remain in the store.
    settings.remove(QStringLiteral("PreferenceSetting"));
    settings.beginGroup(QStringLiteral("PreferenceSetting"));
    settings.beginWriteArray(QStringLiteral("ResinType"), m_preferences.size());
    // Counts positions in the stored array and is unrelated to the entry ids, which are stored as
    // values.
    int i = 0;
    for (const ResinPreferenceSetting& entry : m_preferences) {
        settings.setArrayIndex(i++);
        settings.setValue(QStringLiteral("name"), entry.name);
        settings.setValue(QStringLiteral("id"), entry.id);
        savePreferenceList(settings, entry.sets);
    }
    settings.endArray();
    settings.endGroup();
}

void TevkSlicePreferenceModel::savePreferenceList(QSettings& settings, const QVector<SlicePreference>& list)
{
    // Passing the size records it even for an empty list, which then loads as zero sets.
    settings.beginWriteArray(QStringLiteral("Preference"), list.size());
    for (int i = 0; i < list.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("name"), list.at(i).name);
        settings.beginGroup(QStringLiteral("SliceParameter"));
        saveSliceParameter(settings, list.at(i).parameter);
        settings.endGroup();
    }
    settings.endArray();
}

// Some keys differ from their field names, such as "shrink" for pixelShrink and "power" for
// ledPower; loadSliceParameter() reads these same keys.
void TevkSlicePreferenceModel::saveSliceParameter(QSettings& settings, const SliceParameter& p)
{
    settings.setValue(QStringLiteral("thickness"), p.thickness);
    settings.setValue(QStringLiteral("exposure"), p.exposure);
    settings.setValue(QStringLiteral("cooldown"), p.cooldown);
    settings.setValue(QStringLiteral("shrink"), p.pixelShrink);
    settings.setValue(QStringLiteral("flicker"), p.flicker);
    settings.setValue(QStringLiteral("flicker_value"), p.flickerValue);
    settings.setValue(QStringLiteral("flicker_ratio"), p.flickerRatio);
    settings.setValue(QStringLiteral("power"), p.ledPower);
    settings.setValue(QStringLiteral("speed"), p.speed);
    settings.setValue(QStringLiteral("lift_height"), p.liftHeight);
    settings.setValue(QStringLiteral("infill"), p.infill);
    settings.setValue(QStringLiteral("pause"), p.pause);
    settings.setValue(QStringLiteral("jvx"), p.jvx);
    // Beside the keys older readers know; they ignore these two.
    settings.setValue(QStringLiteral("offsetX"), p.offsetX);
    settings.setValue(QStringLiteral("offsetY"), p.offsetY);
}
