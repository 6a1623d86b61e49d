// The kernels that turn a chunk's bins (dB) into trace buckets, one per
// detector, on any real bin and bucket vectors.
//
// Common frame: with M = bucket count, count = M + 1 when `partial` is set
// (the bucket straddling into the next chunk, whose state goes into the
// carry) else M; bucket i sits at bin position P0 + i x. Bins between
// `lower` and `upper` contribute. Every bin index read is clamped into the
// bin vector; nothing is read from an empty one. Time is linear in bins
// plus buckets; nothing is allocated.
#pragma once

#include "trace/bucket_carry.hpp"

namespace tarvik {

class ConvChunk;
class DspVector;

// Cubic (Catmull-Rom) interpolation through four bins at each position.
void interpolateBuckets(double x, DspVector &bins, DspVector &buckets, double P0, bool partial, double lower,
                        double upper, BucketCarry &carry);
// The normal detector with few bins per bucket and a spread vector: odd
// global buckets show the minimum curve (bins - spread) when it lies more
// than 0.38 dB below the maximum curve, which is then carried on.
void interpolateNormal(double x, DspVector &bins, DspVector &buckets, DspVector &spread, bool oddStart, double P0,
                       bool partial, double lower, double upper, BucketCarry &carry);
// Overlap-weighted average; types 1 (power) and 2 (voltage) average linear
// values: the bins are left linear, the buckets come back in dB.
void averageBuckets(double x, DspVector &bins, DspVector &buckets, double P0, bool partial, double lower,
                    double upper, BucketCarry &carry, int averageType);
// Largest (minimum: smallest) bin of each bucket, raised to its parabolic
// vertex when strictly inside the bucket's bins.
void peakBuckets(double x, DspVector &bins, DspVector &buckets, double P0, bool partial, double lower,
                 double upper, BucketCarry &carry, bool minimum);
// The normal detector with many bins per bucket: odd global buckets whose
// bins both rise and fall by more than 0.38 dB show the minimum, the
// maximum going on to the next bucket.
void normalBuckets(double x, DspVector &bins, DspVector &buckets, DspVector &spread, bool oddStart, double P0,
                   bool partial, double lower, double upper, BucketCarry &carry);

// After interpolateBuckets: every local maximum (minimum) of the usable bins
// lifts (lowers) the bucket holding its vertex. firstBucket: global index of
// the chunk's BuckVec[0].
void preservePeaks(ConvChunk &chunk, int firstBucket, bool minimum);
// The sample detector with less than one bucket per step: BuckVec[0] takes
// the first usable bin.
void sampleFirstBin(ConvChunk &chunk);

struct PeakVertex {
    double value;
    double offset; // bins from the index
};
// Vertex of the parabola through v[i - 1], v[i], v[i + 1]; v[0] or v[n - 1]
// with offset 0 at or beyond the ends (0, 0 for an empty v).
PeakVertex parabolicPeak(DspVector &v, int i);
PeakVertex parabolicPeak(const double *v, int n, int i);

// The spread vector counts only when it is as long as the bins.
bool spreadUsable(DspVector &bins, DspVector &spread);

} // namespace tarvik
