// Shared rules of the vector library: sizes, growth, output preparation,
// overflow guards, floors and tolerant rounding. Everything here is
// internal (hidden visibility); routines call these instead of restating
// the rules.
#pragma once

#include "libdsp.h"

#include <support/constants.hpp>
#include <support/floors.hpp>
#include <support/rounding.hpp>

#include <cmath>
#include <cstdint>

namespace dsp {

constexpr double kHuge = 1e100;
// 100·ln 10: where e^x reaches 1e100.
constexpr double kExpLimit = 230.25850929940458;
using support::kEpsilon;
using support::kHalfPi;
using support::kLnFloor;
using support::kLog10Floor;
using support::kLogFloorInput;
using support::kPi;
using support::kSmallestNormal;
using support::kTwoPi;
constexpr double kLog10E = 0.4342944819032518;

// Point count with a negative value counted as 0.
inline int32_t pointCount(const dsp_object *v) { return v->points > 0 ? v->points : 0; }
inline bool isComplex(const dsp_object *v) { return v->complex != 0; }
// Doubles held by a vector of this shape (64-bit, may exceed int32).
inline int64_t requiredDoubles(int32_t points, int32_t complexFlag) {
    if (points <= 0) return 0;
    return complexFlag ? int64_t(points) * 2 : int64_t(points);
}
inline int64_t requiredDoubles(const dsp_object *v) { return requiredDoubles(v->points, v->complex); }
// Doubles currently used by v (its required size).
inline int64_t usedDoubles(const dsp_object *v) { return requiredDoubles(v); }

// Growth (the one path through which every vector buffer grows).
int growDiscarding(dsp_object *v);
int growKeeping(dsp_object *v, int oldPoints, int oldComplex);
// Release an owned buffer (hook or built-in heap) and reset the record.
void releaseBuffer(dsp_object *v);

// Smallest power of two >= n (1 for n <= 1).
inline int64_t powerOfTwoAtLeast(int64_t n) {
    int64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}
// log2 n when n is a positive power of two, else -1.
inline int log2Exact(int64_t n) {
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
#if defined(__GNUC__)
    // By 32-bit halves: one instruction pair on the 32-bit target too.
    const uint32_t low = uint32_t(uint64_t(n));
    return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(uint32_t(uint64_t(n) >> 32));
#else
    int m = 0;
    while ((int64_t(1) << m) < n) ++m;
    return m;
#endif
}

// True when both records use the same element buffer.
inline bool sameBuffer(const dsp_object *a, const dsp_object *b) {
    return a == b || (a->data != nullptr && a->data == b->data);
}

// Output preparation of the two-operand routines: fails (-1, out untouched)
// on unequal point counts; otherwise out gets the mean spacing, a's point
// count and the given complex flag, and is grown keeping contents when it
// shares a buffer with an operand (so a widening keeps the operand values),
// discarding otherwise.
int prepareOutput(const dsp_object *a, const dsp_object *b, dsp_object *out, bool outComplex);
// The growth step alone: sets out's shape and grows it, keeping contents
// when out shares a buffer with a or b.
int shapeOutput(const dsp_object *a, const dsp_object *b, dsp_object *out, int32_t points,
                bool outComplex);

// True when x lies inside [-1e100, 1e100] (NaN counts as outside).
inline bool partInRange(double x) { return x <= kHuge && x >= -kHuge; }
// Squared magnitude with overflow guard: 1e100 when a part lies outside
// [-1e100, 1e100] (or is not a number), else re² + im².
inline double guardedMagSq(double re, double im) {
    if (!partInRange(re) || !partInRange(im)) return kHuge;
    return re * re + im * im;
}
// Part clamp: above 1e100 becomes 1e100; not at least -1e100 (NaN too)
// becomes -1e100.
inline double clampPart(double x) {
    if (x > kHuge) return kHuge;
    if (!(x >= -kHuge)) return -kHuge;
    return x;
}
// Logarithm floors, tolerant rounding and the saturating conversion live in
// the support library, shared with the sequencer.
using support::flooredLn;
using support::flooredLog10;
using support::saturatingInt;
using support::tolerantCeil;
using support::tolerantEqual;
using support::tolerantFloor;

// Runs body, the work of an exported routine that uses C++ containers or
// new, and returns its result, or `failure` when it throws (a failed
// allocation): no C++ exception leaves the C interface. The body's
// destructors release what it held; it must not leave a record half
// changed where it can throw.
template <class Body> int guardAllocations(int failure, Body &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace dsp
