// Applying windows: the named codes through a small cache of generated
// windows, the parametric families, and the windows for FIR design.
//
// A window is multiplied into the data and the product is then rotated by
// half its length, so that the window centre lands on element 0.
#include "caches.hpp"
#include "windows.hpp"

#include <cmath>

namespace dsp {

namespace {

constexpr int kCacheEntries = 16;

struct CachedWindow {
    dsp_object window;
    int code;
    int flags; // the shape bits (flags & 0xF)
    double param;
    bool valid;
};

// Process-wide window cache: entries are appended until 16 exist, then
// reused in turn.
struct WindowCache {
    CachedWindow entries[kCacheEntries];
    int count = 0;
    int next = 0;
};
WindowCache gCache;

int releaseWindowCache() {
    for (int i = 0; i < gCache.count; ++i) {
        dsp_destroy(&gCache.entries[i].window);
        gCache.entries[i].valid = false;
    }
    gCache.count = 0;
    gCache.next = 0;
    return 0;
}

const CacheRegistration kRegistration(CacheSlot::Window, releaseWindowCache);

// The cached window for (n, code, shape flags, param), generated on a miss;
// null when generation fails (the entry then matches nothing).
dsp_object *cachedWindow(int32_t n, int code, int flags, double param) {
    const int shape = flags & wflags::shape_mask;
    const bool lengthParam = (shape & wflags::length_param) != 0;
    for (int i = 0; i < gCache.count; ++i) {
        CachedWindow &e = gCache.entries[i];
        if (e.valid && e.window.points == n && e.code == code && e.flags == shape &&
            (!lengthParam || tolerantEqual(e.param, param)))
            return &e.window;
    }
    int index;
    if (gCache.count < kCacheEntries) {
        index = gCache.count++;
        dsp_init(&gCache.entries[index].window);
    } else {
        index = gCache.next;
        gCache.next = (gCache.next + 1) % kCacheEntries;
    }
    CachedWindow &e = gCache.entries[index];
    e.valid = false;
    e.code = code;
    e.flags = shape;
    e.param = param;
    if (generateWindow(&e.window, n, code, shape, param) < 0) return nullptr;
    e.valid = true;
    return &e.window;
}

// v = v * window (the window takes v's spacing so that v keeps it).
int multiplyIn(dsp_object *v, dsp_object *window) {
    window->delta = v->delta;
    return dspb_mul(v, window, v);
}

// The parametric families: generate a temporary window, multiply it in and
// rotate unless `no_rotate`.
template <class Generate> int applyTemporary(dsp_object *v, int flags, Generate generate) {
    if ((flags & wflags::norm_mask) == 3 || (flags & wflags::length_param)) return -1;
    const int32_t n = v->points;
    if (n <= 0) return 0;
    dsp_object window;
    dsp_init(&window);
    int rc = generate(&window, n, flags & wflags::shape_mask);
    if (rc >= 0) rc = multiplyIn(v, &window);
    dsp_destroy(&window);
    if (rc < 0) return rc;
    if (!(flags & wflags::no_rotate)) return dspi_swap_halves2(v);
    return 0;
}

} // namespace

// Number of windows the cache holds (for tests).
int windowCacheCount() { return gCache.count; }
// The cached window of entry i (for tests), or null.
const dsp_object *windowCacheEntry(int i) {
    return i >= 0 && i < gCache.count && gCache.entries[i].valid ? &gCache.entries[i].window : nullptr;
}

} // namespace dsp

using namespace dsp;

extern "C" DSP_API int dspi_window2(dsp_object *v, int code, int flags, double param) {
    if (checkWindowRequest(code, flags) < 0) return -1;
    const int32_t n = v->points;
    if (n <= 0) return 0;
    const bool lengthParam = (flags & wflags::length_param) != 0;
    // The rectangle without a length is all ones: nothing to multiply.
    if (code != 0 || lengthParam) {
        dsp_object *window = cachedWindow(n, code, flags, param);
        if (window == nullptr) return -1;
        int rc = multiplyIn(v, window);
        if (rc < 0) return rc;
    }
    const bool rotate = code == wcodes::uniform ? (flags & wflags::rotate_uniform) != 0 : !(flags & wflags::no_rotate);
    return rotate ? dspi_swap_halves2(v) : 0;
}

extern "C" DSP_API int dspi_window(dsp_object *v, int code, int flags) {
    if (flags & wflags::length_param) return -1;
    return dspi_window2(v, code, flags, 0.0);
}

extern "C" DSP_API int dspi_window_cos(dsp_object *v, const dsp_object *coefficients) {
    if (coefficients->complex) return -1;
    const int32_t n = v->points;
    if (n <= 0) return 0;
    dsp_object window;
    dsp_init(&window);
    int rc = generateCosine(&window, n, coefficients->data, coefficients->points);
    if (rc >= 0) rc = multiplyIn(v, &window);
    dsp_destroy(&window);
    if (rc < 0) return rc;
    return dspi_swap_halves2(v);
}

extern "C" DSP_API int dspi_window_kaiser(dsp_object *v, double beta, int flags) {
    return applyTemporary(v, flags, [&](dsp_object *w, int32_t n, int shape) { return generateKaiser(w, n, beta, shape); });
}

extern "C" DSP_API int dspi_window_gauss(dsp_object *v, double sigma, int flags) {
    return applyTemporary(v, flags, [&](dsp_object *w, int32_t n, int shape) { return generateGauss(w, n, sigma, shape); });
}

extern "C" DSP_API int dspi_window_sinc(dsp_object *v, double a, double p, int flags) {
    return applyTemporary(v, flags, [&](dsp_object *w, int32_t n, int shape) { return generateSinc(w, n, a, p, shape); });
}

extern "C" DSP_API int dspi_window_tukey(dsp_object *v, double alpha, int flags) {
    return applyTemporary(v, flags, [&](dsp_object *w, int32_t n, int shape) { return generateTukey(w, n, alpha, shape); });
}

extern "C" DSP_API int dspi_window_fir(dsp_object *v, int choice, double x) {
    // Peak 1, symmetric, not rotated: a window centred on the filter taps.
    constexpr int kFirFlags = wflags::norm_peak | wflags::symmetric | wflags::no_rotate;
    const int32_t n = v->points;
    switch (choice) {
    case 100:
        if (n <= 0 || x == 0.0) return 0;
        return dspi_window_gauss(v, 1.0 / (double(n) * x * kPi), kFirFlags);
    case 101: {
        if (n < 1) return 0;
        // Kaiser's design formula for the attenuation A of a transition x.
        const double a = double(n - 1) * x * 14.36 + 7.95;
        double beta;
        if (a < 21.0)
            beta = 0.0;
        else if (a > 50.0)
            beta = 0.1102 * (a - 8.7);
        else
            beta = 0.5842 * std::pow(a - 21.0, 0.4) + 0.07886 * (a - 21.0);
        return dspi_window_kaiser(v, beta, kFirFlags);
    }
    case 102:
    case 103: {
        double b = double(n) * x;
        double c = 0.62;
        if (choice == 103) {
            b *= 1.12;
            if (b == 0.0)
                c = 1e100;
            else if (b <= 1.25)
                c = 0.386 / b + 0.453;
            else if (b < 5.0)
                c = 0.774 - 0.0251 * b;
            else
                c = 0.648;
        }
        return dspi_window_sinc(v, (kPi / 2.0) / c, c * b, kFirFlags);
    }
    default:
        return dspi_window(v, choice, kFirFlags);
    }
}
