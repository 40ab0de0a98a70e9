#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace TevkStore {
class TevkModel;
class FavoriteModel;
class CarModel;
} // namespace TevkStore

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

// The store's model grid: the listing shown now, the favourite ids, the count of all models of
// the list for paging and the state of the running payment. The operations the reply dispatcher
// calls are virtual so that a test can watch them.
class ModelView : public QWidget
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
    virtual void hideModelWidget();
    virtual void parseDataError();
    virtual void refreshMainPage();
    virtual void startPaypalTransaction();

    bool isFavorite(int entityId) const { return m_favoriteIds.contains(entityId); }
    void setFavoriteIds(const QList<int>& ids) { m_favoriteIds = ids; }
    QList<int> favoriteIds() const { return m_favoriteIds; }
    // The hearts change the list before the service answers and keep the user's choice.
    void addFavoritModelID(int entityId);
    void delFavoritModel(int entityId);
    int getModelType() const { return m_modelType; }
    int& totalModel() { return m_totalModel; }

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

public slots:
    void addFavorite(bool ok);
    void delFavorite(bool ok);

protected:
    int m_modelType = MainListing;
    int m_totalModel = 0;
    QList<int> m_favoriteIds;
    QString m_orderId;
    QString m_paymentId;
    QString m_paypalToken;
    QString m_redirectUrl;
    QString m_executeUrl;
    float m_paypalPrice = 0.0f;
};
