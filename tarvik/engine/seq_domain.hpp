// FFTSeqDomain: the one object that runs a swept-FFT measurement. It owns
// the plan, the two acquisition chunks, the frequency stepper, the chunk
// processor and the trace, and drives them through a six-step machine that
// never waits: whenever it needs the host (start of a sweep, tuning, an
// acquisition, new trace points) it raises a request with a fresh sequence
// number and returns; the host acknowledges with that number.
#pragma once

#include "engine/acq_chunk.hpp"
#include "engine/chunk_proc.hpp"
#include "engine/fft_directive.hpp"
#include "engine/freq_stepper.hpp"
#include "engine/labelled_object.hpp"
#include "engine/progress_vector.hpp"
#include "engine/settings.hpp"

namespace tarvik {

// The pending request (what todoSeqMo returns). 4 is never raised.
enum SequencerStatus : int {
    kStatusNone = 0,
    kStatusSweepStarted = 1,
    kStatusTune = 2,
    kStatusAcquire = 3,
    kStatusProcessed = 5,
    kStatusNewTrace = 6,
};

class FFTSeqDomain : public LabelledObject {
public:
    static constexpr int kBucketCapacity = 2048;
    static constexpr int kTraceCapacity = 2048;
    static constexpr double kTraceLowerLimit = -500.0;
    static constexpr double kTraceUpperLimit = 500.0;

    // Applies the settings at once and prepares the first sweep.
    FFTSeqDomain(const SequencerSettings &settings, int maxRecordLength, int bucketCapacity = kBucketCapacity);
    ~FFTSeqDomain() override;
    FFTSeqDomain(const FFTSeqDomain &) = delete;
    FFTSeqDomain &operator=(const FFTSeqDomain &) = delete;

    // 0 applied; 1 refused (a request is pending, or a sweep has run since
    // the last stop).
    int applySettings(const SequencerSettings &settings);
    // acknowledge: the pending request's sequence number, or -1 to run the
    // machine. 2 a request is pending; 0 none; 1 wrong acknowledgement; 3
    // the acknowledgement that completes the trace.
    int click(int acknowledge);
    // The pending status; *sequence always, the parameters of a tune or
    // acquire request. Null outputs are not written.
    int todo(int *sequence, double *value1, double *value2, void **count, char *flag) const;
    // Takes the samples of the pending acquire request: nonzero when they
    // were taken, 0 when no acquisition is asked for (or blockA / header is
    // null).
    int deposit(const double *blockA, const int *header, const double *blockB);
    // The trace points produced since the last call, written at their
    // indices below limit (the host's own trace point count); their number.
    int getNewTraceData(float *trace, int limit);
    int stop();

    // The host's changed flag: the plan adjusted a setting, an IF correction
    // was missing, or the last sweep had to be ended without all its points.
    bool changed() const { return directive_.changed() || sweepCut_; }
    // The trace point count the host asked for in the applied settings.
    int hostTracePoints() const { return hostTracePoints_; }

    FFTDirective &directive() { return directive_; }
    const FFTDirective &directive() const { return directive_; }
    ChunkProc &chunkProc() { return chunkProc_; }
    AcqChunkRecycler &recycler() { return recycler_; }
    const FreqStepper &stepper() const { return stepper_; }
    const ProgressVector &trace() const { return trace_; }
    int currentStep() const { return currentStep_; }
    int nextStep() const { return nextStep_; }
    int status() const { return status_; }
    int sequenceNumber() const { return sequence_; }
    int tracePhase() const { return tracePhase_; }
    bool sweepCut() const { return sweepCut_; }
    const AcqChunk *acquiringChunk() const { return acquiring_; }
    const AcqChunk *readyChunk() const { return ready_; }
    // For tests of the wrap-around.
    void setSequenceNumberForTests(int n) { sequence_ = n; }

private:
    void configure(const SequencerSettings &settings);
    void startSweep();
    void raise(int status);
    void tune();
    void processReady();
    // Step 5: returns the pending trace point count.
    int bookkeeping();

    int currentStep_ = 0;
    int nextStep_ = 0;
    int status_ = kStatusNone;
    int sequence_ = 0;
    FFTDirective directive_;
    AcqChunkRecycler recycler_;
    FreqStepper stepper_;
    AcqChunk *acquiring_ = nullptr;
    AcqChunk *ready_ = nullptr;
    ChunkProc chunkProc_;
    ProgressVector trace_;
    int tracePhase_ = 0;
    double stepFrequency1_ = 0.0;
    double stepFrequency2_ = 0.0;
    bool twoSteps_ = false;
    int hostTracePoints_ = 0;
    bool sweepCut_ = false;
};

// The next sequence number after n: 1 after INT_MAX, never 0 or negative.
int nextSequenceNumber(int n);

} // namespace tarvik
