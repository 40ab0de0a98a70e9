// The settings dialog's Wi-Fi row: status, scan, the network list and the join.
#include "SetPassWordDlg.h"
#include "SettingDialog.h"
#include "SettingDialogForm.h"
#include "TevkMessageBox.h"
#include "TevkNetworkRecords.h"
#include "TevkPrintProcessWid.h"
#include "TevkRecordText.h"
#include "WIFIModel.h"
#include "WIFIModelManager.h"
#include "WifiItem.h"
#include "WifiItemWidget.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <cstring>

namespace {
// Length of one network record; a scan reply holds several of them back to back.
constexpr int kRecord = int(sizeof(wifi_data));
// Ticks one to four ask for the status and the fifth gives the verdict, as the count starts at 0.
constexpr int kCheckVerdictTick = 4;
} // namespace

bool SettingDialog::wifiCheckRunning() const
{
    return m_pWifiCheckTimer && m_pWifiCheckTimer->isActive();
}

// Takes ownership of wifi and deletes the model held before. Passing the current model again must
// do nothing, or it would be deleted and then kept. Null just drops the current one.
void SettingDialog::setCurrentWifi(WIFIModel* wifi)
{
    if (wifi == m_pCurrentWifi)
        return;
    delete m_pCurrentWifi;
    m_pCurrentWifi = wifi;
}

// Only asks for a scan; the list is built when the reply reaches onHandleWifiCommand. The old list
// is deleted here so that initWifiWidget makes a new one then, instead of finding it visible and
// closing it.
void SettingDialog::onShowwifiitem()
{
    if (m_pPrintProcessWid->getConnecttype() == 0) {
        TevkMessageBox::warning(boxParent(), QPoint(0, 0), tr("Warning"),
                                tr("The operation is not allowed in the current connection state.Please connect "
                                   "your printer with a USB cable and try again."),
                                tr("OK"), this);
        return;
    }
    delete m_pWifiItemWidget;
    m_pWifiItemWidget = nullptr;
    emit m_pPrintProcessWid->sendWIFICommand(WIFI_SCAN, QByteArray());
}

void SettingDialog::initWifiWidget()
{
    qDebug() << "onShowwifiitem";
    if (!m_pWifiItemWidget) {
        m_pWifiItemWidget = new WifiItemWidget(this);
        connect(m_pWifiItemWidget, &WifiItemWidget::sig_setPwd, this, &SettingDialog::onSetPwd);
    } else if (m_pWifiItemWidget->isVisible()) {
        m_pWifiItemWidget->close();
        return;
    }
    // Places the list to the left of the Wi-Fi caption, its last pixel column 6 left of the
    // caption's edge. With the caption at x 500 and a list 200 wide, x is 500 - 6 - 199 = 295 and
    // the list ends at 494.
    const QPoint g = m_form->m_pLabelSetWifi->mapToGlobal(QPoint(0, 0));
    const int w = m_pWifiItemWidget->width();
    const int h = m_pWifiItemWidget->height();
    m_pWifiItemWidget->setGeometry(g.x() - 6 - (w - 1), g.y() + 5, w, h);
    m_pWifiItemWidget->show();
    m_pWifiItemWidget->raise();
}

// Reads the shared manager's models, so it must run after the scan handler has filled them and
// called onFinishScanWIFI.
void SettingDialog::setWifiWidgetItems()
{
    if (!m_pWifiItemWidget)
        return;
    for (WIFIModel* model : WIFIModelManager::getInstance()->getV_wifiModel())
        m_pWifiItemWidget->addWifiItem(new WifiItem(model, nullptr));
}

void SettingDialog::setWifiConnected(bool connected)
{
    SettingDialogForm* f = m_form.get();
    if (m_pPrintProcessWid->getPrinterStatus() == TevkPrintProcessWid::kStateFinished) {
        f->m_pLabelSetWifi->setEnabled(true);
        f->m_pLabelSetwifiImg->setEnabled(true);
    }
    b_connectedWifi = connected;
    // The name shown comes from m_pCurrentWifi, so without a model the row falls back to the
    // disconnected look.
    if (connected && m_pCurrentWifi) {
        const QString ssid = m_pCurrentWifi->ssid();
        f->m_pLabelSetWifi->setText(ssid);
        f->m_pLabelSetWifi->setToolTip(ssid);
        f->m_pLabelSetwifiImg->setToolTip(ssid);
        f->m_pLabelSetwifiImg->setPixmap(QPixmap(QStringLiteral(":/image/images/wifi__1.png")));
    } else {
        const QString text = QObject::tr("Wi-Fi Disconnected");
        f->m_pLabelSetWifi->setText(text);
        f->m_pLabelSetWifi->setToolTip(text);
        f->m_pLabelSetwifiImg->setToolTip(text);
        f->m_pLabelSetwifiImg->setPixmap(QPixmap(QStringLiteral(":/image/images/nowifi.png")));
    }
}

void SettingDialog::onSetPwd(WIFIModel* wifi, QString)
{
    if (m_pWifiItemWidget && m_pWifiItemWidget->isVisible())
        m_pWifiItemWidget->close();
    if (!wifi)
        return;
    // The scan's models may be replaced while the join dialog is open (a new scan reply): what
    // the record needs is copied now.
    const QString ssid = wifi->ssid();
    const QString bssid = wifi->bssid();
    // The join dialog is told whether to allow a manual address, which depends on the printer's
    // version.
    const bool allowManualIP = !m_pPrintProcessWid->lowerLevelThan3_16(m_pPrintProcessWid->getPrinterVersion());
    QPointer<SettingDialog> self(this);
    SetPassWordDlg dialog(ssid, this, boxParent(), allowManualIP);
    const int result = dialog.runModal();
    // self comes first: if the settings dialog was destroyed during the modal run, no member may
    // be touched.
    if (!self || result != SetPassWordDlg::Join)
        return;

    // Filled here and sent as a value: each receiver of the request gets its own copy.
    wifi_data record{};
    // The address fields are copied in either address mode; isAutoIP only selects the statistic
    // below.
    TevkRecordText::write(record.bssid, sizeof(record.bssid), bssid);
    TevkRecordText::write(record.ssid, sizeof(record.ssid), ssid);
    TevkRecordText::write(record.password, sizeof(record.password), dialog.getPWD());
    TevkRecordText::write(record.ipAddr, sizeof(record.ipAddr), dialog.getIPAdress());
    TevkRecordText::write(record.net_wask, sizeof(record.net_wask), dialog.getMask());
    TevkRecordText::write(record.netGate, sizeof(record.netGate), dialog.getGate());
    TevkRecordText::write(record.dns0, sizeof(record.dns0), dialog.getDNS());
    TevkRecordText::write(record.dns1, sizeof(record.dns1), dialog.getDNS1());

    const QString connecting = tr("Connecting...");
    // The row is put into its waiting state before the request is emitted, because
    // onWifiCommandNotSent ignores a row that is not waiting.
    m_form->m_pLabelSetWifi->setText(connecting);
    m_form->m_pLabelSetWifi->setToolTip(connecting);
    setLabelMovie(m_form->m_pLabelSetwifiImg, nullptr, QString());
    // The length is passed because the record can hold zero bytes between its fields. The bytes
    // are copied, so record may go out of scope.
    emit m_pPrintProcessWid->sendWIFICommand(WIFI_CONNECT, QByteArray(reinterpret_cast<const char*>(&record), kRecord));
    reportStatistic(dialog.isAutoIP() ? TevkStore::HttpOper::WifiAutoAddress : TevkStore::HttpOper::WifiFixedAddress);
}

// What data means depends on the command: an array of records for a scan, a plain yes or no for a
// join, and a single record for a status.
void SettingDialog::onHandleWifiCommand(WIFI_COMMAND commtype, void* data, int dataSize)
{
    switch (commtype) {
    case WIFI_SCAN: {
        // The scan results live in a manager shared through getInstance, so a hidden dialog leaves
        // them alone.
        if (!isVisible())
            return;
        WIFIModelManager* manager = WIFIModelManager::getInstance();
        manager->cleanWIFIInfo();
        const auto* bytes = static_cast<const char*>(data);
        // Whole records only: with a record of 100 bytes, a reply of 250 gives 2 and the last 50
        // are ignored. Null data or a size of zero or less gives 0, which ends in the "no
        // networks" message unless the manager holds models.
        const int count = bytes && dataSize > 0 ? dataSize / kRecord : 0;
        for (int i = 0; i < count; ++i) {
            wifi_data record;
            // Copied out rather than read through a cast pointer, because a byte buffer need not
            // be aligned for wifi_data.
            std::memcpy(&record, bytes + i * kRecord, sizeof(record));
            auto* model = new WIFIModel;
            WIFIModel::wifiStructTowifiModel(&record, model);
            manager->addWIFIModel(model);
        }
        manager->onFinishScanWIFI();
        // Asks the manager rather than count, since its list is what setWifiWidgetItems will show.
        if (manager->getV_wifiModel().isEmpty()) {
            TevkMessageBox::warning(boxParent(), QPoint(0, 0), tr("Warning"),
                                    tr("No Wi-Fi networks found. Please try again later."), tr("OK"));
            return;
        }
        initWifiWidget();
        setWifiWidgetItems();
        return;
    }
    case WIFI_CONNECT: {
        // The printer's answer travels in place of the pointer.
        const bool accepted = reinterpret_cast<quintptr>(data) != 0;
        // Acceptance is not yet a connection, so polling starts. A second join restarts the
        // interval and the count on the same timer.
        if (accepted) {
            m_wifiCheckCount = 0;
            if (!m_pWifiCheckTimer) {
                m_pWifiCheckTimer = new QTimer;
                connect(m_pWifiCheckTimer, &QTimer::timeout, this, &SettingDialog::onCheckWIFIState);
            }
            m_pWifiCheckTimer->start(timing().checkTickMs);
        } else {
            b_connectedWifi = false;
            const QString text = QObject::tr("Wi-Fi Disconnected");
            m_form->m_pLabelSetWifi->setText(text);
            m_form->m_pLabelSetWifi->setToolTip(text);
            m_form->m_pLabelSetwifiImg->setPixmap(QPixmap(QStringLiteral(":/image/images/nowifi.png")));
        }
        return;
    }
    case WIFI_STATUS: {
        // Unlike the Ethernet handler, which ignores a status without data, this one takes it as
        // disconnected.
        if (!data) {
            setWifiConnected(false);
            return;
        }
        wifi_data record;
        std::memset(&record, 0, sizeof(record));
        // The size is clamped to 0..kRecord, so a short reply leaves zeros in the remaining fields
        // and a long one cannot overrun the record.
        std::memcpy(&record, data, size_t(qBound(0, dataSize, kRecord)));
        // The model is created once and then overwritten by each status, so it holds the latest
        // report for the verdict in onCheckWIFIState.
        if (!m_pCurrentWifi)
            m_pCurrentWifi = new WIFIModel;
        WIFIModel::wifiStructTowifiModel(&record, m_pCurrentWifi);
        qDebug().noquote() << "printer Wi-Fi address:" << m_pCurrentWifi->ipAddr();
        // A connection is shown at once, but the check is not stopped: its remaining ticks go on
        // asking until the verdict.
        if (m_pCurrentWifi->isConnected()) {
            setWifiConnected(true);
        } else if (wifiCheckRunning()) {
            // During a check, "not connected" only means not yet, so the row goes on waiting.
            const QString connecting = tr("Connecting...");
            m_form->m_pLabelSetWifi->setText(connecting);
            m_form->m_pLabelSetWifi->setToolTip(connecting);
            setLabelMovie(m_form->m_pLabelSetwifiImg, nullptr, QString());
        } else {
            setWifiConnected(false);
        }
        return;
    }
    default:
        return;
    }
}

void SettingDialog::onWifiCommandNotSent(WIFI_COMMAND commtype)
{
    // Only a join waits for the printer; the dialog that waits is the one that asked.
    if (commtype != WIFI_CONNECT || !isWaiting(m_form->m_pLabelSetwifiImg))
        return;
    // The timer is stopped but kept, and the next accepted join starts it again.
    if (m_pWifiCheckTimer)
        m_pWifiCheckTimer->stop();
    m_wifiCheckCount = 0;
    // The printer never heard of the join: it is on the network it was on before.
    m_form->m_pLabelSetwifiImg->clear();
    setWifiConnected(m_pCurrentWifi && m_pCurrentWifi->isConnected());
    TevkMessageBox::warning(boxParent(), QPoint(0, 0), tr("Warning"),
                            tr("Connecting failed: the Wi-Fi settings could not be sent to the printer. Please "
                               "check the connection to the printer and try again."),
                            tr("OK"), this);
}

// Each query's answer updates m_pCurrentWifi through the WIFI_STATUS branch, and the verdict tick
// reads the last one instead of asking again.
void SettingDialog::onCheckWIFIState()
{
    if (m_wifiCheckCount != kCheckVerdictTick) {
        emit m_pPrintProcessWid->sendWIFICommand(WIFI_STATUS, QByteArray());
        ++m_wifiCheckCount;
        return;
    }
    m_wifiCheckCount = 0;
    m_pWifiCheckTimer->stop();
    setWifiConnected(m_pCurrentWifi && m_pCurrentWifi->isConnected());
}
