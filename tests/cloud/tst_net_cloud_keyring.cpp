// The payment account's client secret with a real Secret Service: gnome-keyring in a D-Bus session
// of this test's own and an isolated home. The executable re-runs itself inside that session;
// where it cannot be started the tests skip (the other payment tests read through the
// credential store's test reader instead).
#include "TevkCloudAddress.h"
#include "TevkCredentialStore.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreHttpOper.h"
#include "TevkTestEnv.h"
#include "helper_cloud.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>
#include <vector>

namespace {
const QString kSecret = QStringLiteral("sEcReT-0123456789_abcdefghij");
}

class TestNetCloudKeyring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tokenRequestCarriesTheKeyringSecret();
    void withoutSecretNothingIsSent();

private:
    TevkFakeHttpService m_payment;
};

void TestNetCloudKeyring::initTestCase()
{
    if (!qEnvironmentVariableIsSet("TEVK_KEYRING_SESSION"))
        QSKIP("dbus-run-session or gnome-keyring-daemon is not available");
    if (!TevkCredentialStore::writePassword("probe", "probe", 10000))
        QSKIP("the headless keyring did not answer");
    TevkCredentialStore::removePassword("probe");
    QVERIFY(m_payment.start());
    TevkCloudAddress::setPaymentApiBase(m_payment.baseAddress());
    TevkCloudAddress::setPaymentClientId(QStringLiteral("client-id"));
}

void TestNetCloudKeyring::tokenRequestCarriesTheKeyringSecret()
{
    QVERIFY(TevkCredentialStore::writePaymentSecret(kSecret));
    TevkStore::HttpOper::getInstance()->requireGetPaypalToken();
    QTRY_COMPARE(m_payment.requests().size(), 1);
    QCOMPARE(m_payment.requests().first().headers.value("authorization"),
             "Basic " + QByteArray("client-id:" + kSecret.toUtf8()).toBase64());
    // Only the keyring holds it: the settings file has the address and the id, not the secret.
    QSettings settings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
    settings.sync();
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY(stored.contains("client-id"));
    QVERIFY(!stored.contains(kSecret.toUtf8()));
}

void TestNetCloudKeyring::withoutSecretNothingIsSent()
{
    TevkCredentialStore::removePassword(TevkCredentialStore::paymentSecretAccount());
    m_payment.clearRequests();
    CloudRecorder recorder;
    TevkStore::HttpOper::getInstance()->requireGetPaypalToken();
    QTRY_COMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().first, int(TevkStore::HttpOper::GetPaypalToken));
    CloudHelper::settle(100);
    QCOMPARE(m_payment.requests().size(), 0);
}

int main(int argc, char** argv)
{
    // Outside the session: start one with its own keyring and run again inside it.
    if (!qEnvironmentVariableIsSet("TEVK_KEYRING_SESSION")) {
        const QString dbus = QStandardPaths::findExecutable("dbus-run-session");
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (!dbus.isEmpty() && !keyring.isEmpty()) {
            QTemporaryDir home(QDir::tempPath() + "/tevk-keyring-XXXXXX");
            home.setAutoRemove(false); // the re-run process owns it from here
            const QString root = home.path();
            QDir(root).mkpath("run");
            QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("HOME", QFile::encodeName(root));
            qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/run"));
            qputenv("TEVK_KEYRING_SESSION", "1");
            qputenv("TEVK_KEYRING_HOME", QFile::encodeName(root));
            QByteArray script = "printf test | '" + QFile::encodeName(keyring) +
                                "' --unlock --components=secrets --daemonize >/dev/null 2>&1; exec \"$@\"";
            std::vector<QByteArray> args = {QFile::encodeName(dbus), "--", "sh", "-c", script, "sh"};
            for (int i = 0; i < argc; ++i)
                args.emplace_back(argv[i]);
            std::vector<char*> raw;
            for (QByteArray& a : args)
                raw.push_back(a.data());
            raw.push_back(nullptr);
            execv(raw[0], raw.data());
            // exec failed: run here, where the tests skip.
            qunsetenv("TEVK_KEYRING_SESSION");
        }
    }
    TevkTestEnv::isolate("TestNetCloudKeyring");
    QApplication app(argc, argv);
    TestNetCloudKeyring tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&tc, argc, argv);
    const QString keyringHome = qEnvironmentVariable("TEVK_KEYRING_HOME");
    if (keyringHome.startsWith(QDir::tempPath() + "/tevk-keyring-"))
        QDir(keyringHome).removeRecursively();
    return failed;
}

#include "tst_net_cloud_keyring.moc"
