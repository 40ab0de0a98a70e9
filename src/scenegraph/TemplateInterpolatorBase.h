#pragma once

#include "TemplateKeyframeContainer.h"

// Stateless base of the interpolators: finds the key interval that holds a time.
class TemplateInterpolatorBase
{
public:
    // Index i of the last key with a time strictly below the given time (for ascending keys
    // starting below it); 0 for one key; -1 with a debug message for no keys.
    template <typename T> static int getKeyIndexFromTime(const TemplateKeyframeContainer<T>& keys, double time)
    {
        const KeyframeContainer& container = keys;
        const int n = static_cast<int>(container.size());
        if (n == 0) {
            reportEmptyContainer();
            return -1;
        }
        if (n == 1)
            return 0;
        int lo = 0;
        int hi = n;
        int mid = n / 2;
        while (mid != lo) {
            if (time > keys[mid].getTime())
                lo = mid;
            else
                hi = mid;
            mid = (lo + hi) / 2;
        }
        return lo;
    }

private:
    static void reportEmptyContainer();
};
