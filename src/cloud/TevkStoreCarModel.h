/*
 * Adds to the common store model what a cart line needs: its ids, a quantity and two marks. BuyCar
 * owns such lines and finds them by itemId().
 */
#pragma once

#include "TevkStoreTevkModel.h"

namespace TevkStore {

// One line of the shopping cart.
class CarModel : public TevkModel
{
public:
    // Three ints follow each other here, so a swap compiles unnoticed: 7, 42, 2 means item id 7,
    // product id 42 and ModelNum 2.
    CarModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price, int itemId,
             int productId, int modelNum, bool isOffSale);

    int itemId() const { return m_itemId; }
    void setItemId(int id) { m_itemId = id; }
    int ModelNum() const { return m_modelNum; }
    void setModelNum(int n) { m_modelNum = n; }
    int getProduct_id() const { return m_productId; }
    void setProduct_id(int id) { m_productId = id; }
    bool getIsOffSale() const { return m_isOffSale; }
    void setIsOffSale(bool offSale) { m_isOffSale = offSale; }
    // Ticked for checkout on the store page.
    bool getB_isBuy() const { return m_isBuy; }
    void setB_isBuy(bool buy) { m_isBuy = buy; }

private:
    int m_itemId;
    int m_modelNum;
    int m_productId;
    bool m_isOffSale;
    bool m_isBuy = false;
};

} // namespace TevkStore
