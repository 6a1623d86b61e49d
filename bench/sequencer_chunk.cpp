// The sequencer's per-chunk path: the time of one block through the chunk
// processing, split by stage (window and padding, transform, dB conversion,
// averaging, tone search, IF correction, conversion to buckets, rendering),
// against the bare dspi_dft of the same FFT length in the same run, for the
// start-up plan and for RBW 1 kHz and 100 Hz (tone search, rendering and
// IF correction switched on; three tones in noise). A second run of each
// plan averages 4 acquisitions of power per step, for the averaging stage.
// Stage times are medians over the repetitions; the allocations per block
// are counted after the timed loop.
#include "libdsp.h"

#include "engine/acq_chunk.hpp"
#include "engine/chunk_proc.hpp"
#include "engine/fft_directive.hpp"
#include "engine/progress_vector.hpp"
#include "engine/settings.hpp"

#include "report.hpp"
#include "stage_clock.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using tarvik::ChunkStage;
using tarvik::kChunkStages;

constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxRecord = 1 << 17;

struct Plan {
    const char *name;
    double rbw;
    int framesAveraged;
    int floorPlan; // the plan whose dspi_dft run is the floor
};
const Plan kPlans[] = {{"start-up", 50000.0, 1, 0},     {"rbw-1k", 1000.0, 1, 1},     {"rbw-100", 100.0, 1, 2},
                       {"start-up-avg4", 50000.0, 4, 0}, {"rbw-1k-avg4", 1000.0, 4, 1}, {"rbw-100-avg4", 100.0, 4, 2}};
constexpr int kPlanCount = int(sizeof kPlans / sizeof kPlans[0]);

const char *const kStageNames[kChunkStages] = {"window+padding", "transform", "dB conversion", "averaging",
                                               "tone search",    "correction", "to buckets",   "rendering"};

using Clock = benchstage::StageTimes;

struct Split {
    std::vector<double> ns[kChunkStages]; // per block, one entry per repetition
    int fftLength = 0;
    int keptBins = 0;
    int recordLength = 0;
};
Split gSplit[kPlanCount];

// The sequencer's parts for one plan, with one chunk of three tones in noise.
struct Rig {
    tarvik::FFTDirective directive{kMaxRecord};
    tarvik::ChunkProc proc{2048};
    tarvik::AcqChunk chunk{"BenchChunk", kMaxRecord};
    std::unique_ptr<tarvik::ProgressVector> trace;

    explicit Rig(const Plan &p) {
        tarvik::SequencerSettings s;
        s.storeStartupValues();
        s.rbw = p.rbw;
        s.framesAveraged = p.framesAveraged;
        s.framesPerStep = p.framesAveraged;
        s.ifCorrection = 1;
        directive.setMiscDiagParm(7, -1.0); // tone search, rendering, skirts on
        directive.configure(s);
        proc.attachDirective(&directive);
        trace = std::make_unique<tarvik::ProgressVector>(directive.tracePoints() + 5, false);
        trace->setLimits(-500.0, 500.0);
        // Gentle responses over the whole IF.
        std::vector<double> dif(201), aif(401);
        for (size_t i = 0; i < dif.size(); ++i) dif[i] = 0.5 * std::sin(0.05 * double(i));
        for (size_t i = 0; i < aif.size(); ++i) aif[i] = 0.01 * double(i) - 2.0;
        proc.plantDif(1, dif.data(), int(dif.size()), directive.sampleRate() / 200.0);
        proc.plantAif(1, 1, 1, aif.data(), int(aif.size()), 1.0e5);

        const int n = directive.recordLength();
        std::vector<double> a(size_t(2 * n));
        std::mt19937 rng(1);
        std::normal_distribution<double> g(0.0, 1e-3);
        const double tones[3] = {0.0123, 0.151, -0.0877};
        for (int k = 0; k < n; ++k) {
            double re = g(rng), im = g(rng);
            for (double f : tones) {
                re += 0.1 * std::cos(kTwoPi * f * k);
                im += 0.1 * std::sin(kTwoPi * f * k);
            }
            a[size_t(2 * k)] = re;
            a[size_t(2 * k + 1)] = im;
        }
        int header[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        chunk.deposit(a.data(), header, nullptr, n, true, false);
        chunk.prepare(directive.sampleRate());
        newSweep();
    }

    void newSweep() {
        proc.startSweep();
        trace->reset();
        step = 0;
        frame = 0;
    }

    // One block at the next step (the same step for all frames of an
    // average); a new sweep when the last step is done.
    void block() {
        if (++frame >= directive.framesAveraged() || step == 0) {
            frame = 0;
            ++step;
        }
        chunk.stepIndex = step;
        proc.processChunk(chunk, *trace);
        if (proc.stepsConverted() >= directive.stepCount()) newSweep();
    }

    int step = 0;
    int frame = 0;
};

void BM_chunk(benchmark::State &state) {
    const int p = int(state.range(0));
    Rig rig(kPlans[p]);
    Clock clock;
    for (int warm = 0; warm < 4; ++warm) rig.block();
    rig.proc.setStageClock(&clock);
    double blocks = 0;
    for (auto _ : state) {
        rig.block();
        blocks += 1;
    }
    rig.proc.setStageClock(nullptr);
    dspbench::countAllocations(state, [&] { rig.block(); });
    Split &s = gSplit[p];
    for (int i = 0; i < kChunkStages; ++i) s.ns[i].push_back(clock.ns[i] / blocks);
    s.fftLength = rig.directive.fftLength();
    s.keptBins = rig.directive.keptBins();
    s.recordLength = rig.directive.recordLength();
    state.SetLabel(std::string(kPlans[p].name) + " L=" + std::to_string(s.fftLength));
}

// The bare transform of the plan's FFT length: the floor of a block.
void BM_dft(benchmark::State &state) {
    const int p = int(state.range(0));
    tarvik::FFTDirective d(kMaxRecord);
    tarvik::SequencerSettings s;
    s.storeStartupValues();
    s.rbw = kPlans[p].rbw;
    d.configure(s);
    const int n = d.fftLength();
    dsp_object v;
    dsp_init(&v);
    v.points = n;
    v.complex = 1;
    if (dsp_alloc(&v) < 0) {
        state.SkipWithError("allocation failed");
        return;
    }
    for (int i = 0; i < 2 * n; ++i) v.data[i] = std::sin(0.37 * i);
    dspi_dft(&v, 0);
    dspi_dft(&v, 1);
    // A forward and an inverse transform per iteration (the pair keeps the
    // values' scale); the time of one transform is half of it.
    for (auto _ : state) {
        dspi_dft(&v, 0);
        dspi_dft(&v, 1);
        benchmark::DoNotOptimize(v.data);
        benchmark::ClobberMemory();
    }
    dsp_destroy(&v);
    state.SetLabel(std::string(kPlans[p].name) + " L=" + std::to_string(n));
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void printSplit(const dspbench::TimeCollector &c) {
    std::printf("\nPer-block time by stage, ns; ratio = stage time / time of the bare dspi_dft of the\n"
                "plan's FFT length (below 1: the stage costs less than the transform alone)\n");
    for (int p = 0; p < kPlanCount; ++p) {
        const Split &s = gSplit[p];
        const double dft = c.median("BM_dft/" + std::to_string(kPlans[p].floorPlan)) / 2;
        const std::string chunk = "BM_chunk/" + std::to_string(p);
        if (s.ns[0].empty() || std::isnan(dft)) continue;
        std::printf("\n%s: N = %d, FFT length %d, kept bins %d; dspi_dft %.0f ns; allocations per block %.2g\n",
                    kPlans[p].name, s.recordLength, s.fftLength, s.keptBins, dft, c.allocs(chunk));
        double total = 0;
        for (int i = 0; i < kChunkStages; ++i) {
            const double ns = medianOf(s.ns[i]);
            total += ns;
            std::printf("  %-15s %11.0f  ratio %6.3f\n", kStageNames[i], ns, ns / dft);
        }
        std::printf("  %-15s %11.0f  ratio %6.3f\n", "all stages", total, total / dft);
        std::printf("  %-15s %11.0f  ratio %6.3f\n", "whole block", c.median(chunk), c.median(chunk) / dft);
    }
}

} // namespace

int main(int argc, char **argv) {
    for (int p = 0; p < kPlanCount; ++p) {
        if (kPlans[p].floorPlan == p) benchmark::RegisterBenchmark("BM_dft", BM_dft)->Arg(p);
        benchmark::RegisterBenchmark("BM_chunk", BM_chunk)->Arg(p);
    }
    const int rc = dspbench::runAndReport(argc, argv, printSplit);
    dsp_free_internal();
    return rc;
}

DSP_BENCH_ALLOCATION_COUNTER
