// Discrete cosine transform by Makhoul's reordering through one real DFT.
#include "engine.hpp"

#include "caches.hpp"
#include "tables.hpp"

#include <cmath>
#include <cstdlib>

namespace dsp {
namespace fft {
namespace {

constexpr double kSqrt2 = 1.41421356237309504880;
constexpr double kHalfSqrt2 = 0.70710678118654752440;

// One work vector for every length and the rotations e^(iπk/(2N)),
// k = 1..(N-1)/2, of the last length N (as (cos, sin) pairs, entry k-1).
dsp_object gWork{1.0, nullptr, 0, 0, 0, 0};
double *gRot = nullptr;
int32_t gRotN = 0;

int releaseDct() {
    dsp_destroy(&gWork);
    std::free(gRot);
    gRot = nullptr;
    gRotN = 0;
    return 0;
}

const CacheRegistration kDctRegistration(CacheSlot::Dct, releaseDct);

const double *rotations(int32_t n) {
    if (gRot != nullptr && gRotN == n) return gRot;
    std::free(gRot);
    gRot = nullptr;
    gRotN = 0;
    const int32_t count = (n - 1) / 2;
    double *t = static_cast<double *>(std::malloc(size_t(count > 0 ? count : 1) * 2 * sizeof(double)));
    if (t == nullptr) return nullptr;
    for (int32_t k = 1; k <= count; ++k) unitRoot(k, 4 * int64_t(n), &t[2 * (k - 1)], &t[2 * (k - 1) + 1]);
    gRot = t;
    gRotN = n;
    return t;
}

// Sizes the work vector (its contents are not kept).
int workShape(int32_t points, int32_t complexFlag) {
    gWork.points = points;
    gWork.complex = complexFlag;
    return growDiscarding(&gWork);
}

int dctForward(dsp_object *v, bool doubled) {
    const int32_t n = v->points;
    const int32_t evens = (n + 1) / 2, odds = n / 2;
    const double *w = rotations(n);
    if (w == nullptr || workShape(n, 0) < 0) return -1;
    double *x = v->data, *t = gWork.data;
    // Even samples to the front in order, odd samples to the back reversed.
    for (int32_t i = 0; i < odds; ++i) t[i] = x[2 * i + 1];
    for (int32_t i = 1; i < evens; ++i) x[i] = x[2 * i];
    for (int32_t i = 0; i < odds; ++i) x[n - 1 - i] = t[i];
    if (dspi_rdft(v) < 0) return -1;
    const double *V = v->data; // half spectrum, or the one real value for n = 1
    t[0] = V[0];
    for (int32_t k = 1; k < evens; ++k) {
        const double re = V[2 * k], im = V[2 * k + 1];
        const double c = w[2 * (k - 1)], s = w[2 * (k - 1) + 1];
        // z = V[k] · conj(w_k)
        t[k] = re * c + im * s;
        t[n - k] = -(im * c - re * s);
    }
    if (n % 2 == 0) t[n / 2] = (V[n] + V[n + 1]) * kHalfSqrt2;
    v->complex = 0;
    v->points = n;
    double *y = v->data;
    for (int32_t k = 0; k < n; ++k) y[k] = t[k];
    if (doubled) {
        for (int32_t k = 0; k < n; ++k) y[k] *= 2.0;
        y[0] *= kHalfSqrt2;
    }
    v->delta *= 0.5;
    return 0;
}

int dctInverse(dsp_object *v, bool doubled) {
    const int32_t n = v->points;
    const int32_t evens = (n + 1) / 2;
    double *y = v->data;
    if (doubled) {
        for (int32_t k = 0; k < n; ++k) y[k] *= 0.5;
        y[0] *= kSqrt2;
    }
    const double *w = rotations(n);
    // The work vector holds the half spectrum and later the n values.
    if (w == nullptr || workShape(n, 1) < 0) return -1;
    gWork.points = n / 2 + 1;
    gWork.delta = v->delta;
    double *V = gWork.data;
    V[0] = y[0];
    V[1] = 0.0;
    for (int32_t k = 1; k < evens; ++k) {
        const double c = w[2 * (k - 1)], s = w[2 * (k - 1) + 1];
        V[2 * k] = y[k] * c + y[n - k] * s;
        V[2 * k + 1] = y[k] * s - y[n - k] * c;
    }
    if (n % 2 == 0) {
        V[n] = kSqrt2 * y[n / 2];
        V[n + 1] = 0.0;
    }
    if (dspi_irdft(&gWork, n % 2) < 0) return -1;
    const double *r = gWork.data;
    for (int32_t i = 0; i < evens; ++i) y[2 * i] = r[i];
    for (int32_t i = 0; 2 * i + 1 < n; ++i) y[2 * i + 1] = r[n - 1 - i];
    v->delta = 0.5 * gWork.delta;
    return 0;
}

} // namespace
} // namespace fft
} // namespace dsp

using namespace dsp;
using namespace dsp::fft;

extern "C" DSP_API int dspi_dct(dsp_object *v, unsigned flags) {
    if (isComplex(v)) return -1;
    if (v->points <= 0) {
        v->delta = v->delta == 0.0 ? kHuge : 0.5 / v->delta;
        return 0;
    }
    const bool doubled = (flags & 2u) != 0;
    return (flags & 1u) ? dctInverse(v, doubled) : dctForward(v, doubled);
}
