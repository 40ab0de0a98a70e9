/*
 * Binds a UDP socket and serves it from the thread's event loop: each datagram is stored with its
 * sender, then all scripted answers go back there. Without answers it only records.
 */
#include "TevkFakeDiscoveryResponder.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

TevkFakeDiscoveryResponder::TevkFakeDiscoveryResponder(QObject* parent)
    : QObject(parent), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &TevkFakeDiscoveryResponder::onReadyRead);
}

bool TevkFakeDiscoveryResponder::listen(const QHostAddress& address, quint16 port)
{
    return m_socket->bind(address, port);
}

quint16 TevkFakeDiscoveryResponder::port() const
{
    return m_socket->localPort();
}

void TevkFakeDiscoveryResponder::onReadyRead()
{
    // One readyRead can stand for several datagrams, so the queue is emptied each time.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        m_requests.append({d.data(), d.senderAddress(), quint16(d.senderPort())});
        for (const QByteArray& answer : m_answers)
            m_socket->writeDatagram(answer, d.senderAddress(), quint16(d.senderPort()));
    }
}
