/*
 * Turns simulation time into local key time and feeds it to every channel. Two durations work
 * together: m_originalDuration is the span of the keys, m_duration the time they should take to
 * play, and their ratio is the playing speed. The play mode then decides what happens to a local
 * time beyond the span.
 */
#include "TevkAnimation.h"

#include <cfloat>
#include <cmath>

void TevkAnimation::addChannel(QSharedPointer<TevkChannel> channel)
{
    m_channels.append(channel);
    // A duration set by hand differs from the key span and survives new channels.
    if (m_duration == m_originalDuration)
        computeDuration();
    else
        m_originalDuration = computeDurationFromChannels();
}

void TevkAnimation::removeChannel(QSharedPointer<TevkChannel> channel)
{
    const int index = m_channels.indexOf(channel);
    if (index >= 0)
        m_channels.remove(index);
    // Unlike addChannel(), this replaces a duration set by hand with the span of the remaining
    // channels.
    computeDuration();
}

double TevkAnimation::computeDurationFromChannels() const
{
    if (m_channels.isEmpty())
        return 0.0;
    // The limits start inverted, so the first channel replaces both.
    double tmin = DBL_MAX;
    double tmax = -DBL_MAX;
    for (const QSharedPointer<TevkChannel>& channel : m_channels) {
        const float start = static_cast<float>(channel->getStartTime());
        tmin = qMin(tmin, double(start));
        const float end = static_cast<float>(channel->getEndTime());
        tmax = qMax(tmax, double(end));
    }
    // Channels covering 1 to 3 and 2 to 6 give 6 - 1 = 5.
    return tmax - tmin;
}

void TevkAnimation::computeDuration()
{
    m_duration = computeDurationFromChannels();
    m_originalDuration = m_duration;
}

void TevkAnimation::setDuration(double duration)
{
    // Refreshes the span first, so that the speed is based on the current keys.
    m_originalDuration = computeDurationFromChannels();
    m_duration = duration;
}

bool TevkAnimation::update(double time, int priority)
{
    // Tried again on each update while the duration is 0, so keys filled in after addChannel() are
    // still picked up.
    if (m_duration == 0.0)
        computeDuration();
    // Without keys or with all keys at one time the duration stays 0; local time then runs at
    // the simulation's speed instead of becoming 0/0, which would sample the keys at NaN.
    const double speed = m_duration == 0.0 ? 1.0 : m_originalDuration / m_duration;
    // Keys spanning 2 seconds with a duration of 4 run at speed 0.5; started at 10, a time of 13
    // gives t = 1.5.
    double t = (time - m_startTime) * speed;

    switch (m_playMode) {
    case Once:
        // A time step can jump past the end, so the channels are sampled once more at the span
        // before false tells the manager to drop the animation.
        if (t > m_originalDuration) {
            for (const QSharedPointer<TevkChannel>& channel : qAsConst(m_channels))
                channel->update(m_originalDuration, m_weight, priority);
            return false;
        }
        break;
    case HoldLast:
        if (t > m_originalDuration)
            t = m_originalDuration;
        break;
    case Loop:
        if (m_originalDuration == 0.0)
            t = m_startTime;
        else if (t > m_originalDuration)
            t = std::fmod(t, m_originalDuration);
        break;
    case PingPong:
        if (m_originalDuration == 0.0) {
            t = m_startTime;
        } else {
            // Counts the spans already passed; odd ones play backwards. With a span of 2, t = 2.5
            // gives tt = 1 and a rest of 0.5, which becomes 1.5.
            const int tt = static_cast<int>(t / m_originalDuration);
            t = std::fmod(t, m_originalDuration);
            // In C++ the remainder takes the sign of tt, so a negative odd count gives -1.
            if (tt % 2 == 1 || tt % 2 == -1)
                t = m_originalDuration - t;
        }
        break;
    }

    // The weight starts at 0, which TemplateChannel skips as too small, so setWeight() has to come
    // before an update can show.
    for (const QSharedPointer<TevkChannel>& channel : qAsConst(m_channels))
        channel->update(t, m_weight, priority);
    return true;
}

void TevkAnimation::resetTargets()
{
    for (const QSharedPointer<TevkChannel>& channel : qAsConst(m_channels))
        channel->reset();
}
