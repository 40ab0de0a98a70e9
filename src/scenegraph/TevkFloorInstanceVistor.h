#pragma once

#include "TevkNodeVistor.h"

// Stands a model instance on the build plate: moves it vertically so that the lowest point of its
// bounding box (in plate coordinates, its own transform included) lies at z = 0.
class TevkFloorInstanceVistor : public TevkNodeVistor
{
public:
    TevkFloorInstanceVistor();

    using TevkNodeVistor::apply;
    // Does not continue below the instance.
    void apply(TevkModelInstance& instance) override;
};
