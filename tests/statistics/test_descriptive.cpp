// Descriptive statistics: the small cases with known answers, accuracy on
// long offset vectors against a compensated two-pass reference, clamping
// of huge and non-numeric samples, histogram and peak search.
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace dsptest;

namespace {

using Stat = int (*)(const dsp_object *, dsp_object *);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Neumaier's compensated sum: accurate to about one rounding whatever the
// platform's long double.
struct Compensated {
    double sum = 0.0, carry = 0.0;
    void add(double x) {
        const double t = sum + x;
        if (std::fabs(sum) >= std::fabs(x))
            carry += (sum - t) + x;
        else
            carry += (x - t) + sum;
        sum = t;
    }
    double value() const { return sum + carry; }
};

double realStat(Stat f, const std::vector<double> &x) {
    Vec in, out;
    setReal(in, x);
    EXPECT_EQ(f(in, out), 0);
    EXPECT_EQ(out->points, 1);
    EXPECT_EQ(out->complex, 0);
    return out[0];
}

std::complex<double> complexStat(Stat f, const std::vector<std::complex<double>> &x, bool complexResult) {
    Vec in, out;
    setComplex(in, x);
    EXPECT_EQ(f(in, out), 0);
    EXPECT_EQ(out->points, 1);
    EXPECT_EQ(out->complex != 0, complexResult);
    return out.at(0);
}

// Uniform in [0, 1) from the top 53 bits: the same sequence on every target.
double uniform(std::mt19937_64 &g) { return double(g() >> 11) * 0x1p-53; }

TEST(StatisticsDescriptive, KnownValues) {
    struct Case {
        const char *name;
        Stat f;
        std::vector<double> x;
        double expected;
    };
    const Case cases[] = {
        {"mean", dsps_mean, {1, 2, 3, 4}, 2.5},
        {"sum", dsps_sum, {1, 2, 3, 4}, 10},
        {"median odd", dsps_median, {3, 1, 2}, 2},
        {"median even", dsps_median, {4, 1, 3, 2}, 2.5},
        {"max below range", dsps_max, {-2e100, -3e100}, -1e100},
        {"min above range", dsps_min, {2e100, 3e100}, 1e100},
        {"min skips NaN", dsps_min, {kNaN, 5, 7}, 5},
        {"pop var", dsps_pop_var, {1, 2, 3, 4}, 1.25},
        {"samp var", dsps_samp_var, {1, 2, 3, 4}, 5.0 / 3.0},
        {"samp var one point", dsps_samp_var, {7}, 0},
        {"pop stddev", dsps_pop_stddev, {1, 2, 3, 4}, std::sqrt(1.25)},
        {"samp stddev", dsps_samp_stddev, {1, 2, 3, 4}, std::sqrt(5.0 / 3.0)},
        {"magsq sum", dsps_magsq_sum, {3, -4}, 25},
        {"rms", dsps_rms, {3, -4}, std::sqrt(12.5)},
        {"skew symmetric", dsps_skew, {1, 2, 3, 4, 5}, 0},
        {"skew constant", dsps_skew, {4, 4, 4}, 0},
        {"skew", dsps_skew, {0, 0, 0, 3}, 1.1547005383792515},
        {"excess constant", dsps_excess, {2, 2, 2}, -3},
        {"excess two-valued", dsps_excess, {0, 1, 0, 1}, -2},
        {"gmean", dsps_gmean, {1, 4}, 2},
        {"gmean negative", dsps_gmean, {-1, 4}, 0},
        {"gmean underflow", dsps_gmean, {1e-200, 1e-200}, 0},
        {"gmean product overflows", dsps_gmean, {1e200, 1e200}, 1e200},
        {"gmean overflow then back", dsps_gmean, {1e200, 1e200, 1e-300, 1e-300}, 1e-50},
        {"gmean overflow negative", dsps_gmean, {1e200, 1e200, -1}, 0},
        {"gmean infinite", dsps_gmean, {kInf, 2}, 1e100},
        {"hmean zero", dsps_hmean, {1, 0, 2}, 0},
        {"hmean", dsps_hmean, {1, 2}, 4.0 / 3.0},
        {"hmean reciprocals cancel", dsps_hmean, {kInf, kInf}, 1e100},
    };
    for (const Case &c : cases) EXPECT_NEAR(realStat(c.f, c.x), c.expected, 1e-12 * std::fabs(c.expected)) << c.name;
}

TEST(StatisticsDescriptive, EmptyInputs) {
    const Stat zeroResult[] = {dsps_sum, dsps_mean, dsps_median, dsps_min, dsps_max, dsps_magsq_sum, dsps_rms,
                               dsps_pop_var, dsps_samp_var, dsps_pop_stddev, dsps_samp_stddev, dsps_skew,
                               dsps_gmean, dsps_hmean};
    for (Stat f : zeroResult) {
        EXPECT_EQ(realStat(f, {}), 0.0);
        Vec in, out;
        in->complex = 1;
        if (f == dsps_skew) continue;
        ASSERT_EQ(f(in, out), 0);
        EXPECT_EQ(out->points, 1);
        EXPECT_EQ(out.at(0), std::complex<double>(0, 0));
    }
    EXPECT_EQ(realStat(dsps_excess, {}), -3.0);
    // A negative point count is an empty input.
    Vec in, out;
    in->points = -4;
    ASSERT_EQ(dsps_mean(in, out), 0);
    EXPECT_EQ(out[0], 0.0);
}

TEST(StatisticsDescriptive, ComplexInputs) {
    using C = std::complex<double>;
    EXPECT_EQ(complexStat(dsps_sum, {{1, 2}, {3, -5}}, true), C(4, -3));
    EXPECT_EQ(complexStat(dsps_mean, {{1, 2}, {3, -5}}, true), C(2, -1.5));
    // Equal magnitudes: the first point wins.
    EXPECT_EQ(complexStat(dsps_min, {{3, 4}, {0, 5}}, true), C(3, 4));
    EXPECT_EQ(complexStat(dsps_max, {{3, 4}, {0, 5}, {1, 1}}, true), C(3, 4));
    // Sorted by squared magnitude, then real, then imaginary part.
    EXPECT_EQ(complexStat(dsps_median, {{3, 0}, {0, -1}, {1, 0}}, true), C(1, 0));
    EXPECT_EQ(complexStat(dsps_median, {{4, 0}, {0, -1}, {2, 0}, {0, 3}}, true), C(1, 1.5));
    EXPECT_EQ(complexStat(dsps_magsq_sum, {{3, 4}, {1, 1}}, false), C(27, 0));
    // Variance of a complex vector: the sum of both parts' variances.
    EXPECT_NEAR(complexStat(dsps_pop_var, {{1, 0}, {2, 2}, {3, 4}, {4, 6}}, false).real(), 1.25 + 5.0, 1e-14);
    // Principal square root of (3+4i)·(3+4i): 3+4i.
    const C g = complexStat(dsps_gmean, {{3, 4}, {3, 4}}, true);
    EXPECT_NEAR(g.real(), 3, 1e-14);
    EXPECT_NEAR(g.imag(), 4, 1e-14);
    // N / Σ(1/x) = 3 / (1/(1+i) + 1/(1-i)) = 3 / 1; a zero point adds nothing.
    const C h = complexStat(dsps_hmean, {{1, 1}, {1, -1}, {0, 0}}, true);
    EXPECT_NEAR(h.real(), 3, 1e-14);
    EXPECT_NEAR(h.imag(), 0, 1e-14);

    Vec in, out;
    setComplex(in, {{1, 2}});
    setReal(out, {9});
    EXPECT_EQ(dsps_skew(in, out), -1);
    EXPECT_EQ(dsps_excess(in, out), -1);
    EXPECT_EQ(out->points, 1);
    EXPECT_EQ(out[0], 9.0); // untouched
}

TEST(StatisticsDescriptive, OutputMayBeInputAndKeepsSpacing) {
    Vec v;
    setReal(v, {1, 2, 3, 4}, 0.25);
    ASSERT_EQ(dsps_pop_var(v, v), 0);
    EXPECT_EQ(v->points, 1);
    EXPECT_EQ(v[0], 1.25);
    EXPECT_EQ(v->delta, 0.25);
    setComplex(v, {{4, 0}, {0, -1}, {2, 0}});
    ASSERT_EQ(dsps_median(v, v), 0);
    EXPECT_EQ(v.at(0), std::complex<double>(2, 0));
}

// 1e6 points of a large offset plus small, skewed noise: the pivot keeps
// the one-pass moments accurate where Σx² - (Σx)²/N would lose every digit.
TEST(StatisticsDescriptive, LongOffsetVectorMatchesTwoPassReference) {
    const int n = kEmulated ? 100000 : 1000000;
    std::mt19937_64 g(20261222);
    std::vector<double> x(static_cast<size_t>(n));
    for (double &v : x) v = 1e6 + 1e-3 * -std::log(1.0 - uniform(g)); // exponential noise
    Compensated s;
    Compensated sa;
    for (double v : x) {
        s.add(v);
        sa.add(std::fabs(v));
    }
    const double mean0 = s.value() / n;
    // Second pass about the (rounded) mean, corrected for its offset.
    Compensated d1, d2, d3, d4;
    for (double v : x) {
        const double d = v - mean0;
        d1.add(d);
        d2.add(d * d);
    }
    const double shift = d1.value() / n;
    for (double v : x) {
        const double d = (v - mean0) - shift;
        d3.add(d * d * d);
        d4.add(d * d * d * d);
    }
    const double m2 = d2.value() / n - shift * shift;
    const double m3 = d3.value() / n;
    const double m4 = d4.value() / n;
    const double mean = mean0 + shift;

    EXPECT_NEAR(realStat(dsps_sum, x), s.value(), 1e-13 * sa.value());
    EXPECT_NEAR(realStat(dsps_mean, x), mean, 1e-13 * mean);
    EXPECT_NEAR(realStat(dsps_pop_var, x), m2, 1e-9 * m2);
    EXPECT_NEAR(realStat(dsps_samp_var, x), m2 * n / (n - 1.0), 1e-9 * m2);
    EXPECT_NEAR(realStat(dsps_pop_stddev, x), std::sqrt(m2), 1e-9 * std::sqrt(m2));
    EXPECT_NEAR(realStat(dsps_skew, x), m3 / (m2 * std::sqrt(m2)), 1e-7);
    // The excess is taken about the mean rounded to a double: an error of
    // the mean by δ moves m4 by 4·δ·m3, so the bound scales with a few ulps
    // of the mean.
    const double meanUlps = 16 * 2.220446049250313e-16 * mean;
    EXPECT_NEAR(realStat(dsps_excess, x), m4 / (m2 * m2) - 3.0, 4 * meanUlps * std::fabs(m3) / m4 + 1e-9);

    // Complex: both parts with their own offsets and pivots.
    std::vector<std::complex<double>> z(static_cast<size_t>(n));
    Compensated cr, ci;
    for (size_t i = 0; i < z.size(); ++i) {
        z[i] = {x[i], -3e5 + 2e-3 * uniform(g)};
        cr.add(z[i].real());
        ci.add(z[i].imag());
    }
    const double mr = cr.value() / n, mi = ci.value() / n;
    Compensated vr, vi, er, ei;
    for (const auto &w : z) {
        er.add(w.real() - mr);
        ei.add(w.imag() - mi);
        vr.add((w.real() - mr) * (w.real() - mr));
        vi.add((w.imag() - mi) * (w.imag() - mi));
    }
    const double var = vr.value() / n - std::pow(er.value() / n, 2) + vi.value() / n - std::pow(ei.value() / n, 2);
    EXPECT_NEAR(complexStat(dsps_pop_var, z, false).real(), var, 1e-9 * var);
    const std::complex<double> cm = complexStat(dsps_mean, z, true);
    EXPECT_NEAR(cm.real(), mr, 1e-13 * std::fabs(mr));
    EXPECT_NEAR(cm.imag(), mi, 1e-13 * std::fabs(mi));
}

// Samples beyond ±1e100 or not a number: clamped as documented, never a
// NaN where a clamp applies.
TEST(StatisticsDescriptive, HugeAndNonNumericSamples) {
    // Squared magnitudes of out-of-range samples count 1e100.
    EXPECT_DOUBLE_EQ(realStat(dsps_magsq_sum, {1, kNaN, kInf, 2}), 2e100);
    EXPECT_DOUBLE_EQ(realStat(dsps_rms, {kNaN, -kInf, 2e100, 0}), std::sqrt(3e100 / 4));
    EXPECT_EQ(complexStat(dsps_magsq_sum, {{1, kNaN}, {3, 4}}, false).real(), 1e100);

    // Variance: the NaN (away from the pivot's samples) becomes a deviation
    // of -1e100 about the pivot (1 + 3 + 5)/3.
    const std::vector<double> x = {1, kNaN, 5, 7, 3};
    const double c = (5.0 + 3.0 + 1.0) * 0.3333333333333333;
    double s1 = 0, s2 = 0, s3 = 0;
    for (double v : x) {
        const double d = std::isnan(v) ? -1e100 : v - c;
        s1 += d;
        s2 += d * d;
        s3 += d * d * d;
    }
    const double m1 = s1 / 5, m2 = s2 / 5, var = m2 - m1 * m1;
    EXPECT_NEAR(realStat(dsps_pop_var, x), var, 1e-14 * var);
    EXPECT_NEAR(realStat(dsps_skew, x), (s3 / 5 - 3 * m1 * m2 + 2 * m1 * m1 * m1) / (std::sqrt(var) * var), 1e-13);
    // Infinite samples are clamped to +1e100 in the deviations too.
    EXPECT_TRUE(std::isfinite(realStat(dsps_pop_var, {1, kInf, 5, 7, 3})));

    // Excess: the clamped deviations' fourth powers overflow a double; the
    // result is still the kurtosis of the clamped sample. Mean -1e100/5,
    // deviations 2e99 (four times) and -1e100.
    {
        const double mean = -1e100 / 5;
        const double d[5] = {-mean, -mean, -mean, -mean, -1e100}; // clamped NaN - mean
        double q2 = 0, q4 = 0;
        for (double v : d) {
            const double w = v * 1e-90;
            q2 += w * w;
            q4 += w * w * w * w;
        }
        const double expected = 5 * q4 / (q2 * q2) - 3;
        const double got = realStat(dsps_excess, {0, 0, 0, 0, kNaN});
        EXPECT_TRUE(std::isfinite(got));
        EXPECT_NEAR(got, expected, 1e-12);
    }

    // Extremes: complex points with an out-of-range part count 1e100 and are
    // returned with their own parts.
    const std::complex<double> big = complexStat(dsps_max, {{1, 1}, {kInf, 0}, {3, 4}}, true);
    EXPECT_EQ(big.real(), kInf);
    EXPECT_EQ(complexStat(dsps_min, {{kNaN, 0}, {kInf, 1}}, true), std::complex<double>(1e100, 1e100));
    EXPECT_EQ(realStat(dsps_max, {kNaN, kNaN}), -1e100);

    // Harmonic mean of complex samples: parts clamped, 1/(1e100) each.
    const std::complex<double> h = complexStat(dsps_hmean, {{kInf, 0}, {kNaN, 0}}, true);
    EXPECT_TRUE(std::isfinite(h.real()) && std::isfinite(h.imag()));
    EXPECT_EQ(realStat(dsps_gmean, {2, kNaN}), 0.0);

    // An overflowing product's binary exponent passes 2^31 for long runs of
    // huge samples (about 998 per sample; twice that for a complex |z|²).
    {
        Vec in, out;
        setReal(in, std::vector<double>(2400000, 1e300));
        ASSERT_EQ(dsps_gmean(in, out), 0);
        EXPECT_NEAR(out[0], 1e300, 1e-12 * 1e300);
        setComplex(in, std::vector<std::complex<double>>(1200000, {1e300, 0.0}));
        ASSERT_EQ(dsps_gmean(in, out), 0);
        EXPECT_NEAR(out.at(0).real(), 1e300, 1e-12 * 1e300);
        EXPECT_EQ(out.at(0).imag(), 0.0);
    }
}

TEST(StatisticsHistogram, BinsEdgesAndDroppedValues) {
    Vec in, out;
    setReal(in, {0, 0.5, 1, 2.9, 3, 3.5, -0.1, kNaN, kInf});
    ASSERT_EQ(dsps_hist(in, out, 0.0, 1.0, 3), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{2, 1, 2}));
    EXPECT_EQ(out->delta, 1.0);
    EXPECT_EQ(out->complex, 0);

    // Complex: magnitudes; a point with an out-of-range part has 1e100.
    setComplex(in, {{3, 4}, {0, 1}, {kNaN, 0}, {0.6, 0.8}});
    ASSERT_EQ(dsps_hist(in, out, 0.0, 2.5, 2), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{2, 1}));
    EXPECT_EQ(out->delta, 2.5);
    ASSERT_EQ(dsps_hist(in, out, 0.0, 1e100, 1), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{4}));

    // Negative width: bins run downwards from the origin.
    setReal(in, {-0.5, -1.5, 0.5});
    ASSERT_EQ(dsps_hist(in, out, 0.0, -1.0, 2), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{1, 1}));
}

TEST(StatisticsHistogram, DegenerateBinsAndRange) {
    Vec in, out;
    setReal(in, {1, 2, 2, 3});
    // Empty range: only values at the origin are counted, in bin 0.
    ASSERT_EQ(dsps_hist(in, out, 2.0, 0.0, 3), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{2, 0, 0}));
    EXPECT_EQ(out->delta, 0.0);
    // No bins, or a negative count: an empty histogram.
    for (int bins : {0, -5}) {
        ASSERT_EQ(dsps_hist(in, out, 0.0, 1.0, bins), 0);
        EXPECT_EQ(out->points, 0);
    }
    // Empty input: all bins 0.
    Vec none;
    ASSERT_EQ(dsps_hist(none, out, 0.0, 1.0, 2), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{0, 0}));
    // Output in the input record.
    ASSERT_EQ(dsps_hist(in, in, 0.0, 1.0, 4), 0);
    EXPECT_EQ(realValues(in), (std::vector<double>{0, 1, 2, 1}));
    EXPECT_EQ(in->delta, 1.0);
}

struct PeakCase {
    const char *name;
    std::vector<double> y;
    int flags, index;
    double value, position;
    int rc;
};

TEST(StatisticsPeak, SearchAndInterpolation) {
    const double g05 = std::exp(0.25 * 0.315563649157834);
    const PeakCase cases[] = {
        {"max", {1, 5, 2, 5}, 0, 0, 5, 1, 0},
        {"min", {1, 5, -2, -2}, 0x2000, 0, -2, 2, 0},
        {"given index clamped low", {4, 5, 6}, 0x1000, -5, 4, 0, 0},
        {"given index clamped high", {4, 5, 6}, 0x1000, 7, 6, 2, 0},
        {"parabolic centred", {0, 1, 0}, 0x100, 0, 1, 1, 0},
        {"parabolic", {1, 3, 2}, 0x100, 0, 3.0416666666666665, 1.1666666666666667, 0},
        {"parabolic at the end", {1, 2, 3}, 0x100, 0, 3, 2, 0},
        {"parabolic on a line", {1, 2, 3}, 0x1100, 1, 2, 1, 0},
        {"gaussian equal pair", {1, 4, 4, 1}, 0x200, 0, 4 * g05, 1.5, 0},
        {"gaussian cubic equal pair", {1, 2, 2}, 0x300, 0, 2 * g05, 1.5, 0},
        {"gaussian limited", {1, 1e-30}, 0x200, 0, std::exp(0.25 * 0.315563649157834), -0.5, -1},
        {"gaussian one point", {7}, 0x200, 0, 7, 0, 0},
    };
    for (const PeakCase &c : cases) {
        Vec in, out;
        setReal(in, c.y, 0.5);
        EXPECT_EQ(dsps_peak(in, out, c.flags, c.index), c.rc) << c.name;
        ASSERT_EQ(out->points, 2) << c.name;
        EXPECT_EQ(out->complex, 0);
        EXPECT_NEAR(out[0], c.value, 1e-14 * std::fabs(c.value)) << c.name;
        EXPECT_NEAR(out[1], c.position, 1e-14) << c.name;
    }
}

TEST(StatisticsPeak, GaussianInterpolationFormula) {
    // Pair chosen towards the larger neighbour: y = [1, 6, 8, 3]: i = 2,
    // y[1] = 6 > y[3] = 3, so j = 1.
    Vec in, out;
    setReal(in, {1, 6, 8, 3});
    ASSERT_EQ(dsps_peak(in, out, 0x300, 0), 0);
    double f = std::log(8.0 / 6.0) * 0.792233201343665;
    f = (1 - (f * f - 0.25) * 0.02036) * f;
    const double g = f + 0.5;
    EXPECT_NEAR(out[0], 6 * std::exp(g * g * 0.315563649157834), 1e-13);
    EXPECT_NEAR(out[1], 1 + g, 1e-14);
    // At the last point the pair is the one before it.
    setReal(in, {1, 2, 3});
    ASSERT_EQ(dsps_peak(in, out, 0x200, 0), 0);
    const double h = std::log(1.5) * 0.792233201343665 + 0.5;
    EXPECT_NEAR(out[0], 2 * std::exp(h * h * 0.315563649157834), 1e-13);
    EXPECT_NEAR(out[1], 1 + h, 1e-14);
}

TEST(StatisticsPeak, ComplexEmptyAndRefusedSelector) {
    Vec in, out;
    setComplex(in, {{1, 0}, {0, 3}, {2, 2}, {kNaN, 0}});
    ASSERT_EQ(dsps_peak(in, out, 0x2000, 0), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{1, 0}));
    ASSERT_EQ(dsps_peak(in, out, 0, 0), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{1e100, 3})); // out of range counts 1e100
    for (int sel : {0x400, 0x500, 0x700}) EXPECT_EQ(dsps_peak(in, out, sel, 0), -1);
    Vec none;
    EXPECT_EQ(dsps_peak(none, out, 0x700, 0), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{0, 0}));
    // Output in the input record.
    setReal(in, {1, 3, 2});
    ASSERT_EQ(dsps_peak(in, in, 0x100, 0), 0);
    EXPECT_NEAR(in[1], 1.1666666666666667, 1e-15);
}

} // namespace
