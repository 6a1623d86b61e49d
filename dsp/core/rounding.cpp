// Tolerant rounding: ceil and floor that forgive the few ulps a computed
// ratio may carry (so 3.0000000000000004 bins is 3, not 4).
#include "internal.hpp"

#include <cmath>

namespace dsp {

namespace {
constexpr double kIntMax = 2147483647.0;
constexpr double kTinyNormal = 4.450147717014403e-307;
} // namespace

int32_t tolerantCeil(double x) {
    if (x > kIntMax) return INT32_MAX;
    if (!(x >= 0)) return 0;
    double r = x > 0.5 ? std::ceil(x * 0.9999999999999956) : std::ceil(x - 4.440892098500626e-15);
    return int32_t(r);
}

int32_t tolerantFloor(double x) {
    if (x > kIntMax) return INT32_MAX;
    if (!(x >= 0)) return 0;
    double r = x > 0.5 ? std::floor(x * 1.0000000000000044) : std::floor(x + 4.440892098500626e-15);
    if (r > kIntMax) return INT32_MAX;
    return int32_t(r);
}

bool tolerantEqual(double a, double b) {
    if (a == b) return true;
    if (std::fabs(a) > kTinyNormal) {
        double ratio = b / a;
        return ratio >= 0.9999999999999956 && ratio <= 1.0000000000000044;
    }
    return std::fabs(b) <= kTinyNormal;
}

} // namespace dsp
