#pragma once

#include "TevkTarget.h"

#include <QQuaternion>

template <typename T> class TemplateTarget : public TevkTarget
{
public:
    TemplateTarget() : m_target() {}
    explicit TemplateTarget(const T& value) : m_target(value) {}

    const T& getValue() const { return m_target; }
    void setValue(const T& value) { m_target = value; }

    // Within one layer values average by weight; a lower layer gets only the share left over.
    void update(float weight, const T& value, int priority)
    {
        const float t = blendFactor(weight, value, priority);
        if (t < 0.0f)
            return;
        lerp(t, value);
    }

private:
    // Returns -1 when the value was taken as it is (first write after a reset).
    float blendFactor(float weight, const T& value, int priority)
    {
        if (m_weight == 0.0f && m_priorityWeight == 0.0f) {
            m_priorityWeight = weight;
            m_lastPriority = priority;
            m_target = value;
            return -1.0f;
        }
        if (priority != m_lastPriority) {
            m_weight = static_cast<float>(double(m_weight) + double(m_priorityWeight) * (1.0 - double(m_weight)));
            m_priorityWeight = 0.0f;
            m_lastPriority = priority;
        }
        m_priorityWeight += weight;
        return static_cast<float>(double(weight) * (1.0 - double(m_weight)) / double(m_priorityWeight));
    }

    void lerp(float t, const T& value) { m_target = m_target * (1.0f - t) + value * t; }

    T m_target;
};

// Rotations take the shorter way: a value on the opposite hemisphere is blended negated.
template <> inline void TemplateTarget<QQuaternion>::lerp(float t, const QQuaternion& value)
{
    const float dot = m_target.scalar() * value.scalar() + m_target.x() * value.x() + m_target.y() * value.y() +
                      m_target.z() * value.z();
    const float share = dot < 0.0f ? -t : t;
    m_target = m_target * (1.0f - t) + value * share;
    const float lengthSquared = m_target.lengthSquared();
    if (lengthSquared != 1.0f && lengthSquared != 0.0f)
        m_target.normalize();
}
