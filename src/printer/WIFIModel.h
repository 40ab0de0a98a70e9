#pragma once

#include <QString>

struct wifi_data;

// One Wi-Fi network as the printer reports it (a wifi_data record).
class WIFIModel
{
public:
    enum WIFI_LEVEL
    {
        LEVEL_0 = 0,
        LEVEL_1 = 1,
        LEVEL_2 = 2,
        LEVEL_3 = 3, // strongest
    };

    // Fills every field of `model` from `record`; the strength text reads as a decimal number
    // (0 when it is none) and sets the level.
    static void wifiStructTowifiModel(wifi_data* record, WIFIModel* model);
    // The join request's record: zero-filled, each text cut at its field's width.
    static void wifiModelToWifiStruct(WIFIModel* model, wifi_data* record);

    bool isConnected() const { return m_essidState == QLatin1String("COMPLETED"); }

    QString bssid() const { return m_bssid; }
    QString ssid() const { return m_ssid; }
    QString flag() const { return m_flag; }
    QString password() const { return m_password; }
    QString frequence() const { return m_frequence; }
    int signalStrong() const { return m_signalStrong; }
    QString essidState() const { return m_essidState; }
    QString ipAddr() const { return m_ipAddr; }
    QString net_wask() const { return m_net_wask; }
    QString netGate() const { return m_netGate; }
    QString conn_tevk() const { return m_conn_tevk; }
    QString getDns0() const { return m_dns0; }
    QString getDns1() const { return m_dns1; }
    WIFI_LEVEL signalLevel() const { return m_level; }

    void setBssid(const QString& v) { m_bssid = v; }
    void setSsid(const QString& v) { m_ssid = v; }
    void setFlag(const QString& v) { m_flag = v; }
    void setPassword(const QString& v) { m_password = v; }
    void setFrequence(const QString& v) { m_frequence = v; }
    // Also sets the level: -55 dBm and up 3, -70 2, -85 1, -100 0; below -100 unchanged.
    void setSignalStrong(const int& dbm);
    void setEssidState(const QString& v) { m_essidState = v; }
    void setIpAddr(const QString& v) { m_ipAddr = v; }
    void setNet_wask(const QString& v) { m_net_wask = v; }
    void setNetGate(const QString& v) { m_netGate = v; }
    void setConn_tevk(const QString& v) { m_conn_tevk = v; }
    void setDns0(const QString& v) { m_dns0 = v; }
    void setDns1(const QString& v) { m_dns1 = v; }
    void setSignalLevel(const WIFI_LEVEL& level) { m_level = level; }

private:
    QString m_bssid;
    QString m_ssid;
    QString m_flag;
    QString m_password;
    QString m_frequence;
    int m_signalStrong = 0; // dBm
    QString m_essidState;
    QString m_ipAddr;
    QString m_net_wask;
    QString m_netGate;
    QString m_conn_tevk;
    QString m_dns0;
    QString m_dns1;
    WIFI_LEVEL m_level = LEVEL_0;
};
