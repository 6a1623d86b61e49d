// The least-squares solver: coefficients against a long-double
// normal-equations reference, exact and rank-deficient cases, its
// capacities, the buffer caps and its allocations.
#include "engine/buffer_heap.hpp"
#include "fit/poly_fit.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

using tarvik::PolyFit;
using tarviktest::CountingHeap;

namespace {

struct Fit {
    double centre = 0.0;
    std::vector<double> c;
};

// The same normalisation, then the normal equations solved by Gaussian
// elimination with partial pivoting in long double.
Fit referenceFit(const std::vector<double> &x, const std::vector<double> &y, int order) {
    const int m = order + 1;
    long double lo = x[0], hi = x[0];
    for (double v : x) {
        lo = std::fmin(double(lo), v);
        hi = std::fmax(double(hi), v);
    }
    const long double centre = (hi + lo) / 2.0L, s = 2.0L / (hi - lo);
    std::vector<std::vector<long double>> g(m, std::vector<long double>(m + 1, 0.0L));
    for (size_t i = 0; i < x.size(); ++i) {
        const long double xn = ((long double)x[i] - centre) * s;
        std::vector<long double> p(m, 1.0L);
        for (int j = 1; j < m; ++j) p[j] = p[j - 1] * xn;
        for (int j = 0; j < m; ++j) {
            for (int k = 0; k < m; ++k) g[j][k] += p[j] * p[k];
            g[j][m] += p[j] * y[i];
        }
    }
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int r = col + 1; r < m; ++r) {
            if (std::fabs(double(g[r][col])) > std::fabs(double(g[pivot][col]))) pivot = r;
        }
        std::swap(g[col], g[pivot]);
        for (int r = 0; r < m; ++r) {
            if (r == col) continue;
            const long double f = g[r][col] / g[col][col];
            for (int k = col; k <= m; ++k) g[r][k] -= f * g[col][k];
        }
    }
    Fit f;
    f.centre = double(centre);
    long double sp = 1.0L;
    for (int j = 0; j < m; ++j) {
        f.c.push_back(double(g[j][m] / g[j][j] * sp));
        sp *= s;
    }
    return f;
}

struct FitCase {
    const char *name;
    int order;
    int count;
    double lo, hi; // x range (points spread at random inside, ends included)
    double noise;  // peak-to-peak of the uniform noise added to y
};

void PrintTo(const FitCase &c, std::ostream *os) { *os << c.name; }

class PolyFitReference : public ::testing::TestWithParam<FitCase> {};

TEST_P(PolyFitReference, MatchesTheNormalEquations) {
    const FitCase c = GetParam();
    std::mt19937 gen(5u + unsigned(c.count));
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> x(c.count), y(c.count), truth(c.order + 1);
    for (double &t : truth) t = 4.0 * u(gen) - 2.0;
    for (int i = 0; i < c.count; ++i) {
        x[i] = i == 0 ? c.lo : i == 1 ? c.hi : c.lo + (c.hi - c.lo) * u(gen);
        // y from the true polynomial in the normalised x, so every order
        // carries weight whatever the range.
        const double xn = (x[i] - (c.hi + c.lo) / 2.0) * 2.0 / (c.hi - c.lo);
        double p = 0.0;
        for (int j = c.order; j >= 0; --j) p = p * xn + truth[j];
        y[i] = p + c.noise * (u(gen) - 0.5);
    }
    PolyFit solver(c.order, c.count);
    ASSERT_TRUE(solver.ready());
    std::vector<double> got(c.order + 1, -7.0);
    double centre = -7.0;
    ASSERT_TRUE(solver.fit(x.data(), y.data(), c.count, c.order, got.data(), centre));
    const Fit want = referenceFit(x, y, c.order);
    EXPECT_DOUBLE_EQ(centre, want.centre) << c.name;
    const double s = 2.0 / (c.hi - c.lo);
    double sp = 1.0;
    for (int j = 0; j <= c.order; ++j) {
        // Compared in the normalised basis, where the coefficients are O(1).
        EXPECT_NEAR(got[j] / sp, want.c[j] / sp, 1e-9) << c.name << " c" << j;
        sp *= s;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fits, PolyFitReference,
    ::testing::Values(FitCase{"mean", 0, 9, -1.0, 1.0, 0.5}, FitCase{"line", 1, 25, 10.0, 30.0, 0.1},
                      FitCase{"cubic", 3, 20, -4.0, 2.0, 0.2}, FitCase{"quintic", 5, 60, 1000.0, 1010.0, 0.05},
                      FitCase{"sextic", 6, 80, -3e-3, 5e-3, 0.01}, FitCase{"interpolating", 4, 5, 0.0, 8.0, 0.0},
                      FitCase{"exactSeptic", 7, 40, -50.0, 150.0, 0.0}),
    [](const ::testing::TestParamInfo<FitCase> &info) { return std::string(info.param.name); });

TEST(PolyFitCases, RankDeficientDesignGivesTheMinimumNormSolution) {
    // Two distinct x for order 2: in the normalised x (+-1) the columns 1
    // and x'^2 are equal; the discarded singular value splits the level
    // between them: a = (1, 1, 1), so c = (1, s, s^2) with s = 0.5.
    const std::vector<double> x = {0, 0, 4, 4}, y = {1, 1, 3, 3};
    PolyFit solver(2, 4);
    std::vector<double> c(3);
    double centre = 0.0;
    ASSERT_TRUE(solver.fit(x.data(), y.data(), 4, 2, c.data(), centre));
    EXPECT_DOUBLE_EQ(centre, 2.0);
    EXPECT_NEAR(c[0], 1.0, 1e-12);
    EXPECT_NEAR(c[1], 0.5, 1e-12);
    EXPECT_NEAR(c[2], 0.25, 1e-12);

    // Nearly so: a fifth point at x' = 1 - 1e-7 makes the smallest singular
    // value about 1e-7 of the largest. It is discarded, so the 0.001 offset
    // of that point moves the fit slightly instead of bending it by 1e4.
    const std::vector<double> x5 = {0, 0, 4, 4, 4 - 2e-7}, y5 = {1, 1, 3, 3, 3.001};
    PolyFit five(2, 5);
    ASSERT_TRUE(five.fit(x5.data(), y5.data(), 5, 2, c.data(), centre));
    EXPECT_NEAR(c[0], 1.0, 1e-3);
    EXPECT_NEAR(c[1], 0.5, 1e-3);
    EXPECT_NEAR(c[2], 0.25, 1e-3);
}

TEST(PolyFitCases, AllXEqualGivesTheMeanLevel) {
    const std::vector<double> x = {5, 5, 5, 5}, y = {1, 2, 3, 6};
    PolyFit solver(3, 4);
    std::vector<double> c(4, 9.0);
    double centre = 0.0;
    ASSERT_TRUE(solver.fit(x.data(), y.data(), 4, 3, c.data(), centre));
    EXPECT_EQ(centre, 5.0);
    EXPECT_EQ(c, (std::vector<double>{3.0, 0.0, 0.0, 0.0}));
}

TEST(PolyFitCases, RangeStartsAtTheFirstPoint) {
    // Beyond +-99999999999 on either side: the range is still the data's.
    for (double base : {1e12, -3e11}) {
        const std::vector<double> x = {base + 2, base, base + 1}, y = {5, 1, 3};
        PolyFit solver(1, 3);
        std::vector<double> c(2);
        double centre = 0.0;
        ASSERT_TRUE(solver.fit(x.data(), y.data(), 3, 1, c.data(), centre));
        EXPECT_EQ(centre, base + 1);
        EXPECT_NEAR(c[0], 3.0, 1e-9);
        EXPECT_NEAR(c[1], 2.0, 1e-9);
    }
}

TEST(PolyFitCases, RequestsOutsideTheCapacitiesFailWritingNothing) {
    const std::vector<double> x = {0, 1, 2, 3, 4}, y = {1, 2, 0, 4, 3};
    PolyFit solver(2, 4);
    ASSERT_TRUE(solver.ready());
    struct Request {
        int64_t count;
        int order;
        const double *x;
    };
    const Request refused[] = {{4, 3, x.data()},  {5, 2, x.data()}, {2, 2, x.data()},
                               {0, 0, x.data()},  {3, -1, x.data()}, {3, 1, nullptr}};
    for (const Request &r : refused) {
        std::vector<double> c(5, -7.0);
        double centre = -7.0;
        EXPECT_FALSE(solver.fit(r.x, y.data(), r.count, r.order, c.data(), centre)) << r.count << " " << r.order;
        EXPECT_EQ(centre, -7.0);
        EXPECT_EQ(c, std::vector<double>(5, -7.0));
    }
    std::vector<double> c(3);
    double centre = 0.0;
    EXPECT_TRUE(solver.fit(x.data(), y.data(), 3, 2, c.data(), centre)); // smaller than the capacities
}

TEST(PolyFitCases, WorkArraysPastTheCapsAreRefusedBeforeTheHeap) {
    // Each case holds one array past 2^31 bytes on every target.
    struct Capacity {
        int64_t order, count;
    };
    const Capacity tooLarge[] = {{256, int64_t(1) << 20},       // design matrix 257 x 2^20
                                 {0, (int64_t(1) << 28) + 1},   // the x vector
                                 {16384, 1},                    // V: 16385^2 doubles
                                 {INT32_MAX, 1}, {-1, 4}, {2, -1}};
    for (const Capacity &c : tooLarge) {
        CountingHeap heap;
        PolyFit solver(c.order, c.count);
        EXPECT_FALSE(solver.ready()) << c.order << " x " << c.count;
        EXPECT_EQ(heap.obtained() + heap.failed(), 0);
        std::vector<double> x = {0, 1}, out(2, -7.0);
        double centre = -7.0;
        EXPECT_FALSE(solver.fit(x.data(), x.data(), 2, 0, out.data(), centre));
    }
    // Exactly at the cap is allowed (the heap decides).
    EXPECT_TRUE(tarvik::bufferSizeAllowed(tarvik::kMaxBufferDoubles));
}

TEST(PolyFitCases, FailedAllocationsLeaveNothingBehind) {
    for (int successes = 0; successes < 9; ++successes) {
        CountingHeap heap(successes);
        {
            PolyFit solver(3, 10);
            EXPECT_FALSE(solver.ready()) << successes;
            EXPECT_EQ(solver.maxOrder(), 0);
            EXPECT_EQ(solver.maxCount(), 0);
        }
        EXPECT_EQ(heap.obtained(), heap.released()) << successes;
    }
    CountingHeap heap(9); // nine work arrays
    PolyFit solver(3, 10);
    EXPECT_TRUE(solver.ready());
}

TEST(PolyFitCases, FitsAllocateNothing) {
    std::vector<double> x(50), y(50), c(7);
    for (int i = 0; i < 50; ++i) {
        x[i] = 0.1 * i;
        y[i] = std::sin(x[i]);
    }
    PolyFit solver(6, 50);
    CountingHeap heap;
    double centre = 0.0;
    for (int order = 0; order <= 6; ++order) EXPECT_TRUE(solver.fit(x.data(), y.data(), 50 - order, order, c.data(), centre));
    EXPECT_EQ(heap.obtained() + heap.failed(), 0);
}

} // namespace
