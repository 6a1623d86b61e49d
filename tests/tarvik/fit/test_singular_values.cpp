// The singular value decomposition: A = U diag(w) V^T with orthonormal
// columns of U and V, checked in long double on a table of matrices, and
// the hypotenuse rule.
#include "fit/singular_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

struct MatrixCase {
    const char *name;
    int n, m;
    int rank;     // columns beyond it are combinations of the first ones
    double scale; // magnitude of the entries
};

// Random entries; columns past rank copy mixtures of earlier columns.
std::vector<double> makeMatrix(const MatrixCase &c, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(size_t(c.n) * c.m);
    for (int i = 0; i < c.n; ++i) {
        for (int j = 0; j < c.m; ++j) {
            double x = u(gen) * c.scale;
            if (j >= c.rank) x = 0.5 * a[size_t(i) * c.m + (j % c.rank)] - 0.25 * a[size_t(i) * c.m + ((j + 1) % c.rank)];
            a[size_t(i) * c.m + j] = x;
        }
    }
    return a;
}

void PrintTo(const MatrixCase &c, std::ostream *os) { *os << c.name; }

class SingularValues : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(SingularValues, ReconstructsTheMatrixWithOrthonormalFactors) {
    const MatrixCase c = GetParam();
    const std::vector<double> original = makeMatrix(c, 17u + unsigned(c.n * 31 + c.m));
    std::vector<double> u = original, w(c.m), v(size_t(c.m) * c.m), scratch(c.m);
    tarvik::singularValueDecomposition(u.data(), c.n, c.m, w.data(), v.data(), scratch.data());

    const double eps = std::numeric_limits<double>::epsilon();
    const double tol = 64.0 * eps * (c.n + c.m);
    double wmax = 0.0;
    for (double x : w) {
        EXPECT_GE(x, 0.0);
        wmax = std::fmax(wmax, x);
    }
    for (int i = 0; i < c.n; ++i) {
        for (int j = 0; j < c.m; ++j) {
            long double sum = 0.0L;
            for (int k = 0; k < c.m; ++k) sum += (long double)u[size_t(i) * c.m + k] * w[k] * v[size_t(j) * c.m + k];
            EXPECT_NEAR(double(sum), original[size_t(i) * c.m + j], tol * wmax) << c.name << " (" << i << ", " << j << ")";
        }
    }
    // V is orthogonal; the columns of U that belong to nonzero singular
    // values are orthonormal (the others are 0 or orthonormal too).
    for (int p = 0; p < c.m; ++p) {
        for (int q = 0; q < c.m; ++q) {
            long double vv = 0.0L, uu = 0.0L;
            for (int k = 0; k < c.m; ++k) vv += (long double)v[size_t(k) * c.m + p] * v[size_t(k) * c.m + q];
            for (int k = 0; k < c.n; ++k) uu += (long double)u[size_t(k) * c.m + p] * u[size_t(k) * c.m + q];
            EXPECT_NEAR(double(vv), p == q ? 1.0 : 0.0, tol) << c.name << " V " << p << "," << q;
            if (w[p] > 1e-12 * wmax && w[q] > 1e-12 * wmax) {
                EXPECT_NEAR(double(uu), p == q ? 1.0 : 0.0, tol) << c.name << " U " << p << "," << q;
            }
        }
    }
    // Rank: exactly as many values above the rounding level as independent columns.
    int kept = 0;
    for (double x : w) kept += x > 1e-10 * wmax ? 1 : 0;
    EXPECT_EQ(kept, std::min(c.rank, c.m)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Matrices, SingularValues,
                         ::testing::Values(MatrixCase{"single", 1, 1, 1, 3.0}, MatrixCase{"column", 7, 1, 1, 1.0},
                                           MatrixCase{"square", 6, 6, 6, 1.0}, MatrixCase{"tall", 40, 7, 7, 1.0},
                                           MatrixCase{"rankTwo", 12, 5, 2, 1.0}, MatrixCase{"rankOne", 9, 4, 1, 1.0},
                                           MatrixCase{"large", 30, 9, 9, 1e150}, MatrixCase{"tiny", 30, 9, 9, 1e-150}),
                         [](const ::testing::TestParamInfo<MatrixCase> &info) { return std::string(info.param.name); });

TEST(SingularValuesKnown, DiagonalAndZeroMatrices) {
    // diag(3, -4, 0) under a row of zeros: values 3, 4, 0 (order not fixed).
    std::vector<double> a = {3, 0, 0, 0, -4, 0, 0, 0, 0, 0, 0, 0};
    std::vector<double> w(3), v(9), e(3);
    tarvik::singularValueDecomposition(a.data(), 4, 3, w.data(), v.data(), e.data());
    std::sort(w.begin(), w.end());
    EXPECT_DOUBLE_EQ(w[0], 0.0);
    EXPECT_DOUBLE_EQ(w[1], 3.0);
    EXPECT_DOUBLE_EQ(w[2], 4.0);
    std::vector<double> zero(6, 0.0), wz(2, 9.0), vz(4), ez(2);
    tarvik::singularValueDecomposition(zero.data(), 3, 2, wz.data(), vz.data(), ez.data());
    EXPECT_EQ(wz[0], 0.0);
    EXPECT_EQ(wz[1], 0.0);
}

TEST(SingularValuesKnown, NonFiniteEntriesEndWithoutReadingOutside) {
    // A NaN or an infinity makes every negligibility test false; the split
    // search must stop at the first column (run under the sanitizers).
    for (double bad : {std::nan(""), HUGE_VAL}) {
        std::vector<double> a = {1, 2, 3, bad, 5, 6, 7, 8, 9, 10, 11, 12};
        std::vector<double> w(3), v(9), e(3);
        tarvik::singularValueDecomposition(a.data(), 4, 3, w.data(), v.data(), e.data());
        SUCCEED();
    }
}

TEST(Hypotenuse, LargerMagnitudeOutsideTheRoot) {
    EXPECT_EQ(tarvik::hypotenuse(0.0, 0.0), 0.0);
    EXPECT_EQ(tarvik::hypotenuse(-3.0, 4.0), 5.0);
    EXPECT_EQ(tarvik::hypotenuse(4.0, -3.0), 5.0);
    EXPECT_EQ(tarvik::hypotenuse(0.0, -2.5), 2.5);
    // No overflow or underflow of the squares.
    EXPECT_DOUBLE_EQ(tarvik::hypotenuse(3e300, 4e300), 5e300);
    EXPECT_DOUBLE_EQ(tarvik::hypotenuse(3e-300, 4e-300), 5e-300);
}

} // namespace
