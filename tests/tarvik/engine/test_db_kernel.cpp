// The inline logarithm of the dB conversion against the C library's log.
#include "engine/db_kernel.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Distance in units in the last place of the reference.
double ulps(double got, double ref) {
    // Spacing from |ref| to the next double above it; at a zero reference this would be the
    // smallest subnormal, so the caller handles that case separately.
    const double ulp = std::nextafter(std::fabs(ref), INFINITY) - std::fabs(ref);
    return std::fabs(got - ref) / ulp;
}

TEST(DbKernel, LogarithmWithinAnUlpOfTheLibrary) {
    std::vector<double> xs = {DBL_MIN, DBL_MAX, 1.0, 2.0, 0.5, 1e-17, 1e-300, 3.0, 10.0,
                              std::sqrt(2.0), std::sqrt(0.5), std::nextafter(std::sqrt(2.0), 0.0),
                              std::nextafter(std::sqrt(2.0), 2.0), std::nextafter(1.0, 0.0),
                              std::nextafter(1.0, 2.0), std::nextafter(DBL_MIN, 1.0)};
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> mant(1.0, 2.0);
    // With a mantissa from 1 up to 2, these exponents keep each value normal and finite: the
    // smallest is 2^-1021, twice DBL_MIN.
    std::uniform_int_distribution<int> exp2(-1021, 1023);
    for (int i = 0; i < 20000; ++i) xs.push_back(std::ldexp(mant(rng), exp2(rng)));
    // Near 1 the logarithm approaches zero and its ulp shrinks with it, so a small absolute error
    // counts for many ulps.
    std::uniform_real_distribution<double> nearOne(0.999, 1.001);
    for (int i = 0; i < 2000; ++i) xs.push_back(nearOne(rng));
    double worst = 0.0;
    for (double x : xs) {
        const double ref = std::log(x);
        if (ref == 0.0) {
            EXPECT_EQ(tarvik::lnNormal(x), 0.0);
            continue;
        }
        worst = std::max(worst, ulps(tarvik::lnNormal(x), ref));
    }
    EXPECT_LE(worst, 1.0);
}

TEST(DbKernel, LevelsOfEveryLengthMatchTheScalarFormula) {
    for (int n : {0, 1, 2, 3, 7, 64}) {
        std::vector<double> v(static_cast<size_t>(n));
        // Element i is -3.7 i dB before the offset: i = 2 gives -7.4 + 3.5 = -3.9 dB.
        for (int i = 0; i < n; ++i) v[size_t(i)] = std::pow(10.0, -0.37 * i);
        const std::vector<double> before = v;
        // Converts in place, hence the copy above; 10 / ln 10 turns natural logarithms into
        // decibels.
        tarvik::levelsInDb(v.data(), n, 10.0 / std::log(10.0), 3.5);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(v[size_t(i)], 10 * std::log10(before[size_t(i)]) + 3.5, 1e-12) << n << " " << i;
    }
}

} // namespace
