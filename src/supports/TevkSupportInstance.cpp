#include "TevkSupportInstance.h"

TevkSupportInstance::TevkSupportInstance()
{
    // Supports stay out of the renderer's outline pass.
    m_nodeMask &= ~WhiteLineMask;
}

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
