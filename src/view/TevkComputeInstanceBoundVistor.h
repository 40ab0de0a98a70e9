#pragma once

#include "TevkBoundingBoxf.h"
#include "TevkVisits.h"

class TevkModelInstance;

// Gathers the union of the boxes of the model instances below a node, each in its parent's
// coordinates; the snapshot cameras are framed with it. Supports and meshes below an instance
// are not visited on their own.
class TevkComputeInstanceBoundVistor : public TevkNodeVistor, public TevkVisits<TevkModelInstance>
{
public:
    TevkComputeInstanceBoundVistor();

    void reset() override;
    TevkBoundingBoxf getBoundingBox() const { return m_boundingBox; }

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& instance) override;

private:
    TevkBoundingBoxf m_boundingBox; // empty until an instance is met
};
