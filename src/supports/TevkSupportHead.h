#pragma once

#include "TevkSupportInstance.h"

// The cone from the touch point down to the support body.
class TevkSupportHead : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportHead();
    TevkSupportHead(const TevkSupportHead& other);

    void accept(TevkNodeVistor& visitor) override;
};
