// The power-of-two kernels: radix-4 and radix-8 decimation-in-frequency
// stages, depth first (each sub-block is finished before the next one
// starts, so the working set soon fits the caches), then one pass that
// runs the leaves in registers and stores their outputs at their
// bit-reversed places with the scaling (see Pow2Plan in tables.hpp).
// Templates over the complex value types of cx.hpp; internal linkage:
// included by each unit that instantiates them.
#pragma once

#include "cx.hpp"
#include "tables.hpp"

#include <cstddef>
#include <cstdint>

namespace dsp {
namespace fft {
namespace {

// Offsets in doubles: 32 bits on the 32-bit target.
using Index = std::ptrdiff_t;

constexpr double kCos8 = 0.92387953251128675613; // cos(π/8)
constexpr double kSin8 = 0.38268343236508977173; // sin(π/8)

// In-place DIF butterflies of 2, 4 and 8 points: output k lands at the
// position of the bit reversal of k.
template <class V, bool Inv, int R> struct Dif;

template <class V, bool Inv> struct Dif<V, Inv, 4> {
    static void run(V *a) {
        V s0 = a[0] + a[2], d0 = a[0] - a[2], s1 = a[1] + a[3], d1 = quarter<V, Inv>(a[1] - a[3]);
        a[0] = s0 + s1;
        a[1] = s0 - s1;
        a[2] = d0 + d1;
        a[3] = d0 - d1;
    }
};

template <class V, bool Inv> struct Dif<V, Inv, 8> {
    static void run(V *a) {
        V d0 = a[0] - a[4], d1 = a[1] - a[5], d2 = a[2] - a[6], d3 = a[3] - a[7];
        a[0] = a[0] + a[4];
        a[1] = a[1] + a[5];
        a[2] = a[2] + a[6];
        a[3] = a[3] + a[7];
        a[4] = d0;
        a[5] = eighth<V, Inv>(d1);
        a[6] = quarter<V, Inv>(d2);
        a[7] = threeEighths<V, Inv>(d3);
        Dif<V, Inv, 4>::run(a);
        Dif<V, Inv, 4>::run(a + 4);
    }
};

// 16 points: a radix-4 step with the sixteenth-turn twiddles (position
// j + 4k takes W16^(j·r(k))), then four 4-point butterflies.
template <class V, bool Inv> struct Dif<V, Inv, 16> {
    static void run(V *a) {
        DSP_UNROLL
        for (int j = 0; j < 4; ++j) {
            V b[4] = {a[j], a[j + 4], a[j + 8], a[j + 12]};
            Dif<V, Inv, 4>::run(b);
            a[j] = b[0];
            a[j + 4] = b[1];
            a[j + 8] = b[2];
            a[j + 12] = b[3];
        }
        const typename V::Rotor w1 = V::rotor(kCos8, -kSin8), w3 = V::rotor(kSin8, -kCos8),
                                w9 = V::rotor(-kCos8, kSin8);
        a[5] = eighth<V, Inv>(a[5]);
        a[9] = rotateBy<V, Inv>(a[9], w1);
        a[13] = rotateBy<V, Inv>(a[13], w3);
        a[6] = quarter<V, Inv>(a[6]);
        a[10] = eighth<V, Inv>(a[10]);
        a[14] = threeEighths<V, Inv>(a[14]);
        a[7] = threeEighths<V, Inv>(a[7]);
        a[11] = rotateBy<V, Inv>(a[11], w3);
        a[15] = rotateBy<V, Inv>(a[15], w9);
        DSP_UNROLL
        for (int b = 0; b < 16; b += 4) Dif<V, Inv, 4>::run(a + b);
    }
};

// One stage over a block of R·q points (q a multiple of V::kPoints):
// butterflies across the R parts, outputs 1..R-1 rotated by the table
// (not rotated when Twiddled is off: the first position of a block,
// whose twiddles are 1).
template <class V, bool Inv, int R, bool Compact, bool Twiddled = true>
const double *stagePoints(double *p, double *end, Index step, const double *tw) {
    constexpr int kEntry = Compact ? V::kCompactDoubles : V::kTwiddleDoubles;
    for (; p != end; p += 2 * V::kPoints) {
        V a[R];
        DSP_UNROLL
        for (int k = 0; k < R; ++k) a[k] = V::load(p + k * step);
        Dif<V, Inv, R>::run(a);
        V::store(p, a[0]);
        DSP_UNROLL
        for (int k = 1; k < R; ++k)
            V::store(p + k * step, Twiddled ? rotateTwAs<V, Inv, Compact>(a[k], tw + (k - 1) * kEntry) : a[k]);
        tw += (R - 1) * kEntry;
    }
    return tw;
}

// The stage for the shifted layouts: the pairs (1, 2) .. (q - 3, q - 2),
// then positions 0 and q - 1 side by side (loaded and stored as halves).
template <class V, bool Shifted, bool Inv, int R, bool Compact>
void stage(double *x, Index q, const double *tw) {
    constexpr int kEntry = Compact ? V::kCompactDoubles : V::kTwiddleDoubles;
    const Index step = 2 * q;
    if (!Shifted) {
        if constexpr (V::kPoints == 1) {
            // Position 0 takes no rotation (its table entries are 1).
            tw = stagePoints<V, Inv, R, Compact, false>(x, x + 2, step, tw);
            stagePoints<V, Inv, R, Compact>(x + 2, x + step, step, tw);
        } else {
            stagePoints<V, Inv, R, Compact>(x, x + step, step, tw);
        }
        return;
    }
    if constexpr (V::kPoints == 2) {
        tw = stagePoints<V, Inv, R, Compact>(x + 2, x + step - 2, step, tw);
        double *last = x + step - 2;
        V a[R];
        DSP_UNROLL
        for (int k = 0; k < R; ++k) a[k] = V::loadRows(x + k * step, last + k * step);
        Dif<V, Inv, R>::run(a);
        V::storeRows(x, last, a[0]);
        DSP_UNROLL
        for (int k = 1; k < R; ++k)
            V::storeRows(x + k * step, last + k * step, rotateTwAs<V, Inv, Compact>(a[k], tw + (k - 1) * kEntry));
    }
}

// The stages of a block of 2^l points and of its sub-blocks, down to the
// leaves.
template <class V, bool Shifted, bool Inv> void difStages(double *x, int l, const Pow2Plan &plan) {
    const int rb = plan.radixBits[l];
    const int sub = l - rb;
    const Index q = Index(1) << sub;
    const double *tw = plan.table[l];
    if (plan.compact[l]) {
        if (rb == 3)
            stage<V, Shifted, Inv, 8, true>(x, q, tw);
        else
            stage<V, Shifted, Inv, 4, true>(x, q, tw);
    } else {
        if (rb == 3)
            stage<V, Shifted, Inv, 8, false>(x, q, tw);
        else
            stage<V, Shifted, Inv, 4, false>(x, q, tw);
    }
    if (sub == plan.leafBits) return;
    for (int k = 0; k < (1 << rb); ++k) difStages<V, Shifted, Inv>(x + 2 * q * k, sub, plan);
}

// Bit reversal of b bits.
template <int B> struct Reversal;
template <> struct Reversal<2> {
    static constexpr int r[4] = {0, 2, 1, 3};
};
template <> struct Reversal<3> {
    static constexpr int r[8] = {0, 4, 2, 6, 1, 5, 3, 7};
};
template <> struct Reversal<4> {
    static constexpr int r[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
};

// The leaf of the row at lo (and of the row at hi for two-point types),
// its point d stored at q + r(d)·dstRow (and the other row's at
// qhi + r(d)·dstRow when Apart, else beside it).
template <class V, bool Inv, int B, bool Scale, bool Apart>
inline void leafRows(const double *lo, const double *hi, double *q, double *qhi, Index dstRow, double scale) {
    constexpr int S = 1 << B;
    constexpr const int *rev = Reversal<B>::r;
    V x[S];
    DSP_UNROLL
    for (int d = 0; d < S; ++d) {
        if constexpr (V::kPoints == 2)
            x[d] = V::loadRows(lo + 2 * d, hi + 2 * d);
        else
            x[d] = V::load(lo + 2 * d);
    }
    Dif<V, Inv, S>::run(x);
    DSP_UNROLL
    for (int d = 0; d < S; ++d) {
        const V y = Scale ? x[d] * scale : x[d];
        if constexpr (Apart)
            V::storeRows(q + rev[d] * dstRow, qhi + rev[d] * dstRow, y);
        else
            V::store(q + rev[d] * dstRow, y);
    }
}

// The leaves of one group (2^B rows of 2^B points, `row` doubles apart),
// point (a, d) stored at dst + r(d)·dstRow + 2·r(a). Two-point types take
// two rows side by side whose places are neighbours: rows a and
// a + 2^(B-1) (places 2g, 2g + 1), or for the shifted layouts (places
// 2g - 1, 2g: dst 16 bytes past a 32-byte boundary) rows r(2g - 1) and
// r(2g), and rows 0 and 2^B - 1 (places 0 and 2^B - 1) together.
template <class V, bool Shifted, bool Inv, int B, bool Scale>
void leafGroup(const double *src, Index row, double *dst, Index dstRow, double scale) {
    constexpr int S = 1 << B;
    constexpr const int *rev = Reversal<B>::r;
    if constexpr (V::kPoints == 2 && Shifted) {
        for (int c = 1; c < S - 1; c += 2)
            leafRows<V, Inv, B, Scale, false>(src + rev[c] * row, src + rev[c + 1] * row, dst + 2 * c, dst, dstRow,
                                              scale);
        leafRows<V, Inv, B, Scale, true>(src, src + (S - 1) * row, dst, dst + 2 * (S - 1), dstRow, scale);
    } else {
        for (int a = 0; a < S / V::kPoints; ++a)
            leafRows<V, Inv, B, Scale, false>(src + a * row, src + (a + S / 2) * row, dst + 2 * rev[a], dst, dstRow,
                                              scale);
    }
}

// Copies the 2^B rows of a group (for the shifted layouts the pairs
// (1, 2) ... and the two end points together).
template <class V, bool Shifted, int B> void copyGroup(const double *from, Index fromRow, double *to, Index toRow) {
    constexpr int S = 1 << B;
    constexpr int first = Shifted ? 1 : 0;
    for (int i = 0; i < S; ++i) {
        const double *f = from + i * fromRow;
        double *t = to + i * toRow;
        DSP_UNROLL
        for (int d = first; d + V::kPoints <= S - first; d += V::kPoints) V::store(t + 2 * d, V::load(f + 2 * d));
        if constexpr (Shifted && V::kPoints == 2) V::storeRows(t, t + 2 * (S - 1), V::loadRows(f, f + 2 * (S - 1)));
    }
}

// The last pass: leaves, permutation and scaling, from x into out (the
// two-point types run in place only: out == x). Out of place each group
// goes straight to its place; in place one group pair at a time through
// a small buffer (the first group's results wait there while the second
// group's results take the first group's place). For the shifted layouts
// the buffer has the buffer's alignment.
template <class V, bool Shifted, bool Inv, int B, bool Scale>
void leafPass(double *x, double *out, int m, const int32_t *pairs, double scale) {
    constexpr int S = 1 << B;
    const Index row = Index(2) << (m - B);
    if constexpr (V::kPoints == 1) {
        if (out != x) {
            for (const int32_t *p = pairs; *p >= 0; p += 2) {
                const Index c = Index(p[0]) << (B + 1), rc = Index(p[1]) << (B + 1);
                leafGroup<V, Shifted, Inv, B, Scale>(x + c, row, out + rc, row, scale);
                if (rc != c) leafGroup<V, Shifted, Inv, B, Scale>(x + rc, row, out + c, row, scale);
            }
            return;
        }
    }
    alignas(32) double buffer[2 * S * S + 4];
    double *held = buffer + (Shifted ? 2 : 0);
    for (const int32_t *p = pairs; *p >= 0; p += 2) {
        double *gc = x + (Index(p[0]) << (B + 1));
        double *gr = x + (Index(p[1]) << (B + 1));
        leafGroup<V, Shifted, Inv, B, Scale>(gc, row, held, 2 * S, scale);
        if (gr != gc) leafGroup<V, Shifted, Inv, B, Scale>(gr, row, gc, row, scale);
        copyGroup<V, Shifted, B>(held, 2 * S, gr, row);
    }
}

template <class V, bool Shifted, bool Inv, int B>
void leafPassScaled(double *x, double *out, const Pow2Plan &plan, double scale) {
    if (scale != 1.0)
        leafPass<V, Shifted, Inv, B, true>(x, out, plan.m, plan.pairs, scale);
    else
        leafPass<V, Shifted, Inv, B, false>(x, out, plan.m, plan.pairs, scale);
}

// The form of plan.apart (tables.hpp): the radix-4 stage in x, then the
// four leaves of 2^B points from x into out. Not inlined: its registers
// would be saved on every other transform's way.
template <class V, bool Inv, int B, bool Scale>
DSP_NOINLINE void apartTransform(double *x, double *out, const double *table, double scale) {
    constexpr int S = 1 << B;
    stage<V, false, Inv, 4, false>(x, S, table);
    for (int j = 0; j < 4; ++j)
        leafRows<V, Inv, B, Scale, false>(x + 2 * S * j, nullptr, out + 2 * Reversal<2>::r[j], nullptr, 8, scale);
}

// The whole transform of 2^plan.m points (m >= 4), natural order in x and
// out in out (x is left changed; out may be x, and is x for the two-point
// types), every output multiplied by scale.
template <class V, bool Shifted, bool Inv>
void pow2Transform(double *x, double *out, const Pow2Plan &plan, double scale) {
    if constexpr (V::kPoints == 1) {
        if (out != x && plan.apart != nullptr) {
            constexpr int B = kLayoutInfo[V::kLayout].leafBits;
            if (scale != 1.0)
                apartTransform<V, Inv, B, true>(x, out, plan.apart, scale);
            else
                apartTransform<V, Inv, B, false>(x, out, plan.apart, scale);
            return;
        }
    }
    difStages<V, Shifted, Inv>(x, plan.m, plan);
    switch (plan.leafBits) {
    case 2: leafPassScaled<V, Shifted, Inv, 2>(x, out, plan, scale); break;
    case 3: leafPassScaled<V, Shifted, Inv, 3>(x, out, plan, scale); break;
    default: leafPassScaled<V, Shifted, Inv, 4>(x, out, plan, scale); break;
    }
}

template <class V> void pow2Run(double *x, double *out, const Pow2Plan &plan, bool inverse, double scale) {
    if (plan.shifted) {
        if constexpr (V::kPoints == 2) {
            if (inverse)
                pow2Transform<V, true, true>(x, out, plan, scale);
            else
                pow2Transform<V, true, false>(x, out, plan, scale);
        }
    } else if (inverse) {
        pow2Transform<V, false, true>(x, out, plan, scale);
    } else {
        pow2Transform<V, false, false>(x, out, plan, scale);
    }
}

// The transforms of up to 16 points (natural order, scaled) from x into
// out (out may be x), each as one butterfly in registers with its outputs
// stored at their places.
template <class V, bool Inv> void tinyTransform(const double *x, double *out, int m, double scale) {
    if (m == 0) {
        V::store(out, V::load(x) * scale);
        return;
    }
    if (m == 4) {
        V a[16];
        DSP_UNROLL
        for (int i = 0; i < 16; ++i) a[i] = V::load(x + 2 * i);
        Dif<V, Inv, 16>::run(a);
        DSP_UNROLL
        for (int i = 0; i < 16; ++i) V::store(out + 2 * Reversal<4>::r[i], a[i] * scale);
        return;
    }
    constexpr int kMax = 8;
    const int n = 1 << m;
    V a[kMax];
    for (int i = 0; i < n; ++i) a[i] = V::load(x + 2 * i);
    if (m == 1) {
        const V t = a[0] - a[1];
        a[0] = a[0] + a[1];
        a[1] = t;
        V::store(out, a[0] * scale);
        V::store(out + 2, a[1] * scale);
        return;
    }
    if (m == 2) {
        Dif<V, Inv, 4>::run(a);
        for (int i = 0; i < 4; ++i) V::store(out + 2 * Reversal<2>::r[i], a[i] * scale);
        return;
    }
    Dif<V, Inv, 8>::run(a);
    for (int i = 0; i < 8; ++i) V::store(out + 2 * Reversal<3>::r[i], a[i] * scale);
}

} // namespace
} // namespace fft
} // namespace dsp
