// Times the in-place complex transforms (a forward and an inverse
// transform per iteration) of the library against FFTW's in-place plans
// (FFTW_MEASURE) in the same run, and prints the time ratios with their
// geometric means: power-of-two lengths through dspi_fft, other lengths
// through dspi_dft.
#include "libdsp.h"

#include "report.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#if defined(DSP_HAVE_FFTW)
#include <fftw3.h>
#endif

namespace {

const std::vector<int> kPow2 = {256, 1024, 4096, 16384, 65536};
const std::vector<int> kArbitrary = {1000, 6000, 10007, 48000};

void fill(double *d, int n) {
    for (int i = 0; i < 2 * n; ++i) d[i] = std::sin(0.37 * i) + 0.1 * (i % 7);
}

void dspPair(benchmark::State &state, bool anyLength) {
    const int n = int(state.range(0));
    dsp_object v;
    dsp_init(&v);
    v.points = n;
    v.complex = 1;
    if (dsp_alloc(&v) < 0) {
        state.SkipWithError("allocation failed");
        return;
    }
    fill(v.data, n);
    // The first pair builds the tables.
    if (anyLength) {
        dspi_dft(&v, 0);
        dspi_dft(&v, 1);
    } else {
        dspi_fft(&v, 0);
        dspi_fft(&v, 1);
    }
    for (auto _ : state) {
        if (anyLength) {
            dspi_dft(&v, 0);
            dspi_dft(&v, 1);
        } else {
            dspi_fft(&v, 0);
            dspi_fft(&v, 1);
        }
        benchmark::DoNotOptimize(v.data);
        benchmark::ClobberMemory();
    }
    dsp_destroy(&v);
}

void BM_dsp_fft(benchmark::State &state) { dspPair(state, false); }
void BM_dsp_dft(benchmark::State &state) { dspPair(state, true); }

#if defined(DSP_HAVE_FFTW)
void BM_fftw(benchmark::State &state) {
    const int n = int(state.range(0));
    fftw_complex *a = static_cast<fftw_complex *>(fftw_malloc(sizeof(fftw_complex) * size_t(n)));
    fftw_plan f = fftw_plan_dft_1d(n, a, a, FFTW_FORWARD, FFTW_MEASURE);
    fftw_plan b = fftw_plan_dft_1d(n, a, a, FFTW_BACKWARD, FFTW_MEASURE);
    fill(reinterpret_cast<double *>(a), n);
    const double scale = 1.0 / n;
    int64_t pairs = 0;
    for (auto _ : state) {
        fftw_execute(f);
        fftw_execute(b);
        // FFTW leaves the pair unscaled: bring the values back now and then
        // (outside the timing) so that they stay finite.
        if (++pairs % 32 == 0) {
            state.PauseTiming();
            for (int i = 0; i < 2 * n; ++i) reinterpret_cast<double *>(a)[i] *= std::pow(scale, 32);
            state.ResumeTiming();
        }
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(f);
    fftw_destroy_plan(b);
    fftw_free(a);
}
#endif

// Collects the per-iteration times while printing as usual.
void printRatios(const dspbench::TimeCollector &c) {
#if defined(DSP_HAVE_FFTW)
    auto table = [&](const char *title, const char *ours, const std::vector<int> &sizes) {
        std::printf("\n%s: time ratio dsp / FFTW (forward + inverse, in place)\n", title);
        double logSum = 0;
        int count = 0;
        for (int n : sizes) {
            auto a = c.times.find(std::string(ours) + "/" + std::to_string(n));
            auto b = c.times.find("BM_fftw/" + std::to_string(n));
            if (a == c.times.end() || b == c.times.end()) continue;
            const double r = a->second / b->second;
            std::printf("  N = %6d  dsp %10.2f  fftw %10.2f  ratio %5.2f\n", n, a->second, b->second, r);
            logSum += std::log(r);
            ++count;
        }
        if (count > 0) std::printf("  geometric mean ratio %.2f\n", std::exp(logSum / count));
    };
    table("dspi_fft", "BM_dsp_fft", kPow2);
    table("dspi_dft", "BM_dsp_dft", kArbitrary);
#else
    (void)c;
    std::printf("\nFFTW not installed (scripts/install-bench-deps): no ratios.\n");
#endif
}

} // namespace

int main(int argc, char **argv) {
    for (int n : kPow2) {
        benchmark::RegisterBenchmark("BM_dsp_fft", BM_dsp_fft)->Arg(n);
#if defined(DSP_HAVE_FFTW)
        benchmark::RegisterBenchmark("BM_fftw", BM_fftw)->Arg(n);
#endif
    }
    for (int n : kArbitrary) {
        benchmark::RegisterBenchmark("BM_dsp_dft", BM_dsp_dft)->Arg(n);
#if defined(DSP_HAVE_FFTW)
        benchmark::RegisterBenchmark("BM_fftw", BM_fftw)->Arg(n);
#endif
    }
    const int rc = dspbench::runAndReport(argc, argv, printRatios);
    dsp_free_internal();
    return rc;
}
