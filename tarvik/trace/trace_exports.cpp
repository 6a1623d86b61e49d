// C exports of the trace formation.
#include "tarvik.h"

#include "engine/export_guard.hpp"
#include "trace/bins_to_buckets.hpp"

#include <support/random15.hpp>

// Offers the bin-to-bucket conversion with C linkage: the caller's arrays and settings pass
// through unchanged, support::rand15 is added as the last argument, and the whole call runs inside
// guardExport.
extern "C" TARVIK_API void processBinsToBuckets(unsigned int nBins, double *bins, unsigned int nBuckets,
                                                double *buckets, double binSpacing, double bucketSpacing,
                                                int detector, int averageType) {
    tarvik::guardExport([&] {
        tarvik::binsToBuckets(nBins, bins, nBuckets, buckets, binSpacing, bucketSpacing, detector, averageType,
                              support::rand15);
    });
}
