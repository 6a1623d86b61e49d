// ChunkProc: turns the samples of one acquired chunk into trace points.
// Per block (A, and B for a step pair): the spectrum of the kept bins in
// dB, the average over acquisitions of the same step and the multi-frame
// detectors (one DwellProcess per block position), the tone search, the IF
// correction, the conversion into the step's buckets, the tone drawing and
// skirts, and the buckets of the chunk before appended to the trace. It
// also tells the sequencer how many more acquisitions a step needs.
//
// Everything is a member made once; the per-chunk path only resizes within
// existing allocations once the first chunk of a plan has sized them.
#pragma once

#include "correction/if_compensator.hpp"
#include "engine/block_spectrum.hpp"
#include "engine/dsp_vector.hpp"
#include "engine/dwell_process.hpp"
#include "engine/labelled_object.hpp"
#include "signals/siglock_factory.hpp"
#include "trace/buck_interp.hpp"

namespace tarvik {

class AcqChunk;
struct AcqHeader;
class FFTDirective;
class ProgressVector;

// The stages of one block, for timing them (the benchmark).
enum class ChunkStage {
    WindowAndPadding,
    Transform,
    DbConversion,
    Averaging,
    ToneSearch,
    Correction,
    Buckets,
    Rendering,
};
constexpr int kChunkStages = 8;

// Told when a block starts and when each stage of it ends.
class StageClock {
public:
    virtual ~StageClock() = default;
    virtual void start() = 0;
    virtual void lap(ChunkStage finished) = 0;
};

class ChunkProc : public LabelledObject {
public:
    explicit ChunkProc(int bucketCapacity);
    ~ChunkProc() override;

    // Takes the plan of d (null: detached): detectors, average types and
    // frame counts from the directive's own (possibly adjusted) copy of
    // the settings, the bucket geometry, the tone tests, the FFT buffer.
    void attachDirective(FFTDirective *d);
    void startSweep();
    // Acquisitions still needed at step k (block A's dwell).
    int framesNeeded(int k) const;
    int stepsConverted() const { return interp_.chunkCounter(); }
    void processChunk(AcqChunk &chunk, ProgressVector &trace);

    // The host's IF responses, forwarded to the compensator (null when the
    // plant is ignored).
    FreqResponseVec *plantDif(int id, const double *values, int count, double spacing);
    FreqResponseVec *plantAif(int id, int band, int lastBand, const double *values, int count, double spacing);

    void setStageClock(StageClock *clock) { clock_ = clock; }

    FFTDirective *directive() const { return directive_; }
    IFCompensator &compensator() { return compensator_; }
    SiglockFactory &siglockFactory() { return siglockFactory_; }
    BuckInterp &interp() { return interp_; }
    DwellProcess &dwell(int block) { return block == 2 ? dwellB_ : dwellA_; }
    bool averageLinear() const { return averageLinear_; }
    int lastStepIndex() const { return lastStepIndex_; }
    double dbOffset() const { return dbOffset_; }
    double dbFloor() const { return dbFloor_; }

private:
    // One block of the chunk at step k (block 1 = A, 2 = B).
    void processBlock(DspVector &samples, const AcqHeader &header, int k, int block, ProgressVector &trace);
    void lap(ChunkStage s) {
        if (clock_ != nullptr) clock_->lap(s);
    }

    FFTDirective *directive_ = nullptr;
    IFCompensator compensator_;
    SiglockFactory siglockFactory_;
    DspVector binWork_;
    DwellProcess dwellA_;
    DwellProcess dwellB_;
    BuckInterp interp_;
    double dbOffset_ = 0.0;
    double dbFloor_ = 1e-17;
    bool averageLinear_ = false;
    int lastStepIndex_ = -1;
    DspVector scratch_;
    BlockSpectrum spectrum_;
    StageClock *clock_ = nullptr;
};

} // namespace tarvik
