// The payment account's client secret with a real Secret Service: gnome-keyring in a D-Bus session
// of this test's own and an isolated home. The executable re-runs itself inside that session;
// where it cannot be started the tests skip (the other payment tests read through the
// credential store's test reader instead).
#include "TevkCloudAddress.h"
#include "TevkCredentialStore.h"
#include "TevkFakeHttpService.h"
#include "TevkKeyringSession.h"
#include "TevkStoreHttpOper.h"
#include "TevkTestEnv.h"
#include "helper_cloud.h"

#include <QApplication>
#include <QSettings>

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
    if (!TevkKeyringSession::inside())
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
    TevkKeyringSession::enterOrReexec(argc, argv);
    TevkTestEnv::isolate("TestNetCloudKeyring");
    QApplication app(argc, argv);
    TestNetCloudKeyring tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&tc, argc, argv);
    TevkKeyringSession::removeHome();
    return failed;
}

#include "tst_net_cloud_keyring.moc"
