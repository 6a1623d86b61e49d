// Straight-line regression of y on x and of x on y, with the variances of
// slope and intercept. Moments are summed in blocks about pivots, in one
// pass.
#include "statistics.hpp"

#include <algorithm>
#include <cmath>

using namespace dsp;
using namespace dsp::stats;

namespace {

// Sums the deviations of x and y from their pivots, turns the sums into means, variances and a
// covariance, and derives both regression lines from these. The record holds y on x from index 0,
// x on y from 7, and the shared moments from 14. Both exported functions compute the whole record
// and differ only in how many values they store.
constexpr int kRecordSize = 20;

inline double limitUnit(double x) { return std::max(-1.0, std::min(1.0, x)); }

// The seven figures of one direction: slope, intercept, residual variance,
// variances of slope and intercept, their covariance and correlation.
void direction(double *r, double n, double f, double ma, double mb, double va, double vb, double cab,
               double rho) {
    const double slope = va != 0.0 ? cab / va : kHuge;
    r[0] = slope;
    // The fitted line passes through the point of both means.
    r[1] = va != 0.0 ? mb - slope * ma : kHuge;
    // The factor f turns the population figure into one over n - 2 degrees of freedom; the clamp
    // keeps rounding from making it negative.
    r[2] = std::max(0.0, f * vb * (1.0 - rho * rho));
    r[3] = va != 0.0 ? r[2] / (n * va) : f * kHuge;
    r[4] = r[3] * (ma * ma + va);
    r[5] = -r[3] * ma;
    const double spread = ma * ma + va;
    r[6] = spread != 0.0 ? limitUnit(-ma / std::sqrt(spread)) : 0.0;
}

void regression(const dsp_object *in, double *r) {
    const int32_t n = pointCount(in);
    const double *x = in->data;
    const bool cplx = isComplex(in);
    for (int k = 0; k < kRecordSize; ++k) r[k] = 0.0;
    // Pivots; an empty vector is not read.
    double sx = 0.0, sy = 0.0;
    double s[5] = {0, 0, 0, 0, 0};
    if (n > 0) {
        if (!cplx) {
            const double delta = in->delta != 0.0 ? in->delta : 1.0;
            // This is the exact mean of the implied positions 0, delta, 2·delta and so on: five
            // points at spacing 1 give 2, so dx runs from -2 to 2.
            sx = double(n - 1) * delta * 0.5;
            sy = pivotOf(x, n, 1);
            blockedSums(n, s, [&](int32_t i, double *p) {
                const double dx = double(i) * delta - sx;
                const double dy = clampPart(x[i] - sy);
                p[0] += dx;
                p[1] += dy;
                p[2] += dx * dx;
                p[3] += dy * dy;
                p[4] += dx * dy;
            });
        } else {
            sx = pivotOf(x, n, 2);
            sy = pivotOf(x + 1, n, 2);
            blockedSums(n, s, [&](int32_t i, double *p) {
                const double dx = clampPart(x[2 * i] - sx);
                const double dy = clampPart(x[2 * i + 1] - sy);
                p[0] += dx;
                p[1] += dy;
                p[2] += dx * dx;
                p[3] += dy * dy;
                p[4] += dx * dy;
            });
        }
    }
    // No line is determined, and N or N - 1 would be a zero divisor below. One point gives slope 0
    // with its own values as means and intercepts; an empty input leaves all zeros.
    if (n <= 1) {
        r[8] = r[14] = s[0] + sx;
        r[1] = r[15] = s[1] + sy;
        return;
    }
    const double N = double(n);
    const double ax = s[0] / N, ay = s[1] / N;
    const double mx = ax + sx, my = ay + sy;
    // Removing ax² moves the second moment from the pivot to the mean, and rounding could take the
    // difference below 0.
    const double vx = std::max(0.0, s[2] / N - ax * ax);
    const double vy = std::max(0.0, s[3] / N - ay * ay);
    const double cxy = s[4] / N - ax * ay;
    const double rho = (vx == 0.0 || vy == 0.0) ? 0.0 : limitUnit(cxy / std::sqrt(vx * vy));
    // Two points fit exactly, so f = 0 gives zero residual variance and avoids dividing by N - 2 =
    // 0.
    const double f = n > 2 ? N / (N - 2.0) : 0.0;
    const double g = N / (N - 1.0);
    direction(r, N, f, mx, my, vx, vy, cxy, rho);
    // Swapping the means and variances gives x on y; covariance and correlation are symmetric.
    direction(r + 7, N, f, my, mx, vy, vx, cxy, rho);
    r[14] = mx;
    r[15] = my;
    r[16] = g * vx;
    r[17] = g * vy;
    r[18] = g * cxy;
    r[19] = rho;
}

int storeValues(dsp_object *out, const double *r, int count) {
    // The record is already complete in r, so discarding the contents of out loses no input even
    // when out is also the data vector.
    if (shapeResult(out, count, false) != 0) return -1;
    for (int k = 0; k < count; ++k) out->data[k] = r[k];
    return 0;
}

} // namespace

extern "C" DSP_API int dsps_lin_regres(const dsp_object *data, dsp_object *out) {
    double r[kRecordSize];
    regression(data, r);
    return storeValues(out, r, 2);
}

extern "C" DSP_API int dsps_lin_regres2(const dsp_object *data, dsp_object *out) {
    double r[kRecordSize];
    regression(data, r);
    return storeValues(out, r, kRecordSize);
}
