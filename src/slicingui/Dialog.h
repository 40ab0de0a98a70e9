#pragma once

#include "TevkFramedSettingsDialog.h"
#include "TevkResinRecords.h"

#include <QString>
#include <QVector>

class QComboBox;
class QLineEdit;
class QModelIndex;
class QStandardItemModel;
class Ui_Dialog;

// "3rd Party Resin Parameters": one user resin's name, its layer thicknesses with their
// recommended exposures, and its two default parameter sets. Edits a working copy that the
// caller takes with getResinSetting() after the dialog was accepted; stores nothing itself.
class Dialog : public TevkFramedSettingsDialog
{
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    // Names the resin may not take.
    void setExistedResinNameList(const QVector<QString>& names);
    // Loads a resin; at most once, on a fresh dialog.
    void setResinSetting(const ResinSetting& setting);
    const ResinSetting& getResinSetting() const { return m_resinSetting; }

    // 2 to 49 characters without % & ' , ; = ? $ * / \ < > | : " and not starting with "k",
    // which begins the built-in resins' names.
    static QString resinNamePattern();

private slots:
    void on_add_clicked();
    void on_pushButton_2_clicked();
    void on_ok_clicked();
    void on_cancel_clicked();
    void on_resinLineEdit_editingFinished();
    void on_cooldownFirstThree_activated(int index);
    void on_thicknessFirstThree_activated(int index);
    void on_ThicknessOthers_activated(int index);
    void on_thicknessFirstThree_currentIndexChanged(int index);
    void on_ThicknessOthers_currentIndexChanged(int index);
    void on_cooldownFirstThree_currentIndexChanged(int index);
    void on_speedFirstThree_currentIndexChanged(int index);
    void on_heightFirstThree_currentIndexChanged(int index);
    void on_cooldownOthers_currentIndexChanged(int index);
    void on_speedOthers_currentIndexChanged(int index);
    void on_heightOthers_currentIndexChanged(int index);
    void on_powerFirstThree_editingFinished();
    void on_powerOthers_editingFinished();
    void onTreeViewDoubleClicked(const QModelIndex& index);
    void onCloseBtnClicked();
    void on_offsetYFirstThree_editingFinished();
    void on_offsetYOthers_editingFinished();
    void on_offsetXFirstThree_editingFinished();
    void on_offsetXOthers_editingFinished();
    void on_shrinkOthers_editingFinished();
    void on_shrinkFirstThree_editingFinished();
    void on_flickeringFirstThree_clicked(bool checked);
    void on_flickeringOthers_clicked(bool checked);

private:
    void initHeader();
    void initOtherWidgets();
    void initCooldown(QComboBox* box);
    void initSpeed(QComboBox* box);
    void initHeight(QComboBox* box);
    void initResinSetting();
    void initPreference(SlicePreference& preference, const QString& type);
    void initThicknessSetting();

    void addThicknessComboBox(double thickness);
    void removeThicknessComboBox(double thickness);
    void modifyThicknessComboBox(double oldValue, double newValue);
    // Appends a table row, or rewrites row `row` when it is not negative.
    void writeTableRow(int row, double thickness, double exposure, double firstThreeExposure);
    // The thickness list in the table's order, keeping what each kept item had beyond its numbers.
    void rebuildThicknessSetting();
    QVector<double> tableThicknesses() const;
    // The group follows the thickness chosen in its box.
    void chooseThickness(QComboBox* box, QLineEdit* exposureField, SlicePreference& preference, bool firstThree,
                         int index);
    void chooseCode(QComboBox* box, int& field, int index);

    bool isResinNameEmpty() const;
    bool isResinNameValid() const;
    bool isResinNameRepeated() const;
    bool isThicknessSettingEmpty() const;

    Ui_Dialog* m_ui = nullptr;
    QStandardItemModel* m_tableModel = nullptr;
    ResinSetting m_resinSetting;
    QVector<QString> m_existedNames;
};
