#pragma once

#include "TevkVisits.h"

#include <QVector3D>

class TevkSupportJoint;

// Resizes a joint (its scale follows). Acts on the node that accepts it and goes no further.
class TevkJointRadiusChangedVistor : public TevkNodeVistor, public TevkVisits<TevkSupportJoint>
{
public:
    explicit TevkJointRadiusChangedVistor(float radius);

    using TevkNodeVistor::apply;
    void apply(TevkSupportJoint& node) override;
    void reset() override {}

private:
    float m_radius;
};
