#pragma once

#include "TevkPrintJobFacts.h"
#include "TevkPrinterCommandTypes.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreUser.h"
#include "TevkWidget.h"

#include <QByteArray>
#include <QFuture>
#include <QHostAddress>
#include <QString>
#include <QThread>

#include <functional>

class QNetworkAccessManager;
class QTimer;
class QPushButton;
class TevkCircleWid;
class TevkLogManager;
class TevkPanelSettingsWindow;
class TevkPanelUpdateObject;
class TevkPrinterReceiver;
class TevkPrinterWorker;
class TevkWifiDevice;
class USBDevice;
class Ui_PrinterWidget;
class WinUSBCommand;

// What the printer says about itself for the firmware update check.
struct TevkPanelUpdateParam
{
    QString sn;
    QString printer_code;
    QString version;
    QString hardwareVersion;
};

// The control panel of one printer. It owns the whole link: a worker thread of its own with the
// command worker and the TCP channel on it, the command writer that only the worker calls, and
// the reply decoder on the GUI thread. Every request leaves as a signal queued to the worker,
// every reply comes back as a decoder signal, so a printer whose link stalls never holds up the
// GUI or another panel. A USB channel is lent to it by the USB registry while bound.
class TevkPrintProcessWid : public TevkWidget,
                            public TevkStore::HttpOper::HttpDelegate,
                            public TevkStore::User::UserDelegate
{
    Q_OBJECT
public:
    // Print states: 5 before the first report and after the last link went.
    static constexpr int kStateUnknown = 5;
    static constexpr int kStateWaiting = 6;
    static constexpr int kStatePaused = 10;
    static constexpr int kStatePrinting = 31;
    static constexpr int kStateFinished = 32;

    explicit TevkPrintProcessWid(QWidget* parent);
    // The printer bar's form: serial number and type given at once, the panel hidden.
    TevkPrintProcessWid(const QString& serialNumber, const QString& printerType, QWidget* parent);
    ~TevkPrintProcessWid() override;

    // The TCP ports of the panels made from now on (local, printer); the defaults are the
    // link's fixed ports. Tests point new panels at a simulator on a port of the system's choice.
    static void setLinkPorts(quint16 localPort, quint16 printerPort);
    // Polling and the check after a show, in milliseconds (1000 and 5000 by default).
    void setIntervals(int pollMs, int showCheckMs);

    QString serialNumber() const { return m_serialNumber; }
    QString printerType() const { return m_printerType; }
    QString sliceFilePath() const { return m_sliceFilePath; }
    QPushButton* startButton() const;
    TevkCircleWid* circle() const { return m_pCircleWid; }
    Ui_PrinterWidget* form() const { return m_pUi; }
    WinUSBCommand* command() const { return m_pCommand; }
    TevkPrinterReceiver* receiver() const { return m_pReceiver; }
    TevkLogManager* logManager() const { return m_pLogManager; }
    TevkPanelUpdateParam updateParam() const { return m_UpdateParam; }
    bool canSendJob() const { return m_canSendJob; }
    int layerCount() const { return m_layerCount; }
    int estimatedTime() const { return m_estimatedTime; }
    int remainingTime() const { return m_remainingTime; }
    QString jobName() const { return m_jobName; }
    // A print state as if the printer had reported it.
    void setPrinterStatus(int status) { onReceiveMessage(status); }
    // What the panel says of the last print that ended (finished or stopped, with its time);
    // empty from a print's start until its end.
    QString printEndedText() const { return m_printEndedText; }
    // The monotonic clock, in milliseconds, that times a print (tests set their own).
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }

    // The printer settings window and the firmware update object (made above this library);
    // the panel owns them from here on.
    void setSettingDialog(TevkPanelSettingsWindow* dialog);
    TevkPanelSettingsWindow* settingDialog() const { return m_pSettingDialog; }
    void setUpdateObject(TevkPanelUpdateObject* object);
    TevkPanelUpdateObject* updateObject() const { return m_pUpdateObject; }

    // Connection (called by the printer bar).
    // A job without what the slicer knew of it (the library's): the print log records no resin
    // or model size for it.
    void setSliceFilePath(const QString& path);
    // A job as the slicer made it: its resin, model size, print time and volume go to the print
    // log with the job when it is sent.
    void setSliceJob(const QString& path, const TevkPrintJobFacts& sliced);
    const TevkPrintJobFacts& slicedFacts() const { return m_slicedFacts; }
    void initWifiDevice(const QHostAddress& address);
    void destoyWifiDevice();
    bool isWifiInit() const { return m_wifiInit; }
    bool isWifiConnection() const { return m_wifiConnected; }
    bool isUSBConnection() const { return m_pUSBDevice != nullptr; }
    void bindUSBDevice(USBDevice* device);
    void unbindUSBdevice();
    void resetUSB();
    void onTimerTicked();
    int getConnecttype() const { return m_connectType; }
    bool Ethernet_Connect() const { return m_ethernetState != 0; }
    int getPrinterConnectionStatus();

    // Accessors.
    int getPrinterStatus() const { return m_printStatus; }
    QString getPrinterType() const { return m_printerType; }
    void setPrinterType(const QString& type);
    QString getDeviceSerialNumber() const { return m_serialNumber; }
    void setDeviceSerialNumber(QString serialNumber);
    void setprintsn(QString serialNumber);
    QString getPrinterVersion();
    int getFirmWareVersion_big() const { return m_firmwareMajor; }
    int getFirmWareVersion_small() const { return m_firmwareMinor; }
    // The version the printer reports (code 40): shown, and deciding which functions are offered.
    void setFirmWareVersion(int major, int minor);
    // How long the panel stays disabled after it started a firmware update (tests shorten it).
    void setUpgradeWaitMs(int longMs, int shortMs);
    int getRemoteMonitor() const { return m_remoteMonitor; }
    void onMoving();

    // Task area.
    void setEstimatedTime(int seconds, bool force);
    void setRemainingTime(int seconds, bool force);
    void setvolume(QString text, bool force);
    void setTemperature(int celsius);
    void setprintname(int ok);
    void setmodelname(QString name, bool force);
    void setprintname(QString alias);
    void setPrintingLayer(int current, int total);
    void changeAllBtnStatus(bool on);

    // Replies of the cloud service: the panel takes only the answer to its firmware check.
    void httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data) override;

    // The PDF report of the job just sent, written on a worker thread: its result is the file
    // written, empty when none was. The inputs are taken at once, so the report shows the job as
    // it was sent.
    QFuture<QString> generateReports();
    // The report of the last job this panel sent (finished and empty before the first).
    QFuture<QString> lastReport() const { return m_lastReport; }

signals:
    void connectToPrinter();
    void disConnectToPrinter();
    void requestBindUSBDevice(USBDevice* device);
    void requestUnbindUSBdevice();
    void requestBindWifiDevice(TevkWifiDevice* device);
    void requestUnbindWifiDevice();
    void unbindUSBdeviceFinished();
    void sendGeneralCommand(int commandType);
    void sendGeneralCommand(int commandType, int para);
    void sendGeneralCommand(int commandType, QString para);
    void sendGeneralCommand(int commandType, QString paraOne, QString paraTwo);
    void sendUserCommand(int commandType);
    void sendUserCommand(int commandType, int para);
    void sendUserCommand(int commandType, QString paraOne, QString paraTwo);
    void sendFactoryCommand(int commandType);
    void sendFactoryCommand(int commandType, int para);
    void sendFactoryCommand(int commandType, QString para);
    void sendFactoryCommand(int commandType, int paraOne, int paraTwo);
    // Typed requests to the worker. The payload travels as a value, a record or block of bytes
    // that every receiver gets its own copy of (empty when the request has no data): no
    // receiver frees what another still reads.
    void sendWIFICommand(WIFI_COMMAND type, const QByteArray& data);
    void sendUpdateCommand(UPDATE_COMMAND type, const QByteArray& data);
    void sendEthnetCommand(ETHNET_COMMAND type, const QByteArray& data);
    void sig_recevicedCommand(UPDATE_COMMAND type, void* data, int dataSize);
    void sig_recevicedCommand(WIFI_COMMAND type, void* data, int dataSize);
    void sig_recevicedCommand(ETHNET_COMMAND type, void* data, int dataSize);
    // The worker sent a typed request to no printer (TevkPrinterWorker::wifiCommandNotSent).
    void sig_commandNotSent(WIFI_COMMAND type);
    void sig_commandNotSent(ETHNET_COMMAND type);
    void sig_settingclose();
    void sendTaskStatusInfo(QString taskId, signed char status);
    // The Start path began (the Start button or the printer bar pressing it) with this job.
    void startRequested(const QString& jobFile);
    // A usage statistic: operation code and connection (3 USB, 4 network).
    void statisticReported(int operation, int connection);
    // The printer reported a print state (6, 10, 31 or 32), after the panel has acted on it.
    void printStatusReported(int state);
    // The name field now shows this (the printer's alias, or the short serial number before it
    // reports one); the printer bar gives it to the printer's button as its tool tip.
    void printerNameShown(const QString& name);

public slots:
    void setN(int n);
    void setCircleColor(int color);
    void onStartBtnClicked();
    void onPausebtn_clicked();
    void onResumebtn_clicked();
    void cancelbtn_clicked();
    void onChangeFuncButtonStatus(bool status);
    void onReceiveMessage(int receiveType);
    void onReceiveMessage(int receiveType, QString modelname);
    void onReceiveMessage(int receiveType, int data);
    void onReceiveMessage(int receiveType, int data1, int data2);
    void on_fillbtn_clicked(bool ischecked);
    void on_redrawbtn_clicked(bool ischecked);
    void on_cleanbtn_clicked();
    void on_mixBtn_clicked();
    void on_detectbtn_clicked();
    void onResetbtn_clicked();
    void onFineadjustbtn_clicked();
    void onResinlevelbtn_clicked();
    void on_autoPumpBtn_clicked(bool ischecked);
    void releaseZ();
    void setAutoPump(bool on);
    bool lowerLevelThan3_12_14(QString printerVersion);
    bool lowerLevelThan3_16(QString printerVersion);
    void updateFirmware();
    void onReceiveMessage(UPDATE_COMMAND kind, void* data, int length);
    void setPrinterUpdateState(bool available);
    void onUpdatePrinterVersion();
    void onReceiveMessage(int comm_type, void* data, int data_size);
    void setFineTuneZRLT(int result);
    void onPrintLog_clicked();
    // Accessory usage times (codes 52 to 56), handed to the settings window when it opens.
    void setLedOverTime(int minutes);
    void setLcdOverTime(int minutes);
    void setResinPumpOverTime(int minutes);
    void setWaterPumpOverTime(int minutes);
    void setAirPumpOverTime(int minutes);
    // A Wi-Fi reply goes on to the settings window unchanged.
    void onReceiveMessage(WIFI_COMMAND type, void* data, int dataSize);
    void downloadFileError();
    void onChangeProgress(int progress);
    void startPrinterTask(QString filePath, int sliceType, QString fileName = QString());
    void onTransferingFile(bool transfering);
    void onSendFileFailed();
    void sendSliceFile();
    // The printer settings window and the remote-monitoring replies (codes 44 to 46).
    void on_m_pBtnPrinterSetting_clicked(bool checked);
    void setRMRLT(int state);
    void setTopicRLT(int ok);
    void setRMOpenOrOffRLT(int ok);
    // An accepted upgrade: a new updater from the installed factory in place of the old one.
    void startFirmwareUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onBindedUSBDevice();
    void onUnbindedUSBDevice();
    void onBindedWifiDevice();
    void onUnbindedWifiDevice();
    void onPrinterConnected();
    void onPrinterDisConnected();

private:
    // Message boxes of the panel whose kind opens at most one at a time.
    enum class Box
    {
        Unsupported, // code 43
        Busy,        // code 3
        Rename,      // code 42
        SendFailed,
        Count
    };

    void initWidget();
    void initRightButtonStatus();
    void initConn();
    void resetUIByPrinterType();
    void showCheck();
    void dropUpdateObject();
    void dropSettingDialog();
    void lastLinkGone();
    void setPumpButtonsEnabled(bool on);
    void reportStatistic(int operation);
    // Maintenance: a Yes/No question over the workspace; true for Yes.
    bool askYesNo(const QString& title, const QString& text);
    // The seconds of a clean or mix: asked on firmware after 4.2, else 1; 0 when cancelled.
    int askDuration(const QString& title, const QString& prompt, const QString& emptyMessage);
    bool firmwareNewerThan(int major, int minor) const;
    void showNoResinWarning();
    void showReady();
    // Stores a confirmed alias on the printer and the service (firmware 3.10 or later); false
    // when the firmware cannot take it, or the name is one the edit would not let a person type,
    // and nothing was sent.
    bool submitAlias(const QString& alias);
    void postAlias(const QString& alias);
    // The text of the task reply's one member, null when the text is not such an object.
    static QString taskIdOf(const QByteArray& text);
    void releaseUpdateObject();
    static QFuture<QString> noReport();
    // Made at the first alias update: most panels never rename their printer.
    QNetworkAccessManager* networkManager();
    // The firmware prompt of code 33 and of the update mark; returns the box's answer.
    int askFirmwareUpgrade(QWidget* parent, QPoint at);
    // Tells the print log one more fact of the job the printer reports.
    template <class F> void updateLogFacts(F change);
    QWidget* boxParent() const;
    // Shows a box of `kind` unless one of that kind is still open.
    void showBox(Box kind, int (*entry)(QWidget*, QPoint, QString, QString, QString, QWidget*), const QString& title,
                 const QString& text);

    // Print-state handlers.
    void waitPrint();
    void printing();
    void pauseFinished();
    void printFinished();
    void devicePrintStatus();
    void fillStarted();
    void redrawStarted();
    void pumpStoped();

    // Cancel Job is offered only while there is a job to cancel: an idle panel shows no action
    // that does nothing.
    void setCancelOffered(bool on);
    // A print state after idle or no state: the print is timed from here.
    void notePrintSeen();
    // The previous state was a print's: says that it ended, and how long it took, in the panel
    // and the status bar.
    void tellPrintEnded();

    bool printStateChanged() const { return m_lastPrintStatus != m_printStatus; }
    bool pumpStateChanged() const { return m_lastPumpStatus != m_pumpStatus; }

    Ui_PrinterWidget* m_pUi = nullptr;
    TevkCircleWid* m_pCircleWid = nullptr;
    QThread m_workerThread;
    TevkPrinterWorker* m_pWorker = nullptr;
    TevkWifiDevice* m_pWifiDevice = nullptr;
    WinUSBCommand* m_pCommand = nullptr;
    TevkPrinterReceiver* m_pReceiver = nullptr;
    USBDevice* m_pUSBDevice = nullptr; // lent by the USB registry, never deleted here
    QTimer* m_pStatusTimer = nullptr;
    TevkLogManager* m_pLogManager = nullptr;
    QNetworkAccessManager* m_pNetworkManager = nullptr;
    TevkPanelSettingsWindow* m_pSettingDialog = nullptr;
    TevkPanelUpdateObject* m_pUpdateObject = nullptr;

    QString m_serialNumber;
    QString m_printerType;
    QString m_sliceFilePath;
    QString m_jobName;
    QString m_modelName;
    // What the alias edit showed before editing, or the printer's later report: shown again when
    // a typed alias cannot be sent, so the panel never shows a name the printer does not hold.
    QString m_shownAlias;
    int m_connectType = 0;
    bool m_wifiInit = false;
    bool m_wifiConnected = false;
    bool m_pendingLinkQueries = false;
    int m_printStatus = kStateUnknown;
    int m_lastPrintStatus = kStateUnknown;
    bool m_canSendJob = true;
    int m_estimatedTime = 0; // s
    int m_remainingTime = 0; // s
    int m_layerCount = 0;
    int m_maxPrintedLayer = -1;
    bool m_reminderStatus = false;
    int m_pumpStatus = 0;
    int m_lastPumpStatus = 0;
    bool m_autoPump = true;
    bool m_hasResinPump = true;
    int m_firmwareMajor = 0;
    int m_firmwareMinor = 0;
    TevkPanelUpdateParam m_UpdateParam;
    int m_hardwareVersion = 0;
    QString m_printerSeries;
    bool m_seriesReported = false; // code 51 came: the update query went with it
    QString m_updateUrl;
    QString m_updateVersion;
    int m_ethernetState = 0;
    int m_remoteMonitor = 0;
    QString m_lastTaskId;
    TevkPrintJobFacts m_slicedFacts; // of m_sliceFilePath, as the slicer told them
    QFuture<QString> m_lastReport;
    int m_ledTime = 0;       // min
    int m_lcdTime = 0;       // min
    int m_airPumpTime = 0;   // min
    int m_resinPumpTime = 0; // min
    int m_waterPumpTime = 0; // min
    bool m_resinPumpWarningPending = true;
    bool m_airPumpWarningPending = true;

    std::function<qint64()> m_nowMs;
    qint64 m_printSeenAtMs = -1;   // when the running print was first reported; -1: none runs
    bool m_printStartSeen = false; // it was seen to start from idle, not joined while it ran
    bool m_stopRequested = false;  // Cancel Job was pressed for the running print
    QString m_printEndedText;

    // A send the user cancelled fails quietly; any other failure is told once.
    bool m_userCancelledSend = false;
    bool m_boxOpen[int(Box::Count)] = {};
    // The printer repeats code 25 with every status report while the axis is released: one
    // second step at a time.
    bool m_releaseZOpen = false;
    bool m_firmwareNoticeOpen = false; // code 33 repeats like code 25
    bool m_upgradeFailed = false;      // request 4 failed since the last good transfer
    int m_upgradeWaitLongMs = 25000;
    int m_upgradeWaitShortMs = 5000;
    int m_taskStatusDelayMs = 1500; // the start reply's task message waits for the log to open it
    static constexpr int kAliasGuardMs = 7000;
    int m_pollMs = 1000;
    int m_showCheckMs = 5000;
};
