// Straight-line regression against the textbook formulas (two passes
// about the means, compensated sums), both directions, and the
// degenerate records.
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace dsptest;

namespace {

// Running sum that keeps the rounding error of each addition in carry and adds it back in value().
// Adding 1, 1e100, 1 and -1e100 leaves sum at 0 and carry at 2, so value() gives the exact 2 where
// a plain sum gives 0.
struct Compensated {
    double sum = 0.0, carry = 0.0;
    void add(double x) {
        const double t = sum + x;
        // The larger operand is the one t is subtracted from, because only then does the
        // difference recover the low digits that the addition dropped from the smaller one.
        carry += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    double value() const { return sum + carry; }
};

// The 20 figures from the textbook formulas.
std::vector<double> textbook(const std::vector<double> &x, const std::vector<double> &y) {
    const size_t n = x.size();
    const double N = double(n);
    Compensated sx, sy;
    for (size_t i = 0; i < n; ++i) {
        sx.add(x[i]);
        sy.add(y[i]);
    }
    // The means must be finished before the second pass, since the sums of squares and products
    // are taken about them; that avoids subtracting huge raw sums from each other.
    const double mx = sx.value() / N, my = sy.value() / N;
    Compensated sxx, syy, sxy;
    for (size_t i = 0; i < n; ++i) {
        sxx.add((x[i] - mx) * (x[i] - mx));
        syy.add((y[i] - my) * (y[i] - my));
        sxy.add((x[i] - mx) * (y[i] - my));
    }
    const double Sxx = sxx.value(), Syy = syy.value(), Sxy = sxy.value();
    // Needs spread in both x and y: a constant column makes this 0 / 0, so the degenerate records
    // below are checked against literal values instead.
    const double r = Sxy / std::sqrt(Sxx * Syy);
    std::vector<double> out(20);
    // Fills seven values for the line b = intercept + slope * a: slope, intercept, residual
    // variance, variance of the slope, variance of the intercept, covariance of the two, and their
    // correlation.
    auto direction = [&](double *o, double ma, double mb, double Saa, double Sab, const std::vector<double> &a,
                         const std::vector<double> &b) {
        const double slope = Sab / Saa;
        const double intercept = mb - slope * ma;
        Compensated res;
        for (size_t i = 0; i < n; ++i) {
            const double e = b[i] - intercept - slope * a[i];
            res.add(e * e);
        }
        // Two degrees of freedom go to the slope and intercept, so this needs more than two
        // points.
        const double s2 = res.value() / (N - 2);
        o[0] = slope;
        o[1] = intercept;
        o[2] = s2;
        o[3] = s2 / Saa;
        o[4] = s2 * (1 / N + ma * ma / Saa);
        o[5] = -ma * s2 / Saa;
        // This is o[5] / sqrt(o[3] * o[4]) with s2 cancelled, so it stays defined when the
        // residuals are all zero.
        o[6] = -ma / std::sqrt(ma * ma + Saa / N);
    };
    direction(&out[0], mx, my, Sxx, Sxy, x, y);
    // The same formulas with the roles exchanged give x on y; Sxy is symmetric and serves both
    // directions.
    direction(&out[7], my, mx, Syy, Sxy, y, x);
    out[14] = mx;
    out[15] = my;
    out[16] = Sxx / (N - 1);
    out[17] = Syy / (N - 1);
    out[18] = Sxy / (N - 1);
    out[19] = r;
    return out;
}

double uniform(std::mt19937_64 &g) { return double(g() >> 11) * 0x1p-53; }

// The absolute 1e-15 keeps the tolerance above zero for an expected 0. A size mismatch ends only
// this helper, not the test that called it.
void expectRecord(const std::vector<double> &got, const std::vector<double> &want, double rel) {
    ASSERT_EQ(got.size(), want.size());
    // Residual variances are differences of nearly equal sums: compare them
    // with the spread of the data.
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], want[k], rel * std::fabs(want[k]) + 1e-15) << "value " << k;
}

TEST(StatisticsRegression, RealVectorAgainstTextbook) {
    const int n = kEmulated ? 20000 : 200000;
    std::mt19937_64 g(99);
    const double delta = 0.25;
    Vec v;
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = i * delta;
        // Noise within 20 of a line with slope -0.75, so the residual variance is well away from
        // zero.
        y[size_t(i)] = 5e3 - 0.75 * x[size_t(i)] + (uniform(g) - 0.5) * 40.0;
    }
    // Only y and the spacing are handed over; the abscissas i * delta are implied by the record,
    // and x exists just for the reference.
    setReal(v, y, delta);
    Vec out;
    ASSERT_EQ(dsps_lin_regres2(v, out), 0);
    EXPECT_EQ(out->points, 20);
    EXPECT_EQ(out->complex, 0);
    expectRecord(realValues(out), textbook(x, y), 1e-9);
    Vec two;
    ASSERT_EQ(dsps_lin_regres(v, two), 0);
    ASSERT_EQ(two->points, 2);
    // Exact comparison: the short call must give the same slope and intercept, bit for bit, as the
    // first two of the 20 figures.
    EXPECT_EQ(two[0], out[0]);
    EXPECT_EQ(two[1], out[1]);
}

TEST(StatisticsRegression, ComplexVectorAgainstTextbook) {
    const int n = 5000;
    std::mt19937_64 g(5);
    std::vector<std::complex<double>> z;
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
        // x lies in a band 10 wide near 1e4, so the intercept is extrapolated about a thousand
        // band widths and magnifies rounding; the tolerance is ten times looser than for the real
        // vector.
        const double a = 1e4 + 10 * uniform(g);
        const double b = -2e3 + 3.0 * a + (uniform(g) - 0.5);
        // Real parts are the x values and imaginary parts the y values.
        z.emplace_back(a, b);
        x.push_back(a);
        y.push_back(b);
    }
    Vec v, out;
    setComplex(v, z);
    ASSERT_EQ(dsps_lin_regres2(v, out), 0);
    expectRecord(realValues(out), textbook(x, y), 1e-8);
}

TEST(StatisticsRegression, ExactLineAndDegenerateRecords) {
    Vec v, out;
    // Without an explicit spacing the abscissas are 0, 1, 2, 3, hence y = 1 + 2x with means 1.5
    // and 4.
    setReal(v, {1, 3, 5, 7});
    ASSERT_EQ(dsps_lin_regres2(v, out), 0);
    EXPECT_DOUBLE_EQ(out[0], 2.0);
    EXPECT_DOUBLE_EQ(out[1], 1.0);
    EXPECT_EQ(out[2], 0.0);
    EXPECT_EQ(out[19], 1.0);
    EXPECT_DOUBLE_EQ(out[14], 1.5);
    EXPECT_DOUBLE_EQ(out[15], 4.0);

    // Zero spacing counts as 1.
    setReal(v, {1, 3, 5, 7}, 0.0);
    ASSERT_EQ(dsps_lin_regres(v, out), 0);
    EXPECT_DOUBLE_EQ(out[0], 2.0);

    // Constant x (complex): slope and intercept of y on x are 1e100; x on y
    // has slope 0 and intercept the mean of x.
    setComplex(v, {{2, 1}, {2, 5}, {2, 3}});
    ASSERT_EQ(dsps_lin_regres2(v, out), 0);
    EXPECT_EQ(out[0], 1e100);
    EXPECT_EQ(out[1], 1e100);
    // With no spread in x the correlation is reported as 0 rather than as the NaN of 0 / 0.
    EXPECT_EQ(out[19], 0.0);
    EXPECT_EQ(out[7], 0.0);
    EXPECT_DOUBLE_EQ(out[8], 2.0);

    // Two points: the line through them, no residual degrees of freedom.
    setReal(v, {4, 1}, 2.0);
    ASSERT_EQ(dsps_lin_regres2(v, out), 0);
    // The points are (0, 4) and (2, 1): slope (1 - 4) / 2 = -1.5, intercept 4.
    EXPECT_DOUBLE_EQ(out[0], -1.5);
    EXPECT_DOUBLE_EQ(out[1], 4.0);
    EXPECT_EQ(out[2], 0.0);
    EXPECT_EQ(out[3], 0.0);

    // One point: only the means.
    setReal(v, {6}, 3.0);
    ASSERT_EQ(dsps_lin_regres2(v, out), 0);
    std::vector<double> want(20, 0.0);
    // The single sample sits at x = 0 whatever the spacing, so the mean of x stays 0, while the
    // intercept of y on x and the mean of y are both 6.
    want[1] = want[15] = 6.0;
    std::vector<double> got = realValues(out);
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(got[size_t(k)], want[size_t(k)], 1e-15) << k;

    // Empty vector (its data is never read): all 20 values 0.
    Vec none;
    none->data = nullptr;
    none->points = 0;
    ASSERT_EQ(dsps_lin_regres2(none, out), 0);
    EXPECT_EQ(realValues(out), std::vector<double>(20, 0.0));
    // A negative count is treated like an empty vector; the short call still writes its two
    // values.
    none->points = -2;
    ASSERT_EQ(dsps_lin_regres(none, out), 0);
    EXPECT_EQ(realValues(out), (std::vector<double>{0, 0}));

    // Output in the input record.
    setReal(v, {1, 3, 5, 7});
    // The record shrinks from four points to two while serving as both source and destination, so
    // the samples must be used before the results overwrite them.
    ASSERT_EQ(dsps_lin_regres(v, v), 0);
    EXPECT_EQ(v->points, 2);
    EXPECT_DOUBLE_EQ(v[0], 2.0);
}

// Out-of-range samples are clamped about the pivot: the record stays finite.
TEST(StatisticsRegression, NonNumericSamplesAreClamped) {
    Vec v, out;
    // One NaN would spread through plain sums into the slope and intercept, and from there into
    // the other figures.
    setReal(v, {1, std::nan(""), 5, 7, 9});
    ASSERT_EQ(dsps_lin_regres2(v, out), 0);
    for (double r : realValues(out)) EXPECT_FALSE(std::isnan(r));
}

} // namespace
