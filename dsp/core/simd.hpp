// Two doubles as one value type for the vectorised kernels: the (re, im)
// parts of a complex point, or two neighbouring real samples.
//
// PairScalar is plain C++; it is what every target without double-precision
// SIMD runs (the 32-bit ARM VFP among them, where a 128-bit vector type
// would be split into core-register moves and stack round trips). PairSse2
// keeps both lanes in one SSE2 register. Both perform the same IEEE
// operation on each lane (no fused multiply-add), so a kernel written once
// over `Pair` gives identical results on every target. The complex point
// types of the transforms (transforms/cx.hpp) follow the same pattern.
//
// Internal linkage: a unit compiled for other instructions (AVX2) may
// include this, and no copy may be shared between units.
#pragma once

#if defined(__SSE2__) && !defined(DSP_SIMD_SCALAR_ONLY)
#include <emmintrin.h>
#define DSP_SIMD_HAVE_SSE2 1
#else
#define DSP_SIMD_HAVE_SSE2 0
#endif

namespace dsp {
namespace simd {
namespace {

struct PairScalar {
    double lo, hi;

    static PairScalar load(const double *p) { return {p[0], p[1]}; }
    static void store(double *p, PairScalar a) {
        p[0] = a.lo;
        p[1] = a.hi;
    }
    static PairScalar make(double lo, double hi) { return {lo, hi}; }
    static PairScalar zero() { return {0.0, 0.0}; }
    // (lo, lo) and (hi, hi).
    static PairScalar lowBoth(PairScalar a) { return {a.lo, a.lo}; }
    static PairScalar highBoth(PairScalar a) { return {a.hi, a.hi}; }
};
inline PairScalar operator+(PairScalar a, PairScalar b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline PairScalar operator-(PairScalar a, PairScalar b) { return {a.lo - b.lo, a.hi - b.hi}; }
inline PairScalar operator*(PairScalar a, PairScalar b) { return {a.lo * b.lo, a.hi * b.hi}; }
inline PairScalar operator*(PairScalar a, double r) { return {a.lo * r, a.hi * r}; }
inline PairScalar &operator+=(PairScalar &a, PairScalar b) { return a = a + b; }

#if DSP_SIMD_HAVE_SSE2
struct PairSse2 {
    __m128d v;

    static PairSse2 load(const double *p) { return {_mm_loadu_pd(p)}; }
    static void store(double *p, PairSse2 a) { _mm_storeu_pd(p, a.v); }
    static PairSse2 make(double lo, double hi) { return {_mm_set_pd(hi, lo)}; }
    static PairSse2 zero() { return {_mm_setzero_pd()}; }
    static PairSse2 lowBoth(PairSse2 a) { return {_mm_unpacklo_pd(a.v, a.v)}; }
    static PairSse2 highBoth(PairSse2 a) { return {_mm_unpackhi_pd(a.v, a.v)}; }
};
inline PairSse2 operator+(PairSse2 a, PairSse2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline PairSse2 operator-(PairSse2 a, PairSse2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline PairSse2 operator*(PairSse2 a, PairSse2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline PairSse2 operator*(PairSse2 a, double r) { return {_mm_mul_pd(a.v, _mm_set1_pd(r))}; }
inline PairSse2 &operator+=(PairSse2 &a, PairSse2 b) { return a = a + b; }
using Pair = PairSse2;
#else
using Pair = PairScalar;
#endif

} // namespace
} // namespace simd
} // namespace dsp
