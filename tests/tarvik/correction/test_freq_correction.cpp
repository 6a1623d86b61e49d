// Planted responses, their resampling against the cubic Hermite formula,
// and corrections in every unit pair.
#include "correction/freq_correction.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using tarvik::applyCorrection;
using tarvik::DspVector;
using tarvik::FreqCorrBehavior;
using tarvik::FreqResponseVec;
using tarviktest::CountingHeap;
using tarviktest::setValues;
using tarviktest::values;
using Doubles = std::vector<double>;

namespace {

// The resampled response at x, written independently: the segment
// holding x (clamped to the outer ones), linear in the outer segments and
// the cubic Hermite with tangents (y[i] - y[i-2]) / 2, (y[i+1] - y[i-1]) / 2
// elsewhere.
long double hermiteAt(const Doubles &y, double xs, double d, double x) {
    const int n = int(y.size());
    // Index of the knot that ends the segment. With xs = -1000, d = 250 and x = -600, 1.6 rounds
    // up to 2, so the segment runs from -750 to -500 and t is 0.6.
    int i = int(std::ceil((x - xs) / d));
    // Beyond the table the nearest outer segment is kept, and t falls below 0 or above 1; the
    // linear formula then extrapolates.
    i = std::max(1, std::min(i, n - 1));
    const long double t = ((long double)x - ((long double)xs + (i - 1) * (long double)d)) / d;
    // The outer segments lack a neighbour on one side, so the tangents below would read outside
    // the table.
    if (i == 1 || i == n - 1) return y[i - 1] + (y[i] - (long double)y[i - 1]) * t;
    const long double m0 = ((long double)y[i] - y[i - 2]) / 2, m1 = ((long double)y[i + 1] - y[i - 1]) / 2;
    const long double t2 = t * t, t3 = t2 * t;
    // The weights give exactly y[i - 1] at t = 0 and y[i] at t = 1, so neighbouring segments meet
    // at the knots.
    return (2 * t3 - 3 * t2 + 1) * y[i - 1] + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y[i] + (t3 - t2) * m1;
}

TEST(FreqResponseVec, PlantCentresTheTableOnZero) {
    FreqResponseVec odd, even;
    EXPECT_EQ(odd.plantId(), -1);
    ASSERT_TRUE(odd.plant(7, Doubles{1, 2, 3, 4, 5}.data(), 5, 1000.0));
    EXPECT_EQ(values(odd), (Doubles{1, 2, 3, 4, 5}));
    // Five samples 1000 apart span 4000, so a table centred on zero starts at -2000.
    EXPECT_EQ(odd.xAt(0), -2000.0);
    EXPECT_EQ(odd.xAt(4), 2000.0);
    EXPECT_EQ(odd.meta().unitCode, tarvik::kUnitCorrDb);
    EXPECT_EQ(odd.plantId(), 7);
    // An even count gets a 0.0 dB sample at the top and keeps the origin of
    // the next odd count.
    ASSERT_TRUE(even.plant(3, Doubles{1, 2, 3, 4}.data(), 4, 1000.0));
    EXPECT_EQ(values(even), (Doubles{1, 2, 3, 4, 0}));
    EXPECT_EQ(even.xAt(0), -2000.0);
    EXPECT_EQ(even.xAt(4), 2000.0);
}

TEST(FreqResponseVec, TablesThatCannotBePlantedChangeNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Doubles table{1, 2, 3, 4, 5};
    struct Case {
        const double *values;
        int count;
        double spacing;
    } cases[] = {{nullptr, 5, 1000.0}, {table.data(), 0, 1000.0}, {table.data(), -3, 1000.0},
                 {table.data(), 5, 0.0},  {table.data(), 5, -1000.0}, {table.data(), 5, nan},
                 {table.data(), 5, inf},  {table.data(), 5, 1e308}}; // 5 x 1e308 overflows
    // Every refused table is tried over a good one, to show that identifier, samples and spacing
    // survive, and that plantable() and plant() agree.
    for (const Case &c : cases) {
        FreqResponseVec v;
        ASSERT_TRUE(v.plant(1, Doubles{9, 9, 9}.data(), 3, 10.0));
        EXPECT_FALSE(FreqResponseVec::plantable(c.values, c.count, c.spacing));
        EXPECT_FALSE(v.plant(2, c.values, c.count, c.spacing));
        EXPECT_EQ(v.plantId(), 1);
        EXPECT_EQ(values(v), (Doubles{9, 9, 9}));
        EXPECT_EQ(v.xStep(), 10.0);
    }
}

TEST(FreqCorrBehavior, ResampleFollowsTheCubicAndExtrapolatesLinearly) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    Doubles table(9);
    for (double &y : table) y = u(rng);
    FreqResponseVec response;
    ASSERT_TRUE(response.plant(1, table.data(), 9, 250.0)); // -1000 .. +1000 Hz
    FreqCorrBehavior corr(&response);
    EXPECT_FALSE(corr.valid());
    for (const bool ascending : {true, false}) {
        // From 300 Hz below the table to 300 Hz above it, off the knots.
        const int count = 61;
        // 60 steps of 43.3333 end just short of +1300, so the grid covers both extrapolated ends
        // and all inner segments.
        const double x0 = -1300.0, step = 43.3333;
        ASSERT_TRUE(corr.resample(count, x0, step, ascending, true));
        ASSERT_EQ(corr.points(), count);
        EXPECT_TRUE(corr.valid());
        EXPECT_EQ(corr.xAt(0), x0);
        EXPECT_EQ(corr.xStep(), step);
        EXPECT_EQ(corr.meta().unitCode, tarvik::kUnitCorrDb);
        for (int j = 0; j < count; ++j) {
            const double x = x0 + j * step;
            // A descending resample stores the same values back to front, while xAt(0) and xStep()
            // still describe the ascending grid.
            const double got = corr.data()[ascending ? j : count - 1 - j];
            EXPECT_NEAR(got, double(hermiteAt(table, -1000.0, 250.0, x)), 1e-12) << "x " << x;
        }
        EXPECT_TRUE(corr.upToDate(count, x0, step));
        // The grid is part of what counts as up to date: one point more already calls for a new
        // resample.
        EXPECT_FALSE(corr.upToDate(count + 1, x0, step));
    }
    // Without cubic every segment is linear.
    ASSERT_TRUE(corr.resample(3, -875.0, 250.0, true, false));
    // The middle point is -875 + 250 = -625, halfway between the knots at -750 and -500, so a
    // linear segment gives the plain average of their samples.
    EXPECT_NEAR(corr.data()[1], (table[1] + table[2]) / 2, 1e-12);
}

TEST(FreqCorrBehavior, QuadraticTablesAreReproducedInTheInnerSegments) {
    Doubles table;
    // For a quadratic, the central differences used as tangents equal the true derivative, so the
    // cubic reproduces it exactly.
    for (int k = -4; k <= 4; ++k) table.push_back(0.01 * k * k - 0.3 * k + 2.0);
    FreqResponseVec response;
    ASSERT_TRUE(response.plant(5, table.data(), 9, 1.0));
    FreqCorrBehavior corr(&response);
    // The grid runs from -3 to 3 and so avoids the interior of the outer segments, where the
    // straight line would miss the curve by up to 0.0025.
    ASSERT_TRUE(corr.resample(41, -3.0, 0.15, true, true));
    for (int j = 0; j < 41; ++j) {
        const double x = -3.0 + j * 0.15;
        EXPECT_NEAR(corr.data()[j], 0.01 * x * x - 0.3 * x + 2.0, 1e-12) << x;
    }
}

TEST(FreqCorrBehavior, UnusableSourceIsRememberedWithoutResizing) {
    FreqResponseVec response; // never planted: no samples
    FreqCorrBehavior corr(&response);
    setValues(corr, Doubles(4, 1.0));
    // Installed after the vector has its four samples, so only later requests and releases are
    // counted.
    CountingHeap heap;
    EXPECT_FALSE(corr.upToDate(100, -50.0, 1.0));
    EXPECT_FALSE(corr.recompute(100, -50.0, 1.0));
    EXPECT_FALSE(corr.valid());
    EXPECT_EQ(corr.points(), 4); // not resized for a source it cannot use
    // The failed attempt is remembered for this grid, so the same request is not repeated; a
    // different step, as on the next line, is a new question.
    EXPECT_TRUE(corr.upToDate(100, -50.0, 1.0));
    EXPECT_FALSE(corr.upToDate(100, -50.0, 2.0));
    ASSERT_TRUE(response.plant(1, Doubles{1.0}.data(), 1, 10.0)); // one sample: still unusable
    EXPECT_FALSE(corr.recompute(100, -50.0, 1.0));
    // Neither recompute may touch the heap, because the source is checked before any resize.
    EXPECT_EQ(heap.obtained(), 1); // only the plant
    EXPECT_EQ(heap.released(), 0);
}

TEST(FreqCorrBehavior, FailedResizeIsInvalidAndRetried) {
    FreqResponseVec response;
    ASSERT_TRUE(response.plant(1, Doubles{0, 1, 2}.data(), 3, 10.0));
    FreqCorrBehavior corr(&response);
    {
        // With an allowance of 0 every request fails. Unlike an unusable source, a lack of memory
        // may pass, so this failure must not be remembered; the previous heap returns at the end
        // of the block.
        CountingHeap heap(0);
        EXPECT_FALSE(corr.recompute(50, -10.0, 0.5));
        EXPECT_FALSE(corr.valid());
        EXPECT_FALSE(corr.upToDate(50, -10.0, 0.5)); // a later chunk tries again
    }
    EXPECT_TRUE(corr.recompute(50, -10.0, 0.5));
    EXPECT_TRUE(corr.upToDate(50, -10.0, 0.5));
}

TEST(ApplyCorrection, ConvertsTheCorrectionIntoTheDataUnit) {
    using namespace tarvik;
    // The correction is first brought into the unit of the data, then subtracted from decibels or
    // divided out of linear values. A power ratio of 100 is 20 dB but a magnitude ratio of 100 is
    // 40 dB. For linear power a magnitude ratio of 2 is squared, giving the factor 1/4; for linear
    // magnitude a power ratio of 4 is rooted, giving 1/2. Data without a unit are treated as
    // decibels.
    struct Case {
        int dataUnit, corrUnit;
        double corr, expectFactor, expectShift; // data x factor + shift
        int corrUnitAfter;
    } cases[] = {
        {kUnitDb, kUnitCorrDb, 3.0, 1.0, -3.0, kUnitCorrDb},
        {kUnitDb, kUnitPowerRatio, 100.0, 1.0, -20.0, kUnitCorrDb},
        {kUnitDb, kUnitMagnitudeRatio, 100.0, 1.0, -40.0, kUnitCorrDb},
        {kUnitDb, kUnitPowerRatio, 0.0, 1.0, 1000.0, kUnitCorrDb}, // floored at 1e-100
        {kUnitNotSet, kUnitCorrDb, -2.5, 1.0, 2.5, kUnitCorrDb},
        {kUnitLinearPower, kUnitCorrDb, 3.0, 1.0 / std::pow(10.0, 0.3), 0.0, kUnitPowerRatio},
        {kUnitLinearPower, kUnitMagnitudeRatio, 2.0, 0.25, 0.0, kUnitPowerRatio},
        {kUnitLinearPower, kUnitPowerRatio, 5.0, 0.2, 0.0, kUnitPowerRatio},
        {kUnitLinearMagnitude, kUnitCorrDb, 6.0, 1.0 / std::pow(10.0, 0.3), 0.0, kUnitMagnitudeRatio},
        {kUnitLinearMagnitude, kUnitPowerRatio, 4.0, 0.5, 0.0, kUnitMagnitudeRatio},
        {kUnitLinearMagnitude, kUnitMagnitudeRatio, 8.0, 0.125, 0.0, kUnitMagnitudeRatio},
    };
    const Doubles x{-7.0, 0.5, 2.0, 40.0};
    for (const Case &c : cases) {
        // Fresh vectors for each case, since applyCorrection changes both the data and the
        // correction.
        DspVector data, corr;
        setValues(data, x);
        data.setUnit(c.dataUnit, 0.0, 1.0);
        setValues(corr, Doubles(x.size(), c.corr));
        corr.setUnit(c.corrUnit, 0.0, 1.0);
        applyCorrection(corr, data);
        // The correction is converted in place and its unit code changes with it, so applying it
        // again to data of the same unit needs no second conversion.
        EXPECT_EQ(corr.meta().unitCode, c.corrUnitAfter);
        for (size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(data.data()[i], x[i] * c.expectFactor + c.expectShift, 1e-12 * (1 + std::fabs(x[i])))
                << c.dataUnit << " " << c.corrUnit;
    }
}

TEST(ApplyCorrection, ShorterCorrectionTouchesOnlyItsLength) {
    DspVector data, corr;
    setValues(data, {1, 1, 1, 1});
    data.setUnit(tarvik::kUnitDb, 0.0, 1.0);
    setValues(corr, {1, 1});
    corr.setUnit(tarvik::kUnitCorrDb, 0.0, 1.0);
    applyCorrection(corr, data);
    // Subtracting 1 dB takes the first two values to 0; the two samples beyond the correction stay
    // as they were.
    EXPECT_EQ(values(data), (Doubles{0, 0, 1, 1}));
}

} // namespace
