// The frequency stepper: the step plan by hand and the order in which the
// step frequencies are handed out, alone and in pairs.
#include "engine/fft_directive.hpp"
#include "engine/freq_stepper.hpp"
#include "engine/window_figures.hpp"
#include "plan_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using tarvik::FFTDirective;
using tarvik::FreqStepper;
using tarvik::SequencerSettings;

namespace {

using Stepper = plantest::PlanFixture;
using plantest::startup;

TEST_F(Stepper, StartupPlanByHand) {
    FFTDirective d(0);
    d.configure(startup());
    EXPECT_DOUBLE_EQ(d.totalWidth(), 137 * 5000000.0 / 136);
    EXPECT_EQ(d.binWidth(), 19531.25);
    // u = 1020000 - 2 x 19531.25 = 980937.5; n = ceil(5036764.7 / u) = 6;
    // f = 839460.8 / 19531.25 / 2 = 21.49; w = 22.01 x 2 x 19531.25.
    EXPECT_EQ(d.stepCount(), 6);
    EXPECT_DOUBLE_EQ(d.stepWidth(), 22.01 * 2 * 19531.25);
    EXPECT_DOUBLE_EQ(d.firstOffset(), -2.5 * d.stepWidth());
}

TEST_F(Stepper, SingleStepWhenTheSpanFits) {
    FFTDirective d(0);
    SequencerSettings s = startup();
    s.span = 500000.0;
    d.configure(s);
    EXPECT_EQ(d.stepCount(), 1);
    EXPECT_EQ(d.firstOffset(), 0.0);
    EXPECT_DOUBLE_EQ(d.stepWidth(), d.totalWidth());
    // The normal detector with an RBW below 0.355 bucket spacings shifts the
    // steps by half a bucket.
    s.detector = 4;
    s.rbw = 1000.0;
    d.configure(s);
    EXPECT_DOUBLE_EQ(d.firstOffset(), 0.5 * d.bucketSpacing());
}

TEST_F(Stepper, AtMostOneStepPerKilohertz) {
    FFTDirective d(0);
    SequencerSettings s = startup();
    s.sampleRate = 20000.0; // N = 73, FFT 128: bins of 156.25 Hz
    s.rbw = 500.0;
    s.span = 20000.0;       // 20147 Hz of trace
    s.usablePercent = 6.0;  // 1200 Hz, 887.5 Hz with the fit margin: 23 steps
    d.configure(s);
    EXPECT_EQ(d.binWidth(), 156.25);
    EXPECT_EQ(d.stepCount(), 20); // floor(20147 / 1000)
    EXPECT_TRUE(d.settingsAdjusted());
    EXPECT_FALSE(d.inputAdjusted());
    // With 1000 Hz usable, 20 steps would each be wider than a step may
    // be: the count is raised until they fit.
    s.usablePercent = 5.0;
    d.configure(s);
    EXPECT_EQ(d.stepCount(), 21);
    EXPECT_TRUE(d.settingsAdjusted());
    EXPECT_TRUE(d.inputAdjusted());
    EXPECT_LE(d.stepWidth(), d.usableWidth());
}

// Span for a plan of `steps` steps without step fitting (misc 15).
SequencerSettings withSteps(int steps, bool paired, bool centred) {
    SequencerSettings s = startup();
    s.span = (steps - 0.5) * 1020000.0 * 136.0 / 137.0;
    s.pairedSteps = paired;
    s.centreSingleStep = centred;
    return s;
}

// The blocks of one sweep: each inner list is one tune request.
std::vector<std::vector<int>> sweep(FreqStepper &stepper, const FFTDirective &d) {
    std::vector<std::vector<int>> requests;
    stepper.restart();
    int issued = 0;
    while (issued < d.stepCount() && requests.size() < 100) {
        double f1 = NAN, f2 = NAN;
        const int before = stepper.issued();
        const int code = stepper.next(issued, f1, f2);
        EXPECT_EQ(code < 0, before == 0);
        std::vector<int> steps;
        for (int k = before + 1; k <= issued; ++k) steps.push_back(k);
        EXPECT_EQ(int(steps.size()), std::abs(code));
        // Frequencies accumulate step by step.
        EXPECT_NEAR(f1, d.firstOffset() + before * d.stepWidth(), 1e-6);
        if (std::abs(code) == 2) {
            EXPECT_NEAR(f2, f1 + d.stepWidth(), 1e-6);
        }
        requests.push_back(steps);
    }
    return requests;
}

TEST_F(Stepper, PairsAndSingleSteps) {
    using Blocks = std::vector<std::vector<int>>;
    struct Case { int steps; bool centred; Blocks expected; };
    const Case cases[] = {
        {5, false, {{1, 2}, {3}, {4, 5}}},
        {7, false, {{1, 2}, {3, 4}, {5, 6}, {7}}},
        {7, true, {{1, 2}, {3}, {4}, {5}, {6, 7}}},
        {3, true, {{1}, {2}, {3}}},
        {5, true, {{1, 2}, {3}, {4, 5}}},
        {4, false, {{1, 2}, {3, 4}}},
    };
    FFTDirective d(0);
    d.setMiscDiagParm(15, 0.0);
    for (const Case &c : cases) {
        d.configure(withSteps(c.steps, true, c.centred));
        ASSERT_EQ(d.stepCount(), c.steps);
        ASSERT_TRUE(d.pairedSteps());
        FreqStepper stepper;
        stepper.setDirective(&d);
        EXPECT_EQ(sweep(stepper, d), c.expected) << c.steps << " " << c.centred;
    }
    d.configure(withSteps(4, false, true)); // centring makes the count odd
    EXPECT_EQ(d.stepCount(), 5);
}

TEST_F(Stepper, HoldRepeatsNothingAndTheSweepContinues) {
    FFTDirective d(0);
    d.configure(startup());
    FreqStepper stepper;
    int issued = -1;
    double f1 = 7.0, f2 = 7.0;
    EXPECT_EQ(stepper.next(issued, f1, f2), 0); // no directive: nothing written
    EXPECT_EQ(issued, -1);
    EXPECT_EQ(f1, 7.0);
    stepper.setDirective(&d);
    EXPECT_EQ(stepper.next(issued, f1, f2), -1);
    EXPECT_EQ(issued, 1);
    stepper.hold();
    EXPECT_EQ(stepper.next(issued, f1, f2), 0);
    EXPECT_EQ(issued, 1);
    EXPECT_EQ(f1, d.firstOffset());
    EXPECT_EQ(stepper.next(issued, f1, f2), 1);
    EXPECT_EQ(issued, 2);
    EXPECT_DOUBLE_EQ(f1, d.firstOffset() + d.stepWidth());
    stepper.restart();
    EXPECT_EQ(stepper.issued(), 0);
    EXPECT_EQ(stepper.next(issued, f1, f2), -1);
    EXPECT_EQ(f1, d.firstOffset());
}

} // namespace
