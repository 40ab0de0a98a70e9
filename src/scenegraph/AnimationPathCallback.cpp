/*
 * Computes path time as the elapsed time less the offset, scaled by the multiplier.
 */
#include "AnimationPathCallback.h"

void AnimationPathCallback::operator()(TevkSceneView*) {}

double AnimationPathCallback::getAnimationTime() const
{
    return ((m_latestTime - m_firstTime) - m_timeOffset) * m_timeMultiplier;
}

void AnimationPathCallback::reset()
{
    m_firstTime = DBL_MAX;
}
