// Per-chunk time of the trace formation at two plans (the start-up plan and
// RBW 100 Hz over the same span): each detector converting a chunk's bins
// into its buckets, and the tone search over a chunk. Ratios against one
// plain pass over the same bins (their maximum), the least any detector
// must do.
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
    // One sweep of conversions; returns the chunks converted.
    int sweep() {
        interp.resetSweep();
        int chunks = 0;
        while (chunks < directive.stepCount() && !interp.sweepComplete()) {
            interp.chunkFor(false);
            tarvik::ConvChunk &c = interp.chunkFor(true);
            interp.convertChunk(c);
            ++chunks;
        }
        return chunks;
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
    int chunks = 1;
    for (auto _ : state) chunks = r.sweep();
    state.counters["chunks"] = chunks;
}

void BM_Lock(benchmark::State &state) {
    PlanRig &r = rig(int(state.range(0)), 0);
    tarvik::ConvChunk &c = r.interp.slot(0);
    int found = 0;
    for (auto _ : state) {
        c.resetChunk();
        tarvik::findSiglocks(c, r.factory);
        found = c.siglockCount;
    }
    state.counters["tones"] = found;
}

void BM_Scan(benchmark::State &state) {
    PlanRig &r = rig(int(state.range(0)), 0);
    tarvik::DspVector &bins = r.interp.slot(0).BinVec;
    for (auto _ : state) {
        double v;
        benchmark::DoNotOptimize(bins.indexOfMax(&v));
    }
}

void chunkArgs(benchmark::internal::Benchmark *b) {
    for (int plan = 0; plan < 2; ++plan)
        for (int detector = 0; detector < 5; ++detector) b->Args({plan, detector});
}

BENCHMARK(BM_Detector)->Apply(chunkArgs);
BENCHMARK(BM_Lock)->Arg(0)->Arg(1);
BENCHMARK(BM_Scan)->Arg(0)->Arg(1);

void printTable(const dspbench::TimeCollector &c) {
    const char *names[] = {"peak", "sample", "negative peak", "average", "normal"};
    std::printf("\nper chunk, ratio = time / one max pass over the chunk's bins\n");
    for (int plan = 0; plan < 2; ++plan) {
        PlanRig &r = rig(plan, 0);
        const std::string p = std::to_string(plan);
        const double scan = c.times.at("BM_Scan/" + p);
        std::printf("RBW %g Hz: %d bins per chunk, %d steps, %.1f bins per bucket\n", kRbws[plan],
                    r.directive.keptBins(), r.directive.stepCount(), r.interp.binsPerBucket());
        for (int d = 0; d < 5; ++d) {
            const double sweep = c.times.at("BM_Detector/" + p + "/" + std::to_string(d));
            const double perChunk = sweep / r.directive.stepCount();
            std::printf("  %-14s %10.0f ns  ratio %6.2f\n", names[d], perChunk, perChunk / scan);
        }
        const double lock = c.times.at("BM_Lock/" + p);
        std::printf("  %-14s %10.0f ns  ratio %6.2f\n", "tone search", lock, lock / scan);
    }
}

} // namespace

int main(int argc, char **argv) { return dspbench::runAndReport(argc, argv, printTable); }
