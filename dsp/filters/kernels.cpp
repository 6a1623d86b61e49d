// Direct convolution kernels of the FIR routines. Every output is
// accumulated on its own, from the oldest contributing sample to the
// newest, starting at 0; blocks of outputs only run several such sums side
// by side, so a block result equals the one-output loop bit for bit.
#include "filters/filters.hpp"
#include "simd.hpp"

namespace dsp {
namespace filt {

using simd::Pair;

void realTapsKernel(const double *x, const double *hLast, int64_t J, double *y, int64_t count, int w,
                    bool accumulate) {
    int64_t q = 0;
    // Sixteen outputs (doubles) at a time: eight independent two-lane sums.
    for (; q + 16 <= count; q += 16) {
        Pair a0 = Pair::zero(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
        const double *p = x + q;
        for (int64_t j = 0; j < J; ++j, p += w) {
            const double h = hLast[-j];
            a0 += Pair::load(p) * h;
            a1 += Pair::load(p + 2) * h;
            a2 += Pair::load(p + 4) * h;
            a3 += Pair::load(p + 6) * h;
            a4 += Pair::load(p + 8) * h;
            a5 += Pair::load(p + 10) * h;
            a6 += Pair::load(p + 12) * h;
            a7 += Pair::load(p + 14) * h;
        }
        double *o = y + q;
        if (accumulate) {
            a0 = Pair::load(o) + a0;
            a1 = Pair::load(o + 2) + a1;
            a2 = Pair::load(o + 4) + a2;
            a3 = Pair::load(o + 6) + a3;
            a4 = Pair::load(o + 8) + a4;
            a5 = Pair::load(o + 10) + a5;
            a6 = Pair::load(o + 12) + a6;
            a7 = Pair::load(o + 14) + a7;
        }
        Pair::store(o, a0);
        Pair::store(o + 2, a1);
        Pair::store(o + 4, a2);
        Pair::store(o + 6, a3);
        Pair::store(o + 8, a4);
        Pair::store(o + 10, a5);
        Pair::store(o + 12, a6);
        Pair::store(o + 14, a7);
    }
    for (; q + 2 <= count; q += 2) {
        Pair a = Pair::zero();
        const double *p = x + q;
        for (int64_t j = 0; j < J; ++j, p += w) a += Pair::load(p) * hLast[-j];
        if (accumulate) a = Pair::load(y + q) + a;
        Pair::store(y + q, a);
    }
    for (; q < count; ++q) {
        double a = 0.0;
        const double *p = x + q;
        for (int64_t j = 0; j < J; ++j, p += w) a += hLast[-j] * *p;
        y[q] = accumulate ? y[q] + a : a;
    }
}

void complexTapsKernel(const double *x, const double *hLast, int64_t J, double *y, int64_t count, int w,
                       bool accumulate) {
    int64_t q = 0;
    if (w == 1) {
        // Real samples: (hr·x, hi·x), two outputs side by side.
        for (; q + 2 <= count; q += 2) {
            Pair a0 = Pair::zero(), a1 = a0;
            const double *p = x + q;
            const double *h = hLast;
            for (int64_t j = 0; j < J; ++j, ++p, h -= 2) {
                const Pair hv = Pair::load(h);
                a0 += hv * p[0];
                a1 += hv * p[1];
            }
            double *o = y + 2 * q;
            if (accumulate) {
                a0 = Pair::load(o) + a0;
                a1 = Pair::load(o + 2) + a1;
            }
            Pair::store(o, a0);
            Pair::store(o + 2, a1);
        }
        for (; q < count; ++q) {
            double re = 0.0, im = 0.0;
            const double *p = x + q;
            const double *h = hLast;
            for (int64_t j = 0; j < J; ++j, ++p, h -= 2) {
                re += h[0] * p[0];
                im += h[1] * p[0];
            }
            double *o = y + 2 * q;
            o[0] = accumulate ? o[0] + re : re;
            o[1] = accumulate ? o[1] + im : im;
        }
        return;
    }
    // Complex samples: the full product (hr·xr − hi·xi, hr·xi + hi·xr).
    for (; q < count; ++q) {
        double re = 0.0, im = 0.0;
        const double *p = x + 2 * q;
        const double *h = hLast;
        for (int64_t j = 0; j < J; ++j, p += 2, h -= 2) {
            const double pr = h[0] * p[0] - h[1] * p[1];
            const double pi = h[0] * p[1] + h[1] * p[0];
            re += pr;
            im += pi;
        }
        double *o = y + 2 * q;
        o[0] = accumulate ? o[0] + re : re;
        o[1] = accumulate ? o[1] + im : im;
    }
}

} // namespace filt
} // namespace dsp
