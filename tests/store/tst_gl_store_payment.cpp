// Paying an order through the payment service, against its stand-in and a real embedded browser
// under Xvfb: token, payment, the approval page, execution and the store's confirmation, and
// every step that fails on the way.
#include "PaymentApprovalPage.h"
#include "PaymentModeSelectWidget.h"
#include "TevkCloudAddress.h"
#include "TevkCredentialStore.h"
#include "TevkFakeHttpService.h"
#include "TevkFakePaymentService.h"
#include "TevkMessageBox.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreCheckout.h"
#include "TevkStoreImpl.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "TevkUtils.h"
#include "WaitWidget.h"
#include "WebView.h"
#include "helper_store.h"

#include <QApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

using Controller = TevkStore::ModelController;
using Fields = QMap<QString, QString>;

namespace {
// init() gives these replies to the fake store. The order id O-7 must come back in the final
// confirmation, and the msg of kConfirmed is the text that the success signal carries.
const QByteArray kOrder = R"({"code":1,"msg":"ordered","data":{"order_id":"O-7"}})";
const QByteArray kBalance = R"({"code":1,"msg":"balance","data":{"sum":3}})";
const QByteArray kConfirmed = R"({"code":1,"msg":"Thank you, your payment went through.","data":{}})";
// Shown in a warning box when the approval ends without a payer. The two texts below arrive
// through the controller's error signal instead, so the tests look for them in m_log and not in
// m_boxes.
const QString kCannotConnect =
    QStringLiteral("Cannot Connect to Paypal. Please check your network connection and try again.");
const QString kPaypalDown =
    QStringLiteral("Cannot connect to Paypal website, please check your network connection and try again.");
const QString kPaymentFailed = QStringLiteral("Your payment failed. Please try again.");
} // namespace

// Replies come from fakes on loopback, but the embedded browser's processes and a parallel suite
// can hold a loaded two-core machine for many seconds: the waits end at the event, not the limit.
constexpr int kReplyWaitMs = 30000;

// Runs the checkout against two fake services that live for the whole suite, while the pages and
// the checkout are built anew for each test. The tests judge a payment by three records: the
// requests each service received, the signals and page calls in m_log, and the message boxes in
// m_boxes.
class TestGlStorePayment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void returnAddress_data();
    void returnAddress();
    void approvalDialogOpensOnlyTheApprovalHost_data();
    void approvalDialogOpensOnlyTheApprovalHost();
    void approvedPaymentIsConfirmed();
    void cancelledApprovalWarnsAndReloads();
    void closingTheApprovalDialogWarnsAndReloads();
    void failedStepStopsTheChain_data();
    void failedStepStopsTheChain();
    void browserKeepsNothingOnDisk();

private:
    // Checkout of one entry of 12.50 up to the payment-mode dialog, then Pay with the payment
    // service.
    void payWithThePaymentService();
    // True once the store has recorded a request for the path, false when none came within
    // kReplyWaitMs.
    bool waitForStore(const QByteArray& path);

    TevkFakeHttpService m_store;
    TevkFakePaymentService m_payment;
    QString m_clientId;
    QString m_secret;
    // Shared by the recording pages and the controller's signals, so their entries stand in the
    // order in which they happened.
    QStringList m_log;
    QStringList m_boxes;
    RecordedStorePages* m_pages = nullptr;
    TevkStore::Checkout* m_checkout = nullptr;
};

void TestGlStorePayment::initTestCase()
{
    // Both fakes start before their addresses are handed over, because an address includes the
    // port. API and approval page share one fake, so a single request list covers token, payment,
    // approval and execution.
    QVERIFY(m_store.start());
    QVERIFY(m_payment.start());
    TevkCloudAddress::setBase(m_store.baseAddress());
    TevkCloudAddress::setPaymentApiBase(m_payment.baseAddress());
    TevkCloudAddress::setPaymentWebBase(m_payment.baseAddress());
    // The account of this run: made up here, the id in the settings, the secret where the
    // keyring would give it.
    m_clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_secret = QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
    TevkCloudAddress::setPaymentClientId(m_clientId);
    // Answers only for the payment account; another account gets an empty string. The function
    // captures this object, so cleanupTestCase() has to take it out again.
    TevkCredentialStore::setReaderForTests([this](const QString& account) {
        return account == TevkCredentialStore::paymentSecretAccount() ? m_secret : QString();
    });
    m_payment.setCredentials(m_clientId, m_secret);
    // Store guards of 1.75 s, payment-service guards of 10 s: shorter store guards gave up on
    // the fake's replies while the embedded browser of the test before still held a two-core
    // machine, and the checkout never reached its payment dialog.
    TevkStore::Impl::setGuardScaleForTests(0.25);
    Controller* controller = Controller::getInstance();
    // Connected once for the whole suite. The prefix tells the two signals apart in the log, and
    // lets a test count errors by filtering for "error:".
    connect(controller, &Controller::sig_error, this, [this](const QString& m) { m_log.append("error:" + m); });
    connect(controller, &Controller::sig_success, this, [this](const QString& m) { m_log.append("success:" + m); });
    // Records the texts and answers at once, so that no message box waits for a user and blocks
    // the test.
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        m_boxes << labelTexts(box);
        return 1;
    });
    TevkStore::User& user = TevkStore::User::getInstance();
    // The user is a singleton and stays signed in for all tests; between them only the cart is
    // emptied.
    user.setCustomer_id(5);
    user.setToken("tok");
    user.setjwt("jw");
    user.setEmail("ann@tevk3d.example");
    user.setPUserCar(new TevkStore::BuyCar(3));
}

void TestGlStorePayment::cleanupTestCase()
{
    // Both hooks captured this object and would outlive it, so empty functions replace them.
    TevkMessageBox::setAnswerHook({});
    TevkCredentialStore::setReaderForTests({});
}

void TestGlStorePayment::init()
{
    // Faults set by one test, such as a silent token or another total, must not reach the next.
    // The credentials are set again because the wrong-secret row changes the pair that the fake
    // expects.
    m_payment.reset();
    m_payment.setCredentials(m_clientId, m_secret);
    m_payment.clearRequests();
    m_store.setAnswer("POST", "/product/ordered", {200, kOrder});
    m_store.setAnswer("POST", "/balance/index", {200, kBalance});
    m_store.setAnswer("POST", "/product/paypal", {200, kConfirmed});
    m_pages = new RecordedStorePages(&m_log);
    m_pages->host->setStyleSheet(TevkUtils::loadStyleSheet(":/qss/qss/store.qss"));
    m_pages->host->resize(900, 700);
    m_checkout = new TevkStore::Checkout(m_pages->view);
    // Cleared last: building and showing the pages already writes to the log and may send
    // requests, and the tests count from empty records.
    m_store.clearRequests();
    m_log.clear();
    m_boxes.clear();
}

void TestGlStorePayment::cleanup()
{
    // This static list holds the same pointer as the cart, so it is emptied first and never names
    // an entry that the cart has dropped.
    ModelView::v_willBuyModel.clear();
    TevkStore::User::getInstance().clearBuycar();
    delete m_pages;
    // The overlay is a singleton outside the deleted host, so it has to be hidden by hand. The
    // short wait then lets pending events run before the next test builds its pages.
    WaitWidget::getInstance()->setVisible(false);
    QTest::qWait(100);
}

bool TestGlStorePayment::waitForStore(const QByteArray& path)
{
    QElapsedTimer clock;
    clock.start();
    // Waiting in steps of 10 ms keeps the event loop running, without which neither the checkout
    // nor the fake could proceed. The list is read once more after the loop, so a request that
    // arrives in the last step still counts.
    while (requestsTo(m_store, path).isEmpty() && clock.elapsed() < kReplyWaitMs)
        QTest::qWait(10);
    return !requestsTo(m_store, path).isEmpty();
}

// Needs the pages and the checkout from init(), and any fault must be set on the fake before the
// call, since the click starts the chain. It returns while the chain is still running; the caller
// waits for the step it is interested in.
void TestGlStorePayment::payWithThePaymentService()
{
    TevkStore::User& user = TevkStore::User::getInstance();
    user.clearBuycar();
    // The same entry goes into the cart and into the list of models to buy. Its price of 12.5 must
    // appear with two decimals, as "12.50", on the button here and later in the payment request.
    auto* entry = new TevkStore::CarModel(12, "m", "S12", "", 12.5f, 101, 12, 1, false);
    QVERIFY(user.addModelToCar(entry));
    ModelView::v_willBuyModel = {entry};
    m_checkout->slot_Payment();
    PaymentModeSelectWidget* dialog = m_checkout->paymentModeDialog();
    // The dialog opens only after the store has replied, so its visibility is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kReplyWaitMs);
    auto* pay = dialog->findChild<QPushButton*>("pushButton_Payment");
    QCOMPARE(pay->text(), QString("Paypal pay $ 12.50"));
    TevkTestScreens::saveScreenshot(dialog, "payment-mode-dialog");
    pay->click();
    // Checked without waiting: click() runs its handler before it returns, so the overlay must
    // already be up.
    QVERIFY(WaitWidget::getInstance()->isVisible());
}

void TestGlStorePayment::returnAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isReturn");
    QTest::addColumn<QString>("payer");

    // The payer is read from the query alone, whatever the host. That is why the last three rows
    // expect a payer although the address is no return address: a payer counts only together with
    // isReturnAddress().
    const QString host = TevkCloudAddress::paymentReturnHost();
    QTest::newRow("payer among other items")
        << "https://" + host + "/your_redirect_url.html?paymentId=PAY-1&token=EC-1&PayerID=ABC" << true << "ABC";
    QTest::newRow("two payers: the first") << "https://" + host + "/r?PayerID=FIRST&PayerID=SECOND" << true << "FIRST";
    QTest::newRow("cancel page: no payer")
        << "https://" + host + "/your_cancel_url.html?token=EC-1" << true << QString();
    // QUrl turns the host into lower case when it parses the address, so capitals make no
    // difference.
    QTest::newRow("host in capitals") << "https://" + host.toUpper() + "/r?PayerID=Q" << true << "Q";
    QTest::newRow("payer on another host") << "https://www.sandbox.example/r?PayerID=ABC" << false << "ABC";
    QTest::newRow("placeholder only in the path") << "https://evil.example/" + host + "?PayerID=X" << false << "X";
    QTest::newRow("placeholder as a sub-domain") << "https://" + host + ".evil.example/?PayerID=X" << false << "X";
}

void TestGlStorePayment::returnAddress()
{
    QFETCH(QString, url);
    QFETCH(bool, isReturn);
    QFETCH(QString, payer);
    // The top-level domain .invalid is reserved and never resolves. The return page therefore
    // cannot load, and the end of the approval has to be recognised by the address.
    QVERIFY(TevkCloudAddress::paymentReturnHost().endsWith(".invalid"));
    QCOMPARE(PaymentApprovalPage::isReturnAddress(QUrl(url)), isReturn);
    QCOMPARE(PaymentApprovalPage::payerIdOf(QUrl(url)), payer);
    // Neither the query (payer, token) nor the fragment reach the log.
    QVERIFY(!PaymentApprovalPage::loggable(QUrl(url)).contains('?'));
}

void TestGlStorePayment::approvalDialogOpensOnlyTheApprovalHost_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");

    const QString base = m_payment.baseAddress();
    QTest::newRow("approval host") << base + "/checkoutnow?token=EC-9" << true;
    QTest::newRow("another port") << QString("http://127.0.0.1:%1/checkoutnow").arg(m_payment.port() + 1) << false;
    QTest::newRow("another host") << "https://approval.elsewhere.invalid/checkoutnow" << false;
    QTest::newRow("another scheme") << QString("https://127.0.0.1:%1/checkoutnow").arg(m_payment.port()) << false;
    QTest::newRow("no host") << "checkoutnow?token=EC-9" << false;
}

void TestGlStorePayment::approvalDialogOpensOnlyTheApprovalHost()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    WebView dialog(m_pages->host);
    QCOMPARE(dialog.setUrl(url), opened);
    if (opened) {
        QTRY_COMPARE_WITH_TIMEOUT(m_payment.requestsTo("/checkoutnow").size(), 1, kReplyWaitMs);
    } else {
        // Gives a load that was started despite the refusal time to show. The view's address must
        // stay empty as well, since a request to another host or port would not appear in this
        // fake's list.
        QTest::qWait(300);
        QVERIFY(dialog.webEngineView()->url().isEmpty());
        QVERIFY(m_payment.requests().isEmpty());
    }
}

// Follows the chain step by step, each step using something from an earlier one: the token
// authorises creation and execution, the payment id enters the execute path and the confirmation,
// and the payer from the return address goes into the execute body.
void TestGlStorePayment::approvedPaymentIsConfirmed()
{
    payWithThePaymentService();

    QTRY_COMPARE_WITH_TIMEOUT(m_payment.requestsTo("/v1/oauth2/token").size(), 1, kReplyWaitMs);
    const TevkFakePaymentService::Request token = m_payment.requestsTo("/v1/oauth2/token").first();
    // HTTP Basic authentication: the word Basic and the base64 form of "id:secret". Only this
    // request carries the secret; the later ones carry the bearer token.
    QCOMPARE(token.headers.value("authorization"), "Basic " + (m_clientId + ":" + m_secret).toUtf8().toBase64());
    QCOMPARE(token.body, QByteArray("grant_type=client_credentials"));

    QTRY_COMPARE_WITH_TIMEOUT(m_payment.requestsTo("/v1/payments/payment").size(), 1, kReplyWaitMs);
    const TevkFakePaymentService::Request create = m_payment.requestsTo("/v1/payments/payment").first();
    QVERIFY(create.headers.value("authorization").startsWith("Bearer A21AA-fake-"));
    const QJsonObject sale = QJsonDocument::fromJson(create.body).object();
    QCOMPARE(sale.value("intent").toString(), QString("sale"));
    const QJsonObject amount = sale.value("transactions").toArray().at(0).toObject().value("amount").toObject();
    // The amount travels as text with two decimals, not as a JSON number.
    QCOMPARE(amount.value("total").toString(), QString("12.50"));
    QCOMPARE(amount.value("currency").toString(), QString("USD"));
    // The return address must have the host that isReturnAddress() accepts, otherwise the dialog
    // would not notice that the approval is over.
    const QUrl returnUrl(sale.value("redirect_urls").toObject().value("return_url").toString());
    QCOMPARE(returnUrl.host(), TevkCloudAddress::paymentReturnHost());

    // The approval page opens over the grid; the overlay is out of the way meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(m_checkout->approvalDialog(), kReplyWaitMs);
    // A QPointer turns null when the dialog is deleted. The checkout forgets the dialog before
    // that, so the two are checked separately: approvalDialog() once the execution is sent, the
    // object itself at the end.
    QPointer<WebView> approval = m_checkout->approvalDialog();
    QVERIFY(approval->isVisible());
    QCOMPARE(approval->windowModality(), Qt::ApplicationModal);
    // An off-the-record profile keeps cookies and storage in memory; browserKeepsNothingOnDisk()
    // checks the result on the disk.
    QVERIFY(approval->profile()->isOffTheRecord());
    QVERIFY(!WaitWidget::getInstance()->isVisible());

    // The page sends the browser to the return page: the dialog ends with its payer.
    QTRY_VERIFY_WITH_TIMEOUT(m_payment.requestsTo("/checkoutnow").size() == 1, 20000);
    const QByteArray executePath = "/v1/payments/payment/" + QByteArray("PAY-2") + "/execute";
    QTRY_COMPARE_WITH_TIMEOUT(m_payment.requestsTo(executePath).size(), 1, 20000);
    QVERIFY(!m_checkout->approvalDialog());
    const TevkFakePaymentService::Request execute = m_payment.requestsTo(executePath).first();
    // The same header as for the creation, so one token serves both requests.
    QCOMPARE(execute.headers.value("authorization"), create.headers.value("authorization"));
    QCOMPARE(QJsonDocument::fromJson(execute.body).object(), (QJsonObject{{"payer_id", "ABC"}}));

    QVERIFY(waitForStore("/product/paypal"));
    const Fields fields = TevkFakeHttpService::formMap(requestsTo(m_store, "/product/paypal").first().body);
    QCOMPARE(fields.value("payment_id"), QString("PAY-2"));
    QCOMPARE(fields.value("order_id"), QString("O-7"));
    QTRY_VERIFY(m_log.contains("success:Thank you, your payment went through."));
    QVERIFY(!WaitWidget::getInstance()->isVisible());
    QVERIFY(m_boxes.isEmpty());
    QTRY_VERIFY(!approval); // gone once it has ended
}

// Without a payer there is nothing to execute: the user gets a warning box and the grid reloads.
// The approval page was opened once, but neither an execution nor a confirmation may follow.
void TestGlStorePayment::cancelledApprovalWarnsAndReloads()
{
    m_payment.setPayerId(QString());
    payWithThePaymentService();
    QTRY_VERIFY_WITH_TIMEOUT(m_boxes.size() == 1, 20000);
    // labelTexts() joins the box's title and message with "|", hence the "Warning|" in front.
    QCOMPARE(m_boxes.first(), "Warning|" + kCannotConnect);
    QTRY_VERIFY(m_log.contains("view.refresh"));
    QCOMPARE(m_payment.requestsTo("/checkoutnow").size(), 1);
    // Leaves time for a late request before the check that there is none. The payment id stands in
    // the middle of the execute path, so the end of the path is compared.
    QTest::qWait(300);
    for (const TevkFakePaymentService::Request& r : m_payment.requests())
        QVERIFY2(!r.path.endsWith("/execute"), r.path.constData());
    QVERIFY(requestsTo(m_store, "/product/paypal").isEmpty());
}

void TestGlStorePayment::closingTheApprovalDialogWarnsAndReloads()
{
    // The delay of 60 s is longer than the waits below, so the page stays open until the test
    // itself presses the close button.
    m_payment.setApprovalDelayMs(60000);
    payWithThePaymentService();
    QTRY_VERIFY_WITH_TIMEOUT(m_checkout->approvalDialog(), kReplyWaitMs);
    WebView* approval = m_checkout->approvalDialog();
    QSignalSpy loaded(approval->webEngineView(), &QWebEngineView::loadFinished);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > 0, 20000);
    QCOMPARE(approval->webEngineView()->title(), QString("Approve your payment"));
    QTest::qWait(500); // painted
    TevkTestScreens::saveScreenshot(approval, "approval-dialog");
    approval->findChild<QPushButton*>("m_pBtnClose")->click();
    QTRY_VERIFY(m_boxes.size() == 1);
    // Closing the dialog gives the same warning and reload as an approval that returns without a
    // payer.
    QCOMPARE(m_boxes.first(), "Warning|" + kCannotConnect);
    QTRY_VERIFY(m_log.contains("view.refresh"));
    QVERIFY(!m_checkout->approvalDialog());
    for (const TevkFakePaymentService::Request& r : m_payment.requests())
        QVERIFY2(!r.path.endsWith("/execute"), r.path.constData());
}

void TestGlStorePayment::failedStepStopsTheChain_data()
{
    // The fault selects what the fake does wrong, and neverSent names the request that would
    // follow the failing step. With "total", for example, the approval is shown and the execution
    // is answered with 0.01 instead of 12.50, so the confirmation to the store must not be sent.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("neverSent"); // to the payment service, or "/product/paypal" to the store
    QTest::addColumn<bool>("approvalShown");

    // No reply ever comes, so the payment-service guard of 10 s has to end the wait, well within
    // the 30 s that the test allows.
    QTest::newRow("token unanswered") << "silent" << kPaypalDown << QByteArray("/v1/payments/payment") << false;
    QTest::newRow("token refused: wrong secret")
        << "secret" << kPaypalDown << QByteArray("/v1/payments/payment") << false;
    QTest::newRow("approval link on another host")
        << "approval host" << kPaypalDown << QByteArray("/checkoutnow") << false;
    QTest::newRow("created for another amount")
        << "created total" << kPaymentFailed << QByteArray("/checkoutnow") << false;
    QTest::newRow("created in another currency")
        << "created currency" << kPaymentFailed << QByteArray("/checkoutnow") << false;
    QTest::newRow("executed for another amount") << "total" << kPaymentFailed << QByteArray("/product/paypal") << true;
    QTest::newRow("execution only created") << "created" << kPaymentFailed << QByteArray("/product/paypal") << true;
    // The state is compared with its case: "Approved" counts as a failed payment.
    QTest::newRow("execution state in other case")
        << "Approved" << kPaymentFailed << QByteArray("/product/paypal") << true;
}

void TestGlStorePayment::failedStepStopsTheChain()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QByteArray, neverSent);
    QFETCH(bool, approvalShown);

    // The last branch passes the fault itself on as the execution state, which serves "created"
    // and "Approved". A new kind of fault needs its own branch, or its name would become a state.
    if (fault == "silent")
        m_payment.setTokenSilent(true);
    else if (fault == "secret")
        m_payment.setCredentials(m_clientId, m_secret + "x");
    else if (fault == "approval host")
        m_payment.setApprovalLink("https://approval.elsewhere.invalid/checkoutnow?token=EC-1");
    else if (fault == "created total")
        m_payment.setCreationTotal("0.01");
    else if (fault == "created currency")
        m_payment.setCreationCurrency("EUR");
    else if (fault == "total")
        m_payment.setExecutionTotal("0.01");
    else
        m_payment.setExecutionState(fault);

    // The dialog may open and end between two looks of the test, so a timer looks every 5 ms and
    // the flag stays set once it has seen it. It starts before the payment so that no opening is
    // missed.
    bool sawApproval = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { sawApproval = sawApproval || m_checkout->approvalDialog(); });
    watch.start(5);
    payWithThePaymentService();
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("error:" + message), kReplyWaitMs);
    // One failure gives exactly one message; the 500 ms below leave time for later steps that
    // should not happen.
    QCOMPARE(m_log.filter("error:").size(), 1);
    QVERIFY(!WaitWidget::getInstance()->isVisible());
    QTest::qWait(500);
    watch.stop();
    QCOMPARE(sawApproval, approvalShown);
    // Rows that name "/product/paypal" mean a request to the store, which the next check covers;
    // for the others this one looks at the payment service.
    QVERIFY(m_payment.requestsTo(neverSent).isEmpty());
    QVERIFY(requestsTo(m_store, "/product/paypal").isEmpty());
    QVERIFY(m_log.filter("success:").isEmpty());
    QVERIFY(m_boxes.isEmpty());
}

void TestGlStorePayment::browserKeepsNothingOnDisk()
{
    // The approval page sets a lasting cookie and writes local storage.
    payWithThePaymentService();
    // Waits for the end of the whole chain, so that the approval page has certainly run and
    // written its data.
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("success:Thank you, your payment went through."), 30000);
    QTest::qWait(1000); // a browser writes its cookie file a moment later
    QStringList kept;
    // Searches the test's own home with hidden files and all subfolders. The whole path is
    // compared, so a file counts when one of its folders bears such a name; empty folders do not
    // count.
    QDirIterator it(TevkTestEnv::home(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("QtWebEngine") || path.contains("Cookies") || path.contains("Local Storage") ||
            path.contains("Cache"))
            kept << path;
    }
    QVERIFY2(kept.isEmpty(), qPrintable(kept.join('\n')));
}

int main(int argc, char** argv)
{
    // The embedded browser shares the application's GL contexts; set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Environment and attributes come before the QApplication, because the embedded browser takes
    // them over when it starts.
    TevkTestEnv::isolate("TestGlStorePayment");
    // Chromium does not start as root with its sandbox on, so it is turned off for root only, and
    // a value already set is kept.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // No name is looked up at all: the browser reaches only the stand-ins on 127.0.0.1.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // The leading space separates the rule from flags set outside; trimmed() removes it when there
    // were none.
    flags += " --host-resolver-rules=\"MAP * ~NOTFOUND , EXCLUDE 127.0.0.1\"";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Created after the application and so destroyed before it, while Qt is still there for its
    // members.
    TestGlStorePayment test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_store_payment.moc"
