/*
 * Collects trace points in order and hands them on as floats. append moves lastFilled_ forward and
 * deliver moves delivered_, so the gap between them is what is still to be sent; reset rewinds
 * both and leaves the stored values in place.
 */
#include "progress_vector.hpp"

#include <algorithm>
#include <cmath>

namespace tarvik {

ProgressVector::ProgressVector(int points, bool complex) : DspVector(points, complex) {
    setLabel("ProgressVector", -1);
}

void ProgressVector::setLimits(double lower, double upper) {
    lower_ = lower;
    upper_ = upper;
}

void ProgressVector::reset() {
    lastFilled_ = -1;
    delivered_ = 0;
}

int ProgressVector::pendingCount() const { return std::max(0, lastFilled_ - delivered_ + 1); }

bool ProgressVector::append(DspVector &source) {
    const int room = viewLength() - lastFilled_ - 1;
    const int64_t offset = selection().offset;
    int n = source.viewLength();
    const ValueRun from = valuesOf(source.takeSpan());
    consumeOneShot();
    if (isComplex() || source.isComplex()) return false;
    bool whole = true;
    if (n > room) {
        n = std::max(room, 0);
        whole = false;
    }
    if (int64_t(n) > from.n) {
        n = int(from.n);
        whole = false;
    }
    const bool limited = lower_ != 0.0 || upper_ != 0.0;
    double *values = data();
    for (int i = 0; i < n; ++i) {
        const int64_t slot = offset + lastFilled_ + 1;
        if (values == nullptr || slot >= allocatedDoubles()) return false;
        double v = from.p[i * from.stride];
        // NaN fails both comparisons and needs its own test. With both limits 0.0 large values
        // pass, but negative ones still become 0.0.
        if ((limited && v > upper_) || v < lower_ || std::isnan(v)) v = 0.0;
        ++lastFilled_;
        values[slot] = v;
    }
    return whole;
}

int ProgressVector::deliver(float *out, int limit) {
    if (out == nullptr) return 0;
    // With lastFilled_ 9 and delivered_ 4, end is 10; a limit of 8 writes indexes 4 to 7, returns
    // 4 and still sets delivered_ to 10.
    const int end = delivered_ + pendingCount(); // at most lastFilled + 1
    const double *values = data();
    const int64_t stop = std::min<int64_t>({end, limit, allocatedDoubles()});
    int written = 0;
    for (int i = delivered_; i < stop; ++i, ++written)
        out[i] = float(values[i]);
    delivered_ = end;
    return written;
}

} // namespace tarvik
