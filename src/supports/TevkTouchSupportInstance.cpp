#include "TevkTouchSupportInstance.h"

TevkTouchSupportInstance::TevkTouchSupportInstance() = default;

TevkTouchSupportInstance::TevkTouchSupportInstance(const TevkTouchSupportInstance& other) : TevkSupportInstance(other)
{
}

void TevkTouchSupportInstance::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}
