#pragma once

#include "TevkSupportInstance.h"

// The foot that stands a support on the plate.
class TevkSupportFoot : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportFoot();
    TevkSupportFoot(const TevkSupportFoot& other);

    void accept(TevkNodeVistor& visitor) override;
};
