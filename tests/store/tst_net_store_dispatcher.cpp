// The reply dispatcher: what each reply type does to the title bar, the grid, the detail page,
// the overlay, the tiles and the store's messages, on success and on failure.
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreImpl.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreModelManager.h"
#include "TevkStoreTevkModel.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "WaitWidget.h"
#include "helper_store.h"

#include <QApplication>

using Op = TevkStore::HttpOper;
using Controller = TevkStore::ModelController;

namespace {
// The reply claims a total of 30 but carries two rows. The expected "view.models(2)" therefore
// proves that the grid gets the parsed rows and not the total.
const QByteArray kModels = R"({"code":1,"msg":"listed","total":30,"data":[
    {"entity_id":1,"name":"a","sku":"A","img":"","price":0},
    {"entity_id":2,"name":"b","sku":"B","img":"","price":2.5}]})";
// Code 0 marks a refusal. Its msg is what the failing rows expect behind "error:", so changing the
// word here means changing the fail helper and the last test too.
const QByteArray kRefused = R"({"code":0,"msg":"refused","data":{}})";
// The entity_id 9 matches the favourite id that dispatch() gives the grid, which is why the detail
// row expects "fav".
const QByteArray kDetail = R"({"code":1,"msg":"detail","data":[{"entity_id":9,"name":"n","sku":"S9","price":1,
    "imgs":[],"summary":{"lic":1}}]})";
const QByteArray kWishes = R"({"code":1,"msg":"wishes","total":1,"data":[
    {"entity_id":9,"name":"n","sku":"S9","img":"","price":1}]})";
// The total and the number of rows differ on purpose: 12 must reach the detail page as the total,
// and 1 as the count of reviews shown.
const QByteArray kComments = R"({"code":1,"msg":"reviews","total":12,"data":[
    {"review_id":"1","title":"t","detail":"d","nickname":"k","created_at":"","pic_path":"","score":5}]})";
const QByteArray kCart = R"({"code":1,"msg":"added","total":2,"data":[
    {"entity_id":1,"name":"a","item_id":11,"sku":"A","product_id":1,"img":"","price":1,"qty":1},
    {"entity_id":2,"name":"b","item_id":12,"sku":"B","product_id":2,"img":"","price":2,"qty":1}]})";
// Shared by several reply types. The msg "done" shows up in the log for type 27 but not for 36,
// which reports a fixed sentence instead.
const QByteArray kDone = R"({"code":1,"msg":"done","data":{}})";
const QByteArray kOrder = R"({"code":1,"msg":"ordered","data":{"order_id":"O-7"}})";
const QByteArray kBalance = R"({"code":1,"msg":"balance","data":{"sum":12.5}})";

// Empties the cart before filling it, so the count is exact whatever the previous row left behind.
// The lines are handed over as raw pointers and not kept here.
void fillCart(int lines)
{
    TevkStore::User& user = TevkStore::User::getInstance();
    user.clearBuycar();
    for (int i = 0; i < lines; ++i)
        user.addModelToCar(new TevkStore::CarModel(i, "m", "s", "", 1.0f, 100 + i, i, 1, false));
}

// Returns -1 when the user has no cart at all, so a missing cart can't pass for an empty one in
// the rows that expect 0.
int cartLines()
{
    TevkStore::BuyCar* car = TevkStore::User::getInstance().pUserCar();
    return car ? car->getV_CarModelList().size() : -1;
}
} // namespace

// Qt Test runs initTestCase() once, then wraps each test, and each data row of dispatch(), in
// init() and cleanup(). The rows so start with fresh pages and tiles, while the controller, the
// user and the fake service live on between them.
class TestNetStoreDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void repliesBeforeThePagesAreSetAreIgnored();
    void dispatch_data();
    void dispatch();
    void wishListBehindTheDetailPageLeavesItInFront();
    void balanceReplyStoresTheBalance();
    void timeOutTakesTheFailurePath();
    void tileGoneDuringTheWalkIsNotTold();

private:
    TevkFakeHttpService m_service;
    // Pages, tiles and the controller's signals all append to this one list, so comparing it
    // checks the order of effects across them as well as the effects themselves.
    QStringList m_log;
    RecordedStorePages* m_pages = nullptr;
    RecordingTile* m_tileA = nullptr;
    RecordingTile* m_tileB = nullptr;
};

void TestNetStoreDispatcher::initTestCase()
{
    // The service has to be running before its address is taken as the base for the store's
    // requests.
    QVERIFY(m_service.start());
    TevkCloudAddress::setBase(m_service.baseAddress());
    TevkStore::Impl::setGuardScaleForTests(0.01);
    // The type 22 row sets off a real balance request, and this gives it a proper answer.
    m_service.setAnswer("POST", "/balance/index", {200, kBalance});
    Controller* controller = Controller::getInstance();
    // The controller is a singleton that outlives the rows, so the signals are connected once
    // here. Connecting in init() would log each message once more with every row.
    connect(controller, &Controller::sig_error, this, [this](const QString& m) { m_log.append("error:" + m); });
    connect(controller, &Controller::sig_success, this, [this](const QString& m) { m_log.append("success:" + m); });
    connect(controller, &Controller::sig_addFavoriter, this, [this](bool) { m_log.append("addFav"); });
    connect(controller, &Controller::sig_delFavoriter, this, [this](bool) { m_log.append("delFav"); });
    TevkStore::User& user = TevkStore::User::getInstance();
    user.setCustomer_id(5);
    user.setToken("tok");
    user.setEmail("a@b.c");
    // fillCart() and cartLines() both work on this cart, so it must be set before the first row
    // runs.
    user.setPUserCar(new TevkStore::BuyCar(3));
}

void TestNetStoreDispatcher::init()
{
    m_log.clear();
    // dispatch() checks that no request was sent, or looks at the first one, so requests from an
    // earlier row must not be left in the list.
    m_service.clearRequests();
    m_pages = new RecordedStorePages(&m_log);
    m_log.clear(); // the grid asks for its first page when shown
    m_tileA = new RecordingTile(&m_log, "tileA");
    m_tileB = new RecordingTile(&m_log, "tileB");
    Controller* controller = Controller::getInstance();
    // The order of registration matters: the expected logs name tileA before tileB.
    controller->registerDelegate(m_tileA);
    controller->registerDelegate(m_tileB);
    // The overlay starts out visible, so finding it hidden afterwards is the dispatcher's doing,
    // and finding it visible means the reply left it alone.
    WaitWidget::getInstance()->setVisible(true);
}

// The tiles are unregistered before they are deleted, because the controller outlives them and
// would be left with dangling pointers. The last test has already unregistered both by this point,
// so unregistering twice must do no harm.
void TestNetStoreDispatcher::cleanup()
{
    Controller* controller = Controller::getInstance();
    controller->unRegisterDelegate(m_tileA);
    controller->unRegisterDelegate(m_tileB);
    delete m_tileA;
    delete m_tileB;
    delete m_pages;
    WaitWidget::getInstance()->setVisible(false);
}

void TestNetStoreDispatcher::repliesBeforeThePagesAreSetAreIgnored()
{
    // Takes away the view set up for this test. With no view, one good and one refused reply must
    // leave no trace: no message, no call to the two registered tiles, and the overlay still up.
    Controller::getInstance()->setPModelView(nullptr);
    TevkStore::ModelManager::getInstance()->clearAllModel();
    Op::getInstance()->NotifyDelegate(Op::RecommendModelList, kModels);
    Op::getInstance()->NotifyDelegate(Op::DiffTypeModel, kRefused);
    QVERIFY(m_log.isEmpty());
    QVERIFY(TevkStore::ModelManager::getInstance()->model_list().isEmpty()); // not even parsed
    QVERIFY(WaitWidget::getInstance()->isVisible());
}

void TestNetStoreDispatcher::dispatch_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("mode");           // what the grid shows when the reply comes
    QTest::addColumn<bool>("returnVisible"); // the title bar's Return button
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("overlayHidden");
    QTest::addColumn<int>("cartAfter");   // lines left in a cart of 2, -1: not looked at
    QTest::addColumn<QByteArray>("sent"); // the path of a follow-up request, empty: none

    // The usual failure: the message first, then the tiles in order. For example, fail(4) gives
    // "error:refused", "tileA(4,fail)", "tileB(4,fail)".
    auto fail = [](int type) {
        return QStringList{"error:refused", QStringLiteral("tileA(%1,fail)").arg(type),
                           QStringLiteral("tileB(%1,fail)").arg(type)};
    };
    auto okTiles = [](int type) {
        return QStringList{QStringLiteral("tileA(%1,ok)").arg(type), QStringLiteral("tileB(%1,ok)").arg(type)};
    };
    // For replies whose failure reaches the tiles but shows the user no message, as with types 8
    // and 9.
    auto tilesFail = [](int type) {
        return QStringList{QStringLiteral("tileA(%1,fail)").arg(type), QStringLiteral("tileB(%1,fail)").arg(type)};
    };
    const int listing = MainListing;

    QTest::newRow("4 recommended") << 4 << kModels << listing << false
                                   << QStringList{"title.updateUI(4)", "view.models(2)"} + okTiles(4) << true << -1
                                   << QByteArray();
    QTest::newRow("4 refused") << 4 << kRefused << listing << false << QStringList{"view.dataError"} + fail(4) << true
                               << -1 << QByteArray();
    QTest::newRow("5 all") << 5 << kModels << listing << false
                           << QStringList{"title.updateUI(5)", "view.models(2)"} + okTiles(5) << true << -1
                           << QByteArray();
    // The reader's own words for a body that is no JSON.
    int unused = 0;
    // Runs the parser once on the same bad body to get its message, so the row below needn't spell
    // out the parser's full wording. Only the start of the text is pinned.
    TevkStore::JsonParse::getInstance()->parseAllModelList("<html>", unused);
    const QString notJson = TevkStore::JsonParse::getInstance()->getMsg();
    QVERIFY(notJson.startsWith("Unable to parse the response: "));
    QTest::newRow("5 not json") << 5 << QByteArray("<html>") << listing << false
                                << QStringList{"view.dataError", "error:" + notJson, "tileA(5,fail)", "tileB(5,fail)"}
                                << true << -1 << QByteArray();
    QTest::newRow("38 search") << 38 << kModels << listing << false
                               << QStringList{"title.updateUI(38)", "view.models(2)"} + okTiles(38) << true << -1
                               << QByteArray();
    QTest::newRow("38 refused keeps the tiles")
        << 38 << kRefused << listing << false << fail(38) << true << -1 << QByteArray();
    QTest::newRow("20 category") << 20 << kModels << listing << false
                                 << QStringList{"title.updateUI(20)", "view.category(2)"} << true << -1 << QByteArray();
    // Unlike a refused type 4, the title bar is updated here even on failure, and before the grid
    // reports its error. The time-out test expects the same order.
    QTest::newRow("20 refused") << 20 << kRefused << listing << false
                                << QStringList{"title.updateUI(20)", "view.dataError"} + fail(20) << true << -1
                                << QByteArray();
    // The detail page asks for the first page of the model's reviews as it shows the model.
    QTest::newRow("6 detail of a favourite")
        << 6 << kDetail << listing << false << QStringList{"title.updateUI(6)", "detail.model(9,fav)"} << true << -1
        << QByteArray("/review/index");
    QTest::newRow("6 refused") << 6 << kRefused << listing << false << fail(6) << true << -1 << QByteArray();
    QTest::newRow("7 wish list from a listing")
        << 7 << kWishes << listing << false << QStringList{"title.updateUI(7)", "view.wishes(1)"} << true << -1
        << QByteArray();
    QTest::newRow("7 wish list again") << 7 << kWishes << int(WishList) << true
                                       << QStringList{"title.updateUI(7)", "view.hideTiles", "view.wishes(1)"} << true
                                       << -1 << QByteArray();
    // The way back is taken last, after the message and the tiles. With Return already shown, the
    // next row expects neither message nor tiles.
    QTest::newRow("7 refused, Return hidden")
        << 7 << kRefused << listing << false << QStringList{"view.dataError"} + fail(7) + QStringList{"title.return"}
        << true << -1 << QByteArray();
    QTest::newRow("7 refused, Return shown: no message")
        << 7 << kRefused << listing << true << QStringList{"view.dataError", "title.return"} << true << -1
        << QByteArray();
    QTest::newRow("8 added") << 8 << kDone << listing << false << QStringList{"addFav"} + okTiles(8) << true << -1
                             << QByteArray();
    QTest::newRow("8 added on the wish list")
        << 8 << kDone << int(WishList) << false << QStringList{"view.hideTiles", "addFav"} + okTiles(8) << true << -1
        << QByteArray();
    QTest::newRow("8 refused: no message")
        << 8 << kRefused << listing << false << tilesFail(8) << true << -1 << QByteArray();
    QTest::newRow("9 removed") << 9 << kDone << listing << false << QStringList{"delFav"} + okTiles(9) << true << -1
                               << QByteArray();
    QTest::newRow("9 refused: no message")
        << 9 << kRefused << int(WishList) << false << tilesFail(9) << true << -1 << QByteArray();
    QTest::newRow("10 reviews") << 10 << kComments << listing << false
                                << QStringList{"detail.total(12)", "detail.comments(1)"} << true << -1 << QByteArray();
    // A refusal resets the reviews to zero instead of reporting an error. dispatch() waits for
    // this same "detail.comments(0)" after the detail row's follow-up request.
    QTest::newRow("10 refused empties them")
        << 10 << kRefused << listing << false << QStringList{"detail.total(0)", "detail.comments(0)"} << true << -1
        << QByteArray();
    // The cart holds two lines before the reply and the reply brings two. A result of 2 shows that
    // the new lines replace the old ones; appending would give 4.
    QTest::newRow("14 cart") << 14 << kCart << listing << false << QStringList{"title.updateUI(14)", "view.cart(2)"}
                             << true << 2 << QByteArray();
    // A refusal empties the cart from 2 lines to 0 in both type 14 rows. Only the reaction
    // differs: on the cart page it goes back without a message, elsewhere it reports the error.
    QTest::newRow("14 refused on the cart goes back")
        << 14 << kRefused << int(ShopCar) << true << QStringList{"title.return", "tileA(14,fail)", "tileB(14,fail)"}
        << true << 0 << QByteArray();
    QTest::newRow("14 refused elsewhere reports")
        << 14 << kRefused << listing << false << fail(14) << true << 0 << QByteArray();
    QTest::newRow("15 added: message only")
        << 15 << kCart << listing << false << QStringList{"success:added"} << true << 2 << QByteArray();
    QTest::newRow("15 refused") << 15 << kRefused << listing << false << fail(15) << true << 0 << QByteArray();
    // The tiles hear of the removal before the cart is opened again.
    QTest::newRow("17 removed, cart again")
        << 17 << kDone << int(ShopCar) << true << okTiles(17) + QStringList{"title.cart"} << true << -1 << QByteArray();
    QTest::newRow("17 refused: one message")
        << 17 << kRefused << int(ShopCar) << true << fail(17) << true << -1 << QByteArray();
    QTest::newRow("36 free purchase ends on the cart")
        << 36 << kDone << int(ShopCar) << true
        << QStringList{"view.hideTiles", "success:Your purchase was successful.", "title.cart"} << true << -1
        << QByteArray();
    QTest::newRow("36 refused") << 36 << kRefused << int(ShopCar) << true << fail(36) << true << -1 << QByteArray();
    // First half of paying: the order reply logs nothing and sends the balance request, with the
    // overlay kept up meanwhile. The type 28 row covers the second half, where the balance reply
    // opens the pay mode and hides the overlay.
    QTest::newRow("22 order asks for the balance, overlay stays")
        << 22 << kOrder << int(ShopCar) << true << QStringList() << false << -1 << QByteArray("/balance/index");
    QTest::newRow("22 refused") << 22 << kRefused << int(ShopCar) << true << fail(22) << true << -1 << QByteArray();
    QTest::newRow("27 paid, page reloads") << 27 << kDone << int(ShopCar) << true
                                           << QStringList{"success:done", "view.refresh"} << true << -1 << QByteArray();
    QTest::newRow("27 refused, page reloads too")
        << 27 << kRefused << int(ShopCar) << true << fail(27) + QStringList{"view.refresh"} << true << -1
        << QByteArray();
    QTest::newRow("28 balance") << 28 << kBalance << int(ShopCar) << true << QStringList{"view.payMode"} << true << -1
                                << QByteArray();
    // The body isn't JSON, yet no message appears and the overlay stays. The one effect is the
    // cleared token, which dispatch() checks separately.
    QTest::newRow("23 refused clears only the payment")
        << 23 << QByteArray("nope") << int(ShopCar) << true << QStringList() << false << -1 << QByteArray();
    // For types the store doesn't handle, the untouched cart of 2, the empty log and the visible
    // overlay together show that nothing happened.
    QTest::newRow("2 sign-in reply is not ours")
        << 2 << kDone << listing << false << QStringList() << false << 2 << QByteArray();
    QTest::newRow("13 purchased list is not ours")
        << 13 << kModels << listing << false << QStringList() << false << -1 << QByteArray();
    QTest::newRow("44 unknown to the store")
        << 44 << kRefused << listing << false << QStringList() << false << 2 << QByteArray();
}

void TestNetStoreDispatcher::dispatch()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(int, mode);
    QFETCH(bool, returnVisible);
    QFETCH(QStringList, log);
    QFETCH(bool, overlayHidden);
    QFETCH(int, cartAfter);
    QFETCH(QByteArray, sent);

    m_pages->view->setMode(mode);
    m_pages->view->setFavoriteIds({9});
    // A value that isn't empty, so that the type 23 check can tell a cleared token from one that
    // was never set.
    m_pages->view->setPaypalToken("kept");
    m_pages->title->m_returnVisible = returnVisible;
    fillCart(2);
    if (type == Op::PaymentOrder && !sent.isEmpty())
        m_log.clear();

    Op::getInstance()->NotifyDelegate(Op::OperType(type), reply);

    // Compared straight after the call, before the event loop runs, so answers to follow-up
    // requests can't add entries yet. A failure prints the whole log joined in one line.
    QVERIFY2(m_log == log, qPrintable(m_log.join(" ; ")));
    QCOMPARE(!WaitWidget::getInstance()->isVisible(), overlayHidden);
    if (cartAfter >= 0)
        QCOMPARE(cartLines(), cartAfter);
    if (type == Op::GetPaypalToken)
        QVERIFY(m_pages->view->getPaypalToken().isEmpty());
    if (type == Op::PaymentOrder && !sent.isEmpty())
        QCOMPARE(m_pages->view->getOrderID(), QString("O-7"));
    if (sent.isEmpty()) {
        // A request that should not exist can't be waited for, so the event loop gets 20 ms in
        // which a wrongly sent one could arrive.
        QTest::qWait(20);
        QVERIFY(m_service.requests().isEmpty());
    } else {
        QTRY_VERIFY(!m_service.requests().isEmpty());
        QCOMPARE(m_service.requests().first().path, sent);
        // Its answer (the fake has none) is handled here, not in the next row.
        if (type == Op::ModelDetail)
            QTRY_VERIFY(m_log.contains("detail.comments(0)"));
    }
    // The lists and the detail page trade places only on the replies that open a page.
    const bool detailOpened = log.contains("detail.model(9,fav)");
    QCOMPARE(m_pages->detail->isVisible(), detailOpened);
    QCOMPARE(m_pages->view->isVisible(), !detailOpened);
}

void TestNetStoreDispatcher::wishListBehindTheDetailPageLeavesItInFront()
{
    // Puts the detail page in front by hand. Compared with the type 7 rows, the title bar must now
    // stay as it is, while the grid and the user's favourites still take in the new list.
    m_pages->view->hide();
    m_pages->detail->show();
    Op::getInstance()->NotifyDelegate(Op::FavoriteList, kWishes);
    QCOMPARE(m_log, QStringList{"view.wishes(1)"});
    QVERIFY(m_pages->detail->isVisible());
    QVERIFY(!m_pages->view->isVisible());
    QCOMPARE(TevkStore::User::getInstance().vFavoriteModelList().size(), 1);
}

void TestNetStoreDispatcher::balanceReplyStoresTheBalance()
{
    // Other rows handle the same balance reply, so the value is reset first; otherwise a leftover
    // 12.5 could make this pass.
    TevkStore::User::getInstance().setBalanceNum(0.0);
    Op::getInstance()->NotifyDelegate(Op::Balanceinfo, kBalance);
    QCOMPARE(TevkStore::User::getInstance().balance(), 12.5);
}

void TestNetStoreDispatcher::timeOutTakesTheFailurePath()
{
    TevkFakeHttpService::Answer silent;
    silent.silent = true;
    m_service.setAnswer("POST", "/product/category", silent);
    Op::getInstance()->requireDiffTypeModel(0, 8, 1, -1);
    // The 5000 ms is only the upper limit of the wait, which ends as soon as the message is
    // logged.
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("error:Connection server timed out."), 5000);
    // The extra parentheses are needed because the commas inside the braces would otherwise split
    // the macro's arguments.
    QCOMPARE(m_log, (QStringList{"title.updateUI(20)", "view.dataError", "error:Connection server timed out.",
                                 "tileA(20,fail)", "tileB(20,fail)"}));
    QVERIFY(!WaitWidget::getInstance()->isVisible());
}

void TestNetStoreDispatcher::tileGoneDuringTheWalkIsNotTold()
{
    // The first tile's answer takes the second one away (as a box's event loop can).
    struct Remover : TevkStore::ModelController::ModelControllerDelegate
    {
        // Borrowed, not owned: the fixture deletes the tile in cleanup().
        RecordingTile* other = nullptr;
        void parseDataResult(TevkStore::HttpOper::OperType, bool) override
        {
            Controller::getInstance()->unRegisterDelegate(other);
        }
    } remover;
    // Both tiles are taken out and only tileB is put back, after the remover, so that the remover
    // is called first and tileB would be next in the walk.
    Controller::getInstance()->unRegisterDelegate(m_tileA);
    Controller::getInstance()->unRegisterDelegate(m_tileB);
    remover.other = m_tileB;
    Controller::getInstance()->registerDelegate(&remover);
    Controller::getInstance()->registerDelegate(m_tileB);
    Op::getInstance()->NotifyDelegate(Op::DeleModelFromShopCar, kRefused);
    // The remover is a local object, so it must leave the controller before it goes out of scope.
    // This comes before the comparison because a failed QCOMPARE returns at once.
    Controller::getInstance()->unRegisterDelegate(&remover);
    // Had the walk still reached tileB, "tileB(17,fail)" would follow the message.
    QCOMPARE(m_log, QStringList{"error:refused"});
}

TEVK_TEST_MAIN(TestNetStoreDispatcher)
#include "tst_net_store_dispatcher.moc"
