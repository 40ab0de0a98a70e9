#pragma once

#include "TevkVisits.h"

class TevkModelInstance;
// Stands a model instance on the build plate: moves it vertically so that the lowest point of its
// bounding box (in plate coordinates, its own transform included) lies at z = 0.
class TevkFloorInstanceVistor : public TevkNodeVistor, public TevkVisits<TevkModelInstance>
{
public:
    TevkFloorInstanceVistor();

    using TevkNodeVistor::apply;
    // Does not continue below the instance.
    void apply(TevkModelInstance& instance) override;
};
