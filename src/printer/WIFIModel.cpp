/*
 * Converts between the fixed-width text fields of a wifi_data record and a WIFIModel, in both
 * directions, and ranks signal strength into levels. Reading goes through the setters, so the
 * level is derived as the strength is stored. Writing sends the strength as decimal text and
 * leaves the level out.
 */
#include "WIFIModel.h"

#include "TevkNetworkRecords.h"
#include "TevkRecordText.h"

#include <cstring>

void WIFIModel::setSignalStrong(const int& dbm)
{
    m_signalStrong = dbm;
    // Tested from the strongest down, so the first match wins: -60 fails -55 but passes -70 and
    // gives LEVEL_2.
    if (dbm >= -55)
        m_level = LEVEL_3;
    else if (dbm >= -70)
        m_level = LEVEL_2;
    else if (dbm >= -85)
        m_level = LEVEL_1;
    else if (dbm >= -100)
        m_level = LEVEL_0;
}

void WIFIModel::wifiStructTowifiModel(wifi_data* r, WIFIModel* m)
{
    using TevkRecordText::read;
    m->setBssid(read(r->bssid, sizeof(r->bssid)));
    m->setSsid(read(r->ssid, sizeof(r->ssid)));
    m->setFlag(read(r->flag, sizeof(r->flag)));
    m->setPassword(read(r->password, sizeof(r->password)));
    m->setFrequence(read(r->frequence, sizeof(r->frequence)));
    // The search stops at the field's width, so a text that fills the field without a closing zero
    // is not read past its end. For "-62" and a zero, length is 3 and the strength -62.
    const void* zero = std::memchr(r->signalStrong, 0, sizeof(r->signalStrong));
    const int length = zero ? int(static_cast<const char*>(zero) - r->signalStrong) : int(sizeof(r->signalStrong));
    m->setSignalStrong(QString::fromLatin1(r->signalStrong, length).toInt());
    m->setEssidState(read(r->essidState, sizeof(r->essidState)));
    m->setIpAddr(read(r->ipAddr, sizeof(r->ipAddr)));
    m->setNet_wask(read(r->net_wask, sizeof(r->net_wask)));
    m->setNetGate(read(r->netGate, sizeof(r->netGate)));
    m->setConn_tevk(read(r->conn_tevk, sizeof(r->conn_tevk)));
    m->setDns0(read(r->dns0, sizeof(r->dns0)));
    m->setDns1(read(r->dns1, sizeof(r->dns1)));
}

void WIFIModel::wifiModelToWifiStruct(WIFIModel* m, wifi_data* r)
{
    using TevkRecordText::write;
    // Clear the whole record first, so that bytes the writes below leave untouched are zero and
    // not leftovers from the caller's memory.
    std::memset(r, 0, sizeof(*r));
    write(r->bssid, sizeof(r->bssid), m->bssid());
    write(r->ssid, sizeof(r->ssid), m->ssid());
    write(r->flag, sizeof(r->flag), m->flag());
    write(r->password, sizeof(r->password), m->password());
    write(r->frequence, sizeof(r->frequence), m->frequence());
    write(r->signalStrong, sizeof(r->signalStrong), QString::number(m->signalStrong()));
    write(r->essidState, sizeof(r->essidState), m->essidState());
    write(r->ipAddr, sizeof(r->ipAddr), m->ipAddr());
    write(r->net_wask, sizeof(r->net_wask), m->net_wask());
    write(r->netGate, sizeof(r->netGate), m->netGate());
    write(r->conn_tevk, sizeof(r->conn_tevk), m->conn_tevk());
    write(r->dns0, sizeof(r->dns0), m->getDns0());
    write(r->dns1, sizeof(r->dns1), m->getDns1());
}
