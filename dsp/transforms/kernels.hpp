// The radix-4 decimation-in-frequency kernels of the power-of-two engine,
// templates over the complex value types of cx.hpp: VS runs the stages
// (one or two points at a time), VL the 4-, 8- and 16-point leaves.
// Internal linkage: included by each unit that instantiates them.
#pragma once

#include "cx.hpp"

#include <cstdint>

namespace dsp {
namespace fft {
namespace {

constexpr double kHalfSqrt2 = 0.70710678118654752440;

// One radix-4 butterfly (two radix-2 stages): x0..x3 a quarter block apart.
template <class V, bool Inv> inline void butterfly4(V &x0, V &x1, V &x2, V &x3) {
    V a = x0 + x2, b = x1 + x3, c = x0 - x2, d = quarter<V, Inv>(x1 - x3);
    x0 = a + b;
    x1 = a - b;
    x2 = c + d;
    x3 = c - d;
}

// Radix-4 stage over one block of 4q points (q >= 2 and even) with its
// table: x1 takes W^2j, x2 W^j, x3 W^3j.
template <class V, bool Inv> void stage4(double *x, int64_t q, const double *tw) {
    double *p0 = x, *p1 = x + 2 * q, *p2 = x + 4 * q, *p3 = x + 6 * q;
    for (int64_t j = 0; j < q; j += V::kPoints) {
        const int64_t o = 2 * j;
        V x0 = V::load(p0 + o), x1 = V::load(p1 + o), x2 = V::load(p2 + o), x3 = V::load(p3 + o);
        butterfly4<V, Inv>(x0, x1, x2, x3);
        V::store(p0 + o, x0);
        V::store(p1 + o, rotateT<V, Inv>(x1, stageCc(tw, j, 2), stageNs(tw, j, 2)));
        V::store(p2 + o, rotateT<V, Inv>(x2, stageCc(tw, j, 1), stageNs(tw, j, 1)));
        V::store(p3 + o, rotateT<V, Inv>(x3, stageCc(tw, j, 3), stageNs(tw, j, 3)));
    }
}

// 4-point DIF (bit-reversed output).
template <class V, bool Inv> inline void leaf4(double *x) {
    V x0 = V::load(x), x1 = V::load(x + 2), x2 = V::load(x + 4), x3 = V::load(x + 6);
    butterfly4<V, Inv>(x0, x1, x2, x3);
    V::store(x, x0);
    V::store(x + 2, x1);
    V::store(x + 4, x2);
    V::store(x + 6, x3);
}

// 8-point DIF: a radix-2 stage with the eighth-turn twiddles, then two
// 4-point blocks.
template <class V, bool Inv> inline void leaf8(double *x) {
    V a[8];
    for (int i = 0; i < 8; ++i) a[i] = V::load(x + 2 * i);
    const V w1 = V::make(kHalfSqrt2, -kHalfSqrt2), w3 = V::make(-kHalfSqrt2, -kHalfSqrt2);
    V d0 = a[0] - a[4], d1 = a[1] - a[5], d2 = a[2] - a[6], d3 = a[3] - a[7];
    a[0] = a[0] + a[4];
    a[1] = a[1] + a[5];
    a[2] = a[2] + a[6];
    a[3] = a[3] + a[7];
    a[4] = d0;
    a[5] = rotate<V, Inv>(d1, w1);
    a[6] = quarter<V, Inv>(d2);
    a[7] = rotate<V, Inv>(d3, w3);
    butterfly4<V, Inv>(a[0], a[1], a[2], a[3]);
    butterfly4<V, Inv>(a[4], a[5], a[6], a[7]);
    for (int i = 0; i < 8; ++i) V::store(x + 2 * i, a[i]);
}

// Point i of one block of points.
template <class V> struct PointIO {
    double *x;
    V load(int i) const { return V::load(x + 2 * i); }
    void store(int i, V a) const { V::store(x + 2 * i, a); }
};

// 16-point DIF held in registers: a radix-4 stage with the sixteenth-turn
// twiddles (table of 16 points), then four 4-point blocks. IO gives the
// points (of one block, or of two blocks side by side).
template <class V, bool Inv, class IO> inline void leaf16(IO io, const double *tw) {
    V a[16];
    for (int i = 0; i < 16; ++i) a[i] = io.load(i);
    for (int j = 0; j < 4; ++j) {
        butterfly4<V, Inv>(a[j], a[j + 4], a[j + 8], a[j + 12]);
        if (j > 0) {
            a[j + 4] = rotateB<V, Inv>(a[j + 4], stageCc(tw, j, 2), stageNs(tw, j, 2));
            a[j + 8] = rotateB<V, Inv>(a[j + 8], stageCc(tw, j, 1), stageNs(tw, j, 1));
            a[j + 12] = rotateB<V, Inv>(a[j + 12], stageCc(tw, j, 3), stageNs(tw, j, 3));
        }
    }
    for (int b = 0; b < 16; b += 4) butterfly4<V, Inv>(a[b], a[b + 1], a[b + 2], a[b + 3]);
    for (int i = 0; i < 16; ++i) io.store(i, a[i]);
}

// Whether 16-point leaves run two blocks at a time (PL::V, PL::IO).
struct SingleLeaves {
    static constexpr bool kPairs = false;
};

// The whole DIF of 2^logL points (logL >= 3), depth first. tables[l] is
// the stage table of 2^l points for every l = logL, logL - 2, ... >= 4.
template <class VS, class VL, class PL, bool Inv>
void difRecursive(double *x, int logL, const double *const *tables) {
    if (logL == 4) {
        leaf16<VL, Inv>(PointIO<VL>{x}, tables[4]);
        return;
    }
    if (logL == 3) {
        leaf8<VL, Inv>(x);
        return;
    }
    const int64_t q = int64_t(1) << (logL - 2);
    stage4<VS, Inv>(x, q, tables[logL]);
    if constexpr (PL::kPairs) {
        if (logL == 6) {
            leaf16<typename PL::V, Inv>(typename PL::IO{x}, tables[4]);
            leaf16<typename PL::V, Inv>(typename PL::IO{x + 64}, tables[4]);
            return;
        }
    }
    for (int k = 0; k < 4; ++k) difRecursive<VS, VL, PL, Inv>(x + 2 * q * k, logL - 2, tables);
}

template <class VS, class VL, class PL = SingleLeaves>
void difTransform(double *x, int logN, bool inverse, const double *const *tables) {
    if (logN == 2) {
        if (inverse)
            leaf4<VL, true>(x);
        else
            leaf4<VL, false>(x);
    } else if (inverse) {
        difRecursive<VS, VL, PL, true>(x, logN, tables);
    } else {
        difRecursive<VS, VL, PL, false>(x, logN, tables);
    }
}

} // namespace
} // namespace fft
} // namespace dsp
