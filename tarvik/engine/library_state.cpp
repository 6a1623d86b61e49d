/*
 * Holds the debug level, the count of cache holders and a table of release routines. Owners enter
 * routines through registerProcessRelease; releaseProcessState walks the table and leaves it
 * filled, so a second call runs the same routines again.
 */
#include "library_state.hpp"

#include "libdsp.h"

namespace tarvik {

namespace {
int gRequestedDebugLevel = 0;
int gDebugLevel = 0;
bool gDebugInitialised = false;
int gCacheKeepCount = 0;

// Several owners may share a slot; each slot keeps a short list.
constexpr int kPerSlot = 4;
ProcessRelease gReleases[int(ProcessSlot::Count)][kPerSlot];
} // namespace

int requestedDebugLevel() { return gRequestedDebugLevel; }
int debugLevel() { return gDebugLevel; }
bool debugInitialised() { return gDebugInitialised; }

void initDebugOnce() {
    if (gDebugInitialised) return;
    gDebugLevel = gRequestedDebugLevel;
    gDebugInitialised = true;
}

// Setting the requested level too keeps a later initDebugOnce from overwriting this one.
void setDebugLevel(int level) { gRequestedDebugLevel = gDebugLevel = level; }

int cacheKeepCount() { return gCacheKeepCount; }
void keepCaches() { ++gCacheKeepCount; }

void releaseCaches() {
    if (gCacheKeepCount > 0) --gCacheKeepCount;
}

void freeCachesIfReleased() {
    // Call releaseCaches first: with two holders, the first to leave brings the count to 1 and
    // frees nothing.
    if (gCacheKeepCount < 1) dsp_free_internal();
}

void registerProcessRelease(ProcessSlot slot, ProcessRelease release) {
    ProcessRelease *list = gReleases[int(slot)];
    for (int i = 0; i < kPerSlot; ++i) {
        // Entries fill from the front, so a repeated routine is found before the first null.
        if (list[i] == release) return;
        if (list[i] == nullptr) {
            list[i] = release;
            return;
        }
    }
}

void releaseProcessState() {
    for (auto &slot : gReleases) {
        for (ProcessRelease release : slot) {
            if (release == nullptr) break;
            release();
        }
    }
}

void resetLibraryStateForTests() {
    gRequestedDebugLevel = gDebugLevel = 0;
    gDebugInitialised = false;
    gCacheKeepCount = 0;
}

} // namespace tarvik
