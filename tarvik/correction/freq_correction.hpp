// Frequency responses planted by the host, their resampling onto the grid
// of the data they correct, and the correction of a data vector by one.
#pragma once

#include "engine/dsp_vector.hpp"
#include "engine/labelled_object.hpp"

namespace tarvik {

// Unit codes of correction vectors (VectorMeta::unitCode).
constexpr int kUnitLinearMagnitude = 0; // data: linear magnitude
constexpr int kUnitCorrDb = 2;          // correction in dB
constexpr int kUnitMagnitudeRatio = 6;  // correction as a linear magnitude ratio
constexpr int kUnitPowerRatio = 7;      // correction as a linear power ratio

// A frequency response as planted: levels in dB on its own grid, centred
// on zero offset.
class FreqResponseVec : public DspVector {
public:
    FreqResponseVec();
    ~FreqResponseVec() override;

    // A table the plant accepts: values given, count > 0, spacing finite
    // and positive, and the whole extent count x spacing finite (else the
    // grid origin overflows and every resampled value is NaN).
    static bool plantable(const double *values, int count, double spacing);

    // 2 floor(count/2) + 1 samples (an even count leaves the last at 0.0),
    // axis from -floor(count/2) x spacing, unit dB; plantId = id. A table
    // that is not plantable changes nothing (false).
    bool plant(int id, const double *values, int count, double spacing);

    int plantId() const { return plantId_; }

private:
    int plantId_ = -1;
};

// A response resampled onto a target grid (dB), with its validity.
class FreqCorrBehavior : public DspVector {
public:
    explicit FreqCorrBehavior(const FreqResponseVec *source);
    ~FreqCorrBehavior() override;

    // count samples at x0 + j step, from the source by the cubic through
    // four samples (linear in the outer segments, extrapolating beyond
    // them), stored ascending or reversed. A source of fewer than two
    // samples cannot be resampled: valid false and nothing resized, and the
    // grid is remembered, so that upToDate holds until the grid changes.
    bool resample(int count, double x0, double step, bool ascending, bool cubic);
    // Releases the storage first (when the source can be resampled at all),
    // then resamples ascending and cubic.
    bool recompute(int count, double x0, double step);
    // The last resampling was onto this grid and either succeeded or found
    // the source unusable: nothing to redo until the source or grid changes.
    bool upToDate(int count, double x0, double step) const;

    bool valid() const { return valid_; }
    const FreqResponseVec *source() const { return source_; }

private:
    bool sourceUsable() const;

    const FreqResponseVec *source_;
    LabelledObject behaviorLabel_{"FreqCorrBehavior"};
    bool valid_ = false;
    bool unusable_ = false; // the last attempt found fewer than two source samples
    int triedCount_ = -1;
    double triedX0_ = 0.0;
    double triedStep_ = 0.0;
};

// Corrects data in place by correction, first converting the correction in
// place into the unit that fits the data: linear power data (3) is divided
// by a power ratio, linear magnitude data (0) by a magnitude ratio, data in
// dB (any other code) loses the correction in dB element by element.
void applyCorrection(DspVector &correction, DspVector &data);

} // namespace tarvik
