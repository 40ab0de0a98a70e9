/*
 * Drives one printer from the GUI: button clicks become numbered command signals that are queued
 * to a worker thread, and the printer's bytes come back through a receiver as numbered reports
 * that change labels, buttons and the progress ring. USB and Wi-Fi links can both be present, and
 * the print state is forgotten only when the last of them goes. Sending a job is a dialogue: it is
 * announced, the printer answers, and only then does the file go out. Print and pump states are
 * kept as pairs of previous and current value, so handlers can act on a change and pass over
 * repeats. Job facts are copied to the log manager and the shared message collection as reports
 * arrive.
 */
#include "TevkPrintProcessWid.h"

#include "TevkAlertClearDialog.h"
#include "TevkButton.h"
#include "TevkCircleWid.h"
#include "TevkDialogPlacement.h"
#include "TevkJobSummary.h"
#include "TevkLogManager.h"
#include "TevkLogReplyParser.h"
#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkPanelHost.h"
#include "TevkPanelSettingsWindow.h"
#include "TevkPanelUpdateObject.h"
#include "TevkPrinterReceiver.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkPrinterTypes.h"
#include "TevkPrinterWorker.h"
#include "TevkWifiDevice.h"
#include "USBDevice.h"
#include "WinUSBCommand.h"
#include "ui_TevkPrintProcessWid.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Read only while a panel is being constructed, so setLinkPorts() affects panels created after the
// call and leaves existing ones on their ports.
quint16 s_localPort = TevkWifiDevice::kLocalPort;
quint16 s_printerPort = TevkWifiDevice::kPrinterPort;
} // namespace

void TevkPrintProcessWid::setLinkPorts(quint16 localPort, quint16 printerPort)
{
    s_localPort = localPort;
    s_printerPort = printerPort;
}

TevkPrintProcessWid::TevkPrintProcessWid(QWidget* parent) : TevkWidget(parent)
{
    TevkPrinterTypes::registerMetaTypes();
    // These types travel as arguments of signals queued between the GUI thread and the worker
    // thread, and Qt can copy such arguments only when their types are registered.
    qRegisterMetaType<WIFI_COMMAND>("WIFI_COMMAND");
    qRegisterMetaType<UPDATE_COMMAND>("UPDATE_COMMAND");
    qRegisterMetaType<ETHNET_COMMAND>("ETHNET_COMMAND");

    // A monotonic clock shared by the panels, started at its first use. That first call can return
    // 0, which is a valid time, so "no print seen" is marked by a negative value and not by 0.
    // Only differences between two readings mean anything.
    m_nowMs = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
    m_pUi = new Ui_PrinterWidget;
    m_pUi->setupUi(this);
    initWidget();
    initRightButtonStatus();

    m_pCommand = new WinUSBCommand();
    // Created without a parent, like the worker below, because Qt refuses to move an object that
    // has a parent to another thread.
    m_pWifiDevice = new TevkWifiDevice(nullptr, s_localPort, s_printerPort);
    m_pWorker = new TevkPrinterWorker(m_pCommand, nullptr);
    m_pWorker->moveToThread(&m_workerThread);
    m_pWifiDevice->moveToThread(&m_workerThread);

    // The worker and, further down, the Wi-Fi device are disposed of when the thread finishes, so
    // the destructor deletes neither of them itself.
    connect(&m_workerThread, &QThread::finished, m_pWorker, &QObject::deleteLater);
    connect(this, &TevkPrintProcessWid::requestBindUSBDevice, m_pWorker, &TevkPrinterWorker::onBindUSBDevice);
    connect(this, &TevkPrintProcessWid::requestUnbindUSBdevice, m_pWorker, &TevkPrinterWorker::onUnbindUSBDevice);
    connect(m_pWorker, &TevkPrinterWorker::bindedUSBDevice, this, &TevkPrintProcessWid::onBindedUSBDevice);
    connect(m_pWorker, &TevkPrinterWorker::unbindedUSBDevice, this, &TevkPrintProcessWid::onUnbindedUSBDevice);
    connect(this, &TevkPrintProcessWid::requestBindWifiDevice, m_pWorker, &TevkPrinterWorker::onBindWifiDevice);
    connect(this, &TevkPrintProcessWid::requestUnbindWifiDevice, m_pWorker, &TevkPrinterWorker::onUnbindWifiDevice);
    connect(m_pWorker, &TevkPrinterWorker::bindedWifiDevice, this, &TevkPrintProcessWid::onBindedWifiDevice);
    connect(m_pWorker, &TevkPrinterWorker::unbindedWifiDevice, this, &TevkPrintProcessWid::onUnbindedWifiDevice);

    using W = TevkPrinterWorker;
    using P = TevkPrintProcessWid;
    // The worker lives in the other thread, so these connections are queued: an emit returns at
    // once and the commands run one after another in the order they were emitted.
    // startPrinterTask() depends on that order.
    connect(this, qOverload<int>(&P::sendGeneralCommand), m_pWorker, qOverload<int>(&W::execGeneralCommand));
    connect(this, qOverload<int, int>(&P::sendGeneralCommand), m_pWorker, qOverload<int, int>(&W::execGeneralCommand));
    connect(this, qOverload<int, QString>(&P::sendGeneralCommand), m_pWorker,
            qOverload<int, QString>(&W::execGeneralCommand));
    connect(this, qOverload<int, QString, QString>(&P::sendGeneralCommand), m_pWorker,
            qOverload<int, QString, QString>(&W::execGeneralCommand));
    connect(this, qOverload<int>(&P::sendUserCommand), m_pWorker, qOverload<int>(&W::execUserCommand));
    connect(this, qOverload<int, int>(&P::sendUserCommand), m_pWorker, qOverload<int, int>(&W::execUserCommand));
    connect(this, qOverload<int, QString, QString>(&P::sendUserCommand), m_pWorker,
            qOverload<int, QString, QString>(&W::execUserCommand));
    connect(this, qOverload<int>(&P::sendFactoryCommand), m_pWorker, qOverload<int>(&W::execFactoryCommand));
    connect(this, qOverload<int, int>(&P::sendFactoryCommand), m_pWorker, qOverload<int, int>(&W::execFactoryCommand));
    connect(this, qOverload<int, QString>(&P::sendFactoryCommand), m_pWorker,
            qOverload<int, QString>(&W::execFactoryCommand));
    connect(this, qOverload<int, int, int>(&P::sendFactoryCommand), m_pWorker,
            qOverload<int, int, int>(&W::execFactoryCommand));
    connect(&m_workerThread, &QThread::finished, m_pWifiDevice, &QObject::deleteLater);
    connect(this, &P::connectToPrinter, m_pWifiDevice, &TevkWifiDevice::connectToHost);
    connect(this, &P::disConnectToPrinter, m_pWifiDevice, &TevkWifiDevice::disconnectToHost);
    connect(m_pWifiDevice, &TevkWifiDevice::connected, this, &P::onPrinterConnected);
    connect(m_pWifiDevice, &TevkWifiDevice::disconnected, this, &P::onPrinterDisConnected);
    connect(this, &P::sendWIFICommand, m_pWorker, &W::execWIFICommand);
    connect(this, &P::sendUpdateCommand, m_pWorker, &W::execUpdateCommand);
    connect(this, &P::sendEthnetCommand, m_pWorker, &W::execEthnetCommand);
    connect(m_pWorker, &W::wifiCommandNotSent, this, qOverload<WIFI_COMMAND>(&P::sig_commandNotSent));
    connect(m_pWorker, &W::ethnetCommandNotSent, this, qOverload<ETHNET_COMMAND>(&P::sig_commandNotSent));

    m_pUi->m_pLabelUpdateFlag->hide();
    m_pUi->m_pLabelUpdateFlag->installEventFilter(this);
    m_pUi->printerVersion_lbl->installEventFilter(this);

    m_workerThread.start(QThread::InheritPriority);

    // Stays in the GUI thread, so data from the Wi-Fi device is handed over here before it is
    // interpreted. It has no parent and is deleted by the destructor.
    m_pReceiver = new TevkPrinterReceiver(nullptr);
    m_pStatusTimer = new QTimer(this);
    m_pLogManager = new TevkLogManager(this);
    m_pLogManager->hide();
    m_pUi->printLog->hide();

    // Needs the receiver, status timer and log manager created just above, as well as the ring
    // made by initWidget().
    initConn();
    m_lastReport = noReport();

    m_hasResinPump = true;
    resetUIByPrinterType();
    m_pUi->m_pVersionTitle->setFixedWidth(130);
    setFixedWidth(320);
    adjustSize();
}

// The delegated constructor has to finish first: setting the serial number writes to the log
// manager, and setting the type hides widgets of the finished form. The panel ends hidden, so the
// link and the polling start with the first showEvent().
TevkPrintProcessWid::TevkPrintProcessWid(const QString& serialNumber, const QString& printerType, QWidget* parent)
    : TevkPrintProcessWid(parent)
{
    setObjectName("printProcess_" + serialNumber);
    setDeviceSerialNumber(serialNumber);
    setprintsn(serialNumber);
    setPrinterType(printerType);
    hide();
}

TevkPrintProcessWid::~TevkPrintProcessWid()
{
    // A running transfer stops at its next chunk instead of holding the GUI until the whole job
    // has gone; a blocked write still ends with its 30 s time-out.
    m_pCommand->setCancelTransferFile(true);
    // The worker uses m_pCommand, so the thread must have ended before that object is deleted.
    // wait() blocks the GUI until the command in progress returns, which is why the transfer is
    // cancelled first.
    m_workerThread.quit();
    m_workerThread.wait();
    delete m_pReceiver;
    m_pReceiver = nullptr;
    delete m_pCommand;
    m_pCommand = nullptr;
    TevkStore::HttpOper::getInstance()->unRegisterHttpDelegate(this);
    TevkStore::User::getInstance().unRegisterDelegate(this);
    if (m_pUpdateObject)
        dropUpdateObject();
    // Comes before m_pUi is deleted, because it also unchecks the settings button.
    dropSettingDialog();
    delete m_pUi;
    m_pUi = nullptr;
}

void TevkPrintProcessWid::setIntervals(int pollMs, int showCheckMs)
{
    m_pollMs = pollMs;
    m_showCheckMs = showCheckMs;
    // A running timer is restarted to take the new period; a stopped one gets it from the next
    // showEvent().
    if (m_pStatusTimer->isActive())
        m_pStatusTimer->start(m_pollMs);
}

QPushButton* TevkPrintProcessWid::startButton() const
{
    return m_pCircleWid->m_pStartBtn;
}

void TevkPrintProcessWid::initWidget()
{
    m_pUi->printerSN_value->setWordWrap(true);
    m_pUi->printerSN_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_pUi->printerAlias_edit->setFocusPolicy(Qt::ClickFocus);
    // The printer stores at most 15 characters and the service rejects these ones.
    m_pUi->printerAlias_edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"([^~!@#$%^+*&\\/?|:.{}()';="]{1,15})")), m_pUi->printerAlias_edit));
    m_pUi->printerAlias_edit->installEventFilter(this);
    m_pUi->printerAlias_lbl->installEventFilter(this);

    m_pCircleWid = new TevkCircleWid(this);
    m_pCircleWid->setFixedSize(180, 180);
    auto* circleLayout = new QVBoxLayout;
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(m_pCircleWid);
    m_pUi->m_pWidgetCircle->setLayout(circleLayout);

    // The style sheet draws each maintenance button from its image strip; the text stays for the
    // tool tip and for accessibility but is not drawn over the picture.
    for (QPushButton* b : {m_pUi->fillbtn, m_pUi->redrawbtn, m_pUi->cleanbtn, m_pUi->mixBtn, m_pUi->detectbtn,
                           m_pUi->resetZbtn, m_pUi->fineAdjustZbtn, m_pUi->ResinLevelbtn, m_pUi->autoPumpBtn,
                           m_pUi->m_pBtnPrinterSetting, m_pUi->printLog})
        b->setStyleSheet(QStringLiteral("color: transparent;"));

    m_pUi->cancel_job->setCursor(Qt::PointingHandCursor);
    connect(m_pUi->cancel_job, &QPushButton::clicked, this, &TevkPrintProcessWid::cancelbtn_clicked);

    // Both registrations hand out this panel's pointer and are undone in the destructor, so a new
    // registration here needs its counterpart there.
    TevkStore::HttpOper::getInstance()->registerHttpDelegate(this);
    TevkStore::User::getInstance().registerDelegate(this);

    m_pUi->lid_lbl->hide();
    m_pUi->lid_value->hide();
    m_pUi->m_pWidgetAboutPrinter->adjustSize();
    m_pUi->m_pUpRightWidget->adjustSize();
    m_pUi->m_pWidgetCircle->adjustSize();
    m_pUi->m_pWidgetAboutTask->adjustSize();
}

// Everything listed starts disabled; the buttons come alive as the printer's reports arrive,
// through the state handlers below.
void TevkPrintProcessWid::initRightButtonStatus()
{
    for (QPushButton* b :
         {m_pUi->fillbtn, m_pUi->redrawbtn, m_pUi->autoPumpBtn, m_pUi->cleanbtn, m_pUi->mixBtn, m_pUi->detectbtn,
          m_pUi->resetZbtn, m_pUi->fineAdjustZbtn, m_pUi->ResinLevelbtn, m_pUi->m_pBtnPrinterSetting})
        b->setEnabled(false);
    setCancelOffered(false);
    m_pUi->m_pLabelPrintEnded->hide();
}

void TevkPrintProcessWid::setCancelOffered(bool on)
{
    m_pUi->cancel_job->setEnabled(on);
    m_pUi->cancel_job->setVisible(on);
}

void TevkPrintProcessWid::initConn()
{
    using P = TevkPrintProcessWid;
    using R = TevkPrinterReceiver;
    connect(m_pCircleWid->m_pStartBtn, &QPushButton::clicked, this, &P::onStartBtnClicked);
    connect(m_pCircleWid->m_pResumeBtn, &QPushButton::clicked, this, &P::onResumebtn_clicked);
    connect(m_pCircleWid->m_pPauseBtn, &QPushButton::clicked, this, &P::onPausebtn_clicked);
    connect(m_pUi->resetZbtn, &QPushButton::clicked, this, &P::onResetbtn_clicked);
    connect(m_pUi->fineAdjustZbtn, &QPushButton::clicked, this, &P::onFineadjustbtn_clicked);
    connect(m_pUi->ResinLevelbtn, &QPushButton::clicked, this, &P::onResinlevelbtn_clicked);
    connect(m_pUi->printLog, &QPushButton::clicked, this, &P::onPrintLog_clicked);
    // The worker thread runs the transfer, so signals emitted there reach the panel queued and the
    // slots may touch widgets.
    connect(m_pCommand, &WinUSBCommand::transferingFile, this, &P::onTransferingFile);
    connect(m_pCommand, &WinUSBCommand::sendFileFailed, this, &P::onSendFileFailed);
    connect(m_pCommand, &WinUSBCommand::sendPercent, this, &P::setN);
    connect(m_pCommand, &WinUSBCommand::changeProgressColor, this, &P::setCircleColor);
    connect(m_pWifiDevice, &TevkWifiDevice::receivedData, m_pReceiver, &R::receiveData);
    // The number and types of the arguments choose the handler, so one code can mean different
    // things: 42 with a number is the result of a rename, 42 with a text is the printer's name.
    connect(m_pReceiver, qOverload<int>(&R::receiveFeedback), this, qOverload<int>(&P::onReceiveMessage));
    connect(m_pReceiver, qOverload<int, QString>(&R::receiveFeedback), this,
            qOverload<int, QString>(&P::onReceiveMessage));
    connect(m_pReceiver, qOverload<int, int>(&R::receiveFeedback), this, qOverload<int, int>(&P::onReceiveMessage));
    connect(m_pReceiver, qOverload<int, int, int>(&R::receiveFeedback), this,
            qOverload<int, int, int>(&P::onReceiveMessage));
    // Typed replies go on unchanged to the dialogs that asked.
    connect(m_pReceiver, qOverload<WIFI_COMMAND, void*, int>(&R::receiveFeedback), this,
            qOverload<WIFI_COMMAND, void*, int>(&P::onReceiveMessage));
    connect(m_pReceiver, qOverload<UPDATE_COMMAND, void*, int>(&R::receiveFeedback), this,
            qOverload<UPDATE_COMMAND, void*, int>(&P::onReceiveMessage));
    connect(m_pReceiver, qOverload<int, void*, int>(&R::receiveFeedback), this,
            qOverload<int, void*, int>(&P::onReceiveMessage));
    connect(m_pReceiver, qOverload<ETHNET_COMMAND, void*, int>(&R::receiveFeedback), this,
            qOverload<ETHNET_COMMAND, void*, int>(&P::sig_recevicedCommand));
    connect(m_pReceiver, &R::changeProcessSignal, this, &P::onChangeProgress);
    connect(m_pStatusTimer, &QTimer::timeout, this, &P::onTimerTicked);
    connect(this, &P::sendTaskStatusInfo, m_pLogManager, &TevkLogManager::procTaskStatusInfo);
}

// Types without resin pump and level hardware. "kDUNL 13 FF" and "kDUNL 13 WENO" name the same
// printer in different places; both are taken.
void TevkPrintProcessWid::resetUIByPrinterType()
{
    // The match is exact and case-sensitive. An empty or unlisted type returns early and leaves
    // the pump controls as they are.
    static const QStringList pumpless{"VK5",  "kDUNL 13 FF", "kDUNL 13 WENO", "kDUNL 15", "kDUNL 23",
                                      "VELK", "TORVU C",     "TORVU C BETA",  "TORVU B"};
    if (!pumpless.contains(m_printerType))
        return;
    m_hasResinPump = false;
    for (QWidget* w : {static_cast<QWidget*>(m_pUi->fillbtn), static_cast<QWidget*>(m_pUi->redrawbtn),
                       static_cast<QWidget*>(m_pUi->autoPumpBtn), static_cast<QWidget*>(m_pUi->ResinLevelbtn),
                       static_cast<QWidget*>(m_pUi->resin_bottle_value), static_cast<QWidget*>(m_pUi->resin_pool_value),
                       static_cast<QWidget*>(m_pUi->resin_lbl), m_pUi->m_pWidgetResinLevel})
        w->hide();
}

void TevkPrintProcessWid::setPrinterType(const QString& type)
{
    m_printerType = type;
    resetUIByPrinterType();
}

void TevkPrintProcessWid::setDeviceSerialNumber(QString serialNumber)
{
    m_serialNumber = serialNumber;
    // The print log searches this printer's history from the start, not only after a print.
    updateLogFacts([&serialNumber](TevkPrintJobFacts& f) { f.sn = serialNumber; });
}

void TevkPrintProcessWid::setprintsn(QString serialNumber)
{
    m_pUi->printerSN_value->setText(serialNumber);
    m_pUi->printerSN_value->setToolTip(serialNumber);
}

QString TevkPrintProcessWid::getPrinterVersion()
{
    return m_pUi->printerVersion_lbl->text();
}

// Takes ownership of the dialog and deletes the one held before. Passing the dialog already held
// changes nothing, and null just deletes the current one.
void TevkPrintProcessWid::setSettingDialog(TevkPanelSettingsWindow* dialog)
{
    if (m_pSettingDialog != dialog)
        delete m_pSettingDialog;
    m_pSettingDialog = dialog;
}

void TevkPrintProcessWid::setUpdateObject(TevkPanelUpdateObject* object)
{
    if (m_pUpdateObject != object)
        delete m_pUpdateObject;
    m_pUpdateObject = object;
}

// Falls back to the panel's own window both when no host is installed and when the host has no
// workspace page to offer.
QWidget* TevkPrintProcessWid::boxParent() const
{
    if (TevkPanelHost* host = TevkPanelHost::installed())
        if (QWidget* page = host->workspacePage())
            return page;
    return window();
}

void TevkPrintProcessWid::showBox(Box kind, int (*entry)(QWidget*, QPoint, QString, QString, QString, QWidget*),
                                  const QString& title, const QString& text)
{
    // One flag per kind of box: the same report can arrive again while its box is open, and the
    // repeat is then dropped instead of stacking a second box. The reference points into this
    // panel, so after the box closes it may be written only if the panel still exists, which self
    // tells.
    bool& open = m_boxOpen[int(kind)];
    if (open)
        return;
    open = true;
    // The box is owned by the panel: it closes when the panel goes, and then `this` is gone too.
    QPointer<TevkPrintProcessWid> self(this);
    entry(boxParent(), QPoint(), title, text, tr("OK"), this);
    if (self)
        open = false;
}

void TevkPrintProcessWid::reportStatistic(int operation)
{
    const int connection = getPrinterConnectionStatus();
    emit statisticReported(operation, connection);
    TevkStore::HttpOper::getInstance()->updateStatistics(TevkStore::User::getInstance().email(), m_serialNumber,
                                                         TevkStore::HttpOper::OperStatisticsType(operation),
                                                         connection);
}

// Reads the log manager's facts, lets the caller change its own fields and stores the whole set
// again, so a single report does not wipe what earlier reports filled in.
template <class F> void TevkPrintProcessWid::updateLogFacts(F change)
{
    TevkPrintJobFacts facts = m_pLogManager->jobFacts();
    change(facts);
    m_pLogManager->setJobFacts(facts);
}

// Connection life cycle.

void TevkPrintProcessWid::setSliceFilePath(const QString& path)
{
    setSliceJob(path, TevkPrintJobFacts());
}

void TevkPrintProcessWid::setSliceJob(const QString& path, const TevkPrintJobFacts& sliced)
{
    m_sliceFilePath = path;
    // Emptied so that the next start derives the name from the new file and does not reuse the
    // previous job's name.
    m_jobName.clear();
    // Facts of another job must not travel with this one.
    m_slicedFacts = path.isEmpty() ? TevkPrintJobFacts() : sliced;
}

void TevkPrintProcessWid::bindUSBDevice(USBDevice* device)
{
    emit requestBindUSBDevice(device);
    m_pUSBDevice = device;
    // Connected before startReading(), so the first bytes already have a receiver. m_connectType
    // changes later, once the worker confirms the binding.
    connect(device, &USBDevice::receivedData, m_pReceiver, &TevkPrinterReceiver::receiveData);
    device->startReading();
    m_pUi->m_pUSBValue->setText(tr("USB"));
}

void TevkPrintProcessWid::unbindUSBdevice()
{
    emit requestUnbindUSBdevice();
    if (m_pUSBDevice) {
        // Cut before the wait below, so data from a channel about to be deleted no longer reaches
        // the receiver.
        disconnect(m_pUSBDevice, &USBDevice::receivedData, m_pReceiver, &TevkPrinterReceiver::receiveData);
        // The registry deletes the channel as soon as this returns: wait until the worker has
        // let go of it. A transfer running over it stops at its next chunk first (its writes
        // fail anyway once the printer is gone), so the wait is one write at most.
        if (m_workerThread.isRunning()) {
            m_pCommand->setCancelTransferFile(true);
            // An empty call used as a barrier: it is queued behind the unbind request, so its
            // return proves that the worker has dealt with that request. It must be called from
            // outside the worker thread, and only while that thread runs, or it would wait
            // forever.
            QMetaObject::invokeMethod(
                m_pWorker, [] {}, Qt::BlockingQueuedConnection);
        }
    }
    m_pUSBDevice = nullptr;
    m_pUi->m_pUSBValue->setText(m_wifiConnected ? tr("LAN") : tr("Disconnected"));
}

void TevkPrintProcessWid::onBindedUSBDevice()
{
    m_connectType = 1;
}

// Losing USB closes the settings dialog in any case, but the print state is forgotten only when
// there is no Wi-Fi link to carry on with. The finished signal comes last, when the panel is
// already up to date.
void TevkPrintProcessWid::onUnbindedUSBDevice()
{
    m_connectType = 0;
    dropSettingDialog();
    if (!m_wifiConnected)
        lastLinkGone();
    emit unbindUSBdeviceFinished();
}

void TevkPrintProcessWid::lastLinkGone()
{
    // Both halves of the pair are reset, so the next report has an unknown predecessor. If that
    // report says finished, tellPrintEnded() finds no running state before it and announces
    // nothing.
    m_printStatus = m_lastPrintStatus = kStateUnknown;
    changeAllBtnStatus(false);
    m_pCircleWid->showStartBtn();
}

void TevkPrintProcessWid::initWifiDevice(const QHostAddress& address)
{
    m_pWifiDevice->setWifiAddress(address);
    m_wifiInit = true;
    // A hidden panel only stores the address; showEvent() asks for the connection later.
    if (isVisible() && !m_wifiConnected)
        emit connectToPrinter();
}

void TevkPrintProcessWid::destoyWifiDevice()
{
    // Only the flag changes here; the connection itself is closed by hideEvent().
    m_wifiInit = false;
}

void TevkPrintProcessWid::onPrinterConnected()
{
    // Each frame is a whole request the printer answers: without this, a small frame written
    // right after another (the slice type, then the announcement) waits for the printer's
    // delayed acknowledgement, about 40 ms, before it leaves.
    TevkWifiDevice* device = m_pWifiDevice;
    // With the device as context the lambda runs in the device's own thread, since a socket may
    // not be used from another one. The socket may be gone by the time it runs, hence the test.
    QMetaObject::invokeMethod(device, [device] {
        if (device->socket())
            device->socket()->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
    emit requestBindWifiDevice(m_pWifiDevice);
}

void TevkPrintProcessWid::onPrinterDisConnected()
{
    emit requestUnbindWifiDevice();
}

void TevkPrintProcessWid::onBindedWifiDevice()
{
    m_wifiConnected = true;
    // showEvent() leaves these queries pending when there is no USB link, because before the
    // binding the worker has no Wi-Fi device to send them through. The flag is cleared so that a
    // later reconnect does not repeat them unless the panel was shown again.
    if (m_pendingLinkQueries) {
        emit sendUpdateCommand(UPDATE_QUERY_IDENTITY, QByteArray());
        emit sendGeneralCommand(8);
        m_pendingLinkQueries = false;
    }
    if (!m_pUSBDevice)
        m_pUi->m_pUSBValue->setText(tr("LAN"));
}

void TevkPrintProcessWid::onUnbindedWifiDevice()
{
    m_wifiConnected = false;
    // With USB still bound the state, the dialog and the label all stay as they are.
    if (m_pUSBDevice)
        return;
    dropSettingDialog();
    lastLinkGone();
    m_pUi->m_pUSBValue->setText(tr("Disconnected"));
}

void TevkPrintProcessWid::showEvent(QShowEvent* event)
{
    if (!m_wifiConnected)
        emit connectToPrinter();
    // Over USB the query goes out at once; otherwise it waits for onBindedWifiDevice().
    if (m_pUSBDevice)
        emit sendGeneralCommand(8);
    else
        m_pendingLinkQueries = true;
    QTimer::singleShot(m_showCheckMs, Qt::CoarseTimer, this, &TevkPrintProcessWid::showCheck);
    if (!m_pStatusTimer->isActive())
        m_pStatusTimer->start(m_pollMs);
    TevkWidget::showEvent(event);
}

void TevkPrintProcessWid::onTimerTicked()
{
    emit sendGeneralCommand(7);
}

void TevkPrintProcessWid::showCheck()
{
    // The check runs m_showCheckMs after the panel was shown, and the user may have hidden it in
    // the meantime.
    if (!isVisible())
        return;
    // An empty or non-numeric version text converts to 0 and so takes the second path, where the
    // update parameters are filled from what the panel already knows instead of being asked from
    // the printer.
    const double version = double(getPrinterVersion().toFloat());
    if (version >= 3.136) {
        emit sendUpdateCommand(UPDATE_QUERY_IDENTITY, QByteArray());
        if (Ethernet_Connect())
            emit sendEthnetCommand(ETHNET_STATUS, QByteArray());
        else
            emit sendWIFICommand(WIFI_STATUS, QByteArray());
        return;
    }
    m_UpdateParam.sn = m_serialNumber;
    m_UpdateParam.printer_code = m_printerType;
    m_UpdateParam.version = m_pUi->printerVersion_lbl->text();
    m_UpdateParam.hardwareVersion = QString::number(m_hardwareVersion);
}

// Ends what showEvent() started: the Wi-Fi connection and the polling last only while the panel is
// visible. A USB link stays bound, and the time at which a print was first seen is kept too.
void TevkPrintProcessWid::hideEvent(QHideEvent* event)
{
    emit sig_settingclose();
    if (m_wifiConnected)
        emit disConnectToPrinter();
    m_pStatusTimer->stop();
    dropSettingDialog();
    if (m_pUpdateObject)
        dropUpdateObject();
    TevkWidget::hideEvent(event);
}

// May be called repeatedly: deleting null does nothing, and the pointer is cleared each time. The
// button is unchecked because its checked state stands for an open dialog.
void TevkPrintProcessWid::dropSettingDialog()
{
    delete m_pSettingDialog;
    m_pSettingDialog = nullptr;
    if (m_pUi)
        m_pUi->m_pBtnPrinterSetting->setChecked(false);
}

void TevkPrintProcessWid::dropUpdateObject()
{
    showReady();
    releaseUpdateObject();
}

// Touches no USB device; it shows the message for report 43, one box at a time.
void TevkPrintProcessWid::resetUSB()
{
    showBox(Box::Unsupported, &TevkMessageBox::error, tr("Error"),
            tr("Unfortunately the current version of Printer doesn't support this function."));
}

// Derived from the text of the link label and not from the link flags: 3 for "USB", 4 for anything
// else, which includes "Disconnected".
int TevkPrintProcessWid::getPrinterConnectionStatus()
{
    return m_pUi->m_pUSBValue->text() == QLatin1String("USB") ? 3 : 4;
}

// Print start and job sending.

void TevkPrintProcessWid::onStartBtnClicked()
{
    // Emitted before the path is tested, so a directly connected slot can still supply a job
    // through setSliceJob() and the start goes on with it.
    emit startRequested(m_sliceFilePath);
    if (m_sliceFilePath.isEmpty()) {
        TevkMessageBox::warning(boxParent(), QPoint(), tr("Warning"),
                                tr("Slice not found. Please slice a model first."), tr("OK"), this);
        return;
    }
    // The question runs its own event loop, in which the panel can be deleted. The same holds for
    // a box inside startPrinterTask(), so self is tested again after that call.
    QPointer<TevkPrintProcessWid> self(this);
    // Only "Continue" sends the job: Escape and closing the question cancel it like "Do not start".
    const bool goOn = TevkAlertClearDialog::askContinue(boxParent());
    if (!self || !goOn)
        return;
    // completeBaseName() cuts only the last suffix: "part.v2.bin" gives "part.v2".
    if (m_jobName.isEmpty())
        m_jobName = QFileInfo(m_sliceFilePath).completeBaseName();
    startPrinterTask(m_sliceFilePath, 1, m_jobName);
    if (self)
        reportStatistic(2001);
}

// The path argument is not used: the file sent is m_sliceFilePath, so setSliceJob() or
// setSliceFilePath() has to come first. Only a printer that last reported itself finished gets a
// job; a state not known yet counts as busy as well.
void TevkPrintProcessWid::startPrinterTask(QString, int sliceType, QString fileName)
{
    if (m_printStatus != kStateFinished) {
        showBox(Box::Busy, &TevkMessageBox::info, tr("Message"),
                tr("Printer is busy. Please select another printer or try again later."));
        return;
    }
    // False from the moment a job is announced, so a second click cannot announce it twice. It
    // becomes true again with a change of print state, a refusal by the printer (report 3) or a
    // failed transfer.
    if (!m_canSendJob)
        return;
    if (m_pSettingDialog)
        if (auto* w = dynamic_cast<QWidget*>(m_pSettingDialog))
            w->hide();
    m_reminderStatus = true;
    // The marks of an earlier cancel are wiped before anything is sent. A cancel flag left set, by
    // the cancel button or by unbinding USB, would stop the new transfer as well.
    m_userCancelledSend = false;
    m_stopRequested = false;
    m_pCommand->setCancelTransferFile(false);
    m_canSendJob = false;
    if (!fileName.isEmpty())
        m_jobName = fileName;
    // The slice type must reach the printer before the announcement. The file is not sent here:
    // the printer's report 0 calls sendSliceFile(), which emits command 9.
    emit sendGeneralCommand(5, sliceType);
    emit sendGeneralCommand(0, m_sliceFilePath, fileName);
    // The print log describes this job from now on: what the slicer knew of it, until the
    // printer's reports say otherwise. Nothing of the job printed before stays.
    TevkPrintJobFacts facts = m_slicedFacts;
    facts.sn = m_serialNumber;
    facts.taskName = m_jobName.isEmpty() ? QFileInfo(m_sliceFilePath).completeBaseName() : m_jobName;
    facts.printedLayers = 0;
    m_pLogManager->setJobFacts(facts);
    // Stored before generateReports(), since the print report takes its facts from the collection.
    TevkMessageCollection::getInstance()->setSN(m_serialNumber);
    TevkMessageCollection::getInstance()->setPrinterType(m_printerType);
    generateReports();
}

// Runs when the printer accepts the announced job. Start, resume and pause are switched off for
// the transfer, while cancel is offered, as it is the way to stop it.
void TevkPrintProcessWid::sendSliceFile()
{
    for (QPushButton* b :
         {m_pUi->fillbtn, m_pUi->redrawbtn, m_pUi->autoPumpBtn, m_pUi->ResinLevelbtn, m_pUi->m_pBtnPrinterSetting})
        b->setEnabled(false);
    onChangeFuncButtonStatus(false);
    m_pCircleWid->m_pStartBtn->setEnabled(false);
    m_pCircleWid->m_pResumeBtn->setEnabled(false);
    m_pCircleWid->m_pPauseBtn->setEnabled(false);
    setCancelOffered(true);
    emit sendGeneralCommand(9);
}

void TevkPrintProcessWid::setCircleColor(int color)
{
    // Only stores the value; the ring shows the new colour at its next repaint, for instance after
    // setN().
    m_pCircleWid->m_colorType = color;
}

void TevkPrintProcessWid::setN(int n)
{
    m_pCircleWid->m_percent = n;
    // Only the ring changes: repainting the whole panel for each percent cost the GUI thread
    // more than a frame's time during a transfer.
    m_pCircleWid->update();
}

// Reached both by the command object's signal and by report 1 from the printer; the argument plays
// no part.
void TevkPrintProcessWid::onTransferingFile(bool)
{
    m_pCircleWid->m_pStartBtn->setEnabled(true);
    m_pCircleWid->m_pResumeBtn->setEnabled(false);
    m_pCircleWid->m_pPauseBtn->setEnabled(false);
    m_pUi->m_pBtnPrinterSetting->setEnabled(true);
    setPumpButtonsEnabled(true);
    onChangeFuncButtonStatus(true);
}

void TevkPrintProcessWid::onSendFileFailed()
{
    // Released before the box opens, because showBox() returns only when the user has closed it.
    m_canSendJob = true;
    // Also when the job never left (its file unreadable): the ring shows nothing sent.
    setN(0);
    // Cancelling also ends in a failed transfer, and the user who asked for it needs no warning.
    // The flag stays set until the next startPrinterTask().
    if (m_userCancelledSend)
        return;
    const QString job = m_jobName.isEmpty() ? QFileInfo(m_sliceFilePath).completeBaseName() : m_jobName;
    showBox(Box::SendFailed, &TevkMessageBox::warning, tr("Warning"),
            tr("The job \"%1\" could not be sent to the printer %2. Please check the job file and the "
               "connection, then try again.")
                .arg(job, m_serialNumber));
}

// Only asks the printer; the buttons change when it reports the paused state, in pauseFinished().
void TevkPrintProcessWid::onPausebtn_clicked()
{
    emit sendGeneralCommand(2);
    reportStatistic(2002);
}

void TevkPrintProcessWid::onResumebtn_clicked()
{
    m_reminderStatus = true;
    emit sendGeneralCommand(3, 1);
    reportStatistic(2004);
}

void TevkPrintProcessWid::cancelbtn_clicked()
{
    // Each flag serves another reader: this one silences the failure box, m_stopRequested makes
    // tellPrintEnded() say "stopped" instead of "finished".
    m_userCancelledSend = true;
    m_stopRequested = true;
    m_pLogManager->setCancelFlag(true);
    // Set directly from this thread, since command 4 is only queued: while the worker is busy with
    // a transfer it does not get to its queue, so the command alone could not interrupt it.
    m_pCommand->setCancelTransferFile(true);
    emit sendGeneralCommand(4);
    reportStatistic(2003);
}

void TevkPrintProcessWid::onChangeFuncButtonStatus(bool status)
{
    for (QPushButton* b : {m_pUi->cleanbtn, m_pUi->mixBtn, m_pUi->detectbtn, m_pUi->resetZbtn, m_pUi->fineAdjustZbtn})
        b->setEnabled(status);
    // Stays enabled whatever status says, so the settings can be opened during a print; the
    // controls inside the dialog follow status instead.
    m_pUi->m_pBtnPrinterSetting->setEnabled(true);
    if (m_pSettingDialog)
        m_pSettingDialog->setComponentEnable(status);
}

// Called by state handlers without regard to the model; on a printer without the pump the hidden
// buttons are left alone.
void TevkPrintProcessWid::setPumpButtonsEnabled(bool on)
{
    if (!m_hasResinPump)
        return;
    for (QPushButton* b : {m_pUi->fillbtn, m_pUi->redrawbtn, m_pUi->autoPumpBtn, m_pUi->ResinLevelbtn})
        b->setEnabled(on);
}

void TevkPrintProcessWid::changeAllBtnStatus(bool on)
{
    setPumpButtonsEnabled(on);
    for (QPushButton* b : {m_pUi->cleanbtn, m_pUi->mixBtn, m_pUi->detectbtn, m_pUi->resetZbtn, m_pUi->fineAdjustZbtn,
                           m_pUi->m_pBtnPrinterSetting})
        b->setEnabled(on);
    setCancelOffered(on);
    m_pCircleWid->m_pStartBtn->setEnabled(on);
    m_pCircleWid->m_pResumeBtn->setEnabled(on);
    m_pCircleWid->m_pPauseBtn->setEnabled(on);
    if (m_pSettingDialog)
        m_pSettingDialog->setComponentEnable(on);
}

// Print state and live status.

void TevkPrintProcessWid::onReceiveMessage(int receiveType)
{
    const int code = receiveType;
    // Each state report shifts the pair, a repeated one too. After 32, 31, 31 the pair goes from
    // (32, 31) to (31, 31), so the handlers, which ask printStateChanged(), do their work at the
    // first 31 and skip the second.
    if (code == 6 || code == 10 || code == 31 || code == 32) {
        m_lastPrintStatus = m_printStatus;
        m_printStatus = code;
    }
    // The pump has a pair of its own, because it can run while the print state stays the same.
    if (code == 17 || code == 19 || code == 21) {
        m_lastPumpStatus = m_pumpStatus;
        m_pumpStatus = code;
    }
    if (printStateChanged())
        m_canSendJob = true;
    // Done before the handlers run, and only while no print is being timed, so a pause and resume
    // do not restart the clock.
    if ((code == kStateWaiting || code == kStatePaused || code == kStatePrinting) && m_printSeenAtMs < 0)
        notePrintSeen();
    switch (code) {
    case 0:
        sendSliceFile();
        break;
    case 1:
        onTransferingFile(false);
        break;
    case 3:
        devicePrintStatus();
        break;
    case 6:
        waitPrint();
        break;
    case 10:
        pauseFinished();
        break;
    case 17:
        fillStarted();
        break;
    case 19:
        redrawStarted();
        break;
    case 21:
        pumpStoped();
        break;
    case 31:
        printing();
        break;
    case 32:
        printFinished();
        break;
    case 43:
        resetUSB();
        break;
    case 25:
        releaseZ();
        break;
    case 28:
        setAutoPump(true);
        break;
    case 29:
        setAutoPump(false);
        break;
    case 33:
        updateFirmware();
        break;
    default:
        break;
    }
    // Comes after the handlers, so listeners find the panel already updated. It is emitted for
    // repeated states as well, not just for changes.
    if (code == 6 || code == 10 || code == 31 || code == 32)
        emit printStatusReported(code);
}

void TevkPrintProcessWid::waitPrint()
{
    // Runs at each waiting report, before the test for a change, so an estimate that arrives late
    // still reaches the remaining time.
    m_pUi->remaining_value->setText(m_pUi->estimated_value->text());
    if (!printStateChanged())
        return;
    m_pCircleWid->showStartBtn();
    // The start button is shown but disabled: a job is already waiting in the printer, and
    // cancelling is what remains.
    m_pCircleWid->m_pStartBtn->setEnabled(false);
    setCancelOffered(true);
    setPumpButtonsEnabled(true);
    onChangeFuncButtonStatus(false);
    m_pCircleWid->m_percent = 0;
    m_pCircleWid->update();
}

void TevkPrintProcessWid::printing()
{
    if (!printStateChanged())
        return;
    m_pCircleWid->m_pPauseBtn->setEnabled(true);
    m_pCircleWid->showPauseBtn();
    setCancelOffered(true);
    setPumpButtonsEnabled(true);
    onChangeFuncButtonStatus(false);
    m_pCircleWid->m_colorType = 0;
}

void TevkPrintProcessWid::pauseFinished()
{
    if (!printStateChanged())
        return;
    m_pCircleWid->showResumeBtn();
    m_pCircleWid->m_pResumeBtn->setEnabled(true);
    setCancelOffered(true);
    setPumpButtonsEnabled(true);
    // While the pump fills (17) or redraws (19), the maintenance buttons stay off even though the
    // print is paused.
    if (m_pumpStatus != 17 && m_pumpStatus != 19)
        onChangeFuncButtonStatus(true);
}

void TevkPrintProcessWid::printFinished()
{
    // Must come before the reset below, because the message is built from the highest layer
    // reached.
    if (printStateChanged())
        tellPrintEnded();
    // Back to "no layer yet" at each finished report; otherwise onChangeProgress() would reject
    // the low layers of the next print as steps backwards.
    m_maxPrintedLayer = -1;
    if (!printStateChanged())
        return;
    qDebug() << m_lastPrintStatus << ":" << m_printStatus;
    qDebug() << "print has finished";
    m_pCircleWid->showStartBtn();
    m_pCircleWid->m_pStartBtn->setEnabled(true);
    setCancelOffered(false);
    setPumpButtonsEnabled(true);
    if (m_pumpStatus != 17 && m_pumpStatus != 19)
        onChangeFuncButtonStatus(true);
    m_pCircleWid->m_percent = 0;
    m_pCircleWid->update();
    // Forced, because these setters ignore ordinary values in the finished state, which is the
    // current state here.
    setEstimatedTime(0, true);
    setRemainingTime(0, true);
    setvolume(QString(), true);
    m_pUi->currentLayer_value->clear();
    m_pUi->modelname_value->clear();
    m_pUi->modelname_value->setToolTip(QString());
}

// Starts the clock at the first waiting, paused or printing report. The measured time therefore
// includes waiting and pauses.
void TevkPrintProcessWid::notePrintSeen()
{
    m_printSeenAtMs = m_nowMs();
    // True only if the printer was idle just before. When the panel joins a print already under
    // way the start is unknown, and the closing message says "at least".
    m_printStartSeen = m_lastPrintStatus == kStateFinished;
    m_printEndedText.clear();
    m_pUi->m_pLabelPrintEnded->clear();
    m_pUi->m_pLabelPrintEnded->hide();
}

void TevkPrintProcessWid::tellPrintEnded()
{
    const int previous = m_lastPrintStatus;
    // Only a step from waiting, paused or printing to finished is the end of a print. After a lost
    // link, for example, the previous state is unknown, so the timing is dropped without a
    // message.
    if (m_printSeenAtMs < 0 || (previous != kStateWaiting && previous != kStatePaused && previous != kStatePrinting)) {
        m_printSeenAtMs = -1;
        return;
    }
    // Whole seconds, rounded down: 5,430,000 ms become 5430 s, shown as 1 hour, 30 minutes and 30
    // seconds.
    const qint64 seconds = qMax<qint64>(0, (m_nowMs() - m_printSeenAtMs) / 1000);
    const QString took = TevkLogReplyParser::formatDuration(seconds);
    // The stored layer is an index from 0, with -1 for none, so adding one gives a count. With 200
    // layers and 149 as the highest index, 150 were printed and the print counts as stopped. If no
    // layer was reported the count is 0, and then only a cancel by the user makes it "stopped".
    const int printed = m_maxPrintedLayer + 1;
    // The printer says only that it is idle again: a print that stopped short of its last layer,
    // or that the user cancelled, did not finish.
    const bool stopped = m_stopRequested || (m_layerCount > 0 && printed > 0 && printed < m_layerCount);
    const QString name = !m_modelName.isEmpty() ? m_modelName : m_jobName;
    const QString job = name.isEmpty() ? tr("The print") : tr("The print \"%1\"").arg(name);
    QString text;
    if (stopped && m_layerCount > 0)
        text = tr("%1 stopped at layer %2 of %3 after %4.").arg(job).arg(printed).arg(m_layerCount).arg(took);
    else if (stopped)
        text = tr("%1 stopped after %2.").arg(job, took);
    else if (m_printStartSeen)
        text = tr("%1 finished in %2.").arg(job, took);
    else
        // Joined while it ran: only the part seen from here is timed.
        text = tr("%1 finished; it ran at least %2.").arg(job, took);
    // Ends the timing, so the next print is noted afresh and a repeated finished report is not
    // announced again.
    m_printSeenAtMs = -1;
    m_stopRequested = false;
    m_printEndedText = text;
    m_pUi->m_pLabelPrintEnded->setText(text);
    m_pUi->m_pLabelPrintEnded->setToolTip(text);
    m_pUi->m_pLabelPrintEnded->show();
    TevkPanelHost::showProgress(m_serialNumber.isEmpty() ? text : QStringLiteral("%1: %2").arg(m_serialNumber, text),
                                100);
}

void TevkPrintProcessWid::devicePrintStatus()
{
    // The printer turned the announced job down, so another attempt is allowed at once.
    m_canSendJob = true;
    showBox(Box::Busy, &TevkMessageBox::info, tr("Message"),
            tr("Printer is busy. Please select another printer or try again later."));
}

void TevkPrintProcessWid::fillStarted()
{
    if (!pumpStateChanged())
        return;
    // The two pump directions exclude each other: while one runs, the other's button is disabled
    // and its own becomes the stop button.
    m_pUi->redrawbtn->setEnabled(false);
    onChangeFuncButtonStatus(false);
    m_pUi->fillbtn->setChecked(true);
    m_pUi->fillbtn->setToolTip(tr("Stop"));
    m_pCircleWid->animationStart();
    m_pCircleWid->m_pShineWidget->show();
}

void TevkPrintProcessWid::redrawStarted()
{
    if (!pumpStateChanged())
        return;
    m_pUi->fillbtn->setEnabled(false);
    onChangeFuncButtonStatus(false);
    m_pUi->redrawbtn->setChecked(true);
    m_pUi->redrawbtn->setToolTip(tr("Stop"));
    m_pCircleWid->animationStart();
    m_pCircleWid->m_pShineWidget->show();
}

void TevkPrintProcessWid::pumpStoped()
{
    if (!pumpStateChanged() || !m_hasResinPump)
        return;
    m_pUi->fillbtn->setChecked(false);
    m_pUi->redrawbtn->setChecked(false);
    m_pUi->fillbtn->setEnabled(true);
    m_pUi->redrawbtn->setEnabled(true);
    m_pUi->fillbtn->setToolTip(tr("Fill"));
    m_pUi->redrawbtn->setToolTip(tr("Redraw"));
    // An idle printer gets its maintenance buttons back here; during a print they are left to the
    // handlers of the print state.
    if (m_printStatus == kStateFinished) {
        for (QPushButton* b : {m_pUi->cleanbtn, m_pUi->mixBtn, m_pUi->detectbtn, m_pUi->resetZbtn,
                               m_pUi->fineAdjustZbtn, m_pUi->m_pBtnPrinterSetting})
            b->setEnabled(true);
        if (m_pSettingDialog)
            m_pSettingDialog->setComponentEnable(true);
    }
    m_pCircleWid->animationStop();
    m_pCircleWid->m_pShineWidget->hide();
}

// Takes a layer index counted from 0. It is dropped when the layer count is unknown, when it lies
// past the end or when it is lower than one already seen, so the display does not run backwards; a
// repeat of the highest index is accepted.
void TevkPrintProcessWid::onChangeProgress(int progress)
{
    const int layerIndex = progress;
    if (m_layerCount <= 0 || layerIndex >= m_layerCount || layerIndex < m_maxPrintedLayer)
        return;
    m_maxPrintedLayer = layerIndex;
    m_pLogManager->setPrintedLayers(layerIndex + 1);
    TevkMessageCollection::getInstance()->setPrintedLayersCount(layerIndex + 1);
    // With 200 layers and index 49 the fraction is 0.25: of an estimated 3600 s, 2700 remain, the
    // label shows "50/200" and the ring 25. Rounding up makes the first of 1000 layers show 1
    // percent instead of 0.
    const float f = float(double(layerIndex + 1) / double(m_layerCount));
    setRemainingTime(int((1.0f - f) * float(m_estimatedTime)), false);
    setPrintingLayer(layerIndex + 1, m_layerCount);
    m_pCircleWid->m_percent = int(std::ceil(f * 100.0f));
    m_pCircleWid->update();
}

void TevkPrintProcessWid::onReceiveMessage(int receiveType, int data)
{
    const int value = data;
    switch (receiveType) {
    case 26:
        setFineTuneZRLT(value);
        break;
    case 34:
        // The label setter ignores the value while the printer is idle, but the log facts and the
        // collection below take it in any state.
        setEstimatedTime(value, false);
        updateLogFacts([value](TevkPrintJobFacts& f) { f.printTimeS = value; });
        TevkMessageCollection::getInstance()->setPrintTime(value);
        break;
    case 35: {
        // The report counts thousandths of a millilitre: 12500 is shown as 12.50.
        const double ml = value * 0.001;
        setvolume(QString::number(ml, 'f', 2), false);
        updateLogFacts([ml](TevkPrintJobFacts& f) { f.volumeMl = ml; });
        TevkMessageCollection::getInstance()->setVolume(float(ml));
        break;
    }
    case 36:
        m_layerCount = value;
        updateLogFacts([value](TevkPrintJobFacts& f) { f.layers = value; });
        TevkMessageCollection::getInstance()->setSliceLayersCount(value);
        break;
    case 38:
        m_pUi->lid_lbl->setVisible(value == 1);
        m_pUi->lid_value->setVisible(value == 1);
        break;
    case 39:
        setTemperature(value);
        break;
    case 42:
        setprintname(value);
        break;
    case 44:
        setRMRLT(value);
        break;
    case 45:
        setTopicRLT(value);
        break;
    case 46:
        setRMOpenOrOffRLT(value);
        break;
    case 47:
        // The value is reported repeatedly, and only a change closes the settings dialog; a repeat
        // must not take it away from the user.
        if (value != m_ethernetState) {
            qDebug() << "ethernet state ------> " << value;
            if (m_pSettingDialog)
                dropSettingDialog();
        }
        m_ethernetState = value;
        break;
    case 48:
        m_hardwareVersion = value;
        // Kept in step with m_hardwareVersion, so the update parameters are right even if
        // showCheck() filled them earlier.
        m_UpdateParam.hardwareVersion = QString::number(value);
        break;
    case 52:
        setLedOverTime(value);
        break;
    case 53:
        setLcdOverTime(value);
        break;
    case 55:
        setWaterPumpOverTime(value);
        break;
    case 54:
        setResinPumpOverTime(value);
        break;
    case 56:
        setAirPumpOverTime(value);
        break;
    default:
        break;
    }
}

void TevkPrintProcessWid::onReceiveMessage(int receiveType, QString modelname)
{
    switch (receiveType) {
    case 41:
        setmodelname(modelname, false);
        break;
    case 42:
        setprintname(modelname);
        break;
    case 51: {
        // Once per panel: a printer without a series text reports an empty one every second.
        const bool first = !m_seriesReported;
        const bool changed = first || modelname != m_printerSeries;
        m_seriesReported = true;
        m_printerSeries = modelname;
        if (first)
            emit sendUpdateCommand(UPDATE_QUERY_IDENTITY, QByteArray());
        if (changed)
            qDebug() << "printer series:" << m_printerSeries;
        break;
    }
    default:
        break;
    }
}

// Deletes the updater, so it may be called only once the updater's own code has returned.
void TevkPrintProcessWid::downloadFileError()
{
    delete m_pUpdateObject;
    m_pUpdateObject = nullptr;
}

namespace {
// Hours are not wrapped at 24 and grow past two digits: 3725 gives "01:02:05", 360000 gives
// "100:00:00".
QString clockText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

// An idle printer's reports are ignored, so they cannot refill labels that printFinished() has
// just reset; force is for that reset. The stored value is the base from which onChangeProgress()
// computes the remaining time.
void TevkPrintProcessWid::setEstimatedTime(int seconds, bool force)
{
    if (!force && m_printStatus == kStateFinished)
        return;
    m_estimatedTime = seconds;
    m_pUi->estimated_value->setText(clockText(seconds));
}

void TevkPrintProcessWid::setRemainingTime(int seconds, bool force)
{
    if (!force && m_printStatus == kStateFinished)
        return;
    m_remainingTime = seconds;
    m_pUi->remaining_value->setText(clockText(seconds));
}

void TevkPrintProcessWid::setvolume(QString text, bool force)
{
    if (!force && m_printStatus == kStateFinished)
        return;
    m_pUi->volume_value->setText(text + QStringLiteral("mL"));
}

void TevkPrintProcessWid::setTemperature(int celsius)
{
    int t = celsius;
    // A value outside -150 to 150 is taken as a raw reading and divided by 1500: 37500 becomes 25,
    // shown as 25.0 and 77.0 degrees. If the result is still out of range, as with 300000, the old
    // text stays.
    if (t < -150 || t > 150)
        t = int(t / 1500.0);
    if (t < -150 || t > 150)
        return;
    // Cut to whole degrees, not rounded: 21 degrees Celsius are 69.8 Fahrenheit and appear as
    // 69.0.
    const double fahrenheit = std::trunc(t * 1.8 + 32);
    m_pUi->temperature_value->setText(QString::number(double(t), 'f', 1) + QChar(0x00B0) + QStringLiteral("C ") +
                                      QString::number(fahrenheit, 'f', 1) + QChar(0x00B0) + QStringLiteral("F"));
}

void TevkPrintProcessWid::setprintname(int ok)
{
    // Zero means that the rename failed; any other result passes silently.
    if (ok != 0)
        return;
    showBox(Box::Rename, &TevkMessageBox::error, tr("Error"), tr("Failed to rename this printer."));
}

void TevkPrintProcessWid::setmodelname(QString name, bool force)
{
    if (!force && m_printStatus == kStateFinished)
        return;
    TevkMessageCollection::getInstance()->setTaskName(name);
    // Only the label is shortened: 12 characters fit, while a 13-character name shows its first 12
    // and three dots. The tool tip, the log facts and m_modelName, which the closing message uses,
    // keep the full name.
    m_pUi->modelname_value->setText(name.size() <= 12 ? name : name.left(12) + QStringLiteral("..."));
    m_pUi->modelname_value->setToolTip(name);
    m_modelName = name;
    updateLogFacts([&name](TevkPrintJobFacts& f) { f.taskName = name; });
}

void TevkPrintProcessWid::setprintname(QString alias)
{
    m_shownAlias = alias;
    // The field is writable while the user edits the name, and a report arriving then must not
    // overwrite the typing. m_shownAlias keeps the reported name in either case.
    if (m_pUi->printerAlias_edit->isReadOnly()) {
        m_pUi->printerAlias_edit->setText(alias);
        m_pUi->printerAlias_edit->setCursorPosition(0);
    }
    emit printerNameShown(alias);
}

void TevkPrintProcessWid::setPrintingLayer(int current, int total)
{
    if (total <= 0)
        return;
    m_pUi->currentLayer_value->setText(QStringLiteral("%1/%2").arg(current).arg(total));
}

void TevkPrintProcessWid::resizeEvent(QResizeEvent* event)
{
    // The cast gives null both when no dialog is open and when the object behind the interface is
    // not a widget; there is then nothing to move.
    if (auto* w = dynamic_cast<QWidget*>(m_pSettingDialog)) {
        onMoving();
        w->show();
    }
    TevkWidget::resizeEvent(event);
}

void TevkPrintProcessWid::onMoving()
{
    auto* w = dynamic_cast<QWidget*>(m_pSettingDialog);
    if (!w)
        return;
    const QPoint g = m_pUi->m_pBtnPrinterSetting->mapToGlobal(QPoint(0, 0));
    // Placed 5 pixels to the left of the button with their tops level: a button at x = 1000 and a
    // dialog 400 wide give x = 595.
    const QPoint beside(g.x() - w->width() - 5, g.y());
    // Glued to the button, not centred over the window: only the screen's edge moves it.
    const QScreen* screen = QGuiApplication::screenAt(g);
    // screenAt() returns null when the button lies outside all screens; the position is then used
    // without a limit.
    w->move(screen ? TevkDialogPlacement::topLeft(w->size(), QRect(), screen->availableGeometry(), beside) : beside);
    w->raise();
}
