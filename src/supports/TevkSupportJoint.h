#pragma once

#include "TevkSupportInstance.h"

#include <QVector3D>

// The ball joint between support segments: the shared joint ball scaled by the radius.
class TevkSupportJoint : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportJoint(); // no mesh; for readers that fill the node themselves
    TevkSupportJoint(QVector3D center, float radius);
    TevkSupportJoint(const TevkSupportJoint& other);

    void accept(TevkNodeVistor& visitor) override;

    QVector3D getCenter() const { return getPosition(); }
    void setCenter(const QVector3D& center) { setPosition(center); }
    float getRadius() const { return radius; }
    void setRadius(float value);

private:
    float radius = 0.0f; // mm
};
