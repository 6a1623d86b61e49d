// Memory of the sequencer across sweeps: once the first sweep of a plan has
// sized everything, later sweeps with unchanged settings allocate nothing
// (buffer heap and operator new counted), and a thousand sweeps leave the
// registry totals where they were.
#include "failing_new.hpp" // counts every operator new of this program
#include "sequencer_rig.hpp"
#include "tarvik_testing.hpp"

#include "engine/vector_store.hpp"

namespace {

using seqtest::SequencerFixture;

class Memory : public SequencerFixture {
protected:
    // One sweep of the receiver through the host loop.
    void sweep(HostLoop *loop, HostReceiver &receiver, std::vector<float> &trace) {
        const HostSource source = hostReceiverSource(&receiver);
        HostSweepResult r;
        ASSERT_EQ(hostLoopSweep(loop, &source, trace.data(), &r), 1);
    }
};

// For each plan: two sweeps to size everything, then three that must not
// allocate at all.
TEST_F(Memory, LaterSweepsAllocateNothing) {
    struct Plan {
        const char *name;
        HostSettings settings;
        double misc7;
        bool plant;
    };
    std::vector<Plan> plans;
    HostSettings s = hostStartupSettings();
    plans.push_back({"start-up", s, 1.0, false});
    plans.push_back({"signal search", s, -1.0, false});
    s.pairedSteps = 1;
    plans.push_back({"paired", s, -1.0, false});
    s = hostStartupSettings();
    s.detector = 4;
    s.framesPerStep = 4;
    s.framesAveraged = 2;
    plans.push_back({"normal detector, frames", s, -1.0, false});
    s = hostStartupSettings();
    s.ifCorrection = 1;
    plans.push_back({"IF correction", s, -1.0, true});
    s = hostStartupSettings();
    s.span = 20e6;
    s.rbw = 10e3;
    s.tracePoints = 1001;
    plans.push_back({"wide", s, -1.0, false});

    // The host loop here is the white-box one, over the same sequencer.
    terminateSA();
    HostLoop *loop = hostLoopCreate(seqtest::kRecordBound);
    ASSERT_NE(loop, nullptr);
    const HostTone tones[2] = {{310e3, -20.0}, {-1.2e6, -50.0}};
    for (const Plan &p : plans) {
        SCOPED_TRACE(p.name);
        directiveMiscDiagParm(7, p.misc7);
        ASSERT_EQ(hostLoopConfigure(loop, &p.settings, nullptr), 0);
        if (p.plant) hostPlantIfTilt(3, 1.0, p.settings.sampleRate);
        HostReceiver receiver;
        hostReceiverInit(&receiver, tones, 2, -150.0, 0.0, 7u);
        std::vector<float> trace(size_t(p.settings.tracePoints));
        sweep(loop, receiver, trace);
        sweep(loop, receiver, trace);
        tarviktest::CountingHeap heap;
        const long news = dsptest::NewFailure::made;
        const double kilobytes = tarvik::vectorRegistry().allocatedKilobytes();
        for (int i = 0; i < 3; ++i) sweep(loop, receiver, trace);
        EXPECT_EQ(heap.obtained(), 0);
        EXPECT_EQ(heap.released(), 0);
        EXPECT_EQ(dsptest::NewFailure::made - news, 0);
        EXPECT_EQ(tarvik::vectorRegistry().allocatedKilobytes(), kilobytes);
    }
    hostLoopDestroy(loop);
    ASSERT_NE(startupSA(seqtest::kRecordBound), nullptr); // for the fixture's teardown
}

// A thousand sweeps of a one-step plan: the registry's totals, live stores
// and entries stay as they were after the first.
TEST_F(Memory, ThousandSweepsKeepTheRegistryTotals) {
    terminateSA();
    HostLoop *loop = hostLoopCreate(1024);
    ASSERT_NE(loop, nullptr);
    HostSettings s = hostStartupSettings();
    s.span = 200e3;
    s.tracePoints = 11;
    directiveMiscDiagParm(7, -1.0);
    ASSERT_EQ(hostLoopConfigure(loop, &s, nullptr), 0);
    const HostTone tone = {20e3, -10.0};
    HostReceiver receiver;
    hostReceiverInit(&receiver, &tone, 1, -140.0, 0.0, 3u);
    std::vector<float> trace(11);
    sweep(loop, receiver, trace);
    tarvik::VectorRegistry &registry = tarvik::vectorRegistry();
    const double kilobytes = registry.allocatedKilobytes();
    const int rounded = dumpDspVectorAllocInfo();
    const int live = registry.liveStores();
    const int entries = registry.entriesInUse();
    for (int i = 0; i < 1000; ++i) {
        sweep(loop, receiver, trace);
        if (registry.allocatedKilobytes() != kilobytes || registry.liveStores() != live) {
            ADD_FAILURE() << "sweep " << i;
            break;
        }
    }
    EXPECT_EQ(dumpDspVectorAllocInfo(), rounded);
    EXPECT_EQ(registry.entriesInUse(), entries);
    EXPECT_GT(rounded, 0);
    EXPECT_NEAR(trace[6], -10.0, 0.1); // 20 kHz: point 6 of 11 over 200 kHz
    hostLoopDestroy(loop);
    ASSERT_NE(startupSA(seqtest::kRecordBound), nullptr);
}

} // namespace
