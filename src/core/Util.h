#pragma once

namespace UTIL {

class Util
{
public:
    Util() {}
    // |value| < 1e-6, compared in double precision so that a float written as 1e-6 (just below
    // it once rounded) still counts as zero. NaN is not zero.
    static bool isZero(float value);
};

} // namespace UTIL
