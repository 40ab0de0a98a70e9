#pragma once

#include "TevkVisits.h"

#include <QMap>
#include <QVector>

class TevkModelData;
class TevkModelInstance;
// Tells which model instances use each mesh (copies of a model share one), so that repair and
// arrangement can work once per mesh: every mesh met is listed with the instance it was met under.
class TevkCollectSceneInfoVistor : public TevkNodeVistor,
                                   public TevkVisits<TevkModelInstance>,
                                   public TevkVisits<TevkModelData>
{
public:
    using SceneInfo = QMap<TevkModelData*, QVector<TevkModelInstance*>>;

    TevkCollectSceneInfoVistor();

    void reset() override;

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& instance) override;
    void apply(TevkModelData& model) override;

    // Meshes in pointer order, each with its instances in traversal order.
    SceneInfo getSceneInfo() const { return m_sceneInfo; }

private:
    SceneInfo m_sceneInfo;
    TevkModelInstance* m_current = nullptr; // not owned
};
