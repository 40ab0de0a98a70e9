#include "TevkSupportInstance.h"

TevkSupportInstance::TevkSupportInstance() = default;

TevkSupportInstance::TevkSupportInstance(const TevkSupportInstance& other)
    : TevkPositionAttitudeTransfrom(other), m_showState(other.m_showState)
{
}

void TevkSupportInstance::accept(TevkNodeVistor& visitor)
{
    acceptAs(visitor, *this);
}

void TevkSupportInstance::traverse(TevkNodeVistor& visitor)
{
    if (m_showState == Shown)
        TevkPositionAttitudeTransfrom::traverse(visitor);
}
