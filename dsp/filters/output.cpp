// Output preparation of the filtering and resampling routines, the output
// alias scratch vector and the default state of the four-section filter.
#include "filters/filters.hpp"

#include "caches.hpp"

#include <cstring>

namespace dsp {
namespace filt {
namespace {

// Scratch output used when the caller's output shares the input's buffer;
// copied into gDestination once the routine has finished.
dsp_object gAlias = {1.0, nullptr, 0, 0, 0, 0};
// True from a prepareFilterOutput call that redirected the output until finishFilterOutput or
// abandonFilterOutput clears it.
bool gPending = false;
dsp_object *gDestination = nullptr;
// Default state of dspd_hwfilt / dspi_hwfilt.
dsp_object gDefaultState = {1.0, nullptr, 0, 0, 0, 0};

// Indexed by ScratchSlot; a zeroed entry has null data, which makes filterScratch grow it on first
// use.
dsp_object gScratch[kScratchSlots] = {};

int releaseScratch() {
    for (dsp_object &v : gScratch) dsp_destroy(&v);
    return 0;
}
const CacheRegistration kScratchRegistration(CacheSlot::FirScratch, releaseScratch);

// Also discards the default filter's past, so its next use starts from silence.
int releaseAliasScratch() {
    dsp_destroy(&gAlias);
    dsp_destroy(&gDefaultState);
    gPending = false;
    gDestination = nullptr;
    return 0;
}
const CacheRegistration kRegistration(CacheSlot::FilterAlias, releaseAliasScratch);

} // namespace

dsp_object *defaultState() { return &gDefaultState; }

// Returns a zeroed buffer owned by the slot, or null on failure. A later, larger request for the
// same slot replaces the buffer, so earlier pointers go stale.
double *filterScratch(ScratchSlot slot, int64_t doubles) {
    if (doubles > INT32_MAX) return nullptr;
    dsp_object *v = &gScratch[slot];
    if (v->data == nullptr || v->points < doubles) {
        // At least one point, so a request for 0 still yields a non-null buffer.
        v->points = int32_t(doubles > 0 ? doubles : 1);
        v->complex = 0;
        if (growDiscarding(v) != 0) {
            dsp_destroy(v);
            return nullptr;
        }
    }
    if (doubles > 0) std::memset(v->data, 0, size_t(doubles) * sizeof(double));
    return v->data;
}

int conformHistory(dsp_object *h, bool complexFlag, int32_t length) {
    if (complexFlag && !isComplex(h)) {
        if (dspi_rtoc(h) != 0) return -1;
    } else if (!complexFlag && isComplex(h)) {
        if (dspi_real(h) != 0) return -1;
    }
    // Pads an empty record to full silence; a history longer than length keeps its extra points.
    return dspi_zpad(h, length);
}

int prepareFilterOutput(const dsp_object *in, dsp_object **out, const dsp_object *taps, dsp_object **history,
                        int32_t historyLength, int flags) {
    if ((flags & kDefaultState) && history != nullptr && *history == nullptr) *history = &gDefaultState;
    if (history != nullptr && *history != nullptr) {
        dsp_object *h = *history;
        h->delta = in->delta;
        if (conformHistory(h, isComplex(in), historyLength) != 0) {
            // A failed growth leaves the points without a buffer: the
            // library's own state starts again from silence.
            if (h == &gDefaultState) dsp_destroy(h);
            return -1;
        }
    }
    dsp_object *o = *out;
    if ((flags & kMayAlias) && sameBuffer(o, in)) {
        gDestination = o;
        gPending = true;
        // The caller's requested count must follow the redirection, since it sizes the buffer and
        // is read back through *out.
        if (flags & kKeepCount) gAlias.points = o->points;
        o = &gAlias;
        *out = o;
    } else {
        // Drops any redirection left pending, so finishFilterOutput cannot copy an old result.
        gPending = false;
        gDestination = nullptr;
    }
    if (!(flags & kKeepCount)) o->points = pointCount(in);
    o->complex = (isComplex(in) || (taps != nullptr && isComplex(taps))) ? 1 : 0;
    o->delta = in->delta;
    if (growDiscarding(o) != 0) {
        abandonFilterOutput();
        return -1;
    }
    return 0;
}

int finishFilterOutput() {
    if (!gPending) return 0;
    // Cleared before the copy, so a failed copy leaves nothing pending.
    gPending = false;
    dsp_object *dst = gDestination;
    gDestination = nullptr;
    return dsp_copy(dst, &gAlias);
}

void abandonFilterOutput() {
    gPending = false;
    gDestination = nullptr;
}

// Keeps the newest keep points, oldest first; n and keep count points, w is doubles per point.
// With keep 4, n 3, w 1, history a b c d and input e f g give d e f g.
void updateHistory(double *hist, const double *x, int64_t n, int64_t keep, int w) {
    if (keep <= 0) return;
    if (n >= keep) {
        std::memcpy(hist, x + (n - keep) * w, size_t(keep * w) * sizeof(double));
        return;
    }
    if (n <= 0) return;
    // The ranges overlap when n is less than half of keep, hence memmove; the survivors must move
    // before the new points overwrite them.
    std::memmove(hist, hist + n * w, size_t((keep - n) * w) * sizeof(double));
    std::memcpy(hist + (keep - n) * w, x, size_t(n * w) * sizeof(double));
}

} // namespace filt
} // namespace dsp
