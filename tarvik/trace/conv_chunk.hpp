// ConvChunk: one chunk of a sweep: its FFT bins, the trace buckets made
// from them, and the tones found in them; with the mapping between its
// buckets and its bins.
//
// Coordinates: bin j of BinVec has its centre at j; bucket k is a global
// trace index (0 .. N - 1), a chunk's own buckets start at firstBucket.
#pragma once

#include "engine/dsp_vector.hpp"
#include "engine/labelled_object.hpp"
#include "signals/siglock.hpp"
#include "trace/conv_geometry.hpp"

namespace tarvik {

class ConvChunk : public LabelledObject {
public:
    static constexpr int kMaxSiglocks = 50; // counted records; one more may hold an uncounted result

    // initialBuckets > 0: BuckVec sized to it. geometry: the shared
    // mapping (kept by reference).
    ConvChunk(int initialBuckets, const ConvGeometry &geometry);
    ~ConvChunk() override;

    // BuckVec length 0; the counted records cleared; edge flags cleared.
    void resetChunk();
    bool hasBuckets() const { return BuckVec.points() > 0; }

    // Bin coordinate of the centre, lower and upper edge of global bucket k.
    double bucketToBin(double k) const;
    double bucketLowerEdgeToBin(double k) const { return bucketToBin(k - 0.5); }
    double bucketUpperEdgeToBin(double k) const { return bucketToBin(k + 0.5); }
    // The usable bins of the chunk: the step width about the centre bin.
    double usableLowerBin() const;
    double usableUpperBin() const;
    // The step centre in bucket coordinates, c = (s - 0.5) B - 0.5 - E.
    double stepCentre() const;
    // n / 2 in integer division, n = BinVec length: the centre bin.
    int centreBin() const { return BinVec.points() / 2; }

    const ConvGeometry &geometry() const { return geometry_; }

    int stepNumber = 1;  // 1-based frequency step held
    int firstBucket = 0; // global index of BuckVec[0]
    int siglockCount = 0;
    Siglock siglocks[kMaxSiglocks + 1];
    bool lowerEdgeTone = false;
    bool upperEdgeTone = false;
    DspVector BinVec;   // "CC BinVec": the bins, dB
    DspVector BuckVec;  // "CC BuckVec": the complete buckets of the chunk
    DspVector ExBinVec; // "CC ExBinVec": per-bin spread over frames (normal detector), or empty

private:
    const ConvGeometry &geometry_;
};

} // namespace tarvik
