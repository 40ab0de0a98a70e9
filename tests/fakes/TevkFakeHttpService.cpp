#include "TevkFakeHttpService.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

TevkFakeHttpService::TevkFakeHttpService(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TevkFakeHttpService::onNewConnection);
}

TevkFakeHttpService::~TevkFakeHttpService() = default;

bool TevkFakeHttpService::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TevkFakeHttpService::port() const
{
    return m_server->serverPort();
}

QString TevkFakeHttpService::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void TevkFakeHttpService::setAnswer(const QByteArray& method, const QByteArray& path, const Answer& answer)
{
    m_answers.insert(qMakePair(method, path), answer);
}

void TevkFakeHttpService::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const int index = m_lastRequest.value(socket, -1);
            if (index >= 0 && index < m_requests.size()) {
                m_requests[index].closedByClient = true;
                emit connectionClosed(index);
            }
            m_buffers.remove(socket);
            m_lastRequest.remove(socket);
            socket->deleteLater();
        });
    }
}

void TevkFakeHttpService::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        const int index = m_requests.size() - 1;
        m_lastRequest.insert(socket, index);
        emit requestReceived(index);

        const auto found = m_answers.constFind(qMakePair(request.method, request.path));
        Answer answer;
        if (found != m_answers.constEnd())
            answer = *found;
        else
            answer.status = 404;
        if (answer.silent)
            continue;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + (answer.status == 200 ? " OK" : " Error") +
                           "\r\nContent-Type: " + answer.contentType +
                           "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
        socket->write(reply);
    }
}

void TevkFakeHttpService::clearRequests()
{
    m_requests.clear();
    m_lastRequest.clear();
}
