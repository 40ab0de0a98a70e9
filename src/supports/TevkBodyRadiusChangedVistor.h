#pragma once

#include "TevkVisits.h"

#include <QVector3D>

class TevkSupportBody;
class TevkSupportFoot;

// Resizes a body, brace or foot; the two points are carried, not applied.
class TevkBodyRadiusChangedVistor : public TevkNodeVistor,
                                    public TevkVisits<TevkSupportBody>,
                                    public TevkVisits<TevkSupportFoot>
{
public:
    TevkBodyRadiusChangedVistor(float radius, QVector3D startPoint, QVector3D endPoint);

    using TevkNodeVistor::apply;
    void apply(TevkSupportBody& node) override;
    void apply(TevkSupportFoot& node) override;
    void reset() override {}

private:
    float m_radius;
    QVector3D m_startPoint;
    QVector3D m_endPoint;
};
