#pragma once

#include <QList>

namespace TevkStore {

class CarModel;

// The signed-in user's shopping cart: the service's quote id and the cart lines, owned here.
class BuyCar
{
public:
    class IDelegate
    {
    public:
        // code 1 after a line was added, 3 after one was removed; lines as they are now.
        virtual void cartChanged(int code, QList<CarModel*> lines) = 0;
        virtual ~IDelegate() = default;
    };

    explicit BuyCar(int quoteId);
    // Takes over the other cart's quote id only.
    explicit BuyCar(BuyCar* other);
    BuyCar& operator=(BuyCar* other);
    ~BuyCar();
    BuyCar(const BuyCar&) = delete;
    BuyCar& operator=(const BuyCar&) = delete;

    int quote_id() const { return m_quoteId; }
    void setQuote_id(int id) { m_quoteId = id; }
    QList<CarModel*> getV_CarModelList() const { return m_lines; }
    // Replaces the lines without deleting the old ones and without telling anyone.
    void setV_CarModelList(const QList<CarModel*>& lines) { m_lines = lines; }

    bool addModel(CarModel* line);
    // Takes out the first line with that item id (not deleted); false when there is none.
    bool delModel(const int& itemId);
    bool updateModel(int itemId);
    // Deletes every line; nobody is told.
    void clearModel();

    void registerDelegate(IDelegate* delegate);
    void unRegisterDelegate(IDelegate* delegate);

private:
    void tell(int code);

    int m_quoteId = 0;
    QList<CarModel*> m_lines;
    QList<IDelegate*> m_delegates;
};

} // namespace TevkStore
