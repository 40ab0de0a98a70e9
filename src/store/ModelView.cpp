#include "ModelView.h"

ModelView::ModelView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ModelView"));
}

ModelView::~ModelView() = default;

void ModelView::displayTevkModel(const QList<TevkStore::TevkModel*>&)
{
    m_modelType = MainListing;
}

void ModelView::displayDiffModel(const QList<TevkStore::TevkModel*>&)
{
    m_modelType = CategoryListing;
}

void ModelView::displayFavoriteModel(const QList<TevkStore::FavoriteModel*>&)
{
    m_modelType = WishList;
}

void ModelView::displayShopCarModel(const QList<TevkStore::CarModel*>&)
{
    m_modelType = ShopCar;
}

void ModelView::displaySelectPayMode() {}

void ModelView::hideModelWidget() {}

void ModelView::parseDataError() {}

void ModelView::refreshMainPage() {}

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

void ModelView::addFavorite(bool) {}

void ModelView::delFavorite(bool) {}

void ModelView::addFavoritModelID(int entityId)
{
    if (!m_favoriteIds.contains(entityId))
        m_favoriteIds.append(entityId);
}

void ModelView::delFavoritModel(int entityId)
{
    m_favoriteIds.removeAll(entityId);
}
