#pragma once

#include "TevkVisits.h"

#include <QVector3D>

class TevkSupportFoot;

// Moves the ends of a foot. Acts on the node that accepts it and goes no further.
class TevkFootPositionChangedVistor : public TevkNodeVistor, public TevkVisits<TevkSupportFoot>
{
public:
    TevkFootPositionChangedVistor(QVector3D startPoint, QVector3D endPoint);

    using TevkNodeVistor::apply;
    void apply(TevkSupportFoot& node) override;
    void reset() override {}

private:
    QVector3D m_startPoint;
    QVector3D m_endPoint;
};
