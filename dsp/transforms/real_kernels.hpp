// The passes that turn the half-length complex transform of a real signal
// into its half spectrum and back, templates over the complex value types
// of cx.hpp: VP runs one or two points at a time (the mirrored points
// loaded as a pair and reversed), V1 the points left in the middle.
// Internal linkage: included by each unit that instantiates them.
#pragma once

#include "cx.hpp"

#include <cstdint>

namespace dsp {
namespace fft {
namespace {

// The two points of a pair in the other order (one-point types: as is).
template <class V> inline V reversed(V a) {
    if constexpr (V::kPoints == 2)
        return V::swapPoints(a);
    else
        return a;
}

// With Z the half-length transform of z[n] = x[2n] + i·x[2n+1], h = n/2 and
// W = e^(-2πi/n) (the table holds W^k as (cos, -sin), then f·W^k), for
// each pair k, h-k:
//   P = Z[k] + conj Z[h-k], Q = Z[k] - conj Z[h-k], R = f·W^k Q,
//   X[k] = f·P - iR, X[h-k] = conj(f·P + iR), f = 1/(2n).
// The inverse: P = X[k] + conj X[h-k], Q = X[k] - conj X[h-k],
// R = conj(W^k) Q, Z[k] = P + iR, Z[h-k] = conj(P - iR) (f = 1).
// The pass reads the pair at lo (point k) and hi (point h - k, or the
// V::kPoints points ending there) and writes the results at tlo, thi.
template <class V, bool Inv>
inline void realPair(const double *lo, const double *hi, double *tlo, double *thi, const double *wk, double f) {
    const V a = V::load(lo), b = V::conj(reversed(V::load(hi)));
    const V q = a - b, wv = V::load(wk);
    const V p = Inv ? a + b : (a + b) * f;
    const V ir = V::mulPosI(Inv ? V::mulConj(q, wv) : V::mul(q, wv));
    const V x = Inv ? p + ir : p - ir, y = V::conj(Inv ? p - ir : p + ir);
    V::store(tlo, x);
    V::store(thi, reversed(y));
}

// The pass from one buffer into another (or the same one); table is
// halfSpectrumTable(n).
template <class VP, class V1, bool Inv> void realPass(const double *from, double *to, int32_t n, const double *table) {
    const int32_t h = n / 2;
    const double *w = Inv ? table : table + 2 * (n / 4 + 1);
    const double f = 0.5 / double(n);
    if (Inv) {
        const double a0 = from[0], ah = from[2 * h];
        to[0] = a0 + ah;
        to[1] = a0 - ah;
    } else {
        const double re = from[0], im = from[1];
        to[0] = (re + im) / double(n);
        to[1] = 0.0;
        to[2 * h] = (re - im) / double(n);
        to[2 * h + 1] = 0.0;
    }
    // Pairs k .. k + P - 1 (P = VP::kPoints, k = 1, 1 + P, ...) while their
    // mirrors lie beyond them (k + 2P - 1 < h - k: (h - 2)/(2P) of them),
    // then the pairs left one point at a time up to the middle.
    constexpr int32_t P = VP::kPoints;
    const int32_t blocks = (h - 2) / (2 * P);
    const int32_t mirror = 2 * (h - 1 - (P - 1));
    const double *lo = from + 2, *hi = from + mirror, *wk = w + 2;
    double *tlo = to + 2, *thi = to + mirror;
    DSP_UNROLL2
    for (int32_t i = blocks; i > 0; --i) {
        realPair<VP, Inv>(lo, hi, tlo, thi, wk, f);
        lo += 2 * P;
        tlo += 2 * P;
        wk += 2 * P;
        hi -= 2 * P;
        thi -= 2 * P;
    }
    for (int32_t k = 1 + blocks * P; 2 * k <= h; ++k)
        realPair<V1, Inv>(from + 2 * k, from + 2 * (h - k), to + 2 * k, to + 2 * (h - k), w + 2 * k, f);
}

} // namespace
} // namespace fft
} // namespace dsp
