// Frame averaging and the multi-frame detectors of one block position, and
// the count of acquisitions a step still needs.
#include "engine/dwell_process.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

using tarvik::DspVector;
using tarvik::DwellProcess;
using tarvik::FrameAverager;
using tarviktest::setValues;
using tarviktest::values;
using Doubles = std::vector<double>;

namespace {

// Successive calls continue the same random sequence, so the frames of a test differ from each
// other while a fixed seed repeats them on every run.
Doubles randomFrame(std::mt19937 &rng, int n) {
    std::uniform_real_distribution<double> u(-90.0, -20.0);
    Doubles x(static_cast<size_t>(n));
    for (double &v : x) v = u(rng);
    return x;
}

// Marks the values as dB with a scale of 1. The linear power test sets its own unit instead, since
// its frames are converted to dB only after averaging.
void setDb(DspVector &v, const Doubles &x) {
    setValues(v, x);
    v.setUnit(tarvik::kUnitDb, 0.0, 1.0);
}

TEST(FrameAverager, LinearMeanThenMovingMean) {
    std::mt19937 rng(3);
    FrameAverager avg;
    avg.setTarget(3);
    DspVector frame;
    std::vector<Doubles> frames;
    Doubles ema; // moving phase: avg += (frame - avg) / N
    for (int k = 0; k < 7; ++k) {
        frames.push_back(randomFrame(rng, 5));
        setDb(frame, frames.back());
        avg.update(frame);
        // The count stops at the target of 3, although seven frames are fed in.
        EXPECT_EQ(avg.count(), std::min(k + 1, 3));
        for (int i = 0; i < 5; ++i) {
            double expect;
            if (k < 3) {
                expect = 0.0;
                for (int j = 0; j <= k; ++j) expect += frames[size_t(j)][size_t(i)];
                expect /= k + 1;
                // The plain mean of the first three frames seeds the moving mean. From then on
                // each frame moves the average by a third of its distance from it.
                if (k == 2) ema.push_back(expect);
            } else {
                ema[size_t(i)] += (frames.back()[size_t(i)] - ema[size_t(i)]) / 3.0;
                expect = ema[size_t(i)];
            }
            EXPECT_NEAR(avg.average().data()[i], expect, 1e-11) << k << " " << i;
        }
    }
    EXPECT_EQ(avg.average().meta().unitCode, tarvik::kUnitDb);
}

TEST(FrameAverager, RestartsOnNewShapeOrSmallerTarget) {
    FrameAverager avg;
    avg.setTarget(4);
    DspVector frame;
    setDb(frame, {1, 2});
    avg.update(frame);
    avg.update(frame);
    EXPECT_EQ(avg.count(), 2);
    setDb(frame, {5, 6, 7}); // another length
    avg.update(frame);
    EXPECT_EQ(avg.count(), 1);
    EXPECT_EQ(values(avg.average()), (Doubles{5, 6, 7}));
    avg.update(frame);
    // The count is 2 and the new target is 2 as well, yet the next frame starts over: lowering the
    // target is enough, even if the count does not exceed it.
    avg.setTarget(2);
    setDb(frame, {9, 9, 9});
    avg.update(frame); // target fell: starts over with this frame
    EXPECT_EQ(avg.count(), 1);
    EXPECT_EQ(values(avg.average()), (Doubles{9, 9, 9}));
    avg.setTarget(1);
    setDb(frame, {3, 3, 3});
    avg.update(frame);
    EXPECT_EQ(values(avg.average()), (Doubles{3, 3, 3}));
    EXPECT_EQ(avg.count(), 1);
}

TEST(DwellProcess, FramesForTheMultiFrameDetectors) {
    // For detectors 0, 2 and 4 the expected m is framesPerStep - framesAveraged + 1, and at least
    // 1: the first average is complete after framesAveraged frames and every further frame gives
    // another. 5 frames averaged by 2 give 4. Other detectors use 1. The extreme values make sure
    // the subtraction does not overflow.
    struct Case {
        int detector, framesAveraged, framesPerStep, m;
    } cases[] = {{0, 1, 5, 5}, {2, 1, 5, 5}, {4, 2, 5, 4}, {4, 5, 3, 1},      {3, 1, 5, 1},
                 {1, 3, 3, 1}, {4, 1, 1, 1}, {0, INT_MIN, INT_MAX, INT_MAX}, {0, INT_MAX, INT_MIN, 1}};
    for (const Case &c : cases) {
        DwellProcess d;
        d.configure(c.detector, 1, c.framesAveraged, c.framesPerStep);
        EXPECT_EQ(d.framesForDetector(), c.m) << c.detector << " " << c.framesAveraged << " " << c.framesPerStep;
        // The averager keeps the configured number as given, even INT_MIN, which counts as 1 in
        // the calculation of m.
        EXPECT_EQ(d.averager().target(), c.framesAveraged);
    }
}

// Two frames of two bins each, averaged by each average type.
TEST(DwellProcess, AverageTypesAverageDbPowerOrVoltage) {
    // The first bin tells the types apart: the mean is -15 in dB, about -12.6 over power and about
    // -13.6 over voltage. The second bin is -30 in both frames, so each type must return it
    // unchanged.
    const Doubles a{-10.0, -30.0}, b{-20.0, -30.0};
    struct Case {
        int type;
        double first;
    } cases[] = {{0, -15.0},
                 {1, 10 * std::log10((0.1 + 0.01) / 2)},
                 {2, 20 * std::log10((std::pow(10.0, -0.5) + 0.1) / 2)}};
    for (const Case &c : cases) {
        DwellProcess d;
        d.configure(1, c.type, 2, 2);
        // averageStep takes no step number, so the step has to be entered first. combine, used in
        // the later tests, is given the step with each frame.
        d.enterStep(1);
        // Given three points on purpose, to show that averaging empties the spread.
        DspVector bins, target, spread(3, false);
        setDb(bins, a);
        EXPECT_FALSE(d.averageStep(bins, target, spread));
        EXPECT_FALSE(d.resultReady());
        setDb(bins, b);
        ASSERT_TRUE(d.averageStep(bins, target, spread));
        EXPECT_NEAR(target.data()[0], c.first, 1e-12) << c.type;
        EXPECT_NEAR(target.data()[1], -30.0, 1e-12);
        EXPECT_EQ(spread.points(), 0);
    }
}

TEST(DwellProcess, LinearPowerIsAveragedThenConvertedWithTheOffset) {
    DwellProcess d;
    d.configure(1, 1, 2, 2);
    DspVector bins, scratch, out, spread;
    for (double p : {1e-3, 3e-3}) {
        setValues(bins, {p, 1e-30});
        bins.setUnit(tarvik::kUnitLinearPower, 0.0, 1.0);
        // The first frame only starts the average; the second, 3e-3, completes it. The mean of
        // 2e-3 is converted once at the end, and the offset of 5 is added in dB.
        const bool ready = d.combine(4, bins, scratch, out, spread, 5.0, 1e-17);
        EXPECT_EQ(ready, p > 2e-3);
    }
    EXPECT_NEAR(out.data()[0], 10 * std::log10(2e-3) + 5.0, 1e-12);
    EXPECT_NEAR(out.data()[1], -170.0 + 5.0, 1e-12); // the power floor
    EXPECT_EQ(out.meta().unitCode, tarvik::kUnitDb);
}

TEST(DwellProcess, MultiFrameDetectorsKeepTheExtremes) {
    const std::vector<Doubles> frames{{-50, -40, -30}, {-45, -60, -35}, {-55, -42, -20}};
    for (int detector : {0, 2, 4}) {
        DwellProcess d;
        d.configure(detector, 1, 1, 3);
        ASSERT_EQ(d.framesForDetector(), 3);
        DspVector bins, scratch, out, spread;
        for (size_t f = 0; f < frames.size(); ++f) {
            setDb(bins, frames[f]);
            EXPECT_EQ(d.combine(7, bins, scratch, out, spread, 0.0, 1e-17), f == 2) << detector;
        }
        // Detector 2 keeps the lowest value of each bin, the other two the highest. Detector 4
        // also reports the distance between them, such as -45 - (-55) = 10 for the first bin.
        const Doubles hi{-45, -40, -20}, lo{-55, -60, -35};
        EXPECT_EQ(values(out), detector == 2 ? lo : hi);
        if (detector == 4) {
            EXPECT_EQ(values(spread), (Doubles{10, 20, 15}));
        } else {
            EXPECT_EQ(spread.points(), 0);
        }
        // A fourth frame of the same step keeps combining; a new step restarts.
        setDb(bins, {0, 0, 0});
        EXPECT_TRUE(d.combine(7, bins, scratch, out, spread, 0.0, 1e-17));
        // A frame of zeros raises the maximum to 0 but leaves the minimum at -55, which shows that
        // the earlier frames still count.
        EXPECT_EQ(out.data()[0], detector == 2 ? -55.0 : 0.0);
        EXPECT_FALSE(d.combine(8, bins, scratch, out, spread, 0.0, 1e-17));
        EXPECT_EQ(d.frameCount(), 1);
    }
}

TEST(DwellProcess, SingleFramePassesStraightThrough) {
    DwellProcess d;
    d.configure(3, 1, 1, 5); // the average detector takes no multi-frame pass
    // The spread starts with four points and must come back empty even when the frame is passed
    // straight through.
    DspVector bins, scratch, out, spread(4, false);
    setDb(bins, {1, 2, 3});
    EXPECT_TRUE(d.combine(1, bins, scratch, out, spread, 0.0, 1e-17));
    EXPECT_EQ(values(out), (Doubles{1, 2, 3}));
    EXPECT_EQ(spread.points(), 0);
}

// framesNeeded counts down by one with every frame of the step and reaches
// the frame that completes it; a repeated old step needs nothing.
TEST(DwellProcess, FramesNeededCountsDownToTheFinishedFrame) {
    // firstNeed is framesAveraged + m - 1: detector 4 with 3 averaged out of 9 has m = 7, so 3 + 6
    // = 9 frames. Detector 3 takes no multi-frame pass and needs 1.
    struct Case {
        int detector, framesAveraged, framesPerStep, firstNeed;
    } cases[] = {{1, 1, 1, 1}, {1, 3, 3, 3}, {4, 2, 5, 5}, {0, 1, 5, 5}, {2, 4, 4, 4}, {3, 1, 5, 1}, {4, 3, 9, 9}};
    for (const Case &c : cases) {
        DwellProcess d;
        d.configure(c.detector, 1, c.framesAveraged, c.framesPerStep);
        d.startSweep();
        // No step has been measured yet. The caller keeps this number and passes it in, so it is
        // set to 1 once the first frame of step 1 has been combined.
        int lastStep = -1;
        EXPECT_EQ(d.framesNeeded(1, lastStep), c.firstNeed);
        DspVector bins, scratch, out, spread;
        setDb(bins, {-40, -41});
        for (int frame = 1; frame <= c.firstNeed; ++frame) {
            const bool ready = d.combine(1, bins, scratch, out, spread, 0.0, 1e-17);
            lastStep = 1;
            EXPECT_EQ(ready, frame == c.firstNeed) << c.detector << " " << c.framesAveraged << " frame " << frame;
            EXPECT_EQ(d.framesNeeded(1, lastStep), c.firstNeed - frame) << c.detector << " frame " << frame;
        }
        // The older step is checked only where a step takes more than one frame, by averaging or
        // by the detector.
        if (c.framesAveraged > 1 || d.framesForDetector() > 1) {
            EXPECT_EQ(d.framesNeeded(0, lastStep), 0); // an older step
        }
        // A step beyond the last one needs the full number again, whatever the finished step has
        // used.
        EXPECT_EQ(d.framesNeeded(2, lastStep), c.firstNeed);
    }
}

} // namespace
