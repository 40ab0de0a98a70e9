// The sign-in reply parser and the service address rules the sign-in and the update check rely on.
#include "TevkCloudAddress.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QSettings>

// Feeds sample sign-in replies to the shared User object and candidate base addresses to
// TevkCloudAddress, then compares the outcome. The _data functions fill tables, and Qt Test runs
// the matching function once per row, fetching columns by name. User is a singleton, so init() has
// to empty it before each row, or one reply's result would show up in the next. The last test
// changes the base address, and removes the stored settings entry when it is done.
class TestUserLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void parseUserLogin_data();
    void parseUserLogin();
    void failedSignInKeepsUser();
    void acceptableBase_data();
    void acceptableBase();
    void endpointJoinsPath();
};

void TestUserLogin::init()
{
    // Leaves customer_id() at -1, the value the refused rows expect, since a failed sign-in
    // doesn't touch the user itself.
    TevkStore::User::getInstance().clear();
}

void TestUserLogin::parseUserLogin_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("customerId");
    QTest::addColumn<QString>("message");

    QTest::newRow("success")
        << QByteArray(R"({"code":1,"msg":"ok","data":{"customer_id":42,"email":"a@b.c",)"
                      R"("firstname":"Ann","lastname":"Lee","token":"t","jwt":"j","quote_id":7,"pic_path":"p"}})")
        << true << 42 << "ok";
    // A customer id must be a positive whole number: sent as text it names nobody the service knows.
    QTest::newRow("id as string")
        << QByteArray(
               R"({"code":1,"msg":"","data":{"customer_id":"17","email":"a@b.c","firstname":"A","lastname":"B"}})")
        << false << -1 << "";
    // The service's own text reaches the caller on a refusal too.
    QTest::newRow("refused") << QByteArray(R"({"code":0,"msg":"Invalid login","data":{}})") << false << -1
                             << "Invalid login";
    // The code must be a JSON number: "1" as text is refused although the id 3 is valid.
    QTest::newRow("code as string") << QByteArray(R"({"code":"1","msg":"","data":{"customer_id":3}})") << false << -1
                                    << "";
    QTest::newRow("no code") << QByteArray(R"({"msg":"x","data":{"customer_id":3}})") << false << -1 << "x";
    QTest::newRow("no data") << QByteArray(R"({"code":1,"msg":""})") << false << -1 << "";
    QTest::newRow("id not a number") << QByteArray(R"({"code":1,"data":{"customer_id":"abc"}})") << false << -1 << "";
    // An expected message ending in ": " makes the test compare only the start.
    QTest::newRow("empty") << QByteArray() << false << -1 << "Unable to parse the response: ";
    QTest::newRow("truncated") << QByteArray(R"({"code":1,"data":{"customer_)") << false << -1
                               << "Unable to parse the response: ";
    // Valid JSON that isn't an object fails with an empty message, not with the parse error text.
    QTest::newRow("array") << QByteArray("[1]") << false << -1 << "";
}

void TestUserLogin::parseUserLogin()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QFETCH(int, customerId);
    QFETCH(QString, message);
    QString got;
    QCOMPARE(TevkStore::User::getInstance().isLogSuccessful(reply, got), ok);
    // An unreadable body carries the reader's own description after the fixed start.
    if (message.endsWith(QLatin1String(": ")))
        QVERIFY2(got.startsWith(message) && got.size() > message.size(), qPrintable(got));
    else
        QCOMPARE(got, message);
    // Checked for failed rows too: a refused reply must not leave its id behind, such as the 3 in
    // "no code".
    QCOMPARE(TevkStore::User::getInstance().customer_id(), customerId);
    if (QByteArray(QTest::currentDataTag()) == "success") {
        const TevkStore::User& u = TevkStore::User::getInstance();
        QCOMPARE(u.email(), QStringLiteral("a@b.c"));
        QCOMPARE(u.firstname(), QStringLiteral("Ann"));
        QCOMPARE(u.lastname(), QStringLiteral("Lee"));
        QCOMPARE(u.token(), QStringLiteral("t"));
        QCOMPARE(u.jwt(), QStringLiteral("j"));
        // QVERIFY returns from the test on failure, so a null car is never dereferenced on the
        // next line.
        QVERIFY(u.pUserCar());
        QCOMPARE(u.pUserCar()->quote_id(), 7);
        QCOMPARE(u.getUserPicture(), QStringLiteral("p"));
    }
}

void TestUserLogin::failedSignInKeepsUser()
{
    QString message;
    // This reply has no msg, token, jwt or quote_id and still succeeds, so those are optional.
    QVERIFY(TevkStore::User::getInstance().isLogSuccessful(
        R"({"code":1,"data":{"customer_id":5,"email":"x@y.z","firstname":"X","lastname":"Y"}})", message));
    // A refusal while someone is signed in must leave id 5 and the email as they were.
    QVERIFY(!TevkStore::User::getInstance().isLogSuccessful(R"({"code":0,"msg":"no"})", message));
    QCOMPARE(TevkStore::User::getInstance().customer_id(), 5);
    QCOMPARE(TevkStore::User::getInstance().email(), QStringLiteral("x@y.z"));
}

void TestUserLogin::acceptableBase_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("https") << "https://cloud.tevk3d.example" << true;
    QTest::newRow("HTTPS upper case") << "HTTPS://cloud.tevk3d.example" << true;
    QTest::newRow("http remote") << "http://cloud.tevk3d.example" << false;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:8080" << true;
    // The whole 127.x.x.x range counts as loopback, not just 127.0.0.1.
    QTest::newRow("http loopback other") << "http://127.4.5.6:8080" << true;
    QTest::newRow("http localhost") << "http://localhost:1" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:8080" << true;
    // The host only begins like a loopback address; it is a remote name, so a prefix match would
    // wrongly accept it.
    QTest::newRow("http looks local") << "http://127.0.0.1.example" << false;
    QTest::newRow("http private lan") << "http://192.168.1.2" << false;
    // Loopback excuses plain http only, not other schemes.
    QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
    QTest::newRow("file") << "file:///tmp/x" << false;
    QTest::newRow("relative") << "/customer" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUserLogin::acceptableBase()
{
    QFETCH(QString, base);
    QFETCH(bool, acceptable);
    QCOMPARE(TevkCloudAddress::isAcceptable(QUrl(base)), acceptable);
}

void TestUserLogin::endpointJoinsPath()
{
    // Before this test sets a base, the address in use must already be https.
    QCOMPARE(TevkCloudAddress::endpoint("/customer/login").scheme(), QStringLiteral("https"));
    TevkCloudAddress::setBase("https://h.example/api/");
    // The base's trailing slash and the path's leading one merge into a single slash, and the
    // base's /api part is kept.
    QCOMPARE(TevkCloudAddress::endpoint("/customer/login"), QUrl("https://h.example/api/customer/login"));
    TevkCloudAddress::setBase("http://h.example");
    // A remote http base yields an empty URL, so no request address can be built from it.
    QVERIFY(TevkCloudAddress::endpoint("/customer/login").isEmpty());
    QSettings("TEVK", "Tevk Desktop").remove(TevkCloudAddress::settingsKey());
}

TEVK_TEST_MAIN(TestUserLogin)
#include "tst_user_login.moc"
