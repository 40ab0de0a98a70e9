#include "TevkSupportFoot.h"

TevkSupportFoot::TevkSupportFoot() = default;

TevkSupportFoot::TevkSupportFoot(const TevkSupportFoot& other) : TevkSupportInstance(other) {}

void TevkSupportFoot::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}
