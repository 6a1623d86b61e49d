// No C++ exception crosses the C interface: every exported routine that
// allocates scratch through C++ containers or new is called with operator
// new failing at its first, second, ... allocation. Each call returns the
// routine's documented failure result with its outputs as documented and
// nothing left allocated, until the call that meets no failure succeeds.
// (The network routines are swept with their matrix pool in
// calibration/test_network.cpp.)
#include "failing_new.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace dsptest;

namespace {

// Expectations common to every sweep: a refused call gives `failure`, the
// unrefused one `success`, and no call leaves an allocation behind. The
// calls set their inputs up with dsp_copy (the C heap), so that only the
// routine under test meets the failing operator new.
template <class Call, class State>
void sweep(const char *name, int failure, int success, Call call, State stateAfterFailure) {
    const long calls = sweepNewFailures(call, [&](long k, int result, bool refused, long leaked) {
        EXPECT_EQ(leaked, 0) << name << " k=" << k;
        if (refused) {
            EXPECT_EQ(result, failure) << name << " k=" << k;
            stateAfterFailure(k);
        } else {
            EXPECT_EQ(result, success) << name << " k=" << k;
        }
    });
    EXPECT_GE(calls, 2) << name << ": no allocation was refused";
}

TEST(AllocationFailures, PolynomialFromZeros) {
    Vec zeros, v;
    setReal(zeros, {1.0, 2.0, 3.0});
    sweep(
        "dspi_pztoc", -1, 0,
        [&] {
            dsp_copy(v, zeros);
            return dspi_pztoc(v);
        },
        [&](long k) {
            // The zeros are copied before v changes: v is as it was.
            EXPECT_EQ(realValues(v), (std::vector<double>{1.0, 2.0, 3.0})) << k;
        });
    // (x - 1)(x - 2)(x - 3), lowest power first.
    EXPECT_EQ(realValues(v), (std::vector<double>{-6.0, 11.0, -6.0, 1.0}));
}

TEST(AllocationFailures, RootsByIteration) {
    Vec poly, v;
    setReal(poly, {-6.0, 11.0, -6.0, 1.0});
    sweep(
        "dspi_proots", -1, 0,
        [&] {
            dsp_copy(v, poly);
            return dspi_proots(v);
        },
        [&](long k) { EXPECT_EQ(realValues(v), (std::vector<double>{-6.0, 11.0, -6.0, 1.0})) << k; });
    ASSERT_EQ(v->points, 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(v.at(i) - double(i + 1)), 0.0, 1e-12) << i;
}

TEST(AllocationFailures, ClosedFormRootsOfAQuadrupleRoot) {
    // (x - 0.13)^4 with rounded coefficients: no factorisation of the
    // closed form is good enough, so the quartic is solved by iteration.
    const double a = 0.13;
    Vec poly, seven, roots;
    setReal(poly, {a * a * a * a, -4 * a * a * a, 6 * a * a, -4 * a, 1.0});
    setReal(seven, {7.0});
    sweep(
        "dsps_proots", -1, 0,
        [&] {
            dsp_copy(roots, seven);
            return dsps_proots(poly, roots);
        },
        [&](long k) { EXPECT_EQ(realValues(roots), std::vector<double>{7.0}) << k; });
    ASSERT_EQ(roots->points, 4);
    // A quadruple root is found to about the fourth root of the rounding.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(std::abs(roots.at(i) - a), 0.0, 1e-4) << i;
}

TEST(AllocationFailures, CircularInterpolationOfDescendingData) {
    // Descending abscissae are copied reversed: points on the unit circle
    // at 20, 10 and 0 degrees, interpolated at 5 degrees.
    const double kDeg = 3.141592653589793 / 180.0;
    const double x[3] = {20.0, 10.0, 0.0};
    double y[6];
    for (int i = 0; i < 3; ++i) {
        y[2 * i] = std::cos(x[i] * kDeg);
        y[2 * i + 1] = std::sin(x[i] * kDeg);
    }
    const double xNew[1] = {5.0};
    double yNew[2];
    int status;
    sweep(
        "CircularInterpolation", -1, 0,
        [&] {
            yNew[0] = yNew[1] = 9.0;
            status = 7;
            return CircularInterpolation(3, x, y, 1, xNew, yNew, &status);
        },
        [&](long k) {
            // Nothing is written on a failure.
            EXPECT_EQ(yNew[0], 9.0) << k;
            EXPECT_EQ(yNew[1], 9.0) << k;
            EXPECT_EQ(status, 7) << k;
        });
    EXPECT_NEAR(yNew[0], std::cos(5.0 * kDeg), 1e-12);
    EXPECT_NEAR(yNew[1], std::sin(5.0 * kDeg), 1e-12);
    EXPECT_EQ(status, 1);
}

TEST(AllocationFailures, TextReader) {
    // Comment keys and long number tokens are held in C++ strings.
    const std::string text = "#DSP ASCII data from libdsp package\n#DSP points = 2\n#DSP complex = 1\n"
                             "#DSP delta = 0.25\n1.00000000000000000000000000000000000000 -2.5\n3 4\n";
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    Vec v;
    sweep(
        "dspf_fread", -1, 1,
        [&] {
            std::rewind(f);
            return dspf_fread(v, f);
        },
        [&](long k) {
            // A read error: the record stays valid, its values the ones
            // read before the failure.
            EXPECT_GE(v->points, 0) << k;
            EXPECT_LE(int64_t(v->points) * (v->complex ? 2 : 1), int64_t(v->allocated)) << k;
        });
    std::fclose(f);
    ASSERT_EQ(v->points, 2);
    EXPECT_EQ(v->complex, 1);
    EXPECT_EQ(v->delta, 0.25);
    EXPECT_EQ(complexValues(v), (std::vector<std::complex<double>>{{1.0, -2.5}, {3.0, 4.0}}));
}

} // namespace
