// Tolerant rounding: ceil and floor that forgive the few ulps a computed
// ratio may carry.
#include "support/rounding.hpp"

#include <cmath>

namespace support {

namespace {
constexpr double kIntMax = 2147483647.0;
constexpr double kTinyNormal = 4.450147717014403e-307;
// 1 - 20ε, 1 + 20ε and 20ε (ε = 2^-52): the tolerance of the rounding.
constexpr double kBelowOne = 0.9999999999999956;
constexpr double kAboveOne = 1.0000000000000044;
constexpr double kNearZero = 4.440892098500626e-15;
} // namespace

int32_t tolerantCeil(double x) {
    if (x > kIntMax) return INT32_MAX;
    if (!(x >= 0)) return 0;
    double r = x > 0.5 ? std::ceil(x * kBelowOne) : std::ceil(x - kNearZero);
    return int32_t(r);
}

int32_t tolerantFloor(double x) {
    if (x > kIntMax) return INT32_MAX;
    if (!(x >= 0)) return 0;
    double r = x > 0.5 ? std::floor(x * kAboveOne) : std::floor(x + kNearZero);
    if (r > kIntMax) return INT32_MAX;
    return int32_t(r);
}

bool tolerantEqual(double a, double b) {
    if (a == b) return true;
    if (std::fabs(a) > kTinyNormal) {
        double ratio = b / a;
        return ratio >= kBelowOne && ratio <= kAboveOne;
    }
    return std::fabs(b) <= kTinyNormal;
}

} // namespace support
