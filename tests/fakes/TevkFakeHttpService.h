#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>

class QTcpServer;
class QTcpSocket;

// A stand-in for the cloud service on 127.0.0.1, port 0. It records every request (method, path,
// headers, body) and answers from a table keyed by method and path; a route marked silent reads
// the request and never answers, so time-outs can be tested. Each recorded request also notes
// whether the client closed the connection afterwards.
class TevkFakeHttpService : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        bool silent = false; // read the request, never answer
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
    quint16 port() const;
    QString baseAddress() const; // "http://127.0.0.1:<port>"

    void setAnswer(const QByteArray& method, const QByteArray& path, const Answer& answer);

    const QList<Request>& requests() const { return m_requests; }
    // Forgets the recorded requests; connections still open no longer report on them.
    void clearRequests();

signals:
    void requestReceived(int index);
    void connectionClosed(int index);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server = nullptr;
    QMap<QPair<QByteArray, QByteArray>, Answer> m_answers;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QTcpSocket*, int> m_lastRequest; // socket -> index of the last request it sent
};
