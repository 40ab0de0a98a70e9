// The printer panel's alias, task messages and accessory warnings.
#include "TevkAdvanceSettingModel.h"
#include "TevkCloudAddress.h"
#include "TevkFirmwareVersion.h"
#include "TevkLogManager.h"
#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkNetworkRecords.h"
#include "TevkPanelReplyText.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceSettingManager.h"
#include "WIFIModel.h"
#include "ui_TevkPrintProcessWid.h"

#include <QDebug>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include <cstring>

namespace {
// Sent by submitAlias with the new name as its argument.
constexpr int kGeneralSetName = 6;
// With kReplyStartPrint below, the only comm_type values the task overload of onReceiveMessage
// acts on; other replies are dropped there.
constexpr int kReplyCancelJob = 8;
constexpr int kReplyStartPrint = 9;
// Compared with a strict "greater than": 18000 minutes gives no warning yet, 18001 does.
constexpr int kPumpWarningMinutes = 18000; // 300 hours
} // namespace

// The alias field serves as a label until a double click makes it writable, and Enter turns it
// back into one. The double clicks handled here are swallowed by returning true, while Enter still
// goes on to the base filter after the alias has been dealt with.
bool TevkPrintProcessWid::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* edit = m_pUi ? m_pUi->printerAlias_edit : nullptr;
    if (edit && watched == edit) {
        if (event->type() == QEvent::MouseButtonDblClick && edit->isReadOnly()) {
            // Kept so that a name submitAlias refuses can be replaced by the one shown before
            // editing.
            m_shownAlias = edit->text();
            edit->setFrame(true);
            edit->setReadOnly(false);
            edit->setStyleSheet(QStringLiteral("QLineEdit{background:white;}"));
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            // Passed on, the double click would make the line edit select the word under the
            // cursor and undo selectAll().
            return true;
        }
        if (event->type() == QEvent::KeyPress && !edit->isReadOnly()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const QString alias = edit->text().trimmed();
                // Tested after trimming, so a name of blanks counts as empty. The field stays
                // writable in that case and the user can go on typing.
                if (alias.isEmpty()) {
                    TevkMessageBox::error(boxParent(), QPoint(), tr("Error"), tr("Printer name cannot be empty."),
                                          tr("OK"), this);
                } else {
                    // The label look comes back before the name is submitted, so a refusal has
                    // only the text left to restore.
                    edit->setText(alias);
                    edit->setFrame(false);
                    edit->deselect();
                    edit->setReadOnly(true);
                    edit->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;}"));
                    if (!submitAlias(alias)) {
                        edit->setText(m_shownAlias);
                        // Shows a long name from its beginning.
                        edit->setCursorPosition(0);
                    }
                }
            }
        }
        return TevkWidget::eventFilter(watched, event);
    }
    if (m_pUi && watched == m_pUi->m_pLabelUpdateFlag && event->type() == QEvent::MouseButtonDblClick &&
        m_pUi->m_pLabelUpdateFlag->isVisible()) {
        onUpdatePrinterVersion();
        return true;
    }
    return TevkWidget::eventFilter(watched, event);
}

// Returns false before anything has been sent, when the version label does not pass atLeast(3, 10)
// or the validator does not accept the text; eventFilter then puts the old name back. True means
// that the command to the printer and the post to the cloud were both issued, not that either was
// accepted.
bool TevkPrintProcessWid::submitAlias(const QString& alias)
{
    if (!TevkFirmwareVersion(m_pUi->printerVersion_lbl->text()).atLeast(3, 10))
        return false;
    // The validator guards typing only: a text the edit was given (the short serial number shown
    // until the printer names itself, which ends in "...") can still be confirmed unchanged.
    QString checked = alias;
    int position = 0;
    // validate() takes its arguments by reference and may rewrite them, hence the copy: the alias
    // sent is the one passed in. A merely Intermediate text is refused as well.
    if (m_pUi->printerAlias_edit->validator()->validate(checked, position) != QValidator::Acceptable)
        return false;
    emit sendGeneralCommand(kGeneralSetName, alias);
    postAlias(alias);
    return true;
}

// The outcome goes to the debug log alone: the name on the panel and the command already sent to
// the printer do not depend on it.
void TevkPrintProcessWid::postAlias(const QString& alias)
{
    QNetworkRequest request(TevkCloudAddress::endpoint(QStringLiteral("/printer/alias")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body{{"sn", m_serialNumber}, {"alias", alias}};
    QNetworkReply* reply = networkManager()->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Answered asynchronously: a slow service must not stall the panel. The guard ends the wait.
    auto* guard = new QTimer(reply);
    // As a child of the reply the timer dies with it and cannot abort a reply that is gone. When
    // it does fire, abort() raises finished, so the handler below also releases a timed-out reply.
    guard->setSingleShot(true);
    connect(guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    guard->start(kAliasGuardMs);
    // With the panel as context the handler is not called once the panel has been destroyed.
    connect(reply, &QNetworkReply::finished, this, [reply] {
        reply->deleteLater();
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        // An aborted request has no body to parse and ends here without a log line, as does an
        // answer that has no "code".
        if (!doc.isObject() || !doc.object().contains("code"))
            return;
        const QJsonValue code = doc.object().value("code");
        if (code.isDouble() && code.toInt() != 1)
            qDebug() << "Failed to update TORVU's alias";
        else
            qDebug() << " Update TORVU's alias successfully";
    });
}

// Created on first use. It belongs to the panel and its replies belong to it, so requests still
// running end with the panel.
QNetworkAccessManager* TevkPrintProcessWid::networkManager()
{
    if (!m_pNetworkManager)
        m_pNetworkManager = new QNetworkAccessManager(this);
    return m_pNetworkManager;
}

// Zero is the failure; every other result is shown as a success.
void TevkPrintProcessWid::setFineTuneZRLT(int result)
{
    QWidget* parent = boxParent();
    const QPoint at; // centred over the window
    if (result != 0)
        TevkMessageBox::submit(parent, at, tr("Success"), tr("Set Z-axis compensation successfully."), tr("OK"), this);
    else
        TevkMessageBox::error(parent, at, tr("Error"),
                              tr("Failed to set Z-axis compensation . Please restart the printer and try again."),
                              tr("OK"), this);
}

void TevkPrintProcessWid::onPrintLog_clicked()
{
    // Read at each click, so a change of the setting counts from the next click on.
    if (TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel()->getPrintLogStatus()) {
        m_pLogManager->showToUser();
        return;
    }
    TevkMessageBox::warning(this, QPoint(0, 0), tr("Warning"), tr("Please enable logging for print on setting page.."),
                            tr("OK"));
}

// A null string stands for "no task named". The caller tests isNull(), so an empty but non-null id
// would still be passed on.
QString TevkPrintProcessWid::taskIdOf(const QByteArray& text)
{
    return TevkPanelReplyText::taskId(text);
}

// Handles the replies to starting and cancelling a job: the text is searched for a task id, and
// the id is sent on with status 0 for a cancelled job or 1 for a started one.
void TevkPrintProcessWid::onReceiveMessage(int comm_type, void* data, int data_size)
{
    if (comm_type != kReplyStartPrint && comm_type != kReplyCancelJob)
        return;
    // Copied by its length, so the data needs no terminating zero; a null pointer or a size of 0
    // or less gives an empty text.
    const QByteArray text =
        data && data_size > 0 ? QByteArray(static_cast<const char*>(data), data_size) : QByteArray();
    const QString id = taskIdOf(text);
    // No task named: the print log has nothing to file it under.
    if (id.isNull())
        return;
    // A cancellation is reported at once; a start waits for m_taskStatusDelayMs.
    if (comm_type == kReplyCancelJob) {
        emit sendTaskStatusInfo(id, 0);
        return;
    }
    m_lastTaskId = id;
    // Reset before the delay begins, so the new job does not start with the layer count of the
    // last one.
    TevkMessageCollection::getInstance()->setPrintedLayersCount(0);
    QTimer::singleShot(m_taskStatusDelayMs, this, [this] { emit sendTaskStatusInfo(m_lastTaskId, 1); });
}

void TevkPrintProcessWid::onReceiveMessage(WIFI_COMMAND type, void* data, int dataSize)
{
    // The signal goes out first and for every command. A slot may delete this panel, so self has
    // to be the first test after it, ahead of the member m_pSettingDialog.
    QPointer<TevkPrintProcessWid> self(this);
    emit sig_recevicedCommand(type, data, dataSize);
    // A reply shorter than one record names no address.
    if (!self || type != WIFI_STATUS || !data || dataSize < int(sizeof(wifi_data)) || m_pSettingDialog)
        return;
    wifi_data record;
    // Copied rather than read through a cast pointer, because data need not be aligned for
    // wifi_data. Bytes after the first record are ignored.
    std::memcpy(&record, data, sizeof record);
    WIFIModel model;
    WIFIModel::wifiStructTowifiModel(&record, &model);
    qDebug().noquote() << "printer Wi-Fi address:" << model.ipAddr();
}

// Like the other over-time setters, keeps the minutes until on_m_pBtnPrinterSetting_clicked hands
// them to the settings window; a window already open is not refreshed from here.
void TevkPrintProcessWid::setLedOverTime(int minutes)
{
    m_ledTime = minutes;
}

void TevkPrintProcessWid::setLcdOverTime(int minutes)
{
    m_lcdTime = minutes;
}

void TevkPrintProcessWid::setWaterPumpOverTime(int minutes)
{
    m_waterPumpTime = minutes;
}

// The time is stored before the conditions for the warning are looked at, so the settings window
// gets it even when no warning is due.
void TevkPrintProcessWid::setResinPumpOverTime(int minutes)
{
    m_resinPumpTime = minutes;
    namespace T = TevkPrinterType;
    if (m_printerType == T::TORVU_C || m_printerType == T::TORVU_B || m_printerType == T::TORVU_C_BETA)
        return;
    // True from 4.5 on: 4.5 and 5.0 pass, 4.4 does not. The major number is compared first, so
    // that 5.0 is not turned down for its minor 0.
    const bool firmware = m_firmwareMajor > 4 || (m_firmwareMajor == 4 && m_firmwareMinor >= 5);
    if (minutes <= kPumpWarningMinutes || !m_resinPumpWarningPending || !firmware)
        return;
    // Cleared before the box opens, so a report that arrives while it is showing finds no warning
    // pending. The text gives hours with one decimal: 18090 minutes reads as 301.5.
    m_resinPumpWarningPending = false;
    TevkMessageBox::info(window(), QPoint(0, 0), tr("Warning"),
                         tr("The resin pump tube has been used for %1 hours. It is recommended to replace a new one "
                            "and retime it on printer control panel.")
                             .arg(QString::number(minutes / 60.0, 'f', 1)),
                         tr("OK"));
}

// Follows the same steps as the resin pump, but warns for series one printers only and has a
// pending flag of its own, so one warning does not use up the other.
void TevkPrintProcessWid::setAirPumpOverTime(int minutes)
{
    m_airPumpTime = minutes;
    const bool firmware = m_firmwareMajor > 4 || (m_firmwareMajor == 4 && m_firmwareMinor >= 5);
    if (minutes <= kPumpWarningMinutes || !TevkPrinterTypeMgr::isSeriesOne(m_printerType) || !m_airPumpWarningPending ||
        !firmware)
        return;
    m_airPumpWarningPending = false;
    TevkMessageBox::info(window(), QPoint(0, 0), tr("Warning"),
                         tr("The air pump has been used for %1 hours. It is recommended to replace a new one and "
                            "retime it on printer control panel.")
                             .arg(QString::number(minutes / 60.0, 'f', 1)),
                         tr("OK"));
}
