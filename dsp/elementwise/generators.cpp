// Generators: sampled tones, ramps, random noise, and adding a tone to a
// signal in place.
#include "internal.hpp"
#include "random.hpp"

#include <cmath>

using namespace dsp;

namespace {

// Points per block of the tone recurrence: each block starts from an exact
// cos/sin, so rounding drift of the rotation is bounded to this many steps.
constexpr int32_t kToneBlock = 256;

// Calls emit(i, cos, sin) for i = 0..n-1 with the angle i·w + phi. Inside
// a block each pair is the previous one rotated by (cos w, sin w).
template <typename Emit>
void tone(int32_t n, double w, double phi, Emit emit) {
    const double cw = std::cos(w);
    const double sw = std::sin(w);
    // 64-bit block start: the last step may pass 2^31 - 1.
    for (int64_t b = 0; b < n; b += kToneBlock) {
        const double angle = double(b) * w + phi;
        double c = std::cos(angle);
        double s = std::sin(angle);
        const int32_t end = n - b < kToneBlock ? n : int32_t(b + kToneBlock);
        for (int32_t i = int32_t(b); i < end; ++i) {
            emit(i, c, s);
            const double nc = c * cw - s * sw;
            s = s * cw + c * sw;
            c = nc;
        }
    }
}

int realCos(dsp_object *v, double f, double phi) {
    v->complex = 0;
    if (growDiscarding(v) < 0) return -1;
    double *d = v->data;
    tone(pointCount(v), kTwoPi * f * v->delta, phi, [d](int32_t i, double c, double) { d[i] = c; });
    return 0;
}

// One value of the given random type for a real vector.
double realRandom(int type) {
    switch (type) {
    case 0:
        return 2.0 * randUniform() - 1.0;
    case 1:
        return randGaussian();
    case 2:
        return randExponential();
    default: { // 3: Laplace, the exponential value with a random sign
        const double e = randExponential();
        return (rand31() & 0x4000u) ? -e : e;
    }
    }
}

} // namespace

extern "C" {

DSP_API int dspc_cos(dsp_object *v, double f, double phi) {
    if (!isComplex(v)) return realCos(v, f, phi);
    // Produced as a real vector, then widened to (cos, 0) pairs.
    if (realCos(v, f, phi) < 0) return -1;
    return dspi_rtoc(v);
}

DSP_API int dspc_cexp(dsp_object *v, double f, double phi) {
    if (!isComplex(v)) return realCos(v, f, phi);
    if (growDiscarding(v) < 0) return -1;
    double *d = v->data;
    tone(pointCount(v), kTwoPi * f * v->delta, phi, [d](int32_t i, double c, double s) {
        d[2 * size_t(i)] = c;
        d[2 * size_t(i) + 1] = s;
    });
    return 0;
}

DSP_API int dspc_line(dsp_object *v, double slope, double start) {
    if (growDiscarding(v) < 0) return -1;
    const double step = slope * v->delta;
    const int32_t n = pointCount(v);
    double *d = v->data;
    double value = start;
    if (isComplex(v)) {
        for (int32_t i = 0; i < n; ++i, value += step) {
            d[2 * size_t(i)] = value;
            d[2 * size_t(i) + 1] = 0.0;
        }
    } else {
        for (int32_t i = 0; i < n; ++i, value += step) d[i] = value;
    }
    return 0;
}

DSP_API int dspi_addcos(dsp_object *v, unsigned flags, double f, double amp, double phi) {
    const double w = kTwoPi * f * v->delta;
    double *d = v->data;
    if (!isComplex(v)) {
        tone(pointCount(v), w, phi, [d, amp](int32_t i, double c, double) { d[i] += amp * c; });
    } else if (flags & 1u) {
        tone(pointCount(v), w, phi, [d, amp](int32_t i, double c, double s) {
            d[2 * size_t(i)] += amp * c;
            d[2 * size_t(i) + 1] += amp * s;
        });
    } else {
        tone(pointCount(v), w, phi, [d, amp](int32_t i, double c, double) { d[2 * size_t(i)] += amp * c; });
    }
    return 0;
}

DSP_API int dspc_rand(dsp_object *v, int type) {
    if (growDiscarding(v) < 0) return -1;
    const int32_t n = pointCount(v);
    double *d = v->data;
    if (!isComplex(v)) {
        if (type < 0 || type > 3) return -1;
        for (int32_t i = 0; i < n; ++i) d[i] = realRandom(type);
        return 0;
    }
    if (type == 0) {
        // Uniform in the unit disc by rejection from the square.
        for (int32_t i = 0; i < n; ++i) {
            double re, im;
            do {
                re = 2.0 * randUniform() - 1.0;
                im = 2.0 * randUniform() - 1.0;
            } while (!(re * re + im * im < 1.0));
            d[2 * size_t(i)] = re;
            d[2 * size_t(i) + 1] = im;
        }
        return 0;
    }
    if (type == 1) {
        // Both parts standard normal (Box-Muller).
        for (int32_t i = 0; i < n; ++i) {
            const double r = std::sqrt(-2.0 * flooredLn(randUniform()));
            const double theta = kTwoPi * randUniform();
            d[2 * size_t(i)] = r * std::cos(theta);
            d[2 * size_t(i) + 1] = r * std::sin(theta);
        }
        return 0;
    }
    return -1;
}

} // extern "C"
