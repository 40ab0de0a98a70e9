#pragma once

#include "TevkStoreTevkModel.h"

namespace TevkStore {

// A store model as one entry of the user's wish list.
class FavoriteModel : public TevkModel
{
public:
    FavoriteModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price);
};

} // namespace TevkStore
