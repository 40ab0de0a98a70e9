#pragma once

#include "TevkSupportInstance.h"

// The touch point where a support meets the model.
class TevkTouchSupportInstance : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkTouchSupportInstance();
    TevkTouchSupportInstance(const TevkTouchSupportInstance& other);

    void accept(TevkNodeVistor& visitor) override;
};
