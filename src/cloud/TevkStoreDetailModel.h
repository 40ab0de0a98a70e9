/*
 * Extends the common store model with what the detail page shows. The constructor takes just the
 * wish-list mark and the description, so setImgList() and setSummary() have to follow before
 * imgList() and getSummary() return anything useful.
 */
#pragma once

#include "TevkStoreModelSummary.h"
#include "TevkStoreTevkModel.h"

#include <QStringList>

namespace TevkStore {

// The model shown on the store's detail page.
class DetailModel : public TevkModel
{
public:
    DetailModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price,
                int wishList, const QString& description);

    int wishList() const { return m_wishList; }
    void setWishList(int mark) { m_wishList = mark; }
    // Returns a copy, so a picture is added by changing the copy and passing the whole list to
    // setImgList().
    QStringList imgList() const { return m_imgList; }
    void setImgList(const QStringList& list) { m_imgList = list; }
    QString description() const { return m_description; }
    void setDescription(const QString& text) { m_description = text; }
    ModelSummary getSummary() const { return m_summary; }
    // Copies every field, empty ones included.
    void setSummary(const ModelSummary& summary) { m_summary = summary; }

private:
    int m_wishList;
    QStringList m_imgList;
    QString m_description;
    ModelSummary m_summary;
};

} // namespace TevkStore
