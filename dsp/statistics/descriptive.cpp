// Descriptive statistics: sums, means, order statistics and moments.
// Sums are formed block by block (2048 points) to keep the rounding error
// of long vectors down; variance and skewness work in one pass about a
// cheap pivot instead of a first pass for the mean.
#include "statistics.hpp"

#include <cmath>

using namespace dsp;
using namespace dsp::stats;

namespace dsp {
namespace stats {

// The mean squared deviation from a pivot, less the square of the mean deviation. Any pivot gives
// the same variance in exact arithmetic, but one near the data keeps both terms small, so less
// precision is lost in the subtraction. For 10, 12, 14 and a pivot of 10 the deviations are 0, 2,
// 4, the sums 6 and 20, and the result 20/3 - 4 = 2.667. The variance and standard deviation entry
// points build on this value.
double pivotVariance(const dsp_object *in) {
    const int32_t n = pointCount(in);
    if (n == 0) return 0.0;
    const double *x = in->data;
    const double invN = 1.0 / double(n);
    if (!isComplex(in)) {
        const double c = pivotOf(x, n, 1);
        double s[2];
        blockedSums(n, s, [&](int32_t i, double *p) {
            const double d = clampPart(x[i] - c);
            p[0] += d;
            p[1] += d * d;
        });
        const double m1 = s[0] * invN;
        return s[1] * invN - m1 * m1;
    }
    // Data is interleaved re, im, so each part gets a pivot of its own.
    const double cr = pivotOf(x, n, 2);
    const double ci = pivotOf(x + 1, n, 2);
    double s[4];
    blockedSums(n, s, [&](int32_t i, double *p) {
        const double dr = clampPart(x[2 * i] - cr);
        const double di = clampPart(x[2 * i + 1] - ci);
        p[0] += dr;
        p[1] += di;
        p[2] += dr * dr;
        p[3] += di * di;
    });
    const double mr = s[0] * invN;
    const double mi = s[1] * invN;
    // Variance of a complex vector is the sum of the variances of its parts, a single real number.
    return s[2] * invN + s[3] * invN - mr * mr - mi * mi;
}

} // namespace stats
} // namespace dsp

namespace {

// Turns a binary exponent into a natural logarithm: log(m * 2^e) = log(m) + e * kLn2.
constexpr double kLn2 = 0.6931471805599453;

// Blocked sums of the parts (re, im; im is 0 for a real vector).
void partSums(const dsp_object *in, double &re, double &im) {
    const int32_t n = pointCount(in);
    const double *x = in->data;
    if (!isComplex(in)) {
        double s[1];
        blockedSums(n, s, [&](int32_t i, double *p) { p[0] += x[i]; });
        re = s[0];
        // Setting im here lets callers pass both parts on without testing the kind of vector.
        im = 0.0;
        return;
    }
    double s[2];
    blockedSums(n, s, [&](int32_t i, double *p) {
        p[0] += x[2 * i];
        p[1] += x[2 * i + 1];
    });
    re = s[0];
    im = s[1];
}

// Real samples go through the same guard as complex ones, as points with a zero imaginary part.
double magSqSum(const dsp_object *in) {
    const int32_t n = pointCount(in);
    const double *x = in->data;
    double s[1];
    if (!isComplex(in))
        blockedSums(n, s, [&](int32_t i, double *p) { p[0] += guardedMagSq(x[i], 0.0); });
    else
        blockedSums(n, s, [&](int32_t i, double *p) { p[0] += guardedMagSq(x[2 * i], x[2 * i + 1]); });
    return s[0];
}

// Real and complex extremes; wantMax selects the maximum.
int extreme(const dsp_object *in, dsp_object *out, bool wantMax) {
    const int32_t n = pointCount(in);
    const bool cplx = isComplex(in);
    const double *x = in->data;
    if (n == 0) return storePoint(out, cplx, 0.0, 0.0);
    if (!cplx) {
        // Starting from a bound instead of the first sample means a leading NaN cannot block the
        // search, since comparisons with NaN are false. If no sample beats the bound, the bound
        // itself is returned.
        double best = wantMax ? -kHuge : kHuge;
        for (int32_t i = 0; i < n; ++i)
            if (wantMax ? x[i] > best : x[i] < best) best = x[i];
        return storePoint(out, false, best, 0.0);
    }
    double best = wantMax ? -kHuge : kHuge;
    // These parts are returned when no point wins: 0 for the maximum, kHuge in both parts for the
    // minimum.
    double re = wantMax ? 0.0 : kHuge;
    double im = wantMax ? 0.0 : kHuge;
    for (int32_t i = 0; i < n; ++i) {
        const double m = guardedMagSq(x[2 * i], x[2 * i + 1]);
        // Squared magnitudes order points as magnitudes do, without a root. The strict comparison
        // keeps the first of equals: of 3+4i and 5+0i, both 25, the earlier one is stored.
        if (wantMax ? m > best : m < best) {
            best = m;
            re = x[2 * i];
            im = x[2 * i + 1];
        }
    }
    return storePoint(out, true, re, im);
}

} // namespace

extern "C" DSP_API int dsps_sum(const dsp_object *in, dsp_object *out) {
    double re, im;
    partSums(in, re, im);
    // The sums are complete before out is written, so out may be the same object as in.
    return storePoint(out, isComplex(in), re, im);
}

extern "C" DSP_API int dsps_mean(const dsp_object *in, dsp_object *out) {
    const int32_t n = pointCount(in);
    double re = 0.0, im = 0.0;
    // An empty vector skips the division by zero and has mean 0.
    if (n > 0) {
        partSums(in, re, im);
        const double inv = 1.0 / double(n);
        re *= inv;
        im *= inv;
    }
    return storePoint(out, isComplex(in), re, im);
}

// Sorts a private copy, so the caller's input keeps its order. If the copy or the sort fails, its
// code is returned and out is not written.
extern "C" DSP_API int dsps_median(const dsp_object *in, dsp_object *out) {
    const int32_t n = pointCount(in);
    const bool cplx = isComplex(in);
    if (n == 0) return storePoint(out, cplx, 0.0, 0.0);
    dsp_object sorted;
    dsp_init(&sorted);
    int rc = dsp_copy(&sorted, in);
    if (rc == 0) rc = dspi_sort(&sorted);
    double re = 0.0, im = 0.0;
    if (rc == 0) {
        const int per = cplx ? 2 : 1;
        // Index n/2 is the middle of an odd count (2 for n = 5) and the upper middle of an even
        // one. For n = 4 the points at 1 and 2 are averaged, part by part.
        const double *mid = sorted.data + int64_t(n / 2) * per;
        if (n % 2 == 1) {
            re = mid[0];
            im = cplx ? mid[1] : 0.0;
        } else {
            const double *before = mid - per;
            re = (before[0] + mid[0]) * 0.5;
            im = cplx ? (before[1] + mid[1]) * 0.5 : 0.0;
        }
    }
    // mid points into this buffer, so re and im must be taken before the release, which also has
    // to happen on the failure path.
    dsp_destroy(&sorted);
    if (rc != 0) return rc;
    return storePoint(out, cplx, re, im);
}

extern "C" DSP_API int dsps_min(const dsp_object *in, dsp_object *out) { return extreme(in, out, false); }

extern "C" DSP_API int dsps_max(const dsp_object *in, dsp_object *out) { return extreme(in, out, true); }

extern "C" DSP_API int dsps_magsq_sum(const dsp_object *in, dsp_object *out) {
    return storeReal(out, magSqSum(in));
}

extern "C" DSP_API int dsps_rms(const dsp_object *in, dsp_object *out) {
    const int32_t n = pointCount(in);
    // For 3 and 4 this is sqrt(25 / 2) = 3.54.
    const double value = n > 0 ? std::sqrt(magSqSum(in) / double(n)) : 0.0;
    return storeReal(out, value);
}

extern "C" DSP_API int dsps_pop_var(const dsp_object *in, dsp_object *out) {
    return storeReal(out, pivotVariance(in));
}

extern "C" DSP_API int dsps_samp_var(const dsp_object *in, dsp_object *out) {
    const int32_t n = pointCount(in);
    double v = pivotVariance(in);
    // Changes the divisor from n to n - 1: for 1, 2, 3, 4 the value 1.25 becomes 1.25 * 4/3 =
    // 1.667. A single sample skips the step, whose divisor would be 0.
    if (n > 1) v *= double(n) / double(n - 1);
    return storeReal(out, v);
}

extern "C" DSP_API int dsps_pop_stddev(const dsp_object *in, dsp_object *out) {
    return storeReal(out, std::sqrt(pivotVariance(in)));
}

extern "C" DSP_API int dsps_samp_stddev(const dsp_object *in, dsp_object *out) {
    const int32_t n = pointCount(in);
    double v = pivotVariance(in);
    // The factor applies to the variance, so it must come before the square root.
    if (n >= 2) v *= double(n) / double(n - 1);
    return storeReal(out, std::sqrt(v));
}

extern "C" DSP_API int dsps_skew(const dsp_object *in, dsp_object *out) {
    if (isComplex(in)) return -1;
    const int32_t n = pointCount(in);
    if (n == 0) return storeReal(out, 0.0);
    const double *x = in->data;
    const double c = pivotOf(x, n, 1);
    double s[3];
    blockedSums(n, s, [&](int32_t i, double *p) {
        const double d = clampPart(x[i] - c);
        const double d2 = d * d;
        p[0] += d;
        p[1] += d2;
        p[2] += d2 * d;
    });
    const double invN = 1.0 / double(n);
    const double m1 = s[0] * invN;
    const double m2 = s[1] * invN;
    const double v = m2 - m1 * m1;
    // Moves the third moment from the pivot to the mean. For 0, 0, 3 with pivot 0, m1 = 1, m2 = 3
    // and the raw third moment is 9, giving 9 - 9 + 2 = 2. With v = 2 the skewness is 2 / 2.828 =
    // 0.707.
    const double m3 = s[2] * invN - 3.0 * m1 * m2 + 2.0 * m1 * m1 * m1;
    const double denom = std::sqrt(v) * v;
    double result;
    // Without spread the ratio is undefined: 0 is returned if the third moment vanishes too,
    // otherwise kHuge.
    if (denom == 0.0)
        result = m3 == 0.0 ? 0.0 : kHuge;
    else
        result = m3 / denom;
    return storeReal(out, result);
}

extern "C" DSP_API int dsps_excess(const dsp_object *in, dsp_object *out) {
    if (isComplex(in)) return -1;
    const int32_t n = pointCount(in);
    // The same value as for a constant vector below: a ratio taken as 0, less 3.
    if (n == 0) return storeReal(out, -3.0);
    const double *x = in->data;
    const double invN = 1.0 / double(n);
    double sum[1];
    blockedSums(n, sum, [&](int32_t i, double *p) { p[0] += clampPart(x[i]); });
    const double mean = sum[0] * invN;
    // Deviations are clamped to 1e100, whose fourth power overflows; the
    // ratio m4/m2² does not depend on the scale of d, so an overflowed sum is
    // formed again with d scaled down by 2^-200 (exact for large d).
    double s[2];
    double scale = 1.0;
    // The second pass runs only when the fourth-power sum is not finite. At d = 1e100, d^4 would
    // be 1e400; scaled, d is about 6e39 and d^4 about 1.5e159. Both sums must be formed again,
    // because m2² and m4 have to carry the same scale to cancel.
    for (int attempt = 0; attempt < 2; ++attempt) {
        blockedSums(n, s, [&](int32_t i, double *p) {
            const double d = clampPart(x[i] - mean) * scale;
            const double d2 = d * d;
            p[0] += d2;
            p[1] += d2 * d2;
        });
        if (std::isfinite(s[1])) break;
        scale = std::ldexp(1.0, -200);
    }
    const double m2 = s[0] * invN;
    const double m4 = s[1] * invN;
    const double m2sq = m2 * m2;
    double result;
    if (m2sq == 0.0)
        result = m4 == 0.0 ? -3.0 : kHuge;
    else
        result = m4 / m2sq - 3.0;
    return storeReal(out, result);
}

extern "C" DSP_API int dsps_gmean(const dsp_object *in, dsp_object *out) {
    const int32_t n = pointCount(in);
    const double *x = in->data;
    if (!isComplex(in)) {
        double p = 1.0;
        for (int32_t i = 0; i < n; ++i) p *= x[i];
        double result = 0.0;
        // Minus infinity and NaN, such as an overflow followed by a zero sample, fail the
        // comparison in the last branch too and leave the result 0.
        if (p == HUGE_VAL) {
            // The product overflowed: form it again as mantissa and binary
            // exponent, so that finite samples give their true mean.
            double m = 1.0;
            int64_t e = 0; // millions of huge samples sum exponents beyond 2^31
            bool finite = true;
            for (int32_t i = 0; i < n; ++i) {
                // frexp gives no specified exponent for infinity or NaN, so such input is flagged
                // here and e is not used for it.
                finite = finite && std::isfinite(x[i]);
                int k;
                // The mantissa stays below 1 in magnitude, so multiplying it by a finite sample
                // cannot overflow.
                m = std::frexp(m * x[i], &k);
                e += k;
            }
            if (!finite)
                result = kHuge;
            else if (m > 0.0 && std::ldexp(m, int(std::max<int64_t>(-2000, std::min<int64_t>(2000, e)))) >= kLogFloorInput)
                result = std::exp((std::log(m) + double(e) * kLn2) / double(n));
        } else if (p >= kLogFloorInput && n > 0) {
            // The n-th root through the logarithm: 2 and 8 give exp(log(16) / 2) = 4. An empty
            // vector has product 1 but is kept at 0 by the test on n.
            result = std::exp(std::log(p) / double(n));
        }
        return storePoint(out, false, result, 0.0);
    }
    double zr = 1.0, zi = 0.0;
    bool finite = true;
    for (int32_t i = 0; i < n; ++i) {
        const double ar = x[2 * i], ai = x[2 * i + 1];
        finite = finite && std::isfinite(ar) && std::isfinite(ai);
        // Held in r because the next line still needs the old zr.
        const double r = zr * ar - zi * ai;
        zi = zr * ai + zi * ar;
        zr = r;
    }
    double m = zr * zr + zi * zi;
    double logM = 0.0;
    bool scaled = false;
    if (finite && !std::isfinite(m)) {
        // Overflow of the product or its squared magnitude: form it again
        // scaled by powers of two (exact) and keep the exponent apart.
        zr = 1.0;
        zi = 0.0;
        int64_t e = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double ar = x[2 * i], ai = x[2 * i + 1];
            const double r = zr * ar - zi * ai;
            zi = zr * ai + zi * ar;
            zr = r;
            int k;
            // Scaling both parts by one power of two keeps the angle and brings the larger into
            // [0.5, 1), so the next product of finite samples has room.
            std::frexp(std::max(std::fabs(zr), std::fabs(zi)), &k);
            zr = std::ldexp(zr, -k);
            zi = std::ldexp(zi, -k);
            e += k;
        }
        const double ms = zr * zr + zi * zi;
        // Used only for the floor test below; the root is taken from logM. The exponent is doubled
        // because m is a squared magnitude, and limited so that it fits an int.
        m = std::ldexp(ms, int(std::max<int64_t>(-4000, std::min<int64_t>(4000, 2 * e))));
        logM = std::log(ms) + 2.0 * double(e) * kLn2;
        scaled = true;
    }
    double re = 0.0, im = 0.0;
    if (m >= kLogFloorInput && n > 0) {
        // m is the squared magnitude, hence the divisor 2n.
        double r = std::exp((scaled ? logM : std::log(m)) / (2.0 * double(n)));
        if (std::isinf(r)) r = kHuge; // infinite samples
        // The angle is that of the whole product, so the result is its principal n-th root: 2i and
        // 2i multiply to -4, with m = 16, r = 2 and theta = pi/2, which gives 2i.
        const double theta = std::atan2(zi, zr) / double(n);
        re = r * std::cos(theta);
        im = r * std::sin(theta);
    }
    return storePoint(out, true, re, im);
}

extern "C" DSP_API int dsps_hmean(const dsp_object *in, dsp_object *out) {
    const int32_t n = pointCount(in);
    const double *x = in->data;
    if (n == 0) return storePoint(out, isComplex(in), 0.0, 0.0);
    if (!isComplex(in)) {
        // A zero value makes the harmonic mean 0.
        for (int32_t i = 0; i < n; ++i)
            if (x[i] == 0.0) return storePoint(out, false, 0.0, 0.0);
        double s[1];
        blockedSums(n, s, [&](int32_t i, double *p) { p[0] += 1.0 / x[i]; });
        // For 2 and 6 the reciprocals add to 0.667 and the result is 3. Reciprocals that cancel,
        // as for 1 and -1, give kHuge.
        const double result = s[0] == 0.0 ? kHuge : double(n) / s[0];
        return storePoint(out, false, result, 0.0);
    }
    double s[2];
    blockedSums(n, s, [&](int32_t i, double *p) {
        const double re = clampPart(x[2 * i]);
        const double im = clampPart(x[2 * i + 1]);
        const double m = re * re + im * im;
        // A finite weight makes a zero point add 0 to the sums, where infinity times 0 would add
        // NaN.
        const double w = m == 0.0 ? kHuge : 1.0 / m;
        p[0] += w * re;
        // 1/z is conj(z) / |z|², hence the minus sign.
        p[1] -= w * im;
    });
    const double m = s[0] * s[0] + s[1] * s[1];
    const double q = m == 0.0 ? kHuge : 1.0 / m;
    const double nq = double(n) * q;
    // Inverts the sum in the same way, which flips the sign back. A single 1+i gives the sum
    // 0.5-0.5i, then m = 0.5, q = 2 and again 1+i.
    return storePoint(out, true, nq * s[0], -nq * s[1]);
}
