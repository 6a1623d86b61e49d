// Direct convolution kernels of the FIR routines. Every output is
// accumulated on its own, from the oldest contributing sample to the
// newest, starting at 0; blocks of outputs only run several such sums side
// by side, so a block result equals the one-output loop bit for bit.
#include "filters/filters.hpp"

#include <cstring>

namespace dsp {
namespace filt {
namespace {

typedef double v2d __attribute__((vector_size(16)));

inline v2d load2(const double *p) {
    v2d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store2(double *p, v2d v) { std::memcpy(p, &v, sizeof v); }

} // namespace

void realTapsKernel(const double *x, const double *hLast, int64_t J, double *y, int64_t count, int w,
                    bool accumulate) {
    int64_t q = 0;
    // Sixteen outputs (doubles) at a time: eight independent two-lane sums.
    for (; q + 16 <= count; q += 16) {
        v2d a0 = {0.0, 0.0}, a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
        const double *p = x + q;
        for (int64_t j = 0; j < J; ++j, p += w) {
            const double hj = hLast[-j];
            const v2d h = {hj, hj};
            a0 += h * load2(p);
            a1 += h * load2(p + 2);
            a2 += h * load2(p + 4);
            a3 += h * load2(p + 6);
            a4 += h * load2(p + 8);
            a5 += h * load2(p + 10);
            a6 += h * load2(p + 12);
            a7 += h * load2(p + 14);
        }
        double *o = y + q;
        if (accumulate) {
            a0 = load2(o) + a0;
            a1 = load2(o + 2) + a1;
            a2 = load2(o + 4) + a2;
            a3 = load2(o + 6) + a3;
            a4 = load2(o + 8) + a4;
            a5 = load2(o + 10) + a5;
            a6 = load2(o + 12) + a6;
            a7 = load2(o + 14) + a7;
        }
        store2(o, a0);
        store2(o + 2, a1);
        store2(o + 4, a2);
        store2(o + 6, a3);
        store2(o + 8, a4);
        store2(o + 10, a5);
        store2(o + 12, a6);
        store2(o + 14, a7);
    }
    for (; q + 2 <= count; q += 2) {
        v2d a = {0.0, 0.0};
        const double *p = x + q;
        for (int64_t j = 0; j < J; ++j, p += w) {
            const double hj = hLast[-j];
            const v2d h = {hj, hj};
            a += h * load2(p);
        }
        if (accumulate) a = load2(y + q) + a;
        store2(y + q, a);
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
            v2d a0 = {0.0, 0.0}, a1 = a0;
            const double *p = x + q;
            const double *h = hLast;
            for (int64_t j = 0; j < J; ++j, ++p, h -= 2) {
                const v2d hv = load2(h);
                const v2d x0 = {p[0], p[0]};
                const v2d x1 = {p[1], p[1]};
                a0 += hv * x0;
                a1 += hv * x1;
            }
            double *o = y + 2 * q;
            if (accumulate) {
                a0 = load2(o) + a0;
                a1 = load2(o + 2) + a1;
            }
            store2(o, a0);
            store2(o + 2, a1);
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
