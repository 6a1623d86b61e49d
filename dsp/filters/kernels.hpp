// The direct convolution kernels of the FIR routines as templates over a
// lane type of simd.hpp: Pair (two doubles: SSE2, or plain doubles on
// targets without SIMD) or Quad (four doubles, the AVX2 unit). Every
// output is accumulated on its own, from the oldest contributing sample
// to the newest, starting at 0, with the same operations on every lane;
// blocks of outputs only run several such sums side by side, so every
// lane type gives the one-output result bit for bit. Offsets are
// ptrdiff_t: 32 bits on the 32-bit target. Internal linkage: included by
// each unit that instantiates them.
#pragma once

#include "filters/filters.hpp"
#include "simd.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dsp {
namespace filt {
namespace {

using Index = std::ptrdiff_t;
// A block size as a type (for the generic lambdas of the kernels).
template <int N> using Count = std::integral_constant<int, N>;

// Real weights: y[q] (+)= Σ_j h[T-1-j]·x[q + w·j] for q in [0, count)
// doubles; hLast points at h[T-1] (the weights are read backwards).
template <class L>
void realTaps(const double *x, const double *hLast, Index J, double *y, Index count, int w, bool accumulate) {
    constexpr Index D = L::kDoubles;
    constexpr Index B = L::kBlock * D; // doubles of one block of sums
    Index q = 0;
    for (; q + B <= count; q += B) {
        L a[L::kBlock];
        for (int i = 0; i < L::kBlock; ++i) a[i] = L::zero();
        const double *p = x + q;
        for (Index j = 0; j < J; ++j, p += w) {
            const double h = hLast[-j];
            for (int i = 0; i < L::kBlock; ++i) a[i] += L::load(p + D * i) * h;
        }
        double *o = y + q;
        for (int i = 0; i < L::kBlock; ++i) L::store(o + D * i, accumulate ? L::load(o + D * i) + a[i] : a[i]);
    }
    for (; q + D <= count; q += D) {
        L a = L::zero();
        const double *p = x + q;
        for (Index j = 0; j < J; ++j, p += w) a += L::load(p) * hLast[-j];
        L::store(y + q, accumulate ? L::load(y + q) + a : a);
    }
    for (; q < count; ++q) {
        double a = 0.0;
        const double *p = x + q;
        for (Index j = 0; j < J; ++j, p += w) a += hLast[-j] * *p;
        y[q] = accumulate ? y[q] + a : a;
    }
}

// Complex weights (hr, hi) on real samples (w = 1): (hr·x, hi·x) per
// tap; on complex samples (w = 2) the full product (hr·xr − hi·xi,
// hr·xi + hi·xr), as lanes x·hr + swap(x)·(−hi, hi): the same two products
// and sum per part. Each added to the output's sums; count in output
// points.
template <class L, bool ComplexSamples>
void complexTaps(const double *x, const double *hLast, Index J, double *y, Index count, bool accumulate) {
    constexpr Index P = L::kDoubles / 2; // outputs of one lane value
    constexpr Index B = L::kComplexBlock * P;
    constexpr Index w = ComplexSamples ? 2 : 1;
    auto run = [&](auto block, Index q) {
        constexpr int kSums = decltype(block)::value;
        L a[kSums];
        for (int i = 0; i < kSums; ++i) a[i] = L::zero();
        const double *p = x + w * q;
        const double *h = hLast;
        for (Index j = 0; j < J; ++j, p += w, h -= 2) {
            if constexpr (ComplexSamples) {
                const double hr = h[0], hi = h[1];
                const L ns = L::alternating(-hi, hi);
                for (int i = 0; i < kSums; ++i) {
                    const L v = L::load(p + 2 * P * i);
                    a[i] += v * hr + L::swapParts(v) * ns;
                }
            } else {
                const L hv = L::everyPoint(h);
                for (int i = 0; i < kSums; ++i) a[i] += L::spreadReals(p + P * i) * hv;
            }
        }
        double *o = y + 2 * q;
        for (int i = 0; i < kSums; ++i)
            L::store(o + 2 * P * i, accumulate ? L::load(o + 2 * P * i) + a[i] : a[i]);
    };
    Index q = 0;
    for (; q + B <= count; q += B) run(Count<L::kComplexBlock>(), q);
    for (; q + P <= count; q += P) run(Count<1>(), q);
    for (; q < count; ++q) {
        double re = 0.0, im = 0.0;
        const double *p = x + w * q;
        const double *h = hLast;
        for (Index j = 0; j < J; ++j, p += w, h -= 2) {
            if constexpr (ComplexSamples) {
                const double pr = h[0] * p[0] - h[1] * p[1];
                const double pi = h[0] * p[1] + h[1] * p[0];
                re += pr;
                im += pi;
            } else {
                re += h[0] * p[0];
                im += h[1] * p[0];
            }
        }
        double *o = y + 2 * q;
        o[0] = accumulate ? o[0] + re : re;
        o[1] = accumulate ? o[1] + im : im;
    }
}

// Paired evaluation of a real linear-phase filter: output j uses the L
// samples from x + Step·j·w on (oldest first; Step 2 evaluates only every
// second output), sample width w doubles; count in output doubles.
// y = Σ_{k<p} h[k]·(newer ± older) + centre term, in that order for every
// output. The doubles of a lane value are neighbours in the input for
// Step 1; for Step 2 with complex samples its complex outputs lie two
// samples apart (loadSpaced).
template <class L, bool Anti, int Step>
void pairedTaps(const double *x, const double *h, Index a, bool odd, double *y, Index count, int w) {
    const Index taps = odd ? 2 * a - 1 : 2 * a;
    const Index p = odd ? a - 1 : a;
    const Index last = (taps - 1) * w;
    constexpr Index D = L::kDoubles;
    constexpr Index B = L::kBlock * D;
    // Input doubles between the starts of two lane values, and between the
    // two complex outputs inside one (Step 2).
    constexpr Index kIn = Step * D;
    auto at = [](const double *q) { return Step == 1 ? L::load(q) : L::loadSpaced(q, 2 * Step); };
    auto pairSum = [&](const double *newer, const double *older) {
        return Anti ? at(newer) - at(older) : at(newer) + at(older);
    };
    Index d = 0;
    if (Step == 1 || w == 2) {
        for (; d + B <= count; d += B) {
            L s[L::kBlock];
            for (int i = 0; i < L::kBlock; ++i) s[i] = L::zero();
            const double *older = x + Step * d;
            const double *newer = older + last;
            for (Index k = 0; k < p; ++k, older += w, newer -= w) {
                const double hk = h[k];
                for (int i = 0; i < L::kBlock; ++i) s[i] += pairSum(newer + kIn * i, older + kIn * i) * hk;
            }
            if (odd) {
                const double hc = h[a - 1];
                const double *c = x + Step * d + (a - 1) * w;
                for (int i = 0; i < L::kBlock; ++i) s[i] += at(c + kIn * i) * hc;
            }
            for (int i = 0; i < L::kBlock; ++i) L::store(y + d + D * i, s[i]);
        }
    }
    for (; d < count; ++d) {
        const Index part = w == 2 ? d & 1 : 0;
        const double *first = x + Step * (d - part) + part;
        const double *older = first;
        const double *newer = first + last;
        double acc = 0.0;
        for (Index k = 0; k < p; ++k, older += w, newer -= w)
            acc += h[k] * (Anti ? (*newer - *older) : (*newer + *older));
        if (odd) acc += h[a - 1] * first[(a - 1) * w];
        y[d] = acc;
    }
}

// The kernels of one lane type (filters.hpp).
template <class L> constexpr KernelSet kernelSet() {
    return {realTaps<L>,
            complexTaps<L, false>,
            complexTaps<L, true>,
            {{pairedTaps<L, false, 1>, pairedTaps<L, false, 2>}, {pairedTaps<L, true, 1>, pairedTaps<L, true, 2>}}};
}

} // namespace
} // namespace filt
} // namespace dsp
