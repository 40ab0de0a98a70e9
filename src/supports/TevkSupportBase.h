#pragma once

#include "TevkSupportInstance.h"

// The raft under a model's supports.
class TevkSupportBase : public TevkSupportInstance
{
public:
    TevkSupportBase();
    TevkSupportBase(const TevkSupportBase& other);

    void accept(TevkNodeVistor& visitor) override;
};
