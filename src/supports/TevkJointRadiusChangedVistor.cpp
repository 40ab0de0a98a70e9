/*
 * Hands the radius stored at construction to each joint visited, whatever radius it had before.
 */
#include "TevkJointRadiusChangedVistor.h"

#include "TevkSupportJoint.h"

TevkJointRadiusChangedVistor::TevkJointRadiusChangedVistor(float radius)
    : TevkNodeVistor(TRAVERSE_ALL_CHILDREN), m_radius(radius)
{
}

void TevkJointRadiusChangedVistor::apply(TevkSupportJoint& node)
{
    node.setRadius(m_radius);
}
