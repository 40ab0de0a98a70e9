/*
 * Keeps the cart lines and tells registered delegates when a line is added or removed. addModel()
 * and delModel() change the list first and then call tell(), so delegates receive the new state.
 * CarModel's full definition is needed here because the lines are deleted in this code.
 */
#include "TevkStoreBuyCar.h"

#include "TevkStoreCarModel.h"

namespace TevkStore {

BuyCar::BuyCar(int quoteId) : m_quoteId(quoteId) {}

BuyCar::BuyCar(BuyCar* other) : m_quoteId(other ? other->m_quoteId : 0) {}

BuyCar& BuyCar::operator=(BuyCar* other)
{
    if (other)
        m_quoteId = other->m_quoteId;
    return *this;
}

BuyCar::~BuyCar()
{
    qDeleteAll(m_lines);
}

bool BuyCar::addModel(CarModel* line)
{
    m_lines.append(line);
    tell(1);
    return true;
}

bool BuyCar::delModel(const int& itemId)
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] && m_lines[i]->itemId() == itemId) {
            m_lines.removeAt(i);
            tell(3);
            return true;
        }
    }
    return false;
}

bool BuyCar::updateModel(int)
{
    return true;
}

void BuyCar::clearModel()
{
    // The list is emptied before the lines are deleted, so the cart never holds a pointer to a
    // deleted line.
    const QList<CarModel*> lines = m_lines;
    m_lines.clear();
    qDeleteAll(lines);
}

void BuyCar::registerDelegate(IDelegate* delegate)
{
    m_delegates.append(delegate);
}

void BuyCar::unRegisterDelegate(IDelegate* delegate)
{
    m_delegates.removeOne(delegate);
}

void BuyCar::tell(int code)
{
    const QList<IDelegate*> snapshot = m_delegates;
    for (IDelegate* delegate : snapshot) {
        if (m_delegates.contains(delegate))
            delegate->cartChanged(code, m_lines);
    }
}

} // namespace TevkStore
