#pragma once

#include "PrinterSettings.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;

// Finds printers on the local network: one "tevk_printer" datagram from port 12348 of every
// local IPv4 address to the broadcast address, port 3532; each printer answers with a JSON
// object. GUI thread.
class TevkPrinterFinder : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kSourcePort = 12348;
    static constexpr quint16 kPrinterPort = 3532;

    explicit TevkPrinterFinder(QObject* parent = nullptr);
    ~TevkPrinterFinder() override;

    // One search; the sockets of the previous one, and its late answers, are dropped.
    void getPrinterAddress();

    // Seams for tests and special set-ups. Without local addresses set, the search takes
    // TevkUtils::getLocalAddresses() each time.
    void setLocalAddresses(const QList<QHostAddress>& addresses);
    void setBroadcastAddress(const QHostAddress& address) { m_broadcast = address; }
    void setPorts(quint16 sourcePort, quint16 printerPort);
    int socketCount() const { return m_sockets.size(); }

signals:
    void printerDetected(QList<PrinterSettings> addressList);

private slots:
    void getPrinterSettings();

private:
    void clearSockets();

    QList<QUdpSocket*> m_sockets;
    QList<QHostAddress> m_localAddresses;
    bool m_localAddressesSet = false;
    QHostAddress m_broadcast{QHostAddress::Broadcast};
    quint16 m_sourcePort = kSourcePort;
    quint16 m_printerPort = kPrinterPort;
};
