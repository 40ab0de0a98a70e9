#pragma once

#include "TevkPanelSettingsWindow.h"
#include "TevkPrinterCommandTypes.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreUser.h"

#include <QString>
#include <QWidget>

#include <memory>

class PrinterUpdateObject;
class QLabel;
class QMouseEvent;
class QMovie;
class QSlider;
class QTimer;
class SettingDialogForm;
class TevkPrintProcessWid;
class WIFIModel;
class WifiItemWidget;

// The settings popup of one connected printer, beside its panel's settings button: the Wi-Fi or
// Ethernet row, the (hidden) firmware row, the remote-monitoring switch and the accessory rows. It
// reaches the printer only through the panel that made it and the cloud service through the
// cloud client. GUI thread only.
class SettingDialog : public QWidget,
                      public TevkStore::User::UserDelegate,
                      public TevkStore::HttpOper::HttpDelegate,
                      public TevkPanelSettingsWindow
{
    Q_OBJECT
public:
    // The waits of the dialog in milliseconds; tests shorten them.
    struct Timing
    {
        int checkTickMs = 5000;       // Wi-Fi join and Ethernet set checks
        int showSettleMs = 20000;     // a Wi-Fi row still checking after a show reads disconnected
        int monitorRecheckMs = 12000; // the switch is redrawn when the printer reported no change
    };
    static void setTiming(const Timing& timing);
    static Timing timing();

    SettingDialog(TevkPrintProcessWid* panel, QWidget* parent);
    ~SettingDialog() override;

    SettingDialogForm* form() const { return m_form.get(); }
    QLabel* arrowLabel() const { return m_pArrowLabel; }
    WifiItemWidget* wifiItemWidget() const { return m_pWifiItemWidget; }
    PrinterUpdateObject* updateObject() const { return m_pUpdateObject; }
    // Ticks of the running Wi-Fi and Ethernet checks; each starts from 0 at its join or set.
    int wifiCheckCount() const { return m_wifiCheckCount; }
    int ethnetCheckCount() const { return m_ethnetCheckCount; }
    bool wifiCheckRunning() const;
    bool ethnetCheckRunning() const;

    // Panel side.
    void setComponentEnable(bool enable) override;
    void setReturnMonitored(int state) override;
    void setLEDTime(int minutes) override;
    void setLCDTime(int minutes) override;
    void setAirPumpTime(int minutes) override;
    void setWaterPumpTime(int minutes) override;
    void setResinPumpTime(int minutes) override;

    // Firmware row (kept hidden; an update may still be started from it when allowed).
    void setUpdate(bool available);
    void setB_needUpdate(bool need) { b_needUpdate = need; }
    bool getB_needUpdate() const { return b_needUpdate; }
    void setFirmwareAddress(const QString& address) { m_firmwareAddress = address; }
    bool isUpdating() const { return m_pUpdateObject != nullptr; }
    void on_m_pBtnUpdate_clicked();
    bool isCloseDialog(QMouseEvent* event) const;

    // Remote monitoring.
    bool onSwitchRemoteMonitor();
    void setB_remoteMonitored(bool on);
    bool getB_remoteMonitored() const { return b_remoteMonitored; }
    void httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& body) override;
    void userLogin() override;
    void userLogout() override;

    // Wi-Fi.
    void onShowwifiitem();
    void initWifiWidget();
    void setWifiWidgetItems();
    void setWifiConnected(bool connected);
    void setLabelMovie(QLabel* imageLabel, QLabel* textLabel, const QString& text);
    void showSetWifiItem(bool);
    bool getB_connectedWifi() const { return b_connectedWifi; }
    void setB_connectedWifi(bool connected) { b_connectedWifi = connected; }
    void setCurrentWifi(WIFIModel* wifi);
    // True while the label holds the waiting animation.
    static bool isWaiting(const QLabel* label);

    // Ethernet.
    bool onSetFixedIP();
    void setEthnetConnected(bool connected, const QString& ip);

    // Accessories.
    void on_LED_clicked();
    void on_LCD_clicked();
    void on_AirPump_clicked();
    void on_WaterPump_clicked();
    void on_ResinPump_clicked();
    void setResetAccessoriesUI();

public slots:
    void onHandleUpdateCommand(UPDATE_COMMAND commtype, void* data, int dataSize);
    void onHandleWifiCommand(WIFI_COMMAND commtype, void* data, int dataSize);
    void onHandleEthnetCommand(ETHNET_COMMAND commtype, void* data, int dataSize);
    // A join or address set-up that never reached the printer ends its wait here.
    void onWifiCommandNotSent(WIFI_COMMAND commtype);
    void onEthnetCommandNotSent(ETHNET_COMMAND commtype);
    void onCheckWIFIState();
    void onCheckEthnetState();
    void onSetPwd(WIFIModel* wifi, QString pwd);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class MonitorRequest
    {
        None,
        Compare,
        Register
    };

    void initUI();
    void initConn();
    void initShow();
    void fitSize();
    QWidget* boxParent() const;
    void placeWifiList(bool raise);
    void reportStatistic(TevkStore::HttpOper::OperStatisticsType type);
    void resetAccessory(const QString& text, int userCommand, TevkStore::HttpOper::OperStatisticsType type);
    void drawMonitorState(int state);
    void clearSwitch();
    void onCompareReply(const QByteArray& body);
    void releaseMonitorRequest();
    void onRegisterReply(const QByteArray& body);
    void stopEthnetCheck();

    std::unique_ptr<SettingDialogForm> m_form;
    QLabel* m_pArrowLabel = nullptr;
    TevkPrintProcessWid* m_pPrintProcessWid = nullptr;
    WIFIModel* m_pCurrentWifi = nullptr;
    bool b_connectedWifi = false;
    bool b_needUpdate = false;
    bool b_remoteMonitored = false;
    QString m_firmwareAddress;
    QTimer* m_pWifiCheckTimer = nullptr;
    QTimer* m_pEthnetCheckTimer = nullptr;
    WifiItemWidget* m_pWifiItemWidget = nullptr;
    PrinterUpdateObject* m_pUpdateObject = nullptr;

    // Kept per dialog: two printers' dialogs never advance or end each other's checks.
    int m_wifiCheckCount = 0;
    int m_ethnetCheckCount = 0;
    QMovie* m_pMovie = nullptr;
    // The remote-monitoring state last drawn; -1 after a hide, so the first report draws.
    int m_lastRemoteMonitor = 0;
    // The cloud replies this dialog waits for: every dialog hears every reply, but acts only on
    // one it asked for.
    MonitorRequest m_monitorRequest = MonitorRequest::None;
};
