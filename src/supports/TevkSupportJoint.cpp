#include "TevkSupportJoint.h"

TevkSupportJoint::TevkSupportJoint() = default;

TevkSupportJoint::TevkSupportJoint(const TevkSupportJoint& other) : TevkSupportInstance(other) {}

void TevkSupportJoint::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}
