/*
 * Reduces the frames acquired while the stepper stays on one step to a single result frame: a
 * mean, a running maximum or minimum, or an extreme of successive means. combine takes one frame
 * at a time: it restarts the counts on a new step, averages, converts linear power to dB and hands
 * finished averages to the multi-frame detector. framesNeeded reads the same counts to tell how
 * many acquisitions remain.
 */
#include "engine/dwell_process.hpp"

#include "engine/conversions.hpp"
#include "engine/levels.hpp"

#include <algorithm>
#include <cstdint>

namespace tarvik {

FrameAverager::FrameAverager() = default;

void FrameAverager::update(DspVector &frame) {
    const int n = frame.points();
    const bool complex = frame.isComplex();
    if (n != average_.points() || complex != average_.isComplex()) {
        average_.resize(n, complex);
        sum_.resize(n, complex);
        count_ = 0;
    }
    // With a lower target the sum may hold more frames than the new divisor, so averaging starts
    // afresh; a higher target lets the count grow on.
    if (target_ < previousTarget_) count_ = 0;
    previousTarget_ = target_;
    if (count_ < 1 || target_ < 2) {
        average_.assign(frame);
        sum_.assign(frame);
    } else {
        const int64_t m = std::min({frame.usedDoubles(), average_.usedDoubles(), sum_.usedDoubles()});
        const double *x = frame.data();
        double *avg = average_.data();
        double *sum = sum_.data();
        // The old average stands in for the frame that leaves. With target 3 and frames 1, 2, 3
        // the sum is 6 and the mean 2; a next frame of 7 gives 6 - 2 + 7 = 11 and a mean of 11 /
        // 3.
        if (count_ >= target_) {
            const double inv = 1.0 / double(target_);
            for (int64_t i = 0; i < m; ++i) {
                const double s = (sum[i] - avg[i]) + x[i];
                sum[i] = s;
                avg[i] = s * inv;
            }
        } else {
            const double inv = 1.0 / double(count_ + 1);
            for (int64_t i = 0; i < m; ++i) {
                const double s = sum[i] + x[i];
                sum[i] = s;
                avg[i] = s * inv;
            }
        }
    }
    if (count_ < target_) ++count_;
}

DwellProcess::DwellProcess() : LabelledObject("DwellProcess") {}

void DwellProcess::configure(int detector, int averageType, int framesAveraged, int framesPerStep) {
    averageType_ = averageType;
    detector_ = detector;
    averager_.setTarget(framesAveraged);
    framesForDetector_ = 1;
    if (detector == kDetectorPeak || detector == kDetectorNegativePeak || detector == kDetectorNormal) {
        // Each frame from number framesAveraged on yields one average, so 8 frames per step with 3
        // averaged feed the detector 6 times. 64-bit arithmetic keeps extreme settings from
        // overflowing before the clamp.
        const int64_t m = int64_t(framesPerStep) - framesAveraged + 1;
        framesForDetector_ = std::max(clampToInt(m), 1);
    }
}

void DwellProcess::startSweep() {
    lastIndex_ = -1;
    resultReady_ = true;
    averager_.restart();
    frameCount_ = 0;
}

void DwellProcess::enterStep(int k) {
    if (k != lastIndex_) {
        averager_.restart();
        frameCount_ = 0;
    }
    lastIndex_ = k;
}

bool DwellProcess::averageStep(DspVector &bins, DspVector &target, DspVector &spread) {
    // The mean is taken on linear values: with a factor of 10, -20 and -40 dB average to 0.00505,
    // about -22.97 dB, not -30. bins is left linear afterwards.
    const bool convert = bins.meta().unitCode == kUnitDb && averageType_ != kAverageDb;
    const double factor = dbPerDecade(averageType_);
    if (convert) bins.fromDb(factor, 10.0);
    averager_.update(bins);
    const bool ready = averager_.count() >= averager_.target();
    if (ready) {
        target.assign(averager_.average());
        spread.resize(0, false);
        // Converted on the copy, so the averager's own mean stays linear for the next frame.
        if (convert) target.toDb(factor, 10.0, 0.0, kLinearFloor);
    }
    resultReady_ = ready;
    return ready;
}

namespace {
// Running extreme: a copy of the first frame, then the element-wise
// maximum (or minimum) with each later one.
void track(DspVector &extreme, DspVector &frame, bool restart, bool maximum) {
    if (restart || extreme.points() != frame.points() || extreme.isComplex() != frame.isComplex()) {
        extreme.assign(frame);
        return;
    }
    const int64_t m = std::min(extreme.usedDoubles(), frame.usedDoubles());
    double *e = extreme.data();
    const double *x = frame.data();
    if (maximum) {
        for (int64_t i = 0; i < m; ++i) e[i] = x[i] > e[i] ? x[i] : e[i];
    } else {
        for (int64_t i = 0; i < m; ++i) e[i] = x[i] < e[i] ? x[i] : e[i];
    }
}
} // namespace

bool DwellProcess::multiFrameStep(DspVector &bins, DspVector &out, DspVector &spread) {
    const bool first = frameCount_ == 0;
    const bool normal = detector_ == kDetectorNormal;
    if (normal || detector_ == kDetectorPeak) track(maxVec_, bins, first, true);
    if (normal || detector_ == kDetectorNegativePeak) track(minVec_, bins, first, false);
    ++frameCount_;
    const bool ready = frameCount_ >= framesForDetector_;
    if (ready) {
        out.assign(detector_ == kDetectorNegativePeak ? minVec_ : maxVec_);
        if (normal) {
            const int n = std::min(maxVec_.points(), minVec_.points());
            spread.resize(n, false);
            spread.meta() = maxVec_.meta();
            // resize may have failed and left 0 points, so the loop length is taken from spread
            // again.
            const int m = std::min(n, spread.points());
            const double *hi = maxVec_.data(), *lo = minVec_.data();
            double *d = spread.data();
            for (int i = 0; i < m; ++i) d[i] = hi[i] - lo[i];
        } else {
            spread.resize(0, false);
        }
    }
    resultReady_ = ready;
    return ready;
}

bool DwellProcess::combine(int k, DspVector &bins, DspVector &scratch, DspVector &out, DspVector &spread,
                           double dbOffset, double dbFloor) {
    const int n = averager_.target();
    const int m = framesForDetector_;
    // Returns before enterStep, so single frames leave lastIndex_ alone; framesNeeded therefore
    // compares k with the caller's lastStepIndex in this case.
    if (n < 2 && m < 2) {
        out.assign(bins); // nothing when out is bins
        spread.resize(0, false);
        return true;
    }
    enterStep(k);
    DspVector *result = &bins;
    bool ready = false;
    if (n >= 2) {
        DspVector &target = m < 2 ? out : scratch;
        ready = averageStep(bins, target, spread);
        result = &target;
    }
    const bool averaged = ready || n < 2;
    // Conversion comes before the detector, so for linear power the normal detector's spread is a
    // difference in dB. An unfinished average is neither converted nor passed on.
    if (averaged && result->meta().unitCode == kUnitLinearPower) {
        result->toDb(10.0, 10.0, dbOffset, dbFloor);
        result->meta().unitCode = kUnitDb;
    }
    if (averaged && m >= 2) ready = multiFrameStep(*result, out, spread);
    return ready;
}

int DwellProcess::framesNeeded(int k, int lastStepIndex) const {
    const int n = averager_.target();
    const int m = framesForDetector_;
    if (n <= 1 && m <= 1) return k != lastStepIndex ? 1 : 0;
    if (k < lastIndex_) return 0;
    // The first average takes n frames and each further one a single frame: n 3 and m 6 need 8.
    if (k > lastIndex_) return clampToInt(int64_t(m) + n - 1);
    const int count = averager_.count();
    if (m > 1) {
        const int64_t left = int64_t(m) - frameCount_;
        if (n <= 1 || count >= n) return int(left);
        // After one of those 8 frames count is 1 and frameCount_ 0, which leaves 6 + (3 - 1) - 1 =
        // 7.
        return clampToInt(left + (int64_t(n) - count) - 1);
    }
    return n > 1 ? n - count : 0;
}

} // namespace tarvik
