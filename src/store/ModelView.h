#pragma once

#include "StoreWindowHost.h"
#include "TevkStoreUser.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

namespace TevkStore {
class TevkModel;
class FavoriteModel;
class CarModel;
} // namespace TevkStore
namespace Ui {
class ModelView;
}
class PageWidget;
class ShowModelDetailUI;
class QGridLayout;

// What the grid shows: the store's kinds of listing, by number.
enum ShowModelType
{
    MainListing = 1,
    StoreModel = 2,
    ShopCar = 3,
    CategoryListing = 4,
    WishList = 5,
    PurchasedModel = 6,
    SearchResults = 7,
};

// The store's model grid: one page of a listing as tiles shaped to the main window, the pager,
// the favourite ids, the will-buy list and the state of the running payment. The operations the
// reply dispatcher calls are virtual so that a test can watch them.
class ModelView : public QWidget, public TevkStore::User::UserDelegate, public StoreWindowHost::SizeDelegate
{
    Q_OBJECT
public:
    explicit ModelView(QWidget* parent = nullptr);
    ~ModelView() override;

    virtual void displayTevkModel(const QList<TevkStore::TevkModel*>& models);
    virtual void displayDiffModel(const QList<TevkStore::TevkModel*>& models);
    virtual void displayFavoriteModel(const QList<TevkStore::FavoriteModel*>& models);
    virtual void displayShopCarModel(const QList<TevkStore::CarModel*>& models);
    virtual void displaySelectPayMode();
    // The wish list or the cart is listed again: ends the shown list's transfers and ticks; the
    // tiles stay shown and the next fill gives them the new list in place.
    virtual void hideModelWidget();
    virtual void parseDataError();
    virtual void refreshMainPage();
    virtual void startPaypalTransaction();

    bool isFavorite(int entityId) const { return m_favoriteIds.contains(entityId); }
    void setFavoriteIds(const QList<int>& ids) { m_favoriteIds = ids.toVector(); }
    QList<int> favoriteIds() const { return m_favoriteIds.toList(); }
    // The hearts change the list before the service answers and keep the user's choice.
    void addFavoritModelID(int entityId);
    void delFavoritModel(int entityId);
    int getModelType() const { return m_modelType; }
    int& totalModel() { return m_totalModel; }

    // The grid's shape, the start index and the current page, for the title bar and tests.
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int pageSize() const { return m_pageSize; }
    int startIndex() const { return m_start; }
    int currentPage() const { return m_currentPage; }
    PageWidget* pager() const { return m_pPager; }
    ShowModelDetailUI* tileAt(int row, int column) const;

    // The cart entries ticked for checkout, each at most once (by cart item id); pointing into
    // the user's cart, owning nothing.
    static QVector<TevkStore::CarModel*> v_willBuyModel;

    void setPaypalOrder(QString orderId) { m_orderId = orderId; }
    void setPaypalToken(QString token) { m_paypalToken = token; }
    void setPaypalPaymentID(QString id) { m_paymentId = id; }
    void setPaypalredirectURL(QString url) { m_redirectUrl = url; }
    void setPaypayExecuteURL(QString url) { m_executeUrl = url; }
    void setPaypalPrice(float price) { m_paypalPrice = price; }
    QString getOrderID() const { return m_orderId; }
    QString getPaymentID() const { return m_paymentId; }
    QString getPaypalToken() const { return m_paypalToken; }
    QString getPaypalredirectURL() const { return m_redirectUrl; }
    QString getPaypayExecuteURL() const { return m_executeUrl; }
    float getPaypalPrice() const { return m_paypalPrice; }
    void resetPaypalData();

    void userLogout() override {}

public slots:
    void sizeChanged(QSize size) override;
    void addFavorite(bool ok);
    void delFavorite(bool ok);
    void slot_ModelChanged(int category);
    void slot_PrinterTypeChanged(int printerType);
    void nextModelPage_clicked(int current, int total);
    void lastModelPage_clicked(int current, int total);
    void editSetPage_returnPressed(int page, int total);
    void appendBuyItem(bool add, TevkStore::CarModel* item);
    void slot_requireFavoriteList(bool isSuccess);

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    // Shows the overlay and asks for the current page of the current mode.
    virtual void httpRequire();

    int m_modelType = MainListing;
    int m_totalModel = 0;

private:
    ShowModelDetailUI* makeTile();
    void buildTiles();
    // While the grid is not shown, makes the tiles the main window's shape needs, a slice at a
    // time, so that the first show finds them made and polished.
    void scheduleTilesAhead();
    void makeTilesAhead();
    // Rebuilds the tiles and asks for page 1 when the shape changes, or always when forced.
    void relayout(QSize size, bool force);
    void startPaging();
    // Hands the pager the current page; an empty listing shows 0 of 0 with both buttons off.
    void showCurrentPage();
    // A page turn: ends the shown page's picture transfers and leaves the tiles as they are.
    void leavePage();
    // No page to show (a listing that failed): every tile back to the placeholder, hidden.
    void emptyTiles();
    void setModelFavorite(int entityId, bool favorite);
    template <typename Entry> void fill(const QList<Entry*>& entries, int tileMode, int offset, bool markFavourites);

    Ui::ModelView* ui = nullptr;
    QGridLayout* m_pGridLayout = nullptr;
    PageWidget* m_pPager = nullptr;
    QVector<ShowModelDetailUI*> m_tiles; // row-major
    QVector<ShowModelDetailUI*> m_spareTiles; // made ahead, hidden, not in the layout
    bool m_tilesAheadPending = false;
    int m_rows = 3;
    int m_columns = 7;
    int m_pageSize = 21;
    int m_start = 0;
    int m_category = 1;
    int m_printerType = 1;
    int m_currentPage = 1;
    int m_pageCount = 0;
    QVector<int> m_favoriteIds;
    QString m_orderId;
    QString m_paymentId;
    QString m_paypalToken;
    QString m_redirectUrl;
    QString m_executeUrl;
    float m_paypalPrice = 0.0f;
};
