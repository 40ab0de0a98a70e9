#pragma once

#include "TevkPrinterSimulator.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>

class QTcpServer;
class QTcpSocket;

// The printer simulator on TCP: a server on a thread of its own (so that a client that blocks
// while writing cannot stall it), in front of one frame engine. Loopback only.
class TevkFakePrinterServer
{
public:
    explicit TevkFakePrinterServer(TevkPrinterSimulator* engine);
    ~TevkFakePrinterServer();
    TevkFakePrinterServer(const TevkFakePrinterServer&) = delete;
    TevkFakePrinterServer& operator=(const TevkFakePrinterServer&) = delete;

    // Listens on `address` (127.0.0.1 or another loopback address) and `port` (0: any); returns
    // the port, or 0 when it could not listen.
    quint16 start(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }

    // Raw bytes to every connected client, as they stand.
    void sendRaw(const QByteArray& bytes);
    // Closes every connection from the server's side.
    void closeClients();

    int connectionCount() const;
    int openConnections() const;
    QList<quint16> peerPorts() const;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    TevkPrinterSimulator* m_engine;
    QThread m_thread;
    QObject* m_context; // lives on m_thread: every socket call runs there
    QTcpServer* m_server = nullptr;
    QList<QTcpSocket*> m_sockets;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    int m_connections = 0;
    int m_open = 0;
    QList<quint16> m_peerPorts;
    QByteArray m_readBuffer; // used on m_thread only
};
