// Complete sweeps through the sequencer's exports, driven by the host loop,
// for the start-up plan and for a wide plan (span 200 MHz, RBW 10 kHz):
// time per sweep, samples per second and the real-time factor, against the
// bare transforms of the same records in the same run (dspi_dft of the
// plan's FFT length, one per block) as the floor. The receiver's samples
// are made once and replayed, and the time in the sample source is taken
// off, so the sweep times exclude the simulation; the simulation of a
// sweep's blocks is timed apart. Sweeps and floor are timed in processor
// time of the thread (the machine may be shared). A last pass attaches
// a stage clock to the chunk processor and shows where a sweep's time goes.
#include "host_loop.h"
#include "libdsp.h"
#include "tarvik.h"

#include "engine/sequencer.hpp"

#include "report.hpp"
#include "stage_clock.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

DSP_BENCH_ALLOCATION_COUNTER

namespace {

using tarvik::ChunkStage;
using tarvik::kChunkStages;

constexpr int kRecordBound = 1 << 16;

struct Plan {
    const char *name;
    double span, rbw;
};
const Plan kPlans[] = {{"start-up", 5e6, 50e3}, {"wide", 200e6, 10e3}};
constexpr int kPlanCount = 2;

const char *const kStageNames[kChunkStages] = {"window+padding", "transform", "dB conversion", "averaging",
                                               "tone search",    "correction", "to buckets",   "rendering"};

// Processor time of this thread: the sweep and its floor are timed by it,
// so that time the machine gives to other work counts for neither.
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A sweep's blocks as the receiver made them, handed out again in order.
struct Recording {
    std::vector<std::vector<double>> blocks;
    size_t next = 0;
};

struct Recorder {
    HostSource inner;
    Recording *recording;
};

int recordBlock(void *context, const HostBlock *block, double *iq, int header[10]) {
    Recorder &r = *static_cast<Recorder *>(context);
    const int failed = r.inner.fill(r.inner.context, block, iq, header);
    if (failed == 0) r.recording->blocks.emplace_back(iq, iq + 2 * size_t(block->samples));
    return failed;
}

int replayBlock(void *context, const HostBlock *block, double *iq, int header[10]) {
    Recording &r = *static_cast<Recording *>(context);
    if (r.blocks.empty()) return 1;
    const std::vector<double> &b = r.blocks[r.next];
    r.next = (r.next + 1) % r.blocks.size();
    std::memcpy(iq, b.data(), sizeof(double) * std::min(b.size(), 2 * size_t(block->samples)));
    header[0] = 1;
    return 0;
}

// Everything one plan needs, made once.
struct PlanRig {
    HostSettings settings{};
    std::vector<HostTone> tones;
    Recording recording;
    std::vector<float> trace;
    HostSweepResult figures{};
    int fftLength = 0;
    double signalSeconds = 0; // duration of the sweep's samples at the sample rate
};

HostLoop *gLoop = nullptr;
PlanRig gRigs[kPlanCount];
int gConfigured = -1;

// Plans rig p's settings (when not the current plan) with tone search on.
void configure(int p) {
    if (gConfigured == p) return;
    directiveMiscDiagParm(7, -1.0);
    hostLoopConfigure(gLoop, &gRigs[p].settings, nullptr);
    gConfigured = p;
}

void prepareRigs() {
    gLoop = hostLoopCreate(kRecordBound);
    for (int p = 0; p < kPlanCount; ++p) {
        PlanRig &rig = gRigs[p];
        rig.settings = hostStartupSettings();
        rig.settings.span = kPlans[p].span;
        rig.settings.rbw = kPlans[p].rbw;
        rig.trace.assign(size_t(rig.settings.tracePoints), 0.0f);
        for (int t = 0; t < 5; ++t) rig.tones.push_back({(t - 2) * 0.19 * kPlans[p].span, -20.0 - 10 * t});
        configure(p);
        HostReceiver receiver;
        hostReceiverInit(&receiver, rig.tones.data(), int(rig.tones.size()), -140.0, 0.0, 11u);
        Recorder recorder = {hostReceiverSource(&receiver), &rig.recording};
        const HostSource source = {&recorder, recordBlock};
        hostLoopSweep(gLoop, &source, rig.trace.data(), &rig.figures);
        rig.fftLength = tarvik::liveDomain()->directive().fftLength();
        rig.signalSeconds = double(rig.figures.blocks) * rig.figures.recordLength / rig.figures.sampleRate;
    }
}

void BM_Sweep(benchmark::State &state) {
    const int p = int(state.range(0));
    PlanRig &rig = gRigs[p];
    configure(p);
    const HostSource source = {&rig.recording, replayBlock};
    HostSweepResult r;
    for (auto _ : state) {
        rig.recording.next = 0;
        const double t0 = threadSeconds();
        hostLoopSweep(gLoop, &source, rig.trace.data(), &r);
        benchmark::DoNotOptimize(rig.trace.data());
        // The replay's copies are the receiver's work: not counted.
        state.SetIterationTime(threadSeconds() - t0 - r.sourceSeconds);
    }
    if (!r.complete) state.SkipWithError("sweep did not complete");
    dspbench::countAllocations(state, [&] {
        rig.recording.next = 0;
        hostLoopSweep(gLoop, &source, rig.trace.data(), &r);
    });
}

// One forward and one inverse transform of the plan's FFT length per block
// (the forward scales by 1/L, so the values stay as they are); the time of
// a sweep's forward transforms is half of it.
void BM_BareTransforms(benchmark::State &state) {
    const int p = int(state.range(0));
    PlanRig &rig = gRigs[p];
    const int blocks = rig.figures.blocks;
    dsp_object v;
    dsp_init(&v);
    v.points = rig.fftLength;
    v.complex = 1;
    dsp_alloc(&v);
    std::memset(v.data, 0, sizeof(double) * 2 * size_t(rig.fftLength));
    const std::vector<double> &first = rig.recording.blocks.front();
    std::memcpy(v.data, first.data(), sizeof(double) * std::min(first.size(), 2 * size_t(rig.fftLength)));
    // Enough transforms between two clock readings that the readings do
    // not count (the start-up sweep's are 128 points).
    const int repeats = std::max(1, (1 << 17) / std::max(1, blocks * rig.fftLength));
    for (auto _ : state) {
        const double t0 = threadSeconds();
        for (int i = 0; i < repeats; ++i) {
            for (int b = 0; b < blocks; ++b) {
                dspi_dft(&v, 0);
                dspi_dft(&v, 1);
            }
        }
        benchmark::DoNotOptimize(v.data);
        state.SetIterationTime((threadSeconds() - t0) / repeats);
    }
    dsp_destroy(&v);
}

// The simulated receiver making one sweep's blocks (reported apart).
void BM_Simulation(benchmark::State &state) {
    const int p = int(state.range(0));
    PlanRig &rig = gRigs[p];
    HostReceiver receiver;
    hostReceiverInit(&receiver, rig.tones.data(), int(rig.tones.size()), -140.0, 0.0, 11u);
    const HostSource source = hostReceiverSource(&receiver);
    std::vector<double> iq(2 * size_t(rig.figures.recordLength));
    int header[10] = {};
    HostBlock block = {0.0, rig.figures.sampleRate, rig.figures.recordLength, 0, 0, 0};
    for (auto _ : state) {
        for (int b = 0; b < rig.figures.blocks; ++b) source.fill(source.context, &block, iq.data(), header);
        benchmark::DoNotOptimize(iq.data());
    }
}

using benchstage::StageTimes;

// The stages of the chunk processing within whole sweeps, with the stage
// clock on (its readings cost a little time of their own): each stage's
// share, and what the sweep spends outside the blocks.
void printStageSplit(int p) {
    PlanRig &rig = gRigs[p];
    configure(p);
    StageTimes clock;
    tarvik::ChunkProc &proc = tarvik::liveDomain()->chunkProc();
    proc.setStageClock(&clock);
    const HostSource source = {&rig.recording, replayBlock};
    constexpr int kSweeps = 200;
    HostSweepResult r;
    double seconds = 0;
    for (int i = 0; i < kSweeps; ++i) {
        rig.recording.next = 0;
        hostLoopSweep(gLoop, &source, rig.trace.data(), &r);
        seconds += r.seconds - r.sourceSeconds;
    }
    const double sweepNs = seconds * 1e9 / kSweeps;
    proc.setStageClock(nullptr);
    double staged = 0;
    std::printf("\n  %s: where a sweep's time goes (ns per sweep and per block, stage clock on: %.0f ns a sweep)\n",
                kPlans[p].name, sweepNs);
    for (int s = 0; s < kChunkStages; ++s) {
        const double ns = clock.ns[s] / kSweeps;
        staged += ns;
        std::printf("    %-28s %12.0f %9.0f  %5.1f %%\n", kStageNames[s], ns, ns / r.blocks, 100.0 * ns / sweepNs);
    }
    const double rest = sweepNs - staged;
    std::printf("    %-28s %12.0f %9.0f  %5.1f %%\n", "outside the blocks", rest, rest / r.blocks, 100.0 * rest / sweepNs);
    std::printf("      (requests, deposits, step bookkeeping, trace hand-over: %d requests, %d blocks a sweep)\n",
                r.requests, r.blocks);
}

void printTables(const dspbench::TimeCollector &c) {
    std::printf("\nComplete sweeps through the exports (samples replayed; simulation apart)\n");
    std::printf("  %-9s %6s %6s %6s %12s %12s %12s %8s %10s %8s %7s\n", "plan", "steps", "N", "FFT", "sweep ns",
                "floor ns", "sim ns", "ratio", "Msample/s", "RTF", "allocs");
    for (int p = 0; p < kPlanCount; ++p) {
        const PlanRig &rig = gRigs[p];
        const std::string arg = "/" + std::to_string(p);
        const std::string sweepName = "BM_Sweep" + arg + "/manual_time";
        const double sweep = c.median(sweepName);
        const double floor = 0.5 * c.median("BM_BareTransforms" + arg + "/manual_time");
        const double sim = c.median("BM_Simulation" + arg);
        const double samples = double(rig.figures.blocks) * rig.figures.recordLength;
        std::printf("  %-9s %6d %6d %6d %12.0f %12.0f %12.0f %8.2f %10.2f %8.4f %7.2g\n", kPlans[p].name,
                    rig.figures.steps, rig.figures.recordLength, rig.fftLength, sweep, floor, sim, sweep / floor,
                    samples / sweep * 1e3, sweep * 1e-9 / rig.signalSeconds, c.allocs(sweepName));
    }
    std::printf("  ratio = sweep time / time of the bare transforms of its blocks (floor)\n"
                "  RTF = sweep time / duration of its samples at the sample rate (below 1: faster than real time)\n");
    for (int p = 0; p < kPlanCount; ++p) printStageSplit(p);
}

} // namespace

BENCHMARK(BM_Sweep)->DenseRange(0, kPlanCount - 1)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_BareTransforms)->DenseRange(0, kPlanCount - 1)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_Simulation)->DenseRange(0, kPlanCount - 1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    prepareRigs();
    const int result = dspbench::runAndReport(argc, argv, printTables);
    hostLoopDestroy(gLoop);
    return result;
}
