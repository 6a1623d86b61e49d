/*
 * Converts a whole array of bins to a trace in one call. It works out how many buckets the bins
 * reach, runs one kernel over those directly on the caller's arrays, and fills the remaining
 * buckets with noise values.
 */
#include "trace/bins_to_buckets.hpp"

#include "engine/buffer_heap.hpp"
#include "engine/conversions.hpp"
#include "engine/dsp_vector.hpp"
#include "engine/library_state.hpp"
#include "engine/settings.hpp"
#include "trace/bucket_carry.hpp"
#include "trace/conv_kernels.hpp"

#include <cmath>

namespace tarvik {

void binsToBuckets(uint32_t nBins, double *bins, uint32_t nBuckets, double *buckets, double binSpacing,
                   double bucketSpacing, int detector, int averageType, NoiseSource noise) {
    initDebugOnce();
    if ((bins == nullptr && nBins > 0) || (buckets == nullptr && nBuckets > 0)) return;
    if (!bufferSizeAllowed(nBins) || !bufferSizeAllowed(nBuckets)) return;
    // Buckets the bins cover, bucket 0 centred on bin 0; none without bins
    // or with a spacing that is not finite and positive.
    uint32_t covered = 0;
    if (nBins > 0 && finitePositive(binSpacing) && finitePositive(bucketSpacing)) {
        // For example, 101 bins spaced 1 with buckets spaced 10 give floor(100 / 10) + 1 = 11,
        // bucket 10 being centred on bin 100. The comparison with nBuckets is done in double,
        // before the cast, so a huge ratio cannot overflow uint32_t.
        const double f = std::floor((double(nBins) - 1.0) * binSpacing / bucketSpacing) + 1.0;
        covered = f >= double(nBuckets) ? nBuckets : (f > 0.0 ? uint32_t(f) : 0u);
    }
    if (covered > 0) {
        DspVector binVec(bins, int(nBins), false, true);
        DspVector buckVec(buckets, int(covered), false, true);
        // One kernel call makes the whole trace, so no bucket is left partial and the carry is not
        // passed on.
        BucketCarry carry; // zero-filled
        const double R = bucketSpacing / binSpacing;
        const double upper = double(nBins) - 1e-10;
        // R decides whether a bucket holds enough bins for its detector. At R = 2.5 the peak and
        // normal detectors fall through to interpolation, while the average detector still
        // averages.
        if ((detector == kDetectorPeak || detector == kDetectorNegativePeak) && R > 3.0) {
            peakBuckets(R, binVec, buckVec, 0.0, false, 0.0, upper, carry, detector == kDetectorNegativePeak);
        } else if (detector == kDetectorNormal && R > 3.0) {
            DspVector noSpread;
            normalBuckets(R, binVec, buckVec, noSpread, false, 0.0, false, 0.0, upper, carry);
        } else if (detector == kDetectorAverage && R > 1.0) {
            averageBuckets(R, binVec, buckVec, 0.0, false, 0.0, double(nBins), carry, averageType);
        } else {
            interpolateBuckets(R, binVec, buckVec, 0.0, false, 0.0, upper, carry);
        }
    }
    // Starts at bucket 0 when nothing was covered, so refused spacings give a trace of noise only.
    // The noise source must be callable whenever a bucket is left over.
    for (uint32_t i = covered; i < nBuckets; ++i) buckets[i] = (noise() * (1.0 / 32767) - 0.5) * 10.0 - 75.0;
}

} // namespace tarvik
