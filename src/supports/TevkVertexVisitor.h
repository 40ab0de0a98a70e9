#pragma once

#include "TevkVisits.h"

class TevkModelData;
class TevkModelInstance;

// Refreshes the drawn corner positions of every model it walks.
class TevkVertexVisitor : public TevkNodeVistor, public TevkVisits<TevkModelInstance>, public TevkVisits<TevkModelData>
{
public:
    TevkVertexVisitor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

    using TevkNodeVistor::apply;
    void apply(TevkModelInstance& instance) override;
    void apply(TevkModelData& data) override;
};
