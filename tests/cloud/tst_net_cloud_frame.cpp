// The request frame: each tagged request ends in exactly one result per delegate, whatever the
// service does (answers, fails, stays silent, redirects, challenges, sends too much), and the
// transport rules hold.
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreImpl.h"
#include "TevkTestCertificate.h"
#include "TevkTestEnv.h"
#include "helper_cloud.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
using Op = TevkStore::HttpOper;

// A delegate that runs code of the test inside its call (a nested loop, an unregister, ...).
class ActingDelegate : public Op::HttpDelegate
{
public:
    // May stay empty; the delegate then only counts its calls.
    std::function<void()> act;
    int calls = 0;
    void httpRequireResult(Op::OperType, const QByteArray&) override
    {
        // Counted before act runs, so act can tell which call it is in, as the test that adds a
        // delegate does with calls == 1.
        ++calls;
        if (act)
            act();
    }
};

// Builds a reply in the store's form with text as its msg. The text goes in without JSON escaping,
// so it must hold no quote or backslash.
QByteArray okBody(const char* text)
{
    // The first piece has to be a QByteArray: two plain string literals cannot be joined with +.
    return QByteArray(R"({"code":1,"msg":")") + text + R"(","data":{}})";
}
} // namespace

// Requests go out through the HttpOper singleton, the fake answers them, and CloudRecorder, which
// registers itself, collects each result as a pair of operation and body. A test waits for the
// first result and then lets the event loop run on, so that an unwanted second one has time to
// appear. Base address, guard scale and delegate list belong to the whole process: init() and
// cleanup() restore the first two, and a test that registers an ActingDelegate has to unregister
// it.
class TestNetCloudFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneResultPerDelegate_data();
    void oneResultPerDelegate();
    void lateAnswerAfterTimeOutIsDropped();
    void answerBeforeGuardIsNotFollowedByTimeOut();
    void nestedLoopInTimeOutGivesNoSecondResult();
    void delegateRegisteredTwiceHearsTwice();
    void delegateRemovedDuringPassIsSkipped();
    void delegateAddedDuringPassWaitsForTheNext();
    void challengeIsNotAnswered();
    void redirectIsNotFollowed();
    void tlsNeedsATrustedCertificate();
    void plainHttpOffThisMachineSendsNothing();
    void repliesAreReleased();
    void resultNamesItsRequest_data();
    void resultNamesItsRequest();

private:
    void requestListing();

    TevkFakeHttpService m_fake;
};

void TestNetCloudFrame::initTestCase()
{
    QVERIFY(m_fake.start());
    TevkStore::Impl::setGuardScaleForTests(0.01); // 7000 ms guards become 70 ms
}

void TestNetCloudFrame::init()
{
    // Some tests point the base at a TLS service or at example.org; the next test needs the fake
    // again.
    TevkCloudAddress::setBase(m_fake.baseAddress());
    m_fake.clearRequests();
}

void TestNetCloudFrame::cleanup()
{
    // A test that lengthened the guards and failed before shortening them again must not slow
    // the rest down.
    TevkStore::Impl::setGuardScaleForTests(0.01);
    CloudHelper::settle(10);
}

// The listing request posts to /product/total; the tests answer under that path.
void TestNetCloudFrame::requestListing()
{
    // The count must be above zero: a listing of 0 models sends nothing, and every test waiting
    // for its result would fail.
    Op::getInstance()->requireAllModelList(0, 1);
}

void TestNetCloudFrame::oneResultPerDelegate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Size of a body the fake makes up itself, so the table need not hold it; 0 means body is
    // sent.
    QTest::addColumn<qint64>("fillBytes");
    // Number of body bytes after which the fake drops the connection; -1 means it sends
    // everything.
    QTest::addColumn<qint64>("cutAfter");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QByteArray>("expected"); // "timeout", "error" or the exact body

    QTest::newRow("body") << 200 << okBody("fine") << qint64(0) << qint64(-1) << false << okBody("fine");
    QTest::newRow("silence") << 200 << QByteArray() << qint64(0) << qint64(-1) << true << QByteArray("timeout");
    QTest::newRow("404 page") << 404 << QByteArray("<html>gone</html>") << qint64(0) << qint64(-1) << false
                              << QByteArray("error");
    // The body is a well-formed success reply, yet the status alone makes the result an error.
    QTest::newRow("500 page") << 500 << okBody("x") << qint64(0) << qint64(-1) << false << QByteArray("error");
    // The length 7 (three letters, NUL, three letters) is needed because a plain literal would
    // already end at the NUL here. The fake thus sends all seven bytes, and the delegate gets the
    // three before the NUL.
    QTest::newRow("NUL cuts the body") << 200 << QByteArray("abc\0def", 7) << qint64(0) << qint64(-1) << false
                                       << QByteArray("abc");
    // A 200 with nothing in it counts as an answer: the delegate gets an empty body, not the error
    // reply.
    QTest::newRow("empty body") << 200 << QByteArray() << qint64(0) << qint64(-1) << false << QByteArray();
    QTest::newRow("not JSON is handed over")
        << 200 << QByteArray("hello") << qint64(0) << qint64(-1) << false << QByteArray("hello");
    // 17 * 1024 * 1024 is 17825792 bytes, more than the frame takes in; the delegates get the
    // error reply and no part of the body.
    QTest::newRow("17 MiB") << 200 << QByteArray() << qint64(17 * 1024 * 1024) << qint64(-1) << false
                            << QByteArray("error");
    // Ten of 100 bytes arrive. They must not be handed over as if they were the whole answer.
    QTest::newRow("connection cut mid-body")
        << 200 << QByteArray(100, 'y') << qint64(0) << qint64(10) << false << QByteArray("error");
}

void TestNetCloudFrame::oneResultPerDelegate()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, fillBytes);
    QFETCH(qint64, cutAfter);
    QFETCH(bool, silent);
    QFETCH(QByteArray, expected);
    TevkFakeHttpService::Answer answer;
    answer.status = status;
    answer.body = body;
    answer.fillBytes = fillBytes;
    answer.cutAfterBytes = cutAfter;
    answer.silent = silent;
    m_fake.setAnswer("POST", "/product/total", answer);

    // Two recorders, because the one result has to reach every registered delegate, with the same
    // content.
    CloudRecorder first;
    CloudRecorder second;
    // Only silence needs the guard short (70 ms). A reply that comes gets 700 ms, which a loaded
    // machine's first connection does not outlast; writing 17 MiB through loopback the full guard.
    const double guardScale = fillBytes > 0 ? 1.0 : silent ? 0.01 : 0.1;
    TevkStore::Impl::setGuardScaleForTests(guardScale);
    requestListing();
    // 8000 ms outlasts even the full guard of 7000 ms that the large body runs with.
    QTRY_COMPARE_WITH_TIMEOUT(first.results.size(), 1, 8000);
    TevkStore::Impl::setGuardScaleForTests(0.01);
    // Long enough for a guard that was not stopped and any late end of the reply to show up as a
    // second result.
    CloudHelper::settle(guardScale >= 0.1 && fillBytes == 0 ? 900 : 300);
    for (const CloudRecorder* r : {&first, &second}) {
        QCOMPARE(r->results.size(), 1);
        QCOMPARE(r->results.first().first, int(Op::AllModelList));
        const QByteArray got = r->results.first().second;
        // The words timeout and error are markers, not bodies. No row may use either as its real
        // body, or the comparison would take the wrong branch.
        if (expected == "timeout")
            QCOMPARE(got, TevkStore::Impl::timeoutReply());
        else if (expected == "error")
            QCOMPARE(got, TevkStore::Impl::errorReply());
        else
            QCOMPARE(got, expected);
    }
    // A finished request must also leave the frame's own list, whichever way it ended.
    QCOMPARE(Op::getInstance()->impl()->pendingCount(), 0);
}

void TestNetCloudFrame::lateAnswerAfterTimeOutIsDropped()
{
    TevkFakeHttpService::Answer late;
    late.body = okBody("late");
    // The guard ends the request after 70 ms, so this answer comes about 130 ms too late. The
    // settling time of 400 ms below covers its arrival.
    late.delayMs = 200;
    m_fake.setAnswer("POST", "/product/total", late);
    CloudRecorder recorder;
    requestListing();
    QTRY_COMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().second, TevkStore::Impl::timeoutReply());
    CloudHelper::settle(400);
    QCOMPARE(recorder.results.size(), 1);
}

void TestNetCloudFrame::answerBeforeGuardIsNotFollowedByTimeOut()
{
    TevkFakeHttpService::Answer quick;
    quick.body = okBody("quick");
    // Well inside the 70 ms guard. The 300 ms of settling below outlast that guard, so one left
    // running would deliver its time-out there.
    quick.delayMs = 20;
    m_fake.setAnswer("POST", "/product/total", quick);
    CloudRecorder recorder;
    requestListing();
    QTRY_COMPARE(recorder.results.size(), 1);
    CloudHelper::settle(300);
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().second, okBody("quick"));
}

void TestNetCloudFrame::nestedLoopInTimeOutGivesNoSecondResult()
{
    // The answer arrives while the first delegate shows its time-out (a modal box runs a loop).
    TevkFakeHttpService::Answer late;
    late.body = okBody("late");
    // The guard fires at about 70 ms and the nested loop then runs to about 470 ms, so an answer
    // at 150 ms falls inside it, while the frame is still in the middle of handing out the
    // time-out.
    late.delayMs = 150;
    m_fake.setAnswer("POST", "/product/total", late);
    ActingDelegate modal;
    modal.act = [] {
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Registered before the recorder, so the recorder is served only after the nested loop has
    // ended. A frame that let the late answer through would reach it with the wrong body or twice.
    Op::getInstance()->registerHttpDelegate(&modal);
    CloudRecorder after;
    requestListing();
    QTRY_COMPARE_WITH_TIMEOUT(after.results.size(), 1, 3000);
    CloudHelper::settle(300);
    // modal lives on the stack and does not unregister itself, so it must leave the list before
    // the test returns.
    Op::getInstance()->unRegisterHttpDelegate(&modal);
    QCOMPARE(modal.calls, 1);
    QCOMPARE(after.results.size(), 1);
    QCOMPARE(after.results.first().second, TevkStore::Impl::timeoutReply());
}

void TestNetCloudFrame::delegateRegisteredTwiceHearsTwice()
{
    TevkFakeHttpService::Answer ok;
    ok.body = okBody("x");
    m_fake.setAnswer("POST", "/product/total", ok);
    CloudRecorder recorder; // registered once by itself
    Op::getInstance()->registerHttpDelegate(&recorder);
    requestListing();
    // One request, two results: the list keeps both entries of the same delegate.
    QTRY_COMPARE(recorder.results.size(), 2);
    // Takes away one of the two registrations, not both; the next request must still give one
    // result.
    Op::getInstance()->unRegisterHttpDelegate(&recorder);
    recorder.results.clear();
    requestListing();
    QTRY_COMPARE(recorder.results.size(), 1);
    CloudHelper::settle(100);
    QCOMPARE(recorder.results.size(), 1);
    Op::getInstance()->unRegisterHttpDelegate(&recorder); // not registered any more: nothing happens
    // By now no registration is left, so this checks that removing an absent delegate does no
    // harm.
    Op::getInstance()->unRegisterHttpDelegate(&recorder);
    Op::getInstance()->registerHttpDelegate(&recorder); // for its own destructor
}

void TestNetCloudFrame::delegateRemovedDuringPassIsSkipped()
{
    TevkFakeHttpService::Answer ok;
    ok.body = okBody("x");
    m_fake.setAnswer("POST", "/product/total", ok);
    ActingDelegate first;
    // On the heap, so that it can be destroyed in the middle of a pass.
    auto* doomed = new CloudRecorder;
    // Captured by reference: setting the pointer to null in here is what the last check of the
    // test sees.
    first.act = [&doomed] {
        delete doomed; // its destructor unregisters it; the pass must not reach it afterwards
        doomed = nullptr;
    };
    Op::getInstance()->registerHttpDelegate(&first);
    // doomed registered itself before first: move it behind.
    Op::getInstance()->unRegisterHttpDelegate(doomed);
    // The order is now first, doomed, last. The delegate that deletes has to come before its
    // victim, or the victim would already have had its result.
    Op::getInstance()->registerHttpDelegate(doomed);
    CloudRecorder last;
    requestListing();
    // A result here shows that the pass went on past the deleted entry to the end of the list.
    QTRY_COMPARE(last.results.size(), 1);
    Op::getInstance()->unRegisterHttpDelegate(&first);
    QCOMPARE(first.calls, 1);
    QVERIFY(!doomed);
}

void TestNetCloudFrame::delegateAddedDuringPassWaitsForTheNext()
{
    TevkFakeHttpService::Answer ok;
    ok.body = okBody("x");
    m_fake.setAnswer("POST", "/product/total", ok);
    ActingDelegate adder;
    ActingDelegate added;
    adder.act = [&] {
        // Only on the first call. The second request calls adder again, and a second registration
        // would need a second removal below.
        if (adder.calls == 1)
            Op::getInstance()->registerHttpDelegate(&added);
    };
    Op::getInstance()->registerHttpDelegate(&adder);
    requestListing();
    QTRY_COMPARE(adder.calls, 1);
    // The pass that added the delegate is over and must not have reached it, although it stood at
    // the end of the list by then.
    QCOMPARE(added.calls, 0);
    requestListing();
    QTRY_COMPARE(added.calls, 1);
    Op::getInstance()->unRegisterHttpDelegate(&adder);
    Op::getInstance()->unRegisterHttpDelegate(&added);
}

void TestNetCloudFrame::challengeIsNotAnswered()
{
    TevkFakeHttpService::Answer challenge;
    challenge.status = 401;
    // A Basic challenge makes QNetworkAccessManager ask the program for a user name and password;
    // the frame has to let the request fail instead.
    challenge.headers = {{"WWW-Authenticate", "Basic realm=\"store\""}};
    m_fake.setAnswer("POST", "/product/total", challenge);
    CloudRecorder recorder;
    requestListing();
    QTRY_COMPARE(recorder.results.size(), 1);
    CloudHelper::settle(200);
    QCOMPARE(recorder.results.first().second, TevkStore::Impl::errorReply());
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(m_fake.requests().size(), 1); // no second try with credentials
    QVERIFY(!m_fake.requests().first().headers.contains("authorization"));
}

void TestNetCloudFrame::redirectIsNotFollowed()
{
    TevkFakeHttpService elsewhere;
    QVERIFY(elsewhere.start());
    TevkFakeHttpService::Answer redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", elsewhere.baseAddress().toUtf8() + "/steal"}};
    m_fake.setAnswer("POST", "/product/total", redirect);
    CloudRecorder recorder;
    requestListing();
    QTRY_COMPARE(recorder.results.size(), 1);
    CloudHelper::settle(200);
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().second, TevkStore::Impl::errorReply());
    // Not even a connection may reach the other service, let alone the request with its body.
    QCOMPARE(elsewhere.connectionCount(), 0);
}

void TestNetCloudFrame::tlsNeedsATrustedCertificate()
{
    // A TLS handshake on a loaded machine can take longer than a shortened guard (cleanup()
    // shortens it again).
    TevkStore::Impl::setGuardScaleForTests(1.0);
    // Made for this run, so no certificate list knows it until the test adds it.
    const TevkTestCertificate identity = TevkTestCertificate::makeForLoopback();
    TevkFakeHttpService secure;
    QVERIFY(secure.start(identity.certificate, identity.key));
    TevkFakeHttpService::Answer ok;
    ok.body = okBody("over tls");
    secure.setAnswer("POST", "/product/total", ok);
    TevkCloudAddress::setBase(secure.baseAddress());
    QVERIFY(secure.baseAddress().startsWith("https://"));

    // The default configuration holds for the whole process, so it is kept to be put back at the
    // end.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    {
        // The block ends this recorder before the next request, so the second one has the list to
        // itself.
        CloudRecorder recorder;
        requestListing();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
        QCOMPARE(recorder.results.first().second, TevkStore::Impl::errorReply());
        // The handshake fails before HTTP begins: the service never gets to see a request.
        QCOMPARE(secure.requests().size(), 0);
    }
    QSslConfiguration trusting = original;
    // Added to the usual authorities, not put in their place. Only the list of trusted
    // certificates changes between the two halves, so it alone decides the outcome.
    trusting.setCaCertificates(trusting.caCertificates() << identity.certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    // The access manager keeps connections per address: the refused one must not be reused.
    Op::getInstance()->impl()->manager()->clearConnectionCache();
    {
        CloudRecorder recorder;
        requestListing();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
        QCOMPARE(recorder.results.first().second, okBody("over tls"));
    }
    QSslConfiguration::setDefaultConfiguration(original);
    // A connection opened while the certificate was trusted must not serve a later request.
    Op::getInstance()->impl()->manager()->clearConnectionCache();
}

void TestNetCloudFrame::plainHttpOffThisMachineSendsNothing()
{
    TevkCloudAddress::setBase(QStringLiteral("http://example.org"));
    CloudRecorder recorder;
    requestListing();
    // Even a refusal made at once is not delivered inside the caller's own call; it comes with the
    // event loop, which the next line runs.
    QCOMPARE(recorder.results.size(), 0);
    QTRY_COMPARE(recorder.results.size(), 1);
    const QString message = CloudHelper::message(recorder.results.first().second);
    QCOMPARE(message, TevkStore::Impl::refusedMessage());
    QVERIFY(message.contains(QLatin1String("https")));
    QCOMPARE(Op::getInstance()->impl()->pendingCount(), 0);
    // QNetworkAccessManager is the parent of its replies, so an empty list shows that none was
    // started or left behind.
    QVERIFY(Op::getInstance()->impl()->manager()->findChildren<QNetworkReply*>().isEmpty());
}

void TestNetCloudFrame::repliesAreReleased()
{
    TevkFakeHttpService::Answer ok;
    ok.body = okBody("x");
    m_fake.setAnswer("POST", "/product/total", ok);
    CloudRecorder recorder;
    // Qt opens up to six connections per host for HTTP/1.1, so twenty requests at once also cover
    // replies that have to queue.
    for (int i = 0; i < 20; ++i)
        requestListing();
    QTRY_COMPARE(recorder.results.size(), 20);
    // A reply must not be deleted inside its own finished signal, so its release can need another
    // turn of the event loop.
    CloudHelper::settle(50);
    QVERIFY(Op::getInstance()->impl()->manager()->findChildren<QNetworkReply*>().isEmpty());
}

void TestNetCloudFrame::resultNamesItsRequest_data()
{
    QTest::addColumn<bool>("offThisMachine");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("paymentToken"); // else a listing
    QTest::newRow("answer") << false << false << false;
    QTest::newRow("time-out") << false << true << false;
    QTest::newRow("refused address") << true << false << false;
    // Refused before any address is looked at: the payment service has no account here.
    QTest::newRow("payment service not configured") << false << false << true;
}

// Sends two requests of one kind and checks that currentResultRequest(), read inside the delegate,
// names the same two numbers that lastRequest() gave after each send. The rows cover the different
// ways a result can arise, including those where nothing reaches the network.
void TestNetCloudFrame::resultNamesItsRequest()
{
    QFETCH(bool, offThisMachine);
    QFETCH(bool, silent);
    QFETCH(bool, paymentToken);
    if (offThisMachine)
        TevkCloudAddress::setBase(QStringLiteral("http://example.org"));
    if (paymentToken)
        TevkCloudAddress::setPaymentClientId(QString());
    TevkFakeHttpService::Answer answer;
    answer.body = okBody("x");
    answer.silent = silent;
    m_fake.setAnswer("POST", "/product/total", answer);
    Op* op = Op::getInstance();
    QList<quint64> seen;
    ActingDelegate delegate;
    // Read inside the delegate's call, because the number is valid only there.
    delegate.act = [&seen, op] { seen.append(op->currentResultRequest()); };
    op->registerHttpDelegate(&delegate);
    const auto send = [this, paymentToken] {
        if (paymentToken)
            Op::getInstance()->requireGetPaypalToken();
        else
            requestListing();
    };
    send();
    // Has to be read before the next send, which replaces it.
    const quint64 earlier = op->lastRequest();
    send();
    const quint64 later = op->lastRequest();
    QVERIFY(earlier != 0);
    QVERIFY(later != earlier);
    QTRY_COMPARE(seen.size(), 2);
    op->unRegisterHttpDelegate(&delegate);
    // Two answers can arrive in either order, so both sides are compared in ascending order.
    std::sort(seen.begin(), seen.end());
    QCOMPARE(seen, (QList<quint64>{qMin(earlier, later), qMax(earlier, later)}));
    // 0 stands for no request, which is also why a real number must differ from it.
    QCOMPARE(op->currentResultRequest(), quint64(0)); // only during a handover
}

TEVK_TEST_MAIN(TestNetCloudFrame)
#include "tst_net_cloud_frame.moc"
