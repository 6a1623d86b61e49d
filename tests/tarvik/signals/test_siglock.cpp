// Tone lock against synthetic spectra built from the window's own power
// response (computed directly in the test): the tone is found, its offset
// and level come out right at every offset within half a bin, and shapes
// that are not a tone are rejected.
#include "signals/siglock_factory.hpp"

#include "engine/fft_directive.hpp"
#include "engine/window_figures.hpp"

#include "window_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using tarvik::DspVector;
using tarvik::Siglock;
using tarvik::SiglockFactory;

namespace {

constexpr int kBins = 48;
constexpr double kCentre = 24.0;

struct Plan {
    int recordLength; // the window length N
    int fftLength;
    double param; // Kaiser beta / pi, as the plan's fine adjustment leaves it
};

// About 1, 2 and 4 FFT bins per natural bin, at shape parameters the RBW
// adjustment reaches; non-integer mid offsets in table entries included.
const Plan kPlans[] = {{128, 128, 3.5},  {95, 128, 3.47}, {127, 128, 3.54}, {64, 128, 3.53},
                       {67, 128, 3.46},  {61, 256, 3.5},  {71, 256, 3.52},  {133, 512, 3.48}};

// A tone at each offset from -0.5 to +0.5 bin (steps of 0.05) about the
// centre bin, built from the window's power response: the factory finds it,
// at its position within 0.02 bin and its level within 0.05 dB, with its
// extent reaching the far neighbours.
void expectLockAtEveryOffset(SiglockFactory &factory, const windoworacle::PowerResponse &response, double z,
                             const std::string &what) {
    for (int step = -10; step <= 10; ++step) {
        const double position = kCentre + step * 0.05;
        DspVector bins;
        windoworacle::toneBins(bins, kBins, response, z, position, -20.0, -100.0);
        Siglock lock;
        factory.search(lock, 0, kBins - 1, bins, false);
        ASSERT_TRUE(lock.found) << what << " offset " << step * 0.05;
        EXPECT_NEAR(lock.position(), position, 0.02) << what << " z " << z;
        EXPECT_NEAR(lock.level, -20.0, 0.05) << what << " z " << z;
        EXPECT_EQ(lock.correction, 0.0);
        EXPECT_LE(lock.firstBin, lock.peakBin - factory.farOffset());
        EXPECT_GE(lock.lastBin, lock.peakBin + factory.farOffset());
    }
}

} // namespace

// A factory over the table of the plan's window at the start-up parameter.
class SiglockTest : public ::testing::Test {
protected:
    SiglockTest() { windoworacle::shapeTable(table, 3.5); }
    DspVector table;
    SiglockFactory factory;
};

TEST(SiglockFactory, LocksOntoAToneAtEveryOffsetWithinHalfABin) {
    for (const Plan &plan : kPlans) {
        DspVector table;
        windoworacle::shapeTable(table, plan.param);
        const double z = double(plan.fftLength) / plan.recordLength;
        SiglockFactory factory;
        factory.configure(table, z);
        ASSERT_TRUE(factory.configured());
        const windoworacle::PowerResponse response(windoworacle::kaiser(plan.recordLength, plan.param));
        expectLockAtEveryOffset(factory, response, z, "N " + std::to_string(plan.recordLength));
    }
}

TEST(SiglockFactory, LocksWithThePlansOwnShapeTable) {
    // Plans of the window kind in use at RBWs whose record length moves the
    // fine-adjusted shape parameter; about 1, 2 and 4 FFT bins per natural
    // bin (no padding margin, the default margin, one doubling); odd records
    // put the mid neighbours between shape-table entries.
    // The RBW is set for a record of `samples` (a fraction off an integer).
    struct Case {
        double samples;
        double misc12, misc13;
        double zLow, zHigh;
    };
    const Case cases[] = {{126.4, 1.0, -1.0, 1.0, 1.05}, {126.6, 1.0, -1.0, 1.0, 1.05}, {63.6, -1.0, -1.0, 1.9, 2.1},
                          {66.3, -1.0, -1.0, 1.9, 2.1},  {64.35, -1.0, 1.0, 3.8, 4.2},  {61.7, -1.0, 1.0, 3.8, 4.2},
                          {125.4, -1.0, 1.0, 3.8, 4.2},  {127.3, 1.0, -1.0, 1.0, 1.05}};
    tarvik::setRecordLengthBound(0);
    tarvik::SequencerSettings settings;
    settings.storeStartupValues();
    tarvik::FFTDirective(0).configure(settings); // builds the window figures
    const double bw3 = tarvik::windowFigures(12)->bw3;
    int moved = 0;
    for (const Case &c : cases) {
        const double rbw = 2500000.0 * bw3 / c.samples;
        tarvik::FFTDirective d(0);
        d.setMiscDiagParm(12, c.misc12);
        d.setMiscDiagParm(13, c.misc13);
        settings.setRbw(rbw);
        d.configure(settings);
        const double z = double(d.fftLength()) / d.recordLength();
        ASSERT_GE(z, c.zLow) << rbw;
        ASSERT_LE(z, c.zHigh) << rbw;
        if (d.windowParam() != 3.5) ++moved;
        SiglockFactory factory;
        factory.configure(d.shapeVector(), z);
        ASSERT_TRUE(factory.configured());
        const windoworacle::PowerResponse response(windoworacle::kaiser(d.recordLength(), d.windowParam()));
        expectLockAtEveryOffset(factory, response, z, "RBW " + std::to_string(rbw));
    }
    EXPECT_EQ(moved, 8);
}

TEST_F(SiglockTest, LinearDataLocksToo) {
    factory.configure(table, 2.0);
    const windoworacle::PowerResponse response(windoworacle::kaiser(64, 3.5));
    DspVector bins;
    windoworacle::toneBins(bins, kBins, response, 2.0, kCentre + 0.3, -20.0, -100.0);
    bins.fromDb(10.0, 10.0);
    bins.setUnit(tarvik::kUnitLinearPower, 0.0, 1.0);
    Siglock lock;
    factory.search(lock, 0, kBins - 1, bins, false);
    ASSERT_TRUE(lock.found);
    EXPECT_NEAR(lock.position(), kCentre + 0.3, 0.02);
    EXPECT_NEAR(lock.level, 0.01, 0.01 * 0.012); // 0.05 dB
}

TEST_F(SiglockTest, TestsFollowTheFftBinsPerNaturalBin) {
    factory.configure(table, 1.0);
    EXPECT_EQ(factory.farOffset(), 2);
    EXPECT_EQ(factory.midOffset(), 1);
    EXPECT_DOUBLE_EQ(factory.entriesPerBin(), 64.0);
    factory.configure(table, 2.0);
    EXPECT_EQ(factory.farOffset(), 4);
    EXPECT_EQ(factory.midOffset(), 2);
    EXPECT_DOUBLE_EQ(factory.entriesPerBin(), 32.0);
    // The mid test at z = 2 is the ratio range of a tone within +-0.55 bin.
    const tarvik::ShapeTest &mid = factory.midTest();
    EXPECT_LT(mid.low, mid.high);
    EXPECT_NEAR(mid.lowDb, 10 * std::log10(mid.low), 1e-12);
}

TEST_F(SiglockTest, ToneOnABinAndHalfABinAbove) {
    factory.configure(table, 2.0);
    const windoworacle::PowerResponse response(windoworacle::kaiser(64, 3.5));
    // On a bin: L = R, offset 0 and the level is the peak bin's.
    DspVector bins;
    windoworacle::toneBins(bins, kBins, response, 2.0, kCentre, -20.0, -100.0);
    double *v = bins.data();
    for (int d = 1; d < kBins / 2; ++d) v[int(kCentre) + d] = v[int(kCentre) - d]; // exactly symmetric
    Siglock lock;
    factory.search(lock, 0, kBins - 1, bins, false);
    ASSERT_TRUE(lock.found);
    EXPECT_EQ(lock.offset, 0.0);
    EXPECT_EQ(lock.level, v[int(kCentre)]);
    // Half a bin above: offset about +0.5, the level raised by the shape's
    // attenuation at half a bin.
    windoworacle::toneBins(bins, kBins, response, 2.0, kCentre + 0.5, -20.0, -100.0);
    factory.search(lock, 0, kBins - 1, bins, false);
    ASSERT_TRUE(lock.found);
    EXPECT_NEAR(lock.offset, lock.peakBin == int(kCentre) ? 0.5 : -0.5, 0.02);
    EXPECT_GT(lock.level, bins.data()[lock.peakBin] + 0.1);
}

TEST_F(SiglockTest, BroadHumpsAreRejected) {
    for (double z : {1.0, 2.0, 4.0}) {
        factory.configure(table, z);
        // The window's own shape stretched: its neighbours fall off too slowly.
        const windoworacle::PowerResponse response(windoworacle::kaiser(64, 3.5));
        for (double stretch : {1.6, 2.5}) {
            DspVector bins;
            windoworacle::toneBins(bins, kBins, response, z * stretch, kCentre + 0.2, -20.0, -100.0);
            Siglock lock;
            factory.search(lock, 0, kBins - 1, bins, false);
            EXPECT_FALSE(lock.found) << "z " << z << " stretch " << stretch;
        }
        // A flat floor and a single spike are no tones either.
        DspVector flat(kBins, false);
        flat.fill(-90.0);
        flat.setUnit(tarvik::kUnitDb, 0.0, 1.0);
        Siglock lock;
        factory.search(lock, 0, kBins - 1, flat, false);
        EXPECT_FALSE(lock.found);
        flat.data()[20] = -20.0;
        factory.search(lock, 0, kBins - 1, flat, false);
        EXPECT_FALSE(lock.found);
    }
}

TEST_F(SiglockTest, EdgeModeSkipsOnlyTheFarTestsOutsideTheBins) {
    factory.configure(table, 1.0); // F = 2, M = 1
    const windoworacle::PowerResponse response(windoworacle::kaiser(128, 3.5));
    DspVector bins;
    windoworacle::toneBins(bins, kBins, response, 1.0, 1.2, -20.0, -100.0); // peak at bin 1: bin -1 missing
    Siglock lock;
    factory.search(lock, 0, kBins - 1, bins, false);
    EXPECT_FALSE(lock.found);
    factory.search(lock, 0, kBins - 1, bins, true);
    ASSERT_TRUE(lock.found);
    EXPECT_EQ(lock.peakBin, 1);
    EXPECT_EQ(lock.firstBin, 0);
    // The mid neighbour must exist even in edge mode.
    windoworacle::toneBins(bins, kBins, response, 1.0, 0.1, -20.0, -100.0);
    factory.search(lock, 0, kBins - 1, bins, true);
    EXPECT_TRUE(!lock.found || lock.peakBin >= 1);
}

TEST_F(SiglockTest, UnconfiguredOrBrokenTablesFindNothing) {
    const windoworacle::PowerResponse response(windoworacle::kaiser(64, 3.5));
    DspVector bins;
    windoworacle::toneBins(bins, kBins, response, 2.0, kCentre, -20.0, -100.0);
    Siglock lock;
    lock.found = true;
    factory.search(lock, 0, kBins - 1, bins, false);
    EXPECT_FALSE(lock.found);
    table.setPoints(256); // a failed build
    factory.configure(table, 2.0);
    EXPECT_FALSE(factory.configured());
    windoworacle::shapeTable(table, 3.5);
    factory.configure(table, std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(factory.configured());
    factory.configure(table, 2.0);
    ASSERT_TRUE(factory.configured());
    table.setPoints(100); // shrunk after configuration: never read past it
    factory.search(lock, 0, kBins - 1, bins, false);
    EXPECT_FALSE(lock.found);
}

TEST_F(SiglockTest, OffsetSearchEndsInsideTheTable) {
    // Mid neighbours whose ratio no tone can give (one far above the
    // peak's level allows, within the mid test's wide range) and NaN: the
    // offset stays finite and within the mid offset.
    factory.configure(table, 1.0);
    const tarvik::ShapeTest &mid = factory.midTest(), &far = factory.farTest();
    DspVector bins(9, false);
    bins.setUnit(tarvik::kUnitDb, 0.0, 1.0);
    double *v = bins.data();
    for (int j = 0; j < 9; ++j) v[j] = -100.0;
    v[4] = 0.0;
    v[3] = mid.highDb - 1e-9;
    v[5] = mid.lowDb + 1e-9;
    v[2] = v[6] = 0.5 * (far.lowDb + far.highDb);
    Siglock lock;
    factory.search(lock, 0, 8, bins, false);
    ASSERT_TRUE(lock.found);
    EXPECT_TRUE(std::isfinite(lock.offset));
    EXPECT_LE(std::fabs(lock.offset), 1.0);
    EXPECT_TRUE(std::isfinite(lock.level));
}

TEST(Siglock, CorrectionAtMovesTowardsTheNeighbour) {
    DspVector corr(std::vector<double>{1.0, 2.0, 4.0}.data(), 3, false);
    Siglock s;
    s.peakBin = 1;
    s.offset = 0.25;
    EXPECT_DOUBLE_EQ(s.correctionAt(corr), 2.5);
    s.offset = -0.5;
    EXPECT_DOUBLE_EQ(s.correctionAt(corr), 1.5);
    EXPECT_DOUBLE_EQ(s.interpolatedCorrection, 1.5);
    s.peakBin = 2;
    s.offset = 0.3;
    EXPECT_DOUBLE_EQ(s.correctionAt(corr), 4.0); // neighbour outside
    s.level = -10.0;
    s.setCorrection(2.0);
    EXPECT_DOUBLE_EQ(s.displayedLevel(), -12.0);
}
