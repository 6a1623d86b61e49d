// Two doubles as one value type for the vectorised kernels: the (re, im)
// parts of a complex point, or two neighbouring real samples; and, in a
// unit compiled for AVX2, four doubles (Quad).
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

#include "simd_target.hpp"

namespace dsp {
namespace simd {
namespace {

// Besides the lane operations, every lane type offers what the FIR
// kernels (filters/kernels.hpp) need for complex points: everyPoint(p)
// (the point at p in every point slot), spreadReals(p) (each of the
// kDoubles/2 reals from p twice), alternating(a, b) ((a, b) in every
// point slot), swapParts (re and im of every point exchanged) and
// loadSpaced(p, gap) (points at p, p + gap, ... in the point slots), and
// kBlock and kComplexBlock, the numbers of independent sums the kernels
// with real and with complex weights run side by side (what the target's
// registers hold).
struct PairScalar {
    double lo, hi;
    static constexpr int kDoubles = 2;
    static constexpr int kBlock = 4;
    static constexpr int kComplexBlock = 3;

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
    static PairScalar everyPoint(const double *p) { return load(p); }
    static PairScalar spreadReals(const double *p) { return {p[0], p[0]}; }
    static PairScalar alternating(double a, double b) { return {a, b}; }
    static PairScalar swapParts(PairScalar a) { return {a.hi, a.lo}; }
    static PairScalar loadSpaced(const double *p, int) { return load(p); }
    static PairScalar add(PairScalar a, PairScalar b) { return {a.lo + b.lo, a.hi + b.hi}; }
    static PairScalar sub(PairScalar a, PairScalar b) { return {a.lo - b.lo, a.hi - b.hi}; }
    static PairScalar mul(PairScalar a, PairScalar b) { return {a.lo * b.lo, a.hi * b.hi}; }
    static PairScalar scale(PairScalar a, double r) { return {a.lo * r, a.hi * r}; }
};

#if DSP_SIMD_HAVE_SSE2
struct PairSse2 {
    __m128d v;
    static constexpr int kDoubles = 2;
    static constexpr int kBlock = 8;
    static constexpr int kComplexBlock = 8;

    static PairSse2 load(const double *p) { return {_mm_loadu_pd(p)}; }
    static void store(double *p, PairSse2 a) { _mm_storeu_pd(p, a.v); }
    static PairSse2 make(double lo, double hi) { return {_mm_set_pd(hi, lo)}; }
    static PairSse2 zero() { return {_mm_setzero_pd()}; }
    static PairSse2 lowBoth(PairSse2 a) { return {_mm_unpacklo_pd(a.v, a.v)}; }
    static PairSse2 highBoth(PairSse2 a) { return {_mm_unpackhi_pd(a.v, a.v)}; }
    static PairSse2 everyPoint(const double *p) { return load(p); }
    static PairSse2 spreadReals(const double *p) { return {_mm_load1_pd(p)}; }
    static PairSse2 alternating(double a, double b) { return make(a, b); }
    static PairSse2 swapParts(PairSse2 a) { return {_mm_shuffle_pd(a.v, a.v, 1)}; }
    static PairSse2 loadSpaced(const double *p, int) { return load(p); }
    static PairSse2 add(PairSse2 a, PairSse2 b) { return {_mm_add_pd(a.v, b.v)}; }
    static PairSse2 sub(PairSse2 a, PairSse2 b) { return {_mm_sub_pd(a.v, b.v)}; }
    static PairSse2 mul(PairSse2 a, PairSse2 b) { return {_mm_mul_pd(a.v, b.v)}; }
    static PairSse2 scale(PairSse2 a, double r) { return {_mm_mul_pd(a.v, _mm_set1_pd(r))}; }
};
using Pair = PairSse2;
#else
using Pair = PairScalar;
#endif

#if defined(DSP_SIMD_AVX2_UNIT) && DSP_SIMD_HAVE_AVX2_UNITS
// Four doubles in one AVX2 register (only in a unit compiled for AVX2,
// which defines DSP_SIMD_AVX2_UNIT): two complex points or four reals.
struct Quad {
    __m256d v;
    static constexpr int kDoubles = 4;
    static constexpr int kBlock = 8;
    static constexpr int kComplexBlock = 8;

    static Quad load(const double *p) { return {_mm256_loadu_pd(p)}; }
    static void store(double *p, Quad a) { _mm256_storeu_pd(p, a.v); }
    static Quad zero() { return {_mm256_setzero_pd()}; }
    static Quad everyPoint(const double *p) { return {_mm256_broadcast_pd(reinterpret_cast<const __m128d *>(p))}; }
    static Quad spreadReals(const double *p) {
        return {_mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), 0x50)};
    }
    static Quad alternating(double a, double b) { return {_mm256_set_pd(b, a, b, a)}; }
    static Quad swapParts(Quad a) { return {_mm256_permute_pd(a.v, 5)}; }
    static Quad loadSpaced(const double *p, int gap) {
        return {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + gap), 1)};
    }
    static Quad add(Quad a, Quad b) { return {_mm256_add_pd(a.v, b.v)}; }
    static Quad sub(Quad a, Quad b) { return {_mm256_sub_pd(a.v, b.v)}; }
    static Quad mul(Quad a, Quad b) { return {_mm256_mul_pd(a.v, b.v)}; }
    static Quad scale(Quad a, double r) { return {_mm256_mul_pd(a.v, _mm256_set1_pd(r))}; }
};
#endif

// The lane-wise operators of every lane type here, from its add, sub, mul
// and scale.
template <class L> using LaneOf = decltype(L::add(L{}, L{}));
template <class L> inline LaneOf<L> operator+(L a, L b) { return L::add(a, b); }
template <class L> inline LaneOf<L> operator-(L a, L b) { return L::sub(a, b); }
template <class L> inline LaneOf<L> operator*(L a, L b) { return L::mul(a, b); }
template <class L> inline LaneOf<L> operator*(L a, double r) { return L::scale(a, r); }
template <class L> inline LaneOf<L> &operator+=(L &a, L b) { return a = L::add(a, b); }

} // namespace
} // namespace simd
} // namespace dsp
