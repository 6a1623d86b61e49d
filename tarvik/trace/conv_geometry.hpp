// ConvGeometry: the mapping between trace buckets and the bins of each
// chunk, and the plan values the trace formation reads, taken from the FFT
// directive once per directive. One instance serves all chunks of a
// BuckInterp. Also keeps the dB copy of the window-shape table.
#pragma once

#include "engine/conversions.hpp"
#include "engine/labelled_object.hpp"
#include "signals/siglock_factory.hpp"

namespace tarvik {

class DspVector;
class FFTDirective;

// What the trace formation needs of a plan.
struct TracePlan {
    int tracePoints = 0;        // N
    int stepCount = 0;          // S
    double stepWidth = 0.0;     // W, Hz
    double totalWidth = 0.0;    // T = N x bucket spacing, Hz
    double bucketSpacing = 0.0; // Hz
    double binWidth = 0.0;      // FFT bin spacing, Hz
    int detector = 0;           // 0 peak, 1 sample, 2 negative peak, 3 average, 4 normal
    int averageType = 0;        // 0 dB values, 1 power, 2 voltage
    double rbw = 0.0;           // Hz
    int fftLength = 0;
    int recordLength = 0;       // the window length
    int keptBins = 0;           // bins per chunk
    DspVector *shape = nullptr; // window-shape table: 257 linear entries, 1/64 natural bin apart
};

class ConvGeometry : public LabelledObject {
public:
    ConvGeometry();

    // From the directive's plan (its shape vector is kept by reference).
    void setGeometry(FFTDirective &directive);
    // From plan values (the directive's, or a test's). A plan whose counts,
    // widths or spacings are not finite and positive leaves the geometry
    // unset: no chunk gets buckets then.
    void setPlan(const TracePlan &plan);
    void clear();

    bool valid() const { return valid_; }
    const TracePlan &plan() const { return plan_; }
    double binsPerBucket() const { return R_; }    // R
    double bucketsPerStep() const { return B_; }   // B
    double edgeOffset() const { return E_; }       // E
    double stepRatio() const { return rho_; }      // rho = W S / T
    double usableHalfWidth() const { return usableHalf_; } // W / bin spacing / 2, bins
    double binsPerNaturalBin() const { return z_; }        // FFT length / window length
    // The shape table has its 257 entries; shapeDb(i) = 10 log10 shape[i],
    // i clamped to [0, 256], built once per plan.
    bool shapeValid() const { return shapeValid_; }
    double shapeDb(int i) const { return shapeDb_[clampIndex(i, kShapeTablePoints)]; }

private:
    TracePlan plan_;
    bool valid_ = false;
    double R_ = 0.0, B_ = 0.0, E_ = 0.0, rho_ = 0.0, usableHalf_ = 0.0, z_ = 0.0;
    bool shapeValid_ = false;
    double shapeDb_[kShapeTablePoints] = {};
};

} // namespace tarvik
