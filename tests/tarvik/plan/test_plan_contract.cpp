// Settings that make no sense give the nearest sensible plan, flagged; and
// a grid of settings over the whole range keeps the plan's contract.
#include "engine/fft_directive.hpp"
#include "engine/window_figures.hpp"
#include "tarvik_testing.hpp"
#include "plan_checks.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <sstream>

using tarvik::FFTDirective;
using tarvik::SequencerSettings;

namespace {

using PlanContract = plantest::PlanFixture;
using plantest::startup;

// Requests from 1 to 31 rise to 32, very large ones fall to 2^21 = 2097152, and zero or a negative
// number selects the default of 1000000.
TEST_F(PlanContract, RecordLengthBoundIsClampedWhenStored) {
    struct Case { int requested, stored; };
    const Case cases[] = {{1, 32}, {4, 32}, {31, 32}, {2048, 2048}, {INT_MAX, 1 << 21}, {0, 1000000}, {-7, 1000000}};
    for (const Case &c : cases) {
        tarvik::setRecordLengthBound(c.requested);
        EXPECT_EQ(tarvik::recordLengthBound(), c.stored) << c.requested;
    }
    // The largest bound with the finest RBW and all extra padding.
    tarvik::setRecordLengthBound(INT_MAX);
    // Passing 0 leaves the stored bound alone. The length checked below exceeds 2^20, which the
    // default bound of 1000000 would not allow.
    FFTDirective d(0);
    // Four extra doublings combined with the longest record stress the limit in expectSanePlan,
    // which holds the complex FFT buffer to 2^31 bytes, or 2^27 points of 16 bytes.
    d.setMiscDiagParm(13, 4.0);
    SequencerSettings s = startup();
    s.rbw = 1e-300;
    s.pairedSteps = 1;
    d.configure(s);
    plantest::expectSanePlan(d, "finest");
    // Doubling the RBW stops as soon as the record fits, so the length ends in the upper half of
    // the allowed range.
    EXPECT_GT(d.recordLength(), (1 << 21) / 2);
    EXPECT_TRUE(d.changed());
    // A bound of 4 gives plans of at least 5 samples within 32.
    tarvik::setRecordLengthBound(4);
    // The same directive is used again, so configure has to pick up the bound as it stands now,
    // not as it was at construction. RBW 1 asks for about 4.57 million samples; halved 18 times
    // that is about 17, which fits into 32.
    s = startup();
    s.rbw = 1.0;
    d.configure(s);
    plantest::expectSanePlan(d, "bound 4");
    EXPECT_LE(d.recordLength(), 32);
}

TEST_F(PlanContract, SenselessSettingsGiveTheNearestSensiblePlan) {
    // One senseless setting and the plan it must lead to. An RBW of -50000, for example, plans
    // like 50000 with 91 samples: changed is set, settingsAdjusted is not. An infinite RBW ends at
    // 625000 Hz, where 2500000 x 1.83 / 625000 = 7.3 gives 7 samples, and sets both flags.
    struct Case {
        const char *what;
        // Alters a fresh copy of the start-up settings, so that a case differs from the start-up
        // plan just by the fields it writes.
        std::function<void(SequencerSettings &)> set;
        std::function<void(const FFTDirective &)> check;
        bool planAdjusts; // settingsAdjusted: the plan's own adjustment (RBW, step count, kept bins)
    };
    // For a case that has no particular value to check beyond the general contract and the flags.
    const auto none = [](const FFTDirective &) {};
    const Case cases[] = {
        {"RBW 0: the finest plan", [](SequencerSettings &s) { s.rbw = 0.0; },
         [](const FFTDirective &d) { EXPECT_GT(d.recordLength(), 500000); }, false},
        {"RBW not a number", [](SequencerSettings &s) { s.rbw = NAN; },
         [](const FFTDirective &d) { EXPECT_GT(d.recordLength(), 500000); }, false},
        {"negative RBW: its magnitude", [](SequencerSettings &s) { s.rbw = -50000.0; },
         [](const FFTDirective &d) { EXPECT_EQ(d.recordLength(), 91); }, false},
        {"infinite RBW: the coarsest plan", [](SequencerSettings &s) { s.rbw = INFINITY; },
         [](const FFTDirective &d) { EXPECT_EQ(d.rbw(), 2500000.0 / 4); }, true},
        {"minus infinite RBW", [](SequencerSettings &s) { s.rbw = -INFINITY; },
         [](const FFTDirective &d) { EXPECT_EQ(d.rbw(), 2500000.0 / 4); }, true},
        {"tiny RBW", [](SequencerSettings &s) { s.rbw = 1e-300; },
         [](const FFTDirective &d) { EXPECT_LE(d.recordLength(), 1000000); }, true},
        {"huge RBW", [](SequencerSettings &s) { s.rbw = 1e300; },
         [](const FFTDirective &d) { EXPECT_LT(d.recordLength(), 10); }, true},
        {"infinite sample rate", [](SequencerSettings &s) { s.sampleRate = INFINITY; },
         [](const FFTDirective &d) { EXPECT_EQ(d.sampleRate(), 2500000.0); }, false},
        {"huge sample rate", [](SequencerSettings &s) { s.sampleRate = 1e300; }, none, true},
        {"trace points below 10", [](SequencerSettings &s) { s.tracePoints = 3; },
         [](const FFTDirective &d) {
             EXPECT_EQ(d.tracePoints(), 10);
             EXPECT_EQ(d.fftLength(), 128); // the margin stays: not a plan adjustment
         }, false},
        {"trace points INT_MIN", [](SequencerSettings &s) { s.tracePoints = INT_MIN; },
         [](const FFTDirective &d) { EXPECT_EQ(d.tracePoints(), 10); }, false},
        {"negative span: its magnitude", [](SequencerSettings &s) { s.span = -5000000.0; },
         [](const FFTDirective &d) { EXPECT_EQ(d.stepCount(), 6); }, false},
        {"zero span: points 1 Hz apart", [](SequencerSettings &s) { s.span = 0.0; },
         [](const FFTDirective &d) {
             // The 137 trace points have 136 gaps of 1 Hz, so the zero span is replaced by 136 Hz.
             EXPECT_EQ(d.span(), 136.0);
             EXPECT_EQ(d.bucketSpacing(), 1.0);
             // The total width is then 137 Hz, far below the usable width, so one step is enough.
             EXPECT_EQ(d.stepCount(), 1);
         }, false},
        {"span not a number", [](SequencerSettings &s) { s.span = NAN; },
         [](const FFTDirective &d) { EXPECT_EQ(d.bucketSpacing(), 1.0); }, false},
        {"infinite span", [](SequencerSettings &s) { s.span = INFINITY; },
         [](const FFTDirective &d) { EXPECT_EQ(d.bucketSpacing(), 1.0); }, false},
        {"usable percent 1e-9 with a short record", [](SequencerSettings &s) { s.usablePercent = 1e-9; s.rbw = 500000; },
         [](const FFTDirective &d) { EXPECT_EQ(d.usableWidth(), d.binWidth()); }, false},
        {"usable percent above 100", [](SequencerSettings &s) { s.usablePercent = 250.0; },
         [](const FFTDirective &d) { EXPECT_EQ(d.usableWidth(), 2500000.0); }, false},
        {"infinite usable percent", [](SequencerSettings &s) { s.usablePercent = INFINITY; },
         [](const FFTDirective &d) { EXPECT_EQ(d.usableWidth(), 2500000.0); }, false},
        {"no frames averaged", [](SequencerSettings &s) { s.framesAveraged = 0; },
         [](const FFTDirective &d) { EXPECT_EQ(d.framesAveraged(), 1); }, false},
        {"negative frames averaged", [](SequencerSettings &s) { s.framesAveraged = -3; },
         [](const FFTDirective &d) { EXPECT_EQ(d.framesAveraged(), 1); }, false},
        {"endless frames", [](SequencerSettings &s) { s.framesAveraged = INT_MAX; s.framesPerStep = INT_MAX; },
         [](const FFTDirective &d) {
             // Both counts are held to kMaxFrames separately, so neither may pass INT_MAX on.
             EXPECT_EQ(d.framesAveraged(), tarvik::kMaxFrames);
             EXPECT_EQ(d.framesPerStep(), tarvik::kMaxFrames);
         }, false},
        {"average type outside 0-2", [](SequencerSettings &s) { s.averageType = 7; },
         [](const FFTDirective &d) { EXPECT_EQ(d.averageType(), 1); }, false},
        {"window kind outside the table", [](SequencerSettings &s) { s.windowKind = 40; },
         [](const FFTDirective &d) { EXPECT_EQ(d.windowKind(), 12); }, false},
        {"steps one per kilohertz with a usable width under 1 kHz",
         [](SequencerSettings &s) { s.sampleRate = 1000.0; s.rbw = 20.0; s.span = 1e6; },
         [](const FFTDirective &d) { EXPECT_GT(d.stepCount(), 1000); }, true},
    };
    for (const Case &c : cases) {
        // A new directive for each case: with an earlier plan in place, a failed configure could
        // keep it and hide the fault of the present case.
        FFTDirective d(0);
        SequencerSettings s = startup();
        c.set(s);
        d.configure(s);
        plantest::expectSanePlan(d, c.what);
        c.check(d);
        // The two flags differ. changed reports that the plan departs from the settings in some
        // way, while settingsAdjusted is limited to the plan's own changes, so a repaired input
        // such as trace points 3 sets just the first.
        EXPECT_TRUE(d.changed()) << c.what;
        EXPECT_EQ(d.settingsAdjusted(), c.planAdjusts) << c.what;
    }
    // A detector outside 0-4 is no adjustment: it stays.
    FFTDirective d(0);
    SequencerSettings s = startup();
    s.detector = 9;
    d.configure(s);
    // The value is passed through as given and, unlike a bad window kind or average type, is not
    // replaced by a default.
    EXPECT_EQ(d.detector(), 9);
    EXPECT_FALSE(d.changed());
}

// Figures are built once per kind and process; a failed build leaves them
// "not computed", keeps the previous plan or falls back to a safe one.
TEST_F(PlanContract, WindowFiguresBuildOnceAndFailuresAreTolerated) {
    FFTDirective d(0);
    d.configure(startup());
    // Read after the first configure, so a build of kind 12 that it caused is already in the
    // count.
    const int builds = tarvik::windowFigureBuilds();
    SequencerSettings other = startup();
    other.rbw = 1234.0;
    d.configure(other);
    // A new RBW with the same window kind must reuse the figures.
    EXPECT_EQ(tarvik::windowFigureBuilds(), builds);
    // The length for an RBW of 1234 Hz, about 3705 samples, serves below to recognise the old
    // plan.
    const int n = d.recordLength();

    // Puts the figures back to their unbuilt state, in which bw3 reads 1.0, so the next configure
    // has to build them again.
    tarvik::releaseWindowFigures();
    EXPECT_EQ(tarvik::windowFigures(12)->bw3, 1.0);
    EXPECT_FALSE(tarvik::windowFigures(12)->built);
    {
        // The heap limit lasts until the end of this block. Both directives must get through
        // configure while the figures cannot be built.
        tarviktest::CountingHeap heap(0);
        d.configure(startup()); // figures cannot be built: the previous plan stays
        EXPECT_TRUE(d.inputAdjusted());
        EXPECT_EQ(d.recordLength(), n);
        // The RBW is still that of the old plan, not the 50000 just asked for, which shows that
        // the plan was kept whole instead of being partly overwritten.
        EXPECT_EQ(d.rbw(), 1234.0);
        FFTDirective fresh(0); // no previous plan: a safe fallback
        fresh.configure(startup());
        plantest::expectSanePlan(fresh, "fallback");
        // The fallback has to be flagged, since otherwise a caller would take it for the plan it
        // asked for.
        EXPECT_TRUE(fresh.changed());
        EXPECT_FALSE(tarvik::windowFigures(12)->built);
    }
    tarvik::vectorRegistry().takeFailureCount();
    // With the heap limit gone the build succeeds and the start-up plan returns without any trace
    // of the earlier failure.
    d.configure(startup());
    EXPECT_FALSE(d.changed());
    EXPECT_TRUE(tarvik::windowFigures(12)->built);
    EXPECT_EQ(d.recordLength(), 91);
    // One more build in total: the failed attempts of d and fresh are not counted.
    EXPECT_EQ(tarvik::windowFigureBuilds(), builds + 1);
}

TEST_F(PlanContract, EveryKindHasItsFigures) {
    // Fatal, because the loop reads each kind's table and would otherwise work on figures that do
    // not exist.
    ASSERT_TRUE(tarvik::ensureWindowFigures(tarvik::kAllWindowKinds));
    for (int kind = 0; kind < tarvik::kWindowKindCount; ++kind) {
        const tarvik::WindowFigures &f = *tarvik::windowFigures(kind);
        EXPECT_TRUE(f.built) << kind;
        // The response falls away from its peak, so a width taken further down must be larger.
        EXPECT_LT(f.bw3, f.bw6) << kind;
        EXPECT_LT(f.bw6, f.bw60) << kind;
        EXPECT_GT(f.coherentGain, 0.0) << kind;
        EXPECT_LE(f.coherentGain, 1.0) << kind;
        // 1 is the lower limit for any window; it is reached by constant weights, as kind 0 shows
        // below.
        EXPECT_GE(f.noiseBandwidth, 1.0) << kind;
        EXPECT_EQ(f.table->points(), 257) << kind;
    }
    // Known figures of the classic windows (natural bins).
    EXPECT_NEAR(tarvik::windowFigures(0)->bw3, 0.886, 0.002);
    EXPECT_NEAR(tarvik::windowFigures(0)->noiseBandwidth, 1.0, 1e-15);
    // For a Hann window the mean square is 3/8 and the mean 1/2, and 3/8 divided by 1/4 is 1.5.
    EXPECT_NEAR(tarvik::windowFigures(2)->noiseBandwidth, 1.5, 1e-12);
    EXPECT_NEAR(tarvik::windowFigures(2)->bw3, 1.44, 0.005);
    EXPECT_NEAR(tarvik::windowFigures(2)->bw6, 2.0, 0.005);
    EXPECT_NEAR(tarvik::windowFigures(2)->coherentGain, 0.5, 1e-12);
    // Kinds past the table are refused: building reports false and the lookup returns null, so a
    // caller has to test the pointer.
    EXPECT_EQ(tarvik::ensureWindowFigures(14), false);
    EXPECT_EQ(tarvik::windowFigures(13), nullptr);
}

// The grid: start-up values and spans, RBWs, trace points, usable widths,
// pairing and centring across the whole range. The window parameter's
// fine adjustment changes no geometry, and its shape-vector rebuild costs
// an FFT per plan, so most of the grid runs without it.
TEST_F(PlanContract, GridOfSettingsKeepsTheContract) {
    // The values reach past the limits on purpose. An RBW of 1 Hz asks for about 4.57 million
    // samples, above the default bound, and needs three doublings; 2.5 MHz gives 2 samples, then
    // 4, then 7 after two halvings.
    const double spans[] = {1e3, 1e5, 5e6, 1e8, 1e9};
    const double rbws[] = {1.0, 300.0, 50000.0, 2.5e6};
    const int points[] = {10, 137, 2048};
    const double usable[] = {5.0, 40.8, 100.0};
    // One combination of the switches that shape the steps. noStepFit is applied through switch 15
    // of the directive, the other fields through the settings.
    struct Mode { char paired, centred; int detector; bool noStepFit; };
    const Mode modes[] = {{0, 0, 0, false}, {1, 0, 4, false}, {0, 1, 4, false}, {1, 1, 0, false}, {0, 0, 4, true}};
    // One directive runs through the whole grid, so plans also follow on from very different
    // predecessors.
    FFTDirective d(0);
    d.setMiscDiagParm(4, 0.0);
    int plans = 0;
    for (double span : spans)
        for (double rbw : rbws)
            for (int tp : points)
                for (double p : usable)
                    for (const Mode &m : modes) {
                        SequencerSettings s = startup();
                        s.span = span;
                        s.rbw = rbw;
                        s.tracePoints = tp;
                        s.usablePercent = p;
                        s.pairedSteps = m.paired;
                        s.centreSingleStep = m.centred;
                        s.detector = m.detector;
                        // Written on every pass because the directive keeps its switches; -1
                        // undoes the 0.0 of the last mode.
                        d.setMiscDiagParm(15, m.noStepFit ? 0.0 : -1.0);
                        d.configure(s);
                        std::ostringstream what;
                        what << "span " << span << " rbw " << rbw << " points " << tp << " usable " << p
                             << " paired " << int(m.paired) << " centred " << int(m.centred)
                             << " no step fit " << m.noStepFit;
                        plantest::expectSanePlan(d, what.str());
                        if (m.centred) {
                            // An odd count leaves one step in the middle of the span. A plan that
                            // would need 4 steps gets 5.
                            EXPECT_EQ(d.stepCount() % 2, 1) << what.str();
                        }
                        // A fatal check inside expectSanePlan leaves just that function. Without
                        // this line the grid would run on and bury the first failure under
                        // hundreds of others.
                        if (HasFatalFailure()) return;
                        ++plans;
                    }
    // With the fine adjustment, a line through the grid.
    d.setMiscDiagParm(4, -1.0);
    d.setMiscDiagParm(15, -1.0);
    // 3 Hz exceeds the default bound and is doubled once, 1000 and 77777 Hz give ordinary records
    // of about 4572 and 59 samples, and 1 MHz gives 5, the shortest allowed, without any halving.
    for (double rbw : {3.0, 1000.0, 77777.0, 1e6}) {
        SequencerSettings s = startup();
        s.rbw = rbw;
        d.configure(s);
        plantest::expectSanePlan(d, "fine adjustment");
        ++plans;
    }
    // 900 grid plans and 4 more: proves that no loop was cut short or left empty.
    EXPECT_EQ(plans, 5 * 4 * 3 * 3 * 5 + 4);
}

} // namespace
