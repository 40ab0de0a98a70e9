#pragma once

#include "TevkCallback.h"

#include <cfloat>

// The clock of an animation path.
class AnimationPathCallback : public TevkCallback
{
public:
    AnimationPathCallback() = default;

    void operator()(TevkSceneView* view) override;
    double getAnimationTime() const;
    void reset();

    void setTimeOffset(double offset) { m_timeOffset = offset; }
    void setTimeMultiplier(double multiplier) { m_timeMultiplier = multiplier; }

private:
    double m_timeOffset = 0.0; // seconds
    double m_timeMultiplier = 1.0;
    double m_firstTime = DBL_MAX; // seconds; DBL_MAX until a first time is known
    double m_latestTime = 0.0;    // seconds
};
