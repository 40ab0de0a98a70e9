// The blocking requests: they return what the reply held, or nothing, and never wait past their
// limit; the same transport rules as the request frame.
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkSeverCommunication.h"
#include "TevkStoreImpl.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

// The static calls of TevkSeverCommunication run against a fake service and hand their result
// straight back, so the tests need no delegate and no waiting of their own. Failure shows only as
// an empty map, byte array or pixmap. Answers stay set in the fake, which is why the tests use
// different paths; the run at the real time limit stands last.
class TestNetCloudBlocking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void maps_data();
    void maps();
    void postSendsCompactJson();
    void pixmap();
    void redirectGivesNothing();
    void plainHttpOffThisMachineGivesNothing();
    void silenceEndsAtTheRealLimit();

private:
    // The base address is joined to the path unchanged, so path has to begin with a slash.
    QString url(const char* path) const { return m_fake.baseAddress() + QLatin1String(path); }
    TevkFakeHttpService m_fake;
};

void TestNetCloudBlocking::initTestCase()
{
    QVERIFY(m_fake.start());
}

void TestNetCloudBlocking::maps_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("entries");
    QTest::newRow("object") << QByteArray(R"({"a":1,"b":"x"})") << 200 << 2;
    // Valid JSON, but no object: the map comes back empty, just as for text that is not JSON.
    QTest::newRow("array") << QByteArray(R"([1,2])") << 200 << 0;
    QTest::newRow("not JSON") << QByteArray("hello") << 200 << 0;
    QTest::newRow("empty") << QByteArray() << 200 << 0;
    // An error page that is an object still comes back as one.
    QTest::newRow("error status with an object") << QByteArray(R"({"e":1})") << 500 << 1;
}

void TestNetCloudBlocking::maps()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, entries);
    TevkFakeHttpService::Answer answer;
    answer.body = body;
    answer.status = status;
    m_fake.setAnswer("GET", "/map", answer);
    // Both methods get the same answer, so one row holds GET and POST to the same result.
    m_fake.setAnswer("POST", "/map", answer);
    QCOMPARE(TevkSeverCommunication::GetDataMap(url("/map")).size(), entries);
    QCOMPARE(TevkSeverCommunication::PostDataMap(url("/map"), QJsonObject()).size(), entries);
}

void TestNetCloudBlocking::postSendsCompactJson()
{
    TevkFakeHttpService::Answer answer;
    answer.body = "raw";
    m_fake.setAnswer("POST", "/post", answer);
    // The rows of maps() have already left requests in the fake, and the count below has to be 1.
    m_fake.clearRequests();
    QCOMPARE(TevkSeverCommunication::PostDataArray(url("/post"), QJsonObject{{"k", "v w"}}), QByteArray("raw"));
    QCOMPARE(m_fake.requests().size(), 1);
    // The space inside the value stays, while none stands after the colon.
    QCOMPARE(m_fake.requests().first().body, QByteArray(R"({"k":"v w"})"));
    QCOMPARE(m_fake.requests().first().headers.value("content-type"), QByteArray("application/json"));
}

void TestNetCloudBlocking::pixmap()
{
    // Width and height differ, so swapping them would show.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    TevkFakeHttpService::Answer picture;
    picture.body = png;
    picture.contentType = "image/png";
    m_fake.setAnswer("GET", "/p.png", picture);
    TevkFakeHttpService::Answer text;
    text.body = "not a picture";
    m_fake.setAnswer("GET", "/t.png", text);
    QCOMPARE(TevkSeverCommunication::GetPixmap(url("/p.png")).size(), QSize(3, 2));
    QVERIFY(TevkSeverCommunication::GetPixmap(url("/t.png")).isNull());
}

void TestNetCloudBlocking::redirectGivesNothing()
{
    TevkFakeHttpService elsewhere;
    QVERIFY(elsewhere.start());
    TevkFakeHttpService::Answer redirect;
    redirect.status = 301;
    // Not empty, so the check also shows that the redirect's own body is held back.
    redirect.body = "moved";
    redirect.headers = {{"Location", elsewhere.baseAddress().toUtf8() + "/x"}};
    m_fake.setAnswer("GET", "/moved", redirect);
    QCOMPARE(TevkSeverCommunication::GetDataArray(url("/moved")), QByteArray());
    // Counts connections, not requests: the new address must not even be contacted.
    QCOMPARE(elsewhere.connectionCount(), 0);
}

void TestNetCloudBlocking::plainHttpOffThisMachineGivesNothing()
{
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(TevkSeverCommunication::GetDataArray(QStringLiteral("http://example.org/x")), QByteArray());
    QVERIFY(timer.elapsed() < 1000); // refused, not tried
}

void TestNetCloudBlocking::silenceEndsAtTheRealLimit()
{
    // The one run of a guard at its real length.
    TevkStore::Impl::setGuardScaleForTests(1.0);
    TevkFakeHttpService::Answer silent;
    silent.silent = true;
    m_fake.setAnswer("GET", "/silent", silent);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(TevkSeverCommunication::GetDataMap(url("/silent")).size(), 0);
    // The limit is 7000 ms; 100 ms less allows for a coarse timer, and 9000 for a loaded machine.
    QVERIFY2(timer.elapsed() >= 6900 && timer.elapsed() < 9000, qPrintable(QString::number(timer.elapsed())));
}

TEVK_TEST_MAIN(TestNetCloudBlocking)
#include "tst_net_cloud_blocking.moc"
