#include "TevkCollectSceneInfoVistor.h"

#include "TevkModelInstance.h"

TevkCollectSceneInfoVistor::TevkCollectSceneInfoVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkCollectSceneInfoVistor::reset()
{
    m_sceneInfo.clear();
    m_current = nullptr;
}

void TevkCollectSceneInfoVistor::apply(TevkModelInstance& instance)
{
    m_current = &instance;
    traverse(instance);
}

void TevkCollectSceneInfoVistor::apply(TevkModelData& model)
{
    QVector<TevkModelInstance*>& instances = m_sceneInfo[&model];
    // A mesh met outside any instance still gets its entry, but no null instance that a caller
    // would then dereference.
    if (m_current)
        instances.append(m_current);
}
