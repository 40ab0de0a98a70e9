// What each request operation puts on the wire, as the service sees it: path, Content-Type,
// Authorization and the decoded fields; and which ones send nothing or go to another service.
#include "TevkCloudAddress.h"
#include "TevkCredentialStore.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreHttpOper.h"
#include "TevkStoreImpl.h"
#include "TevkTestEnv.h"
#include "helper_cloud.h"

#include <QApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <functional>

using Call = std::function<void(TevkStore::HttpOper*)>;
// QTest keeps table cells as QVariant, so the function type has to be known to Qt's type system
// before it can be a column.
Q_DECLARE_METATYPE(Call)

namespace {
using Op = TevkStore::HttpOper;

// Every line any part of the program logs while a test runs, debug included.
QStringList g_log;
// A message handler can be called from whichever thread logs, so g_log is touched under this lock
// there.
QMutex g_logMutex;
// Takes the place of the message handler while the tests run. It keeps the bare text, without type
// or source position, and passes nothing on to the handler before it.
void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append(message);
}

// Decodes a form body into name=value strings in the order they were sent. Comparing whole lists
// therefore checks names, values, order and number of fields at once.
QStringList fieldList(const QByteArray& body)
{
    QStringList out;
    for (const auto& field : TevkFakeHttpService::formFields(body))
        out.append(field.first + QLatin1Char('=') + field.second);
    return out;
}

// Each special character tests the form encoding: & would end the field, = would split it, + would
// come back as a space, and ü needs two bytes in UTF-8.
const QString kPassword = QStringLiteral("p&w=1+2 ü");
const QString kToken = QStringLiteral("tok-SECRET-1");
const QString kJwt = QStringLiteral("jwt-SECRET-2");
const QString kClientSecret = QStringLiteral("client-SECRET-3");
} // namespace

// Three fakes play the store, the device registration and the payment service, so a test can show
// both that a request reached its own service and that the others saw nothing. initTestCase() sets
// addresses, client id and secret once for all tests; init() clears only the recorded requests. An
// answer once set therefore stays, and a test that changes the client id has to put it back. Most
// tests wait for the result as well as the request, so that it does not turn up in the next one.
class TestNetCloudRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void formRequests_data();
    void formRequests();
    void statisticsIsExactAndReachesNoDelegate();
    void unansweredStatisticsIsGivenUp();
    void registrationGoesToItsOwnServiceUnguarded();
    void paymentToken();
    void paymentTokenWithoutConfigurationSendsNothing();
    void paymentCreation_data();
    void paymentCreation();
    void executeLinkOffTheApiHostSendsNothing();
    void executeOnTheApiHost();
    void pictureUploadNamesOnlyTheFile();
    void logHoldsNoSecret();
    void treeHoldsNoCredential();

private:
    TevkFakeHttpService m_store;
    TevkFakeHttpService m_registration;
    TevkFakeHttpService m_payment;
    QtMessageHandler m_previous = nullptr;
};

void TestNetCloudRequests::initTestCase()
{
    QVERIFY(m_store.start());
    QVERIFY(m_registration.start());
    QVERIFY(m_payment.start());
    TevkCloudAddress::setBase(m_store.baseAddress());
    TevkCloudAddress::setDeviceRegistrationBase(m_registration.baseAddress());
    TevkCloudAddress::setPaymentApiBase(m_payment.baseAddress());
    TevkCloudAddress::setPaymentClientId(QStringLiteral("client-id"));
    // Stands in for the system's keyring: it gives the secret for the payment account alone and an
    // empty text for every other account.
    TevkCredentialStore::setReaderForTests([](const QString& account) {
        return account == TevkCredentialStore::paymentSecretAccount() ? kClientSecret : QString();
    });
    // 7000 ms guards become 700 ms: short for the tests of a time-out, and still room for a
    // first connection on a loaded machine.
    TevkStore::Impl::setGuardScaleForTests(0.1);
    // The old handler is kept because cleanupTestCase() has to put it back.
    m_previous = qInstallMessageHandler(collect);
}

void TestNetCloudRequests::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
    TevkCredentialStore::setReaderForTests({});
}

void TestNetCloudRequests::init()
{
    m_store.clearRequests();
    m_registration.clearRequests();
    m_payment.clearRequests();
}

// Each row holds one call, the path it must post to and the decoded fields in wire order. The rows
// share the HttpOper singleton, so a row that depends on the stored filter sets it itself.
void TestNetCloudRequests::formRequests_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("path"); // empty: nothing may be sent
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("list num 0 sends nothing")
        << Call([](Op* op) { op->requireAllModelList(0, 0); }) << QByteArray() << QStringList();
    QTest::newRow("recommended num -1 sends nothing")
        << Call([](Op* op) { op->requireRecommendModelList(0, -1); }) << QByteArray() << QStringList();
    QTest::newRow("list start 0 num 1") << Call([](Op* op) { op->requireAllModelList(0, 1); })
                                        << QByteArray("/product/total") << QStringList{"start=0", "num=1"};
    QTest::newRow("category with the stored filter")
        << Call([](Op* op) {
               // Name, sorting and price range come from this stored filter, and Popular goes out
               // as condition=purchase. The request itself adds 0, 12 and 2 as start, num and
               // printer_type, while its -1 leaves category_id empty.
               op->setSortBy("lamp", "Popular", 0, 100);
               op->requireDiffTypeModel(0, 12, 2, -1);
           })
        << QByteArray("/product/category")
        << QStringList{"start=0", "num=12",  "category_id=",  "model_name=lamp", "condition=purchase",
                       "begin=0", "end=100", "printer_type=2"};
    QTest::newRow("search sends the stored name, not its own") << Call([](Op* op) {
        // Of the search's own arguments only 3, 4 and 1 are sent, as start, num and printer_type.
        // The name, the sorting and the range 5 to 9 come from here; "ignored", "x", 7 and 8 do
        // not appear.
        op->setSortBy("a&b=c", "Price", 5, 9);
        op->requireSearchModel("ignored", 3, 4, 1, "x", 7, 8);
    }) << QByteArray("/product/search") << QStringList{"name=a&b=c", "start=3", "num=4",         "condition=price",
                                                       "begin=5",    "end=9",   "printer_type=1"};
    QTest::newRow("sku arrives whole") << Call([](Op* op) { op->requireModelDetail(5, 6, "a b/c"); })
                                       << QByteArray("/product/detail")
                                       << QStringList{"customer_id=5", "entity_id=6", "sku=a b/c"};
    QTest::newRow("wish-list sku arrives whole too")
        << Call([](Op* op) { op->requireAddFavoriteList(1, 2, "x+y z"); }) << QByteArray("/wishlist/add")
        << QStringList{"customer_id=1", "entity_id=2", "sku=x+y z"};
    // The title would break into more fields if & and = were not encoded, and the %20 in the
    // detail must arrive as those three characters, not as a space. The line break has to survive
    // as well.
    QTest::newRow("typed text adds no field")
        << Call([](Op* op) { op->requireAddComment(1, 2, "Tom & Jerry=fun", "a%20b\r\nc", 4); })
        << QByteArray("/review/add")
        << QStringList{"entity_id=1", "customer_id=2", "title=Tom & Jerry=fun", "detail=a%20b\r\nc", "score=4"};
    QTest::newRow("sign-in password arrives whole")
        << Call([](Op* op) { op->requireUserLogin("a@b.c", kPassword); }) << QByteArray("/customer/login")
        << QStringList{"email=a@b.c", "password=" + kPassword};
    // The arguments are e-mail then jwt, while the wire has them the other way round.
    QTest::newRow("balance: jwt first, e-mail in Base64")
        << Call([](Op* op) { op->requireBalanceinfo("a@b.c", "J"); }) << QByteArray("/balance/index")
        << QStringList{"jwt=J", "email=YUBiLmM="};
    // "?\?>" in Base64 is "Pz8+" and "?\??" is "Pz8/": neither may change on the way.
    QTest::newRow("Base64 plus sign survives") << Call([](Op* op) { op->requireBalanceinfo("?\?>", "J"); })
                                               << QByteArray("/balance/index") << QStringList{"jwt=J", "email=Pz8+"};
    QTest::newRow("Base64 slash survives") << Call([](Op* op) { op->requireBalanceinfo("?\??", "J"); })
                                           << QByteArray("/balance/index") << QStringList{"jwt=J", "email=Pz8/"};
    // With "time" the two dates are sent and the last argument, 1, is left out.
    QTest::newRow("search by time") << Call([](Op* op) {
        op->requireSerchDetail("a@b.c", "J", "time", 0, 10, "s", "d", 1);
    }) << QByteArray("/balance/search")
                                    << QStringList{"jwt=J",  "email=YUBiLmM=", "desc=time", "start=0",
                                                   "num=10", "startline=s",    "deadline=d"};
    // With "transaction" it is the other way round: the type 3 is sent and the two dates are left
    // out.
    QTest::newRow("search by transaction")
        << Call([](Op* op) { op->requireSerchDetail("a@b.c", "J", "transaction", 0, 10, "s", "d", 3); })
        << QByteArray("/balance/search")
        << QStringList{"jwt=J", "email=YUBiLmM=", "desc=transaction", "start=0", "num=10", "transacte_type=3"};
    // The word is compared with its case, so "Time" matches neither form. The request still goes
    // out, with no fields at all.
    QTest::newRow("search Time has an empty body")
        << Call([](Op* op) { op->requireSerchDetail("a@b.c", "J", "Time", 0, 10, "s", "d", 1); })
        << QByteArray("/balance/search") << QStringList();
    // A last argument of 1 leaves out 7 and 8; with 0, as in the next row, they go out as type and
    // method.
    QTest::newRow("transactions of the balance")
        << Call([](Op* op) { op->requireALLTransactionDetailOrBalanceDetail("J", "a@b.c", 0, 5, "L", 7, 8, 1); })
        << QByteArray("/balance/listTransaction")
        << QStringList{"jwt=J", "email=YUBiLmM=", "start=0", "num=5", "startLine=L", "balance=1"};
    QTest::newRow("transactions by type")
        << Call([](Op* op) { op->requireALLTransactionDetailOrBalanceDetail("J", "a@b.c", 0, 5, "L", 7, 8, 0); })
        << QByteArray("/balance/listTransaction")
        << QStringList{"jwt=J", "email=YUBiLmM=", "start=0", "num=5", "startLine=L", "type=7", "method=8", "balance=0"};
    QTest::newRow("order with the odd key") << Call([](Op* op) { op->requireCommitOrder("3", "v"); })
                                            << QByteArray("/order/place") << QStringList{"customer_id=3", "***=v"};
    // The arguments end with sku and quantity, but qty stands before sku on the wire.
    QTest::newRow("cart add keeps its key order")
        << Call([](Op* op) { op->requireAddModelToShopCar("T", "7", "s k", 2); }) << QByteArray("/cart/add")
        << QStringList{"token=T", "quote_id=7", "qty=2", "sku=s k"};
    // The price is passed on as text; as a number, 12.50 could lose its last zero.
    QTest::newRow("upload price as typed, cents kept")
        << Call([](Op* op) { op->requireUploadModelUpdate(1, "n", QStringLiteral("12.50"), "d", 2); })
        << QByteArray("/operate/update")
        << QStringList{"modelId=1", "newName=n", "newPrice=12.50", "newDesc=d", "newLic=2"};
    // A number written with six significant digits would turn into 1.23457e+06.
    QTest::newRow("upload price of seven digits in full")
        << Call([](Op* op) { op->requireUploadModelUpdate(1, "n", QStringLiteral("1234567"), "d", 2); })
        << QByteArray("/operate/update")
        << QStringList{"modelId=1", "newName=n", "newPrice=1234567", "newDesc=d", "newLic=2"};
    // The arguments come as serial, code, version, series and hardware version; the wire order
    // differs and the last two change places.
    QTest::newRow("firmware query key order")
        << Call([](Op* op) { op->requireUpdateVersion("S N", "a b+c", "1.2", "T2", "3"); })
        << QByteArray("/printer/upgrade")
        << QStringList{"sn=S N", "version=1.2", "printer_code=a b+c", "hardware_version=3", "series=T2"};
    // The three bytes of ABC give exactly four Base64 characters, QUJD, without padding.
    QTest::newRow("owner check: serial in Base64")
        << Call([](Op* op) { op->requireCompareUserPrinter("ABC", "a@b.c"); }) << QByteArray("/printer/beforeIot")
        << QStringList{"sn=QUJD", "email=a@b.c"};
}

void TestNetCloudRequests::formRequests()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, path);
    QFETCH(QStringList, fields);
    CloudRecorder recorder;
    call(Op::getInstance());
    // A count of 0 or less ends quietly: no request, and no error result for the delegates either.
    if (path.isEmpty()) {
        // Leaves time for a request that should not exist to arrive before the count is taken.
        CloudHelper::settle(150);
        QCOMPARE(m_store.requests().size(), 0);
        QCOMPARE(recorder.results.size(), 0);
        return;
    }
    QTRY_COMPARE(m_store.requests().size(), 1);
    const TevkFakeHttpService::Request& r = m_store.requests().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, path);
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(!r.headers.contains("authorization"));
    QCOMPARE(fieldList(r.body), fields);
    // The request ends here, answered or given up, and not during the next test's recording.
    QTRY_COMPARE(recorder.results.size(), 1);
}

void TestNetCloudRequests::statisticsIsExactAndReachesNoDelegate()
{
    TevkFakeHttpService::Answer ok;
    ok.body = R"({"code":1,"msg":"","data":{}})";
    m_store.setAnswer("POST", "/statistics/data", ok);
    CloudRecorder recorder;
    Op::getInstance()->updateStatistics("u@x", "SN1", Op::PrintStart, 3);
    QTRY_COMPARE(m_store.requests().size(), 1);
    // Compared byte for byte: compact JSON with the keys in alphabetical order, and PrintStart
    // written as the number 2001.
    QCOMPARE(m_store.requests().first().body, QByteArray(R"({"cli":3,"ope":2001,"printerSn":"SN1","user":"u@x"})"));
    QCOMPARE(m_store.requests().first().headers.value("content-type"), QByteArray("application/json"));
    CloudHelper::settle(200);
    // The service did answer, so the silence towards the delegates is deliberate and not a missing
    // reply.
    QCOMPARE(recorder.results.size(), 0);
}

// A usage statistic goes with every Start, Pause, Cancel and Resume: one the service never
// answers is aborted after the frame's time limit (shortened to 700 ms here) and its reply freed.
void TestNetCloudRequests::unansweredStatisticsIsGivenUp()
{
    TevkFakeHttpService::Answer silent;
    silent.silent = true;
    m_store.setAnswer("POST", "/statistics/data", silent);
    CloudRecorder recorder;
    QNetworkAccessManager* manager = Op::getInstance()->impl()->manager();
    // The counts below take in every reply of the shared manager, so none may be left over from an
    // earlier test.
    QCOMPARE(manager->findChildren<QNetworkReply*>().size(), 0);
    Op::getInstance()->updateStatistics("u@x", "SN1", Op::PrintPause, 4);
    // The reply exists as soon as the call returns, before the event loop has run.
    QCOMPARE(manager->findChildren<QNetworkReply*>().size(), 1);
    QTRY_COMPARE(m_store.requests().size(), 1);
    // The dropped connection is how the service sees the abort; the line after it waits until the
    // reply object is gone too.
    QTRY_VERIFY(m_store.requests().first().closedByClient);
    QTRY_COMPARE(manager->findChildren<QNetworkReply*>().size(), 0);
    QCOMPARE(recorder.results.size(), 0);
}

void TestNetCloudRequests::registrationGoesToItsOwnServiceUnguarded()
{
    TevkFakeHttpService::Answer silent;
    silent.silent = true;
    m_registration.setAnswer("POST", "/mqtt/printerRegister.php", silent);
    CloudRecorder recorder;
    Op::getInstance()->requireRegisterPrinterMonitor("ABC");
    QTRY_COMPARE(m_registration.requests().size(), 1);
    // The serial goes out in Base64 here as well: ABC becomes QUJD.
    QCOMPARE(fieldList(m_registration.requests().first().body), QStringList{"sn=QUJD"});
    QCOMPARE(m_store.requests().size(), 0);
    // Every other request's guard (7000 ms) is 700 ms here: two of them pass without a time-out.
    CloudHelper::settle(1500);
    QCOMPARE(recorder.results.size(), 0);
}

void TestNetCloudRequests::paymentToken()
{
    CloudRecorder recorder;
    Op::getInstance()->requireGetPaypalToken();
    QTRY_COMPARE(m_payment.requests().size(), 1);
    const TevkFakeHttpService::Request& r = m_payment.requests().first();
    QCOMPARE(r.path, QByteArray("/v1/oauth2/token"));
    // HTTP Basic sends the Base64 of id, colon and secret; the secret comes from the reader set in
    // initTestCase().
    QCOMPARE(r.headers.value("authorization"), "Basic " + QByteArray("client-id:" + kClientSecret.toUtf8()).toBase64());
    QCOMPARE(r.body, QByteArray("grant_type=client_credentials"));
    // The store service must not see a request that carries the payment account's secret.
    QCOMPARE(m_store.requests().size(), 0);
    QTRY_COMPARE(recorder.results.size(), 1);
}

void TestNetCloudRequests::paymentTokenWithoutConfigurationSendsNothing()
{
    // An empty client id means that no payment account is configured.
    TevkCloudAddress::setPaymentClientId(QString());
    CloudRecorder recorder;
    Op::getInstance()->requireGetPaypalToken();
    QCOMPARE(recorder.results.size(), 0); // never inside the caller's own call
    QTRY_COMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().first, int(Op::GetPaypalToken));
    // The refusal has to carry a text, so that a delegate has something to show.
    QVERIFY(!CloudHelper::message(recorder.results.first().second).isEmpty());
    QCOMPARE(m_payment.requests().size(), 0);
    // init() does not set the id again, and the later payment tests need it.
    TevkCloudAddress::setPaymentClientId(QStringLiteral("client-id"));
}

void TestNetCloudRequests::paymentCreation_data()
{
    QTest::addColumn<float>("price");
    QTest::addColumn<QString>("total");
    // Two decimals round 9.999 up through the whole number, to 10.00.
    QTest::newRow("rounds up to whole") << 9.999f << QStringLiteral("10.00");
    // Six significant digits would give 12345.7 and lose a cent digit.
    QTest::newRow("cents of a large total") << 12345.67f << QStringLiteral("12345.67");
    QTest::newRow("trailing zero cent") << 12.5f << QStringLiteral("12.50");
    // The nearest float is 123456.78125, which two decimals still turn into the right cents.
    QTest::newRow("six figures") << 123456.78f << QStringLiteral("123456.78");
}

void TestNetCloudRequests::paymentCreation()
{
    QFETCH(float, price);
    QFETCH(QString, total);
    CloudRecorder recorder;
    Op::getInstance()->requirePayment(price, "T");
    QTRY_COMPARE(m_payment.requests().size(), 1);
    const TevkFakeHttpService::Request& r = m_payment.requests().first();
    QCOMPARE(r.path, QByteArray("/v1/payments/payment"));
    QCOMPARE(r.headers.value("authorization"), QByteArray("Bearer T"));
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
    // The order is part of the check: a QJsonObject sorts its keys and would put payer before
    // redirect_urls. The rest is parsed, since only its values matter.
    QVERIFY2(r.body.startsWith(R"({"intent":"sale","redirect_urls")"), r.body.constData());
    const QJsonObject sale = QJsonDocument::fromJson(r.body).object();
    QCOMPARE(sale.value("payer").toObject().value("payment_method").toString(), QStringLiteral("paypal"));
    const QJsonObject amount = sale.value("transactions").toArray().at(0).toObject().value("amount").toObject();
    // The total is a JSON string, not a number; toString() would give an empty text for a number.
    QCOMPARE(amount.value("total").toString(), total);
    QCOMPARE(amount.value("currency").toString(), QStringLiteral("USD"));
    QTRY_COMPARE(recorder.results.size(), 1); // the answer lands here, not in the next test
}

void TestNetCloudRequests::executeLinkOffTheApiHostSendsNothing()
{
    CloudRecorder recorder;
    // The store service is on another port of the same machine: still not the payment API.
    Op::getInstance()->requirePaymentExecutePayment("T", m_store.baseAddress() + "/v1/payments/payment/P-1/execute",
                                                    "PAYER");
    QTRY_COMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().first, int(Op::PaymentExecutePayment));
    // The default of -1 keeps a missing code apart from a real 0.
    QCOMPARE(QJsonDocument::fromJson(recorder.results.first().second).object().value("code").toInt(-1), 0);
    CloudHelper::settle(100);
    QCOMPARE(m_store.requests().size(), 0);
    QCOMPARE(m_payment.requests().size(), 0);
}

void TestNetCloudRequests::executeOnTheApiHost()
{
    Op::getInstance()->requirePaymentExecutePayment("T", m_payment.baseAddress() + "/v1/payments/payment/P-1/execute",
                                                    "PAY\"ER");
    QTRY_COMPARE(m_payment.requests().size(), 1);
    const TevkFakeHttpService::Request& r = m_payment.requests().first();
    QCOMPARE(r.path, QByteArray("/v1/payments/payment/P-1/execute"));
    QCOMPARE(r.headers.value("authorization"), QByteArray("Bearer T"));
    // The quote inside the payer id has to be escaped in the JSON, or the body would not parse and
    // the value would be empty.
    QCOMPARE(QJsonDocument::fromJson(r.body).object().value("payer_id").toString(), QStringLiteral("PAY\"ER"));
}

void TestNetCloudRequests::pictureUploadNamesOnlyTheFile()
{
    QTemporaryDir dir;
    // A quote would end the filename early, and a line break would start a new header line in the
    // multipart body. Both are dropped, so this name goes out as abc.png.
    const QString path = dir.filePath(QStringLiteral("a\"b\r\nc.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PNGDATA");
    file.close();
    // This operation hands its reply to the caller, and the test deletes it at the end.
    QNetworkReply* reply = Op::getInstance()->requireUploadModelUpdatePic(7, path);
    QVERIFY(reply);
    QTRY_COMPARE(m_store.requests().size(), 1);
    const QByteArray body = m_store.requests().first().body;
    QVERIFY(m_store.requests().first().headers.value("content-type").startsWith("multipart/form-data"));
    QVERIFY2(body.contains("name=\"newImg\";filename=\"abc.png\""), body.constData());
    // The folder would tell the service about the user's machine; only the bare file name may be
    // sent.
    QVERIFY(!body.contains(dir.path().toUtf8()));
    // The part is labelled as JPEG whatever the file is, here one ending in .png.
    QVERIFY(body.contains("Content-Type: image/jpeg"));
    QVERIFY(body.contains("PNGDATA"));
    delete reply;
}

void TestNetCloudRequests::logHoldsNoSecret()
{
    // Only what the five calls below cause is searched, not the output of earlier tests.
    g_log.clear();
    CloudRecorder recorder;
    Op* op = Op::getInstance();
    op->requireUserLogin("a@b.c", kPassword);
    op->requireShopCarList(kToken);
    op->requireBalanceinfo("a@b.c", kJwt);
    op->requireGetPaypalToken();
    // The link lies on the payment service's own address, so it is sent and not refused; its path
    // does not matter here.
    op->requirePaymentExecutePayment(kToken, m_payment.baseAddress() + "/x", "PAYER-SECRET");
    // Sign-in, cart and balance go to the store, token and execution to the payment service.
    QTRY_VERIFY(m_store.requests().size() == 3 && m_payment.requests().size() == 2);
    QTRY_COMPARE(recorder.results.size(), 5); // every one ends, here as a 404 error reply
    QMutexLocker lock(&g_logMutex);
    const QString all = g_log.join(QLatin1Char('\n'));
    // The loop copies each value from a list made on the spot, and the failing one is named in the
    // test's message.
    for (const QString& secret : {kPassword, kToken, kJwt, kClientSecret, QStringLiteral("PAYER-SECRET")})
        QVERIFY2(!all.contains(secret), qPrintable(secret));
}

void TestNetCloudRequests::treeHoldsNoCredential()
{
    // The payment account's credentials and a challenge's answer have the form of 80 letters,
    // digits, "-" and "_": no text of that form may stand in the program's sources.
    const QDir src(QStringLiteral(TEVK_FIXTURES_DIR "/../../src"));
    // Without the folder the loop below would find no file and the test would pass with nothing
    // read.
    QVERIFY(src.exists());
    // Matches a whole quoted text of at least 60 such characters, so a space, dot or slash inside
    // keeps a long text out. A new literal of this form in the sources makes the test fail,
    // whatever it is for.
    const QRegularExpression credential(QStringLiteral("\"[A-Za-z0-9_-]{60,}\""));
    QDirIterator it(src.path(), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        ++files;
        QVERIFY2(!credential.match(text).hasMatch(), qPrintable(file.fileName()));
    }
    // A lower count means the search looked in the wrong place, and its silence would prove
    // nothing.
    QVERIFY(files > 100);
}

TEVK_TEST_MAIN(TestNetCloudRequests)
#include "tst_net_cloud_requests.moc"
