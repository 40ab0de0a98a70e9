#pragma once

#include "TevkVisits.h"

class TevkModelData;
// Finds the mesh below a model instance, for the exporters: every mesh visited replaces the one
// remembered, so the answer is the last one met. One visitor may be reused for several instances.
class TevkCollectModelVisitor : public TevkNodeVistor, public TevkVisits<TevkModelData>
{
public:
    TevkCollectModelVisitor();

    using TevkNodeVistor::apply;
    void apply(TevkModelData& model) override;

    // Null when no mesh was met.
    TevkModelData* getModelData() const { return m_model; }

private:
    TevkModelData* m_model = nullptr; // not owned
};
