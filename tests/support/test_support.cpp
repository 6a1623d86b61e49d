/*
 * Checks small numeric helpers at the inputs where plain arithmetic goes wrong: values a few ulps
 * off an integer, NaN, infinities, subnormals and numbers beyond the int range. The rounding and
 * conversion tests run tables of input and expected result through one loop and print the input on
 * failure. The logarithm test pins the floors, and the random test replays a seeded sequence
 * before looking at its range and mean.
 */
#include <support/floors.hpp>
#include <support/random15.hpp>
#include <support/rounding.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SupportRounding, TolerantCeilAndFloor) {
    struct Case {
        double x;
        int32_t ceil, floor;
    };
    // A plain ceil would turn the first entry into 4 and a plain floor would turn the second into
    // 2; the tolerance covers such rounding noise but not a real excess like 1e-10. Negative
    // inputs and NaN give 0, and large ones stop at INT32_MAX.
    const Case cases[] = {
        {3.0000000000000004, 3, 3}, // a computed 3 with one ulp too much
        {2.9999999999999996, 3, 3}, // and one ulp too little
        {3.0000000001, 4, 3},
        {2.9999999, 3, 2},
        {0.3, 1, 0},
        {0.5, 1, 0},
        {4e-15, 0, 0}, // below 4.44e-15 counts as 0
        {1e-14, 1, 0},
        {0.0, 0, 0},
        {-1e-300, 0, 0},
        {-5.0, 0, 0},
        {kNaN, 0, 0},
        {2147483647.0, INT32_MAX, INT32_MAX},
        {2147483647.5, INT32_MAX, INT32_MAX},
        {1e300, INT32_MAX, INT32_MAX},
        {kInf, INT32_MAX, INT32_MAX},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(support::tolerantCeil(c.x), c.ceil) << c.x;
        EXPECT_EQ(support::tolerantFloor(c.x), c.floor) << c.x;
    }
}

TEST(SupportRounding, TolerantEqual) {
    struct Case {
        double a, b;
        bool equal;
    };
    // The tolerance is relative, with its edge between 4e-15 and 5e-15. Equal infinities need care
    // because their difference is NaN, and NaN equals nothing, itself included.
    const Case cases[] = {
        {1.0, 1.0, true},
        {1.0, 1.0 + 4e-15, true},
        {1.0, 1.0 - 4e-15, true},
        {1.0, 1.0 + 5e-15, false},
        {-2.0, -2.0 * (1 + 4e-15), true},
        {-2.0, 2.0, false},
        {0.0, 4e-307, true}, // both below the tiny-normal bound
        {4e-307, 0.0, true},
        {0.0, 1e-300, false},
        {1e-300, 0.0, false},
        {kInf, kInf, true},
        {kNaN, kNaN, false},
        {1.0, kNaN, false},
    };
    for (const Case &c : cases) EXPECT_EQ(support::tolerantEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST(SupportRounding, SaturatingIntAsTheVfpConverts) {
    struct Case {
        double x;
        int32_t expected;
    };
    // Conversion truncates towards zero, so 2147483647.9 reaches INT_MAX without saturating. A
    // plain C++ cast of NaN or an out-of-range value is undefined behaviour.
    const Case cases[] = {
        {2.9, 2},          {-2.9, -2},         {-0.99, 0},
        {kNaN, 0},         {2147483647.9, INT_MAX}, {2147483648.0, INT_MAX},
        {1e300, INT_MAX},  {kInf, INT_MAX},    {-2147483648.5, INT_MIN},
        {-2147483649.0, INT_MIN}, {-kInf, INT_MIN},
    };
    for (const Case &c : cases) EXPECT_EQ(support::saturatingInt(c.x), c.expected) << c.x;
    // Single precision: the same limits.
    EXPECT_EQ(support::saturatingInt(2147483520.0f), 2147483520);
    EXPECT_EQ(support::saturatingInt(3e38f), INT_MAX);
    // -2^31 is exactly representable as a float, so this is the limit itself and not a saturated
    // value.
    EXPECT_EQ(support::saturatingInt(-2147483648.0f), INT_MIN);
    EXPECT_EQ(support::saturatingInt(-3e38f), INT_MIN);
    EXPECT_EQ(support::saturatingInt(float(kNaN)), 0);
}

TEST(SupportFloors, LogarithmsOfTinyAndInvalidInputs) {
    // 1e-310 is positive but subnormal, below the smallest normal double, and so is floored like
    // zero and the invalid inputs.
    for (double x : {0.0, -1.0, 1e-310, kNaN, -kInf}) {
        EXPECT_EQ(support::flooredLn(x), support::kLnFloor) << x;
        EXPECT_EQ(support::flooredLog10(x), support::kLog10Floor) << x;
    }
    // The floors are the logarithms of the smallest normal double.
    EXPECT_EQ(support::flooredLn(support::kLogFloorInput), support::kLnFloor);
    EXPECT_EQ(support::flooredLog10(support::kLogFloorInput), support::kLog10Floor);
    EXPECT_EQ(support::flooredLog10(1000.0), 3.0);
}

TEST(SupportRandom, RepeatableFullRangeUniform) {
    support::seedRand15(12345);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(support::rand15());
    // Seeding again with the same value must restart the sequence from its first draw.
    support::seedRand15(12345);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(support::rand15(), first[i]);
    int lo = 32767, hi = 0;
    long long sum = 0;
    // 2^20 draws over 32768 values average 32 per value, so a uniform generator practically cannot
    // miss either end. The mean may then be off by 6 * 9459 / 1024, about 55.
    const int draws = 1 << 20;
    for (int i = 0; i < draws; ++i) {
        const int d = support::rand15();
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 32767);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        sum += d;
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32767);
    // Mean within 6 standard errors (the standard deviation of a uniform
    // 0..32767 is about 9459).
    EXPECT_NEAR(double(sum) / draws, 16383.5, 6 * 9459.0 / std::sqrt(double(draws)));
}

} // namespace
