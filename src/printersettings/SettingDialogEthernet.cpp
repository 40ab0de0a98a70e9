// The settings dialog's Ethernet row: the fixed-address set-up and its check.
#include "EthnetModel.h"
#include "FixedIPWidget.h"
#include "SettingDialog.h"
#include "SettingDialogForm.h"
#include "TevkMessageBox.h"
#include "TevkNetworkRecords.h"
#include "TevkPrintProcessWid.h"
#include "WifiItemWidget.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <cstring>

namespace {
// Length of the one record a request carries, and the cap on what is copied out of a status reply.
constexpr int kRecord = int(sizeof(eth_data));
// The count starts at 0 and rises after each query, so ticks one to four ask for the status and
// the fifth gives the verdict.
constexpr int kCheckVerdictTick = 4;
} // namespace

bool SettingDialog::ethnetCheckRunning() const
{
    return m_pEthnetCheckTimer && m_pEthnetCheckTimer->isActive();
}

void SettingDialog::stopEthnetCheck()
{
    // Deleting a null pointer does nothing, so this may be called with no check running. The
    // pointer must go back to null, since ethnetCheckRunning and onHandleEthnetCommand test it
    // before use.
    delete m_pEthnetCheckTimer;
    m_pEthnetCheckTimer = nullptr;
    m_ethnetCheckCount = 0;
}

// Returns true only once the request has been emitted. The outcome comes later, through
// onHandleEthnetCommand or onEthnetCommandNotSent.
bool SettingDialog::onSetFixedIP()
{
    if (m_pWifiItemWidget && m_pWifiItemWidget->isVisible())
        m_pWifiItemWidget->close();
    if (m_pPrintProcessWid->getConnecttype() == 0) {
        TevkMessageBox::warning(boxParent(), QPoint(0, 0), tr("Warning"),
                                tr("The operation is not allowed in the current connection state.Please connect "
                                   "your printer with a USB cable and try again."),
                                tr("OK"), this);
        return false;
    }
    // The settings dialog may be destroyed while the modal one is open, so self is tested before
    // any member is touched again.
    QPointer<SettingDialog> self(this);
    FixedIPWidget dialog(m_pPrintProcessWid, tr("Configure Ethernet Connections"), this, boxParent());
    const int result = dialog.runModal();
    if (!self || result != FixedIPWidget::Accepted)
        return false;

    EthnetModel model;
    model.setIpAddress(dialog.getIpAdress());
    model.setNetMask(dialog.getMask());
    model.setNetGate(dialog.getGate());
    model.setDnsServer0(dialog.getDNS0());
    model.setDnsServer1(dialog.getDNS1());
    // Filled here and sent as a value: each receiver of the request gets its own copy.
    eth_data record{};
    EthnetModel::EthnetModelToEthnetStruct(&model, &record);
    // Waiting before the request goes: a refusal may come back at once.
    setLabelMovie(m_form->m_pLabelFixedIPImage, m_form->m_pLabelFixedIP, tr("Connecting..."));
    // The length is given because the record can contain zero bytes, and a plain C string
    // conversion would stop at the first. QByteArray copies the bytes, so the local record may go
    // out of scope.
    emit m_pPrintProcessWid->sendEthnetCommand(ETHNET_SET, QByteArray(reinterpret_cast<const char*>(&record), kRecord));
    reportStatistic(dialog.isAutoIP() ? TevkStore::HttpOper::EthernetAutoAddress
                                      : TevkStore::HttpOper::EthernetFixedAddress);
    return true;
}

void SettingDialog::onHandleEthnetCommand(ETHNET_COMMAND commtype, void* data, int dataSize)
{
    // The answer to a set-up is not read for data, it only starts the polling. Starting a running
    // timer restarts its interval, and the zeroed count gives a new set-up its full four queries.
    if (commtype == ETHNET_SET) {
        m_ethnetCheckCount = 0;
        if (!m_pEthnetCheckTimer) {
            m_pEthnetCheckTimer = new QTimer;
            connect(m_pEthnetCheckTimer, &QTimer::timeout, this, &SettingDialog::onCheckEthnetState);
        }
        m_pEthnetCheckTimer->start(timing().checkTickMs);
        return;
    }
    if (commtype != ETHNET_STATUS || !data)
        return;
    eth_data record;
    std::memset(&record, 0, sizeof(record));
    // A short reply leaves the rest of the record zero, a long one is cut at kRecord, and a
    // negative size copies nothing.
    std::memcpy(&record, data, size_t(qBound(0, dataSize, kRecord)));
    EthnetModel model;
    EthnetModel::EthnetStructToEthnetModel(&record, &model);
    if (model.getIsConn()) {
        stopEthnetCheck();
        setEthnetConnected(true, model.getIpAddress());
    } else if (!isWaiting(m_form->m_pLabelFixedIPImage)) {
        // A row that still waits ignores "not connected", because the printer may yet join;
        // onCheckEthnetState decides when the queries run out.
        setEthnetConnected(false, QString());
    }
}

void SettingDialog::onEthnetCommandNotSent(ETHNET_COMMAND commtype)
{
    // Only the set-up waits for the printer; the dialog that waits is the one that asked.
    if (commtype != ETHNET_SET || !isWaiting(m_form->m_pLabelFixedIPImage))
        return;
    stopEthnetCheck();
    m_form->m_pLabelFixedIPImage->clear();
    setEthnetConnected(false, QString());
    TevkMessageBox::warning(boxParent(), QPoint(0, 0), tr("Warning"),
                            tr("Connecting failed: the Ethernet settings could not be sent to the printer. Please "
                               "check the connection to the printer and try again."),
                            tr("OK"), this);
}

void SettingDialog::onCheckEthnetState()
{
    // Replies to these queries arrive in onHandleEthnetCommand, which ends the check early once
    // the printer reports a connection.
    if (m_ethnetCheckCount != kCheckVerdictTick) {
        emit m_pPrintProcessWid->sendEthnetCommand(ETHNET_STATUS, QByteArray());
        ++m_ethnetCheckCount;
        return;
    }
    // Every verdict ends the check: a row that no longer waits has had its answer already.
    const bool waiting = isWaiting(m_form->m_pLabelFixedIPImage);
    stopEthnetCheck();
    if (waiting)
        setEthnetConnected(false, QString());
}

void SettingDialog::setEthnetConnected(bool connected, const QString& ip)
{
    QLabel* text = m_form->m_pLabelFixedIP;
    QLabel* image = m_form->m_pLabelFixedIPImage;
    // The row is only ever enabled here, and only in the finished state; in other states its
    // enabled flag stays as it was.
    if (m_pPrintProcessWid->getPrinterStatus() == TevkPrintProcessWid::kStateFinished) {
        text->setEnabled(true);
        image->setEnabled(true);
    }
    if (connected) {
        text->setText(tr("Ethernet Connected"));
        text->setToolTip(ip);
        image->setPixmap(QPixmap(QStringLiteral(":/image/images/enthnet.png")));
    } else {
        const QString t = tr("Ethernet Disconnected");
        text->setText(t);
        text->setToolTip(t);
        image->setToolTip(t);
        image->setPixmap(QPixmap(QStringLiteral(":/image/images/enthnet_not_conn.png")));
    }
}
