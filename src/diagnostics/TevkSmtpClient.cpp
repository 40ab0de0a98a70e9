/*
 * Carries one SMTP dialogue over a blocking socket, in the order connectToHost(), login(),
 * sendMail(), quit(). command() writes a line through sendLine(), reads the answer through
 * readReply() and compares the codes, so a step fails alike on a write error, a time-out, a
 * malformed reply or an unexpected code. m_inStep is raised while the server owes an answer and
 * tells quit() whether to wait for one.
 */
#include "TevkSmtpClient.h"

#include <QDeadlineTimer>
#include <QHostInfo>

namespace {
// A reply line longer than this, or a reply of more lines, is not a server we talk to.
constexpr int kMaxLineBytes = 4096;
constexpr int kMaxReplyLines = 256;

// An address goes into a command line between angle brackets; anything that could end the
// command or the brackets is refused.
bool isPlainAddress(const QString& address)
{
    if (address.isEmpty())
        return false;
    for (const QChar c : address) {
        // The range up to 0x20 takes in space, CR and LF, so "a@b\r\nDATA" is refused instead of
        // becoming two commands.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    }
    return true;
}
} // namespace

TevkSmtpClient::TevkSmtpClient(const QString& host, quint16 port, Security security, int timeoutMs)
    : m_host(host), m_port(port), m_security(security), m_timeoutMs(timeoutMs)
{
}

TevkSmtpClient::~TevkSmtpClient()
{
    m_socket.abort();
}

bool TevkSmtpClient::readLine(QByteArray* line)
{
    // One deadline spans the whole line, however many chunks it arrives in; a full wait per chunk
    // would let a slow server stretch the line far beyond the time-out.
    QDeadlineTimer deadline(m_timeoutMs);
    while (!m_socket.canReadLine()) {
        if (m_socket.bytesAvailable() > kMaxLineBytes)
            return false;
        if (deadline.hasExpired() || !m_socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    *line = m_socket.readLine(kMaxLineBytes + 1);
    // The size cap can cut a long line short; the missing newline then gets it refused.
    return line->endsWith('\n');
}

bool TevkSmtpClient::readReply(int* code)
{
    m_lastReplyText.clear();
    for (int i = 0; i < kMaxReplyLines; ++i) {
        QByteArray line;
        if (!readLine(&line))
            return false;
        // Three digits and one more byte are the least accepted, which also keeps at(3) in range:
        // a bare "250\n" just passes.
        if (line.size() < 4)
            return false;
        bool ok = false;
        const int value = line.left(3).toInt(&ok);
        if (!ok)
            return false;
        m_lastReplyText += line.mid(4).trimmed() + '\n';
        if (line.at(3) == ' ' || line.at(3) == '\r' || line.at(3) == '\n') {
            *code = value;
            // Lowered only after a complete reply, so a time-out or a malformed line leaves it
            // raised for quit().
            m_inStep = false;
            return true;
        }
        if (line.at(3) != '-')
            return false;
    }
    return false;
}

bool TevkSmtpClient::sendLine(const QByteArray& line)
{
    // Raised before the write, so that a command sent only in part also counts as unanswered.
    m_inStep = true;
    if (m_socket.write(line + "\r\n") < 0)
        return false;
    QDeadlineTimer deadline(m_timeoutMs);
    while (m_socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !m_socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

bool TevkSmtpClient::command(const QByteArray& line, int expected, int alsoAccepted)
{
    int code = 0;
    if (!sendLine(line) || !readReply(&code))
        return false;
    // Zero for alsoAccepted means there is no second code; the extra test keeps a reply of 000
    // from matching it.
    return code == expected || (alsoAccepted && code == alsoAccepted);
}

bool TevkSmtpClient::ehlo()
{
    QString name = QHostInfo::localHostName();
    if (name.isEmpty() || !isPlainAddress(name))
        name = QStringLiteral("localhost");
    return command("EHLO " + name.toLatin1(), 250);
}

bool TevkSmtpClient::connectToHost()
{
    // In SMTP the server speaks first, so its greeting is owed before any command goes out.
    m_inStep = true;
    if (m_security == Security::Smtps) {
        m_socket.connectToHostEncrypted(m_host, m_port);
        if (!m_socket.waitForEncrypted(m_timeoutMs))
            return false;
    } else {
        m_socket.connectToHost(m_host, m_port);
        if (!m_socket.waitForConnected(m_timeoutMs))
            return false;
    }
    int code = 0;
    if (!readReply(&code) || code != 220)
        return false;
    if (!ehlo())
        return false;
    if (m_security == Security::Smtps)
        return true;

    // The capabilities must be searched now, because the next command overwrites m_lastReplyText.
    bool offered = false;
    for (const QByteArray& capability : m_lastReplyText.split('\n'))
        offered = offered || capability.trimmed().toUpper() == "STARTTLS";
    if (!offered)
        return false;
    if (!command("STARTTLS", 220))
        return false;
    // Anything the server sent after its 220 came before TLS and cannot be trusted.
    if (m_socket.bytesAvailable() > 0)
        return false;
    m_socket.startClientEncryption();
    if (!m_socket.waitForEncrypted(m_timeoutMs))
        return false;
    return ehlo();
}

bool TevkSmtpClient::login(const QString& user, const QString& password)
{
    if (!m_socket.isEncrypted())
        return false;
    // PLAIN joins an empty authorisation identity, the user and the password with zero bytes: user
    // "a" and password "b" give the four bytes 0, 'a', 0, 'b' before Base64.
    const QByteArray token = '\0' + user.toUtf8() + '\0' + password.toUtf8();
    return command("AUTH PLAIN " + token.toBase64(), 235);
}

bool TevkSmtpClient::sendMail(const QString& from, const QString& to, const QByteArray& message)
{
    if (!m_socket.isEncrypted() || !isPlainAddress(from) || !isPlainAddress(to))
        return false;
    if (!command("MAIL FROM:<" + from.toUtf8() + '>', 250))
        return false;
    if (!command("RCPT TO:<" + to.toUtf8() + '>', 250, 251))
        return false;
    if (!command("DATA", 354))
        return false;

    QByteArray body;
    body.reserve(message.size() + message.size() / 64 + 8);
    // Line by line, a bare LF becomes CRLF and a leading dot is doubled, since a line holding one
    // dot ends the message: ".x" goes out as "..x".
    for (const QByteArray& line : message.split('\n')) {
        QByteArray text = line;
        if (text.endsWith('\r'))
            text.chop(1);
        if (text.startsWith('.'))
            body += '.';
        body += text + "\r\n";
    }
    if (message.endsWith('\n'))
        body.chop(2); // split() gave an empty last piece
    // sendLine() appends the CRLF that completes the end mark, so the body stops at the dot.
    body += '.';
    return command(body, 250);
}

void TevkSmtpClient::quit()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        // A server that left the last command unanswered gets QUIT without a wait for it.
        const bool inSync = !m_inStep;
        if (m_socket.write("QUIT\r\n") > 0) {
            m_socket.waitForBytesWritten(m_timeoutMs);
            int code = 0;
            if (inSync)
                readReply(&code);
        }
    }
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.waitForDisconnected(1000);
    m_socket.abort();
}
