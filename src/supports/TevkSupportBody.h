#pragma once

#include "TevkSupportInstance.h"

// The column of a support.
class TevkSupportBody : public TevkSupportInstance
{
public:
    TevkSupportBody();
    TevkSupportBody(const TevkSupportBody& other);

    void accept(TevkNodeVistor& visitor) override;
};
