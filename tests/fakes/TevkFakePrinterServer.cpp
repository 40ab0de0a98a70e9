/*
 * Runs a TCP server and its sockets on a private thread, passes what clients send to one shared
 * simulator engine and writes back what the engine returns. Calls that touch the sockets reach
 * that thread through blocking invocations on m_context, so they return once the work there is
 * done; made from the server thread itself they would deadlock. m_sockets is used on that thread
 * alone, while the counters are read from outside and sit behind m_mutex.
 */
#include "TevkFakePrinterServer.h"

#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

TevkFakePrinterServer::TevkFakePrinterServer(TevkPrinterSimulator* engine) : m_engine(engine), m_context(new QObject)
{
    m_thread.setObjectName("fake printer");
    // The context has no parent because Qt refuses to move an object that has one.
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

TevkFakePrinterServer::~TevkFakePrinterServer()
{
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            const QList<QTcpSocket*> sockets = m_sockets;
            m_sockets.clear();
            for (QTcpSocket* s : sockets) {
                // Cutting the signals first keeps the disconnected handler from running on a
                // socket that is being deleted. The sockets go before the server, which owns them
                // as children.
                s->disconnect();
                delete s;
            }
            delete m_server;
            m_server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // Deleted only after the thread has ended, when no event can reach it.
    delete m_context;
}

quint16 TevkFakePrinterServer::start(const QHostAddress& address, quint16 port)
{
    quint16 result = 0;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            m_server = new QTcpServer;
            if (!m_server->listen(address, port))
                return;
            QObject::connect(m_server, &QTcpServer::newConnection, m_context, [this] { onNewConnection(); });
            result = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    m_port = result;
    return result;
}

void TevkFakePrinterServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_sockets.append(socket);
        {
            QMutexLocker lock(&m_mutex);
            ++m_connections;
            ++m_open;
            m_peerPorts.append(socket->peerPort());
        }
        QObject::connect(socket, &QTcpSocket::readyRead, m_context, [this, socket] { onReadyRead(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, m_context, [this, socket] {
            {
                QMutexLocker lock(&m_mutex);
                --m_open;
            }
            m_sockets.removeAll(socket);
            socket->deleteLater();
        });
    }
}

void TevkFakePrinterServer::onReadyRead(QTcpSocket* socket)
{
    bool close = false;
    QByteArray reply;
    // In pieces of at most 64 KiB through one reused buffer: a simulator that fell behind a fast
    // sender would otherwise take megabytes at once into a fresh array each time, and the cost of
    // faulting those pages in made it fall further behind, so that it timed itself, not the sender.
    constexpr qint64 kPiece = 64 * 1024;
    // With 150000 bytes waiting, the engine gets 65536, 65536 and 18928. Once it asks to close,
    // the rest stays unread.
    while (!close && socket->bytesAvailable() > 0) {
        m_readBuffer.resize(int(qMin(socket->bytesAvailable(), kPiece)));
        const qint64 got = socket->read(m_readBuffer.data(), m_readBuffer.size());
        if (got <= 0)
            break;
        m_readBuffer.resize(int(got));
        reply.append(m_engine->feedStream(m_readBuffer, &close));
    }
    if (!reply.isEmpty())
        socket->write(reply);
    if (close) {
        // abort drops unsent bytes, so the reply is pushed out first.
        socket->flush();
        socket->abort();
    }
}

void TevkFakePrinterServer::sendRaw(const QByteArray& bytes)
{
    QMetaObject::invokeMethod(
        m_context,
        [this, bytes] {
            for (QTcpSocket* s : m_sockets) {
                s->write(bytes);
                s->flush();
            }
        },
        Qt::BlockingQueuedConnection);
}

void TevkFakePrinterServer::closeClients()
{
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            // A copy, since a socket with nothing left to send can disconnect at once, and its
            // handler then takes it out of m_sockets.
            const QList<QTcpSocket*> sockets = m_sockets;
            for (QTcpSocket* s : sockets)
                s->disconnectFromHost();
        },
        Qt::BlockingQueuedConnection);
}

int TevkFakePrinterServer::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

int TevkFakePrinterServer::openConnections() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

QList<quint16> TevkFakePrinterServer::peerPorts() const
{
    QMutexLocker lock(&m_mutex);
    return m_peerPorts;
}
