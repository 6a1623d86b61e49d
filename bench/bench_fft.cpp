// The transforms against FFTW (double precision, one thread, in-place
// plans made with FFTW_MEASURE) in the same run. Every iteration is a
// forward and an inverse transform; the library scales the forward
// transform by 1/N, so the FFTW side scales once per pair as well.
// - complex power-of-two lengths 64 .. 2^20: dspi_fft;
// - real power-of-two lengths: dspi_rfft + dspi_irfft against r2c + c2r;
// - other lengths: dspi_dft against FFTW's plans of the same length.
#include "libdsp.h"

#include "report.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#if defined(DSP_HAVE_FFTW)
#include <fftw3.h>
#endif

DSP_BENCH_ALLOCATION_COUNTER

namespace {

std::vector<int> powersOfTwo() {
    std::vector<int> v;
    for (int m = 6; m <= 20; ++m) v.push_back(1 << m);
    return v;
}
const std::vector<int> kPow2 = powersOfTwo();
const std::vector<int> kArbitrary = {100, 1000, 1001, 4097, 6000, 10007, 48000, 65537};

enum Kind { kComplex, kReal, kAny };

void fill(double *d, int64_t count) {
    for (int64_t i = 0; i < count; ++i) d[i] = std::sin(0.37 * double(i)) + 0.1 * double(i % 7);
}

// One forward and one inverse transform of the library.
void dspPair(dsp_object *v, Kind kind) {
    switch (kind) {
    case kComplex:
        dspi_fft(v, 0);
        dspi_fft(v, 1);
        break;
    case kReal:
        dspi_rfft(v);
        dspi_irfft(v);
        break;
    case kAny:
        dspi_dft(v, 0);
        dspi_dft(v, 1);
        break;
    }
}

void BM_dsp(benchmark::State &state, Kind kind) {
    const int n = int(state.range(0));
    dsp_object v;
    dsp_init(&v);
    // Room for the half spectrum of the real transform.
    v.points = kind == kReal ? n / 2 + 1 : n;
    v.complex = 1;
    if (dsp_alloc(&v) < 0) {
        state.SkipWithError("allocation failed");
        return;
    }
    v.points = n;
    v.complex = kind == kReal ? 0 : 1;
    fill(v.data, kind == kReal ? n : 2 * int64_t(n));
    dspPair(&v, kind); // builds the tables
    for (auto _ : state) {
        dspPair(&v, kind);
        benchmark::DoNotOptimize(v.data);
        benchmark::ClobberMemory();
    }
    dspbench::countAllocations(state, [&] { dspPair(&v, kind); }, 2);
    dsp_destroy(&v);
}

#if defined(DSP_HAVE_FFTW)
// Plans and buffers, made once per kind and length (planning with
// FFTW_MEASURE takes long for the large lengths).
struct FftwCase {
    double *data = nullptr;
    fftw_plan forward = nullptr, inverse = nullptr;
};

FftwCase &fftwCase(Kind kind, int n) {
    static std::map<std::pair<int, int>, FftwCase> cases;
    FftwCase &c = cases[{int(kind), n}];
    if (c.data != nullptr) return c;
    const size_t doubles = kind == kReal ? 2 * size_t(n / 2 + 1) : 2 * size_t(n);
    c.data = static_cast<double *>(fftw_malloc(doubles * sizeof(double)));
    fftw_complex *z = reinterpret_cast<fftw_complex *>(c.data);
    if (kind == kReal) {
        c.forward = fftw_plan_dft_r2c_1d(n, c.data, z, FFTW_MEASURE);
        c.inverse = fftw_plan_dft_c2r_1d(n, z, c.data, FFTW_MEASURE);
    } else {
        c.forward = fftw_plan_dft_1d(n, z, z, FFTW_FORWARD, FFTW_MEASURE);
        c.inverse = fftw_plan_dft_1d(n, z, z, FFTW_BACKWARD, FFTW_MEASURE);
    }
    return c;
}

void BM_fftw(benchmark::State &state, Kind kind) {
    const int n = int(state.range(0));
    FftwCase &c = fftwCase(kind, n);
    const int64_t count = kind == kReal ? n : 2 * int64_t(n);
    fill(c.data, count);
    const double scale = 1.0 / n;
    const int64_t spectrum = kind == kReal ? 2 * int64_t(n / 2 + 1) : count;
    auto pair = [&] {
        fftw_execute(c.forward);
        double *d = c.data;
        for (int64_t i = 0; i < spectrum; ++i) d[i] *= scale;
        fftw_execute(c.inverse);
    };
    for (auto _ : state) {
        pair();
        benchmark::DoNotOptimize(c.data);
        benchmark::ClobberMemory();
    }
    dspbench::countAllocations(state, pair, 2);
}
#endif

void printTables(const dspbench::TimeCollector &c) {
#if defined(DSP_HAVE_FFTW)
    struct Family {
        const char *title, *ours, *peer;
        const std::vector<int> &sizes;
    };
    const Family families[] = {
        {"Complex FFT, powers of two (dspi_fft forward + inverse)", "dsp_fft", "fftw_fft", kPow2},
        {"Real FFT, powers of two (dspi_rfft + dspi_irfft against r2c + c2r)", "dsp_rfft", "fftw_rfft", kPow2},
        {"Complex DFT, other lengths (dspi_dft forward + inverse)", "dsp_dft", "fftw_dft", kArbitrary},
    };
    for (const Family &f : families) {
        dspbench::RatioTable t(c, f.title, "FFTW " + std::string(fftw_version).substr(5) + " (FFTW_MEASURE, in place)");
        for (int n : f.sizes)
            t.row("N = " + std::to_string(n), std::string(f.ours) + "/" + std::to_string(n),
                  std::string(f.peer) + "/" + std::to_string(n));
    }
#else
    (void)c;
    std::printf("\nFFTW not installed (scripts/install-bench-deps): no ratios.\n");
#endif
}

} // namespace

int main(int argc, char **argv) {
    struct Reg {
        const char *ours, *peer;
        Kind kind;
        const std::vector<int> &sizes;
    };
    const Reg regs[] = {{"dsp_fft", "fftw_fft", kComplex, kPow2},
                        {"dsp_rfft", "fftw_rfft", kReal, kPow2},
                        {"dsp_dft", "fftw_dft", kAny, kArbitrary}};
    for (const Reg &r : regs)
        for (int n : r.sizes) {
            benchmark::RegisterBenchmark(r.ours, BM_dsp, r.kind)->Arg(n);
#if defined(DSP_HAVE_FFTW)
            benchmark::RegisterBenchmark(r.peer, BM_fftw, r.kind)->Arg(n);
#endif
        }
    const int rc = dspbench::runAndReport(argc, argv, printTables);
    dsp_free_internal();
    return rc;
}
