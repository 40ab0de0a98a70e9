/*
 * Computes a rotation for a given time from keys in ascending time. Times outside the keys take
 * the first or last rotation; inside, the base class finds the interval and the two neighbours are
 * blended.
 */
#pragma once

#include "TemplateInterpolatorBase.h"

#include <QQuaternion>

// Spherical blend of rotations between neighbouring keys.
template <typename TYPE, typename KEY> class TemplateSphericalLinearInterpolator : public TemplateInterpolatorBase
{
public:
    using UsingType = TYPE;
    using KeyframeType = KEY;

    void getValue(const TemplateKeyframeContainer<KEY>& keys, double time, TYPE& result) const
    {
        // Result stays as the caller set it, so it needs a valid value beforehand.
        if (keys.isEmpty())
            return;
        // Handling both ends first means the search below runs on a time strictly between the
        // first and last key.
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
        // For keys at 2 and 4 and a time of 2.5 this is 0.5 / 2 = 0.25.
        const float blend =
            static_cast<float>((time - keys[i].getTime()) / (keys[i + 1].getTime() - keys[i].getTime()));
        result = QQuaternion::slerp(keys[i].getValue(), keys[i + 1].getValue(), blend);
    }
};
