#pragma once

#include <cmath>
#include <limits>

// A real number as an int inside [low, high]. Converting a double outside the int range to int is
// undefined, and such values come from files, devices and arithmetic on them: every conversion
// that may meet one goes through here. Inline, as grids call it in their inner loops.
class TevkClamp
{
public:
    TevkClamp() = delete;

    // Truncated toward zero inside the range; beyond it (infinities too) the bound on that side.
    // NaN stands for `nan`, itself then held inside the range.
    static int toInt(double value, int low = std::numeric_limits<int>::min(),
                     int high = std::numeric_limits<int>::max(), int nan = 0)
    {
        if (std::isnan(value))
            value = double(nan);
        if (value <= double(low))
            return low;
        if (value >= double(high))
            return high;
        return int(value);
    }
};
