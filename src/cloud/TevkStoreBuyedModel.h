/*
 * Extends the common store model with two file paths, a purchase time and a summary. The
 * constructor fills everything at once, and each setter replaces one value without checking it.
 */
#pragma once

#include "TevkStoreModelSummary.h"
#include "TevkStoreTevkModel.h"

namespace TevkStore {

// A model the user has bought: where its files are and when it was bought.
class BuyedModel : public TevkModel
{
public:
    // stlPath, kstlPath and purchasedTime are neighbouring texts, so swapping two of them still
    // compiles; keep the order at the call.
    BuyedModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price,
               const QString& stlPath, const QString& kstlPath, const QString& purchasedTime, ModelSummary summary);

    QString Stl_Path() const { return m_stlPath; }
    void setStl_Path(const QString& address) { m_stlPath = address; }
    QString Kstl_Path() const { return m_kstlPath; }
    void setKstl_Path(const QString& address) { m_kstlPath = address; }
    QString purchasedTime() const { return m_purchasedTime; }
    void setPurchasedTime(const QString& time) { m_purchasedTime = time; }
    // Returns a copy: changing it has no effect until it is passed back through setModelSummary().
    ModelSummary summary() const { return m_summary; }
    void setModelSummary(const ModelSummary& summary) { m_summary = summary; }

private:
    QString m_stlPath;
    QString m_kstlPath;
    QString m_purchasedTime;
    ModelSummary m_summary;
};

} // namespace TevkStore
