// The model tile: price text, plain-text names, the picture rules (newest reply wins, addresses
// the cloud client refuses, oversized bodies and pictures), the heart and cart actions and the
// check box of the cart.
#include "ShowModelDetailUI.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkPictureLimits.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreFavoriteModel.h"
#include "TevkStoreImpl.h"
#include "TevkStoreSignInPrompt.h"
#include "TevkStoreTevkModel.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "helper_store.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>

// Lets QVariant carry an Answer, which picture_data() needs for its "answer" column and picture()
// for fetching it back. The macro has to stand at global scope, before the first use of the type
// in a QVariant.
Q_DECLARE_METATYPE(TevkFakeHttpService::Answer)

namespace {
// Both bodies are sent with HTTP status 200, so the tile can tell acceptance from refusal only by
// "code" in the JSON: 1 here, 0 in kRefused.
const QByteArray kAccepted = R"({"code":1,"msg":"done","data":{}})";
const QByteArray kRefused = R"({"code":0,"msg":"not now","data":{}})";

// Encodes a picture of one colour in memory. PNG is lossless, so a test can recognise the picture
// on a label by its centre pixel alone, even after scaling.
QByteArray png(QColor colour, QSize size = QSize(300, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The bitwise CRC-32 that PNG chunks use: start with all ones, feed each byte in at the low end,
// complement at the end. The text "123456789" gives 0xCBF43926, a quick check after changing the
// loop.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        // char may be signed. Without the cast the PNG signature's first byte, 0x89, would widen
        // to 0xFFFFFF89 and spoil the upper 24 bits.
        crc ^= quint8(c);
        // One step per bit: 0 - (crc & 1) is all ones when the low bit is set and zero otherwise,
        // so the polynomial is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small real PNG whose header claims width x height: a decoder that trusts it would allocate
// width * height * 4 bytes.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = png(Qt::green, QSize(4, 4));
    // PNG numbers are big-endian, so the highest byte goes first whatever the host's byte order:
    // 20000 is 0x4E20 and is stored as 00 00 4E 20.
    auto put = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    // Signature (8), length (4), "IHDR" (4), then width and height; the chunk's CRC follows its
    // 13 bytes of data.
    put(16, width);
    put(20, height);
    // The checksum covers the chunk type and its data, 4 + 13 = 17 bytes from offset 12, and so
    // sits at 29. It must be computed after both sizes are written; a stale one could get the
    // picture rejected as damaged before its size matters.
    put(29, crc32(bytes.mid(12, 4 + 13)));
    return bytes;
}

} // namespace

// Drives real tiles against a fake HTTP service on this machine, with a sign-in prompt and a
// message box hook that answer in place of a person. Each test gets a fresh grid from init() and
// fills a tile through displayModel(). It then clicks or waits, and compares the controls with the
// requests the service recorded. Replies come through the event loop, so the tests poll counts of
// pending or live replies before judging an outcome. The user and the page controller are shared
// by the whole process, so cleanup() resets them between tests.
class TestNetStoreTile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void price_data();
    void price();
    void nameIsPlainText();
    void picture_data();
    void picture();
    void newestFillWins_data();
    void newestFillWins();
    void tileGoingAwayEndsItsTransfer();
    void modesShowTheirControls();
    void heartSignedOutAndDeclinedRestoresIt();
    void heartOffInTheWishListHidesTheTile();
    void heartFollowsTheAnswer_data();
    void heartFollowsTheAnswer();
    void heartAnswerReachesOnlyItsTile();
    void addToCartPostsTheCartLine();
    void checkingMarksOnlyItsCartLine();
    void cartRemovalResult();

private:
    QLabel* picture(ShowModelDetailUI& tile) { return tile.findChild<QLabel*>("m_pLabelShowImg"); }
    // Hands the page objects to the reply dispatcher, once the grid's own first request is over,
    // so that the hearts' replies reach the tiles.
    void dispatchReplies();
    // The heart tests poll this down to zero before they read the outcome, so that they judge the
    // state after the answer and not the one set at the click.
    static int pendingReplies() { return TevkStore::HttpOper::getInstance()->impl()->pendingCount(); }
    // Replies not yet deleted, the tiles' picture replies among them: those belong to the
    // manager all tiles share, not to a tile.
    static int liveReplies() { return QCoreApplication::instance()->findChildren<QNetworkReply*>().size(); }
    // Id and SKU are fixed at 7 and "SKU-7", so the favourite checks can ask for id 7. A null img
    // gives a tile without a picture address.
    TevkStore::TevkModel model(const QString& img, const QString& name = "lamp", float price = 1.0f)
    {
        return TevkStore::TevkModel(7, name, "SKU-7", img, price);
    }

    TevkFakeHttpService m_service;
    // Installed by pointer for the whole run. init() sets it back to declining; a test that wants
    // a sign-in sets accept itself.
    AnsweringSignIn m_prompt;
    ModelView* m_view = nullptr;
    // Parent of what a test shows around its tile. Deleting it in cleanup() also ends the view and
    // the pages that dispatchReplies() puts into it.
    QWidget* m_container = nullptr;
    QStringList m_pageLog;
    // Message boxes raised since init(), counted by the answer hook.
    int m_boxes = 0;
};

void TestNetStoreTile::initTestCase()
{
    // The service has to run before its base address is read and handed to the cloud address on
    // the next line.
    QVERIFY(m_service.start());
    TevkCloudAddress::setBase(m_service.baseAddress());
    m_service.setAnswer("GET", "/red.png", {200, png(Qt::red), "image/png"});
    m_service.setAnswer("GET", "/blue.png", {200, png(Qt::blue), "image/png"});
    TevkStore::SignInPrompt::install(&m_prompt);
    // The hook returns 1 for every box in place of a user's choice, so no test waits for a click,
    // and the count lets a test demand that no box came up.
    TevkMessageBox::setAnswerHook([this](TevkMessageBox&) {
        ++m_boxes;
        return 1;
    });
    const QImage placeholder(":/img/image/logo_old.png");
    // If the resource were missing, a "placeholder kept" check could end up comparing two null
    // images, which are equal, and would pass without proving anything.
    QVERIFY(!placeholder.isNull());
}

// The prompt is a member and the hook captures this, so both must be unhooked before the test
// object goes away.
void TestNetStoreTile::cleanupTestCase()
{
    TevkStore::SignInPrompt::install(nullptr);
    TevkMessageBox::setAnswerHook({});
}

// Starts every test signed out, with a declining prompt and a visible grid. The request log is
// cleared a second time only once the grid's own request has arrived; otherwise that request would
// spoil tests that expect exactly one request, or none.
void TestNetStoreTile::init()
{
    m_service.clearRequests();
    m_boxes = 0;
    m_prompt.accept = false;
    m_prompt.asked = 0;
    TevkStore::User::getInstance().clear();
    m_container = new QWidget;
    m_view = new ModelView(m_container);
    m_container->resize(800, 600);
    m_container->show();
    // The grid asks for its first page when it is shown; the tiles' own requests come after.
    QTRY_VERIFY(!m_service.requests().isEmpty());
    m_service.clearRequests();
}

// The controller outlives the test, so its page pointers are set to null before the container
// deletes the objects they point to. In the other order it would briefly hold dangling pointers.
void TestNetStoreTile::cleanup()
{
    TevkStore::ModelController* controller = TevkStore::ModelController::getInstance();
    controller->setPModelView(nullptr);
    controller->setPModelDetail(nullptr);
    controller->setPTitleUI(nullptr);
    delete m_container;
    TevkStore::User::getInstance().clear();
}

// The expected texts follow a format with six significant digits and no trailing zeros, after a
// "$"; zero becomes a word instead of "$0".
void TestNetStoreTile::price_data()
{
    QTest::addColumn<float>("price");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0f << "Free";
    QTest::newRow("half") << 0.5f << "$0.5";
    // 19.99f is really about 19.9899998; rounding to six digits hides the float error.
    QTest::newRow("float cents") << 19.99f << "$19.99";
    QTest::newRow("whole") << 20.0f << "$20";
    // 1000000 has seven digits before the point, one more than the six kept, so the text switches
    // to exponent form.
    QTest::newRow("a million") << 1000000.0f << "$1e+06";
    QTest::newRow("six digits kept") << 1234567.0f << "$1.23457e+06";
}

void TestNetStoreTile::price()
{
    QFETCH(float, price);
    ShowModelDetailUI tile(m_view);
    TevkStore::TevkModel m = model(QString(), "lamp", price);
    tile.displayModel(&m);
    // QTEST compares with the "text" column of the current row, so the expected value needs no
    // QFETCH.
    QTEST(tile.findChild<QLabel*>("m_pLabelPrice")->text(), "text");
}

// The name holds markup and an image link. QLabel's default format guesses from the text and would
// render this as rich text. text() returns the raw string in either case, so the format check is
// the one that proves the markup stays inert.
void TestNetStoreTile::nameIsPlainText()
{
    ShowModelDetailUI tile(m_view);
    TevkStore::TevkModel m = model(QString(), "<b>x</b><img src=\"http://store.invalid/p.png\">");
    tile.displayModel(&m);
    auto* name = tile.findChild<QLabel*>("m_pLabelModelName");
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(name->text(), m.name());
}

// "shown" says whether the picture replaces the placeholder, "sent" whether the fake service
// receives a request. The refused addresses expect false for both, while oversized or broken
// answers are requested and then dropped.
void TestNetStoreTile::picture_data()
{
    QTest::addColumn<QString>("path"); // served by the fake, or a whole address when it has "://"
    QTest::addColumn<TevkFakeHttpService::Answer>("answer");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("sent");

    // A good picture with 9 MiB behind it: a decoder would show it, the limit must not.
    const TevkFakeHttpService::Answer huge{200, png(Qt::red) + QByteArray(9 * 1024 * 1024, '\0'), "image/png"};
    QTest::newRow("a thumbnail") << "/red.png" << TevkFakeHttpService::Answer{200, png(Qt::red), "image/png"} << true
                                 << true;
    QTest::newRow("9 MiB body") << "/huge.png" << huge << false << true;
    // Decoded at 4 bytes a pixel this would take 20000 * 20000 * 4 = 1.6 billion bytes, though the
    // body is a tiny file. The limit has to act on the header, before any pixels are allocated.
    QTest::newRow("header of 20000 x 20000")
        << "/bomb.png" << TevkFakeHttpService::Answer{200, pngClaiming(20000, 20000), "image/png"} << false << true;
    // Taken from the limits themselves, so the edge rows below stay exactly at and one past the
    // limit when it changes.
    const int side = TevkPictureLimits::maxSide();
    QTest::newRow("one row too many") << "/tall.png"
                                      << TevkFakeHttpService::Answer{200, pngClaiming(side, side + 1), "image/png"}
                                      << false << true;
    // Fully encoded at this width and not merely claimed, because this row has to decode and be
    // shown.
    QTest::newRow("widest allowed") << "/wide.png"
                                    << TevkFakeHttpService::Answer{200, png(Qt::red, QSize(side, 300)), "image/png"}
                                    << true << true;
    // Also a complete, valid picture, so that only its width can be the reason for refusing it.
    QTest::newRow("one column too many") << "/wider.png"
                                         << TevkFakeHttpService::Answer{200, png(Qt::red, QSize(side + 1, 300)),
                                                                        "image/png"}
                                         << false << true;
    // The content type claims a picture but the bytes are text: the label must go by what decodes,
    // not by the header.
    QTest::newRow("not a picture") << "/text.png" << TevkFakeHttpService::Answer{200, "hello", "image/png"} << false
                                   << true;
    QTest::newRow("server error") << "/gone.png" << TevkFakeHttpService::Answer{404, "", "text/plain"} << false << true;
    QTest::newRow("http off this machine")
        << "http://store.invalid/p.png" << TevkFakeHttpService::Answer{} << false << false;
    QTest::newRow("another scheme") << "ftp://127.0.0.1/p.png" << TevkFakeHttpService::Answer{} << false << false;
    QTest::newRow("no address") << "" << TevkFakeHttpService::Answer{} << false << false;
}

void TestNetStoreTile::picture()
{
    QFETCH(QString, path);
    QFETCH(TevkFakeHttpService::Answer, answer);
    QFETCH(bool, shown);
    QFETCH(bool, sent);
    QString address = path;
    // Only a path on the fake service gets an answer and the base address in front. Whole
    // addresses and the empty one go to the tile unchanged.
    if (path.startsWith('/')) {
        m_service.setAnswer("GET", path.toUtf8(), answer);
        address = m_service.baseAddress() + path;
    }
    ShowModelDetailUI tile(m_view);
    // Attached before the fill, since an address refused without a request may settle at once,
    // inside displayModel().
    QSignalSpy settled(&tile, &ShowModelDetailUI::pictureSettled);
    // Taken before the fill, as the reference for the rows where nothing may change.
    const QImage placeholder = picture(tile)->pixmap(Qt::ReturnByValue).toImage();
    TevkStore::TevkModel m = model(address);
    tile.displayModel(&m);
    // Every outcome, refusals included, must report exactly once. The long timeout leaves room for
    // the 9 MiB body.
    QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 10000);
    QCOMPARE(settled.first().first().toBool(), shown);
    QCOMPARE(!m_service.requests().isEmpty(), sent);
    const QImage now = picture(tile)->pixmap(Qt::ReturnByValue).toImage();
    if (shown) {
        QCOMPARE(centre(picture(tile)), QColor(Qt::red));
        QCOMPARE(now.width(), 300); // scaled into the label, aspect kept
    } else {
        QCOMPARE(now, placeholder);
    }
    // Every reply is released once handled.
    QTRY_COMPARE(liveReplies(), 0);
}

// Covers both orders of arrival. With 300 and 0 the old picture comes in after the new one and
// must not paint over it; with 0 and 300 it comes in while the new one is still awaited and must
// not be shown or reported.
void TestNetStoreTile::newestFillWins_data()
{
    QTest::addColumn<int>("firstDelayMs");
    QTest::addColumn<int>("secondDelayMs");
    QTest::newRow("first answers last") << 300 << 0;
    QTest::newRow("first answers first") << 0 << 300;
}

void TestNetStoreTile::newestFillWins()
{
    QFETCH(int, firstDelayMs);
    QFETCH(int, secondDelayMs);
    TevkFakeHttpService::Answer first{200, png(Qt::red), "image/png"};
    first.delayMs = firstDelayMs;
    TevkFakeHttpService::Answer second{200, png(Qt::blue), "image/png"};
    second.delayMs = secondDelayMs;
    m_service.setAnswer("GET", "/first.png", first);
    m_service.setAnswer("GET", "/second.png", second);
    ShowModelDetailUI tile(m_view);
    QSignalSpy settled(&tile, &ShowModelDetailUI::pictureSettled);
    TevkStore::TevkModel a = model(m_service.baseAddress() + "/first.png");
    TevkStore::TevkModel b = model(m_service.baseAddress() + "/second.png");
    // The two fills follow each other with no event loop in between, so the first is already
    // outdated when its answer arrives.
    tile.displayModel(&a);
    tile.displayModel(&b);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.requests().size(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!settled.isEmpty(), 5000);
    // Both replies handled and released, and any decoding they started over and delivered.
    QTRY_COMPARE_WITH_TIMEOUT(liveReplies(), 0, 5000);
    // Decoding may run on the global pool and hand its result back as a queued event. Waiting for
    // the pool and then processing events lets a late result show up before the count is checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // One signal for two fills: the replaced one ends silently.
    QCOMPARE(settled.count(), 1);
    QCOMPARE(centre(picture(tile)), QColor(Qt::blue));
}

// The tile is on the heap so that it can be deleted while its picture is under way. The service
// would answer after 20 s and the last check waits 5 s, so a transfer left to run its course would
// fail the test.
void TestNetStoreTile::tileGoingAwayEndsItsTransfer()
{
    // Far longer than the wait below: only an aborted transfer is gone in time.
    TevkFakeHttpService::Answer slow{200, png(Qt::red), "image/png"};
    slow.delayMs = 20000;
    m_service.setAnswer("GET", "/slow.png", slow);
    auto* tile = new ShowModelDetailUI(m_view);
    TevkStore::TevkModel m = model(m_service.baseAddress() + "/slow.png");
    tile->displayModel(&m);
    QTRY_COMPARE(m_service.requests().size(), 1);
    // Proves that the running transfer is counted at all; without this the zero at the end would
    // mean nothing.
    QCOMPARE(liveReplies(), 1);
    delete tile;
    QTRY_COMPARE_WITH_TIMEOUT(liveReplies(), 0, 5000);
}

// Switches one tile from cart to wish list, so controls hidden by the first mode must come back in
// the second. The mode is set before each displayModel() call.
void TestNetStoreTile::modesShowTheirControls()
{
    ShowModelDetailUI tile(m_view);
    tile.show();
    // isVisibleTo() asks whether the control would show if the tile did, so the result doesn't
    // depend on the window's state on screen.
    auto visible = [&tile](const char* name) { return tile.findChild<QWidget*>(name)->isVisibleTo(&tile); };
    tile.SetshowModelType(ShopCar);
    TevkStore::CarModel line(7, "lamp", "SKU-7", "", 1.0f, 70, 7, 1, false);
    tile.displayModel(&line);
    QVERIFY(!visible("m_pBtnFavorite") && !visible("m_pBtnAddCar"));
    QVERIFY(visible("m_pCheckBoxIsbuy") && visible("m_pWidgetDeleteFromCar") && visible("m_pBtnDeleteFromShopingcart"));
    tile.SetshowModelType(WishList);
    TevkStore::FavoriteModel wish(7, "lamp", "SKU-7", "", 1.0f);
    tile.displayModel(&wish);
    QVERIFY(visible("m_pBtnFavorite") && visible("m_pBtnAddCar"));
    QVERIFY(!visible("m_pCheckBoxIsbuy") && !visible("m_pBtnDeleteFromShopingcart"));
    // Nothing here marked the tile as a favourite: filling it in wish-list mode is enough to check
    // the heart.
    QVERIFY(tile.findChild<QPushButton*>("m_pBtnFavorite")->isChecked());
}

// The click itself checks the heart, so after the declined prompt the tile has to take that back
// and leave the view's favourites untouched.
void TestNetStoreTile::heartSignedOutAndDeclinedRestoresIt()
{
    ShowModelDetailUI tile(m_view);
    tile.SetshowModelType(StoreModel);
    TevkStore::TevkModel m = model(QString());
    tile.displayModel(&m);
    tile.show();
    auto* heart = tile.findChild<QPushButton*>("m_pBtnFavorite");
    QTest::mouseClick(heart, Qt::LeftButton);
    QCOMPARE(m_prompt.asked, 1);
    QVERIFY(!heart->isChecked());
    QVERIFY(m_view->favoriteIds().isEmpty());
    // Runs the event loop for a moment, so that a request posted by mistake would reach the
    // service before the log is checked for being empty.
    QTest::qWait(50);
    QVERIFY(m_service.requests().isEmpty());
}

void TestNetStoreTile::heartOffInTheWishListHidesTheTile()
{
    // A customer id counts as signed in, so the click goes straight to the request without a
    // prompt.
    TevkStore::User::getInstance().setCustomer_id(42);
    m_service.setAnswer("POST", "/wishlist/delete", {200, R"({"code":0,"msg":"refused","data":{}})"});
    ShowModelDetailUI tile(m_view);
    tile.SetshowModelType(WishList);
    TevkStore::FavoriteModel wish(7, "lamp", "SKU-7", "", 1.0f);
    tile.displayModel(&wish);
    m_view->setFavoriteIds({7});
    tile.show();
    QTest::mouseClick(tile.findChild<QPushButton*>("m_pBtnFavorite"), Qt::LeftButton);
    // Hiding doesn't wait for the service. dispatchReplies() isn't called in this test, so the
    // refusal set above plays no part in what is checked; heartFollowsTheAnswer() covers how a
    // refusal brings the tile back.
    QVERIFY(tile.isHidden()); // before any answer
    QVERIFY(!m_view->isFavorite(7));
    QTRY_VERIFY(!m_service.requests().isEmpty());
    QCOMPARE(m_service.requests().last().path, QByteArray("/wishlist/delete"));
    QCOMPARE(TevkFakeHttpService::formMap(m_service.requests().last().body).value("entity_id"), QString("7"));
}

void TestNetStoreTile::dispatchReplies()
{
    // Registering the view earlier would let the reply to the grid's first request act on it in
    // the middle of a test.
    QTRY_COMPARE(pendingReplies(), 0);
    auto* title = new RecordingTitle(&m_pageLog);
    auto* detail = new RecordingDetail(&m_pageLog);
    // The container owns both recorders, so cleanup() frees them with it, after it has cleared the
    // controller's pointers.
    title->setParent(m_container);
    detail->setParent(m_container);
    detail->hide();
    TevkStore::ModelController* controller = TevkStore::ModelController::getInstance();
    controller->setPModelView(m_view);
    controller->setPModelDetail(detail);
    controller->setPTitleUI(title);
}

// An accepted click leaves the opposite of "favoriteBefore", a refused one restores it.
// "shownAfter" is true throughout; it matters most in the wish-list row, where the tile hides at
// the click and has to reappear.
void TestNetStoreTile::heartFollowsTheAnswer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("favoriteBefore");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("favoriteAfter");
    QTest::addColumn<bool>("shownAfter");
    QTest::newRow("add accepted") << int(StoreModel) << false << true << true << true;
    QTest::newRow("add refused") << int(StoreModel) << false << false << false << true;
    QTest::newRow("removal refused") << int(StoreModel) << true << false << true << true;
    QTest::newRow("removal accepted") << int(StoreModel) << true << true << false << true;
    QTest::newRow("wish-list removal refused brings it back") << int(WishList) << true << false << true << true;
}

void TestNetStoreTile::heartFollowsTheAnswer()
{
    QFETCH(int, mode);
    QFETCH(bool, favoriteBefore);
    QFETCH(bool, accepted);
    // The starting state decides the address: clicking a checked heart removes the favourite,
    // clicking an unchecked one adds it.
    m_service.setAnswer("POST", favoriteBefore ? "/wishlist/delete" : "/wishlist/add",
                        {200, accepted ? kAccepted : kRefused});
    dispatchReplies();
    TevkStore::User::getInstance().setCustomer_id(42);
    ShowModelDetailUI tile(m_view);
    tile.SetshowModelType(mode);
    TevkStore::FavoriteModel wish(7, "lamp", "SKU-7", "", 1.0f);
    TevkStore::TevkModel plain = model(QString());
    if (mode == WishList)
        tile.displayModel(&wish);
    else
        tile.displayModel(&plain);
    // The state is kept in two places, the tile's heart and the view's id list, and both must
    // agree before the click. This comes after displayModel(), which sets the heart itself in
    // wish-list mode.
    tile.setModleIsFavorite(favoriteBefore);
    m_view->setFavoriteIds(favoriteBefore ? QList<int>{7} : QList<int>());
    tile.show();
    auto* heart = tile.findChild<QPushButton*>("m_pBtnFavorite");
    QTest::mouseClick(heart, Qt::LeftButton);
    QCOMPARE(heart->isChecked(), !favoriteBefore); // at the click, before any answer
    // Seeing the request first proves that the click sent something; a pending count of zero alone
    // would also fit a click that did nothing.
    QTRY_VERIFY(!m_service.requests().isEmpty());
    QTRY_COMPARE(pendingReplies(), 0);
    QTEST(heart->isChecked(), "favoriteAfter");
    QTEST(m_view->isFavorite(7), "favoriteAfter");
    QTEST(tile.isVisible(), "shownAfter");
}

void TestNetStoreTile::heartAnswerReachesOnlyItsTile()
{
    // Two hearts wait at once; their replies have the same type, and a refusal of one must not
    // undo the other (whichever reply comes first).
    TevkStore::User::getInstance().setCustomer_id(42);
    dispatchReplies();
    ShowModelDetailUI first(m_view);
    ShowModelDetailUI second(m_view);
    TevkStore::TevkModel lamp(7, "lamp", "SKU-7", QString(), 1.0f);
    TevkStore::TevkModel vase(8, "vase", "SKU-8", QString(), 1.0f);
    first.displayModel(&lamp);
    second.displayModel(&vase);
    first.show();
    second.show();
    auto* firstHeart = first.findChild<QPushButton*>("m_pBtnFavorite");
    auto* secondHeart = second.findChild<QPushButton*>("m_pBtnFavorite");

    // The first heart's acceptance is held back, so the second's refusal comes while both wait.
    TevkFakeHttpService::Answer slowAccept{200, kAccepted};
    slowAccept.delayMs = 1000;
    m_service.setAnswer("POST", "/wishlist/add", slowAccept);
    QTest::mouseClick(firstHeart, Qt::LeftButton);
    // The first request must have arrived before the answer for this address is replaced, or it
    // could be given the refusal meant for the second heart.
    QTRY_COMPARE(m_service.requests().size(), 1);
    m_service.setAnswer("POST", "/wishlist/add", {200, kRefused});
    QTest::mouseClick(secondHeart, Qt::LeftButton);
    QTRY_COMPARE(m_service.requests().size(), 2);
    // Confirms that the request now being refused is the one for id 8, so the checks below look at
    // the right tile.
    QCOMPARE(TevkFakeHttpService::formMap(m_service.requests().at(1).body).value("entity_id"), QStringLiteral("8"));
    // Returns only after the held-back acceptance too, about a second after the first click.
    QTRY_COMPARE(pendingReplies(), 0);

    QVERIFY(firstHeart->isChecked());
    QVERIFY(m_view->isFavorite(7));
    QVERIFY(!secondHeart->isChecked());
    QVERIFY(!m_view->isFavorite(8));
}

// Follows the click through sign-in to the posted form. The token and the cart are set beforehand,
// yet the prompt is still asked once, because without a customer id the user counts as signed out.
void TestNetStoreTile::addToCartPostsTheCartLine()
{
    TevkStore::User& user = TevkStore::User::getInstance();
    m_prompt.accept = true; // signed out: the prompt signs in
    user.setToken("tok-1");
    user.setPUserCar(new TevkStore::BuyCar(555));
    ShowModelDetailUI tile(m_view);
    // The space and the "&" test the form encoding: sent raw, "a b&c" would split at the "&" and
    // the service would read the sku as "a b".
    TevkStore::TevkModel m(7, "lamp", "a b&c", QString(), 2.0f);
    tile.displayModel(&m);
    tile.show();
    QTest::mouseClick(tile.findChild<QPushButton*>("m_pBtnAddCar"), Qt::LeftButton);
    QCOMPARE(m_prompt.asked, 1);
    QTRY_VERIFY(!m_service.requests().isEmpty());
    const auto& request = m_service.requests().last();
    QCOMPARE(request.path, QByteArray("/cart/add"));
    const QMap<QString, QString> fields = TevkFakeHttpService::formMap(request.body);
    QCOMPARE(fields.value("token"), QString("tok-1"));
    QCOMPARE(fields.value("quote_id"), QString("555"));
    QCOMPARE(fields.value("qty"), QString("1"));
    QCOMPARE(fields.value("sku"), QString("a b&c"));
}

void TestNetStoreTile::checkingMarksOnlyItsCartLine()
{
    TevkStore::User& user = TevkStore::User::getInstance();
    user.setCustomer_id(42);
    user.setPUserCar(new TevkStore::BuyCar(1));
    user.addModelToCar(new TevkStore::CarModel(7, "lamp", "SKU-7", "", 1.0f, 70, 7, 1, false));
    user.addModelToCar(new TevkStore::CarModel(8, "cup", "SKU-8", "", 1.0f, 80, 8, 1, false));
    user.addModelToCar(new TevkStore::CarModel(7, "lamp", "SKU-7", "", 1.0f, 71, 7, 1, false));
    const QList<TevkStore::CarModel*> lines = user.pUserCar()->getV_CarModelList();
    ShowModelDetailUI tile(m_view);
    tile.SetshowModelType(ShopCar);
    tile.displayModel(lines.at(2));
    // The spy stores signal arguments as QVariants and can keep this pointer type only once it is
    // registered.
    qRegisterMetaType<TevkStore::CarModel*>();
    QSignalSpy spy(&tile, &ShowModelDetailUI::sig_appendBuyItem);
    tile.setSelected(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toBool(), true);
    QCOMPARE(spy.first().at(1).value<TevkStore::CarModel*>(), lines.at(2));
    QVERIFY(!lines.at(0)->getB_isBuy()); // same design, another line: not ticked, not paid for
    QVERIFY(!lines.at(1)->getB_isBuy());
    QVERIFY(lines.at(2)->getB_isBuy());
    // Unticking also emits the signal, with the same line, so a listener can take the item off
    // again.
    tile.setSelected(false);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(1).value<TevkStore::CarModel*>(), lines.at(2));
    QVERIFY(!lines.at(2)->getB_isBuy());
}

// Calls the result handler directly, without any request. A failed removal and a successful add
// must both leave the tile visible; the successful removal comes last because it hides the tile
// for good.
void TestNetStoreTile::cartRemovalResult()
{
    ShowModelDetailUI tile(m_view);
    tile.show();
    tile.parseDataResult(TevkStore::HttpOper::DeleModelFromShopCar, false);
    QVERIFY(tile.isVisible());
    QCOMPARE(m_boxes, 0); // the dispatcher reports it, once
    tile.parseDataResult(TevkStore::HttpOper::AddModelToShopCar, true);
    QVERIFY(tile.isVisible());
    tile.parseDataResult(TevkStore::HttpOper::DeleModelFromShopCar, true);
    QVERIFY(tile.isHidden());
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output is included here, at the
// end, where the full class definition is known.
TEVK_TEST_MAIN(TestNetStoreTile)
#include "tst_net_store_tile.moc"
