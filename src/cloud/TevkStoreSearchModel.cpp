/*
 * Forwards five values; the base's defaults fill the counts, score, author image and licence.
 */
#include "TevkStoreSearchModel.h"

namespace TevkStore {

SearchModel::SearchModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price)
    : TevkModel(entityId, name, sku, showImg, price)
{
}

} // namespace TevkStore
