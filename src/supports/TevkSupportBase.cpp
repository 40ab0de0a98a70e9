#include "TevkSupportBase.h"

TevkSupportBase::TevkSupportBase() = default;

TevkSupportBase::TevkSupportBase(const TevkSupportBase& other) : TevkSupportInstance(other) {}

void TevkSupportBase::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}
