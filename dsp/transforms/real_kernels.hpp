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
// W = e^(-2πi/n) (w holds W^k as (cos, -sin)), for each pair k, h-k:
//   P = Z[k] + conj Z[h-k], Q = Z[k] - conj Z[h-k], R = W^k Q,
//   X[k] = f·(P - iR), X[h-k] = f·conj(P + iR), f = 1/(2n).
// The inverse: P = X[k] + conj X[h-k], Q = X[k] - conj X[h-k],
// R = conj(W^k) Q, Z[k] = P + iR, Z[h-k] = conj(P - iR) (f = 1).
// The pass reads from and writes to (the same buffer or another one).
template <class V, bool Inv>
inline void realPair(const double *from, double *to, int32_t k, int32_t h, const double *w, double f) {
    constexpr int32_t last = V::kPoints - 1;
    const V a = V::load(from + 2 * k), b = V::conj(reversed(V::load(from + 2 * (h - k - last))));
    const V p = a + b, q = a - b, wk = V::load(w + 2 * k);
    const V ir = V::mulPosI(Inv ? V::mulConj(q, wk) : V::mul(q, wk));
    V lo = Inv ? p + ir : p - ir, hi = V::conj(Inv ? p - ir : p + ir);
    if (!Inv) {
        lo = lo * f;
        hi = hi * f;
    }
    V::store(to + 2 * k, lo);
    V::store(to + 2 * (h - k - last), reversed(hi));
}

template <class VP, class V1, bool Inv> void realPass(const double *from, double *to, int32_t n, const double *w) {
    const int32_t h = n / 2;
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
    int32_t k = 1;
    // Pairs k, k + 1 while their mirrors h - k - 1, h - k lie beyond them.
    for (; k + 2 * VP::kPoints - 1 < h - k; k += VP::kPoints) realPair<VP, Inv>(from, to, k, h, w, f);
    for (; 2 * k <= h; ++k) realPair<V1, Inv>(from, to, k, h, w, f);
}

} // namespace
} // namespace fft
} // namespace dsp
