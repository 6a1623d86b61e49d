// The measurement plan: hand-checked plans, the documented adjustments and
// the window and transform steps.
#include "engine/fft_directive.hpp"
#include "engine/window_figures.hpp"
#include "tarvik_testing.hpp"

#include <gtest/gtest.h>

#include <cmath>

using tarvik::FFTDirective;
using tarvik::SequencerSettings;

namespace {

SequencerSettings startup() {
    SequencerSettings s;
    s.storeStartupValues();
    return s;
}

class Directive : public ::testing::Test {
protected:
    void SetUp() override { tarvik::setRecordLengthBound(0); }
};

TEST_F(Directive, StartupPlanByHand) {
    FFTDirective d(0);
    d.configure(startup());
    const double bw3 = tarvik::windowFigures(12)->bw3;
    EXPECT_NEAR(bw3, 1.83, 0.01); // Kaiser, beta = 3.5 pi
    EXPECT_DOUBLE_EQ(d.usableWidth(), 1020000.0);
    EXPECT_EQ(d.bucketSpacing(), 5000000.0 / 136.0);
    EXPECT_EQ(d.recordLength(), int(std::floor(2500000.0 * (bw3 / 50000.0) + 0.5)));
    EXPECT_EQ(d.recordLength(), 91);
    EXPECT_EQ(d.fftLength(), 128);
    EXPECT_EQ(d.binWidth(), 19531.25);
    EXPECT_EQ(d.stepCount(), 6);
    EXPECT_EQ(d.stepWidth(), 859765.625);
    EXPECT_EQ(d.firstOffset(), -2149414.0625);
    EXPECT_TRUE(d.signalSearch()); // misc 7 not set without a domain
    EXPECT_EQ(d.keptBins(), 55);
    d.setMiscDiagParm(7, 1.0);
    d.configure(startup());
    EXPECT_FALSE(d.signalSearch());
    EXPECT_FALSE(d.signalRender());
    EXPECT_FALSE(d.skirts());
    EXPECT_EQ(d.keptBins(), 51);
    EXPECT_EQ(d.keptWidth(), 50 * 19531.25);
    EXPECT_FALSE(d.changed());
    EXPECT_TRUE(d.configured());
    // The fine adjustment: N / (sampleRate x bw3 / RBW) = 91 / 91.44 is off
    // by more than 0.2 %.
    const double r = (91.0 / 2500000.0) / (bw3 / 50000.0);
    EXPECT_DOUBLE_EQ(d.windowParam(), 3.5 + (r * bw3 - bw3) * 4.11522633744856);
    EXPECT_EQ(d.shapeParam(), d.windowParam());
}

} // namespace
