/*
 * Derives from a plan the ratios that place every chunk's bins on the trace, and keeps a dB copy
 * of the window shape. Both entry points end in setPlan, which clears the old state first, so a
 * rejected plan leaves zero ratios and valid_ false while its values stay readable.
 */
#include "trace/conv_geometry.hpp"

#include "engine/dsp_vector.hpp"
#include "engine/fft_directive.hpp"
#include "engine/levels.hpp"
#include "engine/window_figures.hpp"

#include <cmath>

namespace tarvik {

ConvGeometry::ConvGeometry() : LabelledObject("ConvGeometry") {}

void ConvGeometry::clear() {
    plan_ = TracePlan{};
    valid_ = shapeValid_ = false;
    R_ = B_ = E_ = rho_ = usableHalf_ = z_ = 0.0;
}

void ConvGeometry::setGeometry(FFTDirective &d) {
    TracePlan plan;
    plan.tracePoints = d.tracePoints();
    plan.stepCount = d.stepCount();
    plan.stepWidth = d.stepWidth();
    plan.totalWidth = d.totalWidth();
    plan.bucketSpacing = d.bucketSpacing();
    plan.binWidth = d.binWidth();
    plan.detector = d.detector();
    plan.averageType = d.averageType();
    plan.rbw = d.rbw();
    plan.fftLength = d.fftLength();
    plan.recordLength = d.recordLength();
    plan.keptBins = d.keptBins();
    plan.shape = &d.shapeVector();
    setPlan(plan);
}

void ConvGeometry::setPlan(const TracePlan &plan) {
    clear();
    plan_ = plan;
    const double N = plan.tracePoints, S = plan.stepCount, W = plan.stepWidth, T = plan.totalWidth;
    if (plan.tracePoints < 1 || plan.stepCount < 1 || !finitePositive(W) || !finitePositive(T) ||
        !finitePositive(plan.bucketSpacing) || !finitePositive(plan.binWidth))
        return;
    R_ = plan.bucketSpacing / plan.binWidth;
    rho_ = W * S / T;
    B_ = N / S * rho_;
    // Steps wider than needed overhang the trace equally at both ends, and E is that overhang in
    // buckets. With N = 1000, S = 4, W = 300, T = 1000 and a spacing of 1, rho is 1.2, B is 300
    // and E is 100.
    E_ = (rho_ - 1.0) * T * 0.5 / plan.bucketSpacing;
    usableHalf_ = W / plan.binWidth * 0.5;
    z_ = plan.recordLength > 0 ? double(plan.fftLength) / plan.recordLength : 0.0;
    valid_ = finitePositive(R_) && finitePositive(B_) && std::isfinite(E_) && finitePositive(usableHalf_);
    if (!valid_) return;
    const double *table = plan.shape != nullptr ? shapeTableEntries(*plan.shape) : nullptr;
    // A missing table or a zero z_ disables only the shape; the bucket mapping stays valid.
    shapeValid_ = table != nullptr && finitePositive(z_);
    if (shapeValid_)
        for (int i = 0; i < kShapeTablePoints; ++i) shapeDb_[i] = powerToDb(table[i]);
}

} // namespace tarvik
