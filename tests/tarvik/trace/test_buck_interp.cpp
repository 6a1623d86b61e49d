// The sweep's trace from its chunks on real plans: every trace point once,
// the last chunk ending at the last point, the ring sized once, tones drawn
// at their true level, and the tone marks kept inside their array.
#include "sweep_rig.hpp"

#include "../signals/window_oracle.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cmath>

using tarvik::ConvChunk;
using tarvik::SequencerSettings;
using tracetest::SweepRig;

namespace {

SequencerSettings plan(double span, double rbw, int points, int detector) {
    SequencerSettings s;
    s.storeStartupValues();
    s.setSpan(span).setRbw(rbw).setTracePoints(points).setDetector(detector);
    return s;
}

// Bins of a tone at global trace position `at` (dB level) over a floor,
// through the plan's own window response.
struct ToneFill {
    const SweepRig &rig;
    double at;
    double level;
    windoworacle::PowerResponse response{windoworacle::kaiser(rig.directive.recordLength(), rig.directive.windowParam())};
    void operator()(ConvChunk &chunk) const {
        const double z = double(rig.directive.fftLength()) / rig.directive.recordLength();
        windoworacle::toneBins(chunk.BinVec, chunk.BinVec.points(), response, z, chunk.bucketToBin(at), level, -100.0);
    }
};

} // namespace

TEST(BuckInterp, EveryTracePointIsWrittenOnceAndTheLastChunkEndsTheTrace) {
    struct Case {
        double span, rbw;
        int points;
        bool fitted;
    };
    const Case cases[] = {{5e6, 5e4, 137, true},  {5e6, 5e4, 2001, true}, {1e7, 3e4, 601, true},
                          {5e6, 5e4, 137, false}, {2e6, 2e4, 1001, false}, {5e7, 1e6, 10, true},
                          {5e6, 5e4, 120, false}}; // 5 steps of exactly 24 buckets
    for (const Case &c : cases) {
        for (int detector = 0; detector <= 5; ++detector) {
            SweepRig rig(plan(c.span, c.rbw, c.points, detector));
            if (!c.fitted) {
                rig.directive.setMiscDiagParm(15, 1.0);
                rig.configure(plan(c.span, c.rbw, c.points, detector));
            }
            if (c.points == 120) {
                EXPECT_EQ(rig.interp.bucketsPerStep(), 24.0);
            }
            std::vector<int> writes;
            const auto deliveries = rig.run([](ConvChunk &chunk) { chunk.BinVec.fill(-50.0 - chunk.stepNumber); });
            const std::vector<double> trace = rig.trace(deliveries, &writes);
            EXPECT_EQ(rig.interp.lastBucket(), c.points - 1) << c.points << " detector " << detector;
            EXPECT_TRUE(rig.interp.sweepComplete());
            for (int k = 0; k < c.points; ++k) {
                ASSERT_EQ(writes[k], 1) << c.span << " " << c.points << " point " << k << " detector " << detector;
                if (detector != 5) {
                    EXPECT_LE(trace[k], -50.0) << k; // from the bins, not left over
                }
            }
        }
    }
}

TEST(BuckInterp, NothingIsAllocatedPerChunk) {
    for (int detector : {0, 1, 3, 4}) {
        SweepRig rig(plan(5e6, 5e4, 137, detector));
        const ToneFill tone{rig, 50.3, -20.0};
        rig.run(tone); // the first sweep
        tarviktest::CountingHeap heap;
        for (int sweep = 0; sweep < 3; ++sweep) rig.run(tone);
        EXPECT_EQ(heap.obtained(), 0) << "detector " << detector;
        EXPECT_EQ(heap.failed(), 0);
    }
    // Even the first sweep: the ring is sized by the directive.
    SweepRig rig(plan(5e6, 5e4, 137, 4));
    tarviktest::CountingHeap heap;
    rig.run(ToneFill{rig, 70.0, -30.0});
    EXPECT_EQ(heap.obtained(), 0);
}

TEST(BuckInterp, ToneBetweenTwoBinsShowsItsLevel) {
    // Peak detector, more than 4 bins per bucket.
    SweepRig rig(plan(5e6, 5e4, 61, 0));
    ASSERT_GE(rig.interp.binsPerBucket(), 4.0);
    // A tone exactly between two bins of step 2.
    ConvChunk &probe = rig.interp.slot(1);
    probe.stepNumber = 2;
    probe.BinVec.resize(rig.directive.keptBins(), false);
    const double at = probe.stepCentre() + 7.5 / rig.interp.binsPerBucket();
    const auto deliveries = rig.run(ToneFill{rig, at, -20.0});
    const std::vector<double> trace = rig.trace(deliveries);
    const int bucket = int(std::floor(at + 0.5));
    EXPECT_NEAR(trace[bucket], -20.0, 0.05);
    // Without the rendering the bucket shows less.
    rig.directive.setMiscDiagParm(8, 1.0);
    rig.configure(plan(5e6, 5e4, 61, 0));
    const std::vector<double> bare = rig.trace(rig.run(ToneFill{rig, at, -20.0}));
    EXPECT_LT(bare[bucket], -20.1);
}

TEST(BuckInterp, NormalDetectorWithNarrowRbwShowsTheToneOnAnEvenPoint) {
    SweepRig rig(plan(5e6, 1e4, 137, 4));
    ASSERT_LT(rig.directive.rbw(), 0.355 * rig.directive.bucketSpacing());
    const std::vector<double> trace = rig.trace(rig.run(ToneFill{rig, 41.0, -20.0}));
    EXPECT_NEAR(trace[42], -20.0, 0.05);
    EXPECT_LT(trace[41], -20.5);
}

TEST(BuckInterp, ToneMarksStayInsideTheirArray) {
    // 2001 points with fitted steps: the last chunk's usable bins reach far
    // beyond the last trace point; tones there must not mark past N + 2.
    for (int detector : {0, 4}) {
        SweepRig rig(plan(5e6, 5e4, 2001, detector));
        EXPECT_EQ(rig.interp.toneMarks().length(), 2003);
        const int N = 2001;
        ConvChunk &last = rig.interp.slot((rig.directive.stepCount() - 1) % 3);
        last.stepNumber = rig.directive.stepCount();
        last.BinVec.resize(rig.directive.keptBins(), false);
        const double beyond = (last.usableUpperBin() - last.centreBin()) / rig.interp.binsPerBucket() + last.stepCentre();
        ASSERT_GT(beyond, N + 20.0);
        const std::vector<double> trace = rig.trace(rig.run(ToneFill{rig, beyond - 8.0, -20.0}));
        EXPECT_FALSE(rig.interp.toneMarks().marked(int64_t(beyond - 8.0)));
        EXPECT_TRUE(std::isfinite(trace[N - 1]));
    }
    tarvik::ToneMarkMap marks;
    marks.resize(4);
    marks.clear();
    marks.mark(4);
    marks.mark(-1);
    EXPECT_FALSE(marks.marked(4));
    EXPECT_FALSE(marks.marked(-1));
    marks.mark(3);
    EXPECT_TRUE(marks.marked(3));
}

TEST(BuckInterp, RingSlotsAndStepNumbers) {
    SweepRig rig(plan(5e6, 5e4, 137, 0));
    rig.interp.resetSweep();
    EXPECT_EQ(&rig.interp.chunkFor(true), &rig.interp.slot(0));
    EXPECT_EQ(rig.interp.chunkFor(true).stepNumber, 1);
    EXPECT_EQ(&rig.interp.chunkFor(false), &rig.interp.slot(2));
    EXPECT_EQ(rig.interp.chunkFor(false).stepNumber, 1);
    ConvChunk &c = rig.interp.chunkFor(true);
    c.BinVec.resize(rig.directive.keptBins(), false);
    rig.interp.convertChunk(c);
    EXPECT_EQ(&rig.interp.chunkFor(true), &rig.interp.slot(1));
    EXPECT_EQ(rig.interp.chunkFor(true).stepNumber, 2);
    EXPECT_EQ(&rig.interp.chunkFor(false), &rig.interp.slot(0));
    EXPECT_EQ(rig.interp.chunkFor(false).stepNumber, 1);
    // Without a plan nothing is converted, nothing read.
    tarvik::BuckInterp bare(16);
    bare.setDirective(nullptr);
    bare.resetSweep();
    ConvChunk &b = bare.chunkFor(true);
    bare.convertChunk(b);
    EXPECT_FALSE(b.hasBuckets());
}
