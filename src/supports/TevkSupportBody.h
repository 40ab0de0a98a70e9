#pragma once

#include "TevkSupportInstance.h"

// The column of a support.
class TevkSupportBody : public TevkSupportInstance
{
public:
    using VisitBase = TevkSupportInstance; // visitors without an apply for this class see it as this

    TevkSupportBody();
    TevkSupportBody(const TevkSupportBody& other);

    void accept(TevkNodeVistor& visitor) override;
};
