/*
 * Builds the detail model from the shared store fields, the wish-list mark and the description;
 * pictures and summary start empty.
 */
#include "TevkStoreDetailModel.h"

namespace TevkStore {

DetailModel::DetailModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price,
                         int wishList, const QString& description)
    : TevkModel(entityId, name, sku, showImg, price), m_wishList(wishList), m_description(description)
{
}

} // namespace TevkStore
