// The model grid: its shape from the main window, the requests of each mode and page, the cart's
// pages, the will-buy list and the favourites fetched after a sign-in.
#include "ModelView.h"
#include "PageWidget.h"
#include "ShowModelDetailUI.h"
#include "StoreWindowHost.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreFavoriteModel.h"
#include "TevkStoreImpl.h"
#include "TevkStoreTevkModel.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "TevkUtils.h"
#include "TitleUI.h"
#include "WaitWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QLabel>
#include <QNetworkReply>
#include <QThreadPool>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Drives a real ModelView against a fake HTTP service in the same process, and checks the requests
// it sends, the tiles it fills and the paging state it keeps. FixedHost plays the main window: a
// test sets its size before the grid is shown, and the grid takes its shape from that. init()
// builds a fresh page and grid for each test, and settle() waits for the first listing request and
// forgets it, so later checks see what the test itself caused. Listings reach the grid by direct
// calls to its display methods, with totalModel() set beforehand.
class FixedHost : public StoreWindowHost
{
public:
    // Written by tests before the grid is built or shown. Changing it later has no effect by
    // itself, because no delegate is ever registered or told; a resize is played by calling
    // sizeChanged() on the grid.
    QSize size{1200, 830};
    QSize mainWindowSize() const override { return size; }
    QWidget* mainWindow() const override { return nullptr; }
    void registerSizeDelegate(SizeDelegate*) override {}
    void unRegisterSizeDelegate(SizeDelegate*) override {}
};

using Fields = QMap<QString, QString>;

// Makes a plain picture of 300 x 300, the size the tests take as proof that a tile shows a
// downloaded picture. One flat colour lets a single pixel tell which answer the picture came from.
QByteArray jpeg(const QColor& colour)
{
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Returns a null image, of size 0 x 0, when the label has no pixmap, so callers can compare sizes
// without first asking whether a picture is there.
QImage shownPicture(ShowModelDetailUI* tile)
{
    return tile->findChild<QLabel*>("m_pLabelShowImg")->pixmap(Qt::ReturnByValue).toImage();
}

// How many of the grid's first tiles show the blue picture, whole.
int blueTiles(ModelView* view, int first)
{
    int count = 0;
    // The index is turned into row and column for a grid four tiles wide: i = 6 gives row 1,
    // column 2. Callers must have a page of 2 x 4 on screen.
    for (int i = 0; i < first; ++i) {
        const QImage picture = shownPicture(view->tileAt(i / 4, i % 4));
        const QColor centre = picture.pixelColor(150, 150);
        // JPEG is lossy, so the colour is tested against limits and not for equality. A red
        // picture from the slow answer fails both limits, and a tile without a picture fails the
        // size.
        count += picture.size() == QSize(300, 300) && centre.blue() > 200 && centre.red() < 60 ? 1 : 0;
    }
    return count;
}

// The picture replies to path not yet deleted (they belong to the manager the tiles share).
int liveReplies(const QString& path)
{
    int count = 0;
    // The search goes through the whole object tree below the application, which finds the replies
    // without access to the manager. A finished reply still counts until it is deleted, so zero
    // means ended and cleaned up.
    for (QNetworkReply* reply : QCoreApplication::instance()->findChildren<QNetworkReply*>())
        count += reply->url().path() == path ? 1 : 0;
    return count;
}
} // namespace

class TestNetStoreGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstShowAsksForTheFirstPage();
    void shape_data();
    void shape();
    void sameShapeResizeKeepsThePage();
    void hiddenGridIgnoresResizes();
    void hiddenGridMakesItsTilesAhead();
    void paging_data();
    void paging();
    void shortListingFillsTheFirstTiles();
    void emptyListingDisablesNext();
    void cartPagesAndTheWillBuyList();
    void willBuyListCountsEachEntryOnce();
    void signInFetchesTheFavourites();
    void listAndCartPagesShowTheirPictures();
    void pageTurnedWhileTilesLoad();
    void listedAgainInPlace_data();
    void listedAgainInPlace();

private:
    // The form fields of the last request to path, waiting for it.
    Fields lastRequest(const QByteArray& path);
    // Forgets the requests once the one that an action sent to path has arrived.
    void settle(const QByteArray& path = "/product/category");
    // The start indexes of the listing requests so far; waits until one for `start` is among them.
    // Requests travel on several connections, so an earlier one may still arrive after a later.
    QList<int> listingStartsUntil(int start);

    // Shared by all tests of the class. Answers set by one test stay in place for the next ones;
    // only the request log is cleared in init().
    TevkFakeHttpService m_service;
    FixedHost m_host;
    QWidget* m_page = nullptr;
    // A child of m_page, so deleting the page deletes the grid. A test that replaces the page has
    // to replace this pointer as well.
    ModelView* m_view = nullptr;
};

void TestNetStoreGrid::initTestCase()
{
    QVERIFY(m_service.start());
    // Has to follow start(), since the base address with the port to use comes from the running
    // service.
    TevkCloudAddress::setBase(m_service.baseAddress());
    TevkStore::Impl::setGuardScaleForTests(0.1);
    StoreWindowHost::install(&m_host);
    // Set once on the shared HttpOper, for all tests. firstShowAsksForTheFirstPage compares the
    // complete form, so another category, sort or price range here would change what it has to
    // expect.
    TevkStore::HttpOper::getInstance()->setSortBy(QString(), "Newest", 0, 0);
}

void TestNetStoreGrid::cleanupTestCase()
{
    StoreWindowHost::install(nullptr);
}

void TestNetStoreGrid::init()
{
    m_service.clearRequests();
    m_host.size = QSize(1200, 830);
    // The list is static and outlives each grid. willBuyListCountsEachEntryOnce leaves a pointer
    // to one of its local entries in it, which must not be met by the next test.
    ModelView::v_willBuyModel.clear();
    m_page = new QWidget;
    m_page->resize(1200, 830);
    m_view = new ModelView(m_page);
}

void TestNetStoreGrid::cleanup()
{
    delete m_page;
    TevkStore::User::getInstance().clear();
}

// Looks from the newest request back, so with several to the same path the latest to arrive wins.
// It polls every 10 ms for up to 5 seconds, and qWait runs the event loop so that requests can
// come in meanwhile. An empty result means that none arrived in time.
Fields TestNetStoreGrid::lastRequest(const QByteArray& path)
{
    for (int waited = 0; waited < 5000; waited += 10) {
        for (int i = m_service.requests().size() - 1; i >= 0; --i) {
            if (m_service.requests().at(i).path == path)
                return TevkFakeHttpService::formMap(m_service.requests().at(i).body);
        }
        QTest::qWait(10);
    }
    return {};
}

// Collects the start values afresh on each poll, in order of arrival, and returns as soon as the
// wanted one is there. The result can hold other values too, so callers look for their value with
// contains() and do not compare the whole list.
QList<int> TestNetStoreGrid::listingStartsUntil(int start)
{
    QList<int> starts;
    // What it returns tells whether it waited in vain: the caller checks the list.
    (void)QTest::qWaitFor(
        [&] {
            starts.clear();
            for (const auto& request : m_service.requests())
                if (request.path == "/product/category")
                    starts << TevkFakeHttpService::formMap(request.body).value("start").toInt();
            return starts.contains(start);
        },
        5000);
    return starts;
}

void TestNetStoreGrid::settle(const QByteArray& path)
{
    // A failed QVERIFY returns from this helper only: the requests are then kept and the test is
    // marked as failed, but the caller runs on.
    QVERIFY(!lastRequest(path).isEmpty());
    m_service.clearRequests();
}

void TestNetStoreGrid::firstShowAsksForTheFirstPage()
{
    QCOMPARE(m_service.requests().size(), 0); // nothing before it is shown
    m_page->show();
    const Fields fields = lastRequest("/product/category");
    // The whole map is compared, so a field added to or dropped from the request fails here as
    // well as a changed value. The 8 asked for is the page size of the 2 x 4 grid.
    QCOMPARE(fields, (Fields{{"start", "0"},
                             {"num", "8"},
                             {"category_id", ""},
                             {"model_name", ""},
                             {"condition", ""},
                             {"begin", "0"},
                             {"end", "0"},
                             {"printer_type", "1"}}));
    QCOMPARE(m_view->rows(), 2);
    QCOMPARE(m_view->columns(), 4);
}

// The expected shapes agree with one tile per 340 pixels each way, rounded to the nearest with a
// half going down. 850 / 340 is exactly 2.5 and gives 2 rows, while 851 gives 3; likewise 170
// gives none and 171 gives one. Across, 1200 / 340 is 3.53 and gives 4 columns, and 3840 / 340 is
// 11.29 and gives 11.
void TestNetStoreGrid::shape_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("least window") << QSize(1200, 830) << 2 << 4 << 8;
    // With no row there are no tiles, yet the page size stays at 1: it is what the request sends
    // as num and what page numbers are multiplied by, so it must not become 0.
    QTest::newRow("170 high: no row") << QSize(1200, 170) << 0 << 4 << 1;
    QTest::newRow("171 high: one row") << QSize(1200, 171) << 1 << 4 << 4;
    QTest::newRow("850 rounds down") << QSize(1200, 850) << 2 << 4 << 8;
    QTest::newRow("851 rounds up") << QSize(1200, 851) << 3 << 4 << 12;
    QTest::newRow("4K") << QSize(3840, 2160) << 6 << 11 << 66;
}

void TestNetStoreGrid::shape()
{
    QFETCH(QSize, window);
    m_page->show();
    settle();
    m_view->sizeChanged(window);
    QTEST(m_view->rows(), "rows");
    QTEST(m_view->columns(), "columns");
    QTEST(m_view->pageSize(), "pageSize");
    // Counts all tiles below the grid and not just the placed ones, so tiles left over from the
    // former shape would show up here.
    QCOMPARE(m_view->findChildren<ShowModelDetailUI*>().size(), m_view->rows() * m_view->columns());
    // The rows with a page size of 8 keep the shape of the first show, and the same shape sends
    // nothing new. As settle() has dropped the earlier request, waiting for one here would run
    // into the timeout.
    if (m_view->pageSize() != 8) // the first show's 2 x 4 grid asked already
        QCOMPARE(lastRequest("/product/category").value("num"), QString::number(m_view->pageSize()));
}

void TestNetStoreGrid::sameShapeResizeKeepsThePage()
{
    // 2380 / 340 = 7 and 1020 / 340 = 3 exactly, which gives 21 tiles. The sizes tried below go up
    // to 2437 x 1058, which is 7.17 by 3.11 tiles and still rounds to the same shape.
    m_host.size = QSize(2380, 1020); // 3 rows of 7
    m_page->show();
    settle();
    m_view->editSetPage_returnPressed(3, 10);
    settle();
    // Kept as a pointer to prove identity: the same tile must be in the corner after the drag, not
    // an equal one made anew.
    ShowModelDetailUI* corner = m_view->tileAt(2, 6);
    // A window-edge drag: many sizes, one shape.
    for (int step = 0; step < 20; ++step)
        m_view->sizeChanged(QSize(2380 + step * 3, 1020 + step * 2));
    // Time for an unwanted request to arrive; without the wait the empty log would prove nothing,
    // since requests come in through the event loop.
    QTest::qWait(100);
    QVERIFY(m_service.requests().isEmpty());
    QCOMPARE(m_view->currentPage(), 3);
    // The start index is (page - 1) * page size, here 2 * 21 = 42.
    QCOMPARE(m_view->startIndex(), 42);
    QCOMPARE(m_view->tileAt(2, 6), corner);
    QCOMPARE(m_view->findChildren<ShowModelDetailUI*>().size(), 21);
    // One column more is a new shape: new tiles, back to page 1.
    m_view->sizeChanged(QSize(2720, 1020));
    QCOMPARE(m_view->columns(), 8);
    QCOMPARE(m_view->currentPage(), 1);
    // 3 rows of 8 columns. A new shape changes the page size, so the old start index would no
    // longer fall on the start of a page.
    QCOMPARE(lastRequest("/product/category").value("num"), QString("24"));
}

void TestNetStoreGrid::hiddenGridIgnoresResizes()
{
    m_page->show();
    settle();
    m_view->hide();
    // This size would give 66 tiles, but the page size must stay at 8 and nothing may be asked for
    // until the grid is shown again.
    m_view->sizeChanged(QSize(3840, 2160));
    QCOMPARE(m_view->pageSize(), 8);
    QTest::qWait(50);
    QVERIFY(m_service.requests().isEmpty());
    m_host.size = QSize(3840, 2160);
    m_view->show(); // rebuilt from the window's size now
    QCOMPARE(m_view->pageSize(), 66);
    QCOMPARE(lastRequest("/product/category").value("num"), QString("66"));
}

void TestNetStoreGrid::hiddenGridMakesItsTilesAhead()
{
    // Not shown yet: the grid makes and polishes the tiles the main window's shape needs, and its
    // first show places those; none is made at the show.
    m_host.size = QSize(3840, 2160);
    // The grid from init() was made while the host still said 1200 x 830, so it is replaced by one
    // that finds the large size from the start.
    delete m_page;
    m_page = new QWidget;
    m_page->resize(m_host.size);
    m_view = new ModelView(m_page);
    // A few tiles a pass: a loaded machine takes a while.
    QTRY_COMPARE_WITH_TIMEOUT(m_view->findChildren<ShowModelDetailUI*>().size(), 66, 30000);
    const QList<ShowModelDetailUI*> ahead = m_view->findChildren<ShowModelDetailUI*>();
    for (ShowModelDetailUI* tile : ahead)
        QVERIFY(tile->testAttribute(Qt::WA_WState_Polished));
    m_page->show();
    QCOMPARE(m_view->pageSize(), 66);
    QCOMPARE(lastRequest("/product/category").value("num"), QString("66"));
    // An unchanged count shows that no tile was added at the show, and the loop below shows that
    // each placed tile is one of those made ahead.
    QCOMPARE(m_view->findChildren<ShowModelDetailUI*>().size(), 66);
    for (int r = 0; r < m_view->rows(); ++r)
        for (int c = 0; c < m_view->columns(); ++c)
            QVERIFY(ahead.contains(m_view->tileAt(r, c)));
    // A smaller window later: the surplus goes, as before.
    m_view->sizeChanged(QSize(1200, 830));
    // There is no wait before this count, so the 58 surplus tiles must be gone from the grid by
    // the time sizeChanged() returns.
    QCOMPARE(m_view->findChildren<ShowModelDetailUI*>().size(), 8);
}

// All rows use pages of 21 tiles, with the start index at (page - 1) * 21: page 2 starts at 21,
// page 3 at 42 and page 5 at 84. A row with 0 in the start column begins on the first page without
// walking there.
void TestNetStoreGrid::paging_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("start"); // the start index before the click
    QTest::addColumn<int>("sentStart");
    QTest::addColumn<int>("pageAfter");

    QTest::newRow("next from 2") << "next" << 2 << 21 << 42 << 3;
    QTest::newRow("previous from 3") << "last" << 3 << 42 << 21 << 2;
    QTest::newRow("previous from 2") << "last" << 2 << 21 << 0 << 1;
    QTest::newRow("jump to 5") << "jump" << 5 << 0 << 84 << 5;
    // By the formula page 0 would start at -21. The request must carry 0 instead, though the grid
    // still reports page 0 as the current one.
    QTest::newRow("jump to page 0 never sends a negative start") << "jump" << 0 << 0 << 0 << 0;
}

void TestNetStoreGrid::paging()
{
    QFETCH(QString, button);
    QFETCH(int, fromPage);
    QFETCH(int, start);
    QFETCH(int, sentStart);
    m_host.size = QSize(2380, 1020); // 3 rows of 7
    m_page->show();
    QCOMPARE(m_view->pageSize(), 21);
    QVERIFY(listingStartsUntil(0).contains(0));
    // Walk to the start index by pages, as the user would.
    if (start > 0) {
        // Turns the start index back into a page number: 42 / 21 + 1 = 3. The second argument is
        // the number of pages that the pager hands over along with the page.
        m_view->editSetPage_returnPressed(start / 21 + 1, 10);
        QVERIFY(listingStartsUntil(start).contains(start));
    }
    // Has to come after the walk has been seen to arrive. Otherwise its request could land in the
    // log later and be taken for an answer to the click.
    m_service.clearRequests();
    if (button == "next")
        m_view->nextModelPage_clicked(fromPage, 10);
    else if (button == "last")
        m_view->lastModelPage_clicked(fromPage, 10);
    else
        m_view->editSetPage_returnPressed(fromPage, 10);
    // Still in the main listing (mode 1): the page asked for is the page sent.
    QCOMPARE(m_view->getModelType(), int(MainListing));
    const QList<int> starts = listingStartsUntil(sentStart);
    QString seen;
    for (int s : starts)
        seen += QString::number(s) + QLatin1Char(' ');
    QVERIFY2(starts.contains(sentStart), qPrintable("starts sent: " + seen));
    // Looks at each start sent since the click and not just the expected one, so a negative start
    // sent next to a right one is caught too.
    QVERIFY2(std::none_of(starts.begin(), starts.end(), [](int s) { return s < 0; }), qPrintable("starts sent: " + seen));
    QTEST(m_view->currentPage(), "pageAfter");
}

void TestNetStoreGrid::shortListingFillsTheFirstTiles()
{
    m_page->show();
    QList<TevkStore::TevkModel*> models;
    for (int i = 0; i < 3; ++i)
        models << new TevkStore::TevkModel(i + 1, QString("m%1").arg(i), "s", QString(), 1.0f);
    // Set before the listing is displayed, so that filling the tiles can set the hearts. The
    // models have ids 1 to 3, which puts id 2 on the second tile.
    m_view->setFavoriteIds({2});
    // totalModel() returns a reference and is assigned through it. It is the count over all pages,
    // and the pager's state follows from it, so it goes in before the display call.
    m_view->totalModel() = 3;
    m_view->displayDiffModel(models);
    QCOMPARE(m_view->getModelType(), int(CategoryListing));
    int shown = 0;
    for (int r = 0; r < m_view->rows(); ++r)
        for (int c = 0; c < m_view->columns(); ++c)
            shown += m_view->tileAt(r, c)->isVisible() ? 1 : 0;
    QCOMPARE(shown, 3);
    QVERIFY(m_view->tileAt(0, 2)->isVisible() && !m_view->tileAt(0, 3)->isVisible());
    QCOMPARE(m_view->tileAt(0, 1)->getPModel()->entity_id(), 2);
    QVERIFY(m_view->tileAt(0, 1)->findChild<QPushButton*>("m_pBtnFavorite")->isChecked());
    QVERIFY(!m_view->tileAt(0, 0)->findChild<QPushButton*>("m_pBtnFavorite")->isChecked());
    qDeleteAll(models); // the tiles keep copies
    // Reads a tile after its source model has been deleted, which holds only as long as the tiles
    // keep copies and not the pointers they were given.
    QCOMPARE(m_view->tileAt(0, 2)->getPModel()->name(), QString("m2"));
}

void TestNetStoreGrid::emptyListingDisablesNext()
{
    m_page->show();
    m_view->totalModel() = 0;
    m_view->displayDiffModel({});
    // Found by object name through the pager, so renaming the button would give a null pointer
    // here and not a failed comparison.
    auto* next = m_view->pager()->findChild<QPushButton*>("m_pBtnNext");
    QVERIFY(!next->isEnabled());
}

void TestNetStoreGrid::cartPagesAndTheWillBuyList()
{
    TevkStore::User& user = TevkStore::User::getInstance();
    user.setCustomer_id(3);
    user.setPUserCar(new TevkStore::BuyCar(1));
    for (int i = 0; i < 30; ++i)
        user.addModelToCar(new TevkStore::CarModel(i, QString("e%1").arg(i), QString("s%1").arg(i), QString(), 1.0f,
                                                   100 + i, i, 1, false));
    m_host.size = QSize(2380, 1020);
    m_page->show();
    m_view->totalModel() = 30;
    const QList<TevkStore::CarModel*> cart = user.pUserCar()->getV_CarModelList();
    // Unlike displayDiffModel, which gets the models of one page, the cart display gets the whole
    // cart and picks the part from its start index on.
    m_view->displayShopCarModel(cart);
    // Stands for a ticked entry. It must not survive the page turn below, because the tile that
    // showed its tick is then filled with another entry.
    ModelView::v_willBuyModel.append(cart.first());
    m_view->nextModelPage_clicked(1, 2);
    m_view->displayShopCarModel(cart);
    QVERIFY(ModelView::v_willBuyModel.isEmpty());
    QStringList names;
    for (int r = 0; r < m_view->rows(); ++r)
        for (int c = 0; c < m_view->columns(); ++c)
            if (m_view->tileAt(r, c)->isVisible())
                names << m_view->tileAt(r, c)->getPModel()->name();
    // Page 2 starts at index 21 and the cart has 30 entries, so indexes 21 to 29 remain: nine
    // tiles, from e21 to e29.
    QCOMPARE(names.size(), 9);
    QCOMPARE(names.first(), QString("e21"));
    QCOMPARE(names.last(), QString("e29"));
    QCOMPARE(lastRequest("/cart/index").value("token"), user.token());
}

// The entries a and b agree in id and sku and differ only in their sixth argument, 10 and 11. Both
// must be kept, so sameness is decided by the cart entry and not by the product. Ticking an entry
// twice adds it once, and unticking one that is not in the list, such as c, changes nothing.
void TestNetStoreGrid::willBuyListCountsEachEntryOnce()
{
    TevkStore::CarModel a(1, "lamp", "SKU", QString(), 2.0f, 10, 1, 1, false);
    TevkStore::CarModel b(1, "lamp", "SKU", QString(), 2.0f, 11, 1, 1, false);
    TevkStore::CarModel c(2, "cup", "CUP", QString(), 3.0f, 12, 2, 1, false);
    m_view->appendBuyItem(true, &a);
    m_view->appendBuyItem(true, &b);
    m_view->appendBuyItem(true, &a); // a second tile of the same sku ticks the same entries
    m_view->appendBuyItem(true, &b);
    QCOMPARE(ModelView::v_willBuyModel, (QVector<TevkStore::CarModel*>{&a, &b}));
    m_view->appendBuyItem(false, &c);
    QCOMPARE(ModelView::v_willBuyModel.size(), 2);
    m_view->appendBuyItem(false, &a);
    QCOMPARE(ModelView::v_willBuyModel, (QVector<TevkStore::CarModel*>{&b}));
}

void TestNetStoreGrid::signInFetchesTheFavourites()
{
    m_service.setAnswer("POST", "/wishlist/index",
                        {200, R"({"code":1,"msg":"","total":2,"data":[{"entity_id":2},{"entity_id":5}]})"});
    m_page->show();
    QList<TevkStore::TevkModel*> models{new TevkStore::TevkModel(2, "two", "s", QString(), 1.0f)};
    m_view->totalModel() = 1;
    m_view->displayDiffModel(models);
    qDeleteAll(models);
    // The id has to be in place before the signal, because the favourites request sent in answer
    // to it carries it as customer_id.
    TevkStore::User::getInstance().setCustomer_id(77);
    // Drops the listing request of the first show, which could otherwise satisfy the check below
    // that the page is asked for again.
    m_service.clearRequests();
    emit TevkStore::User::getInstance().sig_logIsSuccess(true);
    QCOMPARE(lastRequest("/wishlist/index"), (Fields{{"start", "0"}, {"num", "40"}, {"customer_id", "77"}}));
    // Nothing waits for the reply here, so the test relies on the favourites having been taken in
    // by the time the emit returns. The tile already on screen has id 2, so its heart must change
    // without a new listing.
    QCOMPARE(m_view->favoriteIds(), (QList<int>{2, 5}));
    QVERIFY(m_view->tileAt(0, 0)->findChild<QPushButton*>("m_pBtnFavorite")->isChecked());
    // Then the shown page is asked for again.
    QVERIFY(!lastRequest("/product/category").isEmpty());

    // A refusal leaves no favourite behind.
    m_service.setAnswer("POST", "/wishlist/index", {200, R"({"code":0,"msg":"no","data":[{"entity_id":9}]})"});
    emit TevkStore::User::getInstance().sig_logIsSuccess(true);
    QVERIFY(m_view->favoriteIds().isEmpty());
}

void TestNetStoreGrid::listAndCartPagesShowTheirPictures()
{
    // A store page as the user sees it: the bar over the grid, thumbnails from the service.
    const QColor colours[] = {QColor(230, 120, 60), QColor(70, 140, 220), QColor(90, 180, 110), QColor(200, 80, 160)};
    for (int i = 0; i < 4; ++i) {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(colours[i]);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        m_service.setAnswer("GET", QString("/thumb%1.jpg").arg(i).toUtf8(), {200, bytes, "image/jpeg"});
    }
    // The title bar and the grid need a common layout here, so the bare page from init() is
    // replaced and m_view is pointed at the new grid.
    delete m_page;
    m_page = new QWidget;
    m_page->setStyleSheet(TevkUtils::loadStyleSheet(":/qss/qss/store.qss"));
    auto* column = new QVBoxLayout(m_page);
    auto* title = new TitleUI(m_page);
    m_view = new ModelView(m_page);
    column->addWidget(title);
    // The stretch of 1 gives the grid all height that the title bar does not need.
    column->addWidget(m_view, 1);
    m_page->resize(1200, 830);
    m_page->show();
    settle();

    QList<TevkStore::TevkModel*> models;
    for (int i = 0; i < 6; ++i)
        models << new TevkStore::TevkModel(i + 1, QString("Model <%1>").arg(i), "s",
                                           m_service.baseAddress() + QString("/thumb%1.jpg").arg(i % 4),
                                           i == 0 ? 0.0f : 2.5f * float(i));
    // More than the six models shown, so that with 8 to a page the pager has a second page to
    // offer.
    m_view->totalModel() = 14;
    m_view->displayDiffModel(models);
    title->updateUI(TevkStore::HttpOper::DiffTypeModel);
    qDeleteAll(models);
    // Counts visible tiles only, since a tile hidden by a shorter list must not count for a
    // picture it still holds. It reads m_view at each call and so serves both the listing and the
    // cart.
    auto pictured = [this] {
        int count = 0;
        for (ShowModelDetailUI* tile : m_view->findChildren<ShowModelDetailUI*>()) {
            const QImage shown = tile->findChild<QLabel*>("m_pLabelShowImg")->pixmap(Qt::ReturnByValue).toImage();
            if (tile->isVisible() && shown.size() == QSize(300, 300))
                ++count;
        }
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(pictured(), 6, 5000);
    TevkTestScreens::saveScreenshot(m_page, "store-list-page");

    TevkStore::User& user = TevkStore::User::getInstance();
    user.setCustomer_id(3);
    user.setPUserCar(new TevkStore::BuyCar(1));
    for (int i = 0; i < 3; ++i)
        user.addModelToCar(new TevkStore::CarModel(i, QString("Cart entry %1").arg(i), QString("c%1").arg(i),
                                                   m_service.baseAddress() + QString("/thumb%1.jpg").arg(i), 4.0f,
                                                   300 + i, i, 1, false));
    m_view->totalModel() = 3;
    m_view->refreshMainPage(); // start index 0, as a cart request from the bar would leave it
    m_view->displayShopCarModel(user.pUserCar()->getV_CarModelList());
    title->updateUI(TevkStore::HttpOper::ShopCarList);
    WaitWidget::getInstance()->hide();
    QTRY_COMPARE_WITH_TIMEOUT(pictured(), 3, 5000);
    TevkTestScreens::saveScreenshot(m_page, "store-cart-page");
    // The tick box for buying belongs to the cart's tiles, so its being visible shows that the
    // tiles have changed over from the listing.
    QVERIFY(m_view->tileAt(0, 0)->findChild<QWidget*>("m_pCheckBoxIsbuy")->isVisible());
}

void TestNetStoreGrid::pageTurnedWhileTilesLoad()
{
    // The first page's pictures answer slowly, the next page's at once. The next page is shorter,
    // so three tiles stay hidden, where a late first-page picture would otherwise land.
    TevkFakeHttpService::Answer slow{200, jpeg(Qt::red), "image/jpeg"};
    // Longer than the 1.5 seconds allowed below for the replies to disappear. If the two came
    // close, a transfer that simply finished could pass for one that was ended.
    slow.delayMs = 3000;
    m_service.setAnswer("GET", "/slow.jpg", slow);
    m_service.setAnswer("GET", "/quick.jpg", {200, jpeg(Qt::blue), "image/jpeg"});
    m_page->show();
    settle();
    QCOMPARE(m_view->pageSize(), 8);
    QList<TevkStore::TevkModel*> first, second;
    for (int i = 0; i < 8; ++i)
        first << new TevkStore::TevkModel(i + 1, "slow", "s", m_service.baseAddress() + "/slow.jpg", 1.0f);
    for (int i = 0; i < 5; ++i)
        second << new TevkStore::TevkModel(i + 9, "quick", "q", m_service.baseAddress() + "/quick.jpg", 1.0f);
    m_view->totalModel() = 13;
    m_view->displayDiffModel(first);
    const auto slowAsked = [this] {
        const QList<TevkFakeHttpService::Request>& requests = m_service.requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/slow.jpg"; });
    };
    QTRY_VERIFY(slowAsked());
    // Counts the replies held by the client and not the requests seen by the service: Qt opens at
    // most six connections to one host at a time, so some of the eight are still queued at this
    // point.
    QCOMPARE(liveReplies("/slow.jpg"), 8);

    m_view->nextModelPage_clicked(1, 2);
    // Well within the slow answer's delay: only transfers ended at the turn are gone this soon.
    QTRY_COMPARE_WITH_TIMEOUT(liveReplies("/slow.jpg"), 0, 1500);
    // The listing display takes the models of the page alone, so the first of them goes to the
    // first tile although the start index is now 8. With 8 + 5 = 13 models, the last three tiles
    // stay unused.
    m_view->displayDiffModel(second);
    QTRY_COMPARE_WITH_TIMEOUT(blueTiles(m_view, 5), 5, 5000);
    // Lets work still running on the global pool finish, then delivers the events it posted. A
    // late picture has thus had its chance to land before the hidden tiles are looked at.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    for (int i = 5; i < 8; ++i) {
        ShowModelDetailUI* tile = m_view->tileAt(i / 4, i % 4);
        QVERIFY(!tile->isVisible());
        QVERIFY2(shownPicture(tile).size() != QSize(300, 300), qPrintable(QString("tile %1").arg(i)));
    }
    qDeleteAll(first);
    qDeleteAll(second);
}

namespace {
// Counts the hide events of the widgets it watches.
class HideCounter : public QObject
{
public:
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        hides += event->type() == QEvent::Hide ? 1 : 0;
        // False passes the event on, so the watched tile behaves as it would without the filter.
        return false;
    }
};
} // namespace

void TestNetStoreGrid::listedAgainInPlace_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("wish list, after a heart") << int(WishList);
    QTest::newRow("cart, after a free purchase") << int(ShopCar);
}

void TestNetStoreGrid::listedAgainInPlace()
{
    // The dispatcher tells the grid that the wish list or the cart is about to be listed again,
    // while the shown list's pictures still load slowly; the new list is shorter. The tiles stay
    // shown through it, the old transfers end, and no old picture lands on a tile.
    QFETCH(int, mode);
    TevkFakeHttpService::Answer slow{200, jpeg(Qt::red), "image/jpeg"};
    slow.delayMs = 8000;
    m_service.setAnswer("GET", "/slow.jpg", slow);
    m_service.setAnswer("GET", "/quick.jpg", {200, jpeg(Qt::blue), "image/jpeg"});
    m_page->show();
    settle();
    QCOMPARE(m_view->pageSize(), 8);
    const QString slowUrl = m_service.baseAddress() + "/slow.jpg";
    const QString quickUrl = m_service.baseAddress() + "/quick.jpg";
    // Index 0 is the list on screen first, with eight slow pictures, and index 1 the one that
    // follows, with five quick ones. Both kinds are built in either mode, and both are deleted at
    // the end.
    QList<TevkStore::FavoriteModel*> wishes[2];
    QList<TevkStore::CarModel*> lines[2];
    for (int i = 0; i < 8; ++i) {
        wishes[0] << new TevkStore::FavoriteModel(i + 1, "slow", "s", slowUrl, 1.0f);
        lines[0] << new TevkStore::CarModel(i + 1, "slow", "s", slowUrl, 1.0f, 100 + i, i, 1, false);
    }
    for (int i = 0; i < 5; ++i) {
        wishes[1] << new TevkStore::FavoriteModel(i + 9, "quick", "q", quickUrl, 1.0f);
        lines[1] << new TevkStore::CarModel(i + 9, "quick", "q", quickUrl, 1.0f, 200 + i, i, 1, false);
    }
    const auto show = [&](int list) {
        if (mode == WishList) {
            m_view->totalModel() = wishes[list].size();
            m_view->displayFavoriteModel(wishes[list]);
        } else {
            m_view->totalModel() = lines[list].size();
            m_view->displayShopCarModel(lines[list]);
        }
    };
    m_view->refreshMainPage(); // start index 0, as the bar's requests leave it
    show(0);
    QCOMPARE(m_view->getModelType(), mode);
    QTRY_COMPARE(liveReplies("/slow.jpg"), 8);
    HideCounter counter;
    // Only the first five tiles are watched, because they are filled by both lists and must stay
    // up throughout. The other three are rightly hidden by the shorter list.
    for (int i = 0; i < 5; ++i)
        m_view->tileAt(i / 4, i % 4)->installEventFilter(&counter);

    // In these two modes the call ends the running transfers but leaves the tiles on screen, as
    // the checks below require.
    m_view->hideModelWidget();
    for (int i = 0; i < 8; ++i)
        QVERIFY2(m_view->tileAt(i / 4, i % 4)->isVisible(), qPrintable(QString("tile %1").arg(i)));
    // Well within the slow answer's delay: only transfers ended by the grid are gone this soon.
    QTRY_COMPARE_WITH_TIMEOUT(liveReplies("/slow.jpg"), 0, 4000);
    show(1);
    QTRY_COMPARE_WITH_TIMEOUT(blueTiles(m_view, 5), 5, 5000);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // Read after the new list and its pictures are in, so it covers the announcement, the second
    // display call and the arrival of the pictures.
    QCOMPARE(counter.hides, 0);
    for (int i = 5; i < 8; ++i) {
        ShowModelDetailUI* tile = m_view->tileAt(i / 4, i % 4);
        QVERIFY(!tile->isVisible());
        QVERIFY2(shownPicture(tile).size() != QSize(300, 300), qPrintable(QString("tile %1").arg(i)));
    }
    QCOMPARE(liveReplies("/slow.jpg"), 0);
    for (auto& list : wishes)
        qDeleteAll(list);
    for (auto& list : lines)
        qDeleteAll(list);
}

TEVK_TEST_MAIN(TestNetStoreGrid)
#include "tst_net_store_grid.moc"
