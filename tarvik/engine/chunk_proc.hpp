// LOCAL STAND-IN until the chunk processor lands; deleted then.
#pragma once

#include "engine/acq_chunk.hpp"
#include "engine/fft_directive.hpp"
#include "engine/labelled_object.hpp"
#include "engine/progress_vector.hpp"

#include <cmath>

namespace tarvik {

struct StandInCompensator {
    int difIdInUse() const { return -1; }
};

class ChunkProc : public LabelledObject {
public:
    explicit ChunkProc(int) : LabelledObject("ChunkProc") {}
    void attachDirective(FFTDirective *d) { directive_ = d; }
    void startSweep() {
        lastStepIndex_ = -1;
        converted_ = 0;
    }
    int framesNeeded(int k) const { return k != lastStepIndex_ ? 1 : 0; }
    int stepsConverted() const { return converted_; }
    void processChunk(AcqChunk &chunk, ProgressVector &trace) {
        if (directive_ == nullptr) return;
        lastStepIndex_ = chunk.stepIndex;
        for (int b = 0; b < (chunk.hasBlockB() ? 2 : 1); ++b) {
            ++converted_;
            const int n = directive_->tracePoints(), s = directive_->stepCount();
            const int want = int(std::lround(double(converted_) * n / s));
            DspVector part(std::max(0, want - trace.filledCount()), false);
            part.fill(-100.0);
            trace.append(part);
        }
    }
    StandInCompensator &compensator() { return comp_; }
    void *plantDif(int, const double *, int, double) { return nullptr; }
    void *plantAif(int, int, int, const double *, int, double) { return nullptr; }

private:
    FFTDirective *directive_ = nullptr;
    int lastStepIndex_ = -1;
    int converted_ = 0;
    StandInCompensator comp_;
};

} // namespace tarvik
