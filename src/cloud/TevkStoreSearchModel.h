#pragma once

#include "TevkStoreTevkModel.h"

namespace TevkStore {

// A store model as one hit of a store search.
class SearchModel : public TevkModel
{
public:
    SearchModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price);
};

} // namespace TevkStore
