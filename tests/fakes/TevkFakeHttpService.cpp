/*
 * Serves scripted HTTP or HTTPS answers on loopback, driven by socket signals in the owner's event
 * loop. Bytes collect in a buffer for each socket until a request is complete; it is then
 * recorded, matched by method and path, and answered at once, after a delay or not at all. Large
 * bodies are sent in pieces as the socket drains. The state of a connection is kept in maps keyed
 * by its socket and removed when it disconnects.
 */
#include "TevkFakeHttpService.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

// Hands out QSslSockets that start the server side of TLS at once when an identity is set.
class TevkFakeHttpService::Server : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;
    // Both must be set before listening starts, since they are read for each new connection.
    QSslCertificate certificate;
    QSslKey key;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // An SSL socket on which encryption is never started behaves like a plain TCP socket, so
        // one type serves both schemes.
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (!certificate.isNull()) {
            socket->setLocalCertificate(certificate);
            socket->setPrivateKey(key);
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            socket->startServerEncryption();
        }
        // Queued before the handshake is finished. The rest of it runs in the event loop, and
        // readyRead then delivers decrypted data.
        addPendingConnection(socket);
    }
};

TevkFakeHttpService::TevkFakeHttpService(QObject* parent) : QObject(parent), m_server(new Server(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TevkFakeHttpService::onNewConnection);
}

TevkFakeHttpService::~TevkFakeHttpService() = default;

bool TevkFakeHttpService::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool TevkFakeHttpService::start(const QSslCertificate& certificate, const QSslKey& key)
{
    // The cast holds because the constructor creates no other kind of server.
    auto* server = static_cast<Server*>(m_server);
    server->certificate = certificate;
    server->key = key;
    m_tls = true;
    return start();
}

quint16 TevkFakeHttpService::port() const
{
    return m_server->serverPort();
}

QString TevkFakeHttpService::baseAddress() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

void TevkFakeHttpService::setAnswer(const QByteArray& method, const QByteArray& path, const Answer& answer)
{
    // A second answer for the same method and path replaces the first. The path is compared as it
    // stands in the request line, with its query string.
    m_answers.insert(qMakePair(method, path), answer);
}

void TevkFakeHttpService::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_connections;
        // An answer goes out at once, not held back for the client's delayed acknowledgement.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const int index = m_lastRequest.value(socket, -1);
            if (index >= 0 && index < m_requests.size()) {
                m_requests[index].closedByClient = true;
                emit connectionClosed(index);
            }
            // The entries must go with the socket, as a later one could get the same address and
            // inherit them. Deletion is put off because the socket's own signal is still running.
            m_buffers.remove(socket);
            m_lastRequest.remove(socket);
            m_outgoing.remove(socket);
            socket->deleteLater();
        });
    }
}

void TevkFakeHttpService::onReadyRead(QTcpSocket* socket)
{
    // Acknowledge at once: a client that writes a request's head and body separately would
    // otherwise wait out the delayed acknowledgement (40 ms) before its body leaves.
    const int one = 1;
    // Linux doesn't keep this option set for good, so it is set again on each read.
    setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    m_buffers[socket] += socket->readAll();
    for (;;) {
        // An answer that closes the connection ends the socket's entry inside reply().
        if (!m_buffers.contains(socket))
            return;
        // Looked up again in each turn, because reply() may have removed the entry that an earlier
        // reference pointed to.
        QByteArray& buffer = m_buffers[socket];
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
        // The 4 is the blank line's "\r\n\r\n". With the header end at 100 and a length of 20, the
        // request needs 124 bytes; until then all of it stays in the buffer. A missing
        // Content-Length counts as 0.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Bytes after this request stay and are read as the next one in the following turn.
        buffer.remove(0, headerEnd + 4 + length);
        int index = -1;
        if (m_keepRequests) {
            m_requests.append(request);
            index = m_requests.size() - 1;
            m_lastRequest.insert(socket, index);
            emit requestReceived(index);
        }

        const auto found = m_answers.constFind(qMakePair(request.method, request.path));
        Answer answer;
        if (found != m_answers.constEnd())
            answer = *found;
        else
            answer.status = 404;
        // The request is recorded, but the client gets no answer and the connection stays open.
        if (answer.silent)
            continue;
        const QByteArray range = request.headers.value("range");
        if (answer.delayMs > 0) {
            // The client may be gone when the timer fires, and the guarded pointer is null then.
            // The answer is copied, so a later setAnswer() doesn't change one already under way.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(answer.delayMs, this, [this, guarded, answer, range] {
                if (guarded)
                    reply(guarded, answer, range);
            });
        } else {
            reply(socket, answer, range);
        }
    }
}

void TevkFakeHttpService::reply(QTcpSocket* socket, const Answer& answer, const QByteArray& range)
{
    const QByteArray body = answer.fillBytes > 0 ? QByteArray(int(answer.fillBytes), 'x') : answer.body;
    int status = answer.status;
    qint64 first = 0;
    // Both ends are inclusive, so an empty body gives -1 and a length of 0.
    qint64 last = body.size() - 1;
    QList<QPair<QByteArray, QByteArray>> headers = answer.headers;
    // Only the open form "bytes=N-" is served. Other ranges get the whole body with the scripted
    // status.
    if (answer.servesRanges && range.startsWith("bytes=") && range.endsWith('-')) {
        bool ok = false;
        first = range.mid(6, range.size() - 7).toLongLong(&ok);
        if (!ok || first >= body.size()) {
            status = 416;
            first = 0;
            last = -1;
            headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(body.size())));
        } else {
            status = 206;
            headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(first) + "-" +
                                                                      QByteArray::number(last) + "/" +
                                                                      QByteArray::number(body.size())));
        }
    }
    // Content-Length keeps this value even when the body is cut or stalls below, so the client can
    // tell that bytes are missing.
    const qint64 length = last - first + 1;
    static const QMap<int, QByteArray> reasons{{200, "OK"}, {206, "Partial Content"}, {416, "Range Not Satisfiable"}};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reasons.value(status, "Error") +
                      "\r\nContent-Type: " + answer.contentType + "\r\nContent-Length: " + QByteArray::number(length) +
                      "\r\n";
    for (const auto& header : headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    Outgoing out;
    out.data = body;
    out.pos = first;
    out.end = first + length;
    // A cut closes the connection after its bytes, a stall leaves it open and idle. If both are
    // set, the cut wins.
    if (answer.cutAfterBytes >= 0) {
        out.end = qMin(out.end, first + answer.cutAfterBytes);
        out.close = true;
    } else if (answer.stallAfterBytes >= 0) {
        out.end = qMin(out.end, first + answer.stallAfterBytes);
    }
    // A small answer leaves in one write, head and body together, as a real server's would.
    if (out.end - out.pos <= kStreamAbove) {
        socket->write(head + body.mid(int(out.pos), int(out.end - out.pos)));
        if (out.close) {
            socket->flush();
            socket->disconnectFromHost();
        }
        return;
    }
    socket->write(head);
    // The entry must exist before pump() runs, which finds its work only there.
    m_outgoing.insert(socket, out);
    pump(socket);
}

void TevkFakeHttpService::pump(QTcpSocket* socket)
{
    // Small answers and finished ones have no entry, but their bytesWritten signals arrive here
    // too.
    const auto found = m_outgoing.find(socket);
    if (found == m_outgoing.end())
        return;
    Outgoing& out = *found;
    constexpr qint64 kPiece = 256 * 1024;
    // Stops once 1 MiB is waiting in the socket, and bytesWritten calls again when some of it has
    // left. A large body is thus not copied into the socket's buffer all at once.
    while (out.pos < out.end && socket->bytesToWrite() < 4 * kPiece) {
        const qint64 n = qMin(kPiece, out.end - out.pos);
        socket->write(out.data.constData() + out.pos, n);
        out.pos += n;
    }
    if (out.pos < out.end)
        return;
    // Copied first, since erasing destroys what out refers to. Erasing comes before the
    // disconnect, whose handler removes the same entry and would leave the iterator invalid.
    const bool close = out.close;
    m_outgoing.erase(found);
    if (close) {
        socket->flush();
        socket->disconnectFromHost();
    }
}

void TevkFakeHttpService::clearRequests()
{
    m_requests.clear();
    // Indexes start at 0 again. A connection that is still open would otherwise mark a new request
    // as closed under its old index.
    m_lastRequest.clear();
}

QList<QPair<QString, QString>> TevkFakeHttpService::formFields(const QByteArray& body)
{
    QList<QPair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray& pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs are replaced before percent decoding, so that an encoded plus survives:
        // "a+b%2Bc" becomes "a b+c". A pair without '=' is a key with an empty value.
        key.replace('+', ' ');
        value.replace('+', ' ');
        fields.append(qMakePair(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                                QString::fromUtf8(QByteArray::fromPercentEncoding(value))));
    }
    return fields;
}

QMap<QString, QString> TevkFakeHttpService::formMap(const QByteArray& body)
{
    // Of repeated keys the last one wins: "a=1&a=2" gives only 2. formFields() keeps both, in
    // their order.
    QMap<QString, QString> map;
    for (const auto& field : formFields(body))
        map.insert(field.first, field.second);
    return map;
}
