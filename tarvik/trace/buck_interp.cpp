/*
 * Turns the chunks of a sweep into consecutive pieces of one trace. chunkFor picks the ring slot
 * and its step number from chunkCounter_, and convertChunk then advances that counter, works out
 * which buckets the step completes and runs the detector's kernel. lastBucket_ and carry_ link one
 * chunk to the next, so chunks must be converted in step order after a resetSweep.
 */
#include "trace/buck_interp.hpp"

#include "engine/conversions.hpp"
#include "engine/settings.hpp"

#include "trace/conv_kernels.hpp"

#include <algorithm>

namespace tarvik {

// The three chunks refer to this object's own geometry_, so setting it once changes the mapping of
// them all.
BuckInterp::BuckInterp(int bucketCapacity)
    : LabelledObject("BuckInterp"), chunk0_(bucketCapacity, geometry_), chunk1_(bucketCapacity, geometry_),
      chunk2_(bucketCapacity, geometry_), chunks_{&chunk0_, &chunk1_, &chunk2_} {}

BuckInterp::~BuckInterp() = default;

void BuckInterp::setDirective(FFTDirective *directive) {
    directive_ = directive;
    if (directive == nullptr) return;
    geometry_.setGeometry(*directive);
    setPlan(geometry_.plan());
}

void BuckInterp::setPlan(const TracePlan &plan) {
    // setDirective passes the geometry's own plan. ConvGeometry::setPlan clears its stored plan
    // before copying the argument, so handing that plan back to it would wipe the values.
    if (&plan != &geometry_.plan()) geometry_.setPlan(plan);
    const int N = std::max(plan.tracePoints, 0);
    toneMarks_.resize(int64_t(N) + 2); // in 64 bits: N may be INT_MAX
    for (ConvChunk *c : chunks_) {
        c->BuckVec.reserve(N, false, true);
        c->BinVec.reserve(plan.keptBins, false, true);
        c->ExBinVec.reserve(plan.keptBins, false, true);
    }
}

void BuckInterp::resetSweep() {
    chunkCounter_ = 0;
    for (ConvChunk *c : chunks_) c->resetChunk();
    carry_.reset();
    toneMarks_.clear();
    // With -1 as the last bucket delivered, the first chunk starts at bucket 0.
    lastBucket_ = -1;
}

// With the counter at 4, the current chunk is slot 1 with step 5 and the previous one slot 0 with
// step 4. Fetch both before convertChunk, which moves the counter on. Before the first chunk the
// previous slot has no real step, and its number is held at 1.
ConvChunk &BuckInterp::chunkFor(bool current) {
    const int c = chunkCounter_;
    ConvChunk &chunk = *chunks_[current ? c % 3 : (c + 2) % 3];
    chunk.stepNumber = std::max(current ? c + 1 : c, 1);
    return chunk;
}

bool BuckInterp::sweepComplete() const {
    return int64_t(lastBucket_) + 1 >= geometry_.plan().tracePoints;
}

void BuckInterp::convertChunk(ConvChunk &chunk) {
    ++chunkCounter_;
    const int64_t first = int64_t(lastBucket_) + 1;
    chunk.firstBucket = int(first);
    // Without a valid geometry the chunk gets no buckets and lastBucket_ stays where it is.
    if (!geometry_.valid()) {
        chunk.BuckVec.setPoints(0);
        return;
    }
    const TracePlan &plan = geometry_.plan();
    const int N = plan.tracePoints;
    // The end of the chunk's step in bucket coordinates.
    const double b = chunk.stepNumber * geometry_.bucketsPerStep() - 0.5 - geometry_.edgeOffset();
    // Bucket k spans k - 0.5 to k + 0.5, so lastFull is the last one ending by b and straddle the
    // one containing b. With 100 points in 3 steps, B = 33.33 and E = 0, step 1 ends at b = 32.83:
    // buckets 0 to 32 are full and 33 straddles. The last step takes all that remains, up to N -
    // 1.
    int64_t lastFull = floorIndex(b - 0.5), straddle = floorIndex(b + 0.5);
    if (chunkCounter_ >= plan.stepCount || lastFull >= N || straddle >= N) lastFull = straddle = N - 1;
    // A step narrower than a bucket may complete none: B = 0.4 gives b = -0.1, lastFull = -1 and m
    // = 0. The kernel is still called, with partial set.
    const int m = int(std::max<int64_t>(lastFull - lastBucket_, 0));
    chunk.BuckVec.setPoints(m);
    runKernel(chunk, int(first), m, int(straddle));
    lastBucket_ += m;
}

void BuckInterp::runKernel(ConvChunk &chunk, int first, int m, int straddle) {
    // R: bins per bucket (the kernels' bucket width x); B: buckets per step.
    const double R = geometry_.binsPerBucket(), B = geometry_.bucketsPerStep();
    const double P0 = chunk.bucketToBin(first);
    const double lower = chunk.usableLowerBin(), upper = chunk.usableUpperBin();
    // True when the straddling bucket is not among the m full ones. In the 100-point example step
    // 1 has 33 < 34, while the last step has 34 < 34 and leaves nothing over.
    const bool partial = int64_t(m) < int64_t(straddle) - first + 1;
    // Parity is taken from the global bucket index, so it does not restart with each chunk.
    const bool oddStart = (first % 2) != 0;
    const bool spread = chunk.ExBinVec.points() > 0;
    DspVector &bins = chunk.BinVec, &buckets = chunk.BuckVec;
    switch (geometry_.plan().detector) {
    case kDetectorPeak:
    case kDetectorNegativePeak: {
        const bool minimum = geometry_.plan().detector == kDetectorNegativePeak;
        // At three bins per bucket or fewer the buckets are interpolated, and preservePeaks
        // follows with the chunk's result.
        if (R > 3.0) {
            peakBuckets(R, bins, buckets, P0, partial, lower, upper, carry_, minimum);
        } else {
            interpolateBuckets(R, bins, buckets, P0, partial, lower, upper, carry_);
            if (R > 0.0) preservePeaks(chunk, first, minimum);
        }
        break;
    }
    case kDetectorSample:
        // Below one bucket per step the sample detector takes the chunk's first bin instead of
        // interpolating.
        if (B >= 1.0)
            interpolateBuckets(R, bins, buckets, P0, partial, lower, upper, carry_);
        else
            sampleFirstBin(chunk);
        break;
    case kDetectorAverage:
        if (R > 1.0)
            averageBuckets(R, bins, buckets, P0, partial, lower, upper, carry_, geometry_.plan().averageType);
        else
            interpolateBuckets(R, bins, buckets, P0, partial, lower, upper, carry_);
        break;
    case kDetectorNormal:
        // Spread data lowers the limit for the normal kernel from 3 bins per bucket to 1; at or
        // below that, interpolateNormal takes the spread as well.
        if (R > 3.0 || (spread && R > 1.0)) {
            normalBuckets(R, bins, buckets, chunk.ExBinVec, oddStart, P0, partial, lower, upper, carry_);
        } else if (spread) {
            interpolateNormal(R, bins, buckets, chunk.ExBinVec, oddStart, P0, partial, lower, upper, carry_);
        } else {
            interpolateBuckets(R, bins, buckets, P0, partial, lower, upper, carry_);
            if (R > 0.0) preservePeaks(chunk, first, false);
        }
        break;
    default: // no kernel: the buckets keep what the resize gave them
        break;
    }
}

} // namespace tarvik
