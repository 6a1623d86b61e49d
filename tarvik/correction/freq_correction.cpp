/*
 * Stores a planted dB table on a grid centred on zero offset, interpolates it onto the grid of the
 * data and takes the result out of the data. A resampling remembers the grid it tried, and
 * upToDate compares that grid so a caller can skip repeated work. A new plant in the source goes
 * unnoticed here, so the caller has to compare plant ids as well. applyCorrection changes the
 * correction itself, converting its unit to suit the data.
 */
#include "correction/freq_correction.hpp"

#include "engine/conversions.hpp"
#include "engine/levels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvik {

FreqResponseVec::FreqResponseVec() = default;
FreqResponseVec::~FreqResponseVec() = default;

bool FreqResponseVec::plantable(const double *values, int count, double spacing) {
    return values != nullptr && count > 0 && finitePositive(spacing) && std::isfinite(double(count) * spacing);
}

bool FreqResponseVec::plant(int id, const double *values, int count, double spacing) {
    if (!plantable(values, count, spacing)) return false;
    const int half = count / 2;
    resize(2 * half + 1, false);
    fill(0.0);
    // points() falls short of count when the resize failed, so the copy is bounded by the real
    // length. With count 4, half is 2 and five samples run from -2 to +2 spacings; the fifth keeps
    // the 0.0 of the fill.
    const int copied = std::min(count, points());
    if (copied > 0) std::memcpy(data(), values, size_t(copied) * sizeof(double));
    setAxis(1, -double(half) * spacing, spacing);
    setUnit(kUnitCorrDb, 0.0, 1.0);
    plantId_ = id;
    return true;
}

FreqCorrBehavior::FreqCorrBehavior(const FreqResponseVec *source) : source_(source) {}
FreqCorrBehavior::~FreqCorrBehavior() = default;

bool FreqCorrBehavior::sourceUsable() const { return source_ != nullptr && source_->points() >= 2; }

bool FreqCorrBehavior::upToDate(int count, double x0, double step) const {
    if (valid_) return points() == count && meta().xOrigin == x0 && meta().xStep == step;
    return unusable_ && triedCount_ == count && triedX0_ == x0 && triedStep_ == step;
}

bool FreqCorrBehavior::recompute(int count, double x0, double step) {
    if (sourceUsable()) resize(0, false, true);
    return resample(count, x0, step, true, true);
}

bool FreqCorrBehavior::resample(int count, double x0, double step, bool ascending, bool cubic) {
    // Noted before the source is tested, so an unusable source is not tried again on the same
    // grid.
    triedCount_ = count;
    triedX0_ = x0;
    triedStep_ = step;
    valid_ = false;
    unusable_ = !sourceUsable();
    if (unusable_) return false;
    resize(count, false);
    // A failed allocation leaves both valid_ and unusable_ false, so upToDate stays false and the
    // next call tries again.
    if (points() != count) return false;

    const int n = source_->points();
    const double *y = source_->data();
    const double xs = source_->meta().xOrigin;
    const double d = source_->meta().xStep;
    double *out = data();
    // i only moves forward, which needs a positive step. Points before the first sample stay in
    // segment 1 with t below 0, and points past the end stay in segment n-1 with t above 1; both
    // extrapolate linearly.
    int i = 1; // segment [y[i-1], y[i]]
    double left = xs, right = xs + d;
    for (int j = 0; j < count; ++j) {
        const double x = x0 + double(j) * step;
        while (x > right && i < n - 1) {
            ++i;
            left = xs + double(i - 1) * d;
            right = xs + double(i) * d;
        }
        const double t = (x - left) / d;
        double value;
        if (cubic && i > 1 && i < n - 1) {
            // Parabolas through y[i-2..i] (at -1, 0, 1) and y[i-1..i+1] (at 0,
            // 1, 2), blended linearly across the segment.
            const double a = y[i - 2], b = y[i - 1], c = y[i], e = y[i + 1];
            // Both parabolas give b at t = 0 and c at t = 1, so the curve passes through the
            // samples. For 0, 0, 1, 0 at t = 0.5, q0 is 0.375, q1 is 0.75 and the value 0.5625.
            const double q0 = b + t * (c - a) * 0.5 + t * t * (c - 2.0 * b + a) * 0.5;
            const double q1 = b + t * (-3.0 * b + 4.0 * c - e) * 0.5 + t * t * (b - 2.0 * c + e) * 0.5;
            value = q0 * (1.0 - t) + q1 * t;
        } else {
            value = y[i - 1] + (y[i] - y[i - 1]) * t;
        }
        out[ascending ? j : count - 1 - j] = value;
    }
    setAxis(1, x0, step);
    setUnit(kUnitCorrDb, 0.0, 1.0);
    valid_ = true;
    return true;
}

void applyCorrection(DspVector &correction, DspVector &data) {
    VectorMeta &c = correction.meta();
    switch (data.meta().unitCode) {
    case kUnitLinearPower:
        // 20 dB is a power ratio of 100 but a magnitude ratio of 10, hence 10 here and 20 for
        // magnitude data. The new unit code keeps a second call from converting again.
        if (c.unitCode == kUnitCorrDb) correction.fromDb(10.0, 10.0);
        else if (c.unitCode == kUnitMagnitudeRatio) correction.power();
        c.unitCode = kUnitPowerRatio;
        data.divide(correction);
        break;
    case kUnitLinearMagnitude:
        if (c.unitCode == kUnitCorrDb) correction.fromDb(20.0, 10.0);
        else if (c.unitCode == kUnitPowerRatio) correction.squareRoot();
        c.unitCode = kUnitMagnitudeRatio;
        data.divide(correction);
        break;
    default:
        if (c.unitCode == kUnitPowerRatio) correction.toDb(10.0, 10.0, 0.0, kLinearFloor);
        else if (c.unitCode == kUnitMagnitudeRatio) correction.toDb(20.0, 10.0, 0.0, kLinearFloor);
        c.unitCode = kUnitCorrDb;
        data.subtract(correction);
        break;
    }
}

} // namespace tarvik
