// The settings dialog's accessory rows: usage hours against the rated life, and their resets.
#include "SettingDialog.h"
#include "SettingDialogForm.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSlider>

namespace {

using Oper = TevkStore::HttpOper;

// Rated lives in hours. Each serves both as the upper end of its row's bar and as the total in its
// tool tip.
constexpr int kLedLifeHours = 5000;
constexpr int kLcdLifeHours = 5000;
constexpr int kAirPumpLifeHours = 500;
constexpr int kWaterPumpLifeHours = 300;
constexpr int kResinPumpLifeHours = 200;

// Hours with one decimal: truncated to tenths, or (the resin pump tube) rounded to the nearest.
QString hoursText(int minutes, bool rounded)
{
    // A tenth of an hour is 6 minutes. For 100 minutes truncation gives 100 / 6 = 16, shown as
    // 1.6, while rounding gives (1000 + 30) / 60 = 17, shown as 1.7. The 64-bit product keeps a
    // large count from overflowing when multiplied by 10.
    const int tenths = rounded ? int((qint64(minutes) * 10 + 30) / 60) : minutes / 6;
    return QString::number(tenths / 10.0, 'f', 1);
}

// Fills one row from a usage count in minutes. A negative count leaves the bar and tool tips as
// they were. The bar's range must be set before, which setResetAccessoriesUI does during
// construction.
void showCount(QLabel* label, QSlider* bar, int minutes, bool rounded, int lifeHours)
{
    if (minutes < 0)
        return;
    // The bar takes whole hours and stops at the rated life, but the tool tip shows the real
    // count: 301000 minutes on the LED row fill the bar at 5000 while the tip reads 5016.6H.
    bar->setValue(qMin(minutes / 60, bar->maximum()));
    // The literal is also the key for looking up the translation, so changing its spelling here
    // loses any translation stored under the old one.
    const QString tip = SettingDialog::tr("Uesed Time ") + hoursText(minutes, rounded) + QStringLiteral("H of ") +
                        QString::number(lifeHours) + QLatin1Char('H');
    label->setToolTip(tip);
    bar->setToolTip(tip);
}

} // namespace

// Sets up the five rows from one table. It hides rows but never shows one, so it cannot undo the
// hiding that initUI does by printer type.
void SettingDialog::setResetAccessoriesUI()
{
    SettingDialogForm* f = m_form.get();
    struct Row
    {
        QLabel* text;
        QSlider* bar;
        QLabel* icon;
        QFrame* line;
        int lifeHours;
        // A disabled bar ignores the mouse but still shows the values set by showCount.
        bool barEnabled;
        const char* tip; // marked for the translators, translated where it is shown
    };
    const Row rows[] = {
        {f->mLabel_LED, f->horizontalSlider_LED, f->mLabel_LED_Img, f->m_pLineLED, kLedLifeHours, true,
         QT_TR_NOOP("Retime LED Panel")},
        {f->mLabel_LCD, f->horizontalSlider_LCD, f->mLabel_LCD_Img, f->m_pLineLCD, kLcdLifeHours, true,
         QT_TR_NOOP("Retime LCD Screen")},
        {f->mLabel_AirPump, f->horizontalSlider_AirPump, f->mLabel_AirPump_Img, f->m_pLineAirpump, kAirPumpLifeHours,
         false, QT_TR_NOOP("Retime Air Pump")},
        {f->mLabel_WaterPump, f->horizontalSlider_WaterPump, f->mLabel_WaterPump_Img, f->m_pLineWaterpump,
         kWaterPumpLifeHours, true, QT_TR_NOOP("Retime Water Pump")},
        {f->mLabel_ResinPump, f->horizontalSlider_ResinPump, f->mLabel_ResinPump_Img, f->m_pLineResinpump,
         kResinPumpLifeHours, false, QT_TR_NOOP("Retime Resin Pump Tube")},
    };
    const int major = m_pPrintProcessWid->getFirmWareVersion_big();
    const int minor = m_pPrintProcessWid->getFirmWareVersion_small();
    // Needs firmware 4.5 or later. The parts are compared as numbers: 4.5, 4.10 and 5.0 pass, 4.4
    // and 3.9 do not.
    const bool supported = major > 4 || (major == 4 && minor >= 5);
    for (const Row& row : rows) {
        row.bar->setRange(0, row.lifeHours);
        row.bar->setEnabled(row.barEnabled);
        if (supported) {
            row.icon->setPixmap(QPixmap(QStringLiteral(":/image/resetprinter.png")));
            row.icon->setToolTip(tr(row.tip));
        } else {
            // Without support the whole row goes, including its separator line. Later usage
            // reports still fill the hidden bar without making it visible.
            for (QWidget* w : {static_cast<QWidget*>(row.text), static_cast<QWidget*>(row.bar),
                               static_cast<QWidget*>(row.icon), static_cast<QWidget*>(row.line)})
                w->hide();
        }
    }
}

void SettingDialog::setLEDTime(int minutes)
{
    showCount(m_form->mLabel_LED, m_form->horizontalSlider_LED, minutes, false, kLedLifeHours);
}

void SettingDialog::setLCDTime(int minutes)
{
    showCount(m_form->mLabel_LCD, m_form->horizontalSlider_LCD, minutes, false, kLcdLifeHours);
}

void SettingDialog::setAirPumpTime(int minutes)
{
    showCount(m_form->mLabel_AirPump, m_form->horizontalSlider_AirPump, minutes, false, kAirPumpLifeHours);
}

void SettingDialog::setWaterPumpTime(int minutes)
{
    showCount(m_form->mLabel_WaterPump, m_form->horizontalSlider_WaterPump, minutes, false, kWaterPumpLifeHours);
}

void SettingDialog::setResinPumpTime(int minutes)
{
    showCount(m_form->mLabel_ResinPump, m_form->horizontalSlider_ResinPump, minutes, true, kResinPumpLifeHours);
}

// Common path of the five resets: ask, send the command through the panel, then report the
// statistic. The displayed hours are not touched here; they change with the next usage report.
void SettingDialog::resetAccessory(const QString& text, int userCommand, Oper::OperStatisticsType type)
{
    QPointer<SettingDialog> self(this);
    const int answer =
        TevkMessageBox::choise(boxParent(), QPoint(0, 0), tr("Confirm"), text, tr("Yes"), tr("No"), this, QString());
    // The dialog can be destroyed while the box is open, so self is tested before any member is
    // used. Any answer other than Yes leaves the counter alone.
    if (!self || answer != TevkMessageBox::Yes)
        return;
    emit m_pPrintProcessWid->sendUserCommand(userCommand);
    reportStatistic(type);
}

void SettingDialog::on_LED_clicked()
{
    resetAccessory(tr("Are you sure you want to re-time the LED panel? \nNote: Please make sure you have replace the "
                      "LED panel before re-time."),
                   15, Oper::ResetLedPanelHours);
}

void SettingDialog::on_LCD_clicked()
{
    resetAccessory(tr("Are you sure you want to re-time the LCD Screen? \nNote: Please make sure you have replace the "
                      "LCD Screen before re-time."),
                   16, Oper::ResetLcdScreenHours);
}

// The command codes do not follow the order of the rows: LED 15, LCD 16, resin pump 17, water pump
// 18, air pump 19. Each must stay paired with the statistic of the same part.
void SettingDialog::on_AirPump_clicked()
{
    resetAccessory(tr("Are you sure you want to re-time the Air Pump? \nNote: Please make sure you have replace the "
                      "Air Pump before re-time."),
                   19, Oper::ResetAirPumpHours);
}

void SettingDialog::on_WaterPump_clicked()
{
    resetAccessory(tr("Are you sure you want to re-time the Water Pump? \nNote: Please make sure you have replace "
                      "the Water Pump before re-time."),
                   18, Oper::ResetWaterPumpHours);
}

void SettingDialog::on_ResinPump_clicked()
{
    resetAccessory(tr("Are you sure you want to re-time the Resin Pump Tube? \nNote: Please make sure you have "
                      "replace the Resin Pump Tube before re-time."),
                   17, Oper::ResetResinPumpHours);
}
