// Multi-stage resampler: exact halvings (39-tap anti-alias filter, keep
// every second sample), then one fractional stage (prefilter, kernel
// resampling at half the remaining ratio, anti-alias filter, halving), with
// the start-up transient dropped at the start of a stream.
#include "filters/filters.hpp"

#include "caches.hpp"

#include <cstdlib>
#include <initializer_list>

using namespace dsp;
using namespace dsp::filt;

namespace {

constexpr int kKernelType = 4;
constexpr int32_t kKernelPoints = 13314;

// Full length of a half response with its odd flag.
int32_t fullLength(const dsp_object *half, int odd) {
    const int64_t a = pointCount(half);
    const int64_t L = odd ? 2 * a - 1 : 2 * a;
    return L > 0 ? int32_t(L) : 0;
}

// True when the residual ratio needs no fractional stage.
bool unitResidual(const dsph_rsmp_coef *c) { return c->force == 0 && tolerantEqual(c->residual, 1.0); }

void releaseStages(dsph_rsmp_state *s) {
    for (int k = 0; k < s->stages; ++k) {
        if (s->halving_history != nullptr) dsp_destroy(&s->halving_history[k]);
        if (s->halving_phase != nullptr) dsp_destroy(&s->halving_phase[k]);
    }
    std::free(s->halving_history);
    std::free(s->halving_phase);
    s->halving_history = nullptr;
    s->halving_phase = nullptr;
    s->stages = 0;
}

// Drops the first min(*left, points) samples of v.
int dropLeading(dsp_object *v, int *left) {
    const int32_t n = pointCount(v);
    const int32_t drop = *left < n ? *left : n;
    if (drop <= 0) return 0;
    if (dspi_shift(v, drop) != 0) return -1;
    *left -= drop;
    return 0;
}

// True when a record of s (may be null) is one of the others, another
// record of s, or shares its buffer with one of them.
bool stateAliases(const dsph_rsmp_state *s, std::initializer_list<const dsp_object *> others) {
    if (s == nullptr) return false;
    const dsp_object *const fixed[] = {&s->prefilter_history, &s->kernel_history, &s->final_history,
                                       &s->final_phase};
    const bool arrays = s->stages > 0 && s->halving_history != nullptr && s->halving_phase != nullptr;
    const int64_t count = 4 + (arrays ? 2 * int64_t(s->stages) : 0);
    auto record = [&](int64_t i) -> const dsp_object * {
        if (i < 4) return fixed[i];
        i -= 4;
        return (i % 2 == 0 ? s->halving_history : s->halving_phase) + i / 2;
    };
    for (int64_t i = 0; i < count; ++i) {
        if (sharesBufferWithAny(record(i), others)) return true;
        for (int64_t j = i + 1; j < count; ++j)
            if (sameBuffer(record(i), record(j))) return true;
    }
    return false;
}

int runChain(const dsp_object *in, dsp_object *out, dsp_object *scratch, const dsph_rsmp_coef *c,
             dsph_rsmp_state *s, bool streaming) {
    const int64_t W = out->points > 0 ? out->points : 0;
    if (dsph_rsmp_state_alloc(c, s, isComplex(in) ? 1 : 0) != 0) return -1;
    // The signal moves between out and scratch: each step writes into the
    // one that does not hold its input (in itself is never written unless
    // it is out). cur is the holder of the current signal, null for in.
    dsp_object *cur = nullptr;
    auto source = [&]() -> const dsp_object * { return cur != nullptr ? cur : in; };
    auto target = [&]() -> dsp_object * { return sameBuffer(source(), out) ? scratch : out; };
    for (int k = 0; k < c->halvings; ++k) {
        // Filter and keep every second sample (only the kept outputs are
        // computed).
        dsp_object *d = target();
        if (sfirHalve(source(), d, &c->halving, c->halving_odd, &s->halving_history[k], &s->halving_phase[k]) != 0)
            return -1;
        cur = d;
    }
    if (c->halvings > 0 && streaming && dropLeading(cur, &s->first_skip_left) != 0) return -1;
    const bool fractional = !unitResidual(c);
    if (fractional) {
        double phi0 = 0.0;
        if (s->final_phase.points > 0) {
            const double v = s->final_phase.data[0];
            phi0 = v >= 0.0 ? std::floor(v + 0.5) : 0.0;
        }
        dsp_object *d = target();
        if (dspd_sfir(source(), d, &c->prefilter, c->prefilter_odd, 0, &s->prefilter_history) != 0) return -1;
        cur = d;
        const double skip = streaming ? double(s->final_skip_left) : 0.0;
        double wanted = phi0 + 2.0 * (double(W) + skip) - 1.0;
        if (wanted > double(INT32_MAX)) wanted = double(INT32_MAX);
        d = target();
        d->points = wanted > 0.0 ? int32_t(wanted) : 0;
        if (dspd_rsmp(cur, d, c->kernel_mode, &c->kernel, c->residual * 0.5, &s->kernel_history) != 0) return -1;
        cur = d;
        d = target();
        if (sfirHalve(cur, d, &c->halving, c->halving_odd, &s->final_history, &s->final_phase) != 0) return -1;
        cur = d;
        if (streaming && dropLeading(cur, &s->final_skip_left) != 0) return -1;
    }
    if (cur == nullptr) {
        if (dsp_copy(out, in) != 0) return -1;
    } else if (cur != out) {
        if (dsp_copy(out, cur) != 0) return -1;
    }
    if (out->points > W) out->points = int32_t(W);
    return 0;
}

} // namespace

extern "C" DSP_API int dsph_rsmp_coef_init(dsph_rsmp_coef *c) {
    if (c == nullptr) return 0;
    dsp_init(&c->halving);
    dsp_init(&c->prefilter);
    dsp_init(&c->kernel);
    c->halving_odd = 0;
    c->prefilter_odd = 0;
    c->kernel_mode = 0;
    c->residual = 0.0;
    c->halvings = 0;
    c->force = 0;
    c->first_skip = 0;
    c->final_skip = 0;
    return 0;
}

extern "C" DSP_API int dsph_rsmp_coef_alloc(dsph_rsmp_coef *c, int design) {
    if (design != 0) return -1;
    c->halving.complex = 0;
    c->prefilter.complex = 0;
    if (dspc_fir2(&c->halving, 101) != 0 || dspc_fir2(&c->prefilter, 100) != 0) return -1;
    c->kernel.points = kKernelPoints;
    c->kernel.complex = 0;
    c->kernel.delta = 1.0;
    if (dspc_rsmp(&c->kernel, kKernelType) != 0) return -1;
    c->halving_odd = 1;
    c->prefilter_odd = 1;
    c->kernel_mode = 1;
    return 0;
}

extern "C" DSP_API int dsph_rsmp_coef_setup(dsph_rsmp_coef *c, double ratio, int force, int design) {
    if (design != 0) return -1;
    // An infinite ratio would halve forever (a negative one counts as 1).
    if (std::isinf(ratio) && ratio > 0.0) return -1;
    double b = ratio > 0.0 ? ratio : 1.0;
    int h = 0;
    while (b >= 2.0) {
        b *= 0.5;
        ++h;
    }
    c->halvings = h;
    c->force = force;
    c->residual = b;
    c->first_skip = h > 0 ? 33 : 0;
    // A tiny ratio saturates the ceiling; the sum saturates with it.
    const int64_t skip = int64_t(tolerantCeil(35.0 / b)) + 19;
    c->final_skip = unitResidual(c) ? 0 : int(skip < INT32_MAX ? skip : INT32_MAX);
    return 0;
}

extern "C" DSP_API int dsph_rsmp_coef_destroy(dsph_rsmp_coef *c) {
    if (c == nullptr) return 0;
    dsp_destroy(&c->halving);
    dsp_destroy(&c->prefilter);
    dsp_destroy(&c->kernel);
    dsph_rsmp_coef_init(c);
    return 0;
}

extern "C" DSP_API int dsph_rsmp_state_init(dsph_rsmp_state *s) {
    if (s == nullptr) return 0;
    s->stages = 0;
    s->halving_history = nullptr;
    s->halving_phase = nullptr;
    s->first_skip_left = 0;
    s->final_skip_left = 0;
    dsp_init(&s->prefilter_history);
    dsp_init(&s->kernel_history);
    dsp_init(&s->final_history);
    dsp_init(&s->final_phase);
    return 0;
}

extern "C" DSP_API int dsph_rsmp_state_alloc(const dsph_rsmp_coef *c, dsph_rsmp_state *s, int complex) {
    if (s == nullptr) return 0;
    if (stateAliases(s, {&c->halving, &c->prefilter, &c->kernel})) return -1;
    if (s->stages != c->halvings) {
        releaseStages(s);
        const int n = c->halvings > 0 ? c->halvings : 0;
        if (n > 0) {
            s->halving_history = static_cast<dsp_object *>(std::malloc(size_t(n) * sizeof(dsp_object)));
            s->halving_phase = static_cast<dsp_object *>(std::malloc(size_t(n) * sizeof(dsp_object)));
            if (s->halving_history == nullptr || s->halving_phase == nullptr) {
                std::free(s->halving_history);
                std::free(s->halving_phase);
                s->halving_history = nullptr;
                s->halving_phase = nullptr;
                return -1;
            }
            for (int k = 0; k < n; ++k) {
                dsp_init(&s->halving_history[k]);
                dsp_init(&s->halving_phase[k]);
            }
        }
        s->stages = n;
    }
    // A record that a failed growth left with points but no buffer holds
    // nothing: it is sized from empty.
    auto recover = [](dsp_object *v) {
        if (v->data == nullptr) v->points = 0;
    };
    for (int k = 0; k < s->stages; ++k) {
        recover(&s->halving_history[k]);
        recover(&s->halving_phase[k]);
    }
    for (dsp_object *v : {&s->prefilter_history, &s->kernel_history, &s->final_history, &s->final_phase}) recover(v);
    const bool cx = complex != 0;
    const int32_t halvingKeep = fullLength(&c->halving, c->halving_odd) - 1;
    const int32_t prefilterKeep = fullLength(&c->prefilter, c->prefilter_odd) - 1;
    int32_t kernelKeep = 0;
    if (pointCount(&c->kernel) > 0 && !isComplex(&c->kernel)) {
        const double t = c->kernel.data[0];
        if (t >= 0.0 && t < 1e9) kernelKeep = int32_t(std::floor(t + 0.5)) + 2;
    }
    for (int k = 0; k < s->stages; ++k) {
        if (conformHistory(&s->halving_history[k], cx, halvingKeep) != 0) return -1;
        if (conformHistory(&s->halving_phase[k], cx, 1) != 0) return -1;
    }
    if (conformHistory(&s->prefilter_history, cx, prefilterKeep) != 0) return -1;
    if (conformHistory(&s->kernel_history, cx, kernelKeep) != 0) return -1;
    if (conformHistory(&s->final_history, cx, halvingKeep) != 0) return -1;
    if (conformHistory(&s->final_phase, cx, 1) != 0) return -1;
    return 0;
}

extern "C" DSP_API int dsph_rsmp_state_reset(const dsph_rsmp_coef *c, dsph_rsmp_state *s) {
    if (s == nullptr) return 0;
    for (int k = 0; k < s->stages; ++k) {
        if (dspi_zero(&s->halving_history[k]) != 0 || dspi_zero(&s->halving_phase[k]) != 0) return -1;
    }
    if (dspi_zero(&s->prefilter_history) != 0 || dspi_zero(&s->kernel_history) != 0 ||
        dspi_zero(&s->final_history) != 0 || dspi_zero(&s->final_phase) != 0)
        return -1;
    s->first_skip_left = c->first_skip;
    s->final_skip_left = c->final_skip;
    return 0;
}

extern "C" DSP_API int dsph_rsmp_state_destroy(dsph_rsmp_state *s) {
    if (s == nullptr) return 0;
    releaseStages(s);
    dsp_destroy(&s->prefilter_history);
    dsp_destroy(&s->kernel_history);
    dsp_destroy(&s->final_history);
    dsp_destroy(&s->final_phase);
    s->first_skip_left = 0;
    s->final_skip_left = 0;
    return 0;
}

namespace {

// The work record and the state of calls without their own (process-wide,
// kept to dsp_free_internal, so that such calls allocate nothing once
// they are sized; the state starts from silence on every call).
dsp_object gChainScratch = {1.0, nullptr, 0, 0, 0, 0};
dsph_rsmp_state gCallState = {0, nullptr, nullptr, 0, {1.0, nullptr, 0, 0, 0, 0}, {1.0, nullptr, 0, 0, 0, 0},
                              {1.0, nullptr, 0, 0, 0, 0}, {1.0, nullptr, 0, 0, 0, 0}, 0};

int releaseChainScratch() {
    dsp_destroy(&gChainScratch);
    return dsph_rsmp_state_destroy(&gCallState);
}
const CacheRegistration kChainRegistration(CacheSlot::SingleStageScratch, releaseChainScratch);

// The state of a call without one: sized for c and the input, all zero.
// A failed sizing empties it (a failed growth may leave points without a
// buffer), so that the next call starts from nothing.
dsph_rsmp_state *silentState(const dsph_rsmp_coef *c, bool complexInput) {
    dsph_rsmp_state *s = &gCallState;
    if (dsph_rsmp_state_alloc(c, s, complexInput ? 1 : 0) != 0) {
        dsph_rsmp_state_destroy(s);
        return nullptr;
    }
    for (int k = 0; k < s->stages; ++k) {
        dspi_zero(&s->halving_history[k]);
        dspi_zero(&s->halving_phase[k]);
    }
    for (dsp_object *v : {&s->prefilter_history, &s->kernel_history, &s->final_history, &s->final_phase})
        dspi_zero(v);
    s->first_skip_left = s->final_skip_left = 0;
    return s;
}

} // namespace

extern "C" DSP_API int dsph_rsmp(const dsp_object *in, dsp_object *out, dsp_object *scratch, const dsph_rsmp_coef *c,
                                 dsph_rsmp_state *s) {
    if (stateAliases(s, {in, out, scratch, &c->halving, &c->prefilter, &c->kernel})) return -1;
    // The coefficient records as they were, also when out is one of them.
    // The local record copies are only read.
    const StableInput halving(&c->halving, {out}), prefilter(&c->prefilter, {out}), kernel(&c->kernel, {out});
    if (halving.get() == nullptr || prefilter.get() == nullptr || kernel.get() == nullptr) return -1;
    dsph_rsmp_coef coef = *c;
    coef.halving = *halving.get();
    coef.prefilter = *prefilter.get();
    coef.kernel = *kernel.get();
    const bool streaming = s != nullptr;
    dsp_object *work = usableScratch(scratch, &gChainScratch, {in, out, &c->halving, &c->prefilter, &c->kernel});
    dsph_rsmp_state *state = streaming ? s : silentState(&coef, isComplex(in));
    if (state == nullptr) return -1;
    const int rc = runChain(in, out, work, &coef, state, streaming);
    // A failing step may have left the call's own state half grown.
    if (rc != 0 && !streaming) dsph_rsmp_state_destroy(state);
    return rc;
}
