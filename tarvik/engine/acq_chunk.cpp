/*
 * Keeps the samples and header words of an acquisition request, and lends out two such chunks.
 * deposit copies the caller's data, so its buffers are not needed afterwards. A chunk given by
 * take stays out until release or freeAll.
 */
#include "acq_chunk.hpp"

#include "engine/conversions.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tarvik {

void AcqHeader::copyFrom(const int *source) {
    if (source != nullptr) std::memcpy(words, source, sizeof words);
}

double AcqHeader::wordsToDouble(int first) const {
    // The casts to uint32_t stop a negative low word from spreading its sign into the high half.
    // Words 0 and 0x3FF00000 give 1.0.
    const uint64_t bits = uint64_t(uint32_t(words[first])) | (uint64_t(uint32_t(words[first + 1])) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

AcqChunk::AcqChunk(const char *name, int maxRecordLength) : LabelledObject("AcqChunk") {
    if (name != nullptr) {
        setLabel(name);
        blockA.setRegistryNameFormatted("%s A", name);
        blockB.setRegistryNameFormatted("%s B", name);
    }
    if (maxRecordLength > 0) {
        // Doubled in 64 bits, so a large record length is clamped instead of overflowing.
        blockA.reserve(clampToInt(2 * int64_t(maxRecordLength)), true, false);
        blockB.reserve(maxRecordLength, true, false);
    }
}

void AcqChunk::prepare(double sampleRate) {
    for (DspVector *block : {&blockA, &blockB}) {
        block->setUnit(kUnitNotSet, 0.0, 1.0);
        block->setAxis(0, 0.0, 1.0 / sampleRate);
    }
}

bool AcqChunk::deposit(const double *a, const int *words, const double *b, int recordLength,
                       bool complexSamples, bool pairRequested) {
    if (a == nullptr || words == nullptr) return false;
    header.copyFrom(words);
    // copyFrom fills the block's span, which a failed resize leaves empty.
    blockA.resize(recordLength, complexSamples);
    blockA.copyFrom(a);
    // Without a block B the old samples stay in blockB, so readers must ask hasBlockB() first.
    blockBPresent_ = pairRequested && words[4] != 0 && b != nullptr;
    if (blockBPresent_) {
        blockB.resize(recordLength, complexSamples);
        blockB.copyFrom(b);
    }
    deposited_ = true;
    return true;
}

AcqChunkRecycler::AcqChunkRecycler(int maxRecordLength)
    : LabelledObject("AcqChunkRecycler"), chunkA("AcqChunkA", maxRecordLength), chunkB("AcqChunkB", maxRecordLength) {}

// Both pointers start null, so take() yields nothing until this or a release has run.
void AcqChunkRecycler::freeAll() {
    freeA_ = &chunkA;
    freeB_ = &chunkB;
}

AcqChunk *AcqChunkRecycler::take() {
    AcqChunk *chunk = nullptr;
    if (freeA_ != nullptr) {
        // The swap hands out the chunk and leaves null behind, so it cannot be lent twice.
        std::swap(chunk, freeA_);
    } else if (freeB_ != nullptr) {
        std::swap(chunk, freeB_);
    }
    return chunk;
}

AcqChunk *AcqChunkRecycler::release(AcqChunk *chunk) {
    if (chunk == &chunkA) freeA_ = &chunkA;
    if (chunk == &chunkB) freeB_ = &chunkB;
    return nullptr;
}

} // namespace tarvik
