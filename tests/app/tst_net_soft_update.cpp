// The update check against a fake service on loopback: what it sends, which answers it hands on,
// and the 7000 ms guard.
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLogCapture.h"
#include "TevkSoftUpdate.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

namespace {
const QByteArray kPath = "/customer/app_upgrade";

// Runs one check to its end; returns the addresses it emitted.
QStringList runCheck(TevkSoftUpdate& check, int waitMs = 12000)
{
    // Both spies are connected before start(), since the thread may emit and end at once.
    QSignalSpy offered(&check, &TevkSoftUpdate::updateApp);
    QSignalSpy ended(&check, &QThread::finished);
    check.start();
    // wait() runs this thread's event loop, where the fake service lives, so the fake can answer
    // meanwhile. On a time-out the marker text is returned, which equals no expected list and
    // makes the caller's comparison fail readably. The default of 12000 ms leaves room for the
    // 7000 ms guard to act first.
    if (!ended.wait(waitMs))
        return {QStringLiteral("<did not end>")};
    // Handles what is still queued for this thread when the end is reported, before the spy is
    // read.
    QCoreApplication::processEvents();
    QStringList urls;
    // One entry for each emission, with the address as its first argument; a check that offers
    // nothing gives an empty list.
    for (const QList<QVariant>& args : offered)
        urls << args.at(0).toString();
    return urls;
}
} // namespace

// Each test gives the fake an answer, runs one check through runCheck() and compares the addresses
// that came out with those expected. An empty list stands for every way of offering nothing, so
// the tests look at the log and at the recorded requests to tell these apart.
class TestNetSoftUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sendsBody_data();
    void sendsBody();
    void answers_data();
    void answers();
    void lateAnswerIsAbandoned();
    void plainHttpServiceIsNotContacted();

private:
    TevkFakeHttpService m_fake;
};

void TestNetSoftUpdate::initTestCase()
{
    QVERIFY(m_fake.start());
}

void TestNetSoftUpdate::init()
{
    // No default answer is set here: a test that expects a request sets its own.
    TevkCloudAddress::setBase(m_fake.baseAddress());
    m_fake.clearRequests();
}

void TestNetSoftUpdate::sendsBody_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QByteArray>("body");
    // Without a region the key is left out, not sent empty. The bodies are compared byte for byte,
    // with the keys in alphabetical order.
    QTest::newRow("no region") << QString() << QByteArray(R"({"type":"24","v_id":"2.6.1.11"})");
    QTest::newRow("region") << "EU" << QByteArray(R"({"region":"EU","type":"24","v_id":"2.6.1.11"})");
}

void TestNetSoftUpdate::sendsBody()
{
    QFETCH(QString, region);
    QFETCH(QByteArray, body);
    TevkFakeHttpService::Answer answer;
    // Code 0 offers nothing, as this test looks only at the request.
    answer.body = R"({"code":0})";
    m_fake.setAnswer("POST", kPath, answer);
    TevkSoftUpdate check;
    // As the main window calls it: the version string without its "VERSION:" prefix.
    check.setUpdateInfo(QCoreApplication::applicationVersion().mid(8), "24", region);
    QCOMPARE(runCheck(check), QStringList());
    QCOMPARE(m_fake.requests().size(), 1);
    const TevkFakeHttpService::Request& r = m_fake.requests().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, kPath);
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(r.body, body);
}

void TestNetSoftUpdate::answers_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<bool>("logs");
    const QString dmg = "https://downloads.tevk3d.example/Tevk Desktop 2.7.dmg";
    // The spaces in the address are handed on as they came, not percent-encoded.
    QTest::newRow("code 1, https dmg")
        << QByteArray(R"({"code":1,"url":"https://downloads.tevk3d.example/Tevk Desktop 2.7.dmg"})") << 200
        << QStringList{dmg} << false;
    // The HTTP status does not decide: the same body is accepted with a 500.
    QTest::newRow("code 1, http error status") << QByteArray(R"({"code":1,"url":"https://d.example/a.dmg"})") << 500
                                               << QStringList{"https://d.example/a.dmg"} << false;
    // The code must be a JSON number; the string "1" is not converted.
    QTest::newRow("code as string") << QByteArray(R"({"code":"1","url":"https://d.example/a.dmg"})") << 200
                                    << QStringList() << false;
    // Must not be cut down to 1 and so taken for an offer.
    QTest::newRow("code 1.5") << QByteArray(R"({"code":1.5,"url":"https://d.example/a.dmg"})") << 200 << QStringList()
                              << false;
    QTest::newRow("no url") << QByteArray(R"({"code":1})") << 200 << QStringList() << false;
    QTest::newRow("empty url") << QByteArray(R"({"code":1,"url":""})") << 200 << QStringList() << false;
    QTest::newRow("url not a string") << QByteArray(R"({"code":1,"url":7})") << 200 << QStringList() << false;
    QTest::newRow("code 0") << QByteArray(R"({"code":0,"url":"https://d.example/a.dmg"})") << 200 << QStringList()
                            << false;
    // Only https is handed on, so plain http and a local file are dropped without a log line.
    QTest::newRow("http url") << QByteArray(R"({"code":1,"url":"http://d.example/a.dmg"})") << 200 << QStringList()
                              << false;
    QTest::newRow("file url") << QByteArray(R"({"code":1,"url":"file:///tmp/a.dmg"})") << 200 << QStringList() << false;
    QTest::newRow("relative url") << QByteArray(R"({"code":1,"url":"/a.dmg"})") << 200 << QStringList() << false;
    // The scheme is right but there is no host: "a.dmg" is only a path here.
    QTest::newRow("https without host") << QByteArray(R"({"code":1,"url":"https:a.dmg"})") << 200 << QStringList()
                                        << false;
    // From here on the reply is not an object with a code, and these rows do log. A reply that has
    // a code but offers nothing usable, as in the rows above, stays quiet.
    QTest::newRow("not json") << QByteArray("<html>busy</html>") << 200 << QStringList() << true;
    QTest::newRow("json array") << QByteArray("[1]") << 200 << QStringList() << true;
    QTest::newRow("json without code") << QByteArray(R"({"url":"https://d.example/a.dmg"})") << 200 << QStringList()
                                       << true;
}

void TestNetSoftUpdate::answers()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(QStringList, offered);
    QFETCH(bool, logs);
    TevkFakeHttpService::Answer answer;
    answer.body = reply;
    answer.status = status;
    m_fake.setAnswer("POST", kPath, answer);
    TevkLogCapture log;
    TevkSoftUpdate check;
    check.setUpdateInfo(TEVK_VERSION_NUMBER, "24", QString());
    QCOMPARE(runCheck(check), offered);
    const QStringList lines = log.lines(QtInfoMsg).filter("update check");
    // Exactly one line for a malformed reply, and none otherwise.
    QCOMPARE(lines.size(), logs ? 1 : 0);
    // The body never reaches the log.
    for (const QString& line : log.lines(QtInfoMsg))
        QVERIFY2(!line.contains("busy") && !line.contains("d.example"), qPrintable(line));
}

void TestNetSoftUpdate::lateAnswerIsAbandoned()
{
    TevkFakeHttpService::Answer answer;
    answer.silent = true;
    m_fake.setAnswer("POST", kPath, answer);
    QSignalSpy closed(&m_fake, &TevkFakeHttpService::connectionClosed);
    TevkSoftUpdate check;
    check.setUpdateInfo(TEVK_VERSION_NUMBER, "24", QString());
    QElapsedTimer clock;
    clock.start();
    // The guard must end the thread by itself, well before runCheck() would give up.
    QCOMPARE(runCheck(check), QStringList());
    const qint64 elapsed = clock.elapsed();
    // With the guard at 7000 ms anything from 6900 to 9999 ms passes. A shorter time would mean
    // that the check ended for another reason.
    QVERIFY2(elapsed >= TevkSoftUpdate::kTimeoutMs - 100 && elapsed < TevkSoftUpdate::kTimeoutMs + 3000,
             qPrintable(QString::number(elapsed)));
    // The reply was aborted: the service sees its connection closed.
    QVERIFY(closed.count() > 0 || closed.wait(2000));
    // One request only: the check does not try again after giving up.
    QCOMPARE(m_fake.requests().size(), 1);
    QVERIFY(m_fake.requests().first().closedByClient);
}

void TestNetSoftUpdate::plainHttpServiceIsNotContacted()
{
    // A non-loopback http base is refused before anything is sent; the fake stands behind a
    // name that is not loopback, so nothing can reach it either way.
    TevkCloudAddress::setBase("http://cloud.tevk3d.example");
    TevkSoftUpdate check;
    check.setUpdateInfo(TEVK_VERSION_NUMBER, "24", QString());
    // Opened before the check runs, because the refusal is told only by its log line; the empty
    // list alone would look the same as a service with nothing to offer.
    TevkLogCapture log;
    QCOMPARE(runCheck(check), QStringList());
    QCOMPARE(log.lines(QtInfoMsg).filter("refused").size(), 1);
    QCOMPARE(m_fake.requests().size(), 0);
}

TEVK_TEST_MAIN(TestNetSoftUpdate)
#include "tst_net_soft_update.moc"
