/*
 * Tests a float against a small tolerance instead of exact zero.
 */
#include "Util.h"

#include <cmath>

namespace UTIL {

bool Util::isZero(float value)
{
    return static_cast<double>(std::fabs(value)) < 1e-6;
}

} // namespace UTIL
