// Complex doubles as value types for the transform kernels.
//
// The kernels are templates over these types. CxScalar is plain C++ and is
// what every target without double-precision SIMD (the 32-bit ARM VFP
// among them) runs; CxSse2 keeps the (re, im) pair in one SSE2 register;
// CxPair (AVX2 with FMA, only in the translation unit compiled for it,
// which defines DSP_SIMD_AVX2_UNIT) holds two consecutive points.
// CxScalar and CxSse2 perform the same IEEE operations on each part in the
// same order (no fused multiply-add), so their results are identical;
// CxPair fuses the multiply-adds of its complex products, so its results
// agree with theirs within rounding.
//
// Twiddle tables store one entry per group of kPoints consecutive
// positions in the layout of the type (kTwiddleDoubles doubles): CxScalar (c, s); CxSse2 (c, c, -s, s); CxPair
// (c0, c0, c1, c1, -s0, s0, -s1, s1), for the twiddle c + i·s
// (putTwiddleEntry).
//
// Everything here has internal linkage: the AVX2 unit compiles these
// functions with other instructions, and no copy may be shared between
// units.
#pragma once

#include "simd_target.hpp"

// Loop and inlining hints of the transform kernels (GCC and clang).
#if defined(__GNUC__)
#define DSP_UNROLL _Pragma("GCC unroll 16")
#define DSP_UNROLL2 _Pragma("GCC unroll 2")
#define DSP_NOINLINE __attribute__((noinline))
#else
#define DSP_UNROLL
#define DSP_UNROLL2
#define DSP_NOINLINE
#endif

namespace dsp {
namespace fft {
namespace {

constexpr double kHalfSqrt2 = 0.70710678118654752440;

// Twiddle layouts of the tables (see putTwiddleEntry), and for the
// two-point type the same shifted by one point: pairs (1, 2), (3, 4), ...
// for buffers that start 16 bytes past a 32-byte boundary, so that the
// pairs of points stay within 32-byte units of memory.
enum TwiddleLayout : int {
    kLayoutScalar,
    kLayoutSse2,
    kLayoutPair,
    kLayoutPairNatural,
    kLayoutPairShifted,
    kLayoutPairNaturalShifted,
    kLayouts
};

struct CxScalar {
    double re, im;
    static constexpr int kPoints = 1;
    static constexpr int kTwiddleDoubles = 2;
    static constexpr TwiddleLayout kLayout = kLayoutScalar;

    static CxScalar load(const double *p) { return {p[0], p[1]}; }
    static void store(double *p, CxScalar a) {
        p[0] = a.re;
        p[1] = a.im;
    }
    static CxScalar make(double re, double im) { return {re, im}; }
    // a * (-i) and a * (+i).
    static CxScalar mulNegI(CxScalar a) { return {a.im, -a.re}; }
    static CxScalar mulPosI(CxScalar a) { return {-a.im, a.re}; }
    static CxScalar conj(CxScalar a) { return {a.re, -a.im}; }
    // a * w and a * conj(w), w given as the pair (c, s) = (re w, im w).
    static CxScalar mul(CxScalar a, CxScalar w) {
        return {a.re * w.re - a.im * w.im, a.im * w.re + a.re * w.im};
    }
    static CxScalar mulConj(CxScalar a, CxScalar w) {
        return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
    }
    // A constant twiddle held for every point.
    using Rotor = CxScalar;
    static Rotor rotor(double c, double s) { return {c, s}; }
    static CxScalar rot(CxScalar a, Rotor w) { return mul(a, w); }
    static CxScalar rotConj(CxScalar a, Rotor w) { return mulConj(a, w); }
    // A table entry.
    static CxScalar tw(CxScalar a, const double *e) { return mul(a, {e[0], e[1]}); }
    static CxScalar twConj(CxScalar a, const double *e) { return mulConj(a, {e[0], e[1]}); }
    static constexpr int kCompactDoubles = kTwiddleDoubles;
    static CxScalar twCompact(CxScalar a, const double *e) { return tw(a, e); }
    static CxScalar twCompactConj(CxScalar a, const double *e) { return twConj(a, e); }
    // a * (1 - i)/√2 and a * (-1 - i)/√2, two additions and two products.
    static CxScalar eighth(CxScalar a) { return {(a.re + a.im) * kHalfSqrt2, (a.im - a.re) * kHalfSqrt2}; }
    static CxScalar eighthConj(CxScalar a) { return {(a.re - a.im) * kHalfSqrt2, (a.im + a.re) * kHalfSqrt2}; }
    static CxScalar threeEighths(CxScalar a) {
        return {(a.im - a.re) * kHalfSqrt2, -((a.re + a.im) * kHalfSqrt2)};
    }
    static CxScalar threeEighthsConj(CxScalar a) {
        return {-((a.re + a.im) * kHalfSqrt2), (a.re - a.im) * kHalfSqrt2};
    }
};
// acc + a·r for a real r (a product and a sum).
inline CxScalar mulAdd(CxScalar acc, CxScalar a, double r) { return {acc.re + a.re * r, acc.im + a.im * r}; }
inline CxScalar operator+(CxScalar a, CxScalar b) { return {a.re + b.re, a.im + b.im}; }
inline CxScalar operator-(CxScalar a, CxScalar b) { return {a.re - b.re, a.im - b.im}; }
inline CxScalar operator*(CxScalar a, double r) { return {a.re * r, a.im * r}; }

#if DSP_SIMD_HAVE_SSE2
struct CxSse2 {
    __m128d v;
    static constexpr int kPoints = 1;
    static constexpr int kTwiddleDoubles = 4;
    static constexpr TwiddleLayout kLayout = kLayoutSse2;

    static CxSse2 load(const double *p) { return {_mm_loadu_pd(p)}; }
    static void store(double *p, CxSse2 a) { _mm_storeu_pd(p, a.v); }
    static CxSse2 make(double re, double im) { return {_mm_set_pd(im, re)}; }
    static __m128d swap(__m128d a) { return _mm_shuffle_pd(a, a, 1); }
    static __m128d signLow() { return _mm_set_pd(0.0, -0.0); }
    static __m128d signHigh() { return _mm_set_pd(-0.0, 0.0); }
    static CxSse2 mulNegI(CxSse2 a) { return {_mm_xor_pd(swap(a.v), signHigh())}; }
    static CxSse2 mulPosI(CxSse2 a) { return {_mm_xor_pd(swap(a.v), signLow())}; }
    static CxSse2 conj(CxSse2 a) { return {_mm_xor_pd(a.v, signHigh())}; }
    // (re c, im c) + (-(im s), re s): the same two products and one sum
    // per part as the scalar form.
    static CxSse2 mul(CxSse2 a, CxSse2 w) {
        __m128d c = _mm_unpacklo_pd(w.v, w.v);
        __m128d s = _mm_unpackhi_pd(w.v, w.v);
        __m128d t1 = _mm_mul_pd(a.v, c);
        __m128d t2 = _mm_mul_pd(swap(a.v), s);
        return {_mm_add_pd(t1, _mm_xor_pd(t2, signLow()))};
    }
    static CxSse2 mulConj(CxSse2 a, CxSse2 w) {
        __m128d c = _mm_unpacklo_pd(w.v, w.v);
        __m128d s = _mm_unpackhi_pd(w.v, w.v);
        __m128d t1 = _mm_mul_pd(a.v, c);
        __m128d t2 = _mm_mul_pd(swap(a.v), s);
        return {_mm_add_pd(t1, _mm_xor_pd(t2, signHigh()))};
    }
    // (re c, im c) ± (im·(-s), re s).
    static CxSse2 mulCcNs(CxSse2 a, __m128d cc, __m128d ns) {
        return {_mm_add_pd(_mm_mul_pd(a.v, cc), _mm_mul_pd(swap(a.v), ns))};
    }
    static CxSse2 mulCcNsConj(CxSse2 a, __m128d cc, __m128d ns) {
        return {_mm_sub_pd(_mm_mul_pd(a.v, cc), _mm_mul_pd(swap(a.v), ns))};
    }
    struct Rotor {
        __m128d cc, ns;
    };
    static Rotor rotor(double c, double s) { return {_mm_set1_pd(c), _mm_set_pd(s, -s)}; }
    static CxSse2 rot(CxSse2 a, Rotor w) { return mulCcNs(a, w.cc, w.ns); }
    static CxSse2 rotConj(CxSse2 a, Rotor w) { return mulCcNsConj(a, w.cc, w.ns); }
    static CxSse2 tw(CxSse2 a, const double *e) { return mulCcNs(a, _mm_loadu_pd(e), _mm_loadu_pd(e + 2)); }
    static CxSse2 twConj(CxSse2 a, const double *e) {
        return mulCcNsConj(a, _mm_loadu_pd(e), _mm_loadu_pd(e + 2));
    }
    static constexpr int kCompactDoubles = kTwiddleDoubles;
    static CxSse2 twCompact(CxSse2 a, const double *e) { return tw(a, e); }
    static CxSse2 twCompactConj(CxSse2 a, const double *e) { return twConj(a, e); }
    // The scalar forms: (re + im, im - re)·h, (re - im, im + re)·h,
    // (im - re, -re - im)·h and (-im - re, re - im)·h.
    static __m128d half() { return _mm_set1_pd(kHalfSqrt2); }
    static CxSse2 eighth(CxSse2 a) { return {_mm_mul_pd(_mm_add_pd(a.v, _mm_xor_pd(swap(a.v), signHigh())), half())}; }
    static CxSse2 eighthConj(CxSse2 a) {
        return {_mm_mul_pd(_mm_add_pd(a.v, _mm_xor_pd(swap(a.v), signLow())), half())};
    }
    static CxSse2 threeEighths(CxSse2 a) {
        return {_mm_mul_pd(_mm_sub_pd(_mm_xor_pd(swap(a.v), signHigh()), a.v), half())};
    }
    static CxSse2 threeEighthsConj(CxSse2 a) {
        return {_mm_mul_pd(_mm_sub_pd(_mm_xor_pd(swap(a.v), signLow()), a.v), half())};
    }
};
inline CxSse2 mulAdd(CxSse2 acc, CxSse2 a, double r) { return {_mm_add_pd(acc.v, _mm_mul_pd(a.v, _mm_set1_pd(r)))}; }
inline CxSse2 operator+(CxSse2 a, CxSse2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline CxSse2 operator-(CxSse2 a, CxSse2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline CxSse2 operator*(CxSse2 a, double r) { return {_mm_mul_pd(a.v, _mm_set1_pd(r))}; }
using Cx = CxSse2;
#else
using Cx = CxScalar;
#endif

#if defined(DSP_SIMD_AVX2_UNIT) && DSP_SIMD_HAVE_AVX2_UNITS
// Two points (re0, im0, re1, im1): consecutive points, or the same
// position of two rows (loadRows). Complex products as one product and
// one fused multiply-add.
struct CxPair {
    __m256d v;
    static constexpr int kPoints = 2;
    static constexpr int kTwiddleDoubles = 8;
    static constexpr TwiddleLayout kLayout = kLayoutPair;

    static CxPair load(const double *p) { return {_mm256_loadu_pd(p)}; }
    static void store(double *p, CxPair a) { _mm256_storeu_pd(p, a.v); }
    // Point lo in the low half, point hi in the high half.
    static CxPair loadRows(const double *lo, const double *hi) {
        return {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(lo)), _mm_loadu_pd(hi), 1)};
    }
    static void storeRows(double *lo, double *hi, CxPair a) {
        _mm_storeu_pd(lo, _mm256_castpd256_pd128(a.v));
        _mm_storeu_pd(hi, _mm256_extractf128_pd(a.v, 1));
    }
    static __m256d swap(__m256d a) { return _mm256_permute_pd(a, 5); }
    // The two points exchanged.
    static CxPair swapPoints(CxPair a) { return {_mm256_permute2f128_pd(a.v, a.v, 1)}; }
    static CxPair mulNegI(CxPair a) { return {_mm256_xor_pd(swap(a.v), _mm256_set_pd(-0.0, 0.0, -0.0, 0.0))}; }
    static CxPair mulPosI(CxPair a) { return {_mm256_xor_pd(swap(a.v), _mm256_set_pd(0.0, -0.0, 0.0, -0.0))}; }
    static CxPair conj(CxPair a) { return {_mm256_xor_pd(a.v, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0))}; }
    static CxPair mulCcNs(CxPair a, __m256d cc, __m256d ns) {
        return {_mm256_fmadd_pd(a.v, cc, _mm256_mul_pd(swap(a.v), ns))};
    }
    static CxPair mulCcNsConj(CxPair a, __m256d cc, __m256d ns) {
        return {_mm256_fmsub_pd(a.v, cc, _mm256_mul_pd(swap(a.v), ns))};
    }
    // a * w for w = (c0, s0, c1, s1) in natural form.
    static CxPair mul(CxPair a, CxPair w) {
        return {_mm256_fmaddsub_pd(a.v, _mm256_movedup_pd(w.v), _mm256_mul_pd(swap(a.v), _mm256_permute_pd(w.v, 15)))};
    }
    static CxPair mulConj(CxPair a, CxPair w) {
        return {_mm256_fmsubadd_pd(a.v, _mm256_movedup_pd(w.v), _mm256_mul_pd(swap(a.v), _mm256_permute_pd(w.v, 15)))};
    }
    struct Rotor {
        __m256d cc, ns;
    };
    static Rotor rotor(double c, double s) { return {_mm256_set1_pd(c), _mm256_set_pd(s, -s, s, -s)}; }
    static CxPair rot(CxPair a, Rotor w) { return mulCcNs(a, w.cc, w.ns); }
    static CxPair rotConj(CxPair a, Rotor w) { return mulCcNsConj(a, w.cc, w.ns); }
    static CxPair tw(CxPair a, const double *e) { return mulCcNs(a, _mm256_loadu_pd(e), _mm256_loadu_pd(e + 4)); }
    static CxPair twConj(CxPair a, const double *e) {
        return mulCcNsConj(a, _mm256_loadu_pd(e), _mm256_loadu_pd(e + 4));
    }
    // Entries of the compact layout (c0, s0, c1, s1).
    static constexpr int kCompactDoubles = 4;
    static CxPair twCompact(CxPair a, const double *e) { return mul(a, load(e)); }
    static CxPair twCompactConj(CxPair a, const double *e) { return mulConj(a, load(e)); }
    static CxPair eighth(CxPair a) { return rot(a, rotor(kHalfSqrt2, -kHalfSqrt2)); }
    static CxPair eighthConj(CxPair a) { return rotConj(a, rotor(kHalfSqrt2, -kHalfSqrt2)); }
    static CxPair threeEighths(CxPair a) { return rot(a, rotor(-kHalfSqrt2, -kHalfSqrt2)); }
    static CxPair threeEighthsConj(CxPair a) { return rotConj(a, rotor(-kHalfSqrt2, -kHalfSqrt2)); }
};
// One point with fused multiply-adds: the single points beside CxPair
// (odd counts in the mixed-radix stages).
struct CxSingle {
    __m128d v;
    static constexpr int kPoints = 1;

    static CxSingle load(const double *p) { return {_mm_loadu_pd(p)}; }
    static void store(double *p, CxSingle a) { _mm_storeu_pd(p, a.v); }
    static __m128d swap(__m128d a) { return _mm_permute_pd(a, 1); }
    static CxSingle mulNegI(CxSingle a) { return {_mm_xor_pd(swap(a.v), _mm_set_pd(-0.0, 0.0))}; }
    static CxSingle mulPosI(CxSingle a) { return {_mm_xor_pd(swap(a.v), _mm_set_pd(0.0, -0.0))}; }
    static CxSingle conj(CxSingle a) { return {_mm_xor_pd(a.v, _mm_set_pd(-0.0, 0.0))}; }
    // a * w and a * conj(w) for w = (c, s) in natural form.
    static CxSingle mul(CxSingle a, CxSingle w) {
        return {_mm_fmaddsub_pd(a.v, _mm_movedup_pd(w.v), _mm_mul_pd(swap(a.v), _mm_permute_pd(w.v, 3)))};
    }
    static CxSingle mulConj(CxSingle a, CxSingle w) {
        return {_mm_fmsubadd_pd(a.v, _mm_movedup_pd(w.v), _mm_mul_pd(swap(a.v), _mm_permute_pd(w.v, 3)))};
    }
    struct Rotor {
        __m128d cc, ns;
    };
    static Rotor rotor(double c, double s) { return {_mm_set1_pd(c), _mm_set_pd(s, -s)}; }
    static CxSingle rot(CxSingle a, Rotor w) { return {_mm_fmadd_pd(a.v, w.cc, _mm_mul_pd(swap(a.v), w.ns))}; }
    static CxSingle rotConj(CxSingle a, Rotor w) { return {_mm_fmsub_pd(a.v, w.cc, _mm_mul_pd(swap(a.v), w.ns))}; }
    static CxSingle eighth(CxSingle a) { return rot(a, rotor(kHalfSqrt2, -kHalfSqrt2)); }
    static CxSingle eighthConj(CxSingle a) { return rotConj(a, rotor(kHalfSqrt2, -kHalfSqrt2)); }
    static CxSingle threeEighths(CxSingle a) { return rot(a, rotor(-kHalfSqrt2, -kHalfSqrt2)); }
    static CxSingle threeEighthsConj(CxSingle a) { return rotConj(a, rotor(-kHalfSqrt2, -kHalfSqrt2)); }
};
inline CxSingle mulAdd(CxSingle acc, CxSingle a, double r) { return {_mm_fmadd_pd(a.v, _mm_set1_pd(r), acc.v)}; }
inline CxSingle operator+(CxSingle a, CxSingle b) { return {_mm_add_pd(a.v, b.v)}; }
inline CxSingle operator-(CxSingle a, CxSingle b) { return {_mm_sub_pd(a.v, b.v)}; }
inline CxSingle operator*(CxSingle a, double r) { return {_mm_mul_pd(a.v, _mm_set1_pd(r))}; }

inline CxPair mulAdd(CxPair acc, CxPair a, double r) { return {_mm256_fmadd_pd(a.v, _mm256_set1_pd(r), acc.v)}; }
inline CxPair operator+(CxPair a, CxPair b) { return {_mm256_add_pd(a.v, b.v)}; }
inline CxPair operator-(CxPair a, CxPair b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline CxPair operator*(CxPair a, double r) { return {_mm256_mul_pd(a.v, _mm256_set1_pd(r))}; }
#endif

// Multiplications in the direction of the transform: forward by w,
// inverse by conj(w).
template <class V, bool Inv> inline V rotateTw(V a, const double *entry) {
    return Inv ? V::twConj(a, entry) : V::tw(a, entry);
}
template <class V, bool Inv, bool Compact> inline V rotateTwAs(V a, const double *entry) {
    if (Compact) return Inv ? V::twCompactConj(a, entry) : V::twCompact(a, entry);
    return rotateTw<V, Inv>(a, entry);
}
template <class V, bool Inv> inline V rotateBy(V a, typename V::Rotor w) {
    return Inv ? V::rotConj(a, w) : V::rot(a, w);
}
template <class V, bool Inv> inline V rotate(V a, V w) { return Inv ? V::mulConj(a, w) : V::mul(a, w); }
// By -i (forward) or +i (inverse), and by the eighth turns W8 and W8^3.
template <class V, bool Inv> inline V quarter(V a) { return Inv ? V::mulPosI(a) : V::mulNegI(a); }
template <class V, bool Inv> inline V eighth(V a) { return Inv ? V::eighthConj(a) : V::eighth(a); }
template <class V, bool Inv> inline V threeEighths(V a) { return Inv ? V::threeEighthsConj(a) : V::threeEighths(a); }

// Per layout: points per entry, doubles per entry, the first position
// (1 for the shifted layouts, whose last entry then holds the two end
// positions 0 and q - 1 of a stage), the layout of the tables of large
// blocks,
// and the leaf size (log2) of the power-of-two transforms: what the
// registers hold (16 doubles on the VFP, sixteen 4-double registers with
// AVX2; SSE2 keeps the portable leaves so that its results stay those of
// the portable kernels).
struct LayoutInfo {
    int points, doubles, shift, compact, leafBits;
};
constexpr LayoutInfo kLayoutInfo[kLayouts] = {
    {1, 2, 0, kLayoutScalar, 3},
    {1, 4, 0, kLayoutSse2, 3},
    {2, 8, 0, kLayoutPairNatural, 4},
    {2, 4, 0, kLayoutPairNatural, 4},
    {2, 8, 1, kLayoutPairNaturalShifted, 4},
    {2, 4, 1, kLayoutPairNaturalShifted, 4},
};

// Writes the entry of n (1 or 2) consecutive twiddles c[k] + i·s[k]: as
// (c, s) pairs in the natural layouts and the scalar one, else as
// (c.., c.., -s.., s..) with each value twice, the cosines first.
inline void putTwiddleEntry(int layout, int n, double *e, const double *c, const double *s) {
    const bool natural = layout == kLayoutScalar || layout == kLayoutPairNatural || layout == kLayoutPairNaturalShifted;
    for (int k = 0; k < n; ++k) {
        if (natural) {
            e[2 * k] = c[k];
            e[2 * k + 1] = s[k];
        } else {
            e[2 * k] = e[2 * k + 1] = c[k];
            e[2 * n + 2 * k] = -s[k];
            e[2 * n + 2 * k + 1] = s[k];
        }
    }
}

} // namespace
} // namespace fft
} // namespace dsp
