#pragma once

#include "TevkSupportInstance.h"

// The foot that stands a support on the plate.
class TevkSupportFoot : public TevkSupportInstance
{
public:
    TevkSupportFoot();
    TevkSupportFoot(const TevkSupportFoot& other);

    void accept(TevkNodeVistor& visitor) override;
};
