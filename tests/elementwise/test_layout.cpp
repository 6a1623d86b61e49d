// Layout operations: placed and scaled padding and cutting, zero
// interleaving, half swaps, shift, reversal, shuffle and sort.
#include "internal.hpp"
#include "elementwise/random.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <complex>
#include <limits>
#include <vector>

using namespace dsptest;
using cd = std::complex<double>;

namespace {

std::vector<cd> distinctPoints(int m, bool complexFlag) {
    std::vector<cd> p;
    for (int i = 0; i < m; ++i) p.emplace_back(i + 1.5, complexFlag ? -(i + 0.25) : 0.0);
    return p;
}

double ratioScale(unsigned scaling, int from, int to) {
    if (scaling == 2 || from <= 0 || to <= 0) return 1.0;
    const double r = double(to) / from;
    return scaling == 0 ? r : std::sqrt(r);
}

// Where old point i of m lands in n >= m points (or, read backwards, which
// old point a kept point j of n <= m came from): the defining description
// of each placement.
int placedIndex(unsigned placement, int i, int m, int n) {
    switch (placement) {
    case 0:
        return i;
    case 1:
        return i - m / 2 + n / 2;
    case 2:
        return i + n - m;
    default:
        return i < (m + 1) / 2 ? i : i + n - m;
    }
}

} // namespace

TEST(LayoutZpad, Examples) {
    Vec v;
    struct Case {
        unsigned flags;
        std::vector<double> expect;
    } cases[] = {{0x302, {1, 2, 0, 0, 0, 0, 3, 4}},
                 {0x300, {2, 4, 0, 0, 0, 0, 6, 8}},
                 {0x102, {0, 0, 1, 2, 3, 4, 0, 0}},
                 {0x202, {0, 0, 0, 0, 1, 2, 3, 4}},
                 {0x002, {1, 2, 3, 4, 0, 0, 0, 0}}};
    for (const Case &c : cases) {
        setReal(v, {1, 2, 3, 4}, 0.5);
        ASSERT_EQ(dspi_zpad2(v, 8, c.flags), 0);
        EXPECT_EQ(realValues(v), c.expect) << std::hex << c.flags;
        EXPECT_EQ(v->delta, 0.5);
    }
    setReal(v, {1, 2, 3});
    ASSERT_EQ(dspi_zpad2(v, 8, 0x102), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{0, 0, 0, 1, 2, 3, 0, 0}));

    setReal(v, {1, 2, 0, 0, 0, 0, 3, 4});
    ASSERT_EQ(dspi_unzpad(v, 4, 0x302), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{1, 2, 3, 4}));

    // Nothing to do: no change, no refusal of the flags.
    setReal(v, {1, 2, 3});
    EXPECT_EQ(dspi_zpad2(v, 3, 3), 0);
    EXPECT_EQ(dspi_unzpad(v, 5, 0x702), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{1, 2, 3}));
}

TEST(LayoutZpad, InvalidFlags) {
    Vec v;
    for (unsigned flags : {3u, 0x103u, 0x402u, 0x700u}) {
        setReal(v, {1, 2, 3, 4, 5, 6, 7, 8});
        EXPECT_EQ(dspi_unzpad(v, 4, flags), -1);
        EXPECT_EQ(realValues(v), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(dspi_zpad2(v, 10, flags), -1);
        EXPECT_EQ(v->points, 10); // the new length is already set
    }
}

// Every placement and scaling, odd and even lengths, real and complex:
// padding against the placement description, and the cut restoring the
// original (the two scalings multiply to 1 up to rounding).
TEST(LayoutZpad, EveryPlacementRoundTrip) {
    for (int cplx = 0; cplx < 2; ++cplx)
        for (unsigned placement = 0; placement < 4; ++placement)
            for (unsigned scaling = 0; scaling < 3; ++scaling)
                for (int m = 0; m <= 6; ++m)
                    for (int n = m + 1; n <= m + 5; ++n) {
                        SCOPED_TRACE(testing::Message() << "complex " << cplx << " placement " << placement
                                                        << " scaling " << scaling << " m " << m << " n " << n);
                        const unsigned flags = (placement << 8) | scaling;
                        const std::vector<cd> orig = distinctPoints(m, cplx);
                        Vec v;
                        setPoints(v, orig, cplx);
                        ASSERT_EQ(dspi_zpad2(v, n, flags), 0);
                        ASSERT_EQ(v->points, n);
                        ASSERT_EQ(v->complex, cplx);
                        std::vector<cd> expect(n, cd(0, 0));
                        const double s = ratioScale(scaling, m, n);
                        for (int i = 0; i < m; ++i) expect[placedIndex(placement, i, m, n)] = orig[i] * s;
                        const std::vector<cd> got = complexValues(v);
                        for (int j = 0; j < n; ++j) {
                            EXPECT_NEAR(got[j].real(), expect[j].real(), 1e-15 * std::abs(expect[j])) << j;
                            EXPECT_NEAR(got[j].imag(), expect[j].imag(), 1e-15 * std::abs(expect[j])) << j;
                        }
                        // Cut the padded vector back: its own description
                        // (kept point j of m comes from placedIndex(j, m, n))
                        // and the original values.
                        ASSERT_EQ(dspi_unzpad(v, m, flags), 0);
                        ASSERT_EQ(v->points, m);
                        const std::vector<cd> back = complexValues(v);
                        for (int i = 0; i < m; ++i) {
                            EXPECT_NEAR(back[i].real(), orig[i].real(), 1e-15 * std::abs(orig[i])) << i;
                            EXPECT_NEAR(back[i].imag(), orig[i].imag(), 1e-15 * std::abs(orig[i])) << i;
                        }
                    }
}

// The cut on its own, from distinct values, for every placement.
TEST(LayoutZpad, CutKeepsDescribedPoints) {
    for (unsigned placement = 0; placement < 4; ++placement)
        for (int m = 1; m <= 7; ++m)
            for (int n = 0; n < m; ++n) {
                SCOPED_TRACE(testing::Message() << "placement " << placement << " m " << m << " n " << n);
                std::vector<double> orig;
                for (int i = 0; i < m; ++i) orig.push_back(10 + i);
                Vec v;
                setReal(v, orig);
                ASSERT_EQ(dspi_unzpad(v, n, (placement << 8) | 0), 0);
                ASSERT_EQ(v->points, n);
                const double s = double(n) / m;
                for (int j = 0; j < n; ++j) EXPECT_DOUBLE_EQ(v[j], orig[placedIndex(placement, j, n, m)] * s) << j;
            }
}

TEST(LayoutZpad, GrowthFailure) {
    Vec a, b;
    setReal(a, {1, 2, 3});
    setComplex(b, {{1, 2}});
    FailingHeap heap;
    EXPECT_EQ(dspi_zpad2(a, 8, 0x302), -1);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(a->allocated, 0);
    EXPECT_EQ(dspi_zinter(b), -1);
    EXPECT_EQ(b->data, nullptr);
}

TEST(LayoutZinter, InsertsZerosAndHalvesSpacing) {
    Vec v;
    setReal(v, {1, 2});
    ASSERT_EQ(dspi_zinter(v), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{1, 0, 2, 0}));
    EXPECT_EQ(v->delta, 0.5);
    setComplex(v, {{1, -1}, {2, -2}, {3, -3}}, 4.0);
    ASSERT_EQ(dspi_zinter(v), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{1, -1, 0, 0, 2, -2, 0, 0, 3, -3, 0, 0}));
    EXPECT_EQ(v->delta, 2.0);
    Vec e;
    ASSERT_EQ(dspi_zinter(e), 0);
    EXPECT_EQ(e->points, 0);
}

TEST(LayoutSwapHalves, RotationsForOddAndEven) {
    Vec v;
    setReal(v, {0, 1, 2, 3, 4});
    ASSERT_EQ(dspi_swap_halves(v), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{3, 4, 0, 1, 2}));
    ASSERT_EQ(dspi_swap_halves2(v), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{0, 1, 2, 3, 4}));
    for (int cplx = 0; cplx < 2; ++cplx)
        for (int n = 0; n <= 9; ++n) {
            SCOPED_TRACE(testing::Message() << "complex " << cplx << " n " << n);
            const std::vector<cd> orig = distinctPoints(n, cplx);
            setPoints(v, orig, cplx);
            ASSERT_EQ(dspi_swap_halves(v), 0);
            std::vector<cd> got = complexValues(v);
            for (int k = 0; k < n; ++k) EXPECT_EQ(got[k], orig[(k + (n + 1) / 2) % n]);
            if (n > 0) {
                EXPECT_EQ(got[n / 2], orig[0]); // bin 0 to the middle
            }
            ASSERT_EQ(dspi_swap_halves2(v), 0);
            EXPECT_EQ(complexValues(v), orig);
            ASSERT_EQ(dspi_swap_halves2(v), 0);
            got = complexValues(v);
            for (int k = 0; k < n; ++k) EXPECT_EQ(got[k], orig[(k + n / 2) % n]);
        }
}

TEST(LayoutShiftRev, Basics) {
    Vec v;
    setReal(v, {1, 2, 3, 4}, 0.25);
    ASSERT_EQ(dspi_shift(v, -1), 0);
    ASSERT_EQ(dspi_shift(v, 0), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{1, 2, 3, 4}));
    ASSERT_EQ(dspi_shift(v, 2), 0);
    EXPECT_EQ(realValues(v), (std::vector<double>{3, 4}));
    EXPECT_EQ(v->delta, 0.25);
    ASSERT_EQ(dspi_shift(v, 5), 0);
    EXPECT_EQ(v->points, 0);

    setComplex(v, {{1, 2}, {3, 4}, {5, 6}});
    ASSERT_EQ(dspi_shift(v, 1), 0);
    EXPECT_EQ(complexValues(v), (std::vector<cd>{{3, 4}, {5, 6}}));

    for (int cplx = 0; cplx < 2; ++cplx)
        for (int n = 0; n <= 5; ++n) {
            const std::vector<cd> orig = distinctPoints(n, cplx);
            setPoints(v, orig, cplx);
            ASSERT_EQ(dspi_rev(v), 0);
            std::vector<cd> expect(orig.rbegin(), orig.rend());
            EXPECT_EQ(complexValues(v), expect);
        }
    // In place in a lent buffer.
    double lent[3] = {1, 2, 3};
    dsp_object l;
    dsp_init(&l);
    l.data = lent;
    l.points = 3;
    ASSERT_EQ(dspi_rev(&l), 0);
    EXPECT_EQ(l.data, lent);
    EXPECT_EQ(lent[0], 3);
    EXPECT_EQ(lent[2], 1);
}

TEST(LayoutShuffle, PermutationAndUniformPositions) {
    dsp::seedRandom(31);
    Vec v;
    for (int n = 0; n <= 2; ++n) {
        setReal(v, std::vector<double>(n, 1.0));
        ASSERT_EQ(dspi_shuffle(v), 0);
    }
    const std::vector<cd> orig = distinctPoints(50, true);
    setPoints(v, orig, true);
    ASSERT_EQ(dspi_shuffle(v), 0);
    std::vector<cd> got = complexValues(v);
    EXPECT_NE(got, orig);
    auto less = [](cd a, cd b) { return a.real() < b.real(); };
    std::sort(got.begin(), got.end(), less);
    EXPECT_EQ(got, orig); // points move whole: re and im stay paired

    // Where the first of 5 points ends up: uniform over the positions.
    const int trials = kEmulated ? 20000 : 50000;
    std::vector<int> count(5, 0);
    for (int t = 0; t < trials; ++t) {
        setReal(v, {0, 1, 2, 3, 4});
        ASSERT_EQ(dspi_shuffle(v), 0);
        for (int k = 0; k < 5; ++k)
            if (v[k] == 0) ++count[k];
    }
    const double p = 0.2, sd = std::sqrt(trials * p * (1 - p));
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(count[k], trials * p, 6 * sd) << k;
}

TEST(LayoutSort, RealAndComplex) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Vec v;
    setReal(v, {3, nan, -1, 2, nan, -1, 1e300, -0.5});
    ASSERT_EQ(dspi_sort(v), 0);
    std::vector<double> got = realValues(v);
    const std::vector<double> numbers = {-1, -1, -0.5, 2, 3, 1e300};
    EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 6), numbers);
    EXPECT_TRUE(std::isnan(got[6]) && std::isnan(got[7])); // not-a-number last

    setComplex(v, {{3, 0}, {0, -1}, {1, 0}});
    ASSERT_EQ(dspi_sort(v), 0);
    EXPECT_EQ(complexValues(v), (std::vector<cd>{{0, -1}, {1, 0}, {3, 0}}));

    // Equal keys by real part, then imaginary part; a part beyond ±1e100 or
    // not a number counts as 1e100 before squaring, so (1e99, 1e99) with
    // 2e198 comes before (2e100, 0) with 1e200.
    setComplex(v, {{2e100, 0}, {0, 1}, {nan, 0}, {-1, 0}, {0, -1}, {1e49, 0}, {3e100, 1}, {2e100, -5}, {1e99, 1e99}});
    ASSERT_EQ(dspi_sort(v), 0);
    std::vector<cd> c = complexValues(v);
    EXPECT_EQ(c[0], cd(-1, 0));
    EXPECT_EQ(c[1], cd(0, -1));
    EXPECT_EQ(c[2], cd(0, 1));
    EXPECT_EQ(c[3], cd(1e49, 0));
    EXPECT_EQ(c[4], cd(1e99, 1e99));
    EXPECT_EQ(c[5], cd(2e100, -5)); // 1e200 + 25 rounds to 1e200: a tie
    EXPECT_EQ(c[6], cd(2e100, 0));
    EXPECT_EQ(c[7], cd(3e100, 1));
    EXPECT_TRUE(std::isnan(c[8].real()));
    // Below -1e100 counts as 1e100 too; the tie-break uses the part as it is.
    setComplex(v, {{5e100, 0}, {-5e100, 0}, {1e100, 1e99}});
    ASSERT_EQ(dspi_sort(v), 0);
    EXPECT_EQ(complexValues(v), (std::vector<cd>{{-5e100, 0}, {5e100, 0}, {1e100, 1e99}}));

    for (int cplx = 0; cplx < 2; ++cplx)
        for (int k = 0; k <= 2; ++k) {
            std::vector<cd> pts = distinctPoints(k, cplx);
            std::reverse(pts.begin(), pts.end());
            setPoints(v, pts, cplx);
            ASSERT_EQ(dspi_sort(v), 0);
            EXPECT_EQ(complexValues(v), distinctPoints(k, cplx));
        }

    // A large random vector comes out ascending and as a permutation.
    dsp::seedRandom(5);
    const int n = kEmulated ? 5000 : 50000;
    v->points = n;
    v->complex = 0;
    ASSERT_EQ(dspc_rand(v, 1), 0);
    std::vector<double> before = realValues(v);
    ASSERT_EQ(dspi_sort(v), 0);
    std::sort(before.begin(), before.end());
    EXPECT_EQ(realValues(v), before);
}
