// Shared pieces of the trace kernels: the saturating float-to-int
// conversion of the VFP unit, reproduced on every processor.
#pragma once

#include <cstdint>

namespace dsp {
namespace kernels {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951307855;

// Truncation toward zero; above 2147483647 gives 2147483647, below
// -2147483648 gives -2147483648, NaN gives 0.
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

} // namespace kernels
} // namespace dsp
