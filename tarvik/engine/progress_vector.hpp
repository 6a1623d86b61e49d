// ProgressVector: the trace of a sweep as it fills, and its hand-over to
// the host application as floats.
#pragma once

#include "dsp_vector.hpp"

#include <climits>

namespace tarvik {

class ProgressVector : public DspVector {
public:
    ProgressVector(int points, bool complex);

    // Values below lower, and (when either limit is nonzero) above upper,
    // are stored as 0.0.
    void setLimits(double lower, double upper);
    void reset();
    int filledCount() const { return lastFilled_ + 1; }
    int pendingCount() const;
    int lastFilled() const { return lastFilled_; }
    int delivered() const { return delivered_; }
    double lowerLimit() const { return lower_; }
    double upperLimit() const { return upper_; }

    // Appends the source's view (both vectors real) after the last filled
    // point, as far as there is room; true when all of it fitted.
    bool append(DspVector &source);
    // The pending points as floats into out[delivered ...]; their number
    // (0 for a null out). Points at index limit and beyond are not written
    // (the host's array ends there) but count as delivered.
    int deliver(float *out, int limit = INT_MAX);

private:
    int lastFilled_ = -1;
    int delivered_ = 0;
    double lower_ = 0.0;
    double upper_ = 0.0;
};

} // namespace tarvik
