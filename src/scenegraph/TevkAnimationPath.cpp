/*
 * Finds the control point for a time: the loop mode first folds the time into the span of the
 * keys, then the two neighbouring points are blended. A path that plays once gives its last point
 * to the first query past the end and false to later ones, because m_pastEnd is not cleared again.
 */
#include "TevkAnimationPath.h"

#include <cmath>

void TevkAnimationPath::insert(double time, const ControlPoint& point)
{
    // A second point at the same time replaces the first.
    m_points.insert(time, point);
}

bool TevkAnimationPath::getInterpolatedControlPoint(double time, ControlPoint& point) const
{
    if (m_points.isEmpty())
        return false;
    const double first = m_points.firstKey();
    const double last = m_points.lastKey();
    const double span = last - first;

    // A looping path of one point has no span to fold the time into (0/0); it always shows it.
    if ((m_loopMode == LOOP || m_loopMode == SWING) && span <= 0.0) {
        time = first;
    } else if (m_loopMode == LOOP) {
        // Taking the floor also folds times before the start: keys from 0 to 4 and a time of -1
        // give f = -0.25, a fraction of 0.75 and so time 3.
        const double f = (time - first) / span;
        time = first + (f - std::floor(f)) * span;
    } else if (m_loopMode == SWING) {
        // One period is there and back, hence twice the span. For keys from 0 to 4, time 6 gives g
        // = 0.75, mirrored to 0.25, which is time 2 on the way back.
        const double f = (time - first) / (2.0 * span);
        double g = f - std::floor(f);
        if (g > 0.5)
            g = 1.0 - g;
        time = first + 2.0 * g * span;
    }

    // Finds the first key not below the time, so a time exactly on a later key blends with r = 1.
    const auto second = m_points.lowerBound(time);
    // Covers times up to the first key and keeps std::prev below from stepping before the start.
    if (second == m_points.begin()) {
        point = second.value();
        return true;
    }
    if (second == m_points.end()) {
        if (m_pastEnd)
            return false;
        point = m_points.last();
        m_pastEnd = true;
        return true;
    }
    const auto before = std::prev(second);
    // Map keys are distinct, so the divisor is not zero.
    const float r = static_cast<float>((time - before.key()) / (second.key() - before.key()));
    const ControlPoint& a = before.value();
    const ControlPoint& b = second.value();
    point.setPosition(a.getPosition() * (1.0f - r) + b.getPosition() * r);
    point.setRotation(QQuaternion::slerp(a.getRotation(), b.getRotation(), r));
    point.setScale(a.getScale() * (1.0f - r) + b.getScale() * r);
    return true;
}
