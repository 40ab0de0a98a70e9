#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTcpServer>

class QSslSocket;

// An SMTP server for tests, on 127.0.0.1 with a port of the system's choice. It records every
// command line and the last message; it offers STARTTLS (or speaks TLS from the start), accepts
// AUTH PLAIN for one account only over TLS, and can be told to offer no STARTTLS or to stay
// silent. One client at a time.
class TevkFakeSmtpServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Command
    {
        QByteArray line; // without CRLF
        bool encrypted = false;
    };

    TevkFakeSmtpServer(const QSslCertificate& certificate, const QSslKey& key, QObject* parent = nullptr);

    void setAccount(const QString& user, const QString& password);
    void setOfferStartTls(bool offer) { m_offerStartTls = offer; }
    void setImplicitTls(bool implicit) { m_implicitTls = implicit; }
    // Accepts connections and never writes a byte.
    void setSilent(bool silent) { m_silent = silent; }

    bool listenOnLoopback();

    const QList<Command>& commands() const { return m_commands; }
    // The first word of each command, upper case.
    QStringList verbs() const;
    // The last message received after DATA, with the dot-stuffing undone.
    QByteArray message() const { return m_message; }
    int connectionCount() const { return m_connections; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void greet();
    void onReadyRead();
    void handleCommand(const QByteArray& line);
    void reply(const QByteArray& text);

    QSslCertificate m_certificate;
    QSslKey m_key;
    QByteArray m_user;
    QByteArray m_password;
    bool m_offerStartTls = true;
    bool m_implicitTls = false;
    bool m_silent = false;

    QSslSocket* m_socket = nullptr;
    QByteArray m_buffer;
    bool m_inData = false;
    QByteArray m_data;
    QByteArray m_message;
    QList<Command> m_commands;
    int m_connections = 0;
};
