/*
 * Copies the Ethernet settings between the model and an eth_data record, field by field, passing
 * each field's own size. The connected flag is not written to the record; reading rebuilds it from
 * the connection text through setConnTevk.
 */
#include "EthnetModel.h"

#include "TevkNetworkRecords.h"
#include "TevkRecordText.h"

#include <cstring>

void EthnetModel::setConnTevk(const QString& v)
{
    m_connTevk = v;
    // Exact and case-sensitive: "Connect" or an empty text gives false.
    m_isConn = v == QLatin1String("connect");
}

void EthnetModel::EthnetModelToEthnetStruct(EthnetModel* m, eth_data* r)
{
    using TevkRecordText::write;
    // Clears the whole record first, so that bytes no field write touches do not carry old memory
    // contents along.
    std::memset(r, 0, sizeof(*r));
    write(r->ethState, sizeof(r->ethState), m->getEthState());
    write(r->ipAddress, sizeof(r->ipAddress), m->getIpAddress());
    write(r->netMask, sizeof(r->netMask), m->getNetMask());
    write(r->netGate, sizeof(r->netGate), m->getNetGate());
    write(r->connTevk, sizeof(r->connTevk), m->getConnTevk());
    write(r->dnsServer0, sizeof(r->dnsServer0), m->getDnsServer0());
    write(r->dnsServer1, sizeof(r->dnsServer1), m->getDnsServer1());
}

void EthnetModel::EthnetStructToEthnetModel(eth_data* r, EthnetModel* m)
{
    using TevkRecordText::read;
    m->setEthState(read(r->ethState, sizeof(r->ethState)));
    m->setIpAddress(read(r->ipAddress, sizeof(r->ipAddress)));
    m->setNetMask(read(r->netMask, sizeof(r->netMask)));
    m->setNetGate(read(r->netGate, sizeof(r->netGate)));
    m->setConnTevk(read(r->connTevk, sizeof(r->connTevk)));
    m->setDnsServer0(read(r->dnsServer0, sizeof(r->dnsServer0)));
    m->setDnsServer1(read(r->dnsServer1, sizeof(r->dnsServer1)));
}
