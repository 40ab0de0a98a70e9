// The printer panel's settings button, the remote-monitoring replies it passes on and the start of
// a firmware update; the window and the updater come from the installed settings factory.
#include "TevkMessageBox.h"
#include "TevkPanelSettingsFactory.h"
#include "TevkPanelSettingsWindow.h"
#include "TevkPanelUpdateObject.h"
#include "TevkPopupCloser.h"
#include "TevkPrintProcessWid.h"
#include "ui_TevkPrintProcessWid.h"

#include <QDebug>
#include <QPointer>

namespace {
constexpr int kUserRemoteMonitorSwitch = 10;
} // namespace

// The button's checked state stands for the window: checking it opens the window, unchecking it
// drops it.
void TevkPrintProcessWid::on_m_pBtnPrinterSetting_clicked(bool checked)
{
    if (!checked) {
        dropSettingDialog();
        return;
    }
    const QString version = m_pUi->printerVersion_lbl->text();
    if (version.isEmpty())
        return;
    if (lowerLevelThan3_12_14(version)) {
        // The panel may be deleted while the box is up, so self is tested before m_pUi is touched.
        QPointer<TevkPrintProcessWid> self(this);
        TevkMessageBox::warning(window(), QPoint(0, 0), tr("Warning"),
                                tr("Your Printer's firmware version is lower than 3.14, please update firmware to "
                                   "the latest version in Printer Web Interface."),
                                tr("OK"), this);
        // setChecked() does not emit clicked, so putting the button back does not run this slot
        // again.
        if (self)
            m_pUi->m_pBtnPrinterSetting->setChecked(false);
        return;
    }
    // A window that still exists is used again; the factory is asked only after the last one was
    // dropped.
    if (!m_pSettingDialog) {
        TevkPanelSettingsFactory* factory = TevkPanelSettingsFactory::installed();
        if (!factory) {
            qWarning() << "No printer settings installed: the settings window cannot open";
            m_pUi->m_pBtnPrinterSetting->setChecked(false);
            return;
        }
        m_pSettingDialog = factory->createSettingsWindow(this);
        // The window's interface is not itself a widget type, so the widget behind it is reached
        // by a cross cast, which gives null for a null window or one that is no widget.
        if (auto* popup = dynamic_cast<QWidget*>(m_pSettingDialog))
            TevkPopupCloser::install(popup, m_pUi->m_pBtnPrinterSetting, [this] { dropSettingDialog(); });
    }
    auto* w = dynamic_cast<QWidget*>(m_pSettingDialog);
    if (!w)
        return;
    onMoving();
    // Handed over at each opening, also to a window used again, because the setters store the
    // times in the panel alone.
    m_pSettingDialog->setLEDTime(m_ledTime);
    m_pSettingDialog->setLCDTime(m_lcdTime);
    m_pSettingDialog->setAirPumpTime(m_airPumpTime);
    m_pSettingDialog->setWaterPumpTime(m_waterPumpTime);
    m_pSettingDialog->setResinPumpTime(m_resinPumpTime);
    w->raise();
    w->show();
}

// The state is kept even when there is no window to show it. Casting a null m_pSettingDialog gives
// null, so the one test of w covers both a missing window and one that is no widget.
void TevkPrintProcessWid::setRMRLT(int state)
{
    m_remoteMonitor = state;
    auto* w = dynamic_cast<QWidget*>(m_pSettingDialog);
    if (w && w->isVisible())
        m_pSettingDialog->setReturnMonitored(state);
}

// Zero is a failed registration and ends with the error. Otherwise the switch command goes out
// with 1, but only after the success box has returned and if the panel still exists by then.
void TevkPrintProcessWid::setTopicRLT(int ok)
{
    QWidget* parent = boxParent();
    const QPoint at; // centred over the window
    if (ok == 0) {
        TevkMessageBox::error(parent, at, tr("Remote Monitoring"),
                              tr("Failed to register the printer in IoT. Please check network connection or restart "
                                 "your printer and try again."),
                              tr("OK"), this);
        return;
    }
    QPointer<TevkPrintProcessWid> self(this);
    TevkMessageBox::submit(parent, at, tr("Remote Monitoring"), tr("Registration successful."), tr("OK"), this);
    if (self)
        emit sendUserCommand(kUserRemoteMonitorSwitch, 1);
}

// Only a failure is shown; a nonzero result passes silently.
void TevkPrintProcessWid::setRMOpenOrOffRLT(int ok)
{
    if (ok != 0)
        return;
    QWidget* parent = boxParent();
    TevkMessageBox::error(parent, QPoint(), tr("Error"),
                          tr("Failed to  turn on/off remote monitoring.Please reset printer and try again later."),
                          tr("OK"), this);
}

void TevkPrintProcessWid::startFirmwareUpdate()
{
    // Dropped before the factory is looked up, so the panel holds one update object at most, and
    // none when no factory is installed.
    if (m_pUpdateObject)
        dropUpdateObject();
    TevkPanelSettingsFactory* factory = TevkPanelSettingsFactory::installed();
    if (!factory) {
        qWarning() << "No printer settings installed: the firmware cannot be downloaded";
        return;
    }
    qDebug().noquote() << "firmware address:" << m_updateUrl;
    m_pUpdateObject = factory->createUpdateObject(m_updateUrl, this);
}
