// Circular interpolation and the circle fit.
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

using C = std::complex<double>;
constexpr double kDeg = 3.141592653589793 / 180.0;

// Flattens points to re, im, re, im, the layout the routines under test take. The helper below
// reads point i back from doubles 2i and 2i + 1, so its index counts points, not doubles.
std::vector<double> pairs(const std::vector<C> &z) {
    std::vector<double> d;
    for (C c : z) {
        d.push_back(c.real());
        d.push_back(c.imag());
    }
    return d;
}
C at(const std::vector<double> &d, size_t i) { return {d[2 * i], d[2 * i + 1]}; }

TEST(Circular, FollowsTheArcThroughNeighbours) {
    const std::vector<double> x = {0, 10, 20};
    const auto y = pairs({std::polar(1.0, 0.0), std::polar(1.0, 10 * kDeg), std::polar(1.0, 20 * kDeg)});
    const std::vector<double> xNew = {5, 0.5, 15, 20};
    std::vector<double> out(2 * xNew.size());
    int status = -1;
    EXPECT_EQ(CircularInterpolation(3, x.data(), y.data(), 4, xNew.data(), out.data(), &status), 0);
    EXPECT_EQ(status, 1);
    // x = 0.5 rounds to 1; x = 15 lies in the last interval.
    const double degrees[] = {5, 1, 15, 20};
    for (size_t j = 0; j < 4; ++j) EXPECT_LT(std::abs(at(out, j) - std::polar(1.0, degrees[j] * kDeg)), 1e-9) << j;
    // A query on a data abscissa gives that point bit for bit, here x = 20. The tolerance above is
    // for values computed along the arc.
    EXPECT_EQ(at(out, 3), at(y, 2));
}

TEST(Circular, CoincidentPointsAreCopied) {
    const std::vector<double> x = {100, 200, 300, 400};
    const auto y = pairs({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    // After rounding, 100.2 is 100 and 399.6 is 400, so each query falls on a data point. Such a
    // call returns 1 with status 0, where interpolation on an arc returns 0 with status 1. The
    // copies are compared exactly.
    const std::vector<double> xNew = {100.2, 300, 399.6, 200};
    std::vector<double> out(8);
    int status = -1;
    EXPECT_EQ(CircularInterpolation(4, x.data(), y.data(), 4, xNew.data(), out.data(), &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, pairs({{1, 2}, {5, 6}, {7, 8}, {3, 4}}));
}

TEST(Circular, StraightDataIsInterpolatedLinearly) {
    std::vector<double> x;
    std::vector<C> z;
    for (int k = 0; k < 6; ++k) {
        x.push_back(10.0 * k);
        // With x = 10k the line is 1 + 0.2x, 3 - 0.05x. The query 4.6 is evaluated at 5 and 49.8
        // at 50, while 17 gives (4.4, 2.15). No finite circle passes through collinear points,
        // hence a wider tolerance than for the arcs.
        z.emplace_back(1 + 2.0 * k, 3 - 0.5 * k);
    }
    const auto y = pairs(z);
    const std::vector<double> xNew = {4.6, 17, 33, 49.8};
    std::vector<double> out(8);
    int status = 0;
    EXPECT_EQ(CircularInterpolation(6, x.data(), y.data(), 4, xNew.data(), out.data(), &status), 0);
    const double t[] = {5, 17, 33, 50};
    for (size_t j = 0; j < 4; ++j) EXPECT_LT(std::abs(at(out, j) - C(1 + 0.2 * t[j], 3 - 0.05 * t[j])), 1e-6) << j;
}

TEST(Circular, DescendingDataAndRangeErrors) {
    const std::vector<double> up = {0, 10, 20, 30}, down = {30, 20, 10, 0};
    const std::vector<C> zu = {std::polar(2.0, 0.0), std::polar(2.0, 15 * kDeg), std::polar(2.0, 30 * kDeg),
                               std::polar(2.0, 45 * kDeg)};
    const std::vector<C> zd(zu.rbegin(), zu.rend());
    const auto yu = pairs(zu), yd = pairs(zd);
    const std::vector<double> xNew = {3, 27, 12, 22};
    std::vector<double> a(8), b(8);
    int sa = -1, sb = -1;
    EXPECT_EQ(CircularInterpolation(4, up.data(), yu.data(), 4, xNew.data(), a.data(), &sa), 0);
    EXPECT_EQ(CircularInterpolation(4, down.data(), yd.data(), 4, xNew.data(), b.data(), &sb), 0);
    // The same points in the opposite order must give identical doubles, not just close ones. The
    // arc turns 15 degrees per 10 units of x, so x = 3 lies at 4.5 degrees.
    EXPECT_EQ(a, b);
    EXPECT_EQ(sa, sb);
    EXPECT_LT(std::abs(at(a, 0) - std::polar(2.0, 4.5 * kDeg)), 1e-9);

    const std::vector<double> bad = {1, 3, 2};
    std::vector<double> untouched(8, 5.0);
    int status = 7;
    EXPECT_EQ(CircularInterpolation(3, bad.data(), yu.data(), 2, xNew.data(), untouched.data(), &status), -1);
    // In each two-query call one query is valid: 5 lies inside 0..30 while -1 or 31 does not. The
    // value for 5 must not be written either, even where it comes first, so a refused call leaves
    // the whole output and the status as they were. Abscissae that are not monotonic give -1, a
    // query out of range gives -2.
    const std::vector<double> below = {-1, 5}, above = {5, 31}, downBelow = {-0.5};
    EXPECT_EQ(CircularInterpolation(4, up.data(), yu.data(), 2, below.data(), untouched.data(), &status), -2);
    EXPECT_EQ(CircularInterpolation(4, up.data(), yu.data(), 2, above.data(), untouched.data(), &status), -2);
    EXPECT_EQ(CircularInterpolation(4, down.data(), yd.data(), 1, downBelow.data(), untouched.data(), &status), -2);
    EXPECT_EQ(untouched, std::vector<double>(8, 5.0));
    EXPECT_EQ(status, 7);
}

TEST(Circular, CircleFitFindsTheCentre) {
    const C centre(1, 1);
    const double angles[] = {20, 100, 200, 290};
    std::vector<C> p;
    for (double a : angles) p.push_back(centre + std::polar(2.0, a * kDeg));
    // Point 1: four points almost on a line; the best chords meet at less
    // than 10 degrees, so the fourth point is returned.
    const std::vector<C> flat = {{0, 0}, {1, 0.01}, {2, 0.03}, {3, 0.02}};
    // Each array holds one of the four points for every fit. Index 2 repeats the good circle of
    // index 0, so a write past the end of the range would put (1, 1) there and replace the -9
    // marker.
    const auto a = pairs({p[0], flat[0], p[0]}), b = pairs({p[1], flat[1], p[1]}), c = pairs({p[2], flat[2], p[2]}),
               d = pairs({p[3], flat[3], p[3]});
    std::vector<double> out(6, -9.0);
    vfpd_CircleFit(a.data(), b.data(), c.data(), d.data(), out.data(), 0, 2);
    EXPECT_LT(std::abs(at(out, 0) - centre), 1e-12);
    EXPECT_EQ(at(out, 1), flat[3]);
    EXPECT_EQ(at(out, 2), C(-9.0, -9.0));
    // Every order of the four points gives the same centre.
    vfpd_CircleFit(d.data(), b.data(), a.data(), c.data(), out.data(), 0, 1);
    EXPECT_LT(std::abs(at(out, 0) - centre), 1e-12);
    // The last two arguments are a start and an exclusive end, so 2, 1 is an empty range and
    // writes nothing. Read as a start and a count they would write index 2.
    vfpd_CircleFit(a.data(), b.data(), c.data(), d.data(), out.data(), 2, 1);
    EXPECT_EQ(at(out, 2), C(-9.0, -9.0));
}

} // namespace
