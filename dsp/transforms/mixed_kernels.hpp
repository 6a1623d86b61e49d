// The stages of the mixed-radix engine (self-sorting, radix 2, 3, 4, 5),
// templates over the complex value types of cx.hpp. Internal linkage:
// included by each unit that instantiates them.
#pragma once

#include "cx.hpp"

#include <cstdint>

namespace dsp {
namespace fft {
namespace {

constexpr double kSin60 = 0.86602540378443864676;  // sin(2π/3)
constexpr double kC1 = 0.30901699437494742410;     // cos(2π/5)
constexpr double kC2 = -0.80901699437494742410;    // cos(4π/5)
constexpr double kS1 = 0.95105651629515357212;     // sin(2π/5)
constexpr double kS2 = 0.58778525229247312917;     // sin(4π/5)

// Small DFTs in place (forward kernel e^(-2πi/p), conjugated for Inv).
template <class V, bool Inv, int P> struct Small;

template <class V, bool Inv> struct Small<V, Inv, 2> {
    static void run(V *a) {
        V t = a[0] - a[1];
        a[0] = a[0] + a[1];
        a[1] = t;
    }
};

template <class V, bool Inv> struct Small<V, Inv, 4> {
    static void run(V *a) {
        V t0 = a[0] + a[2], t1 = a[0] - a[2], t2 = a[1] + a[3], t3 = quarter<V, Inv>(a[1] - a[3]);
        a[0] = t0 + t2;
        a[1] = t1 + t3;
        a[2] = t0 - t2;
        a[3] = t1 - t3;
    }
};

template <class V, bool Inv> struct Small<V, Inv, 3> {
    static void run(V *a) {
        V t1 = a[1] + a[2];
        V t2 = a[0] - t1 * 0.5;
        V t3 = quarter<V, Inv>(a[1] - a[2]) * kSin60;
        a[0] = a[0] + t1;
        a[1] = t2 + t3;
        a[2] = t2 - t3;
    }
};

template <class V, bool Inv> struct Small<V, Inv, 5> {
    static void run(V *a) {
        V t1 = a[1] + a[4], t2 = a[2] + a[3], t3 = a[1] - a[4], t4 = a[2] - a[3];
        V b1 = a[0] + t1 * kC1 + t2 * kC2;
        V b2 = a[0] + t1 * kC2 + t2 * kC1;
        V e1 = quarter<V, Inv>(t3 * kS1 + t4 * kS2);
        V e2 = quarter<V, Inv>(t3 * kS2 - t4 * kS1);
        a[0] = a[0] + t1 + t2;
        a[1] = b1 + e1;
        a[4] = b1 - e1;
        a[2] = b2 + e2;
        a[3] = b2 - e2;
    }
};

// One stage: radix P, stride s (product of the radices before), m = the
// remaining length / P. Reads x[k + s(q + m r)], writes
// y[k + s(P q + r)] = W^(q r) · DFT_P(...)[r].
template <class V, bool Inv, int P, bool Scaled>
void stage(const double *x, double *y, int64_t s, int64_t m, const double *tw, double scale) {
    for (int64_t q = 0; q < m; ++q) {
        const double *w = tw + 4 * q * (P - 1); // entry of r at w + 4(r - 1)
        const double *in = x + 2 * s * q;
        double *out = y + 2 * s * P * q;
        for (int64_t k = 0; k < s; k += V::kPoints) {
            V a[P];
            for (int r = 0; r < P; ++r) a[r] = V::load(in + 2 * (k + s * m * r));
            Small<V, Inv, P>::run(a);
            if (Scaled) a[0] = a[0] * scale;
            V::store(out + 2 * k, a[0]);
            for (int r = 1; r < P; ++r) {
                V b = q == 0 ? a[r] : rotateE<V, Inv>(a[r], w + 4 * (r - 1));
                if (Scaled) b = b * scale;
                V::store(out + 2 * (k + s * r), b);
            }
        }
    }
}

template <class V, bool Inv, bool Scaled>
void runStage(int radix, const double *x, double *y, int64_t s, int64_t m, const double *tw, double scale) {
    switch (radix) {
    case 2: stage<V, Inv, 2, Scaled>(x, y, s, m, tw, scale); break;
    case 3: stage<V, Inv, 3, Scaled>(x, y, s, m, tw, scale); break;
    case 4: stage<V, Inv, 4, Scaled>(x, y, s, m, tw, scale); break;
    default: stage<V, Inv, 5, Scaled>(x, y, s, m, tw, scale); break;
    }
}

// All stages, alternating between x (the input) and y. A stage whose
// stride is even runs VP (one or two points at a time), the others VS.
template <class VP, class VS, bool Inv>
void runMixedDir(double *x, double *y, int32_t n, int stages, const int *radix, const int64_t *offset,
                 const double *table, double scale) {
    int64_t s = 1, len = n;
    for (int st = 0; st < stages; ++st) {
        const int64_t m = len / radix[st];
        const double *tw = table + offset[st];
        const bool last = st == stages - 1 && scale != 1.0;
        if (s % 2 == 0) {
            if (last)
                runStage<VP, Inv, true>(radix[st], x, y, s, m, tw, scale);
            else
                runStage<VP, Inv, false>(radix[st], x, y, s, m, tw, scale);
        } else {
            if (last)
                runStage<VS, Inv, true>(radix[st], x, y, s, m, tw, scale);
            else
                runStage<VS, Inv, false>(radix[st], x, y, s, m, tw, scale);
        }
        double *t = x;
        x = y;
        y = t;
        s *= radix[st];
        len = m;
    }
}

template <class VP, class VS>
void runMixed(double *x, double *y, int32_t n, int stages, const int *radix, const int64_t *offset,
              const double *table, bool inverse, double scale) {
    if (inverse)
        runMixedDir<VP, VS, true>(x, y, n, stages, radix, offset, table, scale);
    else
        runMixedDir<VP, VS, false>(x, y, n, stages, radix, offset, table, scale);
}

} // namespace
} // namespace fft
} // namespace dsp
