#include "engine/seq_domain.hpp"

#include "engine/conversions.hpp"
#include "engine/library_state.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace tarvik {

int nextSequenceNumber(int n) { return n >= INT_MAX || n < 0 ? 1 : n + 1; }

FFTSeqDomain::FFTSeqDomain(const SequencerSettings &settings, int maxRecordLength, int bucketCapacity)
    : LabelledObject("FFTSeqDomain"), directive_(maxRecordLength), recycler_(maxRecordLength),
      chunkProc_(bucketCapacity), trace_(kTraceCapacity, false) {
    trace_.setLimits(kTraceLowerLimit, kTraceUpperLimit);
    directive_.setMiscDiagParm(7, 1.0);
    keepCaches();
    configure(settings);
    startSweep();
    trace_.setRegistryName("ProgressVec");
}

FFTSeqDomain::~FFTSeqDomain() {
    releaseCaches();
    freeCachesIfReleased();
}

void FFTSeqDomain::configure(const SequencerSettings &settings) {
    chunkProc_.attachDirective(nullptr);
    directive_.configure(settings);
    stepper_.setDirective(&directive_);
    chunkProc_.attachDirective(&directive_);
    // Five points of room past the trace; in 64 bits, so a count near
    // INT_MAX asks for more than the heap grants (an empty trace) instead
    // of wrapping.
    trace_.setPoints(clampToInt(int64_t(directive_.tracePoints()) + 5));
    hostTracePoints_ = settings.tracePoints;
}

int FFTSeqDomain::applySettings(const SequencerSettings &settings) {
    if (status_ != kStatusNone || currentStep_ != 0) return 1;
    configure(settings);
    return 0;
}

void FFTSeqDomain::raise(int status) {
    sequence_ = nextSequenceNumber(sequence_);
    status_ = status;
}

void FFTSeqDomain::startSweep() {
    tracePhase_ = 0;
    sweepCut_ = false;
    directive_.clearCorrectionMissing();
    chunkProc_.startSweep();
    trace_.reset();
    recycler_.freeAll();
    recycler_.chunkA.clearDeposit();
    recycler_.chunkB.clearDeposit();
    acquiring_ = recycler_.take();
    ready_ = nullptr;
    stepper_.restart();
}

void FFTSeqDomain::tune() {
    if (acquiring_ == nullptr) return;
    int issued = stepper_.issued();
    const int code = stepper_.next(issued, stepFrequency1_, stepFrequency2_);
    acquiring_->stepIndex = issued;
    if (code != 0) {
        twoSteps_ = std::abs(code) > 1;
        raise(kStatusTune);
    }
}

void FFTSeqDomain::processReady() {
    // A chunk whose acquisition was acknowledged without samples holds
    // nothing of this request: it is never processed.
    if (ready_->deposited()) chunkProc_.processChunk(*ready_, trace_);
}

int FFTSeqDomain::bookkeeping() {
    if (ready_ != nullptr) ready_ = recycler_.release(ready_);
    if (acquiring_ != nullptr) {
        if (!acquiring_->deposited()) {
            // Acknowledged without samples: the same step is acquired again.
            stepper_.hold();
        } else {
            acquiring_->prepare(directive_.sampleRate());
            if (chunkProc_.framesNeeded(acquiring_->stepIndex) > 1) stepper_.hold();
            ready_ = acquiring_;
            const int64_t blocks = acquiring_->hasBlockB() ? 2 : 1;
            if (stepper_.state() != FreqStepper::kHolding &&
                int64_t(chunkProc_.stepsConverted()) + blocks >= directive_.stepCount()) {
                recycler_.release(acquiring_); // stays referenced as the ready chunk
                acquiring_ = nullptr;
            } else {
                acquiring_ = recycler_.take();
                if (acquiring_ != nullptr) acquiring_->clearDeposit();
            }
        }
    }
    if (trace_.filledCount() >= directive_.tracePoints()) tracePhase_ = 3;
    // With no chunk left, or a trace that could not be sized for the plan,
    // nothing can complete the trace: the sweep ends with the points it
    // has, and the host is told through the changed flag.
    const bool traceTooShort = trace_.points() < directive_.tracePoints();
    if (tracePhase_ < 3 && (traceTooShort || (acquiring_ == nullptr && ready_ == nullptr))) {
        tracePhase_ = 3;
        sweepCut_ = true;
    }
    return trace_.pendingCount();
}

int FFTSeqDomain::click(int acknowledge) {
    if (status_ != kStatusNone) {
        if (acknowledge != sequence_) return 1;
        status_ = kStatusNone;
        return tracePhase_ >= 3 ? 3 : 0;
    }
    if (acknowledge != -1) return 1;
    // Every pass through steps 2 .. 5 either raises a request or ends the
    // sweep (bookkeeping ends it once no chunk is held), so this returns.
    for (;;) {
        currentStep_ = nextStep_;
        switch (currentStep_) {
        case 1:
            startSweep();
            raise(kStatusSweepStarted);
            nextStep_ = 2;
            break;
        case 2:
            tune();
            nextStep_ = 3;
            break;
        case 3:
            if (acquiring_ != nullptr) raise(kStatusAcquire);
            nextStep_ = 4;
            break;
        case 4:
            if (ready_ != nullptr) processReady();
            if (acquiring_ != nullptr) raise(kStatusProcessed);
            nextStep_ = 5;
            break;
        case 5: {
            const int pending = bookkeeping();
            if (tracePhase_ >= 3) {
                // The completing acknowledgement needs a request to answer,
                // also when the last points were delivered already.
                raise(kStatusNewTrace);
                nextStep_ = 0;
                return 2;
            }
            if (pending > 0) raise(kStatusNewTrace);
            nextStep_ = 2;
            break;
        }
        default: // 0: idle
            nextStep_ = 1;
            break;
        }
        if (status_ != kStatusNone) return 2;
    }
}

int FFTSeqDomain::todo(int *sequence, double *value1, double *value2, void **count, char *flag) const {
    if (sequence != nullptr) *sequence = sequence_;
    if (status_ == kStatusTune) {
        if (value1 != nullptr) *value1 = stepFrequency1_;
        if (value2 != nullptr) *value2 = stepFrequency2_;
        if (flag != nullptr) *flag = char(twoSteps_ ? 1 : 0);
    } else if (status_ == kStatusAcquire) {
        if (value1 != nullptr) *value1 = directive_.sampleRate();
        // An integer in the pointer-sized slot: every byte defined.
        if (count != nullptr) *count = reinterpret_cast<void *>(intptr_t(directive_.recordLength()));
        if (flag != nullptr) *flag = char(directive_.complexSamples() ? 1 : 0);
    }
    return status_;
}

int FFTSeqDomain::deposit(const double *blockA, const int *header, const double *blockB) {
    if (status_ != kStatusAcquire || acquiring_ == nullptr) return 0;
    const bool taken = acquiring_->deposit(blockA, header, blockB, directive_.recordLength(),
                                           directive_.complexSamples(), twoSteps_);
    return taken ? 1 : 0;
}

int FFTSeqDomain::getNewTraceData(float *trace, int limit) { return trace_.deliver(trace, limit); }

int FFTSeqDomain::stop() {
    // No other thread can be processing a chunk: raising the phase is all
    // the waiting there is.
    if (ready_ != nullptr && (currentStep_ == 3 || currentStep_ == 4)) tracePhase_ = std::max(tracePhase_, 2);
    sequence_ = nextSequenceNumber(sequence_);
    currentStep_ = 0;
    nextStep_ = 1;
    status_ = kStatusNone;
    return 0;
}

} // namespace tarvik
