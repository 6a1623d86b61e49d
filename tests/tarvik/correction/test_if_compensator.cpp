// IFCompensator: band slots, the analog grid, resampling only when a plant
// or grid changes, and the net correction of bins against the responses
// evaluated directly at each bin's frequencies.
#include "correction/if_compensator.hpp"
#include "tarvik_testing.hpp"
#include "trace/conv_chunk.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using tarvik::DspVector;
using tarvik::IFCompensator;
using tarvik::vectorRegistry;
using tarviktest::CountingHeap;
using tarviktest::values;
using Doubles = std::vector<double>;
using Outcome = IFCompensator::Outcome;

namespace {

constexpr double kPi = 3.141592653589793;

// Bins of one step as the chunk processing leaves them: n values in dB,
// x axis relative to the step centre.
void makeBins(DspVector &bins, int n, double binSpacing, double level = -50.0) {
    bins.resize(n, false);
    bins.fill(level);
    bins.setAxis(1, -double(n / 2) * binSpacing, binSpacing);
    bins.setUnit(tarvik::kUnitDb, 0.0, 1.0);
}

// Smooth responses: a 3 dB tilt across the digital IF plus a ripple, and
// an analog response with a tilt and a slower ripple.
double difResponse(double f) { return 3.0 * f / 2.5e6 + 0.4 * std::sin(2 * kPi * f / 6.0e5); }
double aifResponse(double f) { return -1.0 + 1.5 * f / 2.0e7 + 0.5 * std::cos(2 * kPi * f / 1.5e6); }

Doubles table(double (*response)(double), int count, double spacing) {
    Doubles t(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) t[size_t(k)] = response((k - count / 2) * spacing);
    return t;
}

// DIF over +-2.5 MHz at 10 kHz, AIF over +-25 MHz at 50 kHz.
void plantBoth(IFCompensator &comp, int band = 1, int lastBand = 1, int id = 10) {
    const Doubles dif = table(difResponse, 501, 1.0e4);
    const Doubles aif = table(aifResponse, 1001, 5.0e4);
    ASSERT_NE(comp.plantDif(id, dif.data(), 501, 1.0e4), nullptr);
    ASSERT_NE(comp.plantAif(id, band, lastBand, aif.data(), 1001, 5.0e4), nullptr);
}

TEST(IFCompensator, RegistersItsVectorsAndSlotsByNumber) {
    IFCompensator comp;
    auto nameOf = [](const tarvik::FreqResponseVec *v) { return std::string(vectorRegistry().entry(v->registryIndex()).name); };
    EXPECT_EQ(nameOf(&comp.difResponse()), "DIF FRV");
    EXPECT_STREQ(vectorRegistry().entry(comp.difCorrection().registryIndex()).name, "DIF FCORR");
    EXPECT_STREQ(vectorRegistry().entry(comp.netCorrection().registryIndex()).name, "NET FCORR");
    ASSERT_NE(comp.ensureBands(3, 10), nullptr);
    EXPECT_EQ(nameOf(comp.aifResponse(3)), "b3 FRV AIF");
    EXPECT_STREQ(vectorRegistry().entry(comp.aifCorrection(11)->registryIndex()).name, "b11 FCORR AI");
}

TEST(IFCompensator, OneResponseServesItsBandsUpToTheEmptySlotAfterThem) {
    IFCompensator comp;
    plantBoth(comp, 2, 4);
    DspVector bins;
    makeBins(bins, 101, 1000.0);
    double r = 0.0;
    for (int band : {2, 3, 4}) {
        EXPECT_TRUE(comp.prepare(bins, band, r)) << band;
        EXPECT_EQ(comp.slotInUse(), 2);
    }
    EXPECT_FALSE(comp.prepare(bins, 5, r)); // slot 5 exists, unplanted
    EXPECT_FALSE(comp.prepare(bins, 1, r)); // no slot at or below 1 (slot 0 is never read)
    EXPECT_FALSE(comp.prepare(bins, 0, r));
    EXPECT_FALSE(comp.prepare(bins, -3, r));
    // Bands past the table look up from slot 11 down: slot 5 is the highest.
    EXPECT_FALSE(comp.prepare(bins, 100000, r));
    const Doubles aif = table(aifResponse, 1001, 5.0e4);
    ASSERT_NE(comp.plantAif(20, 5, 11, aif.data(), 1001, 5.0e4), nullptr);
    EXPECT_TRUE(comp.prepare(bins, 100000, r));
    EXPECT_EQ(comp.slotInUse(), 5);
    // A new plant for band 3 up to 11 empties slots 4 .. 11.
    ASSERT_NE(comp.plantAif(30, 3, 11, aif.data(), 1001, 5.0e4), nullptr);
    EXPECT_EQ(comp.aifResponse(5), nullptr);
    EXPECT_TRUE(comp.prepare(bins, 7, r));
    EXPECT_EQ(comp.slotInUse(), 3);
}

TEST(IFCompensator, HostBandNumbersAreCheckedAndLastBandClamped) {
    IFCompensator comp;
    const Doubles aif = table(aifResponse, 11, 5.0e4);
    for (int band : {-1, 12, 1 << 30, -(1 << 30)}) {
        EXPECT_EQ(comp.plantAif(1, band, band, aif.data(), 11, 5.0e4), nullptr) << band;
        EXPECT_EQ(comp.ensureBands(band, 3), nullptr);
    }
    for (int k = 0; k < IFCompensator::kBandCount; ++k) EXPECT_EQ(comp.aifResponse(k), nullptr);
    EXPECT_NE(comp.plantAif(1, 6, 1 << 30, aif.data(), 11, 5.0e4), nullptr); // up to 11, no slot 12
    EXPECT_NE(comp.aifResponse(6), nullptr);
    EXPECT_NE(comp.plantAif(2, 4, -7, aif.data(), 11, 5.0e4), nullptr); // lastBand -1: slot 0 follows
    EXPECT_NE(comp.aifResponse(0), nullptr);
    EXPECT_EQ(comp.aifResponse(4)->plantId(), 2);
}

TEST(IFCompensator, PlantsWithoutValuesOrUsableSpacingAreIgnored) {
    IFCompensator comp;
    const Doubles t = table(difResponse, 5, 1.0e4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double spacing : {0.0, -1.0e4, nan, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(comp.plantDif(1, t.data(), 5, spacing), nullptr);
        EXPECT_EQ(comp.plantAif(1, 2, 2, t.data(), 5, spacing), nullptr);
    }
    EXPECT_EQ(comp.plantDif(1, nullptr, 5, 1.0e4), nullptr);
    EXPECT_EQ(comp.plantDif(0, t.data(), 5, 1.0e4), nullptr);
    EXPECT_EQ(comp.plantDif(1, t.data(), 0, 1.0e4), nullptr);
    EXPECT_EQ(comp.plantAif(-4, 2, 2, t.data(), 5, 1.0e4), nullptr);
    EXPECT_EQ(comp.difResponse().plantId(), -1);
    EXPECT_EQ(comp.aifResponse(2), nullptr);
}

TEST(IFCompensator, AnalogGridIsAboutFiveKilohertz) {
    struct Case {
        double binSpacing, resolution, gridStep;
    } cases[] = {{10000.0, 0.5, 5000.0}, {1000.0, 5.0, 5000.0}, {7000.0, 1.0, 7000.0},
                 {2500.0, 2.0, 5000.0},  {1e6, 1.0 / 200, 5000.0}, {100.0, 50.0, 5000.0}};
    for (const Case &c : cases) {
        IFCompensator comp;
        plantBoth(comp);
        DspVector bins;
        makeBins(bins, 21, c.binSpacing);
        double r = 0.0;
        ASSERT_TRUE(comp.prepare(bins, 1, r));
        EXPECT_DOUBLE_EQ(r, c.resolution);
        const tarvik::FreqCorrBehavior &aif = *comp.aifCorrection(1);
        EXPECT_DOUBLE_EQ(aif.xStep(), c.gridStep);
        // 50 MHz of table: g = trunc(5e7 / G), made odd, centred on zero.
        int g = int(5.0e7 / aif.xStep());
        if (g % 2 == 0) ++g;
        EXPECT_EQ(aif.points(), g);
        EXPECT_DOUBLE_EQ(aif.xAt((g - 1) / 2), 0.0);
    }
}

TEST(IFCompensator, HugeSpacingIsCappedToTheLargestGrid) {
    IFCompensator comp;
    const Doubles t{0.0, 1.0, 2.0};
    ASSERT_NE(comp.plantDif(1, t.data(), 3, 1.0e4), nullptr);
    ASSERT_NE(comp.plantAif(1, 1, 1, t.data(), 3, 1.0e14), nullptr);
    DspVector bins;
    makeBins(bins, 11, 1000.0);
    double r;
    EXPECT_TRUE(comp.prepare(bins, 1, r));
    EXPECT_EQ(comp.aifCorrection(1)->points(), IFCompensator::kMaxAifGrid);
    EXPECT_EQ(comp.correctBins(bins, 1, false, 0.0), Outcome::Corrected);
    for (double v : values(bins)) EXPECT_TRUE(std::isfinite(v));
}

TEST(IFCompensator, ResamplesOncePerPlantAndGrid) {
    IFCompensator comp;
    plantBoth(comp);
    DspVector bins;
    makeBins(bins, 301, 1000.0);
    comp.netCorrection().reserve(301, false, false);
    double r;
    ASSERT_TRUE(comp.prepare(bins, 1, r));
    {
        CountingHeap heap;
        for (int chunk = 0; chunk < 5; ++chunk) {
            makeBins(bins, 301, 1000.0);
            ASSERT_EQ(comp.correctBins(bins, 1, chunk % 2 == 1, 1.0e5 * chunk), Outcome::Corrected);
        }
        // Replanting the same ids resamples nothing either.
        plantBoth(comp);
        ASSERT_TRUE(comp.prepare(bins, 1, r));
        EXPECT_EQ(heap.obtained(), 0);
        EXPECT_EQ(heap.released(), 0);
    }
    // A new grid or a new plant does resample.
    const Doubles dif = table(difResponse, 501, 1.0e4);
    {
        CountingHeap heap;
        ASSERT_NE(comp.plantDif(11, dif.data(), 501, 1.0e4), nullptr);
        ASSERT_TRUE(comp.prepare(bins, 1, r));
        EXPECT_EQ(comp.difIdInUse(), 11);
        EXPECT_GT(heap.obtained(), 0);
    }
    makeBins(bins, 301, 2000.0);
    ASSERT_TRUE(comp.prepare(bins, 1, r));
    EXPECT_EQ(comp.difCorrection().xStep(), 2000.0);
    EXPECT_EQ(comp.aifCorrection(1)->xStep(), 4000.0); // r = 2
}

TEST(IFCompensator, MissingResponsesFailWithoutWorkPerChunk) {
    IFCompensator comp;
    DspVector bins;
    makeBins(bins, 301, 1000.0);
    double r;
    EXPECT_FALSE(comp.prepare(bins, 1, r)); // nothing planted, no slot
    const Doubles aif = table(aifResponse, 1001, 5.0e4);
    ASSERT_NE(comp.plantAif(3, 1, 1, aif.data(), 1001, 5.0e4), nullptr);
    EXPECT_FALSE(comp.prepare(bins, 1, r)); // the digital response is still missing
    CountingHeap heap;
    for (int chunk = 0; chunk < 4; ++chunk) {
        makeBins(bins, 301, 1000.0);
        EXPECT_EQ(comp.correctBins(bins, 1, false, 0.0), Outcome::Missing);
        EXPECT_EQ(values(bins), Doubles(301, -50.0));
    }
    EXPECT_EQ(heap.obtained(), 0);
    EXPECT_EQ(heap.released(), 0);
}

TEST(IFCompensator, BinSpacingThatIsNoGridFails) {
    IFCompensator comp;
    plantBoth(comp);
    DspVector bins;
    for (double spacing : {0.0, -1000.0, std::numeric_limits<double>::quiet_NaN()}) {
        makeBins(bins, 11, 1000.0);
        bins.setAxis(1, 0.0, spacing);
        double r;
        EXPECT_FALSE(comp.prepare(bins, 1, r));
        EXPECT_EQ(comp.correctBins(bins, 1, false, 0.0), Outcome::Missing);
    }
}

// The IF seen at bin i: the analog stage at (i - n/2) s df + ifOffset, the
// digital stage at the bin's offset from the centre. After correction the
// floor is flat whatever the offset and the inversion.
TEST(IFCompensator, FlatFloorComesOutFlatForEveryOffsetAndInversion) {
    IFCompensator comp;
    plantBoth(comp);
    struct Case {
        int n;
        double binSpacing;
    } grids[] = {{2049, 1220.703125}, {301, 9765.625}, {1025, 38.14697265625}};
    for (const Case &grid : grids) {
        for (const bool inverted : {false, true}) {
            for (const double ifOffset : {0.0, 3.3e6, -7.77e6, 1.25e6 + 0.37 * grid.binSpacing}) {
                DspVector bins;
                makeBins(bins, grid.n, grid.binSpacing);
                const double s = inverted ? -1.0 : 1.0;
                double raw = 0.0;
                for (int i = 0; i < grid.n; ++i) {
                    const double offset = (i - grid.n / 2) * grid.binSpacing;
                    bins.data()[i] = -50.0 + difResponse(offset) + aifResponse(offset * s + ifOffset);
                    raw = std::max(raw, std::fabs(bins.data()[i] + 50.0));
                }
                ASSERT_EQ(comp.correctBins(bins, 1, inverted, ifOffset), Outcome::Corrected);
                double worst = 0.0;
                for (double v : values(bins)) worst = std::max(worst, std::fabs(v + 50.0));
                // Nearest 5 kHz analog sample: at most 2.5 kHz x the steepest slope.
                EXPECT_LT(worst, 0.02) << grid.n << " inv " << inverted << " offset " << ifOffset;
                EXPECT_GT(raw, 10 * worst + 0.2);
            }
        }
    }
}

TEST(IFCompensator, ChunkBeyondTheAnalogResponseIsLeftUncorrected) {
    IFCompensator comp;
    plantBoth(comp);
    DspVector bins;
    for (const double ifOffset : {2.6e7, -2.6e7, 2.4e7 /* upper edge beyond */}) {
        makeBins(bins, 2049, 1220.703125);
        EXPECT_EQ(comp.correctBins(bins, 1, false, ifOffset), Outcome::Outside) << ifOffset;
        EXPECT_EQ(values(bins), Doubles(2049, -50.0));
    }
    makeBins(bins, 2049, 1220.703125);
    EXPECT_EQ(comp.correctBins(bins, 1, false, std::numeric_limits<double>::quiet_NaN()), Outcome::Outside);
    EXPECT_EQ(comp.correctBins(bins, 1, false, 2.3e7), Outcome::Corrected);
}

// A tone spanning bins 20 .. 26 is corrected by the one net value at its
// position, so its shape keeps its level differences; records past the
// count are left alone, however they look.
TEST(IFCompensator, TonesAreCorrectedByTheValueAtTheirPosition) {
    IFCompensator comp;
    plantBoth(comp);
    tarvik::ConvGeometry geometry;
    tarvik::ConvChunk chunk(0, geometry);
    makeBins(chunk.BinVec, 301, 1000.0);
    for (int j = 20; j <= 26; ++j) chunk.BinVec.data()[j] = -20.0 - 3.0 * (j - 23) * (j - 23);
    const Doubles before = values(chunk.BinVec);
    tarvik::Siglock &tone = chunk.siglocks[0];
    tone.found = true;
    tone.peakBin = 23;
    tone.offset = 0.3;
    tone.firstBin = 20;
    tone.lastBin = 26;
    tone.level = -19.5;
    tarvik::Siglock &stale = chunk.siglocks[1]; // found, but not counted
    stale.found = true;
    stale.peakBin = 5;
    stale.firstBin = -1000;
    stale.lastBin = 1 << 30;
    chunk.siglockCount = 1;
    ASSERT_TRUE(comp.apply(chunk, 1, false, 1.0e6));
    const Doubles net = values(comp.netCorrection());
    ASSERT_EQ(net.size(), 301u);
    const double cs = net[23] + 0.3 * (net[24] - net[23]);
    EXPECT_NEAR(tone.correction, cs, 1e-12);
    EXPECT_NEAR(tone.displayedLevel(), -19.5 - cs, 1e-12);
    EXPECT_EQ(stale.correction, 0.0);
    for (int j = 0; j < 301; ++j) {
        const double expect = j >= 20 && j <= 26 ? before[size_t(j)] - cs : before[size_t(j)] - net[size_t(j)];
        EXPECT_NEAR(chunk.BinVec.data()[j], expect, 1e-12) << j;
    }
    // Uncovered or unplanted: bins untouched, failure only when unplanted.
    makeBins(chunk.BinVec, 301, 1000.0);
    EXPECT_TRUE(comp.apply(chunk, 1, false, 9.0e7));
    EXPECT_EQ(values(chunk.BinVec), Doubles(301, -50.0));
    EXPECT_FALSE(comp.apply(chunk, 6, false, 0.0));
    EXPECT_EQ(values(chunk.BinVec), Doubles(301, -50.0));
}

} // namespace
