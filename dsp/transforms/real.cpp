// Real-input transforms: the forward transform keeps the half spectrum
// X[0..N/2], the inverse rebuilds the real signal from it. Even lengths
// go through a complex transform of half the length; the Hermitian
// reconstruction extends a half spectrum to the full one.
#include "engine.hpp"

#include "cx.hpp"
#include "real_kernels.hpp"
#include "tables.hpp"

namespace dsp {
namespace fft {
namespace {

// Widens v to the n/2 + 1 complex points of the half spectrum keeping the
// first n doubles in place (no spreading), as the real transforms read
// them packed.
int growPacked(dsp_object *v, int32_t n) {
    const int32_t oldPoints = v->points, oldComplex = v->complex;
    v->points = n / 2 + 1;
    v->complex = 1;
    return growKeeping(v, oldPoints, oldComplex);
}

// Half-spectrum of an even-length real vector in place.
int rdftEven(dsp_object *v) {
    const int32_t n = v->points;
    if (growPacked(v, n) < 0) return -1;
    if (realForward(v->data, n) < 0) return -1;
    v->points = n / 2 + 1;
    return 0;
}

} // namespace

namespace {

using RealRunner = void (*)(const double *, double *, int32_t, const double *, bool);

void realPassPortable(const double *from, double *to, int32_t n, const double *w, bool inverse) {
    if (inverse)
        realPass<Cx, Cx, true>(from, to, n, w);
    else
        realPass<Cx, Cx, false>(from, to, n, w);
}

void realPassBest(const double *from, double *to, int32_t n, const double *w, bool inverse) {
    static const RealRunner best = haveAvx2() ? realPassAvx2 : realPassPortable;
    best(from, to, n, w, inverse);
}

// Where the half-length transform of a power of two n keeps the half
// spectrum's complex counterpart: a work vector, so that the transform's
// last pass and the real pass each go from one buffer to the other (the
// last pass then needs no buffer of its own), or the data when the work
// vector cannot be had. The AVX2 kernels, which pair points by where the
// buffer lies, stay in place (faster there, measured).
double *halfWork(double *data, int32_t n) {
    static const bool inPlace = haveAvx2();
    if (inPlace) return data;
    double *z = workBuffer(kWorkReal, n / 2);
    return z != nullptr ? z : data;
}

} // namespace

int realForward(double *data, int32_t n) {
    const double *w = halfSpectrumTable(n);
    if (w == nullptr) return -1;
    const int logN = log2Exact(n);
    if (logN > 0) {
        double *z = halfWork(data, n);
        if (fftPow2Into(data, z, logN - 1, false, 1.0) < 0) return -1;
        realPassBest(z, data, n, w, false);
        return 0;
    }
    if (dftAny(data, n / 2, false, 1.0) < 0) return -1;
    realPassBest(data, data, n, w, false);
    return 0;
}

int realInverse(double *data, int32_t n) {
    const double *w = halfSpectrumTable(n);
    if (w == nullptr) return -1;
    const int logN = log2Exact(n);
    if (logN > 0) {
        // In place the pass must not start before the transform can run.
        double *z = halfWork(data, n);
        if (z == data && !fftPow2Ready(z, logN - 1)) return -1;
        realPassBest(data, z, n, w, true);
        return fftPow2Into(z, data, logN - 1, true, 1.0);
    }
    realPassBest(data, data, n, w, true);
    return dftAny(data, n / 2, true, 1.0);
}

} // namespace fft
} // namespace dsp

using namespace dsp;
using namespace dsp::fft;

extern "C" {

DSP_API int dspi_rfft(dsp_object *v) {
    if (isComplex(v)) return -1;
    const int32_t n = v->points;
    if (log2Exact(n) < 0) return -1;
    if (n == 2) {
        const double x0 = v->data[0], x1 = v->data[1];
        if (growPacked(v, 2) < 0) return -1;
        v->data[0] = (x0 + x1) * 0.5;
        v->data[1] = 0.0;
        v->data[2] = (x0 - x1) * 0.5;
        v->data[3] = 0.0;
    } else if (n >= 4) {
        if (rdftEven(v) < 0) return -1;
    }
    v->delta = transformedDelta(v->delta, n);
    return 0;
}

DSP_API int dspi_irfft(dsp_object *v) {
    const int64_t n = 2 * (int64_t(v->points) - 1);
    if (n <= 0 || n > INT32_MAX || log2Exact(n) < 0) {
        // The spectrum is extended before the length is refused.
        dspi_orecon(v, 0);
        return -1;
    }
    if (!isComplex(v) && dspi_rtoc(v) < 0) return -1;
    double *d = v->data;
    if (n == 2) {
        const double a = d[0], b = d[2];
        d[0] = a + b;
        d[1] = a - b;
    } else if (realInverse(d, int32_t(n)) < 0) {
        return -1;
    }
    v->complex = 0;
    v->points = int32_t(n);
    v->delta = transformedDelta(v->delta, n);
    return 0;
}

DSP_API int dspi_rdft(dsp_object *v) {
    if (isComplex(v)) return -1;
    const int32_t n = v->points;
    if (n >= 1 && log2Exact(n) >= 0) return dspi_rfft(v);
    if (n > 0) {
        if (n % 2 == 0) {
            if (rdftEven(v) < 0) return -1;
        } else {
            if (dspi_rtoc(v) < 0) return -1;
            if (dftAny(v->data, n, false, 1.0 / double(n)) < 0) return -1;
            v->points = n / 2 + 1;
        }
        v->delta = transformedDelta(v->delta, n);
    } else {
        v->delta = transformedDelta(v->delta, 1);
    }
    return 0;
}

DSP_API int dspi_irdft(dsp_object *v, int odd) {
    const int64_t m = v->points;
    const int64_t n = odd ? 2 * m - 1 : 2 * m - 2;
    if (!odd && n > 0 && log2Exact(n) >= 0) return dspi_irfft(v);
    if (!odd && n >= 6 && n <= INT32_MAX) {
        if (!isComplex(v) && dspi_rtoc(v) < 0) return -1;
        if (realInverse(v->data, int32_t(n)) < 0) return -1;
        v->complex = 0;
        v->points = int32_t(n);
        v->delta = transformedDelta(v->delta, n);
        return 0;
    }
    if (dspi_orecon(v, odd) < 0) return -1;
    if (dspi_dft(v, 1) < 0) return -1;
    dspi_real(v);
    return 0;
}

DSP_API int dspi_orecon(dsp_object *v, int odd) {
    const int64_t m = v->points;
    if (m < 2 || (!odd && m < 3)) return 0;
    const int64_t n = odd ? 2 * m - 1 : 2 * m - 2;
    if (n > INT32_MAX) return -1;
    const int32_t oldComplex = v->complex;
    v->points = int32_t(n);
    if (growKeeping(v, int32_t(m), oldComplex) < 0) return -1;
    double *d = v->data;
    // Point k (k = m..n-1) takes the mirror of point n - k.
    if (isComplex(v)) {
        for (int64_t k = m; k < n; ++k) {
            d[2 * k] = d[2 * (n - k)];
            d[2 * k + 1] = -d[2 * (n - k) + 1];
        }
    } else {
        for (int64_t k = m; k < n; ++k) d[k] = d[n - k];
    }
    return 0;
}

DSP_API int dspi_recon(dsp_object *v) { return dspi_orecon(v, 0); }

} // extern "C"
