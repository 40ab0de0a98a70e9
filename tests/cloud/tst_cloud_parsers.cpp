// The reply parsers: what each takes from a reply into the store's records, and what a failed,
// made-up or hostile reply leaves behind.
#include "TevkCloudAddress.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreBuyedModel.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreComment.h"
#include "TevkStoreCommentModel.h"
#include "TevkStoreDetailModel.h"
#include "TevkStoreFavoriteModel.h"
#include "TevkStoreImpl.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreModelManager.h"
#include "TevkStoreTevkModel.h"
#include "TevkStoreUploadModel.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace TevkStore;

namespace {
JsonParse* parser()
{
    return JsonParse::getInstance();
}

// Wraps members into a successful reply: "total":2 becomes {"code":1,"msg":"m","total":2}. The
// argument must hold at least one member, or the comma before it makes the JSON invalid.
QByteArray ok(const QByteArray& rest)
{
    return R"({"code":1,"msg":"m",)" + rest + "}";
}

// Ids run from 0 to n - 1, so 2 gives [{"entity_id":0},{"entity_id":1}] and 0 gives an empty
// array.
QByteArray entries(int n)
{
    QByteArray data = "[";
    for (int i = 0; i < n; ++i)
        data += (i ? ",{\"entity_id\":" : "{\"entity_id\":") + QByteArray::number(i) + "}";
    return data + "]";
}

// Keeps the order of the stored page, so a comparison also checks that order.
QList<int> pageIds()
{
    QList<int> ids;
    for (const TevkModel* model : ModelManager::getInstance()->model_list())
        ids << model->entity_id();
    return ids;
}

// Set as the payment addresses in initTestCase(). The link rows are built from them, so a row
// fails for its host or scheme only where it says so.
const QString kApi = QStringLiteral("https://api.pay.example");
const QString kWeb = QStringLiteral("https://www.pay.example");

// A created payment; an empty total leaves the transactions out.
QByteArray payment(const QJsonArray& links, const QString& id = QStringLiteral("PAY-1"),
                   const QString& total = QStringLiteral("12.50"), const QString& currency = QStringLiteral("USD"))
{
    QJsonObject root{{"id", id}, {"links", links}};
    if (!total.isEmpty())
        root.insert("transactions",
                    QJsonArray{QJsonObject{{"amount", QJsonObject{{"total", total}, {"currency", currency}}}}});
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Without a rel the key is left out altogether, which makes parsePayment() go by the link's
// position.
QJsonObject link(const QString& href, const QString& rel = QString())
{
    QJsonObject l{{"href", href}, {"method", "GET"}};
    if (!rel.isEmpty())
        l.insert("rel", rel);
    return l;
}

// The reply to an executed payment, with the fields parseExecutePayment() is tested on: state, id,
// total and currency.
QByteArray executed(const QString& state, const QString& id, const QString& total, const QString& currency = "USD")
{
    const QJsonObject amount{{"total", total}, {"currency", currency}};
    return QJsonDocument(
               QJsonObject{{"state", state}, {"id", id}, {"transactions", QJsonArray{QJsonObject{{"amount", amount}}}}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

// The parsers write into shared stores (the user, the page of models, the reviews) or into
// variables passed by reference. The tests therefore check three things: the returned result, what
// was stored, and what a refused reply left alone.
class TestCloudParsers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void modelListReplacesThePage();
    void modelListFailuresKeepThePage_data();
    void modelListFailuresKeepThePage();
    void listElementsReadTyped();
    void detailTakesTheLastDataObject();
    void sizesRoundOrTruncate();
    void freeModelMessage();
    void purchasedList();
    void wishListAndReviews();
    void cartList();
    void paymentToken_data();
    void paymentToken();
    void paymentLinks_data();
    void paymentLinks();
    void paymentExecution_data();
    void paymentExecution();
    void orderAndBalance();
    void printerService();
    void uploadedList();
    void uploadedDetail();
    void uploadedPicture();
};

void TestCloudParsers::initTestCase()
{
    TevkCloudAddress::setPaymentApiBase(kApi);
    TevkCloudAddress::setPaymentWebBase(kWeb);
}

void TestCloudParsers::init()
{
    // The stores are singletons, so they are emptied before each test; one that stops halfway
    // cannot pass its records on.
    User::getInstance().clear();
    ModelManager::getInstance()->clearAllModel();
    CommentModel::getInstance()->clear();
}

void TestCloudParsers::modelListReplacesThePage()
{
    int total = -1;
    // Puts another entry on the page first, so that a parser which appends would be noticed.
    QVERIFY(parser()->parseAllModelList(ok(R"("total":4,"data":[{"entity_id":9}])"), total));
    const QByteArray reply = ok(R"("total":57,"data":[{"entity_id":3},{"entity_id":1},{"entity_id":2}])");
    using Parse = bool (JsonParse::*)(const QByteArray&, int&);
    // The four parsers have the same signature and the same effect, so one member pointer type
    // covers them.
    for (Parse parse : {&JsonParse::parseRecommendModelList, &JsonParse::parseAllModelList,
                        &JsonParse::parseDiffTypeModel, &JsonParse::parseSearchModel}) {
        QVERIFY((parser()->*parse)(reply, total));
        QCOMPARE(total, 57);
        // The page keeps the reply's order and is not sorted by id.
        QCOMPARE(pageIds(), (QList<int>{3, 1, 2}));
    }
    // A successful reply without data still counts: it empties the page and sets the total.
    QVERIFY(parser()->parseAllModelList(ok(R"("total":2)"), total));
    QCOMPARE(total, 2);
    QVERIFY(pageIds().isEmpty());
}

void TestCloudParsers::modelListFailuresKeepThePage_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Carries a full page on purpose: with a failing code none of it may be stored.
    QTest::newRow("code 0") << QByteArray(R"({"code":0,"msg":"no","total":3,"data":[{"entity_id":5}]})");
    QTest::newRow("not JSON") << QByteArray("<html>");
    QTest::newRow("frame time-out") << TevkStore::Impl::timeoutReply();
    // One entry too many refuses the whole reply; the list is not cut to a permitted length.
    QTest::newRow("10,001 entries") << ok(R"("total":10001,"data":)" + entries(10001));
}

void TestCloudParsers::modelListFailuresKeepThePage()
{
    QFETCH(QByteArray, reply);
    int total = 0;
    // A known state to fall back on: total 8 and the single id 7.
    QVERIFY(parser()->parseAllModelList(ok(R"("total":8,"data":[{"entity_id":7}])"), total));
    QVERIFY(!parser()->parseAllModelList(reply, total));
    // The caller's total has to survive as well, or it would no longer match the page that was
    // kept.
    QCOMPARE(total, 8);
    QCOMPARE(pageIds(), QList<int>{7});
}

void TestCloudParsers::listElementsReadTyped()
{
    int total = 0;
    // Values are not converted between types: the text "4" is no number, the number 5 is no text,
    // and 2.5 is no whole number. Each of them reads as the field's empty value.
    QVERIFY(parser()->parseAllModelList(
        ok(R"("total":-3,"data":[{"entity_id":"4","name":5,"price":"9.99"},7,{"entity_id":2.5,"price":9.99}])"),
        total));
    QCOMPARE(total, 0); // a count outside 0 .. 2^31-1 reads as 0
    const QList<TevkModel*> page = ModelManager::getInstance()->model_list();
    // The element 7 is not skipped, so positions on the page match those in the reply.
    QCOMPARE(page.size(), 3);
    QCOMPARE(page[0]->entity_id(), 0);
    QCOMPARE(page[0]->name(), QString());
    QCOMPARE(page[0]->price(), 0.0f);
    QCOMPARE(page[1]->entity_id(), 0); // not an object: an empty one
    QCOMPARE(page[2]->entity_id(), 0);
    QCOMPARE(page[2]->price(), 9.99f);
    // The value for an entry that has no "lic".
    QCOMPARE(page[2]->getLicenseContents(), 1);
    // Larger than 2147483647, the greatest int, so it reads as 0 like the negative count above and
    // does not wrap round.
    QVERIFY(parser()->parseAllModelList(ok(R"("total":3000000000)"), total));
    QCOMPARE(total, 0);
}

void TestCloudParsers::detailTakesTheLastDataObject()
{
    // The text "keep" marks a field the reply does not mention, to show that the parser leaves it
    // alone.
    DetailModel detail(-1, "", "", "keep", -1.0f, -1, "");
    QVERIFY(parser()->parseModelDetail(
        ok(R"("data":[{"entity_id":1,"name":"first"},{"entity_id":2,"name":"second","sku":"S","wishlist":1,)"
           R"("imgs":["a",3,"c"],"price":4.5,"score":4,"summary":[{"lic":3,"glue_quantity":100,"print_time":12.5,)"
           R"("slice_time":60,"author_name":"Ann","publish_time":"2020-01-01"}]}])"),
        &detail));
    QCOMPARE(detail.entity_id(), 2);
    QCOMPARE(detail.name(), QStringLiteral("second"));
    QCOMPARE(detail.showImg(), QStringLiteral("keep"));
    // The number 3 leaves an empty text in its place, so the pictures after it keep their
    // positions.
    QCOMPARE(detail.imgList(), (QStringList{"a", "", "c"}));
    QCOMPARE(detail.getLicenseContents(), 3);
    // The service sends numbers here but the summary holds text: 100 becomes "100" and 12.5 stays
    // "12.5".
    QCOMPARE(detail.getSummary().glue_quantity(), QStringLiteral("100"));
    QCOMPARE(detail.getSummary().model_print_time(), QStringLiteral("12.5"));
    QCOMPARE(detail.getSummary().model_slice_time(), QStringLiteral("60"));
    QCOMPARE(detail.getSummary().user_information(), QStringLiteral("Ann"));

    DetailModel empty(-1, "", "", "", -1.0f, -1, "");
    // An empty data array is a success. The summary is still filled, with "0" for the quantity and
    // 0 for the height.
    QVERIFY(parser()->parseModelDetail(ok(R"("data":[])"), &empty));
    QCOMPARE(empty.getSummary().glue_quantity(), QStringLiteral("0"));
    QCOMPARE(empty.getSummary().model_size().getHeight(), 0);
    // A null target is refused even though the reply itself is good.
    QVERIFY(!parser()->parseModelDetail(ok(R"("data":[])"), nullptr));
}

void TestCloudParsers::sizesRoundOrTruncate()
{
    // The same three values go through two parsers that turn fractions into whole numbers
    // differently.
    const QByteArray size = R"({"height":12.5,"length":7.4,"width":-0.5})";
    DetailModel detail(-1, "", "", "", -1.0f, -1, "");
    QVERIFY(parser()->parseModelDetail(ok(R"("data":[{"summary":[{"model_size":)" + size + "}]}]"), &detail));
    const ModelSize rounded = detail.getSummary().model_size();
    // The detail parser rounds: 12.5 gives 13, 7.4 gives 7 and -0.5 gives 0.
    QCOMPARE(rounded.getHeight(), 13);
    QCOMPARE(rounded.getLength(), 7);
    QCOMPARE(rounded.getWidth(), 0);

    int total = 0;
    QVERIFY(parser()->parseBuyedModelList(
        ok(R"("total":1,"data":[{"entity_id":5,"sku":"ignored","author_infos":{"glue_quantity":100,"model_size":)" +
           size + "}}]"),
        total));
    const QList<BuyedModel*> bought = User::getInstance().vBuyedModel();
    QCOMPARE(bought.size(), 1);
    const ModelSize cut = bought.first()->summary().model_size();
    // The purchased list cuts the fraction off, so 12.5 gives 12 here and not 13.
    QCOMPARE(cut.getHeight(), 12);
    QCOMPARE(cut.getLength(), 7);
    QCOMPARE(cut.getWidth(), 0);
    // Both keys are in the reply, but this parser does not read them.
    QCOMPARE(bought.first()->summary().glue_quantity(), QString());
    QCOMPARE(bought.first()->sku(), QString());
}

void TestCloudParsers::freeModelMessage()
{
    QVERIFY(parser()->parseFreeModel(R"({"code":1,"msg":"whatever"})"));
    // On success a fixed text replaces the service's message; on failure the service's own text is
    // kept.
    QCOMPARE(parser()->getMsg(), QStringLiteral("Your purchase was successful."));
    QVERIFY(!parser()->parseFreeModel(R"({"code":0,"msg":"not free"})"));
    QCOMPARE(parser()->getMsg(), QStringLiteral("not free"));
}

void TestCloudParsers::purchasedList()
{
    int total = 0;
    QVERIFY(parser()->parseBuyedModelList(
        ok(R"("total":1,"data":[{"entity_id":5,"kstl":"k","stl":"s","lic":2,"purchased_time":"t"}])"), total));
    // An unreadable reply must leave the purchased entry stored above in place.
    QVERIFY(!parser()->parseBuyedModelList("not json", total));
    // The message is empty here, neither the earlier "m" nor the reader's error that hasSuccess()
    // would report.
    QCOMPARE(parser()->getMsg(), QString());
    QCOMPARE(User::getInstance().vBuyedModel().size(), 1);
    const BuyedModel* bought = User::getInstance().vBuyedModel().first();
    QCOMPARE(bought->Kstl_Path(), QStringLiteral("k"));
    QCOMPARE(bought->getLicenseContents(), 2);
    // The reply has a purchase time but no author details, and the one does not fill in for the
    // other.
    QVERIFY(bought->summary().publish_time().isNull());
}

void TestCloudParsers::wishListAndReviews()
{
    int total = 0;
    // The total is the service's count over all pages and is taken as sent: 12, though this page
    // has 5 entries.
    QVERIFY(parser()->parseFavoriteList(ok(R"("total":12,"data":)" + entries(5)), total));
    QCOMPARE(total, 12);
    QCOMPARE(User::getInstance().vFavoriteModelList().size(), 5);
    QCOMPARE(User::getInstance().vFavoriteModelList().at(4)->entity_id(), 4);
    // Kept as a pointer, so the check below shows that the very same object is still in the list
    // and not an equal new one.
    FavoriteModel* kept = User::getInstance().vFavoriteModelList().first();
    QVERIFY(!parser()->parseFavoriteList(R"({"code":0,"data":[]})", total));
    QCOMPARE(User::getInstance().vFavoriteModelList().first(), kept);

    QVERIFY(parser()->parseCommentList(ok(R"("total":2,"data":[{"review_id":17,"score":4.5,"title":"t"},)"
                                          R"({"review_id":"r2","score":5}])"),
                                       total));
    // Reviews end up in reverse order: "r2", last in the reply, is at position 0.
    const QList<Comment*> reviews = CommentModel::getInstance()->getComment_list();
    QCOMPARE(reviews.size(), 2);
    QCOMPARE(reviews[1]->review_id(), QString()); // a number where text belongs
    QCOMPARE(reviews[1]->score(), 0);             // 4.5 is no whole number
    QCOMPARE(reviews[0]->review_id(), QStringLiteral("r2"));
    QVERIFY(parser()->parseCommentList(ok(R"("total":0)"), total));
    QVERIFY(CommentModel::getInstance()->getComment_list().isEmpty());
}

void TestCloudParsers::cartList()
{
    int total = 0;
    QVERIFY(parser()->parseUserLogin(
        R"({"code":1,"data":{"customer_id":3,"email":"e","firstname":"f","lastname":"l","quote_id":8}})"));
    // The second element is no object and becomes a line whose numbers are 0. The total is taken
    // from the reply, so it says 3 while 2 lines are stored.
    QVERIFY(parser()->parseShopCarList(
        ok(R"("total":3,"data":[{"entity_id":1,"item_id":4,"product_id":6,"qty":2,"price":"1"},5])"), total));
    QCOMPARE(total, 3);
    const QList<CarModel*> lines = User::getInstance().pUserCar()->getV_CarModelList();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]->itemId(), 4);
    QCOMPARE(lines[0]->getProduct_id(), 6);
    // The price was sent as text, which is not converted.
    QCOMPARE(lines[0]->price(), 0.0f);
    QCOMPARE(lines[1]->entity_id(), 0);
    // Adds one line to the cart and does not replace the list.
    QVERIFY(parser()->parseAddModelToShopCar(ok(R"("data":{"item_id":9,"qty":1})")));
    QCOMPARE(User::getInstance().pUserCar()->getV_CarModelList().size(), 3);
    // A line added this way has -1 where the reply gives no entity id, unlike the 0 of a line read
    // from the list.
    QCOMPARE(User::getInstance().pUserCar()->getV_CarModelList().last()->entity_id(), -1);
    QVERIFY(!parser()->parseShopCarList(R"({"code":0})", total));
    QCOMPARE(User::getInstance().pUserCar()->getV_CarModelList().size(), 3);
}

void TestCloudParsers::paymentToken_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("token") << QByteArray(R"({"access_token":"A21","token_type":"Bearer"})") << true;
    QTest::newRow("no token") << QByteArray(R"({"error":"invalid_client"})") << false;
    QTest::newRow("token not text") << QByteArray(R"({"access_token":5})") << false;
    QTest::newRow("frame time-out") << TevkStore::Impl::timeoutReply() << false;
    QTest::newRow("frame error") << TevkStore::Impl::errorReply() << false;
    QTest::newRow("not JSON") << QByteArray("<html>") << false;
}

void TestCloudParsers::paymentToken()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    // A recognisable value, so that a failing parse that clears or overwrites the token is
    // noticed.
    QString token = QStringLiteral("before");
    QCOMPARE(parser()->parseToken(reply, token), ok);
    QCOMPARE(token, ok ? QStringLiteral("A21") : QStringLiteral("before"));
    // The same start for each cause of failure, whether the reply was unreadable, a time-out or
    // just had no token.
    if (!ok)
        QVERIFY(parser()->getMsg().startsWith(QLatin1String("Cannot connect to Paypal website")));
}

void TestCloudParsers::paymentLinks_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    const QString self = kApi + "/v1/payments/payment/PAY-1";
    const QString approve = kWeb + "/checkoutnow?token=EC-1";
    const QString execute = kApi + "/v1/payments/payment/PAY-1/execute";
    // Without rel the order decides: the payment itself, then the approval page, then the execute
    // address.
    QTest::newRow("by position") << payment({link(self), link(approve), link(execute)}) << true;
    // With rel the names decide and the order does not matter.
    QTest::newRow("by rel, reversed") << payment({link(execute, "execute"), link(approve, "approval_url"),
                                                  link(self, "self")})
                                      << true;
    // The user is sent to the approval address, so it must be on the configured web host and use
    // https, as the next row shows.
    QTest::newRow("approval on another host")
        << payment({link(self, "self"), link("https://evil.example/pay", "approval_url"), link(execute, "execute")})
        << false;
    QTest::newRow("approval over http") << payment({link(self, "self"),
                                                    link("http://www.pay.example/pay", "approval_url"),
                                                    link(execute, "execute")})
                                        << false;
    // The execute link belongs to the API host; the web host is refused although it is right for
    // the approval link.
    QTest::newRow("execute on the web host")
        << payment({link(self, "self"), link(approve, "approval_url"), link(kWeb + "/execute", "execute")}) << false;
    QTest::newRow("two links only") << payment({link(self), link(approve)}) << false;
    QTest::newRow("no id") << payment({link(self), link(approve), link(execute)}, QString()) << false;
    // The total is compared as an amount, not as text, so "12.5" equals 12.50.
    QTest::newRow("total as 12.5") << payment({link(self), link(approve), link(execute)}, "PAY-1", "12.5") << true;
    // The payment must have been created for the amount asked for, 12.50, and in the expected
    // currency. A missing amount fails too.
    QTest::newRow("created for a cent") << payment({link(self), link(approve), link(execute)}, "PAY-1", "0.01")
                                        << false;
    QTest::newRow("created in another currency")
        << payment({link(self), link(approve), link(execute)}, "PAY-1", "12.50", "EUR") << false;
    QTest::newRow("no amount") << payment({link(self), link(approve), link(execute)}, "PAY-1", QString()) << false;
    QTest::newRow("frame time-out") << TevkStore::Impl::timeoutReply() << false;
}

void TestCloudParsers::paymentLinks()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    // Placeholders that show whether anything was written.
    QString id = "-";
    QString approval = "-";
    QString execute = "-";
    QCOMPARE(parser()->parsePayment(reply, id, approval, execute, 12.50), ok);
    if (ok) {
        QCOMPARE(id, QStringLiteral("PAY-1"));
        QCOMPARE(approval, kWeb + "/checkoutnow?token=EC-1");
        QCOMPARE(execute, kApi + "/v1/payments/payment/PAY-1/execute");
    } else {
        // A refusal must leave all three untouched, so the caller never holds half a payment, such
        // as an id without its links.
        QCOMPARE(id + approval + execute, QStringLiteral("---"));
    }
}

void TestCloudParsers::paymentExecution_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("approved") << executed("approved", "PAY-1", "12.50") << true;
    QTest::newRow("approved, total as 12.5") << executed("approved", "PAY-1", "12.5") << true;
    QTest::newRow("a cent paid") << executed("approved", "PAY-1", "0.01") << false;
    // An approval counts only for the id the caller is waiting for, here "PAY-1".
    QTest::newRow("another payment") << executed("approved", "PAY-2", "12.50") << false;
    QTest::newRow("another currency") << executed("approved", "PAY-1", "12.50", "EUR") << false;
    // The state is compared with its letter case.
    QTest::newRow("APPROVED") << executed("APPROVED", "PAY-1", "12.50") << false;
    QTest::newRow("failed") << executed("failed", "PAY-1", "12.50") << false;
    QTest::newRow("frame time-out") << TevkStore::Impl::timeoutReply() << false;
    QTest::newRow("not JSON") << QByteArray("approved") << false;
}

void TestCloudParsers::paymentExecution()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    // Set by hand to show that success does not touch the message, whereas each failure replaces
    // it with one fixed text.
    parser()->setMsg(QStringLiteral("earlier"));
    QCOMPARE(parser()->parseExecutePayment(reply, QStringLiteral("PAY-1"), 12.50), ok);
    QCOMPARE(parser()->getMsg(),
             ok ? QStringLiteral("earlier") : QStringLiteral("Your payment failed. Please try again."));
}

void TestCloudParsers::orderAndBalance()
{
    QString order = "x";
    // Succeeds although the id is not usable, so a true result does not promise a non-empty order
    // id.
    QVERIFY(parser()->parsePaymentOrder(ok(R"("data":{"order_id":1234})"), order));
    QCOMPARE(order, QString()); // a number where text belongs
    QVERIFY(parser()->parsePaymentOrder(ok(R"("data":{"order_id":"A-7"})"), order));
    QCOMPARE(order, QStringLiteral("A-7"));
    double balance = -1;
    QVERIFY(parser()->paraseBalanceInfo(ok(R"("data":{"sum":19.99})"), balance));
    QCOMPARE(balance, 19.99);
    // A failure leaves the last known balance as it was and does not turn it into 0.
    QVERIFY(!parser()->paraseBalanceInfo(TevkStore::Impl::timeoutReply(), balance));
    QCOMPARE(balance, 19.99);
    QString untouched = "u";
    // Reports success but does not hand the code in the reply to the caller's variable.
    QVERIFY(parser()->paraseBalanceWithdrawCode(ok(R"("data":{"code":"9"})"), untouched));
    QCOMPARE(untouched, QStringLiteral("u"));
}

void TestCloudParsers::printerService()
{
    QString address = "old";
    QString version = "1.0";
    // On failure the address is emptied while the version stays. A caller cannot count on both
    // being kept.
    QVERIFY(!parser()->parseUpdateVersion(R"({"code":0,"data":{"path":"p","fv":"2.0"}})", address, version));
    QCOMPARE(address, QString());
    QCOMPARE(version, QStringLiteral("1.0"));
    // On success a missing "fv" empties the version and does not leave the old one.
    QVERIFY(parser()->parseUpdateVersion(ok(R"("data":{"path":"p"})"), address, version));
    QCOMPARE(address, QStringLiteral("p"));
    QCOMPARE(version, QString());

    QString secret = "s";
    QString name = "n";
    // Unlike the other parsers, this one fills its outputs from a readable reply even when the
    // code says failure.
    QVERIFY(!parser()->parseRegisterPrinterMonitor(R"({"code":0,"data":{"DeviceSecret":"S","DeviceName":"N"}})", secret,
                                                   name));
    QCOMPARE(secret, QStringLiteral("S"));
    QCOMPARE(name, QStringLiteral("N"));
    // A readable reply without data empties both values, success or not being told by the code
    // alone.
    QVERIFY(parser()->parseRegisterPrinterMonitor(R"({"code":1})", secret, name));
    QCOMPARE(secret + name, QString());
    secret = "keep";
    // Only a reply that cannot be read leaves the caller's values alone.
    QVERIFY(!parser()->parseRegisterPrinterMonitor("not json", secret, name));
    QCOMPARE(secret, QStringLiteral("keep"));
    // Both of these return true even for an empty reply, so their result does not show that
    // anything was read.
    QVERIFY(parser()->parsePaypalToken(QByteArray()));
    QVERIFY(parser()->parsePaymentID(QByteArray()));
}

void TestCloudParsers::uploadedList()
{
    int total = 5;
    QVERIFY(parser()->parseUploadModelIndex(
        ok(R"("total":2,"data":[{"id":3,"model_height":12.9,"model_width":"30","resin_consumption":0.1234567,)"
           R"("print_time":3600,"level":"in revise","lic":9},{"model_height":-0.5,"resin_consumption":2}])"),
        total));
    QCOMPARE(total, 2);
    const QList<UploadModel*> list = User::getInstance().getPUploadModlesList();
    QCOMPARE(list.size(), 2);
    // Sizes are numbers in this reply and lose their fraction: 12.9 gives 12. The width sent as
    // the text "30" reads as 0.
    QCOMPARE(list[0]->modelSize().getHeight(), 12);
    QCOMPARE(list[0]->modelSize().getWidth(), 0);
    // Numbers turned into text keep six significant digits, so 0.1234567 becomes "0.123457".
    QCOMPARE(list[0]->resionConsumption(), QStringLiteral("0.123457"));
    QCOMPARE(list[0]->printerTime(), QStringLiteral("3600"));
    // The level arrives as text and is stored as an enum value; "in revise" is number 4.
    QCOMPARE(int(list[0]->Level()), 4);
    QCOMPARE(list[0]->getLicenseContents(), 1); // the list reply's licence is not read
    QCOMPARE(list[1]->modelSize().getHeight(), 0);
    QCOMPARE(list[1]->resionConsumption(), QStringLiteral("2"));
    // Reset so that the 9 in the failing reply would show if it were taken.
    total = 0;
    QVERIFY(!parser()->parseUploadModelIndex(R"({"code":0,"total":9})", total));
    QCOMPARE(total, 0);
    QCOMPARE(User::getInstance().getPUploadModlesList().size(), 2);
}

void TestCloudParsers::uploadedDetail()
{
    UploadModel model;
    model.setPrinterType("T2");
    // Present beforehand, so that the single suggestion found later proves the old one was
    // replaced and not added to.
    model.addSuggestion(new UploadModel::Suggestion);
    QVERIFY(parser()->parseUploadModelDetail(
        ok(R"("data":{"printer_type":"other","cover_img":"b","imgs_path":["a","b","c"],"model_width":30,)"
           R"("model_height":"12.9","print_time":"12.5","slice_time":"60","resin_consumption":"0.5","lic":3,)"
           R"("suggestion":[{"comment":"fix","date":"d"}]})"),
        &model));
    // The cover picture is moved to the front and not listed twice: a, b, c with cover b becomes
    // b, a, c.
    QCOMPARE(model.imglist(), (QStringList{"b", "a", "c"}));
    QCOMPARE(model.imgs(), QString()); // the array under that key is no text
    // The printer type in the reply is ignored; the model keeps the one set before the call.
    QCOMPARE(model.printerType(), QStringLiteral("T2"));
    // The detail reply has its sizes as text, the opposite of the list reply: here the number 30
    // reads as 0 and the text "12.9" as 12.
    QCOMPARE(model.modelSize().getWidth(), 0);
    QCOMPARE(model.modelSize().getHeight(), 12);
    // The time is read as a whole number: "12.5" is none and gives "0", while "60" stays "60".
    QCOMPARE(model.printerTime(), QStringLiteral("0"));
    QCOMPARE(model.sliceTime(), QStringLiteral("60"));
    QCOMPARE(model.resionConsumption(), QStringLiteral("0.5"));
    QCOMPARE(model.getLicenseContents(), 3);
    QCOMPARE(model.suggestions().size(), 1);
    QCOMPARE(model.suggestions().first()->getContent(), QStringLiteral("fix"));

    QVERIFY(parser()->parseUploadModelDetail(ok(R"("data":{"cover_img":"z","imgs_path":["a","b"],"suggestion":[]})"),
                                             &model));
    // A cover that is not among the pictures is not added, and the order stays as sent.
    QCOMPARE(model.imglist(), (QStringList{"a", "b"}));
    // An empty array clears the suggestions left from the first reply.
    QVERIFY(model.suggestions().isEmpty());
}

void TestCloudParsers::uploadedPicture()
{
    QString path = "old";
    QVERIFY(parser()->parseUploadModelUpdatePic(R"({"code":1})", path));
    // Success without a path empties the caller's value, while the failure below leaves it as it
    // was.
    QCOMPARE(path, QString());
    path = "old";
    QVERIFY(!parser()->parseUploadModelUpdatePic(R"({"code":0,"data":{"path":"p"}})", path));
    QCOMPARE(path, QStringLiteral("old"));
}

TEVK_TEST_MAIN(TestCloudParsers)
#include "tst_cloud_parsers.moc"
