// FreqStepper: the frequency steps of a sweep. plan() computes the step
// plan of a directive; next() hands out the step frequencies (offsets in Hz
// from the span centre) one tune request at a time, one or two at once.
#pragma once

#include "engine/labelled_object.hpp"

namespace tarvik {

class FFTDirective;

class FreqStepper : public LabelledObject {
public:
    FreqStepper();

    // The step plan of d (step count, width, first offset, bin width, total
    // width), from its sample rate, FFT length, trace geometry and the
    // process-wide usable width.
    static void plan(FFTDirective &d);

    void setDirective(const FFTDirective *d) { directive_ = d; }
    const FFTDirective *directive() const { return directive_; }
    // 0 nothing issued; -1 / -2 the first call of a sweep with one or two
    // frequencies, +1 / +2 later calls. issuedOut gets the issued count.
    // Without a directive: 0, nothing written.
    int next(int &issuedOut, double &frequency1, double &frequency2);
    void hold() { state_ = kHolding; }
    void restart() {
        state_ = kStarting;
        issued_ = 0;
    }

    double current() const { return current_; }
    int state() const { return state_; }
    int issued() const { return issued_; }

    static constexpr int kStarting = 0;
    static constexpr int kStepping = 1;
    static constexpr int kHolding = 2;

private:
    // Step k (1-based) is issued alone in a paired sweep.
    bool singleStep(int k) const;

    const FFTDirective *directive_ = nullptr;
    double current_ = 0.0;
    int state_ = kStarting;
    int issued_ = 0;
};

} // namespace tarvik
