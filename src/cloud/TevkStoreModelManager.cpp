/*
 * Holds the store page's models in one lazily created list that owns them, so a pointer taken from
 * it dangles once its model is removed or the list is cleared.
 */
#include "TevkStoreModelManager.h"

#include "TevkStoreTevkModel.h"

namespace TevkStore {

ModelManager* ModelManager::getInstance()
{
    static ModelManager* instance = new ModelManager;
    return instance;
}

void ModelManager::addModel(TevkModel* model)
{
    m_models.append(model);
}

void ModelManager::removeModel(TevkModel* model)
{
    const int index = m_models.indexOf(model);
    if (index < 0)
        return;
    m_models.removeAt(index);
    delete model;
}

void ModelManager::clearAllModel()
{
    // The list is emptied before the models are deleted, so it never holds a freed pointer.
    const QList<TevkModel*> models = m_models;
    m_models.clear();
    qDeleteAll(models);
}

bool ModelManager::isContaint(int entityId) const
{
    for (const TevkModel* model : m_models) {
        if (model && model->entity_id() == entityId)
            return true;
    }
    return false;
}

} // namespace TevkStore
