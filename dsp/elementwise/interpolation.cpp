// Interpolation of a tabulated real function: step, linear, three-point
// quadratic and cubic spline, and the spline's second derivatives with
// four boundary conditions at each end.
#include "internal.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

using namespace dsp;

namespace {

enum Method { kStep = 0, kLinear = 1, kQuadratic = 3, kSpline = 5 };
enum Boundary { kNotAKnot = 0, kFirstDerivative = 1, kSecondDerivative = 2, kNatural = 3 };

// Value at t of the parabola through (x0, y0), (x1, y1), (x2, y2).
double parabola(double x0, double x1, double x2, double y0, double y1, double y2, double t) {
    return y0 * ((t - x1) * (t - x2)) / ((x0 - x1) * (x0 - x2)) +
           y1 * ((t - x0) * (t - x2)) / ((x1 - x0) * (x1 - x2)) +
           y2 * ((t - x0) * (t - x1)) / ((x2 - x0) * (x2 - x1));
}

// The interpolation loop over bare arrays: table (x, y, y2) of n points,
// queries xi of m points into yi. Returns -1 on a zero-width interval.
int interpolate(const double *x, const double *y, const double *y2, int32_t n, const double *xi, double *yi,
                int32_t m, int method, bool hold) {
    if (n == 0) {
        for (int32_t j = 0; j < m; ++j) yi[j] = 0.0;
        return 0;
    }
    if (n == 1) {
        for (int32_t j = 0; j < m; ++j) {
            const double t = xi[j] - x[0];
            yi[j] = method == kSpline ? y2[0] * (t * t) / 2.0 + y[0] : y[0];
        }
        return 0;
    }
    if (n <= 2 && (method == kQuadratic || method == 7)) method = kLinear;

    int32_t j = 0;
    if (hold)
        while (j < m && xi[j] < x[0]) yi[j++] = y[0];
    if (j == m) return 0;

    int32_t h = 1;
    while (h < n - 1 && !(x[h] > xi[j])) ++h;
    if (x[h] - x[h - 1] == 0.0) return -1;

    if (method != kStep && method != kLinear && method != kQuadratic && method != kSpline) {
        // No interpolation: every remaining point gets the upper end of
        // the first interval.
        for (; j < m; ++j) yi[j] = y[h];
        return 0;
    }

    const double last = x[n - 1];
    const bool endsAtLast = hold || method == kStep;
    int32_t k = -1; // middle node of the quadratic, chosen at its first point
    for (; j < m; ++j) {
        const double t = xi[j];
        if (endsAtLast && t >= last) break;
        while (t >= x[h] && h < n - 1) {
            ++h;
            if (x[h] - x[h - 1] == 0.0) return -1;
        }
        const double d = x[h] - t;
        const double e = t - x[h - 1];
        const double w = x[h] - x[h - 1];
        switch (method) {
        case kStep:
            yi[j] = y[h - 1];
            break;
        case kLinear:
            yi[j] = (d * y[h - 1] + e * y[h]) / w;
            break;
        case kSpline:
            yi[j] = (d * y[h - 1] + e * y[h]) / w + ((d * d / w - w) * d * y2[h - 1] + (e * e / w - w) * e * y2[h]) / 6.0;
            break;
        default: { // quadratic
            if (k < 0) {
                k = std::fabs(t - x[h - 1]) < std::fabs(t - x[h]) ? h - 1 : h;
                if (k < 1) k = 1;
                if (k > n - 2) k = n - 2;
            } else {
                while (k < n - 2 && std::fabs(t - x[k + 1]) < std::fabs(t - x[k])) ++k;
            }
            if (x[k] - x[k - 1] == 0.0 || x[k + 1] - x[k] == 0.0) return -1;
            yi[j] = parabola(x[k - 1], x[k], x[k + 1], y[k - 1], y[k], y[k + 1], t);
            break;
        }
        }
    }
    for (; j < m; ++j) yi[j] = y[n - 1];
    return 0;
}

// Second derivatives M of the cubic spline through n >= 4 points with
// positive steps, into M (n doubles). work holds 4n doubles.
void splineSecondDerivatives(const double *x, const double *y, int32_t n, double dStart, double dEnd, int startType,
                             int endType, double *M, double *work) {
    if (n == 4 && startType == kNotAKnot && endType == kNotAKnot) {
        // One cubic through the four points (Newton form); M is its p''.
        const double f01 = (y[1] - y[0]) / (x[1] - x[0]);
        const double f12 = (y[2] - y[1]) / (x[2] - x[1]);
        const double f23 = (y[3] - y[2]) / (x[3] - x[2]);
        const double f012 = (f12 - f01) / (x[2] - x[0]);
        const double f123 = (f23 - f12) / (x[3] - x[1]);
        const double f0123 = (f123 - f012) / (x[3] - x[0]);
        for (int i = 0; i < 4; ++i)
            M[i] = 2.0 * f012 + 2.0 * f0123 * ((x[i] - x[0]) + (x[i] - x[1]) + (x[i] - x[2]));
        return;
    }
    // A not-a-knot end drops its second (second-to-last) node from the
    // knots; the system is solved over the remaining knots.
    const bool dropStart = startType == kNotAKnot;
    const bool dropEnd = endType == kNotAKnot;
    const int32_t nk = n - int32_t(dropStart) - int32_t(dropEnd);
    auto knot = [&](int32_t j) -> int32_t {
        if (j == nk - 1) return n - 1;
        return j + ((dropStart && j >= 1) ? 1 : 0);
    };
    double *a = work;         // coefficient of the knot before
    double *b = work + size_t(n);     // diagonal
    double *c = work + 2 * size_t(n); // coefficient of the knot after
    double *r = work + 3 * size_t(n); // right-hand side, then the solution

    // Start row.
    a[0] = 0.0;
    switch (startType) {
    case kFirstDerivative: {
        const double h = x[1] - x[0];
        b[0] = 2.0;
        c[0] = 1.0;
        r[0] = (6.0 / h) * ((y[1] - y[0]) / h - dStart);
        break;
    }
    case kSecondDerivative:
    case kNatural:
        b[0] = 1.0;
        c[0] = 0.0;
        r[0] = startType == kNatural ? 0.0 : dStart;
        break;
    default: { // the dropped node's value, on the cubic over [x0, x2]
        const double w = x[2] - x[0], d = x[2] - x[1], e = x[1] - x[0];
        b[0] = (d * d / w - w) * d / 6.0;
        c[0] = (e * e / w - w) * e / 6.0;
        r[0] = y[1] - (d * y[0] + e * y[2]) / w;
        break;
    }
    }
    // Interior rows: continuity of the first derivative.
    for (int32_t j = 1; j < nk - 1; ++j) {
        const int32_t p = knot(j - 1), i = knot(j), q = knot(j + 1);
        const double hl = x[i] - x[p], hr = x[q] - x[i];
        a[j] = hl;
        b[j] = 2.0 * (hl + hr);
        c[j] = hr;
        r[j] = 6.0 * ((y[q] - y[i]) / hr - (y[i] - y[p]) / hl);
    }
    // End row.
    const int32_t e1 = nk - 1;
    c[e1] = 0.0;
    switch (endType) {
    case kFirstDerivative: {
        const double h = x[n - 1] - x[n - 2];
        a[e1] = 1.0;
        b[e1] = 2.0;
        r[e1] = (6.0 / h) * (dEnd - (y[n - 1] - y[n - 2]) / h);
        break;
    }
    case kSecondDerivative:
    case kNatural:
        a[e1] = 0.0;
        b[e1] = 1.0;
        r[e1] = endType == kNatural ? 0.0 : dEnd;
        break;
    default: { // the dropped node's value, on the cubic over [x[n-3], x[n-1]]
        const double w = x[n - 1] - x[n - 3], d = x[n - 1] - x[n - 2], e = x[n - 2] - x[n - 3];
        a[e1] = (d * d / w - w) * d / 6.0;
        b[e1] = (e * e / w - w) * e / 6.0;
        r[e1] = y[n - 2] - (d * y[n - 3] + e * y[n - 1]) / w;
        break;
    }
    }
    // Elimination from the last row upward, substitution downward.
    for (int32_t j = nk - 2; j >= 0; --j) {
        const double f = c[j] / b[j + 1];
        b[j] -= f * a[j + 1];
        r[j] -= f * r[j + 1];
    }
    r[0] /= b[0];
    for (int32_t j = 1; j < nk; ++j) r[j] = (r[j] - a[j] * r[j - 1]) / b[j];

    for (int32_t j = 0; j < nk; ++j) M[knot(j)] = r[j];
    // A dropped node's M lies on the line between its neighbours' (the
    // second derivative of one cubic is linear).
    if (dropStart) M[1] = (M[0] * (x[2] - x[1]) + M[2] * (x[1] - x[0])) / (x[2] - x[0]);
    if (dropEnd)
        M[n - 2] = (M[n - 3] * (x[n - 1] - x[n - 2]) + M[n - 1] * (x[n - 2] - x[n - 3])) / (x[n - 1] - x[n - 3]);
}

} // namespace

extern "C" {

DSP_API int dspb_cspline_2d(const dsp_object *x, const dsp_object *y, dsp_object *y2, double d_start, double d_end,
                            int start_type, int end_type) {
    if (isComplex(x) || isComplex(y)) return -1;
    const int32_t n = pointCount(x);
    if (n != pointCount(y) || n < 4) return -1;
    if (start_type < 0 || start_type > 3 || end_type < 0 || end_type > 3) return -1;
    for (int32_t i = 1; i < n; ++i)
        if (!(x->data[i] - x->data[i - 1] > 0.0)) return -1;

    // Five scratch arrays of n doubles: the solution goes to the first, the
    // system to the other four. Computed before the output changes, so y2
    // may be x or y.
    if (uint64_t(n) * 5 > SIZE_MAX / sizeof(double)) return -1;
    std::unique_ptr<double[]> scratch(new (std::nothrow) double[size_t(n) * 5]);
    if (!scratch) return -1;
    splineSecondDerivatives(x->data, y->data, n, d_start, d_end, start_type, end_type, scratch.get(),
                            scratch.get() + n);
    if (prepareOutput(x, y, y2, false) < 0) return -1;
    for (int32_t i = 0; i < n; ++i) y2->data[i] = scratch[i];
    return 0;
}

DSP_API int dsp_interp(const dsp_object *x, const dsp_object *y, const dsp_object *y2, const dsp_object *xi,
                       dsp_object *yi, int mode) {
    if (isComplex(x) || isComplex(y) || isComplex(xi)) return -1;
    const int32_t n = pointCount(x);
    if (n != pointCount(y)) return -1;
    const int method = mode & 7;
    const bool hold = (mode & 0x10) != 0;

    dsp_object autoY2;
    dsp_init(&autoY2);
    const dsp_object *curvature = y2;
    if (method == kSpline) {
        if (y2 != nullptr) {
            if (isComplex(y2) || pointCount(y2) != n) return -1;
        } else {
            // Not-a-knot second derivatives for this call only.
            if (dspb_cspline_2d(x, y, &autoY2, 0.0, 0.0, kNotAKnot, kNotAKnot) < 0) {
                dsp_destroy(&autoY2);
                return -1;
            }
            curvature = &autoY2;
        }
    }

    // An output that shares a buffer with an input is computed aside and
    // copied in at the end.
    const bool shares = sameBuffer(yi, x) || sameBuffer(yi, y) || sameBuffer(yi, xi) ||
                        (method == kSpline && sameBuffer(yi, curvature));
    dsp_object aside;
    dsp_init(&aside);
    dsp_object *out = shares ? &aside : yi;
    const int32_t m = pointCount(xi);
    out->points = m;
    out->complex = 0;
    out->delta = xi->delta;
    int rc = growDiscarding(out);
    if (rc == 0)
        rc = interpolate(x->data, y->data, method == kSpline ? curvature->data : nullptr, n, xi->data, out->data, m,
                         method, hold);
    if (rc == 0 && shares) rc = dsp_copy(yi, &aside);
    dsp_destroy(&aside);
    dsp_destroy(&autoY2);
    return rc < 0 ? -1 : 0;
}

DSP_API int dsp_cspline(const dsp_object *x, const dsp_object *y, const dsp_object *y2, const dsp_object *xi,
                        dsp_object *yi) {
    return dsp_interp(x, y, y2, xi, yi, kSpline);
}

} // extern "C"
