// The printer panel's maintenance buttons and the replies that belong to them.
#include "TevkMessageBox.h"
#include "TevkPanelMaintenanceDialogs.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterType.h"
#include "TevkStoreHttpOper.h"
#include "tevkInputTime.h"
#include "ui_TevkPrintProcessWid.h"

#include <QDebug>
#include <QPointer>

namespace {
// User commands of the command worker.
constexpr int kUserFill = 0;
// Draw back and fill share one stop command, which also goes out when auto pump is switched off.
constexpr int kUserDrawBack = 1;
constexpr int kUserStopPump = 2;
constexpr int kUserCleanExposure = 3;
constexpr int kUserMix = 4;
// Sent by releaseZ once the user confirms that the platform touches the screen; the command after
// it is what the calibration button sends.
constexpr int kUserSetZZero = 5;
constexpr int kUserReleaseZ = 6;
constexpr int kUserAutoPump = 11;
constexpr int kUserScreenTest = 12;
// The fine adjustment dialog's result when it sent a new value.
constexpr int kFineAdjustSent = 5;

using Stat = TevkStore::HttpOper::OperStatisticsType;
} // namespace

// Compares integer pairs, so 4.10 is newer than 4.2 here, although the decimal tests read 4.10 as
// 4.1. The comparison is strict: 4.2 is not newer than 4.2.
bool TevkPrintProcessWid::firmwareNewerThan(int major, int minor) const
{
    return m_firmwareMajor > major || (m_firmwareMajor == major && m_firmwareMinor > minor);
}

// Blocks until the box is answered, and an answer other than 1 counts as No. The panel may go
// meanwhile, so callers hold a QPointer and test it before they touch a member.
bool TevkPrintProcessWid::askYesNo(const QString& title, const QString& text)
{
    // Centred over the window, not at the page's corner: there it covered the tool bar, and the
    // panel it came from hugs the window's right edge.
    return TevkMessageBox::choise(boxParent(), QPoint(), title, text, tr("Yes"), tr("No"), this, QString()) == 1;
}

int TevkPrintProcessWid::askDuration(const QString& title, const QString& prompt, const QString& emptyMessage)
{
    // Firmware 4.2 gets 1 without a dialog; 4.3 and 5.0 are asked.
    if (!firmwareNewerThan(4, 2))
        return 1;
    QPointer<TevkPrintProcessWid> self(this);
    tevkInputTime dialog(boxParent(), title, prompt, emptyMessage);
    const int seconds = dialog.exec();
    if (!self)
        return 0;
    // The dialog's result is taken as seconds from 1 to 99. Values outside, such as 0 or 100,
    // become 0, on which the callers send no command.
    return seconds >= 1 && seconds <= 99 ? seconds : 0;
}

// The button works as a switch: checked starts filling, unchecked stops the pump. Stopping is not
// counted as a statistic.
void TevkPrintProcessWid::on_fillbtn_clicked(bool ischecked)
{
    if (!ischecked) {
        emit sendUserCommand(kUserStopPump);
        return;
    }
    // Fill and draw back exclude each other. setChecked emits no clicked signal, so a slot wired
    // to clicked does not run and send a stop around the new command.
    m_pUi->redrawbtn->setChecked(false);
    emit sendUserCommand(kUserFill);
    reportStatistic(Stat::ResinFill);
}

void TevkPrintProcessWid::on_redrawbtn_clicked(bool ischecked)
{
    if (!ischecked) {
        emit sendUserCommand(kUserStopPump);
        return;
    }
    m_pUi->fillbtn->setChecked(false);
    emit sendUserCommand(kUserDrawBack);
    reportStatistic(Stat::ResinRedraw);
}

void TevkPrintProcessWid::on_cleanbtn_clicked()
{
    QPointer<TevkPrintProcessWid> self(this);
    // The question must stay the left operand: the pointer is then tested after the box has
    // closed, when it tells whether the panel still exists.
    if (!askYesNo(tr("Full Screen Clean"),
                  tr("Are you sure to perform full LCD exposure for resin tank cleaning? Please DO NOT remove the "
                     "resin tank during cleaning. Please remove the solidified film attached to the bottom of the "
                     "resin tank manually after exposure.")) ||
        !self)
        return;
    // A second box, so the panel has to be tested again after it.
    const int seconds = askDuration(tr("Full Screen Clean"), tr("Please set Exposure Time for Full Screen Clean."),
                                    tr("Exposure Time cannot be null or empty."));
    if (!self)
        return;
    if (seconds > 0)
        emit sendUserCommand(kUserCleanExposure, seconds);
    reportStatistic(Stat::FullScreenClean);
}

void TevkPrintProcessWid::on_mixBtn_clicked()
{
    QPointer<TevkPrintProcessWid> self(this);
    if (!askYesNo(tr("Mixing"), tr("Before mixing, make sure that the tray is clean and that there is no solid "
                                   "matter in the resin tank.")) ||
        !self)
        return;
    const int seconds = askDuration(tr("Mixing"), tr("Please set Mix Time."), tr("Mix Time cannot be null or empty."));
    // A cancelled dialog gives 0, and then nothing is sent.
    if (self && seconds > 0)
        emit sendUserCommand(kUserMix, seconds);
}

void TevkPrintProcessWid::on_detectbtn_clicked()
{
    QPointer<TevkPrintProcessWid> self(this);
    if (!askYesNo(tr("Screen Test"), tr("Screen test, please remove the Build Platform and Resin Tank to continue.")) ||
        !self)
        return;
    // Goes out after the confirmation, because the platform and the resin tank have to be off the
    // printer first.
    emit sendUserCommand(kUserScreenTest);
    reportStatistic(Stat::ScreenTest);
}

void TevkPrintProcessWid::onResetbtn_clicked()
{
    QPointer<TevkPrintProcessWid> self(this);
    // The order of the operands matters: the panel's existence is tested after the answer.
    if (askYesNo(tr("Z-Axis Calibration"), tr("Are you sure to starting z axis calibration?")) && self)
        emit sendUserCommand(kUserReleaseZ);
}

// Code 25 repeats while the axis is released, so the flag drops repeats until this step is over.
// Afterwards the next repeat may open it again, for example when the user answered No.
void TevkPrintProcessWid::releaseZ()
{
    if (m_releaseZOpen)
        return;
    m_releaseZOpen = true;
    QPointer<TevkPrintProcessWid> self(this);
    // 5.4, 5.10 and 6.0 go to the installed calibration dialogs; 5.3 and older get the manual
    // question. Without installed dialogs a warning is logged and no command is sent.
    if (firmwareNewerThan(5, 3)) {
        if (TevkPanelMaintenanceDialogs* dialogs = TevkPanelMaintenanceDialogs::installed())
            dialogs->runResetZ(this, m_serialNumber);
        else
            qWarning() << "Reset Z: no calibration dialogs installed";
    } else if (askYesNo(tr("Reset Z-Axis Zero Position"),
                        tr("Please push the build platform down manually to touch the LCD screen, then click 'Yes' "
                           "button to reset z axis zero' position.")) &&
               self) {
        emit sendUserCommand(kUserSetZZero);
        reportStatistic(Stat::ResetZeroPosition);
    }
    if (self)
        m_releaseZOpen = false;
}

void TevkPrintProcessWid::onFineadjustbtn_clicked()
{
    TevkPanelMaintenanceDialogs* dialogs = TevkPanelMaintenanceDialogs::installed();
    if (!dialogs) {
        qWarning() << "Z-axis compensation: no calibration dialogs installed";
        return;
    }
    QPointer<TevkPrintProcessWid> self(this);
    // The dialog runs to its end before the panel is tested. A result other than kFineAdjustSent
    // means no new value went out, so nothing is counted.
    if (dialogs->runFineAdjustZ(this, m_serialNumber) == kFineAdjustSent && self)
        reportStatistic(Stat::FineAdjustZ);
}

void TevkPrintProcessWid::onResinlevelbtn_clicked()
{
    if (TevkPanelMaintenanceDialogs* dialogs = TevkPanelMaintenanceDialogs::installed())
        dialogs->runResinLevel(this, m_serialNumber, m_printerType);
    else
        qWarning() << "Resin level calibration: no calibration dialogs installed";
}

void TevkPrintProcessWid::on_autoPumpBtn_clicked(bool ischecked)
{
    if (ischecked) {
        emit sendUserCommand(kUserAutoPump, 1);
        reportStatistic(Stat::AutoPumpOn);
        return;
    }
    // Switching off takes two commands in this order: stop the pump, then turn the automatic mode
    // off with 0. Switching on needs the mode command alone.
    emit sendUserCommand(kUserStopPump);
    emit sendUserCommand(kUserAutoPump, 0);
    reportStatistic(Stat::AutoPumpOff);
}

// Shows the state without sending a command: setChecked emits no clicked signal. Panels without a
// resin pump ignore the call.
void TevkPrintProcessWid::setAutoPump(bool on)
{
    if (!m_hasResinPump)
        return;
    m_autoPump = on;
    m_pUi->autoPumpBtn->setToolTip(on ? tr("Disable Auto Pump") : tr("Enable Auto Pump"));
    m_pUi->autoPumpBtn->setChecked(on);
}

void TevkPrintProcessWid::showNoResinWarning()
{
    if (!m_reminderStatus)
        return;
    // Cleared before the box opens, so level reports that arrive while it is up, or after it, do
    // not open another until the flag is set again elsewhere.
    m_reminderStatus = false;
    TevkMessageBox::info(QStringLiteral("TevkPrintProcessWid::onReceiveMessage"), boxParent(), QPoint(),
                         tr("No Resin Warning"), tr("Not enough resin in bottle. Please replace the bottle."),
                         tr("OK"));
}

// Takes two codes: 40 with the firmware's major and minor number, and 37 with the bottle and tank
// levels. Others are ignored.
void TevkPrintProcessWid::onReceiveMessage(int receiveType, int data1, int data2)
{
    if (receiveType == 40) {
        setFirmWareVersion(data1, data2);
        return;
    }
    if (receiveType != 37)
        return;
    namespace T = TevkPrinterType;
    if (m_printerType == T::VK5 || m_printerType == T::TORVU_C || m_printerType == T::TORVU_C_BETA ||
        m_printerType == T::TORVU_B)
        return;
    const int bottle = data1;
    const int tank = data2;
    const auto show = [](QLabel* label, const char* path) { label->setPixmap(QPixmap(QString::fromLatin1(path))); };
    QLabel* tankLabel = m_pUi->resin_pool_value;
    QLabel* bottleLabel = m_pUi->resin_bottle_value;
    // These types send codes, the remaining ones amounts. A tank code other than 176 to 178 leaves
    // the tank picture as it was.
    if (m_printerType == T::TORVU_2 || m_printerType == T::TORVU_2_PRO || m_printerType == T::TORVU_2_PRO_PLUS) {
        // Levels as codes.
        if (tank == 178)
            show(tankLabel, ":/image/tank_g.png");
        else if (tank == 177)
            show(tankLabel, ":/image/tank_y.png");
        else if (tank == 176)
            show(tankLabel, ":/image/tank_r.png");
        // Zero shows the red bottle without the warning, which needs one of the two lowest bits.
        if (bottle == 0) {
            show(bottleLabel, ":/image/bottle_r.png");
            return;
        }
        // The highest pair of bits that has one set decides: 0x13 is green through 0x10, 0x0f
        // yellow through 0x0c, 0x02 red with the warning. With none of the six bits set, as in
        // 0x40, the picture stays.
        const int bits = bottle & 0xff;
        if (bits & 0x30) {
            show(bottleLabel, ":/image/bottle_g.png");
        } else if (bits & 0x0c) {
            show(bottleLabel, ":/image/bottle_y.png");
        } else if (bits & 0x03) {
            show(bottleLabel, ":/image/bottle_r.png");
            showNoResinWarning();
        }
        return;
    }
    // Amounts.
    if (tank > 9999)
        show(tankLabel, ":/image/tank_g.png");
    else if (tank >= 5000)
        show(tankLabel, ":/image/tank_y.png");
    else
        show(tankLabel, ":/image/tank_r.png");
    // Up to 159 is red with the warning, 160 to 479 yellow, 480 and more green. The picture
    // changes before the box opens, so the panel already shows the level behind it.
    if (bottle <= 159) {
        show(bottleLabel, ":/image/bottle_r.png");
        showNoResinWarning();
    } else if (bottle <= 479) {
        show(bottleLabel, ":/image/bottle_y.png");
    } else {
        show(bottleLabel, ":/image/bottle_g.png");
    }
}
