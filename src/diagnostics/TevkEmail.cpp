/*
 * Mails a set of files from the configured account to that same account. The shared instance
 * collects a title, attachment paths and the password; sendEmail then reads the server settings,
 * has buildMessage assemble the MIME text and passes it to the SMTP client. The password is taken
 * only from setPassword, so that call must come before sendEmail.
 */
#include "TevkEmail.h"

#include "TevkSmtpClient.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

namespace TevkLog {

Email* Email::ins = nullptr;

namespace {

// Plain printable ASCII goes into a header as it stands; anything else (a line break that would
// start a header of its own among it) as an RFC 2047 encoded word.
QByteArray headerText(const QString& text)
{
    bool plain = true;
    for (const QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (plain)
        return text.toLatin1();
    // For example, "é" is the bytes C3 A9 and becomes "=?UTF-8?B?w6k=?=".
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray quotedName(const QString& name)
{
    QByteArray text = headerText(name);
    // Backslashes are doubled first; in the other order, the ones added before quotes would be
    // doubled as well.
    text.replace('\\', "\\\\");
    text.replace('"', "\\\"");
    return '"' + text + '"';
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Each line of 76 characters gains two for its line break, hence the 38. For example, 100
    // bytes encode to 136 characters, giving lines of 76 and 60 and 140 bytes in all, within the
    // 141 reserved.
    out.reserve(encoded.size() + encoded.size() / 38 + 2);
    for (int i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

} // namespace

Email::Email(QObject* parent) : QObject(parent) {}

Email* Email::getInstance()
{
    if (!ins)
        ins = new Email;
    return ins;
}

void Email::setEmailTitle(QString title)
{
    m_title = std::move(title);
}

void Email::addAttachment(QString path)
{
    // Only the path is stored; the file is read when the message is built, so it must still exist
    // then.
    m_attachments.append(std::move(path));
}

void Email::setPassword(const QString& password)
{
    m_password = password;
}

QByteArray Email::buildMessage(const QString& account) const
{
    // The underscores are outside the base64 alphabet, so no line of attachment data can be
    // mistaken for the boundary.
    const QByteArray boundary = "=_tevk_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QByteArray address = '<' + account.toUtf8() + '>';
    QByteArray message;
    message += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    message += "From: " + address + "\r\n";
    message += "To: " + address + "\r\n";
    message += "Subject: " + headerText(m_title) + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: multipart/related; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const QString& path : m_attachments) {
        QFile file(path);
        // A missing or unreadable file is left out and the message goes on without it; the result
        // of sendEmail does not show this.
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = quotedName(QFileInfo(path).fileName());
        message += "--" + boundary + "\r\n";
        message += "Content-Type: application/octet-stream; name=" + name + "\r\n";
        message += "Content-Transfer-Encoding: base64\r\n";
        message += "Content-Disposition: attachment; filename=" + name + "\r\n\r\n";
        message += base64Lines(file.readAll());
    }
    message += "--" + boundary + "--\r\n";
    return message;
}

bool Email::sendEmail()
{
    QSettings settings;
    const QString host = settings.value(kHostKey).toString().trimmed();
    const uint port = settings.value(kPortKey).toUInt();
    const QString account = settings.value(kAccountKey).toString().trimmed();
    const QString security = settings.value(kSecurityKey).toString().trimmed().toLower();
    // A port that is not a number reads as 0 and is refused here. The upper limit keeps the later
    // cast to 16 bits exact: 65537 would turn into 1.
    if (host.isEmpty() || port == 0 || port > 65535 || account.isEmpty() || m_password.isEmpty())
        return false;
    // An unset security value means STARTTLS, while an unknown one stops the send instead of
    // falling back to a default.
    TevkSmtpClient::Security mode = TevkSmtpClient::Security::StartTls;
    if (security == QLatin1String("smtps"))
        mode = TevkSmtpClient::Security::Smtps;
    else if (!security.isEmpty() && security != QLatin1String("starttls"))
        return false;

    const QByteArray message = buildMessage(account);
    TevkSmtpClient client(host, quint16(port), mode);
    // The chain stops at the first step that fails, so nothing is mailed without a successful
    // login.
    const bool sent =
        client.connectToHost() && client.login(account, m_password) && client.sendMail(account, account, message);
    client.quit();
    return sent;
}

} // namespace TevkLog
