#pragma once

class QFrame;
class QLabel;
class QSlider;
class QVBoxLayout;
class QWidget;

// The widgets of the printer settings dialog, one row per setting, each row a text label and an
// icon label with a separator below. Built in code: the rows are uniform and the dialog hides
// and shows them by name, so a table of widgets is all the form is.
class SettingDialogForm
{
public:
    void setupUi(QWidget* dialog);

    QVBoxLayout* layout = nullptr;
    QLabel* m_pLabelSetWifi = nullptr;
    QLabel* m_pLabelSetwifiImg = nullptr;
    QFrame* m_pLineSettingDialog2 = nullptr;
    QLabel* m_pLabelFixedIP = nullptr;
    QLabel* m_pLabelFixedIPImage = nullptr;
    QFrame* m_pLineSettingDialog5 = nullptr;
    QLabel* m_pLabelUpdate = nullptr;
    QLabel* m_pLabelUpdateImg = nullptr;
    QFrame* m_pLineSettingDialog3 = nullptr;
    QLabel* m_pLabelRemoteMonitor = nullptr;
    QLabel* m_pLabelRemoteMonitorSwitch = nullptr;
    QFrame* m_pLineSettingDialog4 = nullptr;
    QLabel* mLabel_LED = nullptr;
    QSlider* horizontalSlider_LED = nullptr;
    QLabel* mLabel_LED_Img = nullptr;
    QFrame* m_pLineLED = nullptr;
    QLabel* mLabel_LCD = nullptr;
    QSlider* horizontalSlider_LCD = nullptr;
    QLabel* mLabel_LCD_Img = nullptr;
    QFrame* m_pLineLCD = nullptr;
    QLabel* mLabel_AirPump = nullptr;
    QSlider* horizontalSlider_AirPump = nullptr;
    QLabel* mLabel_AirPump_Img = nullptr;
    QFrame* m_pLineAirpump = nullptr;
    QLabel* mLabel_WaterPump = nullptr;
    QSlider* horizontalSlider_WaterPump = nullptr;
    QLabel* mLabel_WaterPump_Img = nullptr;
    QFrame* m_pLineWaterpump = nullptr;
    QLabel* mLabel_ResinPump = nullptr;
    QSlider* horizontalSlider_ResinPump = nullptr;
    QLabel* mLabel_ResinPump_Img = nullptr;
    QFrame* m_pLineResinpump = nullptr;
};
