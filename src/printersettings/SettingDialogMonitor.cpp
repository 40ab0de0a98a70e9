// The settings dialog's remote-monitoring switch: sign-in, the service's consent, registration and
// the printer's token and switch commands.
#include "SettingDialog.h"
#include "SettingDialogForm.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreSignInPrompt.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

using Oper = TevkStore::HttpOper;

// The dialog whose remote-monitoring request is under way. The service's replies carry no serial
// number, so while one printer's request is open another's would be indistinguishable from it.
SettingDialog* s_monitorRequester = nullptr;

// Sent with two texts, the secret and the device name the service issued.
constexpr int kUserRemoteMonitorToken = 9;
// Sent with 1 to turn monitoring on and 0 to turn it off.
constexpr int kUserRemoteMonitorSwitch = 10;
// A serial number of 20 characters is refused, one of 21 passes.
constexpr int kSerialMinChars = 21;
constexpr int kTokenFieldBytes = 63; // the printer's 64-byte field keeps its zero byte

} // namespace

// The shared claim is dropped only if this dialog holds it, so calling this never frees another
// dialog's request.
void SettingDialog::releaseMonitorRequest()
{
    m_monitorRequest = MonitorRequest::None;
    if (s_monitorRequester == this)
        s_monitorRequester = nullptr;
}

void SettingDialog::clearSwitch()
{
    m_form->m_pLabelRemoteMonitorSwitch->clear();
}

void SettingDialog::setB_remoteMonitored(bool on)
{
    QLabel* sw = m_form->m_pLabelRemoteMonitorSwitch;
    // The size is fixed first because the image below is scaled to sw->size().
    sw->setFixedSize(31, 16);
    fitSize();
    sw->setScaledContents(false);
    b_remoteMonitored = on;
    sw->setEnabled(true);
    sw->setToolTip(on ? tr("ON") : tr("OFF"));
    const QPixmap image(on ? QStringLiteral(":/image/images/switchopen.png")
                           : QStringLiteral(":/image/images/switchclose.png"));
    sw->setPixmap(image.scaled(sw->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

// States 1 and 2 draw the switch off and 3 draws it on; other values leave it untouched. As
// onSwitchRemoteMonitor uses them, 1 still needs registering, 2 can be turned on and 3 can be
// turned off.
void SettingDialog::drawMonitorState(int state)
{
    if (state == 1 || state == 2)
        setB_remoteMonitored(false);
    else if (state == 3)
        setB_remoteMonitored(true);
}

// A changed state clears the label, and with it a running wait, before drawing. An unchanged one
// leaves the wait alone: after a click in state 2, another report of 2 keeps the animation, while
// a 3 replaces it with the "on" image.
void SettingDialog::setReturnMonitored(int state)
{
    QLabel* sw = m_form->m_pLabelRemoteMonitorSwitch;
    if (state != m_lastRemoteMonitor)
        clearSwitch();
    if (!isWaiting(sw))
        drawMonitorState(state);
    m_lastRemoteMonitor = state;
}

// True does not mean that a request went out: it is also returned after the old-firmware and
// unknown-state messages. The checks run from sign-in to printer state, and nothing is claimed or
// sent until all have passed.
bool SettingDialog::onSwitchRemoteMonitor()
{
    QPointer<SettingDialog> self(this);
    if (!TevkStore::SignInPrompt::ensureSignedIn() || !self)
        return false;

    const QString sn = m_pPrintProcessWid->getDeviceSerialNumber();
    if (sn.size() < kSerialMinChars) {
        TevkMessageBox::error(boxParent(), QPoint(0, 0), tr("NULL Error"),
                              tr("Printer' s SN is Null or empty. Please reconnect your printer."), tr("OK"), this);
        return false;
    }
    const int major = m_pPrintProcessWid->getFirmWareVersion_big();
    const int minor = m_pPrintProcessWid->getFirmWareVersion_small();
    // The parts are compared as whole numbers, so 3.9 is refused while 3.10 and 4.0 pass.
    if (major < 3 || (major == 3 && minor < 10)) {
        TevkMessageBox::warning(boxParent(), QPoint(0, 0), tr("Warning"),
                                tr("Current firmware does not support remote monitoring. Please update firmware to "
                                   "the latest version."),
                                tr("OK"), this);
        if (self)
            setB_remoteMonitored(false);
        return true;
    }
    // A claim held by this same dialog does not block it; a new click simply starts again from the
    // compare step.
    if (s_monitorRequester && s_monitorRequester != this) {
        TevkMessageBox::info(boxParent(), QPoint(0, 0), tr("Remote Monitoring"),
                             tr("Another printer's remote monitoring request is still under way. Please try again "
                                "in a moment."),
                             tr("OK"), this);
        return false;
    }
    const int state = m_pPrintProcessWid->getRemoteMonitor();
    // States 1 and 2 both lead towards "on" and keep this value; only state 3 changes it.
    Oper::OperStatisticsType statistic = Oper::RemoteMonitorOn;
    switch (state) {
    case 3:
        statistic = Oper::RemoteMonitorOff;
        break;
    case 2:
        break;
    case 1: {
        const int answer = TevkMessageBox::choise(boxParent(), QPoint(0, 0), tr("Confirm"),
                                                  tr("Are you sure to register your printer to use remote monitoring?"),
                                                  tr("Register"), tr("Cancel"), this, QString());
        if (!self || answer != TevkMessageBox::Yes)
            return false;
        break;
    }
    default:
        TevkMessageBox::error(boxParent(), QPoint(0, 0), tr("Error"),
                              tr("Failed to obtain printer registration status. Please check printer connection and "
                                 "try again."),
                              tr("OK"), this);
        return true;
    }
    setLabelMovie(m_form->m_pLabelRemoteMonitorSwitch, nullptr, QString());
    // The stage and the claim are set before the request goes out, because httpRequireResult drops
    // a reply that does not match the stage.
    m_monitorRequest = MonitorRequest::Compare;
    s_monitorRequester = this;
    const QString email = TevkStore::User::getInstance().email();
    Oper::getInstance()->requireCompareUserPrinter(sn, email);
    reportStatistic(statistic);
    return true;
}

// A reply counts only if this dialog is waiting at the matching stage, so dialogs that did not ask
// ignore it.
void SettingDialog::httpRequireResult(Oper::OperType type, const QByteArray& body)
{
    if (type == Oper::CompareUserPrinter && m_monitorRequest == MonitorRequest::Compare)
        onCompareReply(body);
    else if (type == Oper::RegisterPrinterMonitor && m_monitorRequest == MonitorRequest::Register)
        onRegisterReply(body);
}

void SettingDialog::onCompareReply(const QByteArray& body)
{
    // Released first, so that the claim is not held while an error box is open; the registration
    // branch takes it again.
    releaseMonitorRequest();
    TevkStore::JsonParse* parser = TevkStore::JsonParse::getInstance();
    if (!parser->parseCompareUserPrinter(body)) {
        // The parser is a shared instance, so its message is taken before the box opens and other
        // replies can be parsed.
        const QString message = parser->getMsg();
        QPointer<SettingDialog> self(this);
        TevkMessageBox::error(boxParent(), QPoint(0, 0), tr("Error"), tr("%1").arg(message), tr("OK"), this);
        if (self)
            clearSwitch();
        return;
    }
    // The state is read afresh, since it may have changed since the click. It selects the command:
    // 3 sends "off", 2 sends "on", and 1 must register first.
    switch (m_pPrintProcessWid->getRemoteMonitor()) {
    case 3:
        emit m_pPrintProcessWid->sendUserCommand(kUserRemoteMonitorSwitch, 0);
        break;
    case 2:
        emit m_pPrintProcessWid->sendUserCommand(kUserRemoteMonitorSwitch, 1);
        break;
    case 1:
        m_monitorRequest = MonitorRequest::Register;
        s_monitorRequester = this;
        Oper::getInstance()->requireRegisterPrinterMonitor(m_pPrintProcessWid->getDeviceSerialNumber());
        break;
    default:
        break;
    }
    // Ends a wait that no state report has ended, by drawing what the printer object holds at that
    // time. With this as the context object, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(timing().monitorRecheckMs, this, [this] {
        QLabel* sw = m_form->m_pLabelRemoteMonitorSwitch;
        if (!isWaiting(sw))
            return;
        clearSwitch();
        const int state = m_pPrintProcessWid->getRemoteMonitor();
        drawMonitorState(state);
        m_lastRemoteMonitor = state;
    });
}

void SettingDialog::onRegisterReply(const QByteArray& body)
{
    releaseMonitorRequest();
    QString secret;
    QString name;
    TevkStore::JsonParse* parser = TevkStore::JsonParse::getInstance();
    const bool ok = parser->parseRegisterPrinterMonitor(body, secret, name);
    // Stays empty when the credentials are usable. The length is counted in UTF-8 bytes, not
    // characters: 21 three-byte characters make 63 and fit, 22 make 66 and are refused.
    QString problem;
    if (!ok)
        problem = parser->getMsg();
    else if (secret.isEmpty() || name.isEmpty())
        problem = tr("The registration service issued no device credentials.");
    // A cut credential would register the printer under a name the service does not know.
    else if (secret.toUtf8().size() > kTokenFieldBytes || name.toUtf8().size() > kTokenFieldBytes)
        problem = tr("The registration service issued device credentials longer than the printer can keep.");
    if (!problem.isEmpty()) {
        QPointer<SettingDialog> self(this);
        TevkMessageBox::error(boxParent(), QPoint(0, 0), tr("Remote Monitoring"), problem, tr("OK"), this);
        if (self)
            clearSwitch();
        return;
    }
    // The credentials go before the switch command, so that the printer is given them before it is
    // told to turn monitoring on.
    emit m_pPrintProcessWid->sendUserCommand(kUserRemoteMonitorToken, secret, name);
    emit m_pPrintProcessWid->sendUserCommand(kUserRemoteMonitorSwitch, 1);
    // Drawn without waiting for the printer to confirm; a later setReturnMonitored redraws it from
    // the reported state.
    setB_remoteMonitored(true);
}
