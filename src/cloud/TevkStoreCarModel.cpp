/*
 * Builds a cart line by passing the shared store fields to TevkModel and keeping the cart's own
 * numbers and off-sale mark.
 */
#include "TevkStoreCarModel.h"

namespace TevkStore {

CarModel::CarModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price,
                   int itemId, int productId, int modelNum, bool isOffSale)
    : TevkModel(entityId, name, sku, showImg, price), m_itemId(itemId), m_modelNum(modelNum), m_productId(productId),
      m_isOffSale(isOffSale)
{
}

} // namespace TevkStore
