// The host's bins-to-trace conversion: the kernels of the sweep run on the
// host's arrays, wrapped for the call; buckets beyond what the bins cover
// get noise between -80 and -70 dB.
#pragma once

#include <cstdint>

namespace tarvik {

// A source of uniform 15-bit values (0 .. 32767).
using NoiseSource = int (*)();

// The conversion behind processBinsToBuckets, with the noise source given.
void binsToBuckets(uint32_t nBins, double *bins, uint32_t nBuckets, double *buckets, double binSpacing,
                   double bucketSpacing, int detector, int averageType, NoiseSource noise);

} // namespace tarvik
