#pragma once

// Accumulator into which the channels of all playing animations blend one value, layer by
// layer of priority.
class TevkTarget
{
public:
    TevkTarget() = default;
    virtual ~TevkTarget();

    void reset()
    {
        m_weight = 0.0f;
        m_priorityWeight = 0.0f;
    }

    float getWeight() const { return m_weight; }
    float getPriorityWeight() const { return m_priorityWeight; }
    int getLastPriority() const { return m_lastPriority; }

protected:
    float m_weight = 0.0f;         // share already taken by higher-priority layers
    float m_priorityWeight = 0.0f; // sum of the weights blended so far in the current layer
    int m_lastPriority = 0;        // layer that wrote last
};
