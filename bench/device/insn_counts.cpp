// What the transforms and filter kernels cost on the device, counted as
// executed instructions in marked regions (run by run-insn-counts under
// qemu-arm with an instruction-counting plugin; without one the marks are
// harmless system calls that fail).
//
// Each measured case is a pair of regions, this library and its
// reference: FFTW (when built with DSP_HAVE_FFTW, the target's own
// package) for the transforms, a plain loop of the same arithmetic for the
// filter kernels. Both sides do the same work per iteration: a forward and
// an inverse transform with the 1/N scaling counted once (FFTW's side
// scales in a plain loop); one filtered block. The program prints one line
// per case: family, label, region of this library, region of the
// reference, iterations.
#include "libdsp.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#if defined(DSP_HAVE_FFTW)
#include <fftw3.h>
#endif

namespace {

constexpr int kIterations = 4;
int gRegion = 0;

// Runs `run` kIterations times inside a marked region; returns its id.
int measure(const std::function<void()> &run) {
    const int id = gRegion++;
    syscall(0x7000, id);
    for (int i = 0; i < kIterations; ++i) run();
    syscall(0x7001, id);
    return id;
}

void report(const char *family, const std::string &label, int ours, int reference) {
    std::printf("%s\t%s\t%d\t%d\t%d\n", family, label.c_str(), ours, reference, kIterations);
}

void fill(double *d, int64_t count) {
    for (int64_t i = 0; i < count; ++i) d[i] = std::sin(0.37 * double(i)) + 0.1 * double(i % 7);
}

enum Kind { kComplex, kReal, kAny };

void transforms(const char *family, Kind kind, const std::vector<int> &sizes) {
    for (int n : sizes) {
        dsp_object v;
        dsp_init(&v);
        v.points = kind == kReal ? n / 2 + 1 : n;
        v.complex = 1;
        if (dsp_alloc(&v) != 0) std::abort();
        v.points = n;
        v.complex = kind == kReal ? 0 : 1;
        fill(v.data, kind == kReal ? n : 2 * int64_t(n));
        auto pair = [&] {
            if (kind == kComplex) {
                dspi_fft(&v, 0);
                dspi_fft(&v, 1);
            } else if (kind == kReal) {
                dspi_rfft(&v);
                dspi_irfft(&v);
            } else {
                dspi_dft(&v, 0);
                dspi_dft(&v, 1);
            }
        };
        pair(); // builds the tables
        const int ours = measure(pair);
        int reference = -1;
#if defined(DSP_HAVE_FFTW)
        const size_t doubles = kind == kReal ? 2 * size_t(n / 2 + 1) : 2 * size_t(n);
        double *d = static_cast<double *>(fftw_malloc(doubles * sizeof(double)));
        fftw_complex *z = reinterpret_cast<fftw_complex *>(d);
        fftw_plan f, b;
        if (kind == kReal) {
            f = fftw_plan_dft_r2c_1d(n, d, z, FFTW_MEASURE);
            b = fftw_plan_dft_c2r_1d(n, z, d, FFTW_MEASURE);
        } else {
            f = fftw_plan_dft_1d(n, z, z, FFTW_FORWARD, FFTW_MEASURE);
            b = fftw_plan_dft_1d(n, z, z, FFTW_BACKWARD, FFTW_MEASURE);
        }
        fill(d, kind == kReal ? n : 2 * int64_t(n));
        const double scale = 1.0 / n;
        const int64_t spectrum = int64_t(doubles);
        reference = measure([&] {
            fftw_execute(f);
            for (int64_t i = 0; i < spectrum; ++i) d[i] *= scale;
            fftw_execute(b);
        });
        fftw_destroy_plan(f);
        fftw_destroy_plan(b);
        fftw_free(d);
#endif
        report(family, "N = " + std::to_string(n), ours, reference);
        dsp_destroy(&v);
    }
}

// The plain loops: the stream (history then block) of complex samples in
// one buffer, each output summed over the taps from the oldest sample to
// the newest.
void plainRealTaps(const double *x, const double *h, int taps, double *y, int n) {
    for (int i = 0; i < n; ++i) {
        double re = 0.0, im = 0.0;
        const double *p = x + 2 * i;
        for (int k = taps - 1; k >= 0; --k, p += 2) {
            re += h[k] * p[0];
            im += h[k] * p[1];
        }
        y[2 * i] = re;
        y[2 * i + 1] = im;
    }
}

void plainComplexTaps(const double *x, const double *h, int taps, double *y, int n) {
    for (int i = 0; i < n; ++i) {
        double re = 0.0, im = 0.0;
        const double *p = x + 2 * i;
        for (int k = taps - 1; k >= 0; --k, p += 2) {
            re += h[2 * k] * p[0] - h[2 * k + 1] * p[1];
            im += h[2 * k] * p[1] + h[2 * k + 1] * p[0];
        }
        y[2 * i] = re;
        y[2 * i + 1] = im;
    }
}

// Symmetric odd length 2a - 1 from the half response.
void plainPaired(const double *x, const double *h, int a, double *y, int n) {
    const int taps = 2 * a - 1;
    for (int i = 0; i < n; ++i) {
        const double *older = x + 2 * i, *newer = older + 2 * (taps - 1);
        double re = 0.0, im = 0.0;
        for (int k = 0; k < a - 1; ++k, older += 2, newer -= 2) {
            re += h[k] * (newer[0] + older[0]);
            im += h[k] * (newer[1] + older[1]);
        }
        re += h[a - 1] * x[2 * (i + a - 1)];
        im += h[a - 1] * x[2 * (i + a - 1) + 1];
        y[2 * i] = re;
        y[2 * i + 1] = im;
    }
}

void filters() {
    constexpr int kBlock = 1024;
    dsp_object in, out, history;
    dsp_init(&in);
    dsp_init(&out);
    dsp_init(&history);
    in.points = kBlock;
    in.complex = 1;
    if (dsp_alloc(&in) != 0) std::abort();
    fill(in.data, 2 * kBlock);
    std::vector<double> stream(2 * (kBlock + 128)), y(2 * kBlock);
    fill(stream.data(), int64_t(stream.size()));
    struct Case {
        int taps;
        bool complexTaps;
    };
    for (Case c : {Case{16, false}, Case{16, true}, Case{64, true}}) {
        dsp_object h;
        dsp_init(&h);
        h.points = c.taps;
        h.complex = c.complexTaps;
        if (dsp_alloc(&h) != 0) std::abort();
        for (int k = 0; k < (c.complexTaps ? 2 : 1) * c.taps; ++k) h.data[k] = 0.01 * (k % 7) - 0.02;
        dspd_fir(&in, &out, &h, &history);
        const int ours = measure([&] { dspd_fir(&in, &out, &h, &history); });
        const int reference = measure([&] {
            (c.complexTaps ? plainComplexTaps : plainRealTaps)(stream.data(), h.data, c.taps, y.data(), kBlock);
        });
        report("fir", std::to_string(c.taps) + (c.complexTaps ? " complex taps" : " real taps"), ours, reference);
        dsp_destroy(&h);
        dsp_destroy(&history);
        dsp_init(&history);
    }
    dsp_object half;
    dsp_init(&half);
    if (dspc_fir2(&half, 101) != 0) std::abort();
    dspd_sfir(&in, &out, &half, 1, 0, &history);
    const int ours = measure([&] { dspd_sfir(&in, &out, &half, 1, 0, &history); });
    const int reference = measure([&] { plainPaired(stream.data(), half.data, half.points, y.data(), kBlock); });
    report("fir", "39-tap halving filter (dspd_sfir)", ours, reference);
    dsp_destroy(&half);
    dsp_destroy(&history);
    dsp_destroy(&in);
    dsp_destroy(&out);
}

} // namespace

int main() {
    std::vector<int> pow2;
    for (int m = 6; m <= 14; ++m) pow2.push_back(1 << m);
    transforms("fft", kComplex, pow2);
    transforms("rfft", kReal, pow2);
    transforms("dft", kAny, {100, 1000, 1001, 4097, 6000, 10007, 48000, 65537});
    filters();
    dsp_free_internal();
    return 0;
}
