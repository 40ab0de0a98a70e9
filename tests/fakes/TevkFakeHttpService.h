#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>

class QTcpServer;
class QTcpSocket;

// A stand-in for the cloud service on 127.0.0.1, port 0. It records every request (method, path,
// headers, body) and answers from a table keyed by method and path. An answer can come late, never
// (silent), as a redirect or a challenge (extra headers), cut short (the connection closes after
// part of the announced body) or very large. With start(certificate, key) it speaks TLS only.
// Each recorded request also notes whether the client closed the connection afterwards.
class TevkFakeHttpService : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        bool silent = false;                            // read the request, never answer
        int delayMs = 0;                                // answer this long after the request arrived
        QList<QPair<QByteArray, QByteArray>> headers{}; // extra header lines ("Location", ...)
        qint64 fillBytes = 0;                           // when > 0, the body is this many 'x' bytes instead of body
        qint64 cutAfterBytes = -1;                      // when >= 0, send only this much of the body, then close
        // A file server: "Range: bytes=<n>-" is answered 206 with the body from n and its
        // Content-Range, n at or past the end 416; without a Range header the whole body, 200.
        bool servesRanges = false;
        // When >= 0, send only this much of the body, then keep the connection open in silence
        // (a transfer that hangs mid-way).
        qint64 stallAfterBytes = -1;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        bool closedByClient = false;
    };

    explicit TevkFakeHttpService(QObject* parent = nullptr);
    ~TevkFakeHttpService() override;

    bool start();
    // TLS on every connection with this identity.
    bool start(const QSslCertificate& certificate, const QSslKey& key);
    quint16 port() const;
    QString baseAddress() const; // "http://127.0.0.1:<port>" ("https://" with TLS)

    void setAnswer(const QByteArray& method, const QByteArray& path, const Answer& answer);

    const QList<Request>& requests() const { return m_requests; }
    // Forgets the recorded requests; connections still open no longer report on them.
    void clearRequests();
    // Off: requests are answered but not recorded (a long benchmark run keeps no log).
    void setKeepRequests(bool keep) { m_keepRequests = keep; }
    // Connections accepted so far (also those that never sent a whole request).
    int connectionCount() const { return m_connections; }

    // The fields of a form body, percent-decoded ("+" is a space), in the order sent.
    static QList<QPair<QString, QString>> formFields(const QByteArray& body);
    static QMap<QString, QString> formMap(const QByteArray& body);

signals:
    void requestReceived(int index);
    void connectionClosed(int index);

private:
    class Server;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void reply(QTcpSocket* socket, const Answer& answer, const QByteArray& range);
    // Bodies larger than this go out in pieces as the socket drains, without a copy per answer.
    static constexpr qint64 kStreamAbove = 1 << 20;
    struct Outgoing
    {
        QByteArray data;
        qint64 pos = 0;
        qint64 end = 0;
        bool close = false;
    };
    void pump(QTcpSocket* socket);
    QHash<QTcpSocket*, Outgoing> m_outgoing;

    QTcpServer* m_server = nullptr;
    bool m_tls = false;
    bool m_keepRequests = true;
    int m_connections = 0;
    QMap<QPair<QByteArray, QByteArray>, Answer> m_answers;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QTcpSocket*, int> m_lastRequest; // socket -> index of the last request it sent
};
