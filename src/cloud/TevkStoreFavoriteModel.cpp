/*
 * Builds a wish-list entry by passing its five values on to TevkModel.
 */
#include "TevkStoreFavoriteModel.h"

namespace TevkStore {

FavoriteModel::FavoriteModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price)
    : TevkModel(entityId, name, sku, showImg, price)
{
}

} // namespace TevkStore
