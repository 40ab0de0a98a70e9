/*
 * Places the shared ball mesh at a touch point and sizes it through the node's scale, leaving the
 * mesh itself unchanged.
 */
#include "TevkTouchSupportInstance.h"

#include "TevkDirector.h"
#include "TevkSupportData.h"
#include "TevkSupportTouchPointBuilder.h"

TevkTouchSupportInstance::TevkTouchSupportInstance() = default;

TevkTouchSupportInstance::TevkTouchSupportInstance(QVector3D center, float radius)
{
    setPosition(center);
    setRadius(radius);
    TevkSupportTouchPointBuilder builder;
    TevkDirector director(&builder);
    // The builder ignores the shape, so Plus has no effect on the mesh.
    replaceMesh({}, director.StartMakeSupport(TevkSupportParam::Plus));
}

TevkTouchSupportInstance::TevkTouchSupportInstance(const TevkTouchSupportInstance& other)
    : TevkSupportInstance(other), radius(other.radius)
{
}

void TevkTouchSupportInstance::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkTouchSupportInstance::setRadius(float value)
{
    radius = value;
    // Radius and scale must change together: 0.4 gives a scale of 0.4 on each axis.
    setScale(QVector3D(value, value, value));
}
