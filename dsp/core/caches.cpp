#include "caches.hpp"

#include "libdsp.h"

namespace dsp {
namespace {
// Several routines may share a slot (for example more than one kind of
// FFT table released in one step); each slot keeps a short list.
constexpr int kPerSlot = 4;
CacheRelease gReleases[int(CacheSlot::Count)][kPerSlot];
} // namespace

void registerCacheRelease(CacheSlot slot, CacheRelease release) {
    CacheRelease *list = gReleases[int(slot)];
    for (int i = 0; i < kPerSlot; ++i) {
        if (list[i] == release) return;
        if (list[i] == nullptr) {
            list[i] = release;
            return;
        }
    }
}

} // namespace dsp

extern "C" DSP_API int dsp_free_internal(void) {
    for (auto &slot : dsp::gReleases) {
        for (dsp::CacheRelease release : slot) {
            if (release == nullptr) break;
            int rc = release();
            if (rc < 0) return rc;
        }
    }
    return 0;
}

extern "C" DSP_API int dsp_lib_init(void) { return 0; }
// The header's version: 2.0.5 gives 205.
extern "C" DSP_API int dsp_version(void) { return DSP_VERSION; }
