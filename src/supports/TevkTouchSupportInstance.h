#pragma once

#include "TevkSupportInstance.h"

#include <QVector3D>

// The ball where a support meets the model: the shared ball template scaled by the radius.
class TevkTouchSupportInstance : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkTouchSupportInstance(); // no mesh; for readers that fill the node themselves
    TevkTouchSupportInstance(QVector3D center, float radius);
    TevkTouchSupportInstance(const TevkTouchSupportInstance& other);

    void accept(TevkNodeVistor& visitor) override;

    QVector3D getCenter() const { return getPosition(); }
    void setCenter(const QVector3D& center) { setPosition(center); }
    float getRadius() const { return radius; }
    void setRadius(float value);

private:
    float radius = 0.0f; // mm
};
