// Streaming filters on 4096-sample complex blocks, every call carrying its
// history as a stream does:
// - dspd_fir with 16, 64, 256 and 1024 real taps and with complex taps,
//   against a plain loop of the same arithmetic in double precision (the
//   outputs accumulated tap by tap over the block, compiled for AVX2 where
//   the processor has it) and against liquid-dsp (firfilt_crcf and
//   firfilt_cccf, single precision);
// - the 39-tap linear-phase halving filter through dspd_sfir, alone and
//   followed by dspd_deci by 2, against liquid-dsp's firfilt and firdecim;
// - the multi-stage resampler dsph_rsmp at ratios 2, 3.7 and 10 against
//   liquid-dsp's resamp_crcf with its default design.
// Every ratio is a time ratio (below 1: dsp faster); dsp computes in double
// precision, liquid-dsp in single precision.
#include "libdsp.h"

#include "report.hpp"
#include "simd_target.hpp"

#include <benchmark/benchmark.h>

#if defined(DSP_HAVE_LIQUID)
#include <complex>
// liquid.h declares its complex types as C99 complex; in C++ they are
// std::complex when <complex> comes first.
#include <liquid/liquid.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

DSP_BENCH_ALLOCATION_COUNTER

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

// Low-pass taps (cut-off 0.2 cycles per sample) of length n; complex taps
// are the same response shifted up by 0.05 cycles per sample.
void lowPass(dsp_object *h, int n, bool complexTaps) {
    h->points = n;
    h->complex = 0;
    if (dspc_fir(h, 3, 0.2, 0.0) != 0) std::abort();
    if (!complexTaps) return;
    if (dspi_rtoc(h) != 0) std::abort();
    for (int k = 0; k < n; ++k) {
        const double a = 2 * 3.141592653589793 * 0.05 * k, re = h->data[2 * k];
        h->data[2 * k] = re * std::cos(a);
        h->data[2 * k + 1] = re * std::sin(a);
    }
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

// Times op and counts its allocations.
template <class Op> void timeCalls(benchmark::State &state, Op op) {
    op(); // fills caches and histories
    for (auto _ : state) {
        op();
        benchmark::ClobberMemory();
    }
    dspbench::countAllocations(state, op);
}

void BM_dsp_fir(benchmark::State &state, bool complexTaps) {
    Vector in, out, taps, history;
    randomBlock(&in.v);
    lowPass(&taps.v, int(state.range(0)), complexTaps);
    timeCalls(state, [&] { dspd_fir(&in.v, &out.v, &taps.v, &history.v); });
}

// The plain loop: the stream (history then block) in one buffer, each
// output the sum over the taps from the oldest sample to the newest,
// accumulated tap by tap over the whole block so that the compiler
// vectorises it over the outputs.
template <bool ComplexTaps> void plainFir(const double *x, const double *h, int taps, double *y, int n) {
    for (int i = 0; i < 2 * n; ++i) y[i] = 0.0;
    for (int k = taps - 1; k >= 0; --k) {
        const double *xk = x + 2 * (taps - 1 - k);
        const double hr = ComplexTaps ? h[2 * k] : h[k], hi = ComplexTaps ? h[2 * k + 1] : 0.0;
        for (int i = 0; i < n; ++i) {
            const double xr = xk[2 * i], xi = xk[2 * i + 1];
            if (ComplexTaps) {
                y[2 * i] += hr * xr - hi * xi;
                y[2 * i + 1] += hr * xi + hi * xr;
            } else {
                y[2 * i] += hr * xr;
                y[2 * i + 1] += hr * xi;
            }
        }
    }
}

DSP_SIMD_AVX2_BEGIN("avx2")
template <bool ComplexTaps> void plainFirAvx2(const double *x, const double *h, int taps, double *y, int n) {
    plainFir<ComplexTaps>(x, h, taps, y, n);
}
DSP_SIMD_AVX2_END
bool haveAvx2() { return dsp::simd::processorHasAvx2(false); }

void BM_plain_fir(benchmark::State &state, bool complexTaps) {
    const int taps = int(state.range(0));
    Vector in, h;
    randomBlock(&in.v);
    lowPass(&h.v, taps, complexTaps);
    std::vector<double> stream(2 * size_t(kBlock + taps - 1)), y(2 * size_t(kBlock));
    const bool avx2 = haveAvx2();
    timeCalls(state, [&] {
        // The history moves to the front, the block follows.
        std::memmove(stream.data(), stream.data() + 2 * kBlock, sizeof(double) * 2 * size_t(taps - 1));
        std::memcpy(stream.data() + 2 * (taps - 1), in.v.data, sizeof(double) * 2 * kBlock);
        if (complexTaps)
            (avx2 ? plainFirAvx2<true> : plainFir<true>)(stream.data(), h.v.data, taps, y.data(), kBlock);
        else
            (avx2 ? plainFirAvx2<false> : plainFir<false>)(stream.data(), h.v.data, taps, y.data(), kBlock);
        benchmark::DoNotOptimize(y.data());
    });
}

void BM_dsp_sfir(benchmark::State &state) {
    Vector in, out, half, history;
    randomBlock(&in.v);
    dspc_fir2(&half.v, 101);
    timeCalls(state, [&] { dspd_sfir(&in.v, &out.v, &half.v, 1, 0, &history.v); });
}

// The halving stage of the resampler: dspd_sfir then dspd_deci by 2.
void BM_dsp_sfir_deci2(benchmark::State &state) {
    Vector in, mid, out, half, history, phase;
    randomBlock(&in.v);
    dspc_fir2(&half.v, 101);
    timeCalls(state, [&] {
        dspd_sfir(&in.v, &mid.v, &half.v, 1, 0, &history.v);
        dspd_deci(&mid.v, &out.v, 2, &phase.v);
    });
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
    timeCalls(state, [&] {
        out.v.points = kBlock;
        dsph_rsmp(&in.v, &out.v, &scratch.v, &c, &s);
    });
    dsph_rsmp_state_destroy(&s);
    dsph_rsmp_coef_destroy(&c);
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

std::vector<cf> toComplexFloat(const double *h, int n) {
    std::vector<cf> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) v[size_t(k)] = cf(float(h[2 * k]), float(h[2 * k + 1]));
    return v;
}

// One liquid-dsp firfilt object (crcf or cccf by the taps' type) over a
// block per call.
template <class Q, class T>
void runFirfilt(benchmark::State &state, std::vector<T> h, Q (*create)(T *, unsigned),
                int (*execute)(Q, cf *, unsigned, cf *), int (*destroy)(Q)) {
    Q q = create(h.data(), unsigned(h.size()));
    std::vector<cf> x = liquidBlock(), y(kBlock);
    timeCalls(state, [&] {
        execute(q, x.data(), kBlock, y.data());
        benchmark::DoNotOptimize(y.data());
    });
    destroy(q);
}

void runFirfilt(benchmark::State &state, std::vector<float> h) {
    runFirfilt(state, std::move(h), firfilt_crcf_create, firfilt_crcf_execute_block, firfilt_crcf_destroy);
}

void BM_liquid_firfilt(benchmark::State &state, bool complexTaps) {
    Vector taps;
    lowPass(&taps.v, int(state.range(0)), complexTaps);
    if (complexTaps)
        runFirfilt(state, toComplexFloat(taps.v.data, taps.v.points), firfilt_cccf_create, firfilt_cccf_execute_block,
                   firfilt_cccf_destroy);
    else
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
    timeCalls(state, [&] {
        firdecim_crcf_execute_block(q, x.data(), kBlock / 2, y.data());
        benchmark::DoNotOptimize(y.data());
    });
    firdecim_crcf_destroy(q);
}

void BM_liquid_resamp(benchmark::State &state) {
    const double ratio = double(state.range(0)) / 10.0;
    resamp_crcf q = resamp_crcf_create_default(float(1.0 / ratio));
    std::vector<cf> x = liquidBlock(), y(kBlock + 64);
    timeCalls(state, [&] {
        unsigned ny = 0;
        resamp_crcf_execute_block(q, x.data(), kBlock, y.data(), &ny);
        benchmark::DoNotOptimize(y.data());
    });
    resamp_crcf_destroy(q);
}
#endif

void printRatios(const dspbench::TimeCollector &c) {
    const std::string block = std::to_string(kBlock) + "-sample complex blocks";
    for (int complexTaps = 0; complexTaps <= 1; ++complexTaps) {
        const char *kind = complexTaps ? "complex" : "real";
        const std::string suffix = complexTaps ? "_cx/" : "/";
        const std::string title = std::string("dspd_fir, ") + kind + " taps, " + block;
        {
            dspbench::RatioTable t(c, title, std::string("a plain loop of the same arithmetic") +
                                                 (haveAvx2() ? " (AVX2)" : ""));
            for (int taps : kTaps)
                t.row(std::to_string(taps) + " taps", "BM_dsp_fir" + suffix + std::to_string(taps),
                      "BM_plain_fir" + suffix + std::to_string(taps));
        }
#if defined(DSP_HAVE_LIQUID)
        dspbench::RatioTable t(c, title, "liquid-dsp firfilt (single precision)");
        for (int taps : kTaps)
            t.row(std::to_string(taps) + " taps", "BM_dsp_fir" + suffix + std::to_string(taps),
                  "BM_liquid_firfilt" + suffix + std::to_string(taps));
#endif
    }
#if defined(DSP_HAVE_LIQUID)
    {
        dspbench::RatioTable t(c, "Halving filter (39-tap linear phase), " + block,
                               "liquid-dsp firfilt / firdecim with the same taps (single precision)");
        t.row("dspd_sfir", "BM_dsp_sfir", "BM_liquid_firfilt_halving");
        t.row("dspd_sfir + dspd_deci by 2", "BM_dsp_sfir_deci2", "BM_liquid_firdecim2");
    }
    dspbench::RatioTable t(c, "Multi-stage resampler dsph_rsmp, " + block,
                           "liquid-dsp resamp_crcf, default design (single precision)");
    for (int r : kRatios10) {
        char label[32];
        std::snprintf(label, sizeof label, "ratio %.1f", r / 10.0);
        t.row(label, "BM_dsp_rsmp/" + std::to_string(r), "BM_liquid_resamp/" + std::to_string(r));
    }
#else
    std::printf("\nliquid-dsp not installed (scripts/install-bench-deps): no peer ratios.\n");
#endif
}

} // namespace

int main(int argc, char **argv) {
    for (int complexTaps = 0; complexTaps <= 1; ++complexTaps) {
        const std::string suffix = complexTaps ? "_cx" : "";
        for (int t : kTaps) {
            benchmark::RegisterBenchmark(("BM_dsp_fir" + suffix).c_str(), BM_dsp_fir, complexTaps != 0)->Arg(t);
            benchmark::RegisterBenchmark(("BM_plain_fir" + suffix).c_str(), BM_plain_fir, complexTaps != 0)->Arg(t);
#if defined(DSP_HAVE_LIQUID)
            benchmark::RegisterBenchmark(("BM_liquid_firfilt" + suffix).c_str(), BM_liquid_firfilt, complexTaps != 0)
                ->Arg(t);
#endif
        }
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
