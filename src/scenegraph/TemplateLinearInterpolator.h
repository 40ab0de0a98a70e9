#pragma once

#include "TemplateInterpolatorBase.h"

// Straight-line blend between neighbouring keys; holds the first and last key outside them.
template <typename TYPE, typename KEY> class TemplateLinearInterpolator : public TemplateInterpolatorBase
{
public:
    using UsingType = TYPE;
    using KeyframeType = KEY;

    void getValue(const TemplateKeyframeContainer<KEY>& keys, double time, TYPE& result) const
    {
        if (keys.isEmpty())
            return;
        if (time >= keys.last().getTime()) {
            result = keys.last().getValue();
            return;
        }
        if (time <= keys.first().getTime()) {
            result = keys.first().getValue();
            return;
        }
        const int i = getKeyIndexFromTime(keys, time);
        // Only a time that compares with nothing (NaN) gets here without a following key.
        if (i < 0 || i + 1 >= keys.QVector<TemplateKeyframe<KEY>>::size()) {
            result = keys.first().getValue();
            return;
        }
        const float blend =
            static_cast<float>((time - keys[i].getTime()) / (keys[i + 1].getTime() - keys[i].getTime()));
        result = keys[i].getValue() * (1.0f - blend) + keys[i + 1].getValue() * blend;
    }
};
