#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace TevkLog {

// Mails files (log files, crash reports) as the attachments of one message to the diagnostics
// mailbox. Server, port and mailbox come from the settings below and are empty until someone
// configures them; the password is handed in at run time and never stored.
class Email : public QObject
{
    Q_OBJECT
public:
    // Settings keys. The account is the login, the sender and the only recipient.
    static constexpr const char* kHostKey = "Email/host";
    static constexpr const char* kPortKey = "Email/port";
    static constexpr const char* kAccountKey = "Email/account";
    // "starttls" (the default) or "smtps"; there is no unencrypted mode.
    static constexpr const char* kSecurityKey = "Email/security";

    explicit Email(QObject* parent = nullptr);

    static Email* getInstance();

    void setEmailTitle(QString title);
    // Paths are kept for every later send; a path whose file is missing at sending is left out.
    void addAttachment(QString path);
    // Kept in memory only, for the sends of this process.
    void setPassword(const QString& password);

    // One message with the title as subject and one part per existing file. Blocks the calling
    // thread for the dialogue; true only when connecting, logging in and sending all succeeded.
    // False at once, without connecting, while the server, account or password is missing.
    bool sendEmail();

    void getSystemInfo() {}
    void getUserInfo(QString) {}
    void preSendInfo() {}
    QString onGetSystemName() { return QString(); }

private:
    QByteArray buildMessage(const QString& account) const;

    static Email* ins;
    QString m_title;
    QStringList m_attachments;
    QString m_password;
};

} // namespace TevkLog
