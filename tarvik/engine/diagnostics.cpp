/*
 * Measures memory by really allocating it: a vector is grown until the registry counts a failure,
 * then small blocks are taken while that vector is held. The registry's failure counter is the
 * signal, so it is emptied before the probe and refilled after.
 */
#include "engine/diagnostics.hpp"

#include "engine/buffer_heap.hpp"
#include "engine/dsp_vector.hpp"

#include <support/rounding.hpp>

#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {
constexpr int64_t kDoublesPerKbyte = 1024 / int64_t(sizeof(double));
constexpr int64_t kProbeStart = 1024; // doubles
constexpr int kRefineTries = 10;
constexpr int kBlockDoubles = 4096 / int(sizeof(double));
constexpr int kMaxBlocks = 2048;

// Resizes v to n doubles; true when no allocation failed.
bool fits(DspVector &v, int64_t n) {
    // Counts stay within the buffer cap of 2^28 doubles, so the cast to int loses nothing.
    v.setPoints(int(n));
    return vectorRegistry().takeFailureCount() <= 0;
}
} // namespace

int allocatedKilobytesRounded() {
    return support::saturatingInt(std::floor(vectorRegistry().allocatedKilobytes() + 0.5));
}

int probeKbytesAvailable(int maxKbytes, int *largestKbytes) {
    if (largestKbytes == nullptr) return 0;
    *largestKbytes = 0;
    if (maxKbytes <= 0) return 0;
    // Failures counted earlier would make the first fits call report a failure.
    const int savedFailures = vectorRegistry().takeFailureCount();
    const int64_t limit = std::min(int64_t(maxKbytes) * kDoublesPerKbyte, kMaxBufferDoubles);
    int64_t good = 0;
    int64_t bad = 0;
    int extraKbytes = 0;
    {
        DspVector v(0, false);
        for (int64_t n = kProbeStart; n < limit; n *= 2) {
            if (!fits(v, n)) {
                bad = n;
                break;
            }
            good = n;
        }
        const int64_t high = bad > 0 ? bad : limit;
        // Ten equal steps refine the gap. With 1000 kilobytes and no failure, limit is 128000,
        // doubling ends at 65536, step is 6246 and good ends at 127996, which rounds to 1000
        // kilobytes.
        const int64_t step = (high - good) / kRefineTries;
        int64_t n = good + step;
        for (int i = 0; i < kRefineTries && step > 0; ++i, n += step) {
            if (!fits(v, n)) break;
            good = n;
        }
        // Force is needed here, as a plain resize to 0 would keep the allocation.
        v.resize(0, false, true);
        if (fits(v, good)) {
            double *blocks[kMaxBlocks];
            int obtained = 0;
            while (obtained < kMaxBlocks && (blocks[obtained] = obtainDoubles(kBlockDoubles)) != nullptr) ++obtained;
            extraKbytes = 4 * obtained;
            for (int i = 0; i < obtained; ++i) releaseDoubles(blocks[i]);
        }
        v.resize(0, false, true);
    }
    vectorRegistry().takeFailureCount();
    vectorRegistry().countFailure(savedFailures);
    *largestKbytes = support::saturatingInt(std::floor(double(good) * 8.0 / 1024.0 + 0.5));
    return *largestKbytes + extraKbytes;
}

} // namespace tarvik
