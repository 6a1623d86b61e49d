// Computed values as indices and counts, and the check of a computed width
// or spacing. Every double that becomes an index or count goes through the
// one saturating conversion (NaN 0, clamped to the int range), every index
// that reads a vector is clamped into it, and a 64-bit count saturates to
// the int range.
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
// n clamped to the int range.
inline int32_t clampToInt(int64_t n) { return n < INT32_MIN ? INT32_MIN : (n > INT32_MAX ? INT32_MAX : int32_t(n)); }

// A width, spacing or rate that is finite and above 0.
inline bool finitePositive(double v) { return std::isfinite(v) && v > 0.0; }

} // namespace tarvik
