// Streaming FIR filtering: direct convolution, fast convolution through the
// FFT with cached kernel spectra, and linear-phase filters given by half
// their response.
#include "filters/filters.hpp"

#include "caches.hpp"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

namespace dsp {
namespace filt {
namespace {

// Kernel spectrum of one FFT path: the spectrum, the taps it was made from
// and its transform length (0: empty).
struct SpectrumCache {
    dsp_object spectrum = {1.0, nullptr, 0, 0, 0, 0};
    dsp_object taps = {1.0, nullptr, 0, 0, 0, 0};
    int64_t length = 0;
};
SpectrumCache gRealPath;
SpectrumCache gComplexPath;

int releaseFirScratch() {
    for (SpectrumCache *c : {&gRealPath, &gComplexPath}) {
        dsp_destroy(&c->spectrum);
        dsp_destroy(&c->taps);
        c->length = 0;
    }
    return 0;
}
const CacheRegistration kFirRegistration(CacheSlot::FirScratch, releaseFirScratch);

// Full response of dspd_sfir when it goes through dspd_fir.
dsp_object gFullResponse = {1.0, nullptr, 0, 0, 0, 0};

int releaseSingleStage() {
    dsp_destroy(&gFullResponse);
    return 0;
}
const CacheRegistration kSfirRegistration(CacheSlot::SingleStageScratch, releaseSingleStage);

// Runs the direct kernel of the taps' kind: outputs q in [0, count) use the
// T samples x[q .. q + T - 1] (sample units), newest last.
void directRange(const double *x, const dsp_object *taps, int64_t J, double *y, int64_t count, int w,
                 bool accumulate) {
    const int64_t T = pointCount(taps);
    if (isComplex(taps)) {
        complexTapsKernel(x, taps->data + 2 * (T - 1), J, y, count, w, accumulate);
    } else {
        // Real taps act on every double of the samples alike.
        realTapsKernel(x, taps->data + (T - 1), J, y, count * w, w, accumulate);
    }
}

// Direct evaluation of y[n] = Σ h[k]·x[n−k] over one block.
int directFir(const double *x, int64_t N, int w, const dsp_object *taps, dsp_object *out, const dsp_object *history) {
    const int64_t T = pointCount(taps);
    const int64_t keep = T - 1;
    const int ow = isComplex(out) ? 2 : 1;
    // Outputs that reach back before the block: from [history | head of block].
    const int64_t head = N < keep ? N : keep;
    if (head > 0) {
        double *ext = filterScratch(kEdgeScratch, (keep + head) * w);
        if (ext == nullptr) return -1;
        if (history != nullptr) std::memcpy(ext, history->data, size_t(keep * w) * sizeof(double));
        std::memcpy(ext + keep * w, x, size_t(head * w) * sizeof(double));
        directRange(ext, taps, T, out->data, head, w, false);
    }
    if (N > keep) directRange(x, taps, T, out->data + keep * ow, N - keep, w, false);
    return 0;
}


// Kernel spectrum for transform length M on the given path, reused while
// the same taps come back.
const dsp_object *kernelSpectrum(SpectrumCache &cache, const dsp_object *taps, int64_t M, bool realPath) {
    if (cache.length == M) {
        int result = 1;
        const double tol = std::fabs(taps->data[0]) * (5.0 * kEpsilon);
        if (dsp_cmp(&cache.taps, taps, tol, &result) == 0 && result == 0) return &cache.spectrum;
    }
    cache.length = 0;
    dsp_object *s = &cache.spectrum;
    if (dsp_copy(&cache.taps, taps) != 0 || dsp_copy(s, taps) != 0) return nullptr;
    if (realPath) {
        if (dspi_scale(s, double(M)) != 0 || dspi_zpad(s, int(M)) != 0 || dspi_rfft(s) != 0) return nullptr;
    } else {
        if (dspi_zpad(s, int(M)) != 0 || dspi_fft(s, 1) != 0) return nullptr;
    }
    cache.length = M;
    return s;
}

// Transform length of the fast path: N rounded up to a power of two, or
// N + T − 1 rounded up (nothing wraps) when the direct repair of the T − 1
// wrapped outputs, about T² products, would cost more than this many
// times N·log2 N.
constexpr int64_t kRepairCostFactor = 9;

// Fast convolution of one block (N ≥ T − 1, real taps): circular
// convolution of length M, direct repair of wrapped outputs, then the
// history terms.
int fastFir(const dsp_object *in, int64_t N, int w, const dsp_object *taps, dsp_object *out,
            const dsp_object *history) {
    const int64_t T = pointCount(taps);
    const int64_t keep = T - 1;
    const bool realPath = w == 1;
    const int64_t c = log2Exact(powerOfTwoAtLeast(N));
    const int64_t M = (T * T > kRepairCostFactor * N * c) ? powerOfTwoAtLeast(N + T - 1) : powerOfTwoAtLeast(N);
    // The complex spectrum must fit the 32-bit double count of a record.
    if (M > (int64_t(1) << 29)) return -1;

    const dsp_object *spectrum = kernelSpectrum(realPath ? gRealPath : gComplexPath, taps, M, realPath);
    if (spectrum == nullptr) return -1;
    if (dsp_copy(out, in) != 0 || dspi_zpad(out, int(M)) != 0) return -1;
    if (realPath) {
        if (dspi_rfft(out) != 0 || dspb_mul(out, spectrum, out) != 0 || dspi_irfft(out) != 0) return -1;
    } else {
        if (dspi_fft(out, 1) != 0 || dspb_mul(out, spectrum, out) != 0 || dspi_fft(out, 0) != 0) return -1;
    }
    out->points = int32_t(N);
    out->delta = in->delta;

    const double *x = in->data;
    const int64_t wrapped = N + T - 1 - M; // outputs 0..wrapped-1 wrapped around
    if (wrapped <= 0 && history == nullptr) return 0;
    // [history or silence | block head | silence]: the wrapped outputs are
    // redone from it directly, and the history terms of the other early
    // outputs are added from its history part.
    constexpr int64_t kChunk = 64; // doubles per kernel call of the history terms
    double *ext = filterScratch(kRepairScratch, (keep + keep) * w + kChunk);
    if (ext == nullptr) return -1;
    if (history != nullptr) std::memcpy(ext, history->data, size_t(keep * w) * sizeof(double));
    if (wrapped > 0) {
        std::memcpy(ext + keep * w, x, size_t(keep * w) * sizeof(double));
        directRange(ext, taps, T, out->data, wrapped, w, false);
        std::memset(ext + keep * w, 0, size_t(keep * w) * sizeof(double));
    }
    if (history != nullptr) {
        // y[n] += Σ_{k>n} h[k]·history[T−1−k+n] for wrapped ≤ n < T − 1,
        // chunk by chunk: a chunk starting at n0 needs k > n0 only (the
        // silent part of ext supplies zeros for the rest).
        const double *hLast = taps->data + (T - 1);
        int64_t n0 = wrapped > 0 ? wrapped : 0;
        const int64_t perChunk = kChunk / w;
        while (n0 < keep) {
            const int64_t count = (keep - n0 < perChunk) ? keep - n0 : perChunk;
            realTapsKernel(ext + n0 * w, hLast, keep - n0, out->data + n0 * w, count * w, w, true);
            n0 += count;
        }
    }
    return 0;
}

} // namespace
} // namespace filt
} // namespace dsp

using namespace dsp;
using namespace dsp::filt;

extern "C" DSP_API int dspd_fir(const dsp_object *in, dsp_object *out, const dsp_object *tapsArg,
                                dsp_object *history) {
    if (sharesBufferWithAny(history, {in, out, tapsArg})) return -1;
    const int64_t T = pointCount(tapsArg);
    if (T == 0) return dsp_copy(out, in);
    // The taps as they were, also when out is the taps record.
    const StableInput stableTaps(tapsArg, {out});
    const dsp_object *taps = stableTaps.get();
    if (taps == nullptr) return -1;
    dsp_object *o = out;
    dsp_object *h = history;
    if (prepareFilterOutput(in, &o, taps, &h, int32_t(T - 1), kMayAlias) != 0) return -1;
    const int64_t N = pointCount(in);
    const int w = isComplex(in) ? 2 : 1;
    const bool fast = !isComplex(taps) && N >= T - 1 &&
                      T > (w == 1 ? kDirectMaxTapsRealInput : kDirectMaxTapsComplexInput);
    const int rc = fast ? fastFir(in, N, w, taps, o, h) : directFir(in->data, N, w, taps, o, h);
    if (rc != 0) {
        abandonFilterOutput();
        return -1;
    }
    if (h != nullptr) updateHistory(h->data, in->data, N, T - 1, w);
    return finishFilterOutput();
}

extern "C" DSP_API int dspd_sfir(const dsp_object *in, dsp_object *out, const dsp_object *halfArg, int odd,
                                 int antisymmetric, dsp_object *history) {
    if (sharesBufferWithAny(history, {in, out, halfArg})) return -1;
    const int64_t a = pointCount(halfArg);
    if (a == 0) return dsp_copy(out, in);
    const int64_t L = odd ? 2 * a - 1 : 2 * a;
    if (L > INT32_MAX) return -1;
    const StableInput stableHalf(halfArg, {out});
    const dsp_object *half = stableHalf.get();
    if (half == nullptr) return -1;
    const int64_t N = pointCount(in);
    if (!isComplex(half) && L <= kPairedMaxTaps && N >= L - 1) {
        dsp_object *o = out;
        dsp_object *h = history;
        if (prepareFilterOutput(in, &o, half, &h, int32_t(L - 1), kMayAlias) != 0) return -1;
        const int w = isComplex(in) ? 2 : 1;
        const int64_t keep = L - 1;
        const double *x = in->data;
        auto run = [&](const double *src, double *dst, int64_t count) {
            pairedKernel(src, half->data, a, odd != 0, antisymmetric != 0, 1, dst, count * w, w);
        };
        if (keep > 0) {
            double *ext = filterScratch(kEdgeScratch, 2 * keep * w);
            if (ext == nullptr) {
                abandonFilterOutput();
                return -1;
            }
            if (h != nullptr) std::memcpy(ext, h->data, size_t(keep * w) * sizeof(double));
            std::memcpy(ext + keep * w, x, size_t(keep * w) * sizeof(double));
            run(ext, o->data, keep);
        }
        run(x, o->data + keep * w, N - keep);
        if (h != nullptr) updateHistory(h->data, x, N, keep, w);
        return finishFilterOutput();
    }
    // Everything else goes through dspd_fir with the full response.
    dsp_object *f = &gFullResponse;
    f->points = int32_t(L);
    f->complex = isComplex(half) ? 1 : 0;
    f->delta = half->delta;
    if (growDiscarding(f) != 0) return -1;
    const int hw = isComplex(half) ? 2 : 1;
    const double s = antisymmetric ? -1.0 : 1.0;
    const int64_t mirrored = odd ? a - 1 : a;
    std::memcpy(f->data, half->data, size_t(a * hw) * sizeof(double));
    for (int64_t k = 0; k < mirrored; ++k)
        for (int part = 0; part < hw; ++part) f->data[(L - 1 - k) * hw + part] = s * half->data[k * hw + part];
    return dspd_fir(in, out, f, history);
}

namespace dsp {
namespace filt {

int sfirHalve(const dsp_object *in, dsp_object *dst, const dsp_object *half, int odd, dsp_object *history,
              dsp_object *phase) {
    const int64_t a = pointCount(half);
    const int64_t L = odd ? 2 * a - 1 : 2 * a;
    const int64_t N = pointCount(in);
    if (a == 0 || isComplex(half) || L > kPairedMaxTaps || N < L - 1 || sameBuffer(in, dst)) {
        if (dspd_sfir(in, dst, half, odd, 0, history) != 0) return -1;
        return dspd_deci(dst, dst, 2, phase);
    }
    const bool cx = isComplex(in);
    const int w = cx ? 2 : 1;
    const int64_t keep = L - 1;
    // The state conformed as the filter and the decimator conform it.
    history->delta = in->delta;
    phase->delta = in->delta;
    if (conformHistory(history, cx, int32_t(keep)) != 0 || conformHistory(phase, cx, 1) != 0) return -1;
    // Kept outputs n = b, b + 2, ... < N of the filtered block.
    const double pv = phase->data[0];
    const double b = pv >= 0.0 ? std::floor(pv + 0.5) : 0.0;
    int64_t count = 0, start = 0;
    double next;
    if (b < double(N)) {
        start = int64_t(b);
        const int64_t span = N - start + 1;
        count = span / 2;
        next = double(1 - span % 2);
    } else {
        next = b - double(N);
    }
    dst->points = int32_t(count);
    dst->complex = cx ? 1 : 0;
    dst->delta = 2.0 * in->delta;
    if (growDiscarding(dst) != 0) return -1;
    const double *x = in->data;
    auto run = [&](const double *src, double *out, int64_t n) {
        pairedKernel(src, half->data, a, odd != 0, false, 2, out, n * w, w);
    };
    // Outputs before L − 1 reach into the history: from [history | head].
    const int64_t headCount = start < keep ? (keep - start + 1) / 2 : 0;
    const int64_t head = headCount < count ? headCount : count;
    if (head > 0) {
        double *ext = filterScratch(kEdgeScratch, 2 * keep * w);
        if (ext == nullptr) return -1;
        std::memcpy(ext, history->data, size_t(keep * w) * sizeof(double));
        std::memcpy(ext + keep * w, x, size_t(keep * w) * sizeof(double));
        run(ext + start * w, dst->data, head);
    }
    if (count > head) run(x + (start + 2 * head - keep) * w, dst->data + head * w, count - head);
    updateHistory(history->data, x, N, keep, w);
    phase->data[0] = next;
    return 0;
}

} // namespace filt
} // namespace dsp
