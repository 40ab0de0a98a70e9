/*
 * Sends a canned JSON response, from a timer, to local connections that are still open when it
 * fires, without reading the request. start() must succeed before baseAddress() is called, because
 * the port is known only once the server listens.
 */
#include "helper_late_http.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

LateHttpServer::LateHttpServer(int delayMs, QByteArray body, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_delayMs(delayMs), m_body(std::move(body))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // The client may leave before the timer fires; this pointer then turns null instead of
            // dangling.
            QPointer<QTcpSocket> guarded(socket);
            // Shared by both lambdas, so that a disconnect after the answer is not counted as an
            // early one.
            auto answered = QSharedPointer<bool>::create(false);
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, answered] {
                if (!*answered)
                    ++m_closedBeforeAnswer;
                socket->deleteLater();
            });
            // Whatever the request, one answer after the delay.
            QTimer::singleShot(m_delayMs, this, [this, guarded, answered] {
                if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
                    return;
                *answered = true;
                guarded->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                ++m_answersWritten;
            });
        }
    });
}

bool LateHttpServer::start()
{
    // Port 0 lets the system pick a free port.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString LateHttpServer::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}
