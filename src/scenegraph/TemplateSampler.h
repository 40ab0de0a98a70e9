/*
 * Joins a key list with an interpolator type F, which supplies the value type, the key type and
 * the getValue() that blends between keys. The list is created on demand and shared by pointer, so
 * keys appended through that pointer take part in the next getValueAt().
 */
#pragma once

#include "TemplateKeyframeContainer.h"
#include "TevkSampler.h"

template <typename F> class TemplateSampler : public TevkSampler
{
public:
    using FunctorType = F;
    using UsingType = typename F::UsingType;
    using KeyframeType = typename F::KeyframeType;
    using KeyframeContainerType = TemplateKeyframeContainer<KeyframeType>;

    TemplateSampler() = default;

    QSharedPointer<KeyframeContainer> getKeyframeContainer() override { return m_keyframes; }

    QSharedPointer<KeyframeContainerType> getOrCreateKeyframeContainer()
    {
        if (!m_keyframes)
            m_keyframes = QSharedPointer<KeyframeContainerType>::create();
        return m_keyframes;
    }
    // Null until getOrCreateKeyframeContainer() has run, so callers check it.
    QSharedPointer<KeyframeContainerType> getKeyframeContainerTyped() const { return m_keyframes; }

    // Leaves result unchanged when there are no keys.
    void getValueAt(double time, UsingType& result) const
    {
        if (m_keyframes)
            m_functor.getValue(*m_keyframes, time, result);
    }

private:
    // Called from a const method, so the getValue() of F must be const as well.
    F m_functor;
    QSharedPointer<KeyframeContainerType> m_keyframes;
};
