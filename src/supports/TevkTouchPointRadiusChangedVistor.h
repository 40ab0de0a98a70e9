#pragma once

#include "TevkVisits.h"

#include <QVector3D>

class TevkTouchSupportInstance;

// Resizes a touch point (its scale follows). Acts on the node that accepts it and goes no further.
class TevkTouchPointRadiusChangedVistor : public TevkNodeVistor, public TevkVisits<TevkTouchSupportInstance>
{
public:
    explicit TevkTouchPointRadiusChangedVistor(float radius);

    using TevkNodeVistor::apply;
    void apply(TevkTouchSupportInstance& node) override;
    void reset() override {}

private:
    float m_radius;
};
