// BuckInterp: assembles a sweep's trace from its chunks. A ring of three
// ConvChunk objects (the chunk being processed and the one before it, whose
// buckets are delivered one chunk late), the choice of detector kernel per
// chunk, the carry of the bucket straddling two chunks, and the tone marks
// of the rendering.
//
// Use per directive: setDirective (which also sets the shared geometry and
// sizes the ring once); per sweep: resetSweep; per chunk: chunkFor(false),
// chunkFor(true), resetChunk, fill BinVec (and ExBinVec), convertChunk.
// Nothing is allocated per chunk.
#pragma once

#include "engine/labelled_object.hpp"
#include "trace/bucket_carry.hpp"
#include "trace/conv_chunk.hpp"
#include "trace/conv_geometry.hpp"
#include "trace/tone_mark_map.hpp"

namespace tarvik {

class FFTDirective;

class BuckInterp : public LabelledObject {
public:
    explicit BuckInterp(int bucketCapacity);
    ~BuckInterp() override;

    // Binds the directive (null: stored, nothing else) and takes its plan.
    void setDirective(FFTDirective *directive);
    // Takes plan values: geometry, bins per bucket, buckets per step, tone
    // marks of N + 2 entries, ring vectors reserved (N buckets, keptBins bins).
    void setPlan(const TracePlan &plan);
    void resetSweep();
    // The ring slot of the chunk being processed (current) or of the one
    // before it, with its step number set.
    ConvChunk &chunkFor(bool current);
    // The current chunk's bins into its buckets: the chunk's share of the
    // trace (up to the end of its step), by the plan's detector.
    void convertChunk(ConvChunk &chunk);
    bool sweepComplete() const;

    FFTDirective *directive() const { return directive_; }
    ConvGeometry &geometry() { return geometry_; }
    const ConvGeometry &geometry() const { return geometry_; }
    ToneMarkMap &toneMarks() { return toneMarks_; }
    BucketCarry &carry() { return carry_; }
    ConvChunk &slot(int i) { return *chunks_[i]; }
    int chunkCounter() const { return chunkCounter_; }
    int lastBucket() const { return lastBucket_; }
    double binsPerBucket() const { return geometry_.binsPerBucket(); }
    double bucketsPerStep() const { return geometry_.bucketsPerStep(); }

private:
    void runKernel(ConvChunk &chunk, int first, int m, int straddle);

    FFTDirective *directive_ = nullptr;
    ConvGeometry geometry_;
    ConvChunk chunk0_, chunk1_, chunk2_;
    ConvChunk *chunks_[3];
    int chunkCounter_ = 0;
    int lastBucket_ = -1;
    BucketCarry carry_;
    ToneMarkMap toneMarks_;
};

} // namespace tarvik
