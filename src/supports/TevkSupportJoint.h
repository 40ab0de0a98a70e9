#pragma once

#include "TevkSupportInstance.h"

// The ball joint between two support segments.
class TevkSupportJoint : public TevkSupportInstance
{
public:
    TevkSupportJoint();
    TevkSupportJoint(const TevkSupportJoint& other);

    void accept(TevkNodeVistor& visitor) override;
};
