// The print history's HTTP client against the fake cloud service: what each kind of answer
// becomes, the guard time, the request it sends, and requests outstanding side by side.
#include "PrintLogInfos.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLogReplyParser.h"
#include "TevkTestEnv.h"
#include "TevkUploadingLogInfos.h"
#include "helper_late_http.h"
#include "helper_print_history.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

// One emission of requestFinished with its arguments in named, typed fields. The field order
// follows the argument order, which outcomes() relies on.
struct Outcome
{
    // The number that postPrintLogInfo() or searchLogInfos() returned for this request; it ties an
    // outcome to its call when several are under way.
    quint64 request;
    int kind;
    // The tests expect 0 for a search that was answered, 1 for a timeout, 2 for a save the service
    // took, and 3 for a refusal or an answer that cannot be used.
    int code;
    QJsonObject data;
};

// Copies what the spy has recorded so far; emissions that come later are not in the returned list.
QList<Outcome> outcomes(const QSignalSpy& spy)
{
    QList<Outcome> out;
    for (const QList<QVariant>& args : spy)
        out << Outcome{args.at(0).toULongLong(), args.at(1).toInt(), args.at(2).toInt(), args.at(3).toJsonObject()};
    return out;
}

} // namespace

// One fake service runs for the whole class, while each test makes its own uploader, so
// outstanding requests and signal counts start at zero. A test sets the answer, sends, and then
// waits on requestFinished, the one signal that closes both saves and searches.
class TestNetPrintLogUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void saveAnswers_data();
    void saveAnswers();
    void saveRequestForm();
    void searchAnswers_data();
    void searchAnswers();
    void noAnswerTimesOut();
    void lateAnswerIgnored();
    void saveAndSearchAtOnce();
    void refusedAddressSendsNothing();

private:
    TevkFakeHttpService m_fake;
};

void TestNetPrintLogUpload::initTestCase()
{
    QVERIFY(m_fake.start());
}

// Runs before each row. The address is set again because two tests point it elsewhere, and the
// requests are cleared so that the first one recorded belongs to the running row.
void TestNetPrintLogUpload::init()
{
    TevkCloudAddress::setBase(m_fake.baseAddress());
    m_fake.clearRequests();
}

// A save counts as taken, code 2, only if the HTTP status is 200 and the body is an object with
// the number 1 as its code and no key twice. Everything else here becomes 3.
void TestNetPrintLogUpload::saveAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expected");
    QTest::newRow("taken") << 200 << QByteArray(R"({"code":1,"msg":"ok","data":null})") << 2;
    QTest::newRow("refused") << 200 << QByteArray(R"({"code":0,"msg":"refused"})") << 3;
    QTest::newRow("code as text") << 200 << QByteArray(R"({"code":"1"})") << 3;
    QTest::newRow("no code") << 200 << QByteArray(R"({"msg":"ok"})") << 3;
    QTest::newRow("array") << 200 << QByteArray("[1]") << 3;
    QTest::newRow("page") << 200 << QByteArray("<html>gateway</html>") << 3;
    QTest::newRow("empty") << 200 << QByteArray() << 3;
    // A parser that keeps just the last of two equal keys would read code 1 here and report the
    // save as taken.
    QTest::newRow("repeated key") << 200 << QByteArray(R"({"code":{"x":1},"code":1})") << 3;
    QTest::newRow("repeated key, escaped") << 200 << QByteArray(R"({"code":1,"c\u006fde":1})") << 3;
    // The body alone would pass; the HTTP status has to overrule it.
    QTest::newRow("server error with JSON") << 500 << QByteArray(R"({"code":1})") << 3;
    QTest::newRow("not found") << 404 << QByteArray() << 3;
}

// Each save must end in one outcome, reported twice with the same code: by sendCommunicateResult,
// which has just the code, and by requestFinished, which also names the request and its kind.
void TestNetPrintLogUpload::saveAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, expected);
    TevkFakeHttpService::Answer answer;
    answer.status = status;
    answer.body = body;
    m_fake.setAnswer("POST", "/log/save", answer);
    TevkUploadingLogInfos uploader;
    QSignalSpy codes(&uploader, &TevkUploadingLogInfos::sendCommunicateResult);
    QSignalSpy finished(&uploader, &TevkUploadingLogInfos::requestFinished);
    const quint64 request = uploader.postPrintLogInfo(PrintHistoryTest::record("T1").toUploadJson());
    QTRY_COMPARE(finished.count(), 1);
    QTest::qWait(100); // an error is followed by the reply's finished: still one outcome
    QCOMPARE(finished.count(), 1);
    QCOMPARE(codes.count(), 1);
    QCOMPARE(codes.at(0).at(0).toInt(), expected);
    const Outcome o = outcomes(finished).at(0);
    QCOMPARE(o.request, request);
    QCOMPARE(o.kind, int(TevkUploadingLogInfos::Save));
    QCOMPARE(o.code, expected);
    // A finished request has to leave the uploader's count, whether it succeeded or not.
    QCOMPARE(uploader.outstanding(), 0);
}

void TestNetPrintLogUpload::saveRequestForm()
{
    m_fake.setAnswer("POST", "/log/save", {200, R"({"code":1})", "application/json", false});
    TevkUploadingLogInfos uploader;
    QSignalSpy finished(&uploader, &TevkUploadingLogInfos::requestFinished);
    PrintLogInfos r = PrintHistoryTest::record("T1", 0);
    // Has more digits than are sent: six significant ones remain, so 1.23456789 goes out as
    // "1.23457", while 12.5 stays "12.5".
    r.consumption = 1.23456789;
    uploader.postPrintLogInfo(r.toUploadJson());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m_fake.requests().size(), 1);
    const TevkFakeHttpService::Request& sent = m_fake.requests().at(0);
    QCOMPARE(sent.path, QByteArray("/log/save"));
    QCOMPARE(sent.headers.value("content-type"), QByteArray("application/json"));
    QVERIFY(!sent.headers.contains("authorization"));
    QVERIFY(!sent.body.contains('\n')); // compact
    // Measured values go out as text and only clientType and status as numbers; the comparison
    // tells "0" from 0. Comparing whole objects also catches a key too many, and the spelling of
    // each key counts.
    const QJsonObject expected{{"taskId", "T1"},
                               {"taskName", "Bracket"},
                               {"printerSn", "SN01"},
                               {"modelSize", "10*20*30mm"},
                               {"startTime", "2026-01-02 03:04:05"},
                               {"elapsedTime", "3600"},
                               {"resinType", "Clear"},
                               {"slice", "240"},
                               {"realSlice", "240"},
                               {"volumn", "12.5"},
                               {"consumption", "1.23457"},
                               {"clientType", 0},
                               {"status", 0}};
    QCOMPARE(QJsonDocument::fromJson(sent.body).object(), expected);
}

// A search is more lenient than a save: any well-formed object gives code 0, even without a code,
// and data that is missing or not an object becomes an empty object. Only unreadable text or a
// repeated key gives 3.
void TestNetPrintLogUpload::searchAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QJsonObject>("data");
    QTest::newRow("data") << QByteArray(R"({"code":1,"data":{"sum":{"taskNum":3}}})") << 0
                          << QJsonObject{{"sum", QJsonObject{{"taskNum", 3}}}};
    QTest::newRow("no data") << QByteArray(R"({"code":1,"msg":"none"})") << 0 << QJsonObject();
    QTest::newRow("data not an object") << QByteArray(R"({"data":[1,2]})") << 0 << QJsonObject();
    QTest::newRow("not JSON") << QByteArray("Bad gateway") << 3 << QJsonObject();
    // "time" appears three times, but each time in an object of its own, so this is no repetition.
    // A check over the whole text instead of per object would refuse an ordinary history.
    QTest::newRow("same keys in different objects")
        << QByteArray(R"({"code":1,"data":{"datas":[{"time":"1"},{"time":"2"}],"sum":{"time":3}}})") << 0
        << QJsonObject{{"datas", QJsonArray{QJsonObject{{"time", "1"}}, QJsonObject{{"time", "2"}}}},
                       {"sum", QJsonObject{{"time", 3}}}};
    QTest::newRow("repeated key") << QByteArray(R"({"data":{"sum":{}},"data":{}})") << 3 << QJsonObject();
}

// Success and failure leave by different signals: code 0 by sendSearchResult, any other by
// sendCommunicateResult. Exactly one of the two may fire, and requestFinished comes in both cases.
void TestNetPrintLogUpload::searchAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QJsonObject, data);
    m_fake.setAnswer("POST", "/log/list", {200, body, "application/json", false});
    TevkUploadingLogInfos uploader;
    QSignalSpy results(&uploader, &TevkUploadingLogInfos::sendSearchResult);
    QSignalSpy codes(&uploader, &TevkUploadingLogInfos::sendCommunicateResult);
    QSignalSpy finished(&uploader, &TevkUploadingLogInfos::requestFinished);
    uploader.searchLogInfos(QJsonObject{{"pageNum", 1}});
    QTRY_COMPARE(finished.count(), 1);
    const Outcome o = outcomes(finished).at(0);
    QCOMPARE(o.kind, int(TevkUploadingLogInfos::Search));
    QCOMPARE(o.code, code);
    QCOMPARE(o.data, data);
    QCOMPARE(results.count(), code == 0 ? 1 : 0);
    QCOMPARE(codes.count(), code == 0 ? 0 : 1);
    QCOMPARE(m_fake.requests().at(0).path, QByteArray("/log/list"));
}

void TestNetPrintLogUpload::noAnswerTimesOut()
{
    TevkFakeHttpService::Answer silent;
    silent.silent = true;
    m_fake.setAnswer("POST", "/log/save", silent);
    TevkUploadingLogInfos uploader;
    // The time window checked below is built on this default of 3 seconds, so changing one means
    // changing the other.
    QCOMPARE(uploader.replyTimeout(), 3000);
    QSignalSpy finished(&uploader, &TevkUploadingLogInfos::requestFinished);
    QSignalSpy closed(&m_fake, &TevkFakeHttpService::connectionClosed);
    QElapsedTimer clock;
    clock.start();
    uploader.postPrintLogInfo(PrintHistoryTest::record("T1").toUploadJson());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    const qint64 elapsed = clock.elapsed();
    // The lower bound allows 50 ms for a timer that fires a little early, the upper one nearly a
    // second for a busy machine.
    QVERIFY2(elapsed >= 2950 && elapsed < 4000, qPrintable(QString::number(elapsed)));
    QCOMPARE(outcomes(finished).at(0).code, 1);
    // Aborted: the connection is closed by the client, and nothing more is reported.
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(m_fake.requests().at(0).closedByClient);
    // Aborting a network reply makes it emit finished as well; that must not turn into a second
    // outcome after the timeout.
    QTest::qWait(200);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(uploader.outstanding(), 0);
}

// The server would answer after 600 ms, but the client gives up after 200 ms and closes the
// connection. The further 700 ms of waiting pass the moment of the answer, so an outcome caused by
// it would be seen.
void TestNetPrintLogUpload::lateAnswerIgnored()
{
    LateHttpServer late(600, R"({"code":1})");
    QVERIFY(late.start());
    TevkCloudAddress::setBase(late.baseAddress());
    TevkUploadingLogInfos uploader;
    uploader.setReplyTimeout(200);
    QSignalSpy finished(&uploader, &TevkUploadingLogInfos::requestFinished);
    uploader.postPrintLogInfo(PrintHistoryTest::record("T1").toUploadJson());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(outcomes(finished).at(0).code, 1);
    QTRY_COMPARE(late.closedBeforeAnswer(), 1);
    QTest::qWait(700);
    QCOMPARE(late.answersWritten(), 0);
    QCOMPARE(finished.count(), 1);
}

// Two requests of different kinds share one uploader. Neither may cancel the other or take its
// answer, and each outcome has to carry the number its own call returned.
void TestNetPrintLogUpload::saveAndSearchAtOnce()
{
    m_fake.setAnswer("POST", "/log/save", {200, R"({"code":1})", "application/json", false});
    m_fake.setAnswer("POST", "/log/list", {200, R"({"code":1,"data":{"datas":[]}})", "application/json", false});
    TevkUploadingLogInfos uploader;
    QSignalSpy finished(&uploader, &TevkUploadingLogInfos::requestFinished);
    const quint64 save = uploader.postPrintLogInfo(PrintHistoryTest::record("T1").toUploadJson());
    const quint64 search = uploader.searchLogInfos(QJsonObject{{"pageNum", 1}});
    QVERIFY(save != search);
    // Both count as outstanding as soon as the calls return, before the event loop has run.
    QCOMPARE(uploader.outstanding(), 2);
    QTRY_COMPARE(finished.count(), 2);
    QTest::qWait(100);
    QCOMPARE(finished.count(), 2);
    // Keyed by request number because the two answers may arrive in either order.
    QMap<quint64, Outcome> byRequest;
    for (const Outcome& o : outcomes(finished))
        byRequest.insert(o.request, o);
    QCOMPARE(byRequest.value(save).code, 2);
    QCOMPARE(byRequest.value(save).kind, int(TevkUploadingLogInfos::Save));
    // value() returns a zeroed Outcome for a number it does not hold, and 0 is also the code of a
    // successful search. The data compared next is what proves that the search was really
    // reported.
    QCOMPARE(byRequest.value(search).code, 0);
    QCOMPARE(byRequest.value(search).data, (QJsonObject{{"datas", QJsonArray()}}));
}

// The other tests use plain http to the fake service on this machine, so it is the foreign host
// that makes the difference. The outcome comes after the call has returned, so the caller already
// has the request number when it arrives.
void TestNetPrintLogUpload::refusedAddressSendsNothing()
{
    // Plain http to another host: refused before anything is sent.
    TevkCloudAddress::setBase("http://cloud.tevk3d.example");
    TevkUploadingLogInfos uploader;
    QSignalSpy finished(&uploader, &TevkUploadingLogInfos::requestFinished);
    uploader.postPrintLogInfo(PrintHistoryTest::record("T1").toUploadJson());
    QCOMPARE(finished.count(), 0); // reported from the event loop, not from inside the call
    QTRY_COMPARE(finished.count(), 1);
    // The same code as for an unusable answer: the caller sees a failed request whether or not it
    // ever left the machine.
    QCOMPARE(outcomes(finished).at(0).code, 3);
    QVERIFY(m_fake.requests().isEmpty());
}

TEVK_TEST_MAIN(TestNetPrintLogUpload)
#include "tst_net_print_log_upload.moc"
