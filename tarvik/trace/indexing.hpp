// Bin and bucket indices from computed positions: every conversion goes
// through the one saturating conversion (NaN 0, clamped to the int range),
// and every index that reads a vector is clamped into it.
#pragma once

#include <support/rounding.hpp>

#include <cmath>
#include <cstdint>

namespace tarvik {

inline int32_t floorIndex(double x) { return support::saturatingInt(std::floor(x)); }
inline int32_t ceilIndex(double x) { return support::saturatingInt(std::ceil(x)); }
inline int32_t truncIndex(double x) { return support::saturatingInt(x); }
// i clamped to [0, n - 1] (n > 0).
inline int32_t clampIndex(int64_t i, int32_t n) { return i < 0 ? 0 : (i >= n ? n - 1 : int32_t(i)); }

} // namespace tarvik
