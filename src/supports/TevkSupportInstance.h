#pragma once

#include "TevkPositionAttitudeTransfrom.h"

// Base of the support part nodes. A hidden support is still visited itself, but nothing below it.
class TevkSupportInstance : public TevkPositionAttitudeTransfrom
{
public:
    using VisitBase = TevkPositionAttitudeTransfrom; // visitors without an apply for this class see it as this

    enum SupportShowState : qint32
    {
        Hidden = 0,
        Shown = 1
    };

    TevkSupportInstance();
    TevkSupportInstance(const TevkSupportInstance& other);

    void accept(TevkNodeVistor& visitor) override;
    void traverse(TevkNodeVistor& visitor) override;

    SupportShowState showState() const { return m_showState; }
    void setShowState(const SupportShowState& state) { m_showState = state; }

protected:
    SupportShowState m_showState = Shown;
};
