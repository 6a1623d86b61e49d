// One complex double as a value type for the transform kernels.
//
// The kernels are templates over this type. CxScalar is plain C++ and is
// what every target without double-precision SIMD (the 32-bit ARM VFP
// among them) runs; CxSse2 keeps the (re, im) pair in one SSE2 register.
// Both perform the same IEEE operations on each part in the same order
// (no fused multiply-add), so their results are identical.
#pragma once

#if defined(__SSE2__) && !defined(DSP_TRANSFORMS_SCALAR_ONLY)
#include <emmintrin.h>
#define DSP_TRANSFORMS_HAVE_SSE2 1
#else
#define DSP_TRANSFORMS_HAVE_SSE2 0
#endif

namespace dsp {
namespace fft {

struct CxScalar {
    double re, im;

    static CxScalar load(const double *p) { return {p[0], p[1]}; }
    static void store(double *p, CxScalar a) {
        p[0] = a.re;
        p[1] = a.im;
    }
    static CxScalar make(double re, double im) { return {re, im}; }
    friend CxScalar operator+(CxScalar a, CxScalar b) { return {a.re + b.re, a.im + b.im}; }
    friend CxScalar operator-(CxScalar a, CxScalar b) { return {a.re - b.re, a.im - b.im}; }
    // a * r for a real r.
    friend CxScalar operator*(CxScalar a, double r) { return {a.re * r, a.im * r}; }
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
    // The same with w read from a table entry (c, c, -s, s).
    static CxScalar mulT(CxScalar a, const double *t) { return mul(a, {t[0], t[3]}); }
    static CxScalar mulTConj(CxScalar a, const double *t) { return mulConj(a, {t[0], t[3]}); }
    double real() const { return re; }
    double imag() const { return im; }
};

#if DSP_TRANSFORMS_HAVE_SSE2
struct CxSse2 {
    __m128d v;

    static CxSse2 load(const double *p) { return {_mm_loadu_pd(p)}; }
    static void store(double *p, CxSse2 a) { _mm_storeu_pd(p, a.v); }
    static CxSse2 make(double re, double im) { return {_mm_set_pd(im, re)}; }
    friend CxSse2 operator+(CxSse2 a, CxSse2 b) { return {_mm_add_pd(a.v, b.v)}; }
    friend CxSse2 operator-(CxSse2 a, CxSse2 b) { return {_mm_sub_pd(a.v, b.v)}; }
    friend CxSse2 operator*(CxSse2 a, double r) { return {_mm_mul_pd(a.v, _mm_set1_pd(r))}; }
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
    // Table entry (c, c, -s, s): (re c, im c) ± (im·(-s), re s), again
    // the scalar products and sums.
    static CxSse2 mulT(CxSse2 a, const double *t) {
        return {_mm_add_pd(_mm_mul_pd(a.v, _mm_loadu_pd(t)), _mm_mul_pd(swap(a.v), _mm_loadu_pd(t + 2)))};
    }
    static CxSse2 mulTConj(CxSse2 a, const double *t) {
        return {_mm_sub_pd(_mm_mul_pd(a.v, _mm_loadu_pd(t)), _mm_mul_pd(swap(a.v), _mm_loadu_pd(t + 2)))};
    }
    double real() const { return _mm_cvtsd_f64(v); }
    double imag() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};
using Cx = CxSse2;
#else
using Cx = CxScalar;
#endif

// Multiplication by a twiddle w in the direction of the transform:
// forward uses w, inverse conj(w).
template <class V, bool Inv> inline V rotate(V a, V w) { return Inv ? V::mulConj(a, w) : V::mul(a, w); }
template <class V, bool Inv> inline V rotateT(V a, const double *t) { return Inv ? V::mulTConj(a, t) : V::mulT(a, t); }
// Writes the table entry (c, c, -s, s) of the twiddle c + i·s.
inline void putTwiddle(double *t, double c, double s) {
    t[0] = c;
    t[1] = c;
    t[2] = -s;
    t[3] = s;
}
// Multiplication by -i (forward) or +i (inverse).
template <class V, bool Inv> inline V quarter(V a) { return Inv ? V::mulPosI(a) : V::mulNegI(a); }

} // namespace fft
} // namespace dsp
