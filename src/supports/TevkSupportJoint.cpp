/*
 * Makes a joint node from a template mesh, with the centre as its position and the radius as an
 * even scale, so the size lies in the transform and not in the mesh.
 */
#include "TevkSupportJoint.h"

#include "TevkDirector.h"
#include "TevkSupportData.h"
#include "TevkSupportJointBuilder.h"

TevkSupportJoint::TevkSupportJoint() = default;

TevkSupportJoint::TevkSupportJoint(QVector3D center, float radius)
{
    setPosition(center);
    setRadius(radius);
    TevkSupportJointBuilder builder;
    TevkDirector director(&builder);
    replaceMesh({}, director.StartMakeSupport(TevkSupportParam::Plus));
}

TevkSupportJoint::TevkSupportJoint(const TevkSupportJoint& other) : TevkSupportInstance(other), radius(other.radius) {}

void TevkSupportJoint::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

// The scale is the radius itself, not the diameter as for a foot: 3 gives (3, 3, 3).
void TevkSupportJoint::setRadius(float value)
{
    radius = value;
    setScale(QVector3D(value, value, value));
}
