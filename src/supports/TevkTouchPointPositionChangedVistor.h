#pragma once

#include "TevkVisits.h"

#include <QVector3D>

class TevkTouchSupportInstance;

// Moves a touch point. Acts on the node that accepts it and goes no further.
class TevkTouchPointPositionChangedVistor : public TevkNodeVistor, public TevkVisits<TevkTouchSupportInstance>
{
public:
    explicit TevkTouchPointPositionChangedVistor(QVector3D position);

    using TevkNodeVistor::apply;
    void apply(TevkTouchSupportInstance& node) override;
    void reset() override {}

private:
    QVector3D m_position;
};
