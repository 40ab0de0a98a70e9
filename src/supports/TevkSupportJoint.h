#pragma once

#include "TevkSupportInstance.h"

// The ball joint between two support segments.
class TevkSupportJoint : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportJoint();
    TevkSupportJoint(const TevkSupportJoint& other);

    void accept(TevkNodeVistor& visitor) override;
};
