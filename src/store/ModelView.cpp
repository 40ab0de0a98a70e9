#include "ModelView.h"

#include "PageWidget.h"
#include "ShowModelDetailUI.h"
#include "TevkCloudAddress.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreFavoriteModel.h"
#include "TevkStoreImpl.h"
#include "TevkStoreTevkModel.h"
#include "WaitWidget.h"
#include "ui_ModelView.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QTimer>

QVector<TevkStore::CarModel*> ModelView::v_willBuyModel;

namespace {
constexpr int kTileSide = 340; // a tile's fixed width
constexpr int kFavouritesAtSignIn = 40;
constexpr int kFavouritesWaitMs = 7000;
// How long one pass of the event loop may spend making tiles ahead: well under a frame.
constexpr int kTilesAheadSliceMs = 8;

int cellsFor(int pixels)
{
    const int whole = pixels / kTileSide;
    const float exact = float(pixels) / float(kTileSide);
    return exact + 0.5f > float(whole + 1) ? whole + 1 : whole;
}
} // namespace

ModelView::ModelView(QWidget* parent) : QWidget(parent), ui(new Ui::ModelView)
{
    ui->setupUi(this);
    m_pGridLayout = ui->m_pGridLayout;
    m_pPager = new PageWidget;
    ui->horizontalLayout_pager->addWidget(m_pPager);

    if (StoreWindowHost* host = StoreWindowHost::installed())
        host->registerSizeDelegate(this);
    TevkStore::User::getInstance().registerDelegate(this);
    buildTiles();
    scheduleTilesAhead();

    connect(m_pPager, &PageWidget::sig_last, this, &ModelView::lastModelPage_clicked);
    connect(m_pPager, &PageWidget::sig_next, this, &ModelView::nextModelPage_clicked);
    connect(m_pPager, &PageWidget::sig_jumpPage, this, &ModelView::editSetPage_returnPressed);
    connect(&TevkStore::User::getInstance(), &TevkStore::User::sig_logIsSuccess, this,
            &ModelView::slot_requireFavoriteList);
}

ModelView::~ModelView()
{
    if (StoreWindowHost* host = StoreWindowHost::installed())
        host->unRegisterSizeDelegate(this);
    TevkStore::User::getInstance().unRegisterDelegate(this);
    delete ui;
}

ShowModelDetailUI* ModelView::makeTile()
{
    // Made in the widget the layout puts it in: a tile moved there from the grid itself would
    // be polished again for its new parent.
    auto* tile = new ShowModelDetailUI(this, m_pGridLayout->parentWidget());
    connect(tile, &ShowModelDetailUI::sig_appendBuyItem, this, &ModelView::appendBuyItem);
    tile->hide();
    return tile;
}

void ModelView::buildTiles()
{
    // Tiles are kept for every later page and shape: a new shape places the tiles there are,
    // takes those made ahead, makes only the missing ones and lets go of the surplus. Making and
    // polishing a tile is the larger part of the grid's own work, and a 4K window holds 66 of them.
    const int needed = m_rows * m_columns;
    while (m_tiles.size() > needed)
        delete m_tiles.takeLast();
    while (m_tiles.size() < needed && !m_spareTiles.isEmpty())
        m_tiles.append(m_spareTiles.takeFirst());
    while (m_tiles.size() < needed)
        m_tiles.append(makeTile());
    qDeleteAll(m_spareTiles);
    m_spareTiles.clear();
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            m_pGridLayout->addWidget(m_tiles.at(r * m_columns + c), r, c);
}

ShowModelDetailUI* ModelView::tileAt(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return m_tiles.value(row * m_columns + column);
}

void ModelView::sizeChanged(QSize size)
{
    if (!isVisible())
        scheduleTilesAhead();
    relayout(size, false);
}

void ModelView::scheduleTilesAhead()
{
    if (m_tilesAheadPending)
        return;
    m_tilesAheadPending = true;
    QTimer::singleShot(0, this, &ModelView::makeTilesAhead);
}

void ModelView::makeTilesAhead()
{
    m_tilesAheadPending = false;
    // A shown grid has made what its shape needs.
    if (isVisible())
        return;
    // The tiles the main window's shape will need are made while the store is not shown, a few
    // per pass of the event loop, and polished here: made at the first show, the 45 tiles a 4K
    // window needs beyond the first 21 and their style sheet polish held the window for about
    // a hundred milliseconds at once.
    const QSize size = StoreWindowHost::windowSize();
    const int wanted = cellsFor(size.height()) * cellsFor(size.width());
    QElapsedTimer clock;
    clock.start();
    const auto sliceSpent = [&clock] { return clock.elapsed() >= kTilesAheadSliceMs; };
    for (ShowModelDetailUI* tile : qAsConst(m_tiles)) {
        if (sliceSpent()) {
            scheduleTilesAhead();
            return;
        }
        tile->ensurePolished();
    }
    while (m_tiles.size() + m_spareTiles.size() < wanted) {
        if (sliceSpent()) {
            scheduleTilesAhead();
            return;
        }
        ShowModelDetailUI* tile = makeTile();
        tile->ensurePolished();
        m_spareTiles.append(tile);
    }
}

void ModelView::relayout(QSize size, bool force)
{
    if (!isVisible())
        return;
    qDebug() << "sizeChanged" << this->size();
    const int rows = cellsFor(size.height());
    const int columns = cellsFor(size.width());
    // Dragging a window edge sends a stream of resizes; only a new grid shape needs new tiles and
    // a new page, anything else would flood the service and throw the user back to page 1.
    if (!force && rows == m_rows && columns == m_columns)
        return;
    for (ShowModelDetailUI* tile : qAsConst(m_tiles)) {
        m_pGridLayout->removeWidget(tile);
        tile->dropPicture();
        tile->hide();
    }
    m_rows = rows;
    m_columns = columns;
    buildTiles();
    m_pageSize = qMax(1, m_rows * m_columns);
    m_start = 0;
    m_currentPage = 1;
    httpRequire();
}

void ModelView::showEvent(QShowEvent*)
{
    const QSize size = StoreWindowHost::windowSize();
    qDebug() << "showEvent" << size;
    relayout(size, true);
}

void ModelView::httpRequire()
{
    WaitWidget::getInstance()->showbysize(parentWidget(), QString());
    TevkStore::HttpOper* op = TevkStore::HttpOper::getInstance();
    // Paging past the first page (or an empty listing's "page 0") must never ask for a negative
    // start.
    const int start = qMax(0, m_start);
    switch (m_modelType) {
    case ShopCar:
        op->requireShopCarList(TevkStore::User::getInstance().token());
        break;
    case WishList:
        op->requireFavoriteList(start, m_pageSize, TevkStore::User::getInstance().customer_id());
        break;
    default:
        // The main listing pages like the category listing: the page asked for is the page sent.
        op->requireDiffTypeModel(start, m_pageSize, m_printerType, m_category == 1 ? -1 : m_category);
        break;
    }
}

void ModelView::startPaging()
{
    const int pages = m_totalModel <= 0 ? 0 : (m_totalModel + m_pageSize - 1) / m_pageSize;
    m_pageCount = pages;
    qDebug() << "total models" << m_totalModel;
    qDebug() << "total pages" << pages;
    m_pPager->setTotalPage(pages);
    if (pages < m_currentPage)
        m_currentPage = 1;
}

template <typename Entry>
void ModelView::fill(const QList<Entry*>& entries, int tileMode, int offset, bool markFavourites)
{
    startPaging();
    // The tiles stay shown from page to page and take the new page's contents in place: hiding
    // and showing them runs a pass of the grid's layout per tile, and each of those and every
    // label changed would repaint the window on its own (a 4K window holds 66 tiles). With
    // updates held back the page is painted once, when it is complete.
    const bool updating = updatesEnabled();
    setUpdatesEnabled(false);
    for (int k = 0; k < m_tiles.size(); ++k) {
        ShowModelDetailUI* tile = m_tiles.at(k);
        tile->dropTransfers();
        tile->setSelected(false);
        const int i = offset + k;
        if (i < 0 || i >= entries.size()) {
            tile->dropPicture();
            tile->hide();
            continue;
        }
        tile->SetshowModelType(tileMode);
        tile->displayModel(entries.at(i));
        if (markFavourites)
            tile->setModleIsFavorite(isFavorite(entries.at(i)->entity_id()));
        tile->show();
    }
    setUpdatesEnabled(updating);
}

void ModelView::showCurrentPage()
{
    m_pPager->setCurrentPage(m_pageCount == 0 ? 0 : m_currentPage);
}

void ModelView::displayTevkModel(const QList<TevkStore::TevkModel*>& models)
{
    m_modelType = MainListing;
    fill(models, StoreModel, 0, true);
    showCurrentPage();
}

void ModelView::displayDiffModel(const QList<TevkStore::TevkModel*>& models)
{
    m_modelType = CategoryListing;
    fill(models, StoreModel, 0, true);
    showCurrentPage();
}

void ModelView::displayFavoriteModel(const QList<TevkStore::FavoriteModel*>& models)
{
    m_modelType = WishList;
    fill(models, WishList, 0, false);
    showCurrentPage();
}

void ModelView::displayShopCarModel(const QList<TevkStore::CarModel*>& models)
{
    m_modelType = ShopCar;
    fill(models, ShopCar, m_start, false);
    v_willBuyModel.clear();
    showCurrentPage();
}

void ModelView::hideModelWidget()
{
    // The dispatcher's word that the wish list or the cart is about to be listed again (after a
    // heart or a purchase). The page is left like a page turn: the tiles stay shown under the wait
    // overlay and take the new list in place, so the refill is one layout pass and one repaint
    // instead of a hide and a show per tile. The old list's transfers end with it.
    leavePage();
}

void ModelView::emptyTiles()
{
    for (ShowModelDetailUI* tile : qAsConst(m_tiles)) {
        // The old page's pictures still on their way would only hold up the new page's.
        tile->dropPicture();
        tile->setSelected(false);
        tile->hide();
    }
}

void ModelView::leavePage()
{
    // The tiles keep the old page on show under the wait overlay until the new page replaces
    // it: emptying them here would repaint the whole grid once more for nothing. Only the
    // old page's transfers end, so that the new page's thumbnails do not queue behind them.
    for (ShowModelDetailUI* tile : qAsConst(m_tiles)) {
        tile->dropTransfers();
        tile->setSelected(false);
    }
}

void ModelView::parseDataError()
{
    emptyTiles();
    m_pPager->setTotalPage(1);
}

void ModelView::refreshMainPage()
{
    m_start = 0;
    m_currentPage = 1;
    httpRequire();
}

void ModelView::displaySelectPayMode() {}

void ModelView::startPaypalTransaction() {}

void ModelView::resetPaypalData()
{
    m_orderId.clear();
    m_paymentId.clear();
    m_paypalToken.clear();
    m_redirectUrl.clear();
    m_executeUrl.clear();
    m_paypalPrice = 0.0f;
}

void ModelView::setModelFavorite(int entityId, bool favorite)
{
    for (ShowModelDetailUI* tile : qAsConst(m_tiles)) {
        if (!tile->getPModel())
            break;
        if (tile->getPModel()->entity_id() == entityId)
            tile->setModleIsFavorite(favorite);
    }
}

void ModelView::addFavoritModelID(int entityId)
{
    if (!m_favoriteIds.contains(entityId))
        m_favoriteIds.append(entityId);
    setModelFavorite(entityId, true);
}

void ModelView::delFavoritModel(int entityId)
{
    m_favoriteIds.removeOne(entityId);
    setModelFavorite(entityId, false);
}

void ModelView::addFavorite(bool ok)
{
    if (isVisible() && ok && m_modelType == WishList)
        httpRequire();
}

void ModelView::delFavorite(bool ok)
{
    if (isVisible() && ok && m_modelType == WishList)
        httpRequire();
}

void ModelView::slot_ModelChanged(int category)
{
    m_currentPage = 1;
    m_start = 0;
    m_category = category;
}

void ModelView::slot_PrinterTypeChanged(int printerType)
{
    m_currentPage = 1;
    m_start = 0;
    m_printerType = printerType;
}

void ModelView::nextModelPage_clicked(int current, int)
{
    leavePage();
    m_start = current * m_pageSize;
    m_currentPage = current + 1;
    httpRequire();
}

void ModelView::lastModelPage_clicked(int current, int)
{
    leavePage();
    m_start -= m_pageSize;
    m_currentPage = current - 1;
    if (m_start <= 0)
        m_start = qMax(0, (current - 2) * m_pageSize);
    httpRequire();
}

void ModelView::editSetPage_returnPressed(int page, int)
{
    leavePage();
    m_start = qMax(0, (page - 1) * m_pageSize);
    m_currentPage = page;
    httpRequire();
}

void ModelView::appendBuyItem(bool add, TevkStore::CarModel* item)
{
    if (!item)
        return;
    // Keyed by cart item id: two tiles of one sku each mark both entries, and an entry counted
    // twice would be paid for twice.
    auto sameItem = [item](TevkStore::CarModel* entry) { return entry->itemId() == item->itemId(); };
    const bool present = std::any_of(v_willBuyModel.cbegin(), v_willBuyModel.cend(), sameItem);
    if (add && !present)
        v_willBuyModel.append(item);
    else if (!add)
        v_willBuyModel.erase(std::remove_if(v_willBuyModel.begin(), v_willBuyModel.end(), sameItem),
                             v_willBuyModel.end());
}

void ModelView::slot_requireFavoriteList(bool isSuccess)
{
    if (!isSuccess)
        return;
    const QUrl address = TevkCloudAddress::endpoint(QStringLiteral("/wishlist/index"));
    m_favoriteIds.clear();
    if (!TevkCloudAddress::isAcceptable(address))
        return;
    QNetworkAccessManager manager;
    const QByteArray body = tr("start=0&num=%1&customer_id=%2")
                                .arg(kFavouritesAtSignIn)
                                .arg(TevkStore::User::getInstance().customer_id())
                                .toUtf8();
    QNetworkReply* reply = manager.post(
        TevkStore::Impl::makeRequest(address, QByteArrayLiteral("application/x-www-form-urlencoded")), body);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(TevkStore::Impl::scaledDelay(kFavouritesWaitMs));
    if (!reply->isFinished())
        loop.exec();
    // What a sign-in during the wait may have left is replaced by this answer.
    m_favoriteIds.clear();
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError &&
        reply->bytesAvailable() <= TevkStore::HttpOper::maxBodyBytes()) {
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        const QJsonObject root = document.object();
        if (document.isObject() && root.value(QStringLiteral("code")).toDouble() != 0) {
            const QJsonArray data = root.value(QStringLiteral("data")).toArray();
            for (const QJsonValue& entry : data)
                addFavoritModelID(entry.toObject().value(QStringLiteral("entity_id")).toInt());
            if (isVisible())
                httpRequire();
        }
    }
    reply->abort();
    delete reply;
}
