#pragma once

#include "TevkSupportInstance.h"

// The raft under a model's supports.
class TevkSupportBase : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportBase();
    TevkSupportBase(const TevkSupportBase& other);

    void accept(TevkNodeVistor& visitor) override;
};
