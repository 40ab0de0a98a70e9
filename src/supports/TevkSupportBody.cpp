#include "TevkSupportBody.h"

TevkSupportBody::TevkSupportBody() = default;

TevkSupportBody::TevkSupportBody(const TevkSupportBody& other) : TevkSupportInstance(other) {}

void TevkSupportBody::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}
