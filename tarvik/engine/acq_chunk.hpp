// Acquisition chunks: the samples of one acquisition request (block A and,
// for a step pair, block B) with the host's ten-word header, and the
// recycler of the two chunks the sequencer works with.
#pragma once

#include "dsp_vector.hpp"

#include <cstdint>

namespace tarvik {

// The ten header words as the host passes them (copied unchanged).
struct AcqHeader {
    static constexpr int kWords = 10;
    int32_t words[kWords] = {};

    // Null leaves the header as it is.
    void copyFrom(const int *source);
    int ifPath() const { return words[0]; }
    bool spectralInversion() const { return words[2] != 0; }
    bool mirrored() const { return words[3] != 0; }
    bool hasBlockB() const { return words[4] != 0; }
    // Words 6-7 and 8-9: doubles, low word first.
    double offsetA() const { return wordsToDouble(6); }
    double offsetB() const { return wordsToDouble(8); }

private:
    double wordsToDouble(int first) const;
};

class AcqChunk : public LabelledObject {
public:
    // Names the two blocks' registry entries "<name> A" and "<name> B";
    // maxRecordLength > 0 reserves 2 x maxRecordLength complex points for
    // block A and maxRecordLength for block B.
    AcqChunk(const char *name, int maxRecordLength);

    // Time axis of both blocks from the sample rate.
    void prepare(double sampleRate);
    // Copies recordLength samples (pairs when complex) from blockA and the
    // header; block B only when the tune request asked for a step pair,
    // header word 4 is set and blockB is not null (blockB is not read
    // otherwise). Every copy is bounded by the block's real length. Null
    // blockA or header is refused (false, nothing read or changed).
    bool deposit(const double *blockA, const int *header, const double *blockB, int recordLength,
                 bool complexSamples, bool pairRequested);
    // Samples were deposited since the last clearDeposit().
    bool deposited() const { return deposited_; }
    // Block B was taken by the last deposit (what processing and step
    // counting read, never header word 4 itself).
    bool hasBlockB() const { return deposited_ && blockBPresent_; }
    void clearDeposit() { deposited_ = blockBPresent_ = false; }

    int stepIndex = -1; // the stepper's issued count at the tune request
    AcqHeader header;
    DspVector blockA;
    DspVector blockB;

private:
    bool deposited_ = false;
    bool blockBPresent_ = false;
};

class AcqChunkRecycler : public LabelledObject {
public:
    explicit AcqChunkRecycler(int maxRecordLength);

    // Both chunks free.
    void freeAll();
    // A free chunk (A before B), or null.
    AcqChunk *take();
    // Marks chunkA or chunkB free again (anything else changes nothing);
    // returns null for the caller to store in its reference.
    AcqChunk *release(AcqChunk *chunk);

    AcqChunk chunkA;
    AcqChunk chunkB;

private:
    AcqChunk *freeA_ = nullptr;
    AcqChunk *freeB_ = nullptr;
};

} // namespace tarvik
