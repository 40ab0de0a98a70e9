#pragma once

#include <limits>

#include "SliceInfo.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkResinRecords.h"
#include "TevkWidget.h"

#include <QString>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class TevkComboBox;
class TevkLineEdit;
class TevkTextButton;
class TevkSliceConfigureModel;
class TevkSlicePreferenceModel;

// The print parameters of one height range beside the layer editor: the range above the selected
// boundary (upper) or the one below it. Every edit sends the whole parameter set at once; the
// layer editor puts a range back with onChangeViewParameter, which sends nothing.
class TevkThicknessConfigWidget : public TevkWidget, public TevkPrinterTypeUpdater
{
    Q_OBJECT
public:
    // Decimals of the exposure field: those the printer's job keeps.
    static int exposureDecimals(const QString& type);
    TevkThicknessConfigWidget(QWidget* parent, TevkSliceConfigureModel* model, bool upper);
    ~TevkThicknessConfigWidget() override;

    void updateType(const QString& type) override;

    void getValueFromView();
    void resetConnect(bool attach);
    void initViewStatusByPrinterType();
    void updateViewByPrinterType(const QString& type);

    void resetParameters(QString type);
    // Empty when the resin is offered here and has that thickness text (both are then selected);
    // otherwise what is wrong, and nothing changes.
    QString isValid(const QString& resinName, const QString& thickness);
    void updateJvxState(const QString& type);
    static bool isJvxPrinterType(const QString& type);
    bool isJvxResinType(int resinId) const;
    void initFrinkStatus(bool on);

    void setResinType(int id);
    void setThickness(double thicknessMm);
    void setExposure(float seconds);
    void setCooldown(int seconds);
    void setFlicker(bool on);
    void setFlickerRatio(double value);
    void setSpeed(int value);
    void setHeight(int millimetres);

    void setPreferenceModel(TevkSlicePreferenceModel* model);
    void setPreference(const QString& name);

    void setPixelShrink(double mm);
    void setOffset(double x, double y);
    void setFlickerValue(double pixels);
    void setInfill(int tenths);
    void setPower(int power);
    void setJvx(bool on);
    void setPause(bool on);

    bool isUpper() const { return m_upper; }
    bool isFirstThree() const { return m_firstThree; }
    SliceInfo currentInfo() const { return m_info; }
    QVector<ThicknessItem> thicknessTable() const { return m_thicknessTable; }

signals:
    void updateParameterinMemory(SliceInfo info);
    void advanceTriggered();
    void widgetChanged();
    void resinTypeChanged(int id);
    void execPreferenceDialog();
    void sendCurrentSliceInfo(SliceInfo info);
    void sizeChanged();
    void initFrinkByPrinterType(SliceInfo info);

public slots:
    void onChangeViewParameter(SliceInfo info, bool isFirstThree);
    void onPreferenceAdded(const QString& name);
    void onPreferenceRemoved(const QString& name);
    void onPreferenceNameModified(const QString& oldName, const QString& newName);
    void onResinSettingAdded(int resinId);
    void onResinSettingModified(int resinId);
    void onResinSettingRemoved(int resinId);
    void on_editChanged_thickness(const QString& text);
    void on_sel_thickness(const QString& text);
    void on_sel_type(const QString& text);
    void onPreferenceIndexChanged(QString text);
    void onExposureEdited(const QString& text);
    void on_editChanged_cooldown(const QString& text);
    void onCooldownActived(const QString& text);
    void onShrinkValueChanged(double value);
    void onOffsetXChanged(double value);
    void onOffsetYChanged(double value);
    void onFlickerValueChanged(double value);
    void onFlickerRatioActived(const QString& text);
    void onSpeedActived(const QString& text);
    void onLiftHeightActived(const QString& text);
    void on_editChanged_height(const QString& text);
    void onInfillValueChanged(int value);
    void onPauseChecked(bool checked);
    void onTypeBtnClicked();
    void onPreferenceBtnClicked();
    void onShrinkHelpBtnClicked();
    void onFlickerHelpBtnClicked();
    void onJvxInfoBtnClicked();
    void onSettingInfoBtnClicked();
    void onFlickerChecked(bool checked);
    void onJVXChecked(bool checked);
    void onPowerValueChanged(int value);
    void on_m_Offset_info_clicked();
    void slotExtension();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void resinIndexChanged(int index);
    void preferenceIndexChanged(int index);
    void thicknessIndexChanged(int index);
    void cooldownIndexChanged(int index);
    void flickerRatioIndexChanged(int index);
    void speedIndexChanged(int index);
    void heightIndexChanged(int index);
    void fillFixedLists();
    void attachThicknessChoice(bool attach);
    void attachPreferenceChoice(bool attach);
    // The common rule of the value handlers: read the panel and send, unless applying.
    void sendIfEditing();
    void applyPreference(const SlicePreference& preference);
    void applyFlickerLists(bool on);
    void refillThicknessTexts(const QStringList& texts);
    int currentResinId() const;
    // Reads an editable list: the entry whose text is shown, else the typed number when it lies
    // within [low, high], else kept (text that names no value: emptied, half typed, out of range).
    static int editableValue(const QComboBox* box, int low, int high, int kept);
    static constexpr int kNoValue = std::numeric_limits<int>::min();
    void setRowShown(QWidget* label, QWidget* field, bool shown);
    // A typed field being left shows the value the range goes on with when its text gives another.
    void showValuesInUse(QObject* field);
    void applyExposureDecimals();
    // The user has typed into the field and not yet left it.
    static bool isTyping(const QWidget* field);

    // Lives exactly as long as this panel's own members: what calls back into them from a child
    // (the exposure field's value in use) is tied to it, since the children outlive the members.
    QObject m_membersAlive;
    TevkSliceConfigureModel* m_model = nullptr;            // not owned
    TevkSlicePreferenceModel* m_preferenceModel = nullptr; // not owned
    SliceInfo m_info;
    float m_exposureBehind = 0.0f; // s: the time the exposure field's text stands for, unrounded
    QVector<ThicknessItem> m_thicknessTable;
    bool m_firstThree = false;
    bool m_upper = true;
    QString m_printerType; // the type the lists and rows are built for
    bool m_applying = false;
    bool m_attached = false;
    bool m_leavingJvx = false;    // the fast mode is being switched off
    bool m_fastModeLists = false; // the thickness and rise-height lists are the fast mode's
    // The range last put in by the layer editor: a printer change shows it again in the new lists.
    SliceInfo m_shown;
    bool m_hasShown = false;

    QComboBox* m_resinBox = nullptr;
    QPushButton* m_resinButton = nullptr;
    QLabel* m_preferenceLabel = nullptr;
    QWidget* m_preferenceField = nullptr;
    QComboBox* m_preferenceBox = nullptr;
    QPushButton* m_preferenceButton = nullptr;
    TevkComboBox* m_thicknessBox = nullptr;
    TevkLineEdit* m_exposureEdit = nullptr;
    TevkComboBox* m_cooldownBox = nullptr;
    QLabel* m_flickerLabel = nullptr;
    QWidget* m_flickerField = nullptr;
    QCheckBox* m_flickerBox = nullptr;
    QPushButton* m_flickerHelp = nullptr;
    TevkTextButton* m_advancedButton = nullptr; // upper panel only
    QPushButton* m_settingInfo = nullptr;       // lower panel only

    QWidget* m_advancedWidget = nullptr;
    QDoubleSpinBox* m_shrinkSpin = nullptr;
    QPushButton* m_shrinkHelp = nullptr;
    QDoubleSpinBox* m_offsetXSpin = nullptr;
    QDoubleSpinBox* m_offsetYSpin = nullptr;
    QPushButton* m_offsetHelp = nullptr;
    QLabel* m_speedLabel = nullptr;
    QComboBox* m_speedBox = nullptr;
    TevkComboBox* m_heightBox = nullptr;
    QLabel* m_powerLabel = nullptr;
    QSpinBox* m_powerSpin = nullptr;
    QLabel* m_infillLabel = nullptr;
    QWidget* m_infillField = nullptr;
    QSlider* m_infillSlider = nullptr;
    QLabel* m_infillPercent = nullptr;
    QLabel* m_jvxLabel = nullptr;
    QWidget* m_jvxField = nullptr;
    QCheckBox* m_jvxBox = nullptr;
    QPushButton* m_jvxInfo = nullptr;
    QLabel* m_pauseLabel = nullptr;
    QCheckBox* m_pauseBox = nullptr;

    // Held, never shown: the edge-flickering mask width and its ratio entry.
    QDoubleSpinBox* m_flickerValueSpin = nullptr;
    QComboBox* m_flickerRatioBox = nullptr;
};
