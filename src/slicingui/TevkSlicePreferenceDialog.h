#pragma once

#include "SliceInfo.h"
#include "TevkResinRecords.h"

#include <QDialog>
#include <QMap>
#include <QPoint>
#include <QString>

class QStandardItem;
class QStandardItemModel;
class TevkSliceConfigureModel;
class TevkSlicePreferenceModel;
class Ui_TevkSlicePreferenceDialog;

// "Preferences Editor": every resin with its two built-in default sets and the user's preference
// sets, each with its parameter values. Saves the slicing panel's current values as a new set,
// renames sets in place and removes them; follows resins added, changed and removed.
class TevkSlicePreferenceDialog : public QDialog
{
    Q_OBJECT
public:
    // Data roles of the tree items besides the display text.
    enum Role
    {
        ValueRole = Qt::UserRole + 1, // resin id, set name, parameter key or typed value
        KindRole = Qt::UserRole + 2,  // an ItemKind
    };
    enum ItemKind
    {
        ResinKind = 1,
        PreferenceKind = 2, // a user set: only its name can be selected and edited
        ParameterKind = 3,
        DefaultKind = 4, // the resin's built-in "FirstThree" / "Others" set
    };

    explicit TevkSlicePreferenceDialog(QWidget* parent = nullptr);
    ~TevkSlicePreferenceDialog() override;

    void setCustomPreferenceModel(TevkSlicePreferenceModel* model);
    // Builds the tree; the preference model is to be set first.
    void setDefaultPreferenceModel(TevkSliceConfigureModel* model);

    QStandardItemModel* treeModel() const { return m_treeModel; }

    // 1 to 48 characters without % & ' , ; = ? $ * / \ < > | : " and not "Default".
    static bool checkPreferenceName(const QString& name);

public slots:
    void onReceiveCurrentSliceInfo(SliceInfo info);
    void onItemChanged(QStandardItem* item);
    void onAddButtonClicked();
    void onDeleteButtonClicked();
    void onCloseButtonClicked();
    void onResinSettingAdded(int id);
    void onResinSettingModified(int id);
    void onResinSettingRemoved(int id);

private:
    void initDisplayMaps();
    void initHeader();
    void initDefaultPreferences();
    void initCustomPreferences();
    void initCustomPreferenceList(QStandardItem* resinItem, const QVector<SlicePreference>& sets);
    void createResinItem(QStandardItem* resinItem, int id);
    void createSliceParameter(QStandardItem* parent, const SliceParameter& parameter);
    void modifyResinDefaultSetting(QStandardItem* resinItem, const ResinSetting& resin);
    void appendResinRow(const QString& name, int id);
    void appendPreferenceRow(QStandardItem* resinItem, const QString& name, const SliceParameter& parameter);
    int findResinRowById(int id) const;
    QStandardItem* getResinItemById(int id) const;
    QStandardItem* getCurrentResinItem() const;
    QString allocateName(const QString& base, QStandardItem* resinItem) const;

    Ui_TevkSlicePreferenceDialog* m_ui = nullptr;
    QStandardItemModel* m_treeModel = nullptr;
    TevkSliceConfigureModel* m_defaultModel = nullptr;
    TevkSlicePreferenceModel* m_preferenceModel = nullptr;

    QString m_currentText;
    int m_currentResinId = 0;
    SliceParameter m_currentParameter;

    QMap<int, QString> m_cooldownMap;
    QMap<int, QString> m_speedMap;
    QMap<int, QString> m_liftHeightMap;
    QMap<int, QString> m_ratioMap;
};
