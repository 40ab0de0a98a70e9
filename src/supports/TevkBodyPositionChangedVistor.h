#pragma once

#include "TevkVisits.h"

#include <QVector3D>

class TevkSupportBody;

// Moves the ends of a body or brace; the radius is carried, not applied. Acts on the node that accepts it and goes no
// further.
class TevkBodyPositionChangedVistor : public TevkNodeVistor, public TevkVisits<TevkSupportBody>
{
public:
    TevkBodyPositionChangedVistor(float radius, QVector3D startPoint, QVector3D endPoint);

    using TevkNodeVistor::apply;
    void apply(TevkSupportBody& node) override;
    void reset() override {}

private:
    float m_radius;
    QVector3D m_startPoint;
    QVector3D m_endPoint;
};
