// Decimation and table resampling with caller-held state.
#include "filters/filters.hpp"
#include "simd.hpp"

#include <cstdlib>
#include <cstring>

using namespace dsp;
using namespace dsp::filt;

namespace {

using simd::Pair;

// Point counts of the built-in kernels (T·L + 2).
constexpr int32_t kBuiltinPoints[5] = {8194, 13314, 2050, 10242, 13314};

// Rounded half up; negative or not a number gives 0.
double roundedIndex(double v) { return v >= 0.0 ? std::floor(v + 0.5) : 0.0; }

// One output of the kernel walk: its T samples and its table phase.
struct Window {
    const double *samples;
    const double *table; // entry of tap 0; tap k at table[k·L]
    double frac;         // mode 1: fraction towards the next entry
};

// y_j = Σ over k = 0..T−1 of x_j[k]·w_k, accumulated in tap order.
void evaluate(const Window *batch, int count, int64_t T, int64_t L, int mode, int w, double *y) {
    int j = 0;
    if (w == 2 && mode == 1) {
        // Four complex outputs side by side; the interpolated weights of two
        // outputs are formed in one pair (the same operations per lane).
        for (; j + 4 <= count; j += 4) {
            const Window &a = batch[j], &b = batch[j + 1], &c = batch[j + 2], &d = batch[j + 3];
            const double *sa = a.samples, *sb = b.samples, *sc = c.samples, *sd = d.samples;
            const double *ta = a.table, *tb = b.table, *tc = c.table, *td = d.table;
            const Pair fab = Pair::make(a.frac, b.frac), fcd = Pair::make(c.frac, d.frac);
            Pair acc0 = Pair::zero(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
            for (int64_t k = 0; k < T; ++k) {
                const Pair lo01 = Pair::make(ta[0], tb[0]), hi01 = Pair::make(ta[1], tb[1]);
                const Pair lo23 = Pair::make(tc[0], td[0]), hi23 = Pair::make(tc[1], td[1]);
                const Pair w01 = lo01 + fab * (hi01 - lo01);
                const Pair w23 = lo23 + fcd * (hi23 - lo23);
                acc0 += Pair::load(sa) * Pair::lowBoth(w01);
                acc1 += Pair::load(sb) * Pair::highBoth(w01);
                acc2 += Pair::load(sc) * Pair::lowBoth(w23);
                acc3 += Pair::load(sd) * Pair::highBoth(w23);
                sa += 2, sb += 2, sc += 2, sd += 2;
                ta += L, tb += L, tc += L, td += L;
            }
            Pair::store(y + 2 * j, acc0);
            Pair::store(y + 2 * j + 2, acc1);
            Pair::store(y + 2 * j + 4, acc2);
            Pair::store(y + 2 * j + 6, acc3);
        }
    }
    for (; j < count; ++j) {
        const Window &a = batch[j];
        const double *sa = a.samples;
        const double *ta = a.table;
        double acc0 = 0.0, acc1 = 0.0;
        for (int64_t k = 0; k < T; ++k, sa += w, ta += L) {
            const double wa = mode == 0 ? ta[0] : ta[0] + a.frac * (ta[1] - ta[0]);
            acc0 += sa[0] * wa;
            if (w == 2) acc1 += sa[1] * wa;
        }
        y[j * w] = acc0;
        if (w == 2) y[j * w + 1] = acc1;
    }
}

} // namespace

extern "C" DSP_API int dspd_deci(const dsp_object *in, dsp_object *out, int factor, dsp_object *phase) {
    if (sharesBufferWithAny(phase, {in, out})) return -1;
    const int64_t f = factor < 1 ? 1 : factor;
    // out may be in: a lent input buffer moves when out grows, so the
    // samples are read through the pointer taken now.
    const double *x = in->data;
    const double inDelta = in->delta;
    dsp_object *o = out;
    dsp_object *ph = phase;
    if (prepareFilterOutput(in, &o, nullptr, &ph, 1, 0) != 0) return -1;
    o->delta = double(f) * inDelta;
    const int64_t n = pointCount(in);
    const int w = isComplex(in) ? 2 : 1;
    const double b = ph != nullptr ? roundedIndex(ph->data[0]) : 0.0;
    int64_t count = 0;
    double next;
    if (b < double(n)) {
        const int64_t start = int64_t(b);
        const int64_t span = n - start + f - 1;
        count = span / f;
        next = double(f - 1 - span % f);
        // Forward move: every sample lands at or before where it was read.
        for (int64_t k = 0; k < count; ++k) {
            const double *src = x + (start + k * f) * w;
            double *dst = o->data + k * w;
            for (int part = 0; part < w; ++part) dst[part] = src[part];
        }
    } else {
        next = b - double(n);
    }
    o->points = int32_t(count);
    if (ph != nullptr) ph->data[0] = next;
    return finishFilterOutput();
}

extern "C" DSP_API int dspd_rsmp(const dsp_object *in, dsp_object *out, int mode, const dsp_object *kernelArg,
                                 double step, dsp_object *history) {
    if (!(step >= 0.0) || sharesBufferWithAny(history, {in, out, kernelArg})) return -1;
    const int64_t P = pointCount(kernelArg);
    if (P <= 1) return dsp_copy(out, in);
    if (isComplex(kernelArg)) return -1;
    // The table as it was, also when out is the kernel record.
    const StableInput stableKernel(kernelArg, {out});
    const dsp_object *kernel = stableKernel.get();
    if (kernel == nullptr) return -1;
    // Every check comes before anything is changed, so a refused call
    // leaves the stream as it was.
    const double tv = kernel->data[0];
    if (!(tv >= 0.5) || tv >= double(P)) return -1;
    const int64_t T = int64_t(std::floor(tv + 0.5));
    const int64_t L = (P - 2) / T;
    if (L < 1 || T * L + 2 != P) return -1;
    const bool inComplex = isComplex(in);
    if (inComplex ? mode != 1 : (mode != 0 && mode != 1)) return -1;
    double e = 0.0;
    if (history != nullptr) {
        if (pointCount(history) > T) e = history->data[isComplex(history) ? 2 * T : T];
        if (!(e > -1.0)) return -1;
    }

    const double *x = in->data;
    const double inDelta = in->delta;
    dsp_object *o = out;
    dsp_object *h = history;
    if (prepareFilterOutput(in, &o, nullptr, &h, int32_t(T + 2), kMayAlias | kKeepCount) != 0) return -1;
    o->delta = inDelta * step;
    const int64_t wanted = o->points > 0 ? o->points : 0;
    const int64_t N = pointCount(in);
    const int w = inComplex ? 2 : 1;

    // Samples before the block: [history | block head], stream index j at
    // ext[(j + T)·w] for j < 0. Windows starting before the block end
    // within its first T − 1 samples.
    const int64_t head = N < T - 1 ? N : T - 1;
    double *ext = filterScratch(kResampleScratch, (T + head) * w);
    if (ext == nullptr) {
        abandonFilterOutput();
        return -1;
    }
    if (h != nullptr) std::memcpy(ext, h->data, size_t(T * w) * sizeof(double));
    if (head > 0) std::memcpy(ext + T * w, x, size_t(head * w) * sizeof(double));

    const double *table = kernel->data + 1;
    constexpr double kExactLimit = 4503599627370496.0; // 2^52: integer steps stay exact below
    int64_t i = -T;
    double f = e;
    bool beyond = false; // f too large to count off sample by sample
    // Moves i to ⌈position⌉: i += ⌈f⌉, f −= ⌈f⌉ (the same value as taking
    // one off at a time).
    auto advance = [&]() {
        if (!(f > 0.0)) return;
        if (f >= kExactLimit) {
            beyond = true;
            return;
        }
        // ⌈f⌉ by truncation (0 < f < 2^52).
        int64_t d = int64_t(f);
        if (double(d) < f) ++d;
        i += d;
        f -= double(d);
    };
    int64_t count = 0;
    double *y = o->data;
    // The walk collects the positions of up to kBatch outputs, which are
    // then evaluated side by side (each sum on its own, in tap order).
    constexpr int kBatch = 4;
    Window batch[kBatch];
    int pending = 0;
    auto flush = [&]() {
        evaluate(batch, pending, T, L, mode, w, y + (count - pending) * w);
        pending = 0;
    };
    while (count < wanted) {
        advance();
        if (beyond || i > N - T) break;
        const double phi = -f * double(L);
        int64_t ph = int64_t(phi); // ⌊φ⌋: φ ≥ 0
        double frac = phi - double(ph);
        // A position that rounded onto the next sample (f = −1) reads the
        // last phase with weight 1 on its upper entry in mode 1.
        if (mode == 1 && ph >= L) {
            ph = L - 1;
            frac = 1.0;
        }
        batch[pending].samples = i < 0 ? ext + (i + T) * w : x + i * w;
        batch[pending].table = table + ph;
        batch[pending].frac = frac;
        ++pending;
        ++count;
        if (pending == kBatch) flush();
        f += step;
    }
    if (pending > 0) flush();
    o->points = int32_t(count);

    if (h != nullptr) {
        advance();
        const int64_t n = beyond ? N - T : (N - T < i ? N - T : i);
        double *hd = h->data;
        if (n >= 0) {
            std::memcpy(hd, x + n * w, size_t(T * w) * sizeof(double));
        } else if (n > -T) {
            std::memmove(hd, hd + (T + n) * w, size_t(-n * w) * sizeof(double));
            std::memcpy(hd + (-n) * w, x, size_t((T + n) * w) * sizeof(double));
        }
        hd[T * w] = f + double(i - n);
        hd[(T + 1) * w] = double(T + n);
        if (w == 2) hd[T * w + 1] = hd[(T + 1) * w + 1] = 0.0;
    }
    return finishFilterOutput();
}

extern "C" DSP_API int dspd_rsmp2(const dsp_object *in, dsp_object *out, int mode, int type, double step,
                                  dsp_object *history) {
    if (type < 0 || type > 4 || sharesBufferWithAny(history, {in, out})) return -1;
    dsp_object kernel;
    dsp_init(&kernel);
    kernel.points = kBuiltinPoints[type];
    int rc = dspc_rsmp(&kernel, type);
    if (rc == 0) rc = dspd_rsmp(in, out, mode, &kernel, step, history);
    dsp_destroy(&kernel);
    return rc;
}
