// Trace kernels: group variants against one-by-one variants bit for bit,
// saturating conversion, extremes, axes, display formats, phase unwrapping
// and smoothing against direct formulas.
#include "testing.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
// Sets the array length for the smoothing test, shorter under emulation. The partial range there
// runs from 10 to n / 2, so n must stay large enough for the widest window: 300 gives 150 - 10 -
// 15 = 125 written points.
int kEmulatedSize() { return dsptest::kEmulated ? 300 : 3000; }

// Values mixing ordinary numbers with NaN, infinities, huge, tiny and
// subnormal values.
template <typename T> std::vector<T> mixedValues(size_t n, unsigned seed) {
    // The seed alone fixes the values, and the multiplication test relies on this to rebuild its
    // input after an in-place call.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    const T special[] = {T(kNaN), T(kInf), T(-kInf), std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(),
                         std::numeric_limits<T>::denorm_min(), T(0), T(-0.0), T(3e9), T(-3e9)};
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) {
        // About one value in five is special. The others are a number in -3..3 times a power of
        // ten from 1e-4 to 1e7, so their magnitudes stay below about 3e7 and fit an int until they
        // are scaled.
        v[i] = (rng() % 5 == 0) ? special[rng() % 10] : T(u(rng) * std::pow(10.0, double(rng() % 12) - 4));
    }
    return v;
}

// Compares bytes because == would reject equal NaNs and accept -0.0 for 0.0. The sizes are
// compared first, so memcmp stays within both arrays.
template <typename T> bool sameBits(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Every length from 0 to 70 covers the empty call and each possible remainder after groups of a
// few elements; the longer ones include both neighbours of 128.
std::vector<int> lengths() {
    std::vector<int> n;
    for (int i = 0; i <= 70; ++i) n.push_back(i);
    for (int i : {127, 128, 129, 1000, 4093}) n.push_back(i);
    return n;
}

TEST(Kernels, MulGroupVariantsAreBitIdentical) {
    const double factors[] = {1.5, -0.0, kInf, kNaN, 1e300, 1e-300, -7.25};
    for (int n : lengths()) {
        for (double factor : factors) {
            SCOPED_TRACE(testing::Message() << "n " << n << " factor " << factor);
            // The three elements past n are guards: the kernel works in place and must leave them
            // as they were.
            auto d1 = mixedValues<double>(size_t(n) + 3, unsigned(n));
            auto d2 = d1;
            vfpdbMul1(factor, d1.data(), n);
            vfpdbMul2(factor, d2.data(), n);
            ASSERT_TRUE(sameBits(d1, d2));
            auto original = mixedValues<double>(size_t(n) + 3, unsigned(n));
            for (int i = 0; i < n + 3; ++i) {
                const double expected = i < n ? original[size_t(i)] * factor : original[size_t(i)];
                // Bits must match, so the sign of a zero produced by the factor -0.0 counts. Only
                // NaN results are exempt, since the sign and payload of a NaN may differ between
                // two ways of computing the same product.
                ASSERT_TRUE(std::memcmp(&expected, &d1[size_t(i)], sizeof expected) == 0 ||
                            (std::isnan(expected) && std::isnan(d1[size_t(i)])))
                    << i;
            }
            auto f1 = mixedValues<float>(size_t(n) + 3, unsigned(n) + 99);
            auto f2 = f1;
            vfpsbMul1(float(factor), f1.data(), n);
            vfpsbMul2(float(factor), f2.data(), n);
            ASSERT_TRUE(sameBits(f1, f2));
        }
    }
}

TEST(Kernels, ScaleToIntGroupVariantsAreBitIdentical) {
    struct Range {
        double lo, hi;
        int outLo, outHi;
    };
    // The ranges include equal ends, a descending one, infinite ends and a NaN end. This test only
    // asks that both variants agree on them; the values themselves are checked in the next test.
    const Range ranges[] = {{-100, 0, 0, 480}, {0, 1, INT_MIN, INT_MAX}, {5, 5, 0, 100}, {1e-3, -1e-3, -7, 9},
                            {-kInf, kInf, 0, 10}, {0, kNaN, 0, 10}};
    for (int n : lengths()) {
        for (const Range &r : ranges) {
            SCOPED_TRACE(testing::Message() << "n " << n << " range " << r.lo << ".." << r.hi);
            const auto d = mixedValues<double>(size_t(n), unsigned(n) + 7);
            // The extra slot holds 77 and must survive. It is checked in a, and the equality of a
            // and b extends the check to the second variant.
            std::vector<int> a(size_t(n) + 1, 77), b(size_t(n) + 1, 77);
            vfpdb_ScaleToInt(d.data(), n, r.lo, r.hi, a.data(), r.outLo, r.outHi);
            vfpdb_ScaleToInt2(d.data(), n, r.lo, r.hi, b.data(), r.outLo, r.outHi);
            ASSERT_EQ(a, b);
            EXPECT_EQ(a[size_t(n)], 77);
            const auto f = mixedValues<float>(size_t(n), unsigned(n) + 11);
            vfpsb_ScaleToInt(f.data(), n, float(r.lo), float(r.hi), a.data(), r.outLo, r.outHi);
            vfpsb_ScaleToInt2(f.data(), n, float(r.lo), float(r.hi), b.data(), r.outLo, r.outHi);
            ASSERT_EQ(a, b);
        }
    }
}

TEST(Kernels, ScaleToIntTruncatesAndSaturates) {
    const std::vector<double> src = {0, 0.5, 1, 1e300, 2147483647.9, 2147483648.0, kInf, -2147483648.9,
                                     -2147483649.0, -1e300, -kInf, kNaN, 1.9e-2, -1.9e-2};
    const std::vector<int> expected = {0,       50,      100,     INT_MAX, INT_MAX, INT_MAX, INT_MAX,
                                       INT_MIN, INT_MIN, INT_MIN, INT_MIN, 0,       1,       -1};
    // s = 100 exactly: (x - 0) * 100 + 0.
    std::vector<int> out(src.size());
    // The scale is (10000 - 0) / (100 - 0) = 100, so 0.5 gives 50 and -0.019 gives -1.9, cut
    // toward zero to -1 where a floor would give -2. Results beyond the int range stop at its
    // limits and NaN becomes 0.
    vfpdb_ScaleToInt(src.data(), int(src.size()), 0.0, 100.0, out.data(), 0, 10000);
    EXPECT_EQ(out, expected);
    const double unit[] = {0, 0.5, 1, 1e300};
    int mapped[4];
    vfpdb_ScaleToInt(unit, 4, 0.0, 1.0, mapped, 0, 100);
    EXPECT_EQ(std::vector<int>(mapped, mapped + 4), (std::vector<int>{0, 50, 100, INT_MAX}));
    // The full int range does not wrap around in the range difference.
    const double ends[] = {0.0, 1.0, 0.5};
    int full[3];
    vfpdb_ScaleToInt2(ends, 3, 0.0, 1.0, full, INT_MIN, INT_MAX);
    EXPECT_EQ(full[0], INT_MIN);
    EXPECT_EQ(full[1], INT_MAX);
    EXPECT_EQ(full[2], 0); // -2147483648 + 2147483647.5 truncated
    // hi = lo: infinite scale, saturated results, NaN for the point at lo.
    const double flat[] = {1.0, 2.0, 0.0};
    int sat[3];
    // The scale is 10 / 0, infinity. The point at lo gives 0 times infinity, a NaN, which converts
    // to 0; points above and below give infinities of either sign.
    vfpdb_ScaleToInt(flat, 3, 1.0, 1.0, sat, 0, 10);
    EXPECT_EQ(sat[0], 0);
    EXPECT_EQ(sat[1], INT_MAX);
    EXPECT_EQ(sat[2], INT_MIN);
    // Single precision, same limits.
    const float fsrc[] = {2.1474836e9f, -2.1474836e9f, -2147483648.0f, 3e38f, -3e38f, float(kNaN), 2.5f};
    int fout[7];
    vfpsb_ScaleToInt2(fsrc, 7, 0.0f, 1.0f, fout, 0, 1);
    EXPECT_EQ(fout[0], INT_MAX);
    EXPECT_EQ(fout[1], INT_MIN);
    EXPECT_EQ(fout[2], INT_MIN);
    EXPECT_EQ(fout[3], INT_MAX);
    EXPECT_EQ(fout[4], INT_MIN);
    EXPECT_EQ(fout[5], 0);
    EXPECT_EQ(fout[6], 2);
    // The scale to floating point: (x - lo) * s + outLo.
    const double fp[] = {-1, 0, 3};
    double fpOut[3];
    // The scale is (30 - 10) / (3 - -1) = 5, so 0 maps to (0 + 1) * 5 + 10 = 15.
    vfpdb_ScaleToFP(fp, 3, -1.0, 3.0, fpOut, 10.0, 30.0);
    EXPECT_EQ(fpOut[0], 10.0);
    EXPECT_EQ(fpOut[1], 15.0);
    EXPECT_EQ(fpOut[2], 30.0);
}

TEST(Kernels, Extremes) {
    const double a[] = {1, 5, 5, 3};
    // Of equal values the first index wins, here 1 and not 2. The range is half-open, and an empty
    // or reversed one returns its start, as the next calls show.
    EXPECT_EQ(vfpd_FindMax(a, 0, 4), 1);
    EXPECT_EQ(vfpd_FindMin(a, 0, 3), 0);
    EXPECT_EQ(vfpd_FindMax(a, 2, 2), 2);
    EXPECT_EQ(vfpd_FindMin(a, 3, 1), 3);
    // Comparisons with NaN are false. A NaN at the start therefore stays the candidate to the end,
    // while one met later, such as index 3, is passed over.
    const double nan[] = {kNaN, 4, 9, kNaN, -1};
    EXPECT_EQ(vfpd_FindMax(nan, 0, 5), 0) << "a NaN candidate is never replaced";
    EXPECT_EQ(vfpd_FindMax(nan, 1, 5), 2);
    EXPECT_EQ(vfpd_FindMin(nan, 1, 5), 4);
    const double b[] = {9, 1, 2, 8};
    // The last two arguments are a half-open range to leave out. Without 0 and 1 the candidates
    // are 2 and 8 at indices 2 and 3. When nothing remains the result is -1, not the start.
    EXPECT_EQ(vfpd_FindMax2(b, 0, 4, 0, 2), 3);
    EXPECT_EQ(vfpd_FindMin2(b, 0, 4, 0, 2), 2);
    EXPECT_EQ(vfpd_FindMax2(b, 0, 4, 0, 4), -1);
    EXPECT_EQ(vfpd_FindMin2(b, 0, 4, 1, 2), 2);
    EXPECT_EQ(vfpd_FindMax2(b, 1, 4, 3, 4), 2);
    int mx = -5, mn = -5;
    const double c[] = {3, 7, 1, 7, 0.5, 9};
    EXPECT_EQ(vfpd_FindMinMax(c, 0, 6, &mx, &mn), 1);
    EXPECT_EQ(mx, 5);
    EXPECT_EQ(mn, 4);
    EXPECT_EQ(vfpd_FindMinMax(c, 0, 4, &mx, &mn), 1);
    EXPECT_EQ(mx, 1);
    EXPECT_EQ(mn, 2);
    // A new minimum is not tested as a maximum: from 5, the fall to 1
    // leaves the maximum at the start.
    const double d[] = {5, 1};
    EXPECT_EQ(vfpd_FindMinMax(d, 0, 2, &mx, &mn), 1);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(mn, 1);
    // An empty range succeeds with both indices at the start, but a start beyond the end returns
    // 0, as does a null data or output pointer. The maximum index must then keep its -5.
    EXPECT_EQ(vfpd_FindMinMax(c, 2, 2, &mx, &mn), 1);
    EXPECT_EQ(mx, 2);
    EXPECT_EQ(mn, 2);
    mx = mn = -5;
    EXPECT_EQ(vfpd_FindMinMax(c, 3, 2, &mx, &mn), 0);
    EXPECT_EQ(vfpd_FindMinMax(c, 0, 2, nullptr, &mn), 0);
    EXPECT_EQ(vfpd_FindMinMax(nullptr, 0, 2, &mx, &mn), 0);
    EXPECT_EQ(mx, -5);
}

TEST(Kernels, Axes) {
    std::vector<double> v(7, -1.0);
    vfpd_ExpandLinear(v.data(), 6, -1.0, 0.1);
    // The expected values repeat the arithmetic as i * step + lo, because the comparison is exact
    // and another order could round differently. Both ends equal the arguments themselves, so the
    // last is 0.1 and not a rounded 5 * step - 1.
    const double step = (0.1 - -1.0) / 5.0;
    EXPECT_EQ(v[0], -1.0);
    EXPECT_EQ(v[5], 0.1);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(v[size_t(i)], double(i) * step + -1.0) << i;
    EXPECT_EQ(v[6], -1.0);
    // A single point takes the lower end and ignores the upper one. The second element still holds
    // its value from the call before.
    vfpd_ExpandLinear(v.data(), 1, 4.0, 8.0);
    EXPECT_EQ(v[0], 4.0);
    EXPECT_EQ(v[1], double(1) * step + -1.0);

    std::vector<double> g(4, -1.0);
    // Four points over three decades give a ratio of 10. The ends are exact; the inner points may
    // be off by a few units in the last place.
    vfpd_ExpandLog(g.data(), 4, 1.0, 1000.0);
    EXPECT_EQ(g[0], 1.0);
    EXPECT_DOUBLE_EQ(g[1], 10.0);
    EXPECT_DOUBLE_EQ(g[2], 100.0);
    EXPECT_EQ(g[3], 1000.0);
    std::vector<double> untouched(4, -1.0);
    // A logarithmic axis needs both ends above zero. A zero or negative end, or a count of 0,
    // leaves the array alone.
    vfpd_ExpandLog(untouched.data(), 4, 0.0, 1000.0);
    vfpd_ExpandLog(untouched.data(), 4, 1.0, -5.0);
    vfpd_ExpandLog(untouched.data(), 0, 1.0, 5.0);
    EXPECT_EQ(untouched, std::vector<double>(4, -1.0));
}

TEST(Kernels, FormatBuffer) {
    const double iq[] = {0.5, 0, 1, 0, -0.3, 0.4, 0, 0, 3e-5, -2e-5, -1, -1e-300};
    const int points = 6;
    for (int format = 0; format <= 5; ++format) {
        std::vector<double> out(points + 1, 42.0);
        // Output index i belongs to point i, not to the start of the range. Converting 1..5 must
        // therefore leave element 0 and the one past the end at 42.
        vfpd_FormatBuffer(format, iq, out.data(), 1, points);
        EXPECT_EQ(out[0], 42.0);
        EXPECT_EQ(out[points], 42.0);
        for (int i = 1; i < points; ++i) {
            const double re = iq[2 * i], im = iq[2 * i + 1];
            // The format number indexes the expected table: power in dB, magnitude, angle in
            // degrees, standing wave ratio, negated dB, and for 5 no write at all. Magnitudes
            // above 0.999998 give 1e6 for the ratio, which avoids dividing by zero at 1. The
            // comparison is exact, so the degree factor must stay as written: it agrees with 180 /
            // pi to only about 12 digits.
            const double p = re * re + im * im, rho = std::sqrt(p);
            const double expected[] = {10 * std::log10(p), rho, std::atan2(im, re) * 57.29577951307855,
                                       rho > 0.999998 ? 1e6 : (1 + rho) / (1 - rho), -10 * std::log10(p), 42.0};
            EXPECT_EQ(out[size_t(i)], expected[format]) << "format " << format << " point " << i;
        }
    }
    double out[4];
    vfpd_FormatBuffer(3, iq, out, 0, 2);
    EXPECT_EQ(out[0], 3.0);
    EXPECT_EQ(out[1], 1000000.0);
    // Point 3 is zero, so its power has the logarithm -infinity. Format 4 negates that to
    // +infinity; neither is clamped.
    vfpd_FormatBuffer(0, iq, out, 3, 4);
    EXPECT_EQ(out[3], -kInf);
    vfpd_FormatBuffer(4, iq, out, 3, 4);
    EXPECT_EQ(out[3], kInf);
}

TEST(Kernels, UnwrapPhaseIsContinuousAcrossCalls) {
    const int n = 40;
    std::vector<double> iq(2 * n);
    // The step is 100 degrees, below the half turn at which a direction becomes ambiguous. Point 2
    // is at about 3.79 radians, where atan2 would give about -2.49, so a full turn must be added.
    const double step = 100.0 / 57.29577951307855;
    for (int i = 0; i < n; ++i) {
        iq[2 * size_t(i)] = 2.0 * std::cos(0.3 + i * step);
        iq[2 * size_t(i) + 1] = 2.0 * std::sin(0.3 + i * step);
    }
    std::vector<double> whole(n), parts(n);
    vfpd_UnwrapPhase(iq.data(), 0, n, whole.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(whole[size_t(i)], 0.3 + i * step, 1e-9) << i;
    vfpd_UnwrapPhase(iq.data(), 0, 13, parts.data());
    // A call that starts in mid-array has to carry on the turns counted so far, which the wrapped
    // angles of its own points cannot tell. The pieces therefore run in order on one output array,
    // and an empty range changes nothing.
    vfpd_UnwrapPhase(iq.data(), 13, 27, parts.data());
    vfpd_UnwrapPhase(iq.data(), 27, n, parts.data());
    vfpd_UnwrapPhase(iq.data(), 27, 27, parts.data());
    EXPECT_EQ(parts, whole);
    // Falling phase: -100 degrees per step.
    for (int i = 0; i < n; ++i) iq[2 * size_t(i) + 1] = -iq[2 * size_t(i) + 1];
    vfpd_UnwrapPhase(iq.data(), 0, n, whole.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(whole[size_t(i)], -0.3 - i * step, 1e-9) << i;
}

// Direct window mean of point i (window shrinking toward the array ends).
double directMean(const std::vector<double> &in, int i, int width) {
    const int n = int(in.size());
    // The window shrinks on both sides at once and stays centred. For width 7, point 0 is its own
    // mean, point 1 averages 3 values and points from 3 on average all 7.
    const int half = std::min(std::min(i, n - 1 - i), width / 2);
    double s = 0;
    for (int k = i - half; k <= i + half; ++k) s += in[size_t(k)];
    return s / (2 * half + 1);
}

TEST(Kernels, SmoothAgainstDirectMeans) {
    const std::vector<double> ramp = {0, 3, 6, 9};
    std::vector<double> out(4, -1);
    // A centred mean leaves a straight line unchanged, and the end points average only themselves,
    // so the output equals the input exactly. The return value is the number of points written.
    EXPECT_EQ(vfpd_Smooth(ramp.data(), out.data(), 4, 0, 4, 3, 0), 4);
    EXPECT_EQ(out, ramp);
    struct Bad {
        int start, end, width;
        int result;
    };
    // Even widths and width 1 are refused, as are limits outside 0..4 or in reverse order. An
    // empty range gives 0 even with the bad width 2, so emptiness takes precedence over the width.
    // The complex variant must follow the same rules.
    for (const Bad &b : {Bad{0, 4, 2, -1}, Bad{0, 4, 1, -1}, Bad{-1, 4, 3, -1}, Bad{3, 3, 3, 0}, Bad{3, 2, 3, -1},
                         Bad{0, 0, 2, 0}, Bad{0, 5, 3, -1}}) {
        EXPECT_EQ(vfpd_Smooth(ramp.data(), out.data(), 4, b.start, b.end, b.width, 0), b.result)
            << b.start << " " << b.end << " " << b.width;
        std::vector<double> cpx(8, 1.0), cpxOut(8);
        EXPECT_EQ(vfpd_SmoothCpx(cpx.data(), cpxOut.data(), 4, b.start, b.end, b.width), b.result);
    }

    const int n = kEmulatedSize();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-10, 10);
    std::vector<double> in(static_cast<size_t>(n));
    for (auto &x : in) x = u(rng);
    for (int width : {3, 7, 31}) {
        std::vector<double> res(size_t(n), 1234.0);
        EXPECT_EQ(vfpd_Smooth(in.data(), res.data(), n, 0, n, width, 0), n);
        for (int i = 0; i < n; ++i) ASSERT_NEAR(res[size_t(i)], directMean(in, i, width), 1e-12) << i;
        // A range ending before the array's end: points whose full window
        // would pass the last index are not written.
        std::fill(res.begin(), res.end(), 1234.0);
        const int start = 10, end = n / 2;
        const int written = vfpd_Smooth(in.data(), res.data(), n, start, end, width, 0);
        // Windows may reach back before start but not past end. With n = 3000 and width 31, 1500 -
        // 10 - 15 = 1475 points are written; the last is 1484, whose window ends at 1499.
        EXPECT_EQ(written, end - start - width / 2);
        for (int i = 0; i < n; ++i) {
            if (i >= start && i < start + written)
                ASSERT_NEAR(res[size_t(i)], directMean(in, i, width), 1e-12) << i;
            else
                ASSERT_EQ(res[size_t(i)], 1234.0) << i;
        }
    }
}



TEST(Kernels, SmoothPhaseAveragesAcrossTheWrap) {
    // Phases near +-pi: the mean of 3.1, -3.1 (= 3.1832), 3.0 is about
    // 3.0944; near 0 the plain mean.
    const std::vector<double> ph = {3.1, -3.1, 3.0, 0.2, 0.4, 0.6, -3.0, 3.1};
    std::vector<double> out(ph.size(), 99);
    const int n = int(ph.size());
    ASSERT_EQ(vfpd_Smooth(ph.data(), out.data(), n, 0, n, 3, 1), n);
    EXPECT_DOUBLE_EQ(out[0], 3.1);
    EXPECT_NEAR(out[1], (3.1 + (-3.1 + 2 * kPi) + 3.0) / 3, 1e-12);
    EXPECT_NEAR(out[4], 0.4, 1e-12);
    // Window 0.6, -3.0 (+2 pi), 3.1: mean 3.1277..., within [-pi, pi].
    EXPECT_NEAR(out[6], (0.6 + (-3.0 + 2 * kPi) + 3.1) / 3, 1e-12);
    // Window -3.0 crossing down from 3.0: mean folded back below pi.
    const std::vector<double> down = {3.0, -3.0, -3.0};
    ASSERT_EQ(vfpd_Smooth(down.data(), out.data(), 3, 0, 3, 3, 1), 3);
    // Each -3.0 is taken as 3.2832, one turn up, to stay within pi of its neighbour. The mean,
    // 3.1888, lies above pi, so a turn is taken off to give -3.0944.
    const double mean = (3.0 + 2 * (-3.0 + 2 * kPi)) / 3;
    EXPECT_NEAR(out[1], mean - 2 * kPi, 1e-12);
    EXPECT_GE(out[1], -kPi);
}

TEST(Kernels, SmoothComplexIsThePolarMean) {
    const int n = 9;
    std::vector<double> c(2 * n), out(2 * n, 7);
    for (int i = 0; i < n; ++i) {
        c[2 * size_t(i)] = -0.5;
        c[2 * size_t(i) + 1] = 1.25;
    }
    ASSERT_EQ(vfpd_SmoothCpx(c.data(), out.data(), n, 0, n, 5), n);
    for (int i = 0; i < n; ++i) {
        // Magnitude and angle are averaged and then turned back to re and im, so even constant
        // data returns only within rounding.
        EXPECT_NEAR(out[2 * size_t(i)], -0.5, 1e-14);
        EXPECT_NEAR(out[2 * size_t(i) + 1], 1.25, 1e-14);
    }
    // Points of magnitude 1 and 3 at angles 0.1 and 0.3: (2, 0.2) polar.
    const double two[] = {std::cos(0.1), std::sin(0.1), 3 * std::cos(0.3), 3 * std::sin(0.3), std::cos(0.1),
                          std::sin(0.1)};
    double res[6];
    ASSERT_EQ(vfpd_SmoothCpx(two, res, 3, 0, 3, 3), 3);
    // The third point repeats the first, so the mean magnitude is (1 + 3 + 1) / 3 and the mean
    // angle (0.1 + 0.3 + 0.1) / 3. Averaging re and im separately would give a shorter vector.
    EXPECT_NEAR(res[2], (5.0 / 3) * std::cos(0.5 / 3), 1e-14);
    EXPECT_NEAR(res[3], (5.0 / 3) * std::sin(0.5 / 3), 1e-14);
    EXPECT_NEAR(res[0], std::cos(0.1), 1e-15);
}

} // namespace
