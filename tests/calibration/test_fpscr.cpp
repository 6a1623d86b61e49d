// Floating-point control register: the exported entries and the internal
// interface, in the VFP bit layout on both targets.
#include "calibration/fpscr.hpp"
#include "testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace dsp::fpscr;

// Every test leaves the register as it found it.
class Fpscr : public ::testing::Test {
protected:
    ScopedControl restore_;
};

// Operands the compiler cannot fold: the arithmetic runs under the mode
// set at run time.
volatile double vTiny = 1e-300;
volatile double vSmall = 1e-10;
volatile double vSubnormal = 1e-310;
volatile double vOne = 1.0;
volatile double vThree = 3.0;
volatile double vZero = 0.0;
volatile float vTinyF = 1e-30f;
volatile float vSmallF = 1e-10f;

uint64_t bitsOf(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
double fromBits(uint64_t u) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

TEST_F(Fpscr, RunFastSetsAndClearsOnlyItsTwoBits) {
    set_fpscr(kRoundTowardZero);
    const unsigned on = set_runfast(1);
    EXPECT_EQ(on & kRunFast, kRunFast);
    EXPECT_EQ(get_fpscr(), on);
    EXPECT_EQ(on & kRoundingMask, kRoundTowardZero);
    EXPECT_EQ(set_runfast(7), on) << "any nonzero argument enables";
    const unsigned off = set_runfast(0);
    EXPECT_EQ(off & kRunFast, 0u);
    EXPECT_EQ(off, on & ~kRunFast);
    EXPECT_EQ(get_fpscr(), off);
    const uint32_t internal = setRunFast(true);
    EXPECT_EQ(internal, off | kRunFast);
    EXPECT_EQ(get_fpscr(), internal);
}

TEST_F(Fpscr, WritesReadBackAndReturnThePreviousValue) {
    set_fpscr(get_fpscr());
    const unsigned start = get_fpscr();
    EXPECT_EQ(set_fpscr(start), start) << "rewriting the value changes nothing";
    EXPECT_EQ(get_fpscr(), start);

    const uint32_t values[] = {
        0u,
        kFlushToZero,
        kDefaultNaN,
        kRunFast,
        kRoundUp,
        kRoundDown,
        kRoundTowardZero,
        kRunFast | kRoundDown,
        kInexactFlag | kDivByZeroFlag,
        kRoundUp | kInvalidFlag | kOverflowFlag | kUnderflowFlag,
        0x20000000u, // a condition flag (C)
    };
    unsigned previous = set_fpscr(0);
    EXPECT_EQ(previous, start);
    previous = 0;
    for (uint32_t v : values) {
        EXPECT_EQ(set_fpscr(v), previous) << std::hex << v;
        EXPECT_EQ(get_fpscr(), v) << std::hex << v;
        EXPECT_EQ(readControl(), v);
        previous = v;
    }
    EXPECT_EQ(writeControl(0), previous);

    // Trap enables and reserved bits read as zero (the unit does not trap).
    // Only integer code runs while the vector fields are set.
    set_fpscr(0xFFFFFFFFu);
    const uint32_t allOnes = get_fpscr();
    set_fpscr(0);
    EXPECT_EQ(allOnes, 0xFFF7009Fu) << std::hex << allOnes;
}

TEST_F(Fpscr, RunFastFlushesSubnormalResultsAndInputs) {
    set_fpscr(0);
    const double denormalResult = vTiny * vSmall;
    EXPECT_GT(denormalResult, 0.0);
    EXPECT_EQ(std::fpclassify(denormalResult), FP_SUBNORMAL);
    EXPECT_EQ(vSubnormal * vOne, 1e-310);
    EXPECT_GT(vTinyF * vSmallF, 0.0f);

    set_runfast(1);
    const double flushed = vTiny * vSmall;
    const double flushedInput = vSubnormal * vOne;
    const float flushedF = vTinyF * vSmallF;
    const double normal = vOne / vThree;
    set_runfast(0);
    EXPECT_EQ(flushed, 0.0);
    EXPECT_EQ(flushedInput, 0.0) << "subnormal inputs count as zero";
    EXPECT_EQ(flushedF, 0.0f);
    EXPECT_EQ(normal, 1.0 / 3.0) << "normal results are untouched";

    // Cleared again: subnormals are back.
    EXPECT_EQ(vTiny * vSmall, denormalResult);
}

TEST_F(Fpscr, RoundingModeFieldSteersArithmetic) {
    struct Case {
        uint32_t mode;
        double third;      // 1/3
        double minusThird; // -1/3
    };
    const double nearest = 1.0 / 3.0;
    const double above = std::nextafter(nearest, 1.0);  // 1/3 is just above nearest
    const Case cases[] = {
        {kRoundNearest, nearest, -nearest},
        {kRoundUp, above, -nearest},
        {kRoundDown, nearest, -above},
        {kRoundTowardZero, nearest, -nearest},
    };
    for (const Case &c : cases) {
        set_fpscr(c.mode);
        const double third = vOne / vThree;
        const double minusThird = -vOne / vThree;
        set_fpscr(0);
        EXPECT_EQ(third, c.third) << std::hex << c.mode;
        EXPECT_EQ(minusThird, c.minusThird) << std::hex << c.mode;
    }
}

TEST_F(Fpscr, ExceptionFlagsAreStickyUntilWritten) {
    set_fpscr(0);
    volatile double r = vOne / vThree;
    EXPECT_EQ(get_fpscr() & kExceptionFlags, kInexactFlag);
    r = vOne / vZero;
    EXPECT_EQ(get_fpscr() & kExceptionFlags, kInexactFlag | kDivByZeroFlag);
    r = vZero / vZero;
    EXPECT_EQ(get_fpscr() & kExceptionFlags, kInexactFlag | kDivByZeroFlag | kInvalidFlag);
    (void)r;
    set_fpscr(get_fpscr() & ~kExceptionFlags);
    EXPECT_EQ(get_fpscr() & kExceptionFlags, 0u);
}

TEST_F(Fpscr, DefaultNaNBitOnTheDevice) {
    // A quiet NaN operand with a payload: propagated as it is, or replaced
    // by the default NaN in default-NaN mode. Processors without that mode
    // keep only the bit.
    const double payloadNaN = fromBits(0x7FF8000000012345ull);
    volatile double in = payloadNaN;
    set_fpscr(kDefaultNaN);
    const double withDefault = in + vOne;
    set_fpscr(0);
    const double propagated = in + vOne;
    EXPECT_TRUE(std::isnan(withDefault));
    EXPECT_EQ(bitsOf(propagated), bitsOf(payloadNaN));
#if defined(__arm__)
    EXPECT_EQ(bitsOf(withDefault), 0x7FF8000000000000ull);
#endif
}

TEST_F(Fpscr, ScopedControlRestoresTheSavedValue) {
    set_fpscr(kRoundDown);
    {
        ScopedControl scope(kRunFast);
        EXPECT_EQ(scope.saved(), kRoundDown);
        EXPECT_EQ(get_fpscr(), kRunFast);
        uint32_t withLength;
        {
            // Only integer code runs while the length field is set.
            ScopedControl inner;
            set_fpscr(withVectorLength(kRunFast, 4));
            withLength = get_fpscr();
        }
        EXPECT_EQ(withLength, kRunFast | (3u << kLengthShift));
        EXPECT_EQ(get_fpscr(), kRunFast);
    }
    EXPECT_EQ(get_fpscr(), kRoundDown);
    EXPECT_EQ(withVectorLength(0xFFFFFFFFu, 1), 0xFFFFFFFFu & ~kLengthMask);
    EXPECT_EQ(withVectorLength(0, 8), kLengthMask);
}

TEST(FpscrTestEntry, ReturnsSecondArgumentWith0x38) {
    const struct {
        int a, b, expected;
    } cases[] = {{0, 0, 0x38}, {5, 1, 0x39}, {-3, 0x100, 0x138}, {0, -1, -1}, {9, 0x38, 0x38}};
    for (const auto &c : cases) EXPECT_EQ(testASM(c.a, c.b), c.expected) << c.a << ' ' << c.b;
}

} // namespace
