/*
 * Builds a bought model: the shared store fields go to TevkModel, the rest into its own members.
 * The summary is taken by value and moved, which saves a second copy.
 */
#include "TevkStoreBuyedModel.h"

#include <utility>

namespace TevkStore {

BuyedModel::BuyedModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price,
                       const QString& stlPath, const QString& kstlPath, const QString& purchasedTime,
                       ModelSummary summary)
    : TevkModel(entityId, name, sku, showImg, price), m_stlPath(stlPath), m_kstlPath(kstlPath),
      m_purchasedTime(purchasedTime), m_summary(std::move(summary))
{
}

} // namespace TevkStore
