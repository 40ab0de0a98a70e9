// The printer panel's firmware version, its tests and the firmware update replies.
#include "TevkFirmwareVersion.h"
#include "TevkLogManager.h"
#include "TevkMessageBox.h"
#include "TevkPanelHost.h"
#include "TevkPanelReplyText.h"
#include "TevkPanelUpdateObject.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterType.h"
#include "TevkSharedConstants.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreJsonParse.h"
#include "ui_TevkPrintProcessWid.h"

#include <QDebug>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {
// Sent when the user accepts the prompt of code 33; the update mark's path calls
// startFirmwareUpdate instead.
constexpr int kUserPrinterUpgrade = 14;
constexpr int kStatisticFirmwareUpdate = 3004;
} // namespace

// The two waits are read when a transfer ends, so a change here counts from the next upgrade and
// leaves a timer that already runs alone.
void TevkPrintProcessWid::setUpgradeWaitMs(int longMs, int shortMs)
{
    m_upgradeWaitLongMs = longMs;
    m_upgradeWaitShortMs = shortMs;
}

// The version is kept twice: as an integer pair for firmwareNewerThan, and as the label's text,
// which updateFirmware and onUpdatePrinterVersion read back and parse as a decimal number. The
// label must therefore stay plain "major.minor", without a prefix or unit.
void TevkPrintProcessWid::setFirmWareVersion(int major, int minor)
{
    m_firmwareMajor = major;
    m_firmwareMinor = minor;
    m_pUi->printerVersion_lbl->setText(QStringLiteral("%1.%2").arg(major).arg(minor));
    // The leading decimal digit of the minor number: 5.4 and 5.40 to 5.49 log prints, 5.10 does not.
    int leading = std::abs(minor);
    // Each pass drops the last digit: 45 becomes 4, and 123 becomes 12, then 1. A single digit, 0
    // included, stays as it is.
    while (leading >= 10)
        leading /= 10;
    bool printLog = false;
    if (major >= 6) {
        printLog = true;
    } else {
        // Below major 6 the mix button is hidden; the branch above leaves its visibility as it
        // was.
        m_pUi->mixBtn->hide();
        printLog = major == 5 && leading >= 4;
    }
    m_pUi->printLog->setVisible(printLog);
    // The log manager gets the same answer as the button, so the two agree on whether this printer
    // has a print log.
    m_pLogManager->setSupportPrinLogFunctionFlag(printLog);
}

// The printers number their firmware as decimals: the minor number is the digits after the
// point, so 3.5 is newer than 3.17 (the status report's extended block follows the same rule).
// These two tests therefore read the label as one number, unlike the alias check's integer pair.
bool TevkPrintProcessWid::lowerLevelThan3_12_14(QString printerVersion)
{
    // Single precision on purpose: the text 3.14 widens to a little above 3.14, so it passes;
    // 3.13 lacks what 3.12 and 3.14 on have.
    const double v = double(printerVersion.toFloat());
    // The tolerance is needed for 3.12, because its single-precision value differs from the double
    // by about a ten-millionth. So 3.12, 3.14 and 3.5 give false, while 3.13 and 3.11 give true.
    // Text that is not a number reads as 0 and counts as lower.
    return !(v >= 3.14 || std::fabs(v - 3.12) < 0.000001);
}

bool TevkPrintProcessWid::lowerLevelThan3_16(QString printerVersion)
{
    // The text 3.16 widens to slightly above the double 3.16, so that version itself is not lower.
    // 3.15 is lower; 3.2 is not, since it reads as 3.20.
    return double(printerVersion.toFloat()) < 3.16;
}

// Both callers take 1 as Upgrade and 2 as the release notes, and do nothing on another answer. The
// version named is the one httpRequireResult last stored.
int TevkPrintProcessWid::askFirmwareUpgrade(QWidget* parent, QPoint at)
{
    return TevkMessageBox::choise(parent, at, tr("Upgrade Firmware"),
                                  tr("A new firmware v") + m_updateVersion +
                                      tr(" is available. We strongly recommend that you upgrade the device."),
                                  tr("Upgrade"), tr("View Release Notes"), this, QString());
}

// Acts on code 33 in the finished state alone; in another state the notice is dropped, not kept
// for later, and the printer's next repeat gets a new chance.
void TevkPrintProcessWid::updateFirmware()
{
    // Code 33 may come again while its box is open: one box at a time.
    if (m_printStatus != kStateFinished || m_firmwareNoticeOpen)
        return;
    m_firmwareNoticeOpen = true;
    // The panel may be destroyed while a box is open, so members are touched after the box only if
    // this pointer is still set.
    QPointer<TevkPrintProcessWid> self(this);
    QWidget* parent = boxParent();
    // Null: centred over the window, as every box of the panel.
    const QPoint at;
    if (lowerLevelThan3_12_14(m_pUi->printerVersion_lbl->text())) {
        TevkMessageBox::info(parent, at, tr("Upgrade Firmware"),
                             tr("Your Printer's firmware version is lower than 3.14, please update firmware to the "
                                "latest version in Printer Web Interface."),
                             tr("OK"), this);
    } else {
        const int answer = askFirmwareUpgrade(parent, at);
        if (answer == 2)
            QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_FIRMWARE_RELEASE_NOTES));
        else if (answer == 1 && self)
            emit sendUserCommand(kUserPrinterUpgrade);
    }
    // The flag lives in the panel, so it is cleared only if the panel outlived the box. Until then
    // repeats of code 33 return at the top.
    if (self)
        m_firmwareNoticeOpen = false;
}

void TevkPrintProcessWid::showReady()
{
    TevkPanelHost::showProgress(tr("Ready"), 100);
}

// Stops the transfer before the object is deleted, and nulls the pointer so that a second call
// does nothing.
void TevkPrintProcessWid::releaseUpdateObject()
{
    if (!m_pUpdateObject)
        return;
    m_pUpdateObject->stopTransfer();
    delete m_pUpdateObject;
    m_pUpdateObject = nullptr;
}

// Acts on the reply first, then passes it on unchanged through sig_recevicedCommand; a kind
// without a case here is just passed on. The payload is read but not freed.
void TevkPrintProcessWid::onReceiveMessage(UPDATE_COMMAND kind, void* data, int length)
{
    const auto* bytes = static_cast<const char*>(data);
    // An empty payload reads as a failure: nothing says the printer accepted anything.
    const bool good = bytes && length > 0 && bytes[0] != 0;
    QPointer<TevkPrintProcessWid> self(this);
    switch (kind) {
    case UPDATE_QUERY_IDENTITY: {
        // Built with an explicit length, so the payload needs no terminating zero; an empty one is
        // parsed as empty text.
        const QByteArray text = bytes && length > 0 ? QByteArray(bytes, length) : QByteArray();
        const TevkPanelReplyText::UpdateIdentity identity = TevkPanelReplyText::updateIdentity(text);
        qDebug().noquote() << identity.parseError << QString::fromLocal8Bit(text);
        m_UpdateParam.sn = identity.sn;
        m_UpdateParam.printer_code = identity.printerCode;
        m_UpdateParam.version = identity.version;
        // The service's answer comes back later in httpRequireResult, which decides whether the
        // update mark is shown.
        TevkStore::HttpOper::getInstance()->requireUpdateVersion(m_UpdateParam.sn, m_UpdateParam.printer_code,
                                                                 m_UpdateParam.version, m_printerSeries,
                                                                 QString::number(m_hardwareVersion));
        break;
    }
    case UPDATE_TRANSFER_END:
        qDebug() << "TEVK_UPDATE_ZIP_CRC";
        if (good) {
            // Cleared before the apply request leaves, so a failure reply to this attempt sets it
            // afterwards and the timer below still sees it.
            m_upgradeFailed = false;
            emit sendUpdateCommand(UPDATE_APPLY_FIRMWARE, QByteArray());
            setEnabled(false);
            const bool slow =
                m_printerType == TevkPrinterType::TORVU_2 || m_printerType == TevkPrinterType::TORVU_C_BETA ||
                m_printerType == TevkPrinterType::TORVU_2_PRO || m_printerType == TevkPrinterType::TORVU_2_PRO_PLUS;
            // The elapsed wait, not a reply, enables the panel again: 25 seconds for the four
            // types above and 5 for the others by default. With the panel as context, the timer's
            // function does not run once the panel is gone.
            QTimer::singleShot(slow ? m_upgradeWaitLongMs : m_upgradeWaitShortMs, this, [this] {
                setEnabled(true);
                showReady();
                // A failed start was told already; claiming success after it would mislead.
                if (!m_upgradeFailed)
                    TevkMessageBox::info(window(), QPoint(0, 0), tr("Info"),
                                         tr("Upgrade complete. Please restart your printer."), tr("OK"), this);
            });
        } else {
            setEnabled(true);
            showReady();
            TevkMessageBox::error(window(), QPoint(0, 0), tr("Firmware Upgrade Error"),
                                  tr("Firmware file read error. Please try again later."), tr("OK"), this);
        }
        // Whether the transfer ended well or badly, its object is finished with. The error box may
        // have outlived the panel, hence the test.
        if (self)
            releaseUpdateObject();
        break;
    case UPDATE_APPLY_FIRMWARE:
        if (!good) {
            qDebug() << "TEVK_UPDATE_CMD error";
            // Set before the box opens, since the upgrade timer may fire while the box is still
            // up. A good reply needs no action here, as the timer announces success.
            m_upgradeFailed = true;
            TevkMessageBox::error(window(), QPoint(0, 0), tr("Firmware Upgrade Error"),
                                  tr("Firmware upgrade unsuccessfully. It may result from incorrect image or error "
                                     "transmission. Please check the firmware version and try again."),
                                  tr("OK"), this);
        }
        break;
    default:
        break;
    }
    if (self)
        emit sig_recevicedCommand(kind, data, length);
}

// A hidden panel ignores the answer, so its mark and stored offer stay as they were.
void TevkPrintProcessWid::httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data)
{
    if (!isVisible() || type != TevkStore::HttpOper::UpdateVersion)
        return;
    qDebug() << "eRequireUpdateVersion" << data;
    QString address;
    QString version;
    bool available = TevkStore::JsonParse::getInstance()->parseUpdateVersion(data, address, version);
    // The firmware goes onto the printer: only from an address whose server is authenticated.
    if (available && QUrl(address).scheme() != QLatin1String("https")) {
        qWarning().noquote() << "Firmware update offered from a non-https address, not used:" << address;
        available = false;
    }
    if (available) {
        m_updateUrl = address;
        m_updateVersion = version;
    }
    setPrinterUpdateState(available);
}

void TevkPrintProcessWid::setPrinterUpdateState(bool available)
{
    QLabel* mark = m_pUi->m_pLabelUpdateFlag;
    mark->setVisible(available);
    if (available) {
        mark->setPixmap(QPixmap(":/image/exclamation_mark.png")
                            .scaled(mark->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        mark->setToolTip(tr("Double click to update."));
    } else {
        mark->setToolTip(tr("Up To Date"));
    }
}

// An empty label must be caught first: it would parse as 0 and bring up the advice for firmware
// below 3.14.
void TevkPrintProcessWid::onUpdatePrinterVersion()
{
    qDebug() << "on_m_pBtnUpdate_clicked";
    const QString version = m_pUi->printerVersion_lbl->text();
    if (version.isEmpty())
        return;
    if (lowerLevelThan3_12_14(version)) {
        TevkMessageBox::info(window(), QPoint(0, 0), tr("Upgrade Firmware"),
                             tr("Your Printer's firmware version is lower than 3.14, please update firmware to the "
                                "latest version in Printer Web Interface."),
                             tr("OK"), this);
        return;
    }
    const int answer = askFirmwareUpgrade(window(), QPoint());
    qDebug() << "firmware upgrade answer" << answer;
    if (answer == 2)
        QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_FIRMWARE_RELEASE_NOTES));
    else if (answer == 1) {
        startFirmwareUpdate();
        reportStatistic(kStatisticFirmwareUpdate);
    }
}
