// Every operator new behind the exports failed in turn: each call gives its
// neutral or tolerated result, crashes nothing and leaves nothing behind
// (counted here, and the sanitizer run checks for leaks), and a normal
// sweep afterwards gives the trace it gave before.
#include "failing_new.hpp"
#include "sequencer_rig.hpp"
#include "tarvik_testing.hpp"

#include "engine/export_guard.hpp"
#include "engine/library_state.hpp"
#include "engine/vector_store.hpp"
#include "engine/window_figures.hpp"
#include "signals/sim_signal.hpp"

#include <support/random15.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace {

using dsptest::NewFailure;

constexpr int kPoints = 137; // the start-up plan: 6 steps of 91 samples

// Fails the allocations of call() in turn (k = 0, 1, 2, ... until a call
// meets no refusal). After each call, with allocations working again,
// inspect(k, result, refused) and then undo() run; whatever call() made
// must be gone after undo(). Returns the number of calls.
template <class Call, class Inspect, class Undo> long failEachAllocation(Call call, Inspect inspect, Undo undo) {
    for (long k = 0; k < 10000; ++k) {
        const long liveBefore = NewFailure::live;
        NewFailure::arm(k);
        const auto result = call();
        NewFailure::disarm();
        const bool refused = NewFailure::refused != 0;
        inspect(k, result, refused);
        undo();
        EXPECT_EQ(NewFailure::live - liveBefore, 0) << "left behind with allocation " << k << " failing";
        if (!refused) return k + 1;
    }
    ADD_FAILURE() << "the call never succeeded";
    return 0;
}

// A sweep of the start-up plan (tone search on), with the host loop
// created before and destroyed after it. No allocation of the test's own
// happens in between.
struct WholeSweep {
    bool created = false;
    HostSweepResult result{};
    std::array<float, kPoints> trace{};
};

WholeSweep wholeSweep(bool ifCorrection = false) {
    static const HostTone tone = {-777e3, -25.0};
    WholeSweep out;
    out.trace.fill(NAN);
    HostLoop *loop = hostLoopCreate(seqtest::kRecordBound);
    if (loop == nullptr) return out;
    out.created = true;
    directiveMiscDiagParm(7, -1.0);
    HostSettings settings = hostStartupSettings();
    settings.ifCorrection = ifCorrection ? 1 : 0;
    hostLoopConfigure(loop, &settings, nullptr);
    if (ifCorrection) hostPlantIfTilt(3, 2.0, settings.sampleRate);
    HostReceiver receiver;
    hostReceiverInit(&receiver, &tone, 1, -150.0, ifCorrection ? 2.0 : 0.0, 99u);
    const HostSource source = hostReceiverSource(&receiver);
    hostLoopSweep(loop, &source, out.trace.data(), &out.result);
    hostLoopDestroy(loop);
    return out;
}

void expectSameTrace(const WholeSweep &after, const WholeSweep &before) {
    ASSERT_TRUE(after.created);
    ASSERT_EQ(after.result.complete, 1);
    EXPECT_EQ(after.result.changed, before.result.changed);
    for (int j = 0; j < kPoints; ++j) EXPECT_EQ(after.trace[j], before.trace[j]) << j;
}

class AllocationFailures : public ::testing::Test {
protected:
    // dsp's tables are kept between start-ups, so that each start-up here
    // only rebuilds the sequencer's own objects.
    void SetUp() override {
        terminateSA();
        tarvik::keepCaches();
    }
    void TearDown() override {
        terminateSA();
        tarvik::releaseCaches();
        tarvik::vectorRegistry().takeFailureCount();
    }
};

TEST(ExportGuard, AnExceptionGivesTheNeutralResultAfterTheRecovery) {
    bool recovered = false;
    auto recover = [&] { recovered = true; };
    auto seven = [] { return 7; };
    auto throwing = []() -> int { throw std::bad_alloc(); };
    EXPECT_EQ(tarvik::guardExport(-1, seven, recover), 7);
    EXPECT_FALSE(recovered);
    EXPECT_EQ(tarvik::guardExport(-1, throwing, recover), -1);
    EXPECT_TRUE(recovered);
    bool ran = false;
    tarvik::guardExport([&] {
        ran = true;
        throw 3;
    });
    EXPECT_TRUE(ran);
}

TEST_F(AllocationFailures, StartupGivesASequencerThatSweepsOrNone) {
    const WholeSweep before = wholeSweep();
    std::vector<float> trace(kPoints);
    auto start = [] { return startupSA(seqtest::kRecordBound); };
    auto inspect = [&](long k, void *sequencer, bool refused) {
        EXPECT_EQ(sequencer, static_cast<void *>(tarvik::liveDomain())) << k;
        EXPECT_TRUE(sequencer != nullptr || refused) << k;
        if (sequencer == nullptr) return;
        int steps = 0;
        EXPECT_GE(diagCheckConfig(&steps), 1) << k;
        const seqtest::SweepLog log = seqtest::answerSweep(trace.data());
        EXPECT_TRUE(log.complete) << k;
        EXPECT_EQ(log.points, kPoints) << k;
    };
    EXPECT_GT(failEachAllocation(start, inspect, terminateSA), 20);
    expectSameTrace(wholeSweep(), before);
}

TEST_F(AllocationFailures, SettingsAreAppliedWhateverFails) {
    HostLoop *loop = hostLoopCreate(seqtest::kRecordBound);
    ASSERT_NE(loop, nullptr);
    directiveMiscDiagParm(7, -1.0);
    const HostSettings startup = hostStartupSettings();
    HostSettings other = startup;
    other.rbw = 30e3; // another window parameter: the shape table is made again
    std::array<float, kPoints> trace;
    auto sweepOf = [&](const HostSettings &s) {
        static const HostTone tone = {123e3, -30.0};
        trace.fill(NAN);
        EXPECT_EQ(hostLoopConfigure(loop, &s, nullptr), 0);
        HostReceiver receiver;
        hostReceiverInit(&receiver, &tone, 1, -150.0, 0.0, 5u);
        const HostSource source = hostReceiverSource(&receiver);
        HostSweepResult r;
        EXPECT_EQ(hostLoopSweep(loop, &source, trace.data(), &r), 1);
        return trace;
    };
    const std::array<float, kPoints> expected = sweepOf(other);
    sweepOf(startup);
    auto configure = [&] { return hostLoopConfigure(loop, &other, nullptr); };
    auto inspect = [&](long k, int result, bool) {
        EXPECT_EQ(result, 0) << k;
        // Applied again with allocations working, the plan is whole.
        EXPECT_EQ(sweepOf(other), expected) << k;
    };
    auto undo = [&] { hostLoopConfigure(loop, &startup, nullptr); };
    EXPECT_GT(failEachAllocation(configure, inspect, undo), 1);
    hostLoopDestroy(loop);
}

TEST_F(AllocationFailures, WholeSweepsThroughTheHostLoop) {
    const WholeSweep before = wholeSweep();
    ASSERT_EQ(before.result.complete, 1);
    auto inspect = [&](long k, const WholeSweep &s, bool refused) {
        if (!refused) {
            expectSameTrace(s, before);
        }
        if (!s.created || !s.result.complete) return;
        EXPECT_EQ(s.result.points, kPoints) << k;
        for (float v : s.trace) EXPECT_TRUE(std::isfinite(v)) << k;
    };
    EXPECT_GT(failEachAllocation([] { return wholeSweep(); }, inspect, [] {}), 20);
    expectSameTrace(wholeSweep(), before);
}

// The same with the buffer heap failing after k blocks instead.
TEST_F(AllocationFailures, WholeSweepsWithTheBufferHeapFailing) {
    const WholeSweep before = wholeSweep();
    for (int k = 0;; ++k) {
        tarviktest::CountingHeap heap(k);
        const WholeSweep s = wholeSweep();
        EXPECT_EQ(heap.obtained(), heap.released()) << k;
        if (heap.failed() == 0) {
            expectSameTrace(s, before);
            break;
        }
        ASSERT_LT(k, 10000);
        if (!s.created || !s.result.complete) continue;
        // A trace that could not be sized ends the sweep at once, as the
        // changed flag says; the points delivered are trace values.
        EXPECT_TRUE(s.result.points == kPoints || s.result.changed == 1) << k;
        for (int j = 0; j < s.result.points; ++j) EXPECT_TRUE(std::isfinite(s.trace[j])) << k;
    }
    expectSameTrace(wholeSweep(), before);
}

// A window kind's figures are built whole (with their table) or not at
// all, whichever allocation fails; a later build completes them.
TEST_F(AllocationFailures, WindowFiguresAreWholeOrNotBuilt) {
    ASSERT_TRUE(tarvik::ensureWindowFigures(12));
    const double bw3 = tarvik::windowFigures(12)->bw3;
    auto expectWholeOrNone = [&](bool ok, long k) {
        const tarvik::WindowFigures &f = *tarvik::windowFigures(12);
        EXPECT_EQ(ok, f.built) << k;
        if (!f.built) {
            EXPECT_EQ(f.bw3, 1.0) << k;
            return;
        }
        EXPECT_EQ(f.bw3, bw3) << k;
        ASSERT_TRUE(f.table) << k;
        EXPECT_EQ(f.table->points(), tarvik::kShapeTablePoints) << k;
    };
    auto build = [] { return tarvik::ensureWindowFigures(12); };
    auto inspect = [&](long k, bool ok, bool) {
        expectWholeOrNone(ok, k);
        expectWholeOrNone(build(), k);
    };
    tarvik::releaseWindowFigures();
    failEachAllocation(build, inspect, tarvik::releaseWindowFigures);
    for (int k = 0;; ++k) {
        tarviktest::CountingHeap heap(k);
        expectWholeOrNone(build(), k);
        heap.allow(-1);
        expectWholeOrNone(build(), k);
        tarvik::releaseWindowFigures();
        if (heap.failed() == 0) break;
        ASSERT_LT(k, 1000);
    }
}

TEST_F(AllocationFailures, PlantsAreMadeOrIgnored) {
    const WholeSweep before = wholeSweep(true);
    ASSERT_EQ(before.result.changed, 0); // the tilt corrected, nothing missing
    std::vector<double> values(65, 0.5);
    ASSERT_NE(startupSA(seqtest::kRecordBound), nullptr);
    auto plant = [&] {
        plantAifFRV(7, 1, 1, values.data(), 65, 2e4);
        plantDifFRV(7, values.data(), 65, 1e4);
        return tarvik::liveDomain()->chunkProc().compensator().aifResponse(1);
    };
    auto inspect = [&](long k, const tarvik::FreqResponseVec *slot, bool refused) {
        EXPECT_TRUE(slot != nullptr || refused) << k;
        EXPECT_TRUE(slot == nullptr || slot->plantId() == 7) << k;
    };
    // A fresh sequencer: the planted objects go with the old one.
    auto undo = [] { startupSA(seqtest::kRecordBound); };
    EXPECT_GT(failEachAllocation(plant, inspect, undo), 2);
    expectSameTrace(wholeSweep(true), before);
}

TEST_F(AllocationFailures, BinsToTracePoints) {
    std::vector<double> bins(600), buckets(40), expected(40);
    int detector = 0;
    auto convert = [&](double *out) {
        for (size_t i = 0; i < bins.size(); ++i) bins[i] = -60.0 + 20.0 * std::sin(0.05 * double(i));
        std::fill(out, out + 40, NAN);
        support::seedRand15(11);
        processBinsToBuckets(600, bins.data(), 40, out, 1e3, 2e4, detector, 1);
        return 0;
    };
    auto inspect = [&](long k, int, bool) { EXPECT_EQ(buckets, expected) << "detector " << detector << ", " << k; };
    for (detector = 0; detector <= 4; ++detector) {
        convert(expected.data());
        EXPECT_GE(failEachAllocation([&] { return convert(buckets.data()); }, inspect, [] {}), 2);
    }
}

TEST_F(AllocationFailures, SimulatedSignalOrZeros) {
    constexpr int kCount = 256;
    std::vector<double> out(2 * kCount), out2(2 * kCount), expected(2 * kCount), expected2(2 * kCount);
    const std::vector<double> zeros(2 * kCount, 0.0);
    auto generate = [&](double *a, double *b) {
        std::fill(a, a + 2 * kCount, NAN);
        std::fill(b, b + 2 * kCount, NAN);
        support::seedRand15(5);
        return genSimSignal(a, 250e3, 2.5e6, 1, kCount, 1.0, 0, 1e5, b, 0);
    };
    tarvik::releaseSimulatedSignal();
    generate(expected.data(), expected2.data());
    tarvik::releaseSimulatedSignal();
    auto inspect = [&](long k, int, bool refused) {
        EXPECT_TRUE(out == expected || (refused && out == zeros)) << k;
        EXPECT_TRUE(out2 == expected2 || (refused && out2 == zeros)) << k;
    };
    auto call = [&] { return generate(out.data(), out2.data()); };
    EXPECT_GT(failEachAllocation(call, inspect, tarvik::releaseSimulatedSignal), 2);
}

TEST_F(AllocationFailures, CurveFitOrNoObject) {
    const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 5.0}, y = {1.0, 3.0, 4.0, 8.0, 11.0};
    std::array<double, 4> expected, c; // c0..c2, then the centre
    auto fit = [&](std::array<double, 4> &out) {
        out.fill(-1.0);
        performCurveFit(5, x.data(), y.data(), 2);
        coefficientsOfCurveFit(&out[3], out.data());
        return responseOfCurveFit(4.0);
    };
    purgeCurveFitResources();
    fit(expected);
    purgeCurveFitResources();
    auto inspect = [&](long k, double response, bool refused) {
        if (c[3] != -1.0) {
            EXPECT_EQ(c, expected) << k;
            return;
        }
        // No fit object: nothing written, response 0.
        EXPECT_TRUE(refused) << k;
        EXPECT_EQ(response, 0.0) << k;
    };
    EXPECT_GE(failEachAllocation([&] { return fit(c); }, inspect, purgeCurveFitResources), 2);
}

TEST_F(AllocationFailures, MemoryProbe) {
    int expectedKbytes = 0;
    const int expected = testApproxKbytesAvailable(64, &expectedKbytes);
    ASSERT_EQ(expectedKbytes, 64);
    tarvik::vectorRegistry().countFailure(3); // kept across the probe
    int kbytes = 0;
    auto inspect = [&](long k, int result, bool) {
        EXPECT_EQ(result, expected) << k;
        EXPECT_EQ(kbytes, expectedKbytes) << k;
        EXPECT_EQ(tarvik::vectorRegistry().failureCount(), 3) << k;
    };
    EXPECT_GE(failEachAllocation([&] { return testApproxKbytesAvailable(64, &kbytes); }, inspect, [] {}), 1);
}

} // namespace
