#pragma once

#include "TevkVisits.h"

#include <QVector3D>

class TevkSupportJoint;

// Moves a joint. Acts on the node that accepts it and goes no further.
class TevkJointPositionChangedVistor : public TevkNodeVistor, public TevkVisits<TevkSupportJoint>
{
public:
    explicit TevkJointPositionChangedVistor(QVector3D position);

    using TevkNodeVistor::apply;
    void apply(TevkSupportJoint& node) override;
    void reset() override {}

private:
    QVector3D m_position;
};
