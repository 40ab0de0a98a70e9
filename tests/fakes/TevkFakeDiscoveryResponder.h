#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;

// A printer's discovery responder on loopback (or, in a network namespace, on any address):
// records every request datagram and answers each with the scripted datagrams, to its sender.
class TevkFakeDiscoveryResponder : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray data;
        QHostAddress from;
        quint16 fromPort = 0;
    };

    explicit TevkFakeDiscoveryResponder(QObject* parent = nullptr);

    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    void setAnswers(const QList<QByteArray>& answers) { m_answers = answers; }
    const QList<Request>& requests() const { return m_requests; }

private:
    void onReadyRead();

    QUdpSocket* m_socket;
    QList<QByteArray> m_answers;
    QList<Request> m_requests;
};
