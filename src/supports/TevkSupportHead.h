#pragma once

#include "TevkSupportInstance.h"

// The cone from the touch point down to the support body.
class TevkSupportHead : public TevkSupportInstance
{
public:
    TevkSupportHead();
    TevkSupportHead(const TevkSupportHead& other);

    void accept(TevkNodeVistor& visitor) override;
};
