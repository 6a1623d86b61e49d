// Complex doubles as value types for the transform kernels.
//
// The kernels are templates over these types. CxScalar is plain C++ and is
// what every target without double-precision SIMD (the 32-bit ARM VFP
// among them) runs; CxSse2 keeps the (re, im) pair in one SSE2 register;
// CxPair (AVX2, only in the translation unit compiled for it, which
// defines DSP_TRANSFORMS_AVX2_UNIT) holds two
// consecutive points. All perform the same IEEE operations on each part in
// the same order (no fused multiply-add), so their results are identical.
//
// Everything here has internal linkage: the AVX2 unit compiles these
// functions with other instructions, and no copy may be shared between
// units.
#pragma once

#if defined(__SSE2__) && !defined(DSP_TRANSFORMS_SCALAR_ONLY)
#include <emmintrin.h>
#define DSP_TRANSFORMS_HAVE_SSE2 1
#else
#define DSP_TRANSFORMS_HAVE_SSE2 0
#endif

namespace dsp {
namespace fft {
namespace {

// A twiddle c + i·s is stored as cc = (c, c) and ns = (-s, s); the kernels
// receive pointers to both pairs.
struct CxScalar {
    double re, im;
    static constexpr int kPoints = 1;

    static CxScalar load(const double *p) { return {p[0], p[1]}; }
    static void store(double *p, CxScalar a) {
        p[0] = a.re;
        p[1] = a.im;
    }
    static CxScalar make(double re, double im) { return {re, im}; }
    // a * r for a real r.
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
    // The same with w stored as (cc, ns).
    static CxScalar mulT(CxScalar a, const double *cc, const double *ns) { return mul(a, {cc[0], ns[1]}); }
    static CxScalar mulTConj(CxScalar a, const double *cc, const double *ns) {
        return mulConj(a, {cc[0], ns[1]});
    }
    // A twiddle from a stage table applied to every point held.
    static CxScalar mulB(CxScalar a, const double *cc, const double *ns) { return mulT(a, cc, ns); }
    static CxScalar mulBConj(CxScalar a, const double *cc, const double *ns) { return mulTConj(a, cc, ns); }
    // One twiddle entry (c, c, -s, s) for every point held.
    static CxScalar mulE(CxScalar a, const double *e) { return mulT(a, e, e + 2); }
    static CxScalar mulEConj(CxScalar a, const double *e) { return mulTConj(a, e, e + 2); }
};
inline CxScalar operator+(CxScalar a, CxScalar b) { return {a.re + b.re, a.im + b.im}; }
inline CxScalar operator-(CxScalar a, CxScalar b) { return {a.re - b.re, a.im - b.im}; }
inline CxScalar operator*(CxScalar a, double r) { return {a.re * r, a.im * r}; }

#if DSP_TRANSFORMS_HAVE_SSE2
struct CxSse2 {
    __m128d v;
    static constexpr int kPoints = 1;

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
    static CxSse2 mulT(CxSse2 a, const double *cc, const double *ns) {
        return {_mm_add_pd(_mm_mul_pd(a.v, _mm_loadu_pd(cc)), _mm_mul_pd(swap(a.v), _mm_loadu_pd(ns)))};
    }
    static CxSse2 mulTConj(CxSse2 a, const double *cc, const double *ns) {
        return {_mm_sub_pd(_mm_mul_pd(a.v, _mm_loadu_pd(cc)), _mm_mul_pd(swap(a.v), _mm_loadu_pd(ns)))};
    }
    static CxSse2 mulB(CxSse2 a, const double *cc, const double *ns) { return mulT(a, cc, ns); }
    static CxSse2 mulBConj(CxSse2 a, const double *cc, const double *ns) { return mulTConj(a, cc, ns); }
    static CxSse2 mulE(CxSse2 a, const double *e) { return mulT(a, e, e + 2); }
    static CxSse2 mulEConj(CxSse2 a, const double *e) { return mulTConj(a, e, e + 2); }
};
inline CxSse2 operator+(CxSse2 a, CxSse2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline CxSse2 operator-(CxSse2 a, CxSse2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline CxSse2 operator*(CxSse2 a, double r) { return {_mm_mul_pd(a.v, _mm_set1_pd(r))}; }
using Cx = CxSse2;
#else
using Cx = CxScalar;
#endif

#if defined(DSP_TRANSFORMS_AVX2_UNIT) && DSP_TRANSFORMS_HAVE_SSE2
// Two consecutive points (re0, im0, re1, im1); twiddles as
// cc = (c0, c0, c1, c1) and ns = (-s0, s0, -s1, s1).
struct CxPair {
    __m256d v;
    static constexpr int kPoints = 2;

    static CxPair load(const double *p) { return {_mm256_loadu_pd(p)}; }
    static void store(double *p, CxPair a) { _mm256_storeu_pd(p, a.v); }
    static __m256d swap(__m256d a) { return _mm256_permute_pd(a, 5); }
    static CxPair mulNegI(CxPair a) { return {_mm256_xor_pd(swap(a.v), _mm256_set_pd(-0.0, 0.0, -0.0, 0.0))}; }
    static CxPair mulPosI(CxPair a) { return {_mm256_xor_pd(swap(a.v), _mm256_set_pd(0.0, -0.0, 0.0, -0.0))}; }
    static CxPair mulT(CxPair a, const double *cc, const double *ns) {
        return {_mm256_add_pd(_mm256_mul_pd(a.v, _mm256_loadu_pd(cc)), _mm256_mul_pd(swap(a.v), _mm256_loadu_pd(ns)))};
    }
    static CxPair mulTConj(CxPair a, const double *cc, const double *ns) {
        return {_mm256_sub_pd(_mm256_mul_pd(a.v, _mm256_loadu_pd(cc)), _mm256_mul_pd(swap(a.v), _mm256_loadu_pd(ns)))};
    }
    static __m256d both(const double *p) { return _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(p)); }
    static CxPair mulB(CxPair a, const double *cc, const double *ns) {
        return {_mm256_add_pd(_mm256_mul_pd(a.v, both(cc)), _mm256_mul_pd(swap(a.v), both(ns)))};
    }
    static CxPair mulBConj(CxPair a, const double *cc, const double *ns) {
        return {_mm256_sub_pd(_mm256_mul_pd(a.v, both(cc)), _mm256_mul_pd(swap(a.v), both(ns)))};
    }
    static CxPair mulE(CxPair a, const double *e) {
        return {_mm256_add_pd(_mm256_mul_pd(a.v, both(e)), _mm256_mul_pd(swap(a.v), both(e + 2)))};
    }
    static CxPair mulEConj(CxPair a, const double *e) {
        return {_mm256_sub_pd(_mm256_mul_pd(a.v, both(e)), _mm256_mul_pd(swap(a.v), both(e + 2)))};
    }
};
inline CxPair operator+(CxPair a, CxPair b) { return {_mm256_add_pd(a.v, b.v)}; }
inline CxPair operator-(CxPair a, CxPair b) { return {_mm256_sub_pd(a.v, b.v)}; }
inline CxPair operator*(CxPair a, double r) { return {_mm256_mul_pd(a.v, _mm256_set1_pd(r))}; }

// Point i of two 16-point blocks (at x and 16 points later) in one CxPair.
struct BlockPairIO {
    double *x;
    CxPair load(int i) const {
        return {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(x + 2 * i)), _mm_loadu_pd(x + 32 + 2 * i), 1)};
    }
    void store(int i, CxPair a) const {
        _mm_storeu_pd(x + 2 * i, _mm256_castpd256_pd128(a.v));
        _mm_storeu_pd(x + 32 + 2 * i, _mm256_extractf128_pd(a.v, 1));
    }
};
#endif

// Multiplication by a stored twiddle in the direction of the transform:
// forward uses w, inverse conj(w).
template <class V, bool Inv> inline V rotateT(V a, const double *cc, const double *ns) {
    return Inv ? V::mulTConj(a, cc, ns) : V::mulT(a, cc, ns);
}
template <class V, bool Inv> inline V rotateB(V a, const double *cc, const double *ns) {
    return Inv ? V::mulBConj(a, cc, ns) : V::mulB(a, cc, ns);
}
template <class V, bool Inv> inline V rotateE(V a, const double *e) {
    return Inv ? V::mulEConj(a, e) : V::mulE(a, e);
}
template <class V, bool Inv> inline V rotate(V a, V w) { return Inv ? V::mulConj(a, w) : V::mul(a, w); }
// Multiplication by -i (forward) or +i (inverse).
template <class V, bool Inv> inline V quarter(V a) { return Inv ? V::mulPosI(a) : V::mulNegI(a); }

// Writes the stored form (c, c) and (-s, s) of the twiddle c + i·s.
inline void putTwiddle(double *cc, double *ns, double c, double s) {
    cc[0] = c;
    cc[1] = c;
    ns[0] = -s;
    ns[1] = s;
}

// Radix-4 stage tables hold, for each pair of positions j = 2p, 2p + 1,
// the twiddles m = 1, 2, 3 (W^j, W^2j, W^3j) as 8 doubles each:
// (c_j, c_j, c_j+1, c_j+1, -s_j, s_j, -s_j+1, s_j+1), 24 doubles a pair.
inline const double *stageCc(const double *table, int64_t j, int m) {
    return table + 24 * (j >> 1) + 8 * (m - 1) + 2 * (j & 1);
}
inline const double *stageNs(const double *table, int64_t j, int m) { return stageCc(table, j, m) + 4; }

} // namespace
} // namespace fft
} // namespace dsp
