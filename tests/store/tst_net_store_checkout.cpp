// Checkout of the ticked cart entries against the store service's stand-in: the lists and the
// sum sent, free purchase or order, the payment-mode dialog after the balance, the balance
// payment, and what each refusal leaves.
#include "PaymentModeSelectWidget.h"
#include "StoreWidget.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreCheckout.h"
#include "TevkStoreImpl.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "WaitWidget.h"
#include "helper_store.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using Op = TevkStore::HttpOper;
using Controller = TevkStore::ModelController;
using Fields = QMap<QString, QString>;

namespace {
const QByteArray kOrder = R"({"code":1,"msg":"ordered","data":{"order_id":"O-7"}})";
const QByteArray kBalance = R"({"code":1,"msg":"balance","data":{"sum":20}})";
const QByteArray kPaid = R"({"code":1,"msg":"Paid from your balance.","data":{}})";
const QByteArray kFree = R"({"code":1,"msg":"claimed","data":{}})";
const QByteArray kRefused = R"({"code":0,"msg":"Not enough balance.","data":{}})";
const QString kEmail = QStringLiteral("ann@tevk3d.example");
// Replies come from a fake on loopback, but a loaded machine (a build or a parallel suite beside
// the test) can hold them for seconds: every wait ends at its event, this is only the limit.
constexpr int kReplyWaitMs = 30000;

// Requests sent whose reply has not yet been handled. waitFor and cleanup both poll it, because
// the fake having received a request does not mean that the checkout has acted on the answer.
int pendingReplies()
{
    return TevkStore::HttpOper::getInstance()->impl()->pendingCount();
}

// One cart entry as tick() builds it. The product id ends up in goods_list and the item id in
// items_list, so the data rows use different numbers for the two to show a swap.
struct Line
{
    int productId;
    int itemId;
    float price;
};
} // namespace
// QTest::addColumn and QFETCH carry values through QVariant, which needs both types declared. The
// macro has to stand at global scope, hence after the unnamed namespace closes.
Q_DECLARE_METATYPE(QList<Line>)
Q_DECLARE_METATYPE(TevkFakeHttpService::Answer)

class TestNetStoreCheckout : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here. The four fixture slots are called
    // by name, and init and cleanup run around each data row, not just around each test function.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void nothingToPayFor_data();
    void nothingToPayFor();
    void tickedEntriesAreSent_data();
    void tickedEntriesAreSent();
    void freePurchaseAsksForTheCartAgain();
    void balancePaymentAfterTheDialog();
    void refusedBalancePaymentStillReloads();
    void refusalsEndTheCheckout_data();
    void refusalsEndTheCheckout();
    void closingTheDialogSendsNothing();
    void balanceReplyOutsideACheckoutOpensNothing();
    void storePagePaymentButtonStartsTheCheckout();

private:
    void tick(const QList<Line>& lines);
    // True when exactly count requests came to path since the last clearRequests and nothing is
    // pending any more.
    bool waitFor(const QByteArray& path, int count = 1);
    void settle(int ms = 150);

    // One server serves the whole run, so an answer set by a test stays until it is set again.
    // init() restores the four checkout paths.
    TevkFakeHttpService m_service;
    // Controller messages and the calls recorded by the pages go into this one list, so a single
    // comparison checks both what happened and in which order.
    QStringList m_log;
    // Texts of the message boxes, written as "Title|text", which the hook answered in place of a
    // user.
    QStringList m_boxes;
    RecordedStorePages* m_pages = nullptr;
    // Not deleted on its own: it belongs to the grid in m_pages and dies with it.
    TevkStore::Checkout* m_checkout = nullptr;
};

void TestNetStoreCheckout::initTestCase()
{
    // The server must be running before its base address can be handed to the store code on the
    // next line.
    QVERIFY(m_service.start());
    TevkCloudAddress::setBase(m_service.baseAddress());
    // Store guards of 1.75 s, as in the payment window test: guards of 140 ms gave up on the
    // fake's replies on a loaded machine, and the checkout stopped before the step waited for.
    TevkStore::Impl::setGuardScaleForTests(0.25);
    Controller* controller = Controller::getInstance();
    // Prefixes tell a refusal from a success in m_log even when the service's words are the same.
    connect(controller, &Controller::sig_error, this, [this](const QString& m) { m_log.append("error:" + m); });
    connect(controller, &Controller::sig_success, this, [this](const QString& m) { m_log.append("success:" + m); });
    // Each box is answered at once with 1, so none waits for a click and blocks the run. The hook
    // captures this test object, which is why cleanupTestCase takes it out again.
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        m_boxes << labelTexts(box);
        return 1;
    });
    TevkStore::User& user = TevkStore::User::getInstance();
    // The customer id, token, jwt and email set here are the values that later tests look for in
    // the request bodies. The user is a singleton, so they last for all tests of this run.
    user.setCustomer_id(5);
    user.setToken("tok");
    user.setjwt("jw");
    user.setEmail(kEmail);
    // tick() empties and fills the user's cart but does not create one, so a cart has to be in
    // place before the first test.
    user.setPUserCar(new TevkStore::BuyCar(3));
}

void TestNetStoreCheckout::cleanupTestCase()
{
    TevkMessageBox::setAnswerHook({});
}

void TestNetStoreCheckout::init()
{
    // Set anew before each row, because the tests for refusals replace some of these answers and
    // the next row would otherwise inherit them.
    m_service.setAnswer("POST", "/product/ordered", {200, kOrder});
    m_service.setAnswer("POST", "/balance/index", {200, kBalance});
    m_service.setAnswer("POST", "/product/balance", {200, kPaid});
    m_service.setAnswer("POST", "/product/free", {200, kFree});
    m_pages = new RecordedStorePages(&m_log);
    m_checkout = new TevkStore::Checkout(m_pages->view);
    // Cleared after the pages and the checkout are built, so that whatever their construction sent
    // or logged does not count for the test.
    m_service.clearRequests();
    m_log.clear();
    m_boxes.clear();
}

void TestNetStoreCheckout::cleanup()
{
    // Late replies of this test must not reach the next one: every request sent has had its
    // reply (or its guard) before the pages go.
    QTRY_COMPARE_WITH_TIMEOUT(pendingReplies(), 0, kReplyWaitMs);
    // The list is global and holds bare pointers to entries that the cart deletes. Both are
    // emptied, so that the next test does not start with a ticked entry that no longer exists.
    ModelView::v_willBuyModel.clear();
    TevkStore::User::getInstance().clearBuycar();
    delete m_pages; // the checkout goes with its grid
    // The wait widget is a singleton too; left showing by a failed test, it would upset the
    // visibility checks of the next one.
    WaitWidget::getInstance()->setVisible(false);
    settle();
}

// Replaces the cart and the ticked list by the given lines, in their order. The same pointer goes
// into both, the cart being the one that deletes it. A failing QVERIFY in here leaves this helper
// but not the test that called it.
void TestNetStoreCheckout::tick(const QList<Line>& lines)
{
    TevkStore::User& user = TevkStore::User::getInstance();
    user.clearBuycar();
    ModelView::v_willBuyModel.clear();
    for (const Line& line : lines) {
        auto* entry = new TevkStore::CarModel(line.productId, "m", QString("S%1").arg(line.itemId), "", line.price,
                                              line.itemId, line.productId, 1, false);
        QVERIFY(user.addModelToCar(entry));
        ModelView::v_willBuyModel.append(entry);
    }
}

bool TestNetStoreCheckout::waitFor(const QByteArray& path, int count)
{
    // Until the requests have come and every reply has reached the dispatcher, including those
    // of the requests that the replies sent in turn.
    QElapsedTimer clock;
    clock.start();
    // Two conditions keep the loop going: too few requests, or a reply still outstanding. qWait
    // runs the event loop, without which neither the fake nor the checkout could move on.
    while ((requestsTo(m_service, path).size() < count || pendingReplies() > 0) && clock.elapsed() < kReplyWaitMs)
        QTest::qWait(10);
    // Equality, where the loop asked for at least count: a request sent twice ends the wait but
    // makes the result false, as does running into the time limit.
    return requestsTo(m_service, path).size() == count && pendingReplies() == 0;
}

// A fixed wait for checks that something does not happen. There is no event to wait for then, so
// an unwanted request or dialog gets this long to show up.
void TestNetStoreCheckout::settle(int ms)
{
    QTest::qWait(ms);
}

void TestNetStoreCheckout::nothingToPayFor_data()
{
    QTest::addColumn<bool>("cartEmptiedAfterTheTick");
    QTest::newRow("nothing ticked") << false;
    // The cart dropped (and deleted) the ticked entry: it is not there to be paid for.
    QTest::newRow("ticked entry gone from the cart") << true;
}

void TestNetStoreCheckout::nothingToPayFor()
{
    QFETCH(bool, cartEmptiedAfterTheTick);
    if (cartEmptiedAfterTheTick) {
        tick({{12, 101, 1.0f}});
        // The cart is now empty while v_willBuyModel still holds the pointer. The checkout has to
        // treat this like an empty selection and warn, not count the list's length.
        TevkStore::User::getInstance().clearBuycar();
    }
    m_checkout->slot_Payment();
    QCOMPARE(m_boxes, QStringList{"Warning|Please select at least one item. "});
    QVERIFY(!WaitWidget::getInstance()->isVisible());
    settle();
    // No path is named: nothing at all may have been sent, neither an order nor a free purchase
    // nor a balance query.
    QCOMPARE(m_service.requests().size(), 0);
}

void TestNetStoreCheckout::tickedEntriesAreSent_data()
{
    QTest::addColumn<QList<Line>>("lines");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("subtotal"); // empty: no subtotal field

    // Both lists are joined with single spaces and run in step: product 12 pairs with item 101 and
    // product 7 with item 102. The sum 0.10 + 0.10 is sent with two decimals.
    QTest::newRow("two at 0.10") << QList<Line>{{12, 101, 0.10f}, {7, 102, 0.10f}} << QByteArray("/product/ordered")
                                 << "12 7"
                                 << "101 102"
                                 << "0.20";
    // The same entries ticked the other way round turn both lists round together, so the pairs
    // stay matched and nothing is sorted by id.
    QTest::newRow("ticking order kept") << QList<Line>{{7, 102, 0.10f}, {12, 101, 0.10f}}
                                        << QByteArray("/product/ordered") << "7 12"
                                        << "102 101"
                                        << "0.20";
    // The float sum is a hair off 0.3; two decimals hide it.
    QTest::newRow("three at 0.10") << QList<Line>{{1, 11, 0.10f}, {2, 12, 0.10f}, {3, 13, 0.10f}}
                                   << QByteArray("/product/ordered") << "1 2 3"
                                   << "11 12 13"
                                   << "0.30";
    // The smallest price above zero must still take the order path. A check that rounded to whole
    // units would give the model away.
    QTest::newRow("one cent is not free") << QList<Line>{{4, 40, 0.01f}} << QByteArray("/product/ordered") << "4"
                                          << "40"
                                          << "0.01";
    // One priced entry is enough to send the whole selection as an order. The free product 4 stays
    // in the lists and adds nothing: 0 + 12.5 gives "12.50".
    QTest::newRow("free and priced together")
        << QList<Line>{{4, 40, 0.0f}, {5, 50, 12.5f}} << QByteArray("/product/ordered") << "4 5"
        << "40 50"
        << "12.50";
    // Only a sum of zero goes to the free path, and then the form has no subtotal field at all,
    // which the null string stands for.
    QTest::newRow("all free") << QList<Line>{{4, 40, 0.0f}, {5, 50, 0.0f}} << QByteArray("/product/free") << "4 5"
                              << "40 50" << QString();
}

void TestNetStoreCheckout::tickedEntriesAreSent()
{
    QFETCH(QList<Line>, lines);
    QFETCH(QByteArray, path);
    QFETCH(QString, goods);
    QFETCH(QString, items);
    QFETCH(QString, subtotal);

    tick(lines);
    m_checkout->slot_Payment();
    // Checked before any event loop runs, so the wait widget must be put up by slot_Payment itself
    // and not by a later reply.
    QVERIFY(WaitWidget::getInstance()->isVisible());
    QVERIFY(waitFor(path));
    const Fields fields = TevkFakeHttpService::formMap(requestsTo(m_service, path).first().body);
    QCOMPARE(fields.value("customer_id"), QString("5"));
    QCOMPARE(fields.value("token"), QString("tok"));
    QCOMPARE(fields.value("goods_list"), goods);
    QCOMPARE(fields.value("items_list"), items);
    QCOMPARE(fields.value("subtotal"), subtotal);
    // value() returns an empty string for a missing key as well as for an empty field. This line
    // tells the two apart, so a free purchase sending "subtotal=" would fail.
    QCOMPARE(fields.contains("subtotal"), !subtotal.isEmpty());
    // The price kept by the view is a float sum. QCOMPARE compares floats with a tolerance, so
    // three times 0.10f still matches "0.30".
    if (!subtotal.isEmpty())
        QCOMPARE(m_pages->view->getPaypalPrice(), subtotal.toFloat());
    // Exactly one of the two ways.
    QCOMPARE(requestsTo(m_service, "/product/free").size() + requestsTo(m_service, "/product/ordered").size(), 1);
}

void TestNetStoreCheckout::freePurchaseAsksForTheCartAgain()
{
    tick({{4, 40, 0.0f}});
    m_checkout->slot_Payment();
    QVERIFY(waitFor("/product/free"));
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("title.cart"), kReplyWaitMs);
    // The full log, in order: the tiles are hidden, the success is reported, and then the cart is
    // requested again. The message is the program's own and not the fake's "claimed".
    QCOMPARE(m_log, (QStringList{"view.hideTiles", "success:Your purchase was successful.", "title.cart"}));
    QVERIFY(!m_checkout->paymentModeDialog()->isVisible());
    // With nothing left to pay, the checkout must end without asking for the balance, the step
    // that would lead to the dialog.
    QVERIFY(requestsTo(m_service, "/balance/index").isEmpty());
}

void TestNetStoreCheckout::balancePaymentAfterTheDialog()
{
    // 10.0 + 2.5 is exact in a float, so the 12.50 expected in the labels, on the button and in
    // the payment form does not hang on rounding.
    tick({{12, 101, 10.0f}, {7, 102, 2.5f}});
    m_checkout->slot_Payment();
    QVERIFY(waitFor("/product/ordered"));
    // Nobody in the test asks for this one: the reply to the order makes the checkout send it.
    QVERIFY(waitFor("/balance/index"));
    const Fields balanceFields = TevkFakeHttpService::formMap(requestsTo(m_service, "/balance/index").first().body);
    QCOMPARE(balanceFields.value("jwt"), QString("jw"));
    // The email travels as base64 of its local 8-bit form, while the jwt goes out as it is.
    QCOMPARE(balanceFields.value("email"), QString::fromLatin1(kEmail.toLocal8Bit().toBase64()));

    PaymentModeSelectWidget* dialog = m_checkout->paymentModeDialog();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kReplyWaitMs);
    QVERIFY(!WaitWidget::getInstance()->isVisible());
    // The id comes from the order reply. It has to be kept until the payment, whose form sends it
    // back further down.
    QCOMPARE(m_pages->view->getOrderID(), QString("O-7"));
    QCOMPARE(dialog->findChild<QLabel*>("label_consume")->text(), QString("Need Pay for: $ 12.50"));
    QCOMPARE(dialog->findChild<QLabel*>("label_Balance")->text(), QString("balance ($ 20.00 )"));
    auto* pay = dialog->findChild<QPushButton*>("pushButton_Payment");
    QCOMPARE(pay->text(), QString("Paypal pay $ 12.50"));
    // PayPal is the choice on opening, so the balance is used only after its radio button has been
    // clicked; the pay button's text follows the choice.
    QVERIFY(dialog->findChild<QRadioButton*>("radioButton_Paypal")->isChecked());

    dialog->findChild<QRadioButton*>("radioButton_Balance")->click();
    QCOMPARE(pay->text(), QString("Balance pay $ 12.50"));
    pay->click();
    // Both checks come right after the click with no waiting: the dialog closes and the wait
    // widget appears before the reply, leaving no moment for a second click on the pay button.
    QVERIFY(!dialog->isVisible());
    QVERIFY(WaitWidget::getInstance()->isVisible());
    QVERIFY(waitFor("/product/balance"));
    const Fields fields = TevkFakeHttpService::formMap(requestsTo(m_service, "/product/balance").first().body);
    QCOMPARE(fields.value("order_id"), QString("O-7"));
    QCOMPARE(fields.value("total"), QString("12.50"));
    QCOMPARE(fields.value("jwt"), QString("jw"));
    QCOMPARE(fields.value("email"), QString::fromLatin1(kEmail.toLocal8Bit().toBase64()));
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("view.refresh"), kReplyWaitMs);
    QCOMPARE(m_log, (QStringList{"view.payMode", "success:Paid from your balance.", "view.refresh"}));
    QVERIFY(!WaitWidget::getInstance()->isVisible());
    // Paying from the balance must not touch the PayPal path, which would begin by asking for a
    // token.
    QVERIFY(requestsTo(m_service, "/v1/oauth2/token").isEmpty());
}

void TestNetStoreCheckout::refusedBalancePaymentStillReloads()
{
    m_service.setAnswer("POST", "/product/balance", {200, kRefused});
    // The price of 30 is above the fake's balance of 20. The dialog still opens and the payment is
    // still sent: the refusal comes from the service, not from a check on this side.
    tick({{12, 101, 30.0f}});
    m_checkout->slot_Payment();
    QTRY_VERIFY_WITH_TIMEOUT(m_checkout->paymentModeDialog()->isVisible(), kReplyWaitMs);
    m_checkout->paymentModeDialog()->findChild<QRadioButton*>("radioButton_Balance")->click();
    m_checkout->paymentModeDialog()->findChild<QPushButton*>("pushButton_Payment")->click();
    QVERIFY(waitFor("/product/balance"));
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("view.refresh"), kReplyWaitMs);
    // The same sequence as after a success, with an error in the middle. The reload after a
    // refusal is the point here.
    QCOMPARE(m_log, (QStringList{"view.payMode", "error:Not enough balance.", "view.refresh"}));
    QVERIFY(!WaitWidget::getInstance()->isVisible());
}

void TestNetStoreCheckout::refusalsEndTheCheckout_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<TevkFakeHttpService::Answer>("answer");
    QTest::addColumn<QString>("message");

    QString notJson;
    {
        QString unused;
        // The expected text is taken from the parser itself by feeding it the same "<html>" body,
        // so this row follows the parser's wording if that changes.
        TevkStore::JsonParse::getInstance()->parsePaymentOrder("<html>", unused);
        notJson = TevkStore::JsonParse::getInstance()->getMsg();
    }
    TevkFakeHttpService::Answer silent;
    // The fake takes the request but does not reply, so only the store's own guard can end the
    // step. Its shortened time keeps this row quick.
    silent.silent = true;
    QTest::newRow("order refused") << QByteArray("/product/ordered") << TevkFakeHttpService::Answer{200, kRefused}
                                   << "Not enough balance.";
    QTest::newRow("order not json") << QByteArray("/product/ordered")
                                    << TevkFakeHttpService::Answer{200, "<html>", "text/html"} << notJson;
    QTest::newRow("order unanswered") << QByteArray("/product/ordered") << silent << "Connection server timed out.";
    // Refusals arrive with HTTP status 200 and code 0 in the body, so it is the body that decides.
    // The row after this one covers a status of 500 instead.
    QTest::newRow("balance refused") << QByteArray("/balance/index") << TevkFakeHttpService::Answer{200, kRefused}
                                     << "Not enough balance.";
    QTest::newRow("balance server error") << QByteArray("/balance/index") << TevkFakeHttpService::Answer{500, ""}
                                          << "Unable to connect to the server . Please check your network connection "
                                             "and try again.";
}

void TestNetStoreCheckout::refusalsEndTheCheckout()
{
    QFETCH(QByteArray, path);
    QFETCH(TevkFakeHttpService::Answer, answer);
    QFETCH(QString, message);

    m_service.setAnswer("POST", path, answer);
    tick({{12, 101, 12.5f}});
    m_checkout->slot_Payment();
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("error:" + message), kReplyWaitMs);
    // One error and nothing else: no "view.payMode", no refresh, and no second message for the
    // same failure.
    QCOMPARE(m_log, QStringList{"error:" + message});
    QVERIFY(!WaitWidget::getInstance()->isVisible());
    settle(300);
    QVERIFY(!m_checkout->paymentModeDialog()->isVisible());
    // A failed order must stop before the balance query. In the balance rows that request has to
    // be made for its refusal to arrive, so the check applies to the order rows alone.
    if (path == "/product/ordered")
        QVERIFY(requestsTo(m_service, "/balance/index").isEmpty());
    QVERIFY(requestsTo(m_service, "/product/balance").isEmpty());
}

void TestNetStoreCheckout::closingTheDialogSendsNothing()
{
    tick({{12, 101, 12.5f}});
    m_checkout->slot_Payment();
    PaymentModeSelectWidget* dialog = m_checkout->paymentModeDialog();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kReplyWaitMs);
    QSignalSpy closed(dialog, &PaymentModeSelectWidget::sig_PaymentmodeSelectWidgetClose);
    // Taken once the dialog is up, when the order and the balance query have already been sent.
    // The log is cleared for the same reason, as opening the dialog writes to it.
    const int before = m_service.requests().size();
    m_log.clear();
    dialog->findChild<QPushButton*>("pushButton_Close")->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(closed.size(), 1);
    settle(300);
    QCOMPARE(m_service.requests().size(), before);
    QVERIFY(m_log.isEmpty());
}

void TestNetStoreCheckout::balanceReplyOutsideACheckoutOpensNothing()
{
    // Another page asking for the balance is not a checkout: no dialog offers to pay.
    m_pages->view->setPaypalPrice(12.5f);
    // Another balance than the reply's, so that the new one shows the reply has been handled (the
    // checkout hears it right after the dispatcher).
    TevkStore::User::getInstance().setBalanceNum(0.0);
    // Sent straight through the dispatcher, with no slot_Payment before it. The price set above
    // would give a dialog something to offer if the checkout answered to every balance reply.
    Op::getInstance()->requireBalanceinfo(kEmail, "jw");
    QTRY_COMPARE_WITH_TIMEOUT(TevkStore::User::getInstance().balance(), 20.0, kReplyWaitMs);
    QVERIFY(!m_checkout->paymentModeDialog()->isVisible());
}

void TestNetStoreCheckout::storePagePaymentButtonStartsTheCheckout()
{
    m_service.setAnswer("POST", "/product/category", {200, R"({"code":1,"msg":"","total":0,"data":[]})"});
    // A real store page in place of the recorded one, to show that its button is wired to a
    // checkout. The dialog is therefore looked up under this page and not through m_checkout.
    auto* page = new StoreWidget(m_pages->host);
    page->resize(1000, 700);
    page->show();
    QVERIFY(waitFor("/product/category"));
    // The page's opening request for the category is dropped here, so that waitFor below counts
    // just the one sent after the payment.
    m_service.clearRequests();

    tick({{12, 101, 12.5f}});
    page->findChild<QPushButton*>("m_pBtn_title_Pay")->click();
    QVERIFY(waitFor("/product/ordered"));
    // Waits for the dialog to exist before its visibility is asked for, since findChild gives null
    // until then.
    QTRY_VERIFY_WITH_TIMEOUT(page->findChild<PaymentModeSelectWidget*>(), kReplyWaitMs);
    auto* dialog = page->findChild<PaymentModeSelectWidget*>();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kReplyWaitMs);
    dialog->findChild<QRadioButton*>("radioButton_Balance")->click();
    dialog->findChild<QPushButton*>("pushButton_Payment")->click();
    QVERIFY(waitFor("/product/balance"));
    // The page shows the service's words, then the grid asks for its first page again.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes, QStringList{"Message|Paid from your balance."}, kReplyWaitMs);
    QVERIFY(waitFor("/product/category"));
    QCOMPARE(TevkFakeHttpService::formMap(requestsTo(m_service, "/product/category").last().body).value("start"),
             QString("0"));
    delete page;
}

TEVK_TEST_MAIN(TestNetStoreCheckout)

#include "tst_net_store_checkout.moc"
