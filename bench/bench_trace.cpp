// Per-chunk time of the trace formation at two plans (the start-up plan and
// RBW 100 Hz over the same span): each detector converting a chunk's bins
// into its buckets, and the tone search over a chunk. Ratios against one
// plain pass over the same bins (their maximum), about the least a detector
// that reads every bin must do.
#include "report.hpp"

#include "engine/fft_directive.hpp"
#include "signals/siglock_factory.hpp"
#include "trace/buck_interp.hpp"
#include "trace/signal_render.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

struct PlanRig {
    tarvik::FFTDirective directive{0};
    tarvik::BuckInterp interp{2048};
    tarvik::SiglockFactory factory;

    PlanRig(double rbw, int detector) {
        tarvik::SequencerSettings s;
        s.storeStartupValues();
        s.setRbw(rbw).setDetector(detector);
        directive.configure(s);
        interp.setDirective(&directive);
        factory.configure(directive.shapeVector(), double(directive.fftLength()) / directive.recordLength());
        // Noise about -90 dB with a few tones, the same in every ring slot.
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> noise(-95.0, -85.0), where(0.1, 0.9);
        const int n = directive.keptBins();
        const double z = double(directive.fftLength()) / directive.recordLength();
        for (int slot = 0; slot < 3; ++slot) {
            tarvik::DspVector &bins = interp.slot(slot).BinVec;
            bins.resize(n, false);
            bins.setUnit(tarvik::kUnitDb, 0.0, 1.0);
            std::mt19937 g(7);
            for (int j = 0; j < n; ++j) bins.data()[j] = noise(g);
            for (int t = 0; t < 8; ++t) {
                const double at = where(gen) * n;
                for (int j = std::max(0, int(at - 4 * z)); j < std::min(n, int(at + 4 * z)); ++j) {
                    const double d = (j - at) / z; // natural bins
                    bins.data()[j] = std::fmax(bins.data()[j], -30.0 - 3.01 * d * d / 0.84);
                }
            }
        }
    }
    // The next chunk of the sweep converted (a new sweep after the last).
    void convertNextChunk() {
        if (interp.sweepComplete() || interp.chunkCounter() >= directive.stepCount()) interp.resetSweep();
        interp.chunkFor(false);
        interp.convertChunk(interp.chunkFor(true));
    }
};

constexpr double kRbws[] = {50000.0, 100.0};

std::unique_ptr<PlanRig> rigs[2][5];
PlanRig &rig(int plan, int detector) {
    if (!rigs[plan][detector]) rigs[plan][detector].reset(new PlanRig(kRbws[plan], detector));
    return *rigs[plan][detector];
}

void BM_Detector(benchmark::State &state) {
    PlanRig &r = rig(int(state.range(0)), int(state.range(1)));
    r.interp.resetSweep();
    for (auto _ : state) r.convertNextChunk();
    dspbench::countAllocations(state, [&] { r.convertNextChunk(); });
}

void BM_Lock(benchmark::State &state) {
    PlanRig &r = rig(int(state.range(0)), 0);
    tarvik::ConvChunk &c = r.interp.slot(0);
    auto search = [&] {
        c.resetChunk();
        tarvik::findSiglocks(c, r.factory);
    };
    for (auto _ : state) search();
    dspbench::countAllocations(state, search);
    state.counters["tones"] = c.siglockCount;
}

void BM_Scan(benchmark::State &state) {
    PlanRig &r = rig(int(state.range(0)), 0);
    tarvik::DspVector &bins = r.interp.slot(0).BinVec;
    auto scan = [&] {
        double v;
        benchmark::DoNotOptimize(bins.indexOfMax(&v));
    };
    for (auto _ : state) scan();
    dspbench::countAllocations(state, scan);
}

void chunkArgs(benchmark::internal::Benchmark *b) {
    for (int plan = 0; plan < 2; ++plan)
        for (int detector = 0; detector < 5; ++detector) b->Args({plan, detector});
}

BENCHMARK(BM_Detector)->Apply(chunkArgs);
BENCHMARK(BM_Lock)->Arg(0)->Arg(1);
BENCHMARK(BM_Scan)->Arg(0)->Arg(1);

void printTables(const dspbench::TimeCollector &c) {
    const char *names[] = {"peak", "sample", "negative peak", "average", "normal"};
    for (int plan = 0; plan < 2; ++plan) {
        PlanRig &r = rig(plan, 0);
        const std::string p = std::to_string(plan);
        char title[160];
        std::snprintf(title, sizeof title,
                      "One chunk at RBW %g Hz (%d bins per chunk, %d steps, %.1f bins per bucket): detectors "
                      "and tone search",
                      kRbws[plan], r.directive.keptBins(), r.directive.stepCount(), r.interp.binsPerBucket());
        dspbench::RatioTable t(c, title, "one maximum pass over the chunk's bins");
        for (int d = 0; d < 5; ++d) t.row(names[d], "BM_Detector/" + p + "/" + std::to_string(d), "BM_Scan/" + p);
        t.row("tone search", "BM_Lock/" + p, "BM_Scan/" + p);
    }
}

} // namespace

DSP_BENCH_ALLOCATION_COUNTER

int main(int argc, char **argv) { return dspbench::runAndReport(argc, argv, printTables); }
