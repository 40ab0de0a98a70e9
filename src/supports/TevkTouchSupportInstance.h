#pragma once

#include "TevkSupportInstance.h"

// The touch point where a support meets the model.
class TevkTouchSupportInstance : public TevkSupportInstance
{
public:
    TevkTouchSupportInstance();
    TevkTouchSupportInstance(const TevkTouchSupportInstance& other);

    void accept(TevkNodeVistor& visitor) override;
};
