// The automatic sign-in: what it sends, that it signs in, and that a silent or refused service
// cannot hold the store page.
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreImpl.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QElapsedTimer>

using TevkStore::User;

// Each test calls User::autoLogin against a fake HTTP service, then reads the User singleton and
// the requests the fake recorded. autoLogin waits for its outcome itself, so the checks stand
// right after the call, without an event loop of the test's own. User, service address and request
// list outlive a test, so init() resets them before each one.
class TestNetCloudAutoLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sendsBase64AndSignsIn();
    void silentServiceEndsAtTheLimit();
    void refusedBaseSendsNothing();

private:
    TevkFakeHttpService m_fake;
};

void TestNetCloudAutoLogin::initTestCase()
{
    QVERIFY(m_fake.start());
    // 7000 ms become 700 ms; the real length runs in the blocking-call test.
    TevkStore::Impl::setGuardScaleForTests(0.1);
}

void TestNetCloudAutoLogin::init()
{
    TevkCloudAddress::setBase(m_fake.baseAddress());
    // A customer id of 42 left by the sign-in test would fail the tests that expect -1.
    User::getInstance().clear();
    m_fake.clearRequests();
}

void TestNetCloudAutoLogin::sendsBase64AndSignsIn()
{
    TevkFakeHttpService::Answer ok;
    ok.body = R"({"code":1,"msg":"","data":{"customer_id":42,"email":"a@b.c","firstname":"A","lastname":"B",)"
              R"("quote_id":7}})";
    m_fake.setAnswer("POST", "/customer/login", ok);
    User::getInstance().autoLogin(QStringLiteral("a@b.c"), QStringLiteral("pä&ss=+"));
    QCOMPARE(m_fake.requests().size(), 1);
    const TevkFakeHttpService::Request& r = m_fake.requests().first();
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    const auto fields = TevkFakeHttpService::formFields(r.body);
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields[0].first, QStringLiteral("email"));
    QCOMPARE(fields[0].second, QStringLiteral("YUBiLmM="));
    // Careless form encoding would split or change the characters & = + and ä; Base64 of the UTF-8
    // bytes has to bring them all back.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(fields[1].second.toLatin1())), QStringLiteral("pä&ss=+"));
    QCOMPARE(User::getInstance().customer_id(), 42);
    QCOMPARE(User::getInstance().pUserCar()->quote_id(), 7);
}

void TestNetCloudAutoLogin::silentServiceEndsAtTheLimit()
{
    TevkFakeHttpService::Answer silent;
    silent.silent = true;
    m_fake.setAnswer("POST", "/customer/login", silent);
    QElapsedTimer timer;
    timer.start();
    User::getInstance().autoLogin(QStringLiteral("a@b.c"), QStringLiteral("p"));
    // The shortened limit is 700 ms: 650 leaves room for a coarse timer, 3000 for a loaded
    // machine.
    QVERIFY2(timer.elapsed() >= 650 && timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(User::getInstance().customer_id(), -1);
    QTRY_VERIFY(m_fake.requests().first().closedByClient); // the wait ended the request too
}

void TestNetCloudAutoLogin::refusedBaseSendsNothing()
{
    TevkCloudAddress::setBase(QStringLiteral("http://example.org"));
    QElapsedTimer timer;
    timer.start();
    User::getInstance().autoLogin(QStringLiteral("a@b.c"), QStringLiteral("p"));
    // Below the 700 ms limit, so a request that was tried and timed out cannot pass for a refusal.
    QVERIFY(timer.elapsed() < 500);
    QCOMPARE(User::getInstance().customer_id(), -1);
}

TEVK_TEST_MAIN(TestNetCloudAutoLogin)
#include "tst_net_cloud_autologin.moc"
