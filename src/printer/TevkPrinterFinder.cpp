/*
 * Broadcasts a search request from one UDP socket per local address and turns the answers into
 * lists of printer settings. getPrinterAddress opens the sockets and sends; getPrinterSettings
 * later runs for whichever socket has data and emits printerDetected, so one search can produce
 * several lists. The sockets have no parent: m_sockets owns them until clearSockets deletes them,
 * at the next search or on destruction.
 */
#include "TevkPrinterFinder.h"

#include "TevkDiscoveryAnswer.h"
#include "TevkUtils.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <mutex>

TevkPrinterFinder::TevkPrinterFinder(QObject* parent) : QObject(parent)
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<PrinterSettings>("PrinterSettings");
        qRegisterMetaType<QList<PrinterSettings>>("QList<PrinterSettings>");
    });
}

TevkPrinterFinder::~TevkPrinterFinder()
{
    clearSockets();
}

void TevkPrinterFinder::setLocalAddresses(const QList<QHostAddress>& addresses)
{
    m_localAddresses = addresses;
    // Kept apart from the list so that an empty list set here means no addresses, not a return to
    // the system's own.
    m_localAddressesSet = true;
}

void TevkPrinterFinder::setPorts(quint16 sourcePort, quint16 printerPort)
{
    m_sourcePort = sourcePort;
    m_printerPort = printerPort;
}

void TevkPrinterFinder::clearSockets()
{
    for (QUdpSocket* socket : m_sockets) {
        disconnect(socket, &QUdpSocket::readyRead, this, &TevkPrinterFinder::getPrinterSettings);
        delete socket;
    }
    m_sockets.clear();
}

void TevkPrinterFinder::getPrinterAddress()
{
    clearSockets();
    const QList<QHostAddress> addresses = m_localAddressesSet ? m_localAddresses : TevkUtils::getLocalAddresses();
    for (const QHostAddress& address : addresses) {
        auto* socket = new QUdpSocket;
        if (!socket->bind(address, m_sourcePort))
            qDebug().noquote() << "Printer search: cannot bind" << address.toString() << m_sourcePort << ":"
                               << socket->errorString();
        // A socket whose bind failed is kept too, so socketCount() counts it.
        m_sockets.append(socket);
        connect(socket, &QUdpSocket::readyRead, this, &TevkPrinterFinder::getPrinterSettings);
    }
    static const QByteArray request("tevk_printer");
    for (QUdpSocket* socket : m_sockets)
        socket->writeDatagram(request, m_broadcast, m_printerPort);
}

void TevkPrinterFinder::getPrinterSettings()
{
    auto* socket = qobject_cast<QUdpSocket*>(sender());
    if (!socket)
        return;
    QList<PrinterSettings> found;
    // Reads until nothing is pending: readyRead is not emitted again for datagrams left unread.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        PrinterSettings settings;
        QString error;
        switch (TevkDiscoveryAnswer::parse(datagram.data(), datagram.senderAddress(), &settings, &error)) {
        case TevkDiscoveryAnswer::Result::Printer:
            found.append(settings);
            break;
        case TevkDiscoveryAnswer::Result::Invalid:
            qDebug().noquote() << "error: " + error;
            break;
        case TevkDiscoveryAnswer::Result::NoPrinter:
            break;
        }
    }
    // Emitted even when no datagram parsed as a printer, so the list may be empty.
    emit printerDetected(found);
}
