#pragma once

#include "TevkChannel.h"

#include <QSharedPointer>
#include <QString>
#include <QVector>

// A set of channels played together under one duration, weight, start time and play mode.
class TevkAnimation
{
public:
    // A fixed type: a mode taken from a number may be none of these, and then plays the keys
    // unfolded, as the switch in update() leaves it (without one, such a value is undefined).
    enum PlayMode : int
    {
        Once = 0,
        HoldLast = 1,
        Loop = 2,
        PingPong = 3
    };

    TevkAnimation() = default;

    void addChannel(QSharedPointer<TevkChannel> channel);
    void removeChannel(QSharedPointer<TevkChannel> channel);
    QVector<QSharedPointer<TevkChannel>>& getChannels() { return m_channels; }
    const QVector<QSharedPointer<TevkChannel>>& getChannels() const { return m_channels; }

    void computeDuration();
    double computeDurationFromChannels() const;
    void setDuration(double duration);
    double getDuration() const { return m_duration; }
    double getKeySpan() const { return m_originalDuration; }

    void setWeight(float weight) { m_weight = weight; }
    float getWeight() const { return m_weight; }
    void setPlayMode(PlayMode mode) { m_playMode = mode; }
    PlayMode getPlayMode() const { return m_playMode; }
    void setStartTime(double time) { m_startTime = time; }
    double getStartTime() const { return m_startTime; }
    void setName(const QString& name) { m_name = name; }
    const QString& getName() const { return m_name; }

    // Evaluates every channel at the local time of the given simulation time; false once a
    // Once animation has run past its keys.
    bool update(double time, int priority = 0);
    void resetTargets();

private:
    double m_duration = 0.0;         // playing duration, seconds
    double m_originalDuration = 0.0; // span covered by the channels' keys, seconds
    float m_weight = 0.0f;
    double m_startTime = 0.0; // simulation time of local time 0, seconds
    PlayMode m_playMode = Loop;
    QVector<QSharedPointer<TevkChannel>> m_channels;
    QString m_name;
};
