// Streaming filters on 4096-sample complex blocks, against liquid-dsp in the
// same run: dspd_fir with 16, 64, 256 and 1024 real taps (firfilt_crcf),
// the 39-tap linear-phase halving filter through dspd_sfir (firfilt_crcf
// with the same taps; with the halving, firdecim_crcf), and the multi-stage
// resampler dsph_rsmp at ratios 2, 3.7 and 10 (resamp_crcf with its default
// design). Every call carries its history, as a stream does. Throughput is
// input samples per second; the table at the end gives dsp's throughput
// over liquid-dsp's. dsp computes in double precision, liquid-dsp in single
// precision.
#include "libdsp.h"

#include "report.hpp"

#include <benchmark/benchmark.h>

#if defined(DSP_HAVE_LIQUID)
#include <complex>
// liquid.h declares its complex types as C99 complex; in C++ they are
// std::complex when <complex> comes first.
#include <liquid/liquid.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBlock = 4096;
const int kTaps[] = {16, 64, 256, 1024};
// Resampling ratios ×10 (benchmark arguments are integers).
const int kRatios10[] = {20, 37, 100};

struct Vector {
    dsp_object v;
    Vector() { dsp_init(&v); }
    ~Vector() { dsp_destroy(&v); }
    Vector(const Vector &) = delete;
    Vector &operator=(const Vector &) = delete;
};

void randomBlock(dsp_object *v) {
    v->points = kBlock;
    v->complex = 1;
    if (dsp_alloc(v) != 0) std::abort();
    std::mt19937 gen(7u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < 2 * kBlock; ++i) v->data[i] = u(gen);
}

// Low-pass taps (cut-off 0.2 cycles per sample) of length n.
void lowPass(dsp_object *h, int n) {
    h->points = n;
    h->complex = 0;
    if (dspc_fir(h, 3, 0.2, 0.0) != 0) std::abort();
}

// Full 39-tap response of the halving filter's half.
std::vector<double> halvingTaps() {
    Vector half;
    if (dspc_fir2(&half.v, 101) != 0) std::abort();
    const int a = half.v.points;
    std::vector<double> full(size_t(2 * a - 1));
    for (int k = 0; k < a; ++k) full[size_t(k)] = full[size_t(2 * a - 2 - k)] = half.v.data[k];
    return full;
}

void setThroughput(benchmark::State &state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

void BM_dsp_fir(benchmark::State &state) {
    Vector in, out, taps, history;
    randomBlock(&in.v);
    lowPass(&taps.v, int(state.range(0)));
    for (auto _ : state) {
        dspd_fir(&in.v, &out.v, &taps.v, &history.v);
        benchmark::DoNotOptimize(out.v.data);
        benchmark::ClobberMemory();
    }
    setThroughput(state);
}

void BM_dsp_sfir(benchmark::State &state) {
    Vector in, out, half, history;
    randomBlock(&in.v);
    dspc_fir2(&half.v, 101);
    for (auto _ : state) {
        dspd_sfir(&in.v, &out.v, &half.v, 1, 0, &history.v);
        benchmark::DoNotOptimize(out.v.data);
        benchmark::ClobberMemory();
    }
    setThroughput(state);
}

// The halving stage of the resampler: dspd_sfir then dspd_deci by 2.
void BM_dsp_sfir_deci2(benchmark::State &state) {
    Vector in, mid, out, half, history, phase;
    randomBlock(&in.v);
    dspc_fir2(&half.v, 101);
    for (auto _ : state) {
        dspd_sfir(&in.v, &mid.v, &half.v, 1, 0, &history.v);
        dspd_deci(&mid.v, &out.v, 2, &phase.v);
        benchmark::DoNotOptimize(out.v.data);
        benchmark::ClobberMemory();
    }
    setThroughput(state);
}

void BM_dsp_rsmp(benchmark::State &state) {
    const double ratio = double(state.range(0)) / 10.0;
    Vector in, out, scratch;
    randomBlock(&in.v);
    dsph_rsmp_coef c;
    dsph_rsmp_state s;
    dsph_rsmp_coef_init(&c);
    dsph_rsmp_state_init(&s);
    if (dsph_rsmp_coef_alloc(&c, 0) != 0 || dsph_rsmp_coef_setup(&c, ratio, 0, 0) != 0 ||
        dsph_rsmp_state_reset(&c, &s) != 0)
        std::abort();
    for (auto _ : state) {
        out.v.points = kBlock;
        dsph_rsmp(&in.v, &out.v, &scratch.v, &c, &s);
        benchmark::DoNotOptimize(out.v.data);
        benchmark::ClobberMemory();
    }
    dsph_rsmp_state_destroy(&s);
    dsph_rsmp_coef_destroy(&c);
    setThroughput(state);
}

#if defined(DSP_HAVE_LIQUID)
using cf = liquid_float_complex;

std::vector<cf> liquidBlock() {
    Vector in;
    randomBlock(&in.v);
    std::vector<cf> x(kBlock);
    for (int i = 0; i < kBlock; ++i) x[size_t(i)] = cf(float(in.v.data[2 * i]), float(in.v.data[2 * i + 1]));
    return x;
}

std::vector<float> toFloat(const double *h, int n) { return std::vector<float>(h, h + n); }

void runFirfilt(benchmark::State &state, std::vector<float> h) {
    firfilt_crcf q = firfilt_crcf_create(h.data(), unsigned(h.size()));
    std::vector<cf> x = liquidBlock(), y(kBlock);
    for (auto _ : state) {
        firfilt_crcf_execute_block(q, x.data(), kBlock, y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    firfilt_crcf_destroy(q);
    setThroughput(state);
}

void BM_liquid_firfilt(benchmark::State &state) {
    Vector taps;
    lowPass(&taps.v, int(state.range(0)));
    runFirfilt(state, toFloat(taps.v.data, taps.v.points));
}

void BM_liquid_firfilt_halving(benchmark::State &state) {
    const std::vector<double> h = halvingTaps();
    runFirfilt(state, toFloat(h.data(), int(h.size())));
}

void BM_liquid_firdecim2(benchmark::State &state) {
    const std::vector<double> hd = halvingTaps();
    std::vector<float> h = toFloat(hd.data(), int(hd.size()));
    firdecim_crcf q = firdecim_crcf_create(2, h.data(), unsigned(h.size()));
    std::vector<cf> x = liquidBlock(), y(kBlock / 2);
    for (auto _ : state) {
        firdecim_crcf_execute_block(q, x.data(), kBlock / 2, y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    firdecim_crcf_destroy(q);
    setThroughput(state);
}

void BM_liquid_resamp(benchmark::State &state) {
    const double ratio = double(state.range(0)) / 10.0;
    resamp_crcf q = resamp_crcf_create_default(float(1.0 / ratio));
    std::vector<cf> x = liquidBlock(), y(kBlock + 64);
    for (auto _ : state) {
        unsigned ny = 0;
        resamp_crcf_execute_block(q, x.data(), kBlock, y.data(), &ny);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    resamp_crcf_destroy(q);
    setThroughput(state);
}
#endif

// Collects the per-iteration times while printing as usual.
void printRatios(const dspbench::TimeCollector &c) {
#if defined(DSP_HAVE_LIQUID)
    std::printf("\nThroughput in input samples per second, 4096-sample complex blocks.\n"
                "Ratio = dsp / liquid-dsp (above 1: dsp faster). dsp in double precision, "
                "liquid-dsp in single precision.\n");
    auto row = [&](const std::string &label, const std::string &ours, const std::string &peer) {
        auto a = c.times.find(ours), b = c.times.find(peer);
        if (a == c.times.end() || b == c.times.end()) return;
        // Times are per block (ns); throughput = samples / time.
        const double ta = a->second * 1e-9, tb = b->second * 1e-9;
        std::printf("  %-34s dsp %8.2f MS/s  liquid %8.2f MS/s  ratio %5.2f (double vs single precision)\n",
                    label.c_str(), kBlock / ta * 1e-6, kBlock / tb * 1e-6, tb / ta);
    };
    for (int t : kTaps)
        row("dspd_fir " + std::to_string(t) + " taps", "BM_dsp_fir/" + std::to_string(t),
            "BM_liquid_firfilt/" + std::to_string(t));
    row("dspd_sfir 39-tap halving filter", "BM_dsp_sfir", "BM_liquid_firfilt_halving");
    row("dspd_sfir + dspd_deci by 2", "BM_dsp_sfir_deci2", "BM_liquid_firdecim2");
    for (int r : kRatios10) {
        char label[64];
        std::snprintf(label, sizeof label, "dsph_rsmp ratio %.1f", r / 10.0);
        row(label, "BM_dsp_rsmp/" + std::to_string(r), "BM_liquid_resamp/" + std::to_string(r));
    }
#else
    (void)c;
    std::printf("\nliquid-dsp not installed (scripts/install-bench-deps): no ratios.\n");
#endif
}

} // namespace

int main(int argc, char **argv) {
    for (int t : kTaps) {
        benchmark::RegisterBenchmark("BM_dsp_fir", BM_dsp_fir)->Arg(t);
#if defined(DSP_HAVE_LIQUID)
        benchmark::RegisterBenchmark("BM_liquid_firfilt", BM_liquid_firfilt)->Arg(t);
#endif
    }
    benchmark::RegisterBenchmark("BM_dsp_sfir", BM_dsp_sfir);
    benchmark::RegisterBenchmark("BM_dsp_sfir_deci2", BM_dsp_sfir_deci2);
#if defined(DSP_HAVE_LIQUID)
    benchmark::RegisterBenchmark("BM_liquid_firfilt_halving", BM_liquid_firfilt_halving);
    benchmark::RegisterBenchmark("BM_liquid_firdecim2", BM_liquid_firdecim2);
#endif
    for (int r : kRatios10) {
        benchmark::RegisterBenchmark("BM_dsp_rsmp", BM_dsp_rsmp)->Arg(r);
#if defined(DSP_HAVE_LIQUID)
        benchmark::RegisterBenchmark("BM_liquid_resamp", BM_liquid_resamp)->Arg(r);
#endif
    }
    const int rc = dspbench::runAndReport(argc, argv, printRatios);
    dsp_free_internal();
    return rc;
}
