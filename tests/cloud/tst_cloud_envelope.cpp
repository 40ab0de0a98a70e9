// The reply envelope every service parser applies first, and the result-code tables.
#include "TevkHttpReturnMsg.h"
#include "TevkStoreImpl.h"
#include "TevkStoreJsonParse.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QDir>

#include <memory>

using TevkStore::JsonParse;

// The parser is one shared instance whose message lasts from test to test. Qt Test runs the slots
// in the order they are declared, so moving another test that parses to the front would break the
// first one.
class TestCloudEnvelope : public QObject
{
    Q_OBJECT
private slots:
    // First: the kept message of a parser nobody has used yet.
    void messageIsNullBeforeAnyParse();
    void envelope_data();
    void envelope();
    void failedParseReplacesTheMessage();
    void fuzzFindingsFail();
    void getMsgByCode_data();
    void getMsgByCode();
    void unknownDefaultCodeIsAdded();
    void tablesThatShareRows();
};

void TestCloudEnvelope::messageIsNullBeforeAnyParse()
{
    // Null, not merely empty: after a parse the message is no longer null even when it has no
    // text, which envelope() checks.
    QVERIFY(JsonParse::getInstance()->getMsg().isNull());
}

void TestCloudEnvelope::envelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message"); // ending in ": " means that start and the reader's text

    QTest::newRow("code 1") << QByteArray(R"({"code":1,"msg":"fine","data":{}})") << true << "fine";
    // Any whole number but 0 that fits an int counts as success, negative ones too.
    QTest::newRow("code -5") << QByteArray(R"({"code":-5,"msg":"odd","data":{}})") << true << "odd";
    QTest::newRow("code 0") << QByteArray(R"({"code":0,"msg":"no"})") << false << "no";
    // The code is not converted: text, a boolean or a fraction is a failure even where it looks
    // like 1. The message is still taken from the reply.
    QTest::newRow("code as text") << QByteArray(R"({"code":"1","msg":"t"})") << false << "t";
    QTest::newRow("code true") << QByteArray(R"({"code":true,"msg":"b"})") << false << "b";
    QTest::newRow("code 1.5") << QByteArray(R"({"code":1.5,"msg":"f"})") << false << "f";
    // This is 2^32, one of the values that would turn into 0 if cut to 32 bits. It counts as a
    // failure, not as a number to be cut.
    QTest::newRow("code beyond int") << QByteArray(R"({"code":4294967296,"msg":"big"})") << false << "big";
    QTest::newRow("six-digit code as text") << QByteArray(R"({"code":"100000","msg":"s"})") << false << "s";
    QTest::newRow("no code") << QByteArray(R"({"msg":"m"})") << false << "m";
    // The code alone decides the result; a message that is not text just reads as empty.
    QTest::newRow("msg not text") << QByteArray(R"({"code":1,"msg":5})") << true << "";
    // Valid JSON but not an object, so nothing is looked up inside it and no reader's error is
    // reported.
    QTest::newRow("array") << QByteArray(R"([{"code":1,"msg":"inside"}])") << false << "";
    // The request frame's own failure replies pass through the same envelope, so their text
    // reaches the caller like a service message.
    QTest::newRow("frame time-out") << TevkStore::Impl::timeoutReply() << false << "Connection server timed out.";
    QTest::newRow("frame error") << TevkStore::Impl::errorReply() << false
                                 << "Unable to connect to the server . Please check your network connection and try "
                                    "again.";
    QTest::newRow("empty") << QByteArray() << false << "Unable to parse the response: ";
    QTest::newRow("html page") << QByteArray("<html>502</html>") << false << "Unable to parse the response: ";
    QTest::newRow("bare number") << QByteArray("1") << false << "Unable to parse the response: ";
    // A repeated key makes the whole reply unreadable, so neither of the two values is picked.
    QTest::newRow("a key twice") << QByteArray(R"({"code":1,"msg":"a","msg":"b"})") << false
                                 << "Unable to parse the response: ";
    // The escape stands for the letter x, so both keys are the same once decoded. Comparing the
    // raw bytes would miss it. The raw string literal passes the backslash on to the parser.
    QTest::newRow("a key twice, once escaped")
        << QByteArray(R"({"code":1,"data":{"x":[1],"\u0078":[2]}})") << false << "Unable to parse the response: ";
    // Keys have to be unique within one object only; lists of similar records depend on that.
    QTest::newRow("same key in two objects")
        << QByteArray(R"({"code":1,"msg":"ok","data":[{"a":1},{"a":2}]})") << true << "ok";
    QTest::newRow("key text inside a value") << QByteArray(R"({"code":1,"msg":"code"})") << true << "code";
    // The brackets balance, so it is the depth that gets this refused.
    QTest::newRow("2000 nested arrays") << QByteArray(2000, '[') + QByteArray(2000, ']') << false
                                        << "Unable to parse the response: ";
}

void TestCloudEnvelope::envelope()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    JsonParse* parser = JsonParse::getInstance();
    // hasSuccess applies the envelope and nothing else.
    QCOMPARE(parser->hasSuccess(body), ok);
    // Read after the call, since hasSuccess() is what sets it.
    const QString got = parser->getMsg();
    // The text after the colon comes from the JSON reader and depends on the fault, so only the
    // start is compared, and then that something follows it.
    if (message.endsWith(QLatin1String(": "))) {
        QVERIFY2(got.startsWith(message), qPrintable(got));
        QVERIFY2(got.size() > message.size(), "the reader's description is missing");
    } else {
        QCOMPARE(got, message);
        // QCOMPARE takes a null and an empty string as equal, so this needs its own check.
        QVERIFY(!got.isNull());
    }
}

void TestCloudEnvelope::failedParseReplacesTheMessage()
{
    JsonParse* parser = JsonParse::getInstance();
    // Leaves a message behind that the next, failing reply could wrongly keep.
    QVERIFY(parser->parseCreateUser(R"({"code":1,"msg":"welcome"})"));
    QCOMPARE(parser->getMsg(), QStringLiteral("welcome"));
    // This reply has no message of its own; the result has to be an empty one and not "welcome"
    // from the call before.
    QVERIFY(!parser->parseCreateUser(R"({"code":0})"));
    QCOMPARE(parser->getMsg(), QString());
}

void TestCloudEnvelope::fuzzFindingsFail()
{
    // Each kept input is a selector byte and a body that once leaked or crashed; every one of them
    // is a reply to refuse.
    QDir dir(QStringLiteral(TEVK_FIXTURES_DIR "/fuzz/cloud_reply"));
    const QStringList files = dir.entryList({"*"}, QDir::Files);
    // With a wrong path or an empty folder the loop would check nothing and the test would pass.
    QVERIFY(!files.isEmpty());
    for (const QString& name : files) {
        if (name.endsWith(QLatin1String(".md")))
            continue;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Drops the selector byte. A file of one byte leaves an empty body, which is refused as
        // well.
        const QByteArray body = file.readAll().mid(1);
        QVERIFY2(!JsonParse::getInstance()->hasSuccess(body), qPrintable(name));
        // The refusal has to come from reading the body; a readable reply with a failing code
        // would not give this start.
        QVERIFY(JsonParse::getInstance()->getMsg().startsWith(QLatin1String("Unable to parse the response: ")));
    }
}

// The code is looked up first. If it is empty or not in the table, the default code's message is
// used, and if that is missing too the result is empty.
void TestCloudEnvelope::getMsgByCode_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("defaultCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("login, empty code") << "login"
                                       << "100000"
                                       << ""
                                       << "Login successful.";
    QTest::newRow("login, known code") << "login"
                                       << "100000"
                                       << "003005"
                                       << "The username and password do not match. Please login again.";
    // An unknown default does no harm as long as the code itself is found.
    QTest::newRow("login, unknown default, known code")
        << "login"
        << "999999"
        << "003005"
        << "The username and password do not match. Please login again.";
    QTest::newRow("wish add, unknown code") << "wishAdd"
                                            << "100000"
                                            << "777777"
                                            << "Add to wishlist successfully.";
    QTest::newRow("both unknown") << "login"
                                  << "999999"
                                  << "888888"
                                  << "";
    // Leading zeros count: "3005" is not "003005", so the default's message is returned.
    QTest::newRow("codes are text, not numbers") << "login"
                                                 << "100000"
                                                 << "3005"
                                                 << "Login successful.";
    QTest::newRow("product total success is empty") << "total"
                                                    << "100000"
                                                    << "100000"
                                                    << "";
    QTest::newRow("cart list success reads as timed out") << "cart"
                                                          << ""
                                                          << "100000"
                                                          << "Account login timed out. Please login again.";
    QTest::newRow("no space after the full stop") << "create"
                                                  << ""
                                                  << "003001"
                                                  << "Registration failed.Please re-register.";
    QTest::newRow("no closing full stop") << "balance"
                                          << ""
                                          << "100000"
                                          << "Pay with the balance successfully";
}

namespace {
// Builds the table a data row names. An unknown name gives null, which the caller checks before
// using it.
std::unique_ptr<TevkStore::HttpReturnMsg> table(const QString& name)
{
    using namespace TevkStore;
    if (name == QLatin1String("login"))
        return std::make_unique<HttpCustomLoginMsg>();
    if (name == QLatin1String("wishAdd"))
        return std::make_unique<HttpWishListAddMsg>();
    if (name == QLatin1String("total"))
        return std::make_unique<HttpProductTotalMsg>();
    if (name == QLatin1String("cart"))
        return std::make_unique<HttpCartIndexMsg>();
    if (name == QLatin1String("create"))
        return std::make_unique<HttpCustomCreateMsg>();
    if (name == QLatin1String("balance"))
        return std::make_unique<HttpProductBalanceMsg>();
    return nullptr;
}
} // namespace

void TestCloudEnvelope::getMsgByCode()
{
    QFETCH(QString, table);
    QFETCH(QString, defaultCode);
    QFETCH(QString, code);
    QFETCH(QString, message);
    // The fetched variable has the same name as the function and hides it, hence the leading
    // colons.
    auto t = ::table(table);
    QVERIFY(t);
    QCOMPARE(t->getMsgByCode(defaultCode, code), message);
}

void TestCloudEnvelope::unknownDefaultCodeIsAdded()
{
    TevkStore::HttpCustomLoginMsg login;
    QCOMPARE(login.rowCount(), 4);
    // Looking up a missing default stores it as a row with an empty message, so a lookup can
    // change the table: 4 rows become 5.
    QCOMPARE(login.getMsgByCode(QStringLiteral("999999"), QStringLiteral("888888")), QString());
    QCOMPARE(login.rowCount(), 5);
    QCOMPARE(login.getMsgByCode(QStringLiteral("999999"), QString()), QString());
    // The default is a known row by now, so using it again adds nothing.
    QCOMPARE(login.rowCount(), 5);
}

void TestCloudEnvelope::tablesThatShareRows()
{
    using namespace TevkStore;
    QCOMPARE(HttpBalanceInfoRepayMsg().rowCount(), 1);
    // Nine classes that have to hold the same two rows; a change to the shared rows shows up for
    // each of them.
    std::unique_ptr<HttpReturnMsg> payment[] = {
        std::make_unique<HttpOrderRepayMsg>(),
        std::make_unique<HttpBalancePayRepayMsg>(),
        std::make_unique<HttpBalanceWithdrawRepayMsg>(),
        std::make_unique<HttpBalanceWithdrawCodeRepayMsg>(),
        std::make_unique<HttpTransactionDetailRepayMsg>(),
        std::make_unique<HttpTransactionsOrBalanceRepayMsg>(),
        std::make_unique<HttpSerchDetailRepayMsg>(),
        std::make_unique<HttpServiceTotalQusetionRepayMsg>(),
        std::make_unique<HttpServiceCommitAdviceRepayMsg>(),
    };
    for (auto& t : payment) {
        QCOMPARE(t->rowCount(), 2);
        QCOMPARE(t->getMsgByCode(QString(), QStringLiteral("100000")), QStringLiteral("Pay successfully!"));
        QCOMPARE(t->getMsgByCode(QString(), QStringLiteral("004002")), QStringLiteral("Pay failed. Please try again!"));
    }
    std::unique_ptr<HttpReturnMsg> silent[] = {
        std::make_unique<HttpProductTotalMsg>(), std::make_unique<HttpProductDetailMsg>(),
        std::make_unique<HttpWishListIndexMsg>(), std::make_unique<HttpProductCategoryMsg>(),
        std::make_unique<HttpProductPurchasedMsg>()};
    for (auto& t : silent) {
        // An empty message alone does not tell a known code from a missing one. The unchanged row
        // count shows that the code was found and that its message is empty.
        const int rows = t->rowCount();
        QCOMPARE(t->getMsgByCode(QString(), QStringLiteral("100000")), QString());
        QCOMPARE(t->rowCount(), rows); // a known key is not added again
    }
    // Two different codes, one and the same text in this table.
    HttpTempReturnMsg temp;
    QCOMPARE(temp.getMsgByCode(QString(), QStringLiteral("100000")),
             temp.getMsgByCode(QString(), QStringLiteral("002000")));
}

TEVK_TEST_MAIN(TestCloudEnvelope)
#include "tst_cloud_envelope.moc"
