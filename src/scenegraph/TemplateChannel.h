/*
 * Connects a typed sampler to a typed target: update() samples the keys at the given time and
 * passes the value, with weight and priority, to the target, which does the blending. Until both
 * are present an update has no effect. Start and end times come from the sampler's keys alone.
 */
#pragma once

#include "TemplateTarget.h"
#include "TevkChannel.h"

#include <QQuaternion>
#include <QVector3D>

// The value a channel starts from before sampling: zero vector, identity rotation, 0.0.
template <typename T> inline T tevkDefaultChannelValue()
{
    return T();
}
template <> inline float tevkDefaultChannelValue<float>()
{
    return 0.0f;
}

template <typename SamplerType> class TemplateChannel : public TevkChannel
{
public:
    using UsingType = typename SamplerType::UsingType;
    using TargetType = TemplateTarget<UsingType>;

    TemplateChannel() = default;

    void update(double time, float weight, int priority) override
    {
        // Weights below this are too small to show; widening keeps a float 0.0001 below it.
        if (double(weight) < 0.0001)
            return;
        if (!m_sampler || !m_target)
            return;
        // The sampler leaves its result untouched when it has no keys, so the target then receives
        // this default instead of an indeterminate value.
        UsingType value = tevkDefaultChannelValue<UsingType>();
        m_sampler->getValueAt(time, value);
        m_target->update(weight, value, priority);
    }

    void reset() override
    {
        if (m_target)
            m_target->reset();
    }

    QSharedPointer<TevkTarget> getTarget() override { return m_target; }

    bool setTarget(const QSharedPointer<TevkTarget>& target) override
    {
        // A target of another value type casts to null, and the target held before is dropped in
        // that case too.
        m_target = target.template dynamicCast<TargetType>();
        // The pointers match only if the cast succeeded; a null argument clears the target and
        // returns true.
        return m_target.data() == target.data();
    }

    TevkSampler* getSampler() override { return m_sampler.data(); }

    // The channel keeps ownership of the sampler; the caller gets a plain pointer to it.
    SamplerType* getOrCreateSampler()
    {
        if (!m_sampler)
            m_sampler = QSharedPointer<SamplerType>::create();
        return m_sampler.data();
    }

    QSharedPointer<TargetType> getTargetTyped() const { return m_target; }

    double getStartTime() const override
    {
        // Without a sampler, a key list or keys, the start time reads as 0.0.
        const auto keys = m_sampler ? m_sampler->getKeyframeContainerTyped() : nullptr;
        if (!keys || keys->isEmpty())
            return 0.0;
        // The first key is the earliest only if the keys were appended in ascending time.
        return keys->first().getTime();
    }

    double getEndTime() const override
    {
        const auto keys = m_sampler ? m_sampler->getKeyframeContainerTyped() : nullptr;
        if (!keys || keys->isEmpty())
            return 0.0;
        return keys->last().getTime();
    }

private:
    QSharedPointer<TargetType> m_target;
    QSharedPointer<SamplerType> m_sampler;
};
