// Sweeps end to end: the host loop and its simulated receiver over the
// shared library's exports only. Tones show at their level at the nearest
// trace point wherever they fall, a tone 60 dB below another is resolved,
// every detector and average type gives a plausible noise trace, the IF
// tilt of the receiver is corrected by the planted response.
#include "host_loop.h"
#include "tarvik.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

#if defined(DSP_TEST_EMULATED)
constexpr bool kEmulated = true;
#else
constexpr bool kEmulated = false;
#endif

constexpr int kRecordBound = 8192;

double pointFrequency(const HostSettings &s, int j) { return -s.span / 2 + j * s.span / (s.tracePoints - 1); }

int nearestPoint(const HostSettings &s, double f) {
    return int(std::lround((f + s.span / 2) / (s.span / (s.tracePoints - 1))));
}

double median(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        loop_ = hostLoopCreate(kRecordBound);
        ASSERT_NE(loop_, nullptr);
    }
    void TearDown() override { hostLoopDestroy(loop_); }

    // Plans the settings (signal search on when asked) and runs one sweep
    // of the receiver: the trace of the host's count.
    std::vector<float> sweep(const HostSettings &s, const std::vector<HostTone> &tones, double noise,
                             bool search = true, double tilt = 0.0, HostSweepResult *out = nullptr) {
        directiveMiscDiagParm(7, search ? -1.0 : 1.0);
        char changed = 0;
        EXPECT_EQ(hostLoopConfigure(loop_, &s, &changed), 0);
        HostReceiver receiver;
        hostReceiverInit(&receiver, tones.data(), int(tones.size()), noise, tilt, 12345u);
        const HostSource source = hostReceiverSource(&receiver);
        std::vector<float> trace(size_t(s.tracePoints), NAN);
        HostSweepResult result;
        EXPECT_EQ(hostLoopSweep(loop_, &source, trace.data(), &result), 1);
        EXPECT_EQ(result.points, s.tracePoints);
        for (float v : trace) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v, -500.0f);
            EXPECT_LE(v, 500.0f);
        }
        if (out != nullptr) *out = result;
        return trace;
    }

    HostLoop *loop_ = nullptr;
};

// A tone at the frequency of each trace point, then at fractions of the
// spacing and at and around the step boundaries: the nearest point shows
// its level within 0.1 dB.
TEST_F(EndToEnd, ToneLevelAtTheNearestPointWhereverItFalls) {
    struct Plan {
        const char *name;
        double span, rbw;
        int points;
        char paired;
    };
    const Plan plans[] = {
        {"start-up", 5e6, 50e3, 137, 0},
        {"paired", 5e6, 50e3, 137, 1},
        {"fine", 2e6, 10e3, 401, 0},
    };
    for (const Plan &p : plans) {
        SCOPED_TRACE(p.name);
        HostSettings s = hostStartupSettings();
        s.span = p.span;
        s.rbw = p.rbw;
        s.tracePoints = p.points;
        s.pairedSteps = p.paired;
        // A first sweep for the step frequencies (the host knows the steps
        // from the tune requests).
        std::vector<double> tunes(4096);
        hostLoopRecordTunes(loop_, tunes.data(), int(tunes.size()));
        HostSweepResult plan;
        sweep(s, {}, -200.0, true, 0.0, &plan);
        hostLoopRecordTunes(loop_, nullptr, 0);
        const std::vector<double> steps(tunes.begin(), tunes.begin() + std::min(plan.tuneCount, int(tunes.size())));
        std::vector<double> at;
        const double spacing = s.span / (s.tracePoints - 1);
        const int cases = kEmulated ? 9 : 23;
        for (int i = 0; i < cases; ++i)
            at.push_back(-0.4 * s.span + (0.8 * s.span * i) / (cases - 1) + spacing * (i % 5) * 0.1);
        for (size_t k = 0; k + 1 < steps.size() && k < 3; ++k) {
            const double boundary = (steps[k] + steps[k + 1]) / 2;
            for (double d : {0.0, 0.3, -0.3}) at.push_back(boundary + d * spacing);
        }
        for (double f : at) {
            const double level = -20.0;
            const std::vector<float> trace = sweep(s, {{f, level}}, -170.0);
            const int j = nearestPoint(s, f);
            ASSERT_GE(j, 0);
            ASSERT_LT(j, s.tracePoints);
            EXPECT_NEAR(trace[j], level, 0.1) << "tone at " << f << " Hz, point " << j << " at "
                                               << pointFrequency(s, j);
        }
    }
}

// Two tones 60 dB apart, ten RBWs from each other: both at their level and
// the trace between them far below the weaker.
TEST_F(EndToEnd, TwoTonesSixtyDbApartAreBothResolved) {
    const HostSettings s = hostStartupSettings();
    const double strong = 250e3, weak = strong + 10 * s.rbw;
    const std::vector<float> trace = sweep(s, {{strong, 0.0}, {weak, -60.0}}, -170.0);
    EXPECT_NEAR(trace[nearestPoint(s, strong)], 0.0, 0.1);
    EXPECT_NEAR(trace[nearestPoint(s, weak)], -60.0, 0.5);
    const int between = nearestPoint(s, (strong + weak) / 2);
    EXPECT_LT(trace[between], -70.0f);
    // The weak tone is a peak of its own.
    const int w = nearestPoint(s, weak);
    EXPECT_GT(trace[w], trace[w - 2] + 6.0f);
    EXPECT_GT(trace[w], trace[w + 2] + 6.0f);
}

// Noise only: for every detector and average type the trace is finite,
// within the limits, near the noise power in one RBW, and the detectors
// are ordered (peak above sample above negative peak).
TEST_F(EndToEnd, EveryDetectorAndAverageTypeIsPlausibleOnNoise) {
    const double density = -120.0; // dB per Hz
    HostSettings s = hostStartupSettings();
    s.framesPerStep = 4;
    s.framesAveraged = 2;
    const double expected = density + 10 * std::log10(s.rbw);
    for (int type = 0; type < 3; ++type) {
        double medians[5];
        for (int detector = 0; detector < 5; ++detector) {
            SCOPED_TRACE(testing::Message() << "detector " << detector << " average type " << type);
            s.detector = detector;
            s.averageType = type;
            const std::vector<float> trace = sweep(s, {}, density, false);
            medians[detector] = median(trace);
            EXPECT_NEAR(medians[detector], expected, 10.0);
        }
        EXPECT_GT(medians[0], medians[1]);
        EXPECT_GT(medians[1], medians[2]);
        EXPECT_GE(medians[0], medians[4] - 0.5);
    }
}

// The receiver's IF stage tilts the tones by 3 dB per MHz of IF offset;
// with the tilt planted and the IF correction on, a tone far from its
// step's centre shows its level again, and the changed flag stays clear.
TEST_F(EndToEnd, PlantedIfTiltIsCorrected) {
    HostSettings s = hostStartupSettings();
    const double tilt = 3.0;
    // A tone 0.35 MHz from the centre of the fourth step.
    std::vector<double> tunes(16);
    hostLoopRecordTunes(loop_, tunes.data(), 16);
    sweep(s, {}, -200.0);
    hostLoopRecordTunes(loop_, nullptr, 0);
    const double f = tunes[3] + 0.35e6;
    const double level = -30.0;
    const float raw = sweep(s, {{f, level}}, -170.0, true, tilt)[nearestPoint(s, f)];
    EXPECT_NEAR(raw, level + tilt * 0.35, 0.1);
    s.ifCorrection = 1;
    HostSweepResult missing;
    sweep(s, {{f, level}}, -170.0, true, tilt, &missing);
    EXPECT_EQ(missing.changed, 1); // correction on, nothing planted
    hostPlantIfTilt(1, tilt, s.sampleRate);
    HostSweepResult r;
    const std::vector<float> trace = sweep(s, {{f, level}}, -170.0, true, tilt, &r);
    EXPECT_NEAR(trace[nearestPoint(s, f)], level, 0.1);
    EXPECT_EQ(r.changed, 0);
}

// The loop's figures: the plan as the requests show it, the source time
// apart, and a second sweep like the first.
TEST_F(EndToEnd, SweepFiguresAndRepeatability) {
    const HostSettings s = hostStartupSettings();
    HostSweepResult first, second;
    const std::vector<float> a = sweep(s, {{123e3, -10.0}}, -150.0, true, 0.0, &first);
    const std::vector<float> b = sweep(s, {{123e3, -10.0}}, -150.0, true, 0.0, &second);
    EXPECT_EQ(a, b); // the same receiver seed, the same trace
    EXPECT_EQ(first.steps, 6);
    EXPECT_EQ(first.tunes, 6);
    EXPECT_EQ(first.acquisitions, 6);
    EXPECT_EQ(first.blocks, 6);
    EXPECT_EQ(first.tuneCount, 6);
    EXPECT_EQ(first.sampleRate, 2500000.0);
    EXPECT_GT(first.recordLength, 80);
    EXPECT_LT(first.recordLength, 100);
    EXPECT_GT(first.seconds, 0.0);
    EXPECT_LE(first.sourceSeconds, first.seconds);
    EXPECT_EQ(first.changed, 0);
}

} // namespace
