#include "TevkSupportHead.h"

TevkSupportHead::TevkSupportHead() = default;

TevkSupportHead::TevkSupportHead(const TevkSupportHead& other) : TevkSupportInstance(other) {}

void TevkSupportHead::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}
