// The log mailer against the fake SMTP server on 127.0.0.1, which presents a certificate made
// for this run and trusted by this test process only.
#include "TevkEmail.h"
#include "TevkFakeSmtpServer.h"
#include "TevkTestCertificate.h"
#include "TevkTestEnv.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUuid>
#include <QtConcurrent>

namespace {

const QString kAccount = "diagnostics@mail.test";

struct Part
{
    QByteArray headers;
    QByteArray body;
};

// Finds the first header of that name, in any case, and returns an empty array when there is none.
// Trimming also removes the '\r', so it works on the CRLF top headers and on the '\n' headers that
// parts() builds. Folded continuation lines are not joined.
QByteArray headerValue(const QByteArray& headers, const QByteArray& name)
{
    for (const QByteArray& line : headers.split('\n')) {
        // The colon belongs to the comparison, so that a short name such as "To" doesn't match a
        // longer header that starts with it.
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

// The parts of a multipart message, split at its boundary.
QList<Part> parts(const QByteArray& message, QByteArray* topHeaders)
{
    const int headerEnd = message.indexOf("\r\n\r\n");
    *topHeaders = message.left(headerEnd);
    const QByteArray type = headerValue(*topHeaders, "Content-Type");
    const int at = type.indexOf("boundary=\"");
    // 10 is the length of boundary=" with its quote. With at = 20 and the closing quote at 33, the
    // value starts at 30 and has 33 - 20 - 10 = 3 characters.
    const QByteArray boundary = type.mid(at + 10, type.indexOf('"', at + 10) - at - 10);
    QList<Part> out;
    const QList<QByteArray> pieces = message.mid(headerEnd + 4).split('\n');
    // Null outside the parts, so text before the first boundary and after the closing one is
    // dropped. It points into the list and is set again after each append, which may move the
    // elements.
    Part* current = nullptr;
    bool inHeaders = false;
    for (QByteArray line : pieces) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line == "--" + boundary) {
            out.append(Part());
            current = &out.last();
            inHeaders = true;
        } else if (line == "--" + boundary + "--") {
            current = nullptr;
        } else if (current && inHeaders) {
            // The first empty line ends the part's headers. Later empty lines belong to the body
            // and add nothing to it.
            if (line.isEmpty())
                inHeaders = false;
            else
                current->headers += line + '\n';
        } else if (current) {
            // Lines are joined without their breaks, which suits base64 bodies only: folded lines
            // become one run that can be decoded.
            current->body += line;
        }
    }
    return out;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The certificate and password are made once and shared by all tests, while the settings are
// cleared before each test and row. A test starts its own server, points the settings at it with
// configure(), and runs the mailer through send().
class TestNetMailer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sendsOverTls_data();
    void sendsOverTls();
    void noStartTlsNoLogin();
    void untrustedCertificateNoLogin();
    void unsafeAccountSendsNothing();
    void refusedConnection();
    void silentServerTimesOut();
    void missingSettingsConnectNowhere_data();
    void missingSettingsConnectNowhere();

private:
    void configure(quint16 port, const QString& security = QString(), const QString& account = kAccount);
    // Runs sendEmail on a worker thread while this thread serves the fake.
    bool send(TevkLog::Email& mail, qint64* elapsedMs = nullptr);

    TevkTestCertificate m_identity;
    QString m_password;
    QTemporaryDir m_files;
};

void TestNetMailer::initTestCase()
{
    m_identity = TevkTestCertificate::makeForLoopback();
    QVERIFY(!m_identity.certificate.isNull());
    QVERIFY(!m_identity.key.isNull());
    // This replaces the whole list of trusted authorities with the one certificate. Sockets take
    // the default configuration when they are created, so it has to be in place before the first
    // mail is sent.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({m_identity.certificate});
    QSslConfiguration::setDefaultConfiguration(config);
    // A password of this run only.
    m_password = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void TestNetMailer::init()
{
    // Removing the group removes all keys below it. Otherwise the security value of one row would
    // still apply in a row that leaves it unset.
    QSettings().remove("Email");
}

void TestNetMailer::configure(quint16 port, const QString& security, const QString& account)
{
    QSettings s;
    s.setValue(TevkLog::Email::kHostKey, "127.0.0.1");
    s.setValue(TevkLog::Email::kPortKey, port);
    s.setValue(TevkLog::Email::kAccountKey, account);
    // An empty security leaves the key unset instead of storing an empty value, so that the
    // mailer's own default is tested.
    if (!security.isEmpty())
        s.setValue(TevkLog::Email::kSecurityKey, security);
}

// sendEmail() blocks until it is done, and the fake server's sockets live in this thread. Called
// here directly, it would wait for answers that no event loop is there to send.
bool TestNetMailer::send(TevkLog::Email& mail, qint64* elapsedMs)
{
    QElapsedTimer timer;
    timer.start();
    // The mail is captured by reference and must outlive the worker.
    QFuture<bool> result = QtConcurrent::run([&mail] { return mail.sendEmail(); });
    while (!result.isFinished() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Ends the process instead of failing the test, because returning would destroy the mail while
    // the worker still uses it.
    if (!result.isFinished())
        qFatal("sendEmail did not return");
    // Let the fake read what the client sent last.
    QTest::qWait(50);
    // The time includes the 50 ms wait above, which the limits in the tests have to allow for.
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    return result.result();
}

void TestNetMailer::sendsOverTls_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QStringList>("verbs");
    // EHLO comes twice, since SMTP starts over after STARTTLS and what the server said before
    // encryption no longer counts.
    const QStringList startTls = {"EHLO", "STARTTLS", "EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"};
    QTest::newRow("STARTTLS, files") << "starttls" << true << startTls;
    QTest::newRow("STARTTLS by default, no files") << "" << false << startTls;
    QTest::newRow("SMTPS, files") << "smtps" << true << QStringList{"EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"};
}

void TestNetMailer::sendsOverTls()
{
    QFETCH(QString, security);
    QFETCH(bool, withFiles);
    QFETCH(QStringList, verbs);

    TevkFakeSmtpServer server(m_identity.certificate, m_identity.key);
    server.setAccount(kAccount, m_password);
    server.setImplicitTls(security == "smtps");
    QVERIFY(server.listenOnLoopback());
    configure(server.serverPort(), security);

    QStringList existing;
    TevkLog::Email mail;
    mail.setEmailTitle("Logs of 2026-12-14");
    mail.setPassword(m_password);
    if (withFiles) {
        QByteArray binary;
        // 1000 bytes run through all 256 values at least three times, including zero, CR and LF,
        // which a text conversion on the way would change.
        for (int i = 0; i < 1000; ++i)
            binary += char(i % 256);
        // SMTP doubles a dot at the start of a line in DATA, so the log holds such a line to show
        // that it arrives unchanged.
        const QList<QPair<QString, QByteArray>> files = {
            {"log_2026-12-14.log", "[warning][2026-12-14 10:00:00][f][1]x\n.starts with a dot\n"},
            {"2_6_1_11_2026-12-14-10-00-00.crash", binary}};
        for (const auto& f : files) {
            QFile out(m_files.path() + "/" + f.first);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(f.second);
            existing << out.fileName();
        }
        mail.addAttachment(existing.at(0));
        // The missing file sits between two existing ones. It must neither make the sending fail
        // nor leave a part behind, and the order of the others must stay.
        mail.addAttachment(m_files.path() + "/missing.log");
        mail.addAttachment(existing.at(1));
    }

    // The second send attaches the same files again.
    const int plainCommands = security == "smtps" ? 0 : 2; // EHLO and STARTTLS
    // The fake keeps the commands of all connections in one list, so each round looks past the
    // earlier ones: with 8 verbs, round 2 starts at index 8.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(send(mail));
        QCOMPARE(server.connectionCount(), round);
        const QList<TevkFakeSmtpServer::Command> commands = server.commands().mid((round - 1) * verbs.size());
        QCOMPARE(server.verbs().mid((round - 1) * verbs.size()), verbs);
        // With STARTTLS, commands 0 and 1 must be plain and all from index 2 on encrypted. With
        // SMTPS the limit is 0, so even the first EHLO must be encrypted.
        for (int i = 0; i < commands.size(); ++i)
            QVERIFY2(commands.at(i).encrypted == (i >= plainCommands), commands.at(i).line.constData());
        const QList<QByteArray> auth = commands.at(verbs.indexOf("AUTH")).line.split(' ');
        QCOMPARE(auth.value(1), QByteArray("PLAIN"));
        // AUTH PLAIN carries three fields split by zero bytes: an identity to act as, left empty
        // here, then the account and the password.
        QCOMPARE(QByteArray::fromBase64(auth.value(2)), '\0' + kAccount.toUtf8() + '\0' + m_password.toUtf8());
        // The account is both sender and recipient.
        QCOMPARE(commands.at(verbs.indexOf("MAIL")).line, "MAIL FROM:<" + kAccount.toUtf8() + ">");
        QCOMPARE(commands.at(verbs.indexOf("RCPT")).line, "RCPT TO:<" + kAccount.toUtf8() + ">");
    }

    QByteArray headers;
    const QList<Part> received = parts(server.message(), &headers);
    QCOMPARE(headerValue(headers, "Subject"), QByteArray("Logs of 2026-12-14"));
    QCOMPARE(headerValue(headers, "From"), "<" + kAccount.toUtf8() + ">");
    QCOMPARE(headerValue(headers, "To"), "<" + kAccount.toUtf8() + ">");
    QVERIFY(headerValue(headers, "Content-Type").startsWith("multipart/related;"));
    // Without files both counts are 0, and the message must still be a valid multipart one.
    QCOMPARE(received.size(), existing.size());
    for (int i = 0; i < received.size(); ++i) {
        const QString name = QFileInfo(existing.at(i)).fileName();
        QVERIFY(
            headerValue(received.at(i).headers, "Content-Disposition").contains("filename=\"" + name.toUtf8() + "\""));
        QCOMPARE(headerValue(received.at(i).headers, "Content-Transfer-Encoding"), QByteArray("base64"));
        QCOMPARE(QByteArray::fromBase64(received.at(i).body), fileBytes(existing.at(i)));
    }
}

void TestNetMailer::noStartTlsNoLogin()
{
    TevkFakeSmtpServer server(m_identity.certificate, m_identity.key);
    server.setAccount(kAccount, m_password);
    server.setOfferStartTls(false);
    QVERIFY(server.listenOnLoopback());
    configure(server.serverPort());
    TevkLog::Email mail;
    mail.setPassword(m_password);
    QVERIFY(!send(mail));
    // The exact list shows that the mailer leaves after the first EHLO and neither logs in nor
    // sends mail in plain text.
    QCOMPARE(server.verbs(), (QStringList{"EHLO", "QUIT"}));
}

void TestNetMailer::untrustedCertificateNoLogin()
{
    // Same name, but not the certificate this process trusts.
    const TevkTestCertificate stranger = TevkTestCertificate::makeForLoopback();
    TevkFakeSmtpServer server(stranger.certificate, stranger.key);
    server.setAccount(kAccount, m_password);
    QVERIFY(server.listenOnLoopback());
    configure(server.serverPort());
    TevkLog::Email mail;
    mail.setPassword(m_password);
    QVERIFY(!send(mail));
    QVERIFY(!server.verbs().contains("AUTH"));
    // Only the first two verbs are fixed. What the server still reads after the failed handshake
    // is left open.
    QCOMPARE(server.verbs().mid(0, 2), (QStringList{"EHLO", "STARTTLS"}));
}

void TestNetMailer::unsafeAccountSendsNothing()
{
    TevkFakeSmtpServer server(m_identity.certificate, m_identity.key);
    const QString account = kAccount + ">\r\nRCPT TO:<someone@else.test";
    // The fake expects this very account, so a refused login can't be what makes the sending fail.
    server.setAccount(account, m_password);
    QVERIFY(server.listenOnLoopback());
    configure(server.serverPort(), QString(), account);
    TevkLog::Email mail;
    mail.setPassword(m_password);
    QVERIFY(!send(mail));
    QVERIFY(!server.verbs().contains("MAIL"));
    QVERIFY(!server.verbs().contains("RCPT"));
    QVERIFY(server.verbs().contains("QUIT"));
}

void TestNetMailer::refusedConnection()
{
    quint16 port = 0;
    {
        // The system picks a free port, and the probe closes at the end of the block. Nothing
        // listens there afterwards, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    configure(port);
    TevkLog::Email mail;
    mail.setPassword(m_password);
    qint64 elapsed = 0;
    QVERIFY(!send(mail, &elapsed));
    // A refusal must be reported as such, not waited out like the 5 s of a silent server.
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
}

void TestNetMailer::silentServerTimesOut()
{
    TevkFakeSmtpServer server(m_identity.certificate, m_identity.key);
    server.setSilent(true);
    QVERIFY(server.listenOnLoopback());
    configure(server.serverPort());
    TevkLog::Email mail;
    mail.setPassword(m_password);
    qint64 elapsed = 0;
    QVERIFY(!send(mail, &elapsed));
    // The greeting's 5 s, and QUIT without waiting for an answer.
    QVERIFY2(elapsed >= 4900 && elapsed < 8000, qPrintable(QString::number(elapsed)));
    // No EHLO may be sent, because the client has to wait for the server's greeting first.
    QCOMPARE(server.verbs(), QStringList{"QUIT"});
}

void TestNetMailer::missingSettingsConnectNowhere_data()
{
    QTest::addColumn<QString>("missing");
    QTest::newRow("nothing set") << "all";
    QTest::newRow("no host") << "Email/host";
    QTest::newRow("no port") << "Email/port";
    QTest::newRow("no account") << "Email/account";
    QTest::newRow("no password") << "password";
    QTest::newRow("unknown security") << "security";
}

void TestNetMailer::missingSettingsConnectNowhere()
{
    QFETCH(QString, missing);
    TevkFakeSmtpServer server(m_identity.certificate, m_identity.key);
    QVERIFY(server.listenOnLoopback());
    // "security" stores a value the mailer doesn't know, which must stop it instead of falling
    // back to a default.
    if (missing != "all")
        configure(server.serverPort(), missing == "security" ? "plain" : QString());
    // Only the rows that start with "Email/" name a stored key. For the others this removes
    // nothing, and the case is made by the lines around it.
    QSettings().remove(missing);
    TevkLog::Email mail;
    if (missing != "password")
        mail.setPassword(m_password);
    qint64 elapsed = 0;
    QVERIFY(!send(mail, &elapsed));
    // The server is listening, so an attempt to connect would be counted. A zero therefore means
    // that none was made.
    QCOMPARE(server.connectionCount(), 0);
    QVERIFY(elapsed < 1000);
}

TEVK_TEST_MAIN(TestNetMailer)
#include "tst_net_mailer.moc"
