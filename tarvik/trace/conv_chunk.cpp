/*
 * Holds one chunk's data and maps global buckets to its bins by aligning the step centre with the
 * centre bin. The mapping depends on stepNumber and the length of BinVec, so both must be set
 * first.
 */
#include "trace/conv_chunk.hpp"

namespace tarvik {

ConvChunk::ConvChunk(int initialBuckets, const ConvGeometry &geometry)
    : LabelledObject("ConvChunk"), BuckVec(initialBuckets > 0 ? initialBuckets : 0, false), geometry_(geometry) {
    BinVec.setRegistryName("CC BinVec");
    BuckVec.setRegistryName("CC BuckVec");
    ExBinVec.setRegistryName("CC ExBinVec");
}

ConvChunk::~ConvChunk() = default;

void ConvChunk::resetChunk() {
    BuckVec.setPoints(0);
    // Only the found flags are cleared; the bound keeps the loop inside the array.
    for (int i = 0; i < siglockCount && i <= kMaxSiglocks; ++i) siglocks[i].found = false;
    siglockCount = 0;
    lowerEdgeTone = upperEdgeTone = false;
}

double ConvChunk::stepCentre() const {
    return (stepNumber - 0.5) * geometry_.bucketsPerStep() - 0.5 - geometry_.edgeOffset();
}

// With step 2, B = 50, E = 0, R = 4 and 256 bins, the step centre is 74.5, so bucket 50 lies at
// (50 - 74.5) x 4 + 128 = bin 30.
double ConvChunk::bucketToBin(double k) const {
    return (k - stepCentre()) * geometry_.binsPerBucket() + centreBin();
}

double ConvChunk::usableLowerBin() const { return centreBin() - geometry_.usableHalfWidth(); }

double ConvChunk::usableUpperBin() const { return geometry_.usableHalfWidth() + centreBin(); }

} // namespace tarvik
