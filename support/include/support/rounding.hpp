// Conversions of computed doubles to counts and indices.
#pragma once

#include <cstdint>

namespace support {

// Tolerant rounding: ceil and floor that forgive the few ulps a computed
// ratio may carry (so 3.0000000000000004 bins is 3, not 4), clamped to
// [0, 2147483647]; NaN gives 0.
int32_t tolerantCeil(double x);
int32_t tolerantFloor(double x);
// a == b, or b/a within a relative 4.44e-15; below 4.45e-307 in magnitude
// both count as zero.
bool tolerantEqual(double a, double b);

// Truncation toward zero as the ARM VFP unit converts, on every processor:
// above 2147483647 gives 2147483647, below -2147483648 gives -2147483648,
// NaN gives 0.
inline int32_t saturatingInt(double x) {
    if (x != x) return 0;
    if (x >= 2147483648.0) return INT32_MAX;
    if (x <= -2147483649.0) return INT32_MIN;
    return int32_t(x);
}
inline int32_t saturatingInt(float x) {
    if (x != x) return 0;
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x < -2147483648.0f) return INT32_MIN;
    return int32_t(x);
}

} // namespace support
