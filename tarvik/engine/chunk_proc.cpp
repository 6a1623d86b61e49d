/*
 * Drives each block from samples to buckets, using two alternating roles of the interpolator's
 * chunks: the current one being filled and the previous one waiting. A plan must be attached
 * first, otherwise chunks are ignored. The buckets of a block are held back until the skirt pass
 * of the next converted block has handled both chunks, and only then reach the trace.
 */
#include "engine/chunk_proc.hpp"

#include "engine/acq_chunk.hpp"
#include "engine/fft_directive.hpp"
#include "engine/progress_vector.hpp"
#include "trace/signal_render.hpp"

#include <initializer_list>

namespace tarvik {

ChunkProc::ChunkProc(int bucketCapacity) : LabelledObject("ChunkProc"), interp_(bucketCapacity) {
    binWork_.setRegistryName("ChP ChewBin");
}

ChunkProc::~ChunkProc() = default;

void ChunkProc::attachDirective(FFTDirective *d) {
    directive_ = d;
    if (d == nullptr) return;
    // Only a power average over at least two frames keeps the bins linear; in other cases keptBins
    // already delivers dB.
    averageLinear_ = d->framesAveraged() > 1 && d->averageType() == kAveragePower;
    // Both dwells get the same settings, which lets framesNeeded ask block A's alone.
    for (DwellProcess *dwell : {&dwellA_, &dwellB_})
        dwell->configure(d->detector(), d->averageType(), d->framesAveraged(), d->framesPerStep());
    interp_.setDirective(d);
    siglockFactory_.configure(d->shapeVector(), double(d->fftLength()) / double(d->recordLength()));
    spectrum_.size(*d);
}

void ChunkProc::startSweep() {
    lastStepIndex_ = -1;
    interp_.resetSweep();
    dwellA_.startSweep();
    dwellB_.startSweep();
}

int ChunkProc::framesNeeded(int k) const { return dwellA_.framesNeeded(k, lastStepIndex_); }

FreqResponseVec *ChunkProc::plantDif(int id, const double *values, int count, double spacing) {
    return compensator_.plantDif(id, values, count, spacing);
}

FreqResponseVec *ChunkProc::plantAif(int id, int band, int lastBand, const double *values, int count,
                                     double spacing) {
    return compensator_.plantAif(id, band, lastBand, values, count, spacing);
}

void ChunkProc::processChunk(AcqChunk &chunk, ProgressVector &trace) {
    if (directive_ == nullptr) return;
    processBlock(chunk.blockA, chunk.header, chunk.stepIndex, 1, trace);
    if (chunk.hasBlockB()) processBlock(chunk.blockB, chunk.header, chunk.stepIndex, 2, trace);
}

// Takes one block through the stages in ChunkStage order, each lap closing the stage just run. A
// block that does not complete its dwell adds nothing to the trace.
void ChunkProc::processBlock(DspVector &samples, const AcqHeader &header, int k, int block, ProgressVector &trace) {
    FFTDirective &d = *directive_;
    DwellProcess &dwell = block == 2 ? dwellB_ : dwellA_;
    if (clock_ != nullptr) clock_->start();

    ConvChunk &previous = interp_.chunkFor(false);
    ConvChunk &current = interp_.chunkFor(true);
    // The reset must come before the spectrum, because a single frame writes its bins straight
    // into this chunk.
    current.resetChunk();
    // Set before the dwell is known to be complete, since framesNeeded compares against it between
    // acquisitions.
    lastStepIndex_ = k;

    // A single frame goes straight into the chunk's bins.
    const bool single = dwell.averager().target() < 2 && dwell.framesForDetector() < 2;
    DspVector &bins = single ? current.BinVec : binWork_;
    spectrum_.place(d, samples, header.mirrored());
    lap(ChunkStage::WindowAndPadding);
    spectrum_.transform();
    lap(ChunkStage::Transform);
    spectrum_.keptBins(d, averageLinear_, dbOffset_, dbFloor_, bins);
    lap(ChunkStage::DbConversion);
    const bool ready = dwell.combine(k, bins, scratch_, current.BinVec, current.ExBinVec, dbOffset_, dbFloor_);
    lap(ChunkStage::Averaging);
    // More acquisitions are needed: the previous chunk stays unappended and the later stages
    // report no lap.
    if (!ready) return;

    // The order of the tests matters: edge tones are flagged only after a search that found
    // something.
    if (d.signalSearch() && findSiglocks(current, siglockFactory_) && d.skirts()) flagEdgeSiglocks(current);
    lap(ChunkStage::ToneSearch);
    if (d.ifCorrection()) {
        const double ifOffset = block == 2 ? header.offsetB() : header.offsetA();
        if (!compensator_.apply(current, header.ifPath(), header.spectralInversion(), ifOffset))
            d.setCorrectionMissing();
    }
    lap(ChunkStage::Correction);
    interp_.convertChunk(current);
    lap(ChunkStage::Buckets);
    if (d.signalRender()) renderSiglocks(current, interp_.toneMarks());
    // Skirts only from a chunk that flagged an edge tone (spreadSkirt checks).
    if (d.skirts()) {
        spreadSkirt(current, true, previous);
        spreadSkirt(previous, false, current);
    }
    lap(ChunkStage::Rendering);

    // Appending waits until here so that the skirts above can still work on the previous buckets.
    if (previous.hasBuckets()) trace.append(previous.BuckVec);
    // No later block will push out the last chunk of a sweep, so it is appended at once.
    if (interp_.sweepComplete() && current.hasBuckets()) trace.append(current.BuckVec);
}

} // namespace tarvik
