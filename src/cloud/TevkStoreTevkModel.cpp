/*
 * Stores the constructor's values exactly as given, with no range or emptiness check.
 */
#include "TevkStoreTevkModel.h"

namespace TevkStore {

TevkModel::TevkModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price,
                     int downloadNum, int wishNum, int reviewNum, int score, const QString& authorImg,
                     int licenseContents)
    : m_entityId(entityId), m_name(name), m_sku(sku), m_showImg(showImg), m_price(price), m_downloadNum(downloadNum),
      m_wishNum(wishNum), m_reviewNum(reviewNum), m_score(score), m_authorImg(authorImg),
      m_licenseContents(licenseContents)
{
}

// Virtual in the header, so deleting a derived model through a base pointer also runs the derived
// destructor.
TevkModel::~TevkModel() = default;

} // namespace TevkStore
