#include "helper_store.h"

#include "TevkStoreDetailModel.h"

void RecordingTitle::updateUI(TevkStore::HttpOper::OperType type)
{
    m_log->append(QStringLiteral("title.updateUI(%1)").arg(int(type)));
    TitleUI::updateUI(type);
}

void RecordingView::displayTevkModel(const QList<TevkStore::TevkModel*>& models)
{
    m_log->append(QStringLiteral("view.models(%1)").arg(models.size()));
    m_modelType = MainListing;
}

void RecordingView::displayDiffModel(const QList<TevkStore::TevkModel*>& models)
{
    m_log->append(QStringLiteral("view.category(%1)").arg(models.size()));
    m_modelType = CategoryListing;
}

void RecordingView::displayFavoriteModel(const QList<TevkStore::FavoriteModel*>& models)
{
    m_log->append(QStringLiteral("view.wishes(%1)").arg(models.size()));
    m_modelType = WishList;
}

void RecordingView::displayShopCarModel(const QList<TevkStore::CarModel*>& models)
{
    m_log->append(QStringLiteral("view.cart(%1)").arg(models.size()));
    m_modelType = ShopCar;
}

void RecordingDetail::displayModel(TevkStore::DetailModel* model, bool favourite)
{
    m_log->append(QStringLiteral("detail.model(%1,%2)").arg(model->entity_id()).arg(favourite ? "fav" : "plain"));
    ModelDetailWidget::displayModel(model, favourite);
}

void RecordingDetail::setCommitTotal(int total)
{
    m_log->append(QStringLiteral("detail.total(%1)").arg(total));
    ModelDetailWidget::setCommitTotal(total);
}

void RecordingDetail::displayComment(QList<TevkStore::Comment*> comments)
{
    m_log->append(QStringLiteral("detail.comments(%1)").arg(comments.size()));
    ModelDetailWidget::displayComment(comments);
}
