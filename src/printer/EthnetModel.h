/*
 * Holds one set of Ethernet settings as texts, with a connected flag beside them, and converts it
 * to and from an eth_data record.
 */
#pragma once

#include <QString>

struct eth_data;

// The printer's Ethernet settings (an eth_data record).
class EthnetModel
{
public:
    // Overwrites the whole record. Neither pointer is checked for null, and both objects stay the
    // caller's.
    static void EthnetModelToEthnetStruct(EthnetModel* model, eth_data* record);
    // Reads every field; connected exactly when the connection text is "connect".
    static void EthnetStructToEthnetModel(eth_data* record, EthnetModel* model);

    bool getIsConn() const { return m_isConn; }
    // Changes the flag alone. The connection text stays as it was, so the two can disagree until
    // the next setConnTevk, and a record written meanwhile carries the text.
    void setIsConn(bool connected) { m_isConn = connected; }
    QString getEthState() const { return m_ethState; }
    void setEthState(const QString& v) { m_ethState = v; }
    QString getIpAddress() const { return m_ipAddress; }
    void setIpAddress(const QString& v) { m_ipAddress = v; }
    QString getNetMask() const { return m_netMask; }
    void setNetMask(const QString& v) { m_netMask = v; }
    QString getNetGate() const { return m_netGate; }
    void setNetGate(const QString& v) { m_netGate = v; }
    QString getConnTevk() const { return m_connTevk; }
    // Also sets the connected flag: true exactly for "connect".
    void setConnTevk(const QString& v);
    QString getDnsServer0() const { return m_dnsServer0; }
    void setDnsServer0(const QString& v) { m_dnsServer0 = v; }
    QString getDnsServer1() const { return m_dnsServer1; }
    void setDnsServer1(const QString& v) { m_dnsServer1 = v; }

private:
    // False agrees with the empty connection text of a new model.
    bool m_isConn = false;
    QString m_ethState;
    QString m_ipAddress;
    QString m_netMask;
    QString m_netGate;
    QString m_connTevk;
    QString m_dnsServer0;
    QString m_dnsServer1;
};
