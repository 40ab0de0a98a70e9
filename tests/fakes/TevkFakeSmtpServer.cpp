/*
 * Plays a mail server for one client at a time and keeps what it was told. Each CRLF line is
 * either a command, recorded with whether the link was encrypted, or, after DATA, a line of the
 * message until a lone dot ends it. TLS starts with the connection or on STARTTLS, and login works
 * only once it is on. In silent mode lines are still recorded but nothing is answered.
 */
#include "TevkFakeSmtpServer.h"

#include <QHostAddress>
#include <QSslSocket>

TevkFakeSmtpServer::TevkFakeSmtpServer(const QSslCertificate& certificate, const QSslKey& key, QObject* parent)
    : QTcpServer(parent), m_certificate(certificate), m_key(key)
{
}

void TevkFakeSmtpServer::setAccount(const QString& user, const QString& password)
{
    m_user = user.toUtf8();
    m_password = password.toUtf8();
}

bool TevkFakeSmtpServer::listenOnLoopback()
{
    return listen(QHostAddress::LocalHost, 0);
}

QStringList TevkFakeSmtpServer::verbs() const
{
    QStringList out;
    for (const Command& c : m_commands)
        out << QString::fromLatin1(c.line.split(' ').first().toUpper());
    return out;
}

void TevkFakeSmtpServer::incomingConnection(qintptr descriptor)
{
    ++m_connections;
    // A new connection replaces the current one, and the half-read line and the DATA mode are
    // reset with it.
    if (m_socket) {
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = new QSslSocket(this);
    m_buffer.clear();
    m_inData = false;
    if (!m_socket->setSocketDescriptor(descriptor)) {
        m_socket->deleteLater();
        m_socket = nullptr;
        return;
    }
    // Set for both paths, since a plain connection may turn to TLS later.
    m_socket->setLocalCertificate(m_certificate);
    m_socket->setPrivateKey(m_key);
    m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(m_socket, &QSslSocket::readyRead, this, &TevkFakeSmtpServer::onReadyRead);
    if (m_silent)
        return;
    if (m_implicitTls) {
        connect(m_socket, &QSslSocket::encrypted, this, &TevkFakeSmtpServer::greet);
        m_socket->startServerEncryption();
    } else {
        greet();
    }
}

void TevkFakeSmtpServer::greet()
{
    reply("220 fake.smtp.test ESMTP");
}

void TevkFakeSmtpServer::reply(const QByteArray& text)
{
    if (m_socket && !m_silent) {
        m_socket->write(text + "\r\n");
        m_socket->flush();
    }
}

void TevkFakeSmtpServer::onReadyRead()
{
    auto* socket = qobject_cast<QSslSocket*>(sender());
    // A replaced socket lives until the event loop deletes it; its late signals must not be taken
    // for the new client's.
    if (socket != m_socket)
        return;
    m_buffer += m_socket->readAll();
    int end;
    while (m_socket && (end = m_buffer.indexOf("\r\n")) >= 0) {
        QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        if (m_inData) {
            if (line == ".") {
                m_inData = false;
                m_message = m_data;
                reply("250 queued");
                continue;
            }
            // The sender doubles a leading dot so that text cannot look like the end mark: ..a is
            // stored as .a. The lone dot has to be tested first.
            if (line.startsWith('.'))
                line.remove(0, 1);
            m_data += line + "\r\n";
            continue;
        }
        handleCommand(line);
    }
}

void TevkFakeSmtpServer::handleCommand(const QByteArray& line)
{
    const bool encrypted = m_socket->isEncrypted();
    m_commands.append({line, encrypted});
    if (m_silent)
        return;
    const QByteArray verb = line.split(' ').first().toUpper();
    if (verb == "EHLO") {
        // A hyphen after the code means more lines follow; the last line has a space.
        QByteArray text = "250-fake.smtp.test\r\n";
        if (m_offerStartTls && !encrypted)
            text += "250-STARTTLS\r\n";
        text += "250 AUTH PLAIN";
        reply(text);
    } else if (verb == "STARTTLS") {
        if (!m_offerStartTls || encrypted) {
            reply("502 not offered");
            return;
        }
        // This reply must leave in plain text, before the handshake begins.
        reply("220 ready for TLS");
        m_socket->startServerEncryption();
    } else if (verb == "AUTH") {
        // The login has to come on the same line as AUTH PLAIN: base64 of a zero byte, the user, a
        // zero byte and the password. For user u and password p that is AHUAcA==.
        const QList<QByteArray> words = line.split(' ');
        if (!encrypted) {
            reply("538 encryption required");
        } else if (words.size() == 3 && words.at(1).toUpper() == "PLAIN" &&
                   QByteArray::fromBase64(words.at(2)) == '\0' + m_user + '\0' + m_password) {
            reply("235 accepted");
        } else {
            reply("535 refused");
        }
    } else if (verb == "MAIL" || verb == "RCPT") {
        reply("250 ok");
    } else if (verb == "DATA") {
        m_inData = true;
        m_data.clear();
        reply("354 go ahead");
    } else if (verb == "QUIT") {
        reply("221 bye");
        m_socket->disconnectFromHost();
    } else {
        reply("502 unknown");
    }
}
