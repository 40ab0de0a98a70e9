#pragma once

#include <QList>
#include <QObject>

namespace TevkStore {

class TevkModel;

// The models of the store page shown now, owned here.
class ModelManager : public QObject
{
    Q_OBJECT
public:
    static ModelManager* getInstance();

    void addModel(TevkModel* model);
    // Takes the first occurrence out of the list and deletes it; a model that is not in the list
    // is left alone (deleting it could free a tile's own copy or a model held twice).
    void removeModel(TevkModel* model);
    void clearAllModel();
    QList<TevkModel*> model_list() const { return m_models; }
    // Replaces the list; the old models are not deleted.
    void setModel_list(const QList<TevkModel*>& list) { m_models = list; }
    bool isContaint(int entityId) const;

private:
    ModelManager() = default;
    QList<TevkModel*> m_models;
};

} // namespace TevkStore
