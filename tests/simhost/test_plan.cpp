// The plan figures simhost derives from what the requests show (step width
// from the tune frequencies, RBW in force and FFT length from the record
// length) against the sequencer's own plan, for settings it keeps and
// settings it has to adjust. Over the library's static archive, so the
// plan itself can be read.
#include "engine/fft_directive.hpp"
#include "host_loop.h"
#include "plan.hpp"
#include "tarvik.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PlanView, MatchesTheSequencersPlan) {
    struct Case {
        const char *name;
        double span, rbw, sampleRate;
        int points;
    };
    const Case cases[] = {
        {"start-up", 5e6, 50e3, 2.5e6, 137},
        {"one step", 1e6, 10e3, 2.5e6, 101},
        {"fine", 2e6, 3e3, 2.5e6, 401},
        {"padding passes a power of two", 5e6, 19e3, 2.5e6, 137}, // N 240, 1.2 N 288
        {"RBW raised", 5e6, 40.0, 2.5e6, 137},                    // N beyond the bound
        {"RBW lowered", 5e6, 3e6, 2.5e6, 137},                    // N below 5
        {"RBW lowered twice", 5e6, 9e6, 10e6, 51},
    };
    HostLoop *loop = hostLoopCreate(32768);
    ASSERT_NE(loop, nullptr);
    directiveMiscDiagParm(7, -1.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostSettings s = hostStartupSettings();
        s.span = c.span;
        s.rbw = c.rbw;
        s.sampleRate = c.sampleRate;
        s.tracePoints = c.points;
        char changed = 0;
        ASSERT_EQ(hostLoopConfigure(loop, &s, &changed), 0);
        std::vector<double> tunes(64);
        hostLoopRecordTunes(loop, tunes.data(), int(tunes.size()));
        std::vector<float> trace(2048);
        HostSweepResult r;
        HostReceiver rx;
        hostReceiverInit(&rx, nullptr, 0, -150.0, 0.0, 1u);
        const HostSource source = hostReceiverSource(&rx);
        ASSERT_EQ(hostLoopSweep(loop, &source, trace.data(), &r), 1);
        tunes.resize(size_t(r.tuneCount));
        const simhost::PlanView v = simhost::viewPlan(r, tunes, s, changed || r.changed);
        const tarvik::FFTDirective &d = *tarvik::FFTDirective::current();
        EXPECT_EQ(v.recordLength, d.recordLength());
        EXPECT_EQ(v.fftLength, d.fftLength());
        EXPECT_EQ(v.steps, d.stepCount());
        EXPECT_DOUBLE_EQ(v.stepWidth, d.stepWidth());
        EXPECT_DOUBLE_EQ(v.rbw, d.rbw());
        EXPECT_EQ(v.rbwChanged, d.rbw() != c.rbw);
    }
    hostLoopDestroy(loop);
}

} // namespace
