#pragma once

#include "KeyframeContainer.h"

#include <QSharedPointer>

// Untyped sampler: the keys of one channel and how they are interpolated.
class TevkSampler
{
public:
    TevkSampler() = default;
    virtual ~TevkSampler() = default;
    virtual QSharedPointer<KeyframeContainer> getKeyframeContainer() = 0;
};
