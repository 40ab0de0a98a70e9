#pragma once

#include <QByteArray>
#include <QSslSocket>
#include <QString>

// A blocking SMTP client for one message, run on the calling thread. It speaks only over TLS:
// either TLS from the first byte (SMTPS) or STARTTLS right after the greeting, and it refuses to
// log in on a connection that is not encrypted. Every step waits at most the time-out for the
// server's answer.
class TevkSmtpClient
{
public:
    enum class Security
    {
        StartTls,
        Smtps
    };

    TevkSmtpClient(const QString& host, quint16 port, Security security, int timeoutMs = 5000);
    ~TevkSmtpClient();
    TevkSmtpClient(const TevkSmtpClient&) = delete;
    TevkSmtpClient& operator=(const TevkSmtpClient&) = delete;

    // Connects, reads the greeting, says EHLO and brings up TLS (then says EHLO again).
    bool connectToHost();
    // AUTH PLAIN; only on an encrypted connection.
    bool login(const QString& user, const QString& password);
    // MAIL FROM, RCPT TO, DATA with the message (CRLF line ends; dot-stuffed here).
    bool sendMail(const QString& from, const QString& to, const QByteArray& message);
    // QUIT when a connection exists, then closes it.
    void quit();

private:
    bool readReply(int* code);
    bool readLine(QByteArray* line);
    bool sendLine(const QByteArray& line);
    bool command(const QByteArray& line, int expected, int alsoAccepted = 0);
    bool ehlo();

    QSslSocket m_socket;
    QString m_host;
    quint16 m_port = 0;
    Security m_security = Security::StartTls;
    int m_timeoutMs = 5000;
    QByteArray m_lastReplyText; // the reply lines of the last answer, for the capability list
    bool m_inStep = false;      // the last command still waits for its answer
};
