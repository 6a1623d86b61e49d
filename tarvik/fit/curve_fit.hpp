// CurveFit: the process-wide polynomial fit offered to the host
// application. It keeps the last successful fit, p(x) = sum c_j (x -
// centre)^j, readable until it is purged.
#pragma once

#include "engine/arrays.hpp"
#include "engine/labelled_object.hpp"
#include "fit/poly_fit.hpp"

#include <cstdint>

namespace tarvik {

class CurveFit : public LabelledObject {
public:
    // Solver and coefficient storage for orders up to maxOrder and up to
    // maxCount points; coefficients zero, centre 0, order 0.
    CurveFit(int64_t maxOrder, int64_t maxCount);

    bool ready() const;
    int maxOrder() const { return solver_.maxOrder(); }
    int64_t maxCount() const { return solver_.maxCount(); }
    bool covers(int order, int64_t count) const { return order <= maxOrder() && count <= maxCount(); }

    // Takes order as the reported order and fits. After a failure p(x)
    // stays the last successful fit: coefficients above its order read 0.
    void fit(const double *x, const double *y, int64_t count, int order);

    int order() const { return order_; }
    int fittedOrder() const { return fittedOrder_; }
    double centre() const { return centre_; }
    // c_j of the reported order; 0.0 outside the stored coefficients.
    double coefficient(int64_t j) const;
    // p(x) of the last successful fit, by Horner's rule.
    double response(double x) const;

private:
    PolyFit solver_;
    DoubleArray coefficients_; // capacity maxOrder + 1; count order + 1 as far as it reaches
    double centre_ = 0.0;
    int order_ = 0;
    int fittedOrder_ = 0; // order of the last successful fit
};

// The process-wide object. A request the object cannot hold replaces it by
// one for the larger of the old and new capacities; a request that cannot be
// fitted (count < order + 1) keeps it. A negative order or a null array
// changes nothing.
void performCurveFitRequest(int64_t count, const double *x, const double *y, int order);
// The object, or null when none exists.
const CurveFit *curveFitObject();
// Destroys the object (released by terminateSA too).
void purgeCurveFit();

} // namespace tarvik
